// TesterLint.cpp - the pattern tester's linter.
//
// The template checks read the template piece by piece through the engine's own reader of the
// template grammar (engine/Template.h), the one the expansion reads it with; whether
// a template makes a URL or a command line is decided by expanding it with the engine's own
// substitute and classifyTarget, once for each of a few stand-ins for the groups: a template
// is a URL (or a command line) only when it is one whatever the groups hold. The catch-all
// check matches the engine's compiled expression against a set of probe texts.
#include "TesterLint.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/UrlEncode.h"
#include "engine/Navigation.h"
#include "engine/Regex.h"
#include "engine/Template.h"
#include "testing/RegexReference.h"

namespace {

LintWarning warning(const PatternEntry& entry, int number, const char* kind,
                    const std::string& message) {
  return LintWarning{number, entry.name.value() ? entry.name.value() : "", kind, message};
}

std::string textOf(const String& s) { return s.value() ? s.value() : ""; }

bool isHex(unsigned char c) { return std::isxdigit(c) != 0; }
bool isLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string hexByte(int value) {
  static const char DIGITS[] = "0123456789ABCDEF";
  std::string out = "0x";
  out += DIGITS[(value >> 4) & 15];
  out += DIGITS[value & 15];
  return out;
}

// ---------------------------------------------------------------------------------------------
// The template, piece by piece, as the engine's reader reads it.

using TemplateToken = TemplatePiece;

// "\X" for a letter X that is no escape: X alone (the backslash is dropped).
bool isDroppedBackslash(const TemplatePiece& piece) {
  return piece.kind == TemplatePieceKind::ESCAPED &&
         isLetter(static_cast<unsigned char>(piece.value));
}
// A byte copied as it stands, "\X" for a byte that is not a letter included.
bool isPlainByte(const TemplatePiece& piece) {
  return piece.kind == TemplatePieceKind::LITERAL ||
         (piece.kind == TemplatePieceKind::ESCAPED && !isDroppedBackslash(piece));
}
bool isControl(const TemplatePiece& piece) {
  return piece.kind == TemplatePieceKind::CONTROL || piece.kind == TemplatePieceKind::CONTROL_X;
}

std::vector<TemplateToken> tokenize(const std::string& t) { return readTemplate(t.c_str()); }

// ---------------------------------------------------------------------------------------------
// What the template makes.

enum class TargetKind { DOCUMENT, PROGRAM, EITHER };

// The template expanded by the engine with every group (and the whole match) standing for
// fill, then trimmed as the engine trims it.
std::string expandWith(const std::string& replace, int groupCount, const std::string& fill) {
  MatchResult match;
  match.setSubject(fill.c_str(), fill.size());
  match.outcome = MatchOutcome::MATCHED;
  match.groups.assign(size_t(groupCount) + 1, MatchGroup{0, int(fill.size())});
  String result(substitute(replace.c_str(), match).c_str());
  trimText(result);
  return textOf(result);
}

// A URL (or mailto:) or a command line whatever the groups hold; EITHER when the groups
// decide.
TargetKind targetKind(const std::string& replace, int groupCount) {
  static const char* const FILLS[] = {"g", "g://g", "g g", "mailto:g", "\"g g\" g"};
  int documents = 0, programs = 0;
  for (const char* fill : FILLS) {
    const std::string target = expandWith(replace, groupCount, fill);
    if (target.empty()) continue;
    if (classifyTarget(target.c_str()).document)
      ++documents;
    else
      ++programs;
  }
  if (documents && !programs) return TargetKind::DOCUMENT;
  if (programs && !documents) return TargetKind::PROGRAM;
  return TargetKind::EITHER;
}

std::string tokenText(const std::string& t, const TemplateToken& token) {
  return t.substr(token.start, token.length);
}

// "a, b and c".
std::string listed(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += i + 1 == items.size() ? " and " : ", ";
    out += items[i];
  }
  return out;
}

// A byte that a template author writes as "\xHH" on purpose: punctuation or the space, which
// a settings file or a URL makes awkward to write plainly (\x26 for "&", \x22 for a quote).
bool meantHexByte(int value) { return value >= 0x20 && value < 0x7F && !std::isalnum(value); }

