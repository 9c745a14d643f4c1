// ini_text.cpp - key writes applied to an INI file's bytes in one pass (see IniText.h).
#include <cstring>
#include <iterator>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "os/IniText.h"

namespace ini {

void trimBlanks(const char*& begin, const char*& end) {
  while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
  while (end > begin && (end[-1] == ' ' || end[-1] == '\t')) --end;
}

std::string lowerAscii(const char* begin, const char* end) {
  std::string s(begin, end);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

void readLine(const std::string& text, bool inSection, bool first, LineMeaning& meaning) {
  meaning.kind = LineMeaning::OTHER;
  meaning.name.clear();
  meaning.value.clear();
  meaning.hasValue = false;
  const char* b = text.data();
  const char* e = b + text.size();
  if (first && text.compare(0, 3, "\xEF\xBB\xBF") == 0) b += 3;
  trimBlanks(b, e);
  if (b < e && *b == '[') {
    const char* nameBegin = b + 1;
    const char* nameEnd =
        static_cast<const char*>(std::memchr(nameBegin, ']', size_t(e - nameBegin)));
    if (!nameEnd) nameEnd = e;
    trimBlanks(nameBegin, nameEnd);
    meaning.kind = LineMeaning::SECTION;
    meaning.name = lowerAscii(nameBegin, nameEnd);
  } else if (b < e && *b != ';' && inSection) {
    const char* eq = static_cast<const char*>(std::memchr(b, '=', size_t(e - b)));
    const char* keyBegin = b;
    const char* keyEnd = eq ? eq : e;
    trimBlanks(keyBegin, keyEnd);
    meaning.kind = LineMeaning::KEY;
    meaning.name = lowerAscii(keyBegin, keyEnd);
    if (eq) {
      const char* valueBegin = eq + 1;
      const char* valueEnd = e;
      trimBlanks(valueBegin, valueEnd);
      meaning.value.assign(valueBegin, valueEnd);
      meaning.hasValue = true;
    }
  }
}

}  // namespace ini

namespace {

std::string lowerName(const std::string& s) {
  return ini::lowerAscii(s.data(), s.data() + s.size());
}

struct Line : ini::LineMeaning {
  std::string text;    // without the ending
  std::string ending;  // "", "\r", "\n" or "\r\n"
};

void classify(Line& line, bool inSection) { ini::readLine(line.text, inSection, false, line); }

// The value as GetPrivateProfileStringA gives it: one pair of outer quotes removed.
std::string readValue(const Line& line) {
  const std::string& v = line.value;
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
    return v.substr(1, v.size() - 2);
  return v;
}

bool hasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

const char UTF8_BOM[] = "\xEF\xBB\xBF";

}  // namespace

namespace {

using LineIt = std::list<Line>::iterator;

// The lines of a file, and the first section of the name with its key lines.
struct Layout {
  std::list<Line> lines;
  bool found = false;  // the section's header has been seen
  LineIt header, lastKey;
  std::unordered_map<std::string, LineIt> keys;  // lower-case name -> its first line
};

// Whether this editor lays out the file and every write as Windows does (see applyWrites).
bool canLayOut(const std::string& bytes, const std::string& section,
               const std::vector<ini::KeyWrite>& writes) {
  if (bytes.size() >= 2 &&
      ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
    return false;
  if (hasLineBreak(section)) return false;
  for (const ini::KeyWrite& w : writes) {
    if (hasLineBreak(w.key) || (!w.remove && hasLineBreak(w.value))) return false;
    Line made;
    made.text = w.key + '=' + w.value;
    classify(made, true);
    if (made.kind != Line::KEY || made.name != lowerName(w.key) ||
        (!w.remove && readValue(made) != w.value))
      return false;
  }
  return true;
}

// Splits bytes from start into lines and indexes the first section named sectionName.
void readLayout(const std::string& bytes, size_t start, const std::string& sectionName, Layout& l) {
  bool inSection = false;
  bool inTarget = false;  // the lines being read belong to the section
  for (size_t pos = start; pos < bytes.size();) {
    size_t end = pos;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    Line line;
    line.text.assign(bytes, pos, end - pos);
    if (end < bytes.size())
      line.ending = bytes[end] == '\n'                                   ? "\n"
                    : (end + 1 < bytes.size() && bytes[end + 1] == '\n') ? "\r\n"
                                                                         : "\r";
    pos = end + line.ending.size();
    classify(line, inSection);
    LineIt it = l.lines.insert(l.lines.end(), std::move(line));
    if (it->kind == Line::SECTION) {
      inSection = true;
      inTarget = !l.found && it->name == sectionName;
      if (inTarget) {
        l.found = true;
        l.header = l.lastKey = it;
      }
    } else if (it->kind == Line::KEY && inTarget) {
      l.keys.emplace(it->name, it);
      l.lastKey = it;
    }
  }
}

// Removes the key's line k; false when the lines around it would read differently without it.
bool removeKey(Layout& l, std::unordered_map<std::string, LineIt>::iterator k,
               const std::string& name) {
  LineIt gone = k->second;
  // The next line of the same name in the section reads from now on.
  LineIt next = std::next(gone);
  LineIt dup = next;
  while (dup != l.lines.end() && dup->kind != Line::SECTION &&
         !(dup->kind == Line::KEY && dup->name == name))
    ++dup;
  if (dup != l.lines.end() && dup->kind == Line::KEY)
    k->second = dup;
  else
    l.keys.erase(k);
  if (l.lastKey == gone) {
    LineIt p = gone;
    do --p;
    while (p != l.header && p->kind != Line::KEY);
    l.lastKey = p;
  }
  // A lone CR above and an LF-only blank line below would read as one CRLF.
  if (gone != l.lines.begin() && std::prev(gone)->ending == "\r" && next != l.lines.end() &&
      next->text.empty() && next->ending == "\n")
    return false;
  l.lines.erase(gone);
  return true;
}

// Adds the write's key line to the section, opening the section at the end when there is none;
// false when the section's header would not read back as that section.
bool addKey(Layout& l, const ini::KeyWrite& w, const std::string& name, const std::string& section,
            const std::string& sectionName) {
  Line made;
  made.text = w.key + '=' + w.value;
  made.ending = "\r\n";
  classify(made, true);
  if (!l.found) {
    if (!l.lines.empty() && l.lines.back().ending.empty()) l.lines.back().ending = "\r\n";
    Line head;
    head.text = "[" + section + "]";
    head.ending = "\r\n";
    classify(head, false);
    if (head.kind != Line::SECTION || head.name != sectionName) return false;
    l.header = l.lines.insert(l.lines.end(), std::move(head));
    l.lastKey = l.header;
    l.found = true;
  }
  if (l.lastKey->ending.empty()) l.lastKey->ending = "\r\n";
  l.lastKey = l.lines.insert(std::next(l.lastKey), std::move(made));
  l.keys.emplace(name, l.lastKey);
  return true;
}

// Applies one write to the lines, setting changed when it changes them; false when it cannot.
bool applyWrite(Layout& l, const ini::KeyWrite& w, const std::string& section,
                const std::string& sectionName, bool& changed) {
  const std::string name = lowerName(w.key);
  auto k = l.keys.find(name);
  if (k != l.keys.end() && !w.remove) {
    if (k->second->hasValue && readValue(*k->second) == w.value) return true;
    k->second->text = w.key + '=' + w.value;
    classify(*k->second, true);
    changed = true;
  } else if (k != l.keys.end()) {
    if (!removeKey(l, k, name)) return false;
    changed = true;
  } else if (!w.remove) {
    if (!addKey(l, w, name, section, sectionName)) return false;
    changed = true;
  }
  return true;
}

}  // namespace

namespace ini {

bool applyWrites(std::string& bytes, const std::string& section,
                 const std::vector<KeyWrite>& writes) {
  if (!canLayOut(bytes, section, writes)) return false;
  const std::string sectionName = lowerName(section);
  const size_t start = bytes.compare(0, 3, UTF8_BOM) == 0 ? 3 : 0;
  Layout l;
  readLayout(bytes, start, sectionName, l);

  bool changed = false;
  for (const KeyWrite& w : writes)
    if (!applyWrite(l, w, section, sectionName, changed)) return false;
  if (!changed) return true;

  std::string out(bytes, 0, start);
  size_t size = start;
  for (const Line& line : l.lines) size += line.text.size() + line.ending.size();
  out.reserve(size);
  for (const Line& line : l.lines) {
    out += line.text;
    out += line.ending;
  }
  bytes.swap(out);
  return true;
}

}  // namespace ini
