// ini_posix.cpp - the native stand-in of the Win32 private-profile (INI) functions.
//
// Reads follow Windows' rules: section and key names compare case-insensitively (ASCII);
// spaces and tabs around names and values are trimmed; one pair of outer quotes (double or
// single) is removed from a value; the first of duplicate sections, and the first of duplicate
// keys, wins; a section name ends at the first ']', and a header line without ']' still opens
// a section; a key line starting with ';' is a comment; lines may end in CR, LF or CRLF, and
// the last one needs no ending at all. Writes edit the file in place: every other line keeps
// its bytes and its line ending, a changed key keeps its position, a new key goes after the
// last key line of its section, a new section is appended at the end. Values may be of any
// length. A new file or section gets CRLF line endings. A write goes through a temporary file
// that replaces the old one, so a failed write leaves the file as it was. A null key (Windows:
// remove the whole section) is not supported: such a write returns false and changes nothing.
//
// The last file used is kept parsed. Every call checks it by inode, size and modification
// time; a file modified within the last tenth of a second is also compared byte for byte,
// since a change that quick may leave its timestamp unchanged.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include "os/os.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Trims spaces and tabs from both ends of [begin, end).
void trimRange(const char*& begin, const char*& end) {
  while (begin < end && isBlank(*begin)) ++begin;
  while (end > begin && isBlank(end[-1])) --end;
}

std::string lowerAscii(const char* begin, const char* end) {
  std::string s(begin, end);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string lowerAscii(const char* text) { return lowerAscii(text, text + std::strlen(text)); }

// One line of the file: its bytes without the ending, the ending itself, and what it is.
struct Line {
  enum Kind { OTHER, SECTION, KEY };  // OTHER: blank, comment, or text before any section
  Kind kind = OTHER;
  size_t begin = 0;    // offset of the line's text in the file
  size_t length = 0;   // without the line ending
  size_t ending = 0;   // 0 (the last line, unterminated), 1 (CR or LF) or 2 (CRLF)
  std::string name;    // SECTION and KEY: the trimmed name, lower case
  std::string value;   // KEY: the trimmed value (quotes still on); empty when there is no '='
  bool hasValue = false;
  int section = -1;    // KEY and OTHER: the index of the header line above, -1 for none
};

struct ParsedFile {
  bool valid = false;
  std::string path;
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec mtime = {0, 0};
  bool racy = false;  // modified too recently for its timestamp to tell a later change
  std::string content;
  std::vector<Line> lines;
  // "section\nkey" (lower case) of the first matching key line in the first matching section.
  std::unordered_map<std::string, size_t> keys;
  // Lower-case section name -> index of its first header line.
  std::unordered_map<std::string, size_t> sections;
};

ParsedFile cache;

void parse(ParsedFile& f) {
  f.lines.clear();
  f.keys.clear();
  f.sections.clear();
  const std::string& s = f.content;
  int currentSection = -1;
  bool currentIsFirst = false;  // the current header is the first one with its name
  size_t pos = 0;
  while (pos < s.size()) {
    Line line;
    line.begin = pos;
    size_t end = pos;
    while (end < s.size() && s[end] != '\r' && s[end] != '\n') ++end;
    line.length = end - pos;
    if (end < s.size())
      line.ending = (s[end] == '\r' && end + 1 < s.size() && s[end + 1] == '\n') ? 2 : 1;
    pos = end + line.ending;

    const char* b = s.data() + line.begin;
    const char* e = b + line.length;
    trimRange(b, e);
    size_t index = f.lines.size();
    if (b < e && *b == '[') {
      const char* nameBegin = b + 1;
      const char* nameEnd = static_cast<const char*>(std::memchr(nameBegin, ']', e - nameBegin));
      if (!nameEnd) nameEnd = e;
      trimRange(nameBegin, nameEnd);
      line.kind = Line::SECTION;
      line.name = lowerAscii(nameBegin, nameEnd);
      currentSection = int(index);
      currentIsFirst = f.sections.emplace(line.name, index).second;
    } else if (b < e && *b != ';' && currentSection >= 0) {
      const char* eq = static_cast<const char*>(std::memchr(b, '=', e - b));
      const char* keyEnd = eq ? eq : e;
      const char* keyBegin = b;
      trimRange(keyBegin, keyEnd);
      line.kind = Line::KEY;
      line.name = lowerAscii(keyBegin, keyEnd);
      if (eq) {
        const char* valueBegin = eq + 1;
        const char* valueEnd = e;
        trimRange(valueBegin, valueEnd);
        line.value.assign(valueBegin, valueEnd);
        line.hasValue = true;
      }
      if (currentIsFirst)
        f.keys.emplace(f.lines[currentSection].name + '\n' + line.name, index);
    }
    line.section = line.kind == Line::SECTION ? int(index) : currentSection;
    f.lines.push_back(std::move(line));
  }
}

bool readAll(const char* path, std::string& content) {
  content.clear();
  FILE* in = std::fopen(path, "rb");
  if (!in) return false;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) content.append(chunk, n);
  std::fclose(in);
  return true;
}