// groupCount: the expression's groups; groupsKnown is false when it does not compile.
void lintTemplate(const PatternEntry& entry, int number, int groupCount, bool groupsKnown,
                  std::vector<LintWarning>& out) {
  const std::string t = textOf(entry.replace);
  const std::vector<TemplateToken> tokens = tokenize(t);
  const TargetKind kind = targetKind(t, groupCount);

  // Backslashes that do not do what they look like: before a letter that is no escape
  // (anywhere), and before a control or hex escape in a command line, where a backslash is a
  // path separator.
  std::vector<std::string> dropped, controls;
  std::string meant;  // the template with those backslashes doubled
  size_t copied = 0;
  for (const TemplateToken& token : tokens) {
    bool flagged = false;
    if (isDroppedBackslash(token)) {
      bool seen = false;
      for (const std::string& d : dropped) seen = seen || d == tokenText(t, token);
      if (!seen) dropped.push_back(tokenText(t, token));
      flagged = true;
    } else if (kind == TargetKind::PROGRAM &&
               (isControl(token) ||
                (token.kind == TemplatePieceKind::HEX && !meantHexByte(token.value)))) {
      const std::string control = tokenText(t, token) + " gives the byte " + hexByte(token.value);
      bool seen = false;
      for (const std::string& c : controls) seen = seen || c == control;
      if (!seen) controls.push_back(control);
      flagged = true;
    }
    // "C:\2024" in a command line: a reference to a group that does not exist, where a
    // path separator was meant.
    if (kind == TargetKind::PROGRAM && groupsKnown && token.kind == TemplatePieceKind::GROUP &&
        token.value > groupCount)
      flagged = true;
    if (flagged) {
      meant += t.substr(copied, token.start - copied) + "\\";
      copied = token.start;
    }
  }
  meant += t.substr(copied);
  const std::string asMeant = "; with the backslashes kept: " + meant;
  if (!dropped.empty()) {
    std::string what = listed(dropped);
    out.push_back(warning(entry, number, "template-backslash",
                          what +
                              (dropped.size() == 1 ? " is no escape, so its backslash is"
                                                   : " are no escapes, so their backslashes are") +
                              " dropped (" + dropped[0] + " gives \"" + dropped[0].substr(1) +
                              "\"); a backslash that should stay is written \\\\" + asMeant));
  }
  if (!controls.empty()) {
    out.push_back(warning(entry, number, "control-escape",
                          "in a command line " + listed(controls) +
                              ", not a backslash and a letter; in a Windows path write \\\\" +
                              asMeant));
  }

  // Encoding harms a command line when it changes the template's own bytes (a space between
  // program and arguments) or when a group may bring a space along.
  bool hasGroup = false;
  for (const TemplateToken& token : tokens)
    hasGroup = hasGroup || token.kind == TemplatePieceKind::GROUP ||
               token.kind == TemplatePieceKind::WHOLE_MATCH;
  const std::string plain = expandWith(t, groupCount, "g");
  String encoded(plain.c_str());
  urlEncode(encoded, true, URLENC_NAVIGATION_FLAGS, URLENC_PERCENT);
  const bool encodingChanges = hasGroup || textOf(encoded) != plain;
  if (kind == TargetKind::PROGRAM && entry.encode && encodingChanges) {
    out.push_back(warning(entry, number, "encode-program",
                          "encode is on, but the target is a command line: encoding turns "
                          "its spaces into \"+\" (and \"%\" into \"%25\"), so the program is "
                          "not found; turn encode off"));
  }
  // A program path with a space, not in quotes: the shell gets its first word as the program.
  if (kind == TargetKind::PROGRAM) {
    const ShellTarget split = classifyTarget(plain.c_str());
    std::string lower = split.params;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t end = std::string::npos;
    for (const char* suffix : {".exe", ".com", ".bat", ".cmd"}) {
      size_t at = lower.find(suffix);
      while (at != std::string::npos && at + 4 < lower.size() && lower[at + 4] != ' ' &&
             lower[at + 4] != '"')
        at = lower.find(suffix, at + 1);
      if (at != std::string::npos) end = std::min(end, at + 4);
    }
    if (split.hasParams && split.file.find('"') == std::string::npos && end != std::string::npos &&
        split.params.substr(0, end).find('"') == std::string::npos) {
      const std::string path = split.file + " " + split.params.substr(0, end);
      out.push_back(warning(entry, number, "unquoted-program",
                            "the program's path holds a space outside double quotes, so the "
                            "shell runs \"" +
                                split.file +
                                "\" with the rest as arguments; put "
                                "the path in double quotes, so that the target begins with \"" +
                                path + "\""));
    }
  }

  // References to groups that the expression does not have insert nothing.
  std::vector<std::string> missing;
  std::string digitsHint;
  for (const TemplateToken& token : tokens) {
    if (!groupsKnown || token.kind != TemplatePieceKind::GROUP || token.value <= groupCount)
      continue;
    const std::string ref = tokenText(t, token);
    bool seen = false;
    for (const std::string& m : missing) seen = seen || m == ref;
    if (seen) continue;
    missing.push_back(ref);
    // "\\12" with group 1 only: every digit belongs to the number.
    if (digitsHint.empty() && ref.size() > 2 && ref[1] - '0' >= 1 && ref[1] - '0' <= groupCount)
      digitsHint = "; " + ref + " is group " + ref.substr(1) + ", not \\" + ref.substr(1, 1) +
                   " followed by \"" + ref.substr(2) + "\" (write \\" + ref.substr(1, 1) + "\\x" +
                   hexByte(ref[2]).substr(2) + ref.substr(3) + ")";
  }
  if (!missing.empty()) {
    out.push_back(warning(
        entry, number, "missing-group",
        listed(missing) + (missing.size() == 1 ? " refers to a group" : " refer to groups") +
            " that the expression does not have (it has " +
            (groupCount == 0
                 ? std::string("none")
                 : std::to_string(groupCount) + (groupCount == 1 ? " group" : " groups")) +
            "), so " + (missing.size() == 1 ? "it inserts" : "they insert") + " nothing" +
            (kind == TargetKind::PROGRAM ? "; in a Windows path write \\\\" + asMeant
                                         : digitsHint)));
  }

  // Habits from other tools: "$1" for a group, "%20" for a space while encode is on.
  std::string dollar, percent;
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    const TemplateToken& a = tokens[i];
    const TemplateToken& b = tokens[i + 1];
    if (!isPlainByte(a) || !isPlainByte(b)) continue;
    if (dollar.empty() && a.value == '$' && (std::isdigit(b.value) || b.value == '{'))
      dollar = t.substr(a.start, b.value == '{' ? t.find('}', b.start) + 1 - a.start : 2);
    if (percent.empty() && a.value == '%' && isHex(b.value) && i + 2 < tokens.size() &&
        isPlainByte(tokens[i + 2]) && isHex(tokens[i + 2].value))
      percent = t.substr(a.start, 3);
  }
  if (!dollar.empty()) {
    out.push_back(warning(entry, number, "dollar-reference",
                          dollar + " is no group reference here: \"$\" has no special meaning, "
                                   "so it stays as it is; a group is written \\1"));
  }
  if (!percent.empty() && entry.encode) {
    out.push_back(warning(entry, number, "encoded-percent",
                          percent + " becomes %25" + percent.substr(1) +
                              " because encode is on and writes \"%\" as \"%25\"; write the "
                              "character itself (a space becomes \"+\") or turn encode off"));
  }

  if (kind != TargetKind::DOCUMENT) return;

  // The query: from the template's first literal "?" on.
  size_t query = tokens.size();
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (isPlainByte(tokens[i]) && tokens[i].value == '?') {
      query = i;
      break;
    }
  }
  std::string firstGroupInQuery;
  bool rawAmpersand = false;
  for (size_t i = query; i < tokens.size(); ++i) {
    const TemplateToken& token = tokens[i];
    if (token.kind != TemplatePieceKind::GROUP && token.kind != TemplatePieceKind::WHOLE_MATCH)
      continue;
    if (firstGroupInQuery.empty()) firstGroupInQuery = tokenText(t, token);
    if (token.kind != TemplatePieceKind::WHOLE_MATCH) continue;
    // "?q=&" inserts the whole match as a value, which can be meant; an "&" that does not
    // follow "=", or that a parameter name and "=" follow, is a separator written raw.
    const bool afterEquals = i > 0 && isPlainByte(tokens[i - 1]) && tokens[i - 1].value == '=';
    size_t j = token.start + 1;
    while (j < t.size() &&
           (std::isalnum(static_cast<unsigned char>(t[j])) || std::strchr("_.~-", t[j])))
      ++j;
    const bool beforeParameter = j > token.start + 1 && j < t.size() && t[j] == '=';
    if (!afterEquals || beforeParameter) rawAmpersand = true;
  }
  if (rawAmpersand) {
    out.push_back(warning(entry, number, "raw-ampersand",
                          "a raw & in the URL's query inserts the whole match, not the "
                          "character \"&\"; separate query parameters with \\x26"));
  }
  if (!entry.encode && !firstGroupInQuery.empty()) {
    out.push_back(warning(entry, number, "unencoded-query",
                          "encode is off, but " + firstGroupInQuery +
                              " goes into the URL's query as it stands: a space, \"&\" or \"#\" "
                              "in the text breaks the URL; turn encode on"));
  }
}

