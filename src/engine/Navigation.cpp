// Navigation.cpp - the navigation engine: trimming, template expansion, target building and
// the shell hand-off.
//
// Compiled expressions come from the engine's cache (Regex.h); the template is expanded here by
// our own sed-style rules rather than the library's formatter, which reads "\12" as group 1
// followed by "2". Every function that can allocate through the standard library catches
// what it might throw, so the engine never lets an exception out.
#include "engine/Navigation.h"

#include <climits>
#include <cstring>

#include "base/Hex.h"
#include "base/StdString.h"
#include "base/UrlEncode.h"
#include "os/os.h"

String hostFolder;

namespace {

ShellOpenFunction shellOpen = &os::shellExecute;

bool isTrimmed(unsigned char c) { return c >= 1 && c <= 32; }

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Whether a template's own text, before its first group reference, already makes the target a
// document: after the trimmed leading bytes (and one double quote, as the target test skips
// it), "://" before any space, or "mailto:" at the start. Groups can then only add to the URL.
bool templateOpensDocument(const char* replaceTemplate) {
  if (replaceTemplate == nullptr) return false;
  const char* p = replaceTemplate;
  while (isTrimmed(static_cast<unsigned char>(*p))) ++p;
  if (*p == '"') ++p;
  std::string prefix;
  for (; *p && *p != '\\' && *p != '&'; ++p) prefix += *p;
  if (stringStartsWithNoCase(prefix.c_str(), "mailto:") == 0) return true;
  size_t scheme = prefix.find("://");
  return scheme != std::string::npos && prefix.find(' ') > scheme;
}

// Reads "\x" escapes: p points just after the "x". On success appends the byte and returns
// the position after the escape; otherwise returns null and appends nothing.
const unsigned char* readHexEscape(const unsigned char* p, std::string& out) {
  if (*p == '{') {
    int hi = hexDigitValue(p[1]);
    if (hi < 0) return nullptr;
    if (p[2] == '}') {
      out += static_cast<char>(hi);
      return p + 3;
    }
    int lo = hexDigitValue(p[2]);
    if (lo < 0 || p[3] != '}') return nullptr;
    out += static_cast<char>(hi * 16 + lo);
    return p + 4;
  }
  int hi = hexDigitValue(p[0]);
  if (hi < 0) return nullptr;
  int lo = hexDigitValue(p[1]);
  if (lo < 0) {
    out += static_cast<char>(hi);
    return p + 1;
  }
  out += static_cast<char>(hi * 16 + lo);
  return p + 2;
}

TargetOutcome buildTargetUnguarded(const PatternEntry& entry, const char* text, size_t length,
                                   String& target) {
  CompiledPattern pattern = compilePattern(entry.match.value(), entry.icase);
  if (!pattern.ok()) return TargetOutcome::INVALID_EXPRESSION;
  // The match refers to text (no copy); it is read only within this call.
  MatchResult match;
  if (matchWhole(text, length, pattern, match) != MatchOutcome::MATCHED)
    return TargetOutcome::NO_MATCH;
  // A template that itself opens a document (its own text has the scheme) keeps the clipboard
  // from breaking out of the quoting the shell puts around a document for its handler
  // ("browser.exe" "%1"): with encoding off, a double quote from a group goes in as %22.
  // With encoding on the target holds no space, so a quote cannot start a new argument.
  const bool escapeGroupQuotes =
      entry.encode == 0 && templateOpensDocument(entry.replace.value());
  std::string expanded = substituteGroups(entry.replace.value(), match, escapeGroupQuotes);
  target.set(expanded.c_str());
  trimText(target);
  if (entry.encode != 0) urlEncode(target, true, URLENC_NAVIGATION_FLAGS, URLENC_PERCENT);
  return TargetOutcome::TARGET;
}

}  // namespace

void trimText(String& text) {
  const char* value = text.value();
  if (value == nullptr) return;
  const char* begin = value;
  const char* end = value + std::strlen(value);
  while (begin < end && isTrimmed(static_cast<unsigned char>(*begin))) ++begin;
  while (end > begin && isTrimmed(static_cast<unsigned char>(end[-1]))) --end;
  if (begin == value && *end == '\0') return;
  // Copied out first: the new value is a part of the block that set replaces.
  std::string kept(begin, end);
  text.set(kept.c_str());
}

std::string substitute(const char* replaceTemplate, const MatchResult& match) {
  return substituteGroups(replaceTemplate, match, false);
}