bool sameFile(const ParsedFile& f, const struct stat& st) {
  return f.device == st.st_dev && f.inode == st.st_ino && f.size == st.st_size &&
         f.mtime.tv_sec == st.st_mtim.tv_sec && f.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

// A file modified within the file system's timestamp granularity of now may change again
// without its modification time changing, so its cached content is compared, not trusted.
bool isRacy(const struct stat& st) {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  long long ageNs = (long long)(now.tv_sec - st.st_mtim.tv_sec) * 1000000000LL +
                    (now.tv_nsec - st.st_mtim.tv_nsec);
  return ageNs < 100000000LL;
}

void remember(ParsedFile& f, const char* path, bool exists, const struct stat& st,
              std::string content) {
  f = ParsedFile();
  f.path = path;
  f.exists = exists;
  f.content = std::move(content);
  if (exists) {
    f.device = st.st_dev;
    f.inode = st.st_ino;
    f.size = st.st_size;
    f.mtime = st.st_mtim;
    f.racy = isRacy(st);
  }
  parse(f);
  // Only keep it when the file did not change while we read it.
  f.valid = !exists || off_t(f.content.size()) == st.st_size;
}

// The parsed content of path, read again when the file changed since the last call.
ParsedFile& load(const char* path) {
  struct stat st;
  bool exists = ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
  std::string content;
  if (cache.valid && cache.path == path && cache.exists == exists) {
    if (!exists) return cache;
    if (sameFile(cache, st)) {
      if (!cache.racy) return cache;
      if (readAll(path, content) && content == cache.content) {
        cache.racy = isRacy(st);
        return cache;
      }
    }
  }
  if (exists && content.empty()) readAll(path, content);
  remember(cache, path, exists, st, std::move(content));
  return cache;
}

// The value of key in section, with one pair of outer quotes removed; false when missing.
bool lookUp(const char* section, const char* key, const char* file, std::string& value) {
  ParsedFile& f = load(file);
  auto it = f.keys.find(lowerAscii(section) + '\n' + lowerAscii(key));
  if (it == f.keys.end() || !f.lines[it->second].hasValue) return false;
  const std::string& v = f.lines[it->second].value;
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
    value.assign(v, 1, v.size() - 2);
  else
    value = v;
  return true;
}

// Writes content to path through a temporary file in the same folder, so that a failure
// leaves the old file whole. The file keeps its permission bits.
bool replaceFile(const std::string& path, const std::string& content, bool exists,
                 mode_t mode) {
  if (exists && ::access(path.c_str(), W_OK) != 0) return false;
  std::string temp = path + ".XXXXXX";
  int fd = ::mkstemp(&temp[0]);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  bool ok = done == content.size();
  ok = ::fchmod(fd, mode) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The next call needs no read of what was just written.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) remember(cache, path.c_str(), true, st, content);
  return true;
}

}  // namespace

namespace os {

unsigned getPrivateProfileString(const char* section, const char* key, const char* def,
                                 char* buf, unsigned size, const char* file) {
  if (!buf || size == 0) return 0;
  std::string value;
  if (!section || !key || !file || !lookUp(section, key, file, value)) {
    // Like Windows, the default loses its trailing spaces.
    const char* d = def ? def : "";
    const char* e = d + std::strlen(d);
    while (e > d && e[-1] == ' ') --e;
    value.assign(d, e);
  }
  unsigned n = value.size() < size - 1 ? unsigned(value.size()) : size - 1;
  std::memcpy(buf, value.data(), n);
  buf[n] = '\0';
  return n;
}

int getPrivateProfileInt(const char* section, const char* key, int def, const char* file) {
  std::string value;
  if (!section || !key || !file || !lookUp(section, key, file, value) || value.empty())
    return def;
  const char* p = value.c_str();
  while (isBlank(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  unsigned result = 0;  // wraps like the Win32 parser on overflow
  for (; *p >= '0' && *p <= '9'; ++p) result = result * 10u + unsigned(*p - '0');
  return int(negative ? 0u - result : result);
}

bool writePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file) {
  if (!section || !key || !file) return false;
  ParsedFile& f = load(file);
  struct stat st;
  bool exists = ::stat(file, &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return false;
  mode_t mode = exists ? (st.st_mode & 07777) : mode_t(0644);

  const std::string sectionName = lowerAscii(section);
  const std::string keyName = lowerAscii(key);
  const std::string& s = f.content;
  std::string out;
  auto newLine = [&](void) { return std::string(key) + '=' + value + "\r\n"; };

  auto found = f.keys.find(sectionName + '\n' + keyName);
  auto sectionIt = f.sections.find(sectionName);
  if (found != f.keys.end()) {
    // Replace (or, for a null value, drop) the key's line; its line ending stays.
    const Line& line = f.lines[found->second];
    out.assign(s, 0, line.begin);
    if (value) {
      out += std::string(key) + '=' + value;
      out.append(s, line.begin + line.length, line.ending);
    }
    out.append(s, line.begin + line.length + line.ending, std::string::npos);
  } else if (!value) {
    return true;  // nothing to remove
  } else if (sectionIt != f.sections.end()) {
    // After the section's last key line, or right after its header.
    size_t after = sectionIt->second;
    for (size_t i = after + 1; i < f.lines.size() && f.lines[i].kind != Line::SECTION; ++i)
      if (f.lines[i].kind == Line::KEY) after = i;
    const Line& line = f.lines[after];
    size_t cut = line.begin + line.length + line.ending;
    out.assign(s, 0, cut);
    if (line.ending == 0) out += "\r\n";
    out += newLine();
    out.append(s, cut, std::string::npos);
  } else {
    out = s;
    if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += "\r\n";
    out += '[';
    out += section;
    out += "]\r\n";
    out += newLine();
  }
  return replaceFile(file, out, exists, mode);
}

}  // namespace os