// ---------------------------------------------------------------------------------------------
// The expression: non-greedy repeats inside groups.

bool isInterval(const std::string& re, size_t i, size_t& end) {
  // "{m}", "{m,}" or "{m,n}" at i.
  size_t j = i + 1;
  size_t digits = 0;
  while (j < re.size() && std::isdigit(static_cast<unsigned char>(re[j]))) ++j, ++digits;
  if (!digits) return false;
  if (j < re.size() && re[j] == ',') {
    ++j;
    while (j < re.size() && std::isdigit(static_cast<unsigned char>(re[j]))) ++j;
  }
  if (j >= re.size() || re[j] != '}') return false;
  end = j;
  return true;
}

// Whether re from i on matches only texts of one length: literals, escapes of one byte or
// class, assertions, bracket expressions, ".", "$" and closing parentheses, and no repeat,
// alternative, group or back-reference.
bool fixedLengthTail(const std::string& re, size_t i) {
  while (i < re.size()) {
    const char c = re[i];
    if (std::strchr("*+?{|(", c)) return false;
    if (c == '\\') {
      if (i + 1 >= re.size()) return false;
      const unsigned char x = re[i + 1];
      // \d \w \s \. ... stand for one byte and \b \z ... for none; a digit is a
      // back-reference; \Q..\E and the braced forms are left to the general rule.
      if (std::isdigit(x) || std::strchr("QEkgpPxN", x)) return false;
      i += 2;
      continue;
    }
    if (c == '[') {
      size_t j = i + 1;
      if (j < re.size() && re[j] == '^') ++j;
      if (j < re.size() && re[j] == ']') ++j;
      while (j < re.size() && re[j] != ']') j += re[j] == '\\' ? 2 : 1;
      if (j >= re.size()) return false;
      i = j + 1;
      continue;
    }
    ++i;
  }
  return true;
}