std::string substituteGroups(const char* replaceTemplate, const MatchResult& match,
                             bool escapeGroupQuotes) {
  std::string out;
  if (replaceTemplate == nullptr) return out;
  // A group's bytes, with its double quotes as %22 when asked.
  auto insertGroup = [&](int n) {
    size_t from = out.size();
    match.appendGroup(n, out);
    if (!escapeGroupQuotes) return;
    for (size_t i = from; i < out.size(); ++i)
      if (out[i] == '"') out.replace(i, 1, "%22");
  };
  const unsigned char* p = reinterpret_cast<const unsigned char*>(replaceTemplate);
  while (*p) {
    unsigned char c = *p++;
    if (c == '&') {
      insertGroup(0);
      continue;
    }
    if (c != '\\') {
      out += static_cast<char>(c);
      continue;
    }
    c = *p;
    if (c == '\0') {  // a backslash at the very end stays
      out += '\\';
      break;
    }
    if (isDigit(c)) {
      // All the digits form the group number; past INT_MAX no group can exist anyway.
      int n = 0;
      while (isDigit(*p)) {
        int digit = *p++ - '0';
        n = (n > (INT_MAX - digit) / 10) ? INT_MAX : n * 10 + digit;
      }
      insertGroup(n);
      continue;
    }
    ++p;
    switch (c) {
      case 'a': out += '\a'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'v': out += '\v'; break;
      case 'e': out += '\x1B'; break;
      case 'x': {
        const unsigned char* after = readHexEscape(p, out);
        if (after) {
          p = after;
        } else {
          out += 'x';  // reading goes on after the "x"
        }
        break;
      }
      case 'c': {
        unsigned char x = *p;
        if (x == '\0') {  // "\c" at the end: the library's formatter writes the "c"
          out += 'c';
          break;
        }
        ++p;
        if (x >= 64 && x <= 127) {
          out += static_cast<char>(x - 64);
        } else {
          // Outside 64..127, as the library's sed formatter does it: the byte modulo 32.
          out += static_cast<char>(static_cast<signed char>(x) % 32);
        }
        break;
      }
      default:
        out += static_cast<char>(c);
        break;
    }
  }
  return out;
}

ShellTarget classifyTarget(const char* result) {
  ShellTarget target{false, std::string(), false, std::string()};
  if (result == nullptr) return target;
  const char* probe = result[0] == '"' ? result + 1 : result;
  const char* space = std::strchr(probe, ' ');
  const char* scheme = std::strstr(probe, "://");
  target.document = (scheme != nullptr && (space == nullptr || scheme < space)) ||
                    stringStartsWithNoCase(probe, "mailto:") == 0;
  if (target.document) {
    target.file = result;
    return target;
  }
  bool inQuotes = false;
  bool seenText = false;
  for (const char* p = result; *p; ++p) {
    if (*p == '"') {
      inQuotes = !inQuotes;
    } else if (*p == ' ') {
      if (seenText && !inQuotes) {
        target.file.assign(result, p);
        target.params = p + 1;
        target.hasParams = !target.params.empty();
        return target;
      }
      seenText = true;
    } else {
      seenText = true;
    }
  }
  target.file = result;
  return target;
}

void openTarget(const char* result) {
  if (result == nullptr || *result == '\0') return;
  try {
    ShellTarget target = classifyTarget(result);
    const char* dir = hostFolder.isEmpty() ? nullptr : hostFolder.value();
    shellOpen(target.file.c_str(), target.hasParams ? target.params.c_str() : nullptr, dir,
              SHELL_SW_SHOWNORMAL);
  } catch (...) {
    // Out of memory while splitting: nothing is opened.
  }
}

TargetOutcome buildTarget(const PatternEntry& entry, const char* text, String& target) {
  return buildTarget(entry, text, text ? std::strlen(text) : 0, target);
}

TargetOutcome buildTarget(const PatternEntry& entry, const char* text, size_t length,
                          String& target) {
  target.set(nullptr);
  try {
    TargetOutcome outcome = buildTargetUnguarded(entry, text, length, target);
    if (outcome != TargetOutcome::TARGET) target.set(nullptr);
    return outcome;
  } catch (...) {
    target.set(nullptr);
    return TargetOutcome::NO_MATCH;
  }
}

bool entryApplies(const PatternEntry& entry, const char* text, size_t length) {
  try {
    CompiledPattern pattern = compilePattern(entry.match.value(), entry.icase);
    if (!pattern.ok()) return false;
    MatchResult match;  // refers to text, only within this call
    return matchWhole(text, length, pattern, match) == MatchOutcome::MATCHED;
  } catch (...) {
    return false;  // as buildTarget: out of memory is no match
  }
}

bool navigateEntry(const PatternEntry& entry, const char* text) {
  return navigateEntry(entry, text, text ? std::strlen(text) : 0);
}

bool navigateEntry(const PatternEntry& entry, const char* text, size_t length) {
  String target;
  if (buildTarget(entry, text, length, target) != TargetOutcome::TARGET) return false;
  if (!target.isEmpty()) openTarget(target.value());
  return true;
}

ShellOpenFunction setShellOpenFunction(ShellOpenFunction function) {
  ShellOpenFunction previous = shellOpen;
  shellOpen = function ? function : &os::shellExecute;
  return previous;
}
