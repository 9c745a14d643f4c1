// LintFile.cpp - the linter's look at a hand-written settings file (see LintFile.h).
#include "LintFile.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "FileText.h"
#include "base/String.h"
#include "base/UrlEncode.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

bool endsWith(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// The lines of the file: CR, LF and CRLF each end one.
std::vector<std::string> fileLines(const std::string& data) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] != '\r' && data[i] != '\n') {
      line += data[i];
      continue;
    }
    if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
    lines.push_back(line);
    line.clear();
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// What a text key's value is for: the words of the warnings.
const char* textRole(const std::string& key) {
  if (endsWith(key, "_match")) return "the expression";
  if (endsWith(key, "_replace")) return "the template";
  if (endsWith(key, "_name")) return "the name";
  return nullptr;
}

// A value that Zirrow wrote itself is percent-encoded through and through: only letters,
// digits, "-", "." and "_" stand as they are. Any other byte shows a hand-written value.
bool handWritten(const std::string& value) {
  for (unsigned char c : value)
    if (!std::isalnum(c) && !std::strchr("-._%", c)) return true;
  return false;
}

// The "%XX" of value that the loader decodes into another byte than "%", each once.
std::vector<std::string> decodedPercents(const std::string& value) {
  std::vector<std::string> found;
  for (size_t i = 0; i + 1 < value.size(); ++i) {
    if (value[i] != '%') continue;
    const bool pair = value[i + 1] == '%';
    const bool hex = i + 2 < value.size() &&
                     std::isxdigit(static_cast<unsigned char>(value[i + 1])) &&
                     std::isxdigit(static_cast<unsigned char>(value[i + 2]));
    if (!pair && !hex) continue;
    const std::string p = value.substr(i, pair ? 2 : 3);
    i += p.size() - 1;
    if (pair || p == "%25") continue;  // a percent sign written as the loader wants it
    bool seen = false;
    for (const std::string& f : found) seen = seen || f == p;
    if (!seen) found.push_back(p);
  }
  return found;
}

std::string decoded(const std::string& value) {
  String text(value.c_str());
  urlDecode(text);
  return text.value() ? text.value() : "";
}

// The checks of one key line of the first section.
void lintValue(int line, const std::string& key, const std::string& value,
               std::vector<FileWarning>& out) {
  const char* role = textRole(lower(key));
  const std::string& where = key;
  const char q = value.size() >= 2 ? value[0] : 0;
  if ((q == '"' || q == '\'') && value.back() == q && value.find(q, 1) != value.size() - 1) {
    // The outer pair goes, though the quotes inside show that it belongs to the value.
    const std::string read = value.substr(1, value.size() - 2);
    out.push_back({line, key, "quoted-value",
                   where + " is read as " + read + ": the file reader removes one pair of outer " +
                       "quotes; add one more pair to keep them: " + q + value + q});
  }
  if (role == nullptr || !handWritten(value)) return;
  const std::vector<std::string> percents = decodedPercents(value);
  if (percents.empty()) return;
  std::string list;
  for (size_t i = 0; i < percents.size(); ++i) list += (i ? ", " : "") + percents[i];
  std::string kept;  // the value with each of those percent signs written as %25
  for (size_t i = 0; i < value.size(); ++i) {
    bool listedHere = false;
    for (const std::string& p : percents) listedHere = listedHere || value.compare(i, 3, p) == 0;
    kept += listedHere ? "%25" : std::string(1, value[i]);
  }
  out.push_back({line, key, "percent-in-value",
                 where + " holds " + list + ", which the loader decodes, so " + role + " reads " +
                     decoded(value) + "; write a percent sign that should stay as " +
                     "%25: " + kept});
}

}  // namespace

std::vector<FileWarning> lintSettingsFile(const std::string& file, const std::string& section) {
  std::vector<FileWarning> out;
  std::string data;
  if (!readWholeFile(file, data)) return out;
  const std::string wanted = lower(trimmed(section));
  int sections = 0;      // headers of the wanted name so far
  bool inFirst = false;  // the lines below the first of them
  int firstHeader = 0;
  std::map<std::string, int> keys;  // lower-case key -> its first line
  const std::vector<std::string> lines = fileLines(data);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int number = int(i) + 1;
    const std::string text = trimmed(lines[i]);
    if (!text.empty() && text[0] == '[') {
      size_t close = text.find(']');
      const std::string name = lower(
          trimmed(text.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
      inFirst = name == wanted && ++sections == 1;
      if (inFirst) firstHeader = number;
      if (name == wanted && sections == 2)
        out.push_back({number, "", "duplicate-section",
                       "a second [" + section +
                           "] section; the file reader reads only the first (line " +
                           std::to_string(firstHeader) + "), so the keys below this one are not " +
                           "read; move them into the first"});
      continue;
    }
    if (!inFirst || text.empty() || text[0] == ';') continue;
    const size_t eq = text.find('=');
    if (eq == std::string::npos) {
      out.push_back({number, "", "no-equals",
                     "\"" + text +
                         "\" holds no \"=\", so it is no key and the file reader skips it; " +
                         "write KEY=VALUE"});
      continue;
    }
    const std::string key = trimmed(text.substr(0, eq));
    const auto known = keys.emplace(lower(key), number);
    if (!known.second) {
      out.push_back({number, key, "duplicate-key",
                     key + " is set again; the first " + "value (line " +
                         std::to_string(known.first->second) + ") wins and this one is not read"});
      continue;
    }
    lintValue(number, key, trimmed(text.substr(eq + 1)), out);
  }
  return out;
}