struct LazyRepeat {
  std::string quantifier;  // "*?", "+?", "??", "{2,5}?"
  int group;               // the innermost capturing group around it
};

// The non-greedy repeats that stand inside a capturing group whose end the rest of the
// expression does not fix (a group that closes the expression takes the rest of the text
// whatever its repeats prefer).
std::vector<LazyRepeat> lazyRepeatsInGroups(const std::string& re) {
  std::vector<LazyRepeat> found;
  std::vector<int> open;         // per open parenthesis: its group number, 0 if not capturing
  std::vector<size_t> closedAt;  // per group number: where it closes
  int groups = 0;
  size_t i = 0;
  auto innermostGroup = [&]() {
    for (size_t k = open.size(); k-- > 0;)
      if (open[k]) return open[k];
    return 0;
  };
  auto quantifierEnds = [&](size_t start, size_t last) {
    // last: the quantifier's last byte; a "?" after it makes it non-greedy.
    if (last + 1 < re.size() && re[last + 1] == '?') {
      if (int group = innermostGroup())
        found.push_back({re.substr(start, last + 2 - start), group});
      return last + 2;
    }
    return last + 1;
  };
  while (i < re.size()) {
    const char c = re[i];
    if (c == '\\') {
      if (i + 1 < re.size() && re[i + 1] == 'Q') {  // \Q...\E is literal
        size_t e = re.find("\\E", i + 2);
        i = e == std::string::npos ? re.size() : e + 2;
        continue;
      }
      i += 2;
      if (i < re.size() && re[i] == '{' && std::strchr("xpPkgN", re[i - 1])) {
        size_t e = re.find('}', i);
        i = e == std::string::npos ? re.size() : e + 1;
      }
      continue;
    }
    if (c == '[') {
      size_t j = i + 1;
      if (j < re.size() && re[j] == '^') ++j;
      if (j < re.size() && re[j] == ']') ++j;
      while (j < re.size() && re[j] != ']') {
        if (re[j] == '\\') {
          j += 2;
        } else if (re[j] == '[' && j + 1 < re.size() && std::strchr(":.=", re[j + 1])) {
          size_t e = re.find(std::string(1, re[j + 1]) + "]", j + 2);
          j = e == std::string::npos ? re.size() : e + 2;
        } else {
          ++j;
        }
      }
      i = j + 1;
      continue;
    }
    if (c == '(') {
      bool capturing = true;
      if (i + 1 < re.size() && re[i + 1] == '?') {
        const char k = i + 2 < re.size() ? re[i + 2] : '\0';
        const char k2 = i + 3 < re.size() ? re[i + 3] : '\0';
        if (k == '#') {  // a comment
          size_t e = re.find(')', i);
          i = e == std::string::npos ? re.size() : e + 1;
          continue;
        }
        capturing = (k == '<' && k2 != '=' && k2 != '!') || k == '\'' || (k == 'P' && k2 == '<');
        i += 2;  // the "?" is no quantifier
      } else {
        ++i;
      }
      if (capturing) {
        open.push_back(++groups);
        closedAt.resize(size_t(groups) + 1, re.size());
      } else {
        open.push_back(0);
      }
      continue;
    }
    if (c == ')') {
      if (!open.empty()) {
        if (open.back()) closedAt[size_t(open.back())] = i;
        open.pop_back();
      }
      ++i;
      continue;
    }
    if (c == '*' || c == '+' || c == '?') {
      i = quantifierEnds(i, i);
      continue;
    }
    size_t end;
    if (c == '{' && isInterval(re, i, end)) {
      i = quantifierEnds(i, end);
      continue;
    }
    ++i;
  }
  // Drop the repeats of a group whose end the text's end fixes: after it come only bytes of
  // fixed length (literals, escapes, brackets, "."), closing parentheses and "$", with no
  // repeat, alternative or group among them ("(.+?)\.pdf").
  std::vector<LazyRepeat> kept;
  for (const LazyRepeat& lazy : found) {
    size_t close = closedAt[size_t(lazy.group)];
    if (close >= re.size() || !fixedLengthTail(re, close + 1)) kept.push_back(lazy);
  }
  return kept;
}

void lintExpression(const PatternEntry& entry, int number, std::vector<LintWarning>& out) {
  // One warning an entry, naming each group once.
  std::vector<std::string> places;
  std::vector<int> groups;
  for (const LazyRepeat& lazy : lazyRepeatsInGroups(textOf(entry.match))) {
    bool seen = false;
    for (int g : groups) seen = seen || g == lazy.group;
    if (seen) continue;
    groups.push_back(lazy.group);
    places.push_back(lazy.quantifier + " in group " + std::to_string(lazy.group));
  }
  if (places.empty()) return;
  out.push_back(warning(
      entry, number, "lazy-longest",
      listed(places) +
          (places.size() == 1 ? " takes the longest text it can"
                              : " take the longest text they can") +
          ", not the shortest: among the ways to match, the one whose "
          "groups are longest wins (\"(.*?)-(.*)\" on \"a-b-c\" gives group 1 \"a-b\"); keep a "
          "group from passing its delimiter, as in ([^-]*)-(.*)"));
}

// ---------------------------------------------------------------------------------------------
// Catch-alls.

// Texts of every kind a clipboard holds (already trimmed, as the engine sees them).
const std::vector<std::string>& probeTexts() {
  static const std::vector<std::string> probes = {
      "a",
      "Z",
      "7",
      "hello world",
      "a-b-c",
      "caf\xC3\xA9",
      "\xE6\x97\xA5\xE6\x9C\xAC",
      "\xFF\xFE",
      "line one\r\nline two",
      "tab\there",
      "https://x.example/a?b=1&c=2#d",
      "C:\\Program Files\\a.txt",
      "me@example.org",
      "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~",
      std::string(3000, 'x') + " " + std::string(20, 'y'),
  };
  return probes;
}

// Whether the entry matches every probe text; emptyToo tells whether it matches "" as well.
bool matchesEverything(const PatternEntry& entry, bool& emptyToo) {
  CompiledPattern pattern = compilePattern(entry.match.value(), entry.icase);
  if (!pattern.ok()) return false;
  MatchResult match;
  for (const std::string& probe : probeTexts()) {
    if (matchWhole(probe.c_str(), probe.size(), pattern, match) != MatchOutcome::MATCHED)
      return false;
  }
  emptyToo = matchWhole("", 0, pattern, match) == MatchOutcome::MATCHED;
  return true;
}

}  // namespace

std::vector<LintWarning> lintEntry(const PatternEntry& entry, int number) {
  std::vector<LintWarning> out;
  if (textOf(entry.name).find_first_not_of(' ') == std::string::npos)
    out.push_back(warning(entry, number, "empty-name",
                          "the entry has no name: its item in the popup submenu is empty"));
  CompiledPattern pattern = compilePattern(entry.match.value(), entry.icase);
  if (!pattern.ok()) {
    std::string why = patternError(entry.match.value(), entry.icase);
    out.push_back(warning(entry, number, "invalid-expression",
                          why == "empty expression"
                              ? std::string("the expression is empty, so the entry never matches")
                              : "the expression does not compile, so the entry never matches: " +
                                    (why.empty() ? std::string("library error") : why)));
  } else {
    lintExpression(entry, number, out);
  }
  // A template refers to at most the groups the expression has; without a compiled expression
  // any reference may be one.
  lintTemplate(entry, number, pattern.ok() ? pattern.groupCount() : 99, pattern.ok(), out);
  return out;
}

std::vector<LintWarning> lintSettings(const LintScope& scope) {
  std::vector<LintWarning> out;
  int catchAll = 0;  // the first list entry (1 ..) that matches every text
  bool catchAllEmpty = false;
  for (int i = 0; i < liveSettings.count(); ++i) {
    const PatternEntry& entry = *liveSettings.entry(i);
    std::vector<LintWarning> own = lintEntry(entry, i + 1);
    if (catchAll && !liveSettings.navigateAll) {
      const PatternEntry& first = *liveSettings.entry(catchAll - 1);
      own.insert(own.begin(), warning(entry, i + 1, "unreachable",
                                      "never reached: entry " + std::to_string(catchAll) + " \"" +
                                          textOf(first.name) + "\" matches every text" +
                                          (catchAllEmpty ? "" : " that is not empty") +
                                          ", and only the first matching entry opens"));
    }
    out.insert(out.end(), own.begin(), own.end());
    bool emptyToo = false;
    if (!catchAll && matchesEverything(entry, emptyToo)) {
      catchAll = i + 1;
      catchAllEmpty = emptyToo;
    }
  }
  if (scope.lintDefault) {
    std::vector<LintWarning> own = lintEntry(defaultEntry, 0);
    if (catchAll && scope.defaultFromFile) {
      const PatternEntry& first = *liveSettings.entry(catchAll - 1);
      own.insert(
          own.begin(),
          warning(defaultEntry, 0, "unreachable",
                  "never used: entry " + std::to_string(catchAll) + " \"" + textOf(first.name) +
                      "\" matches every text" + (catchAllEmpty ? "" : " that is not empty") +
                      ", and the default entry opens only when no entry matched"));
    }
    out.insert(out.end(), own.begin(), own.end());
  }
  return out;
}
