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

#include "LintExpression.h"
#include "LintFile.h"
#include "base/StdString.h"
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

// "a, b and c".
std::string listed(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += i + 1 == items.size() ? " and " : ", ";
    out += items[i];
  }
  return out;
}

void addOnce(std::vector<std::string>& items, const std::string& item) {
  if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
}

// A byte that a template author writes as "\xHH" on purpose: punctuation or the space, which
// a settings file or a URL makes awkward to write plainly (\x26 for "&", \x22 for a quote).
bool meantHexByte(int value) { return value >= 0x20 && value < 0x7F && !std::isalnum(value); }

// What every template check reads: the template, its pieces, what it makes, and the groups.
struct TemplateFacts {
  const PatternEntry& entry;
  std::string text;
  std::vector<TemplatePiece> pieces;
  TargetKind kind;
  int groupCount;       // the expression's groups
  bool groupsKnown;     // false when the expression does not compile
  std::string plain;    // the template expanded with "g" for every group
  std::string asMeant;  // "; with the backslashes kept: ..." (the template so written)

  std::string of(const TemplatePiece& piece) const {
    return text.substr(piece.start, piece.length);
  }
  bool program() const { return kind == TargetKind::PROGRAM; }
  // A control or hex escape in a command line, where a backslash is a path separator.
  bool controlInProgram(const TemplatePiece& piece) const {
    return program() && (isControl(piece) ||
                         (piece.kind == TemplatePieceKind::HEX && !meantHexByte(piece.value)));
  }
  // "\2024" in a command line: a group that does not exist, where a path separator was meant.
  bool missingGroup(const TemplatePiece& piece) const {
    return groupsKnown && piece.kind == TemplatePieceKind::GROUP && piece.value > groupCount;
  }
};

// The template with a second backslash before each one that does not do what it looks like.
std::string templateAsMeant(const TemplateFacts& f) {
  std::string meant;
  size_t copied = 0;
  for (const TemplatePiece& piece : f.pieces) {
    if (isDroppedBackslash(piece) || f.controlInProgram(piece) ||
        (f.program() && f.missingGroup(piece))) {
      meant += f.text.substr(copied, piece.start - copied) + "\\";
      copied = piece.start;
    }
  }
  return meant + f.text.substr(copied);
}

// Each check reads the facts and gives its warning's message, or "" when it has nothing to say.
using TemplateCheck = std::string (*)(const TemplateFacts&);

// Backslashes before a letter that is no escape (anywhere).
std::string droppedBackslashes(const TemplateFacts& f) {
  std::vector<std::string> dropped;
  for (const TemplatePiece& piece : f.pieces)
    if (isDroppedBackslash(piece)) addOnce(dropped, f.of(piece));
  if (dropped.empty()) return "";
  return listed(dropped) +
         (dropped.size() == 1 ? " is no escape, so its backslash is"
                              : " are no escapes, so their backslashes are") +
         " dropped (" + dropped[0] + " gives \"" + dropped[0].substr(1) +
         "\"); a backslash that should stay is written \\\\" + f.asMeant;
}

// Control and hex escapes in a command line.
std::string controlEscapes(const TemplateFacts& f) {
  std::vector<std::string> controls;
  for (const TemplatePiece& piece : f.pieces)
    if (f.controlInProgram(piece))
      addOnce(controls, f.of(piece) + " gives the byte " + hexByte(piece.value));
  if (controls.empty()) return "";
  return "in a command line " + listed(controls) +
         ", not a backslash and a letter; in a Windows path write \\\\" + f.asMeant;
}

// "\ca" meant as Ctrl+A: "\c" takes X - 64, so a lower-case letter gives punctuation.
std::string lowerCaseControl(const TemplateFacts& f) {
  if (f.program()) return "";  // there the backslash itself is the mistake (controlEscapes)
  for (const TemplatePiece& piece : f.pieces) {
    const char x = piece.kind == TemplatePieceKind::CONTROL_X ? f.text[piece.start + 2] : 0;
    if (x < 'a' || x > 'z') continue;
    return f.of(piece) + " gives \"" + std::string(1, piece.byte()) + "\" (the byte " +
           hexByte(piece.value) + "), not the control byte " + hexByte(x - 96) +
           ": \\c takes the byte X - 64, so the control bytes are \\c@ and \\cA to \\c_; write "
           "\\c" +
           std::string(1, char(x - 32));
  }
  return "";
}

// Encoding harms a command line when it changes the template's own bytes (a space between
// program and arguments) or when a group may bring a space along.
std::string missingScheme(const TemplateFacts& f);

std::string encodedProgram(const TemplateFacts& f) {
  // A web address without its scheme is a command line only by mistake (missingScheme).
  if (!f.program() || !f.entry.encode || !missingScheme(f).empty()) return "";
  bool hasGroup = false;
  for (const TemplatePiece& piece : f.pieces) hasGroup = hasGroup || piece.insertsGroup();
  String encoded(f.plain.c_str());
  urlEncode(encoded, true, URLENC_NAVIGATION_FLAGS, URLENC_PERCENT);
  if (!hasGroup && textOf(encoded) == f.plain) return "";
  return "encode is on, but the target is a command line: encoding turns its spaces into \"+\" "
         "(and \"%\" into \"%25\"), so the program is not found; turn encode off";
}

// A program path with a space, not in quotes: the shell gets its first word as the program.
std::string unquotedProgram(const TemplateFacts& f) {
  if (!f.program()) return "";
  const ShellTarget split = classifyTarget(f.plain.c_str());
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
  if (!split.hasParams || split.file.find('"') != std::string::npos || end == std::string::npos ||
      split.params.substr(0, end).find('"') != std::string::npos)
    return "";
  return "the program's path holds a space outside double quotes, so the shell runs \"" +
         split.file +
         "\" with the rest as arguments; put the path in double quotes, so that the target "
         "begins with \"" +
         split.file + " " + split.params.substr(0, end) + "\"";
}

// A web address written without its scheme ("www.example.org/isbn/\1"): with no "://" the
// shell takes it for a program of that name.
std::string missingScheme(const TemplateFacts& f) {
  // A command line for a group without "://" (with one the group makes it a URL itself).
  if (f.kind == TargetKind::DOCUMENT || classifyTarget(f.plain.c_str()).document) return "";
  std::string lead;  // the template's own text before its first group
  size_t used = f.text.size();
  for (const TemplatePiece& piece : f.pieces) {
    if (piece.insertsGroup()) {
      used = piece.start;
      break;
    }
    lead += piece.byte();
  }
  size_t start = 0;
  while (start < lead.size() && static_cast<unsigned char>(lead[start]) <= ' ') ++start;
  size_t i = start, dots = 0, label = 0;
  bool letters = true;  // the label so far holds letters only
  for (; i < lead.size(); ++i) {
    const unsigned char c = lead[i];
    if (c == '.') {
      if (!label) return "";
      ++dots, label = 0, letters = true;
    } else if (std::isalnum(c) || c == '-') {
      ++label;
      letters = letters && std::isalpha(c);
    } else {
      break;
    }
  }
  // A host name: dots between labels, a last label of letters, then a path, a port or a query
  // ("www." alone is enough); never a file name such as "notepad.exe".
  const std::string host = lead.substr(start, i - start);
  const bool www = stringStartsWithNoCase(host.c_str(), "www.") == 0;
  const bool followed = i < lead.size() && std::strchr("/:?", lead[i]);
  if (!dots || label < 2 || !letters || !(www || followed)) return "";
  const std::string shown = lead.substr(start) + (used < f.text.size() ? "..." : "");
  return "the target has no scheme, so the shell starts a program named \"" + shown +
         "\", which does not exist; write the scheme first: https://" + f.text.substr(start);
}

// References to groups that the expression does not have insert nothing.
std::string missingGroups(const TemplateFacts& f) {
  std::vector<std::string> missing;
  std::string digitsHint;
  for (const TemplatePiece& piece : f.pieces) {
    if (!f.missingGroup(piece)) continue;
    const std::string ref = f.of(piece);
    if (std::find(missing.begin(), missing.end(), ref) != missing.end()) continue;
    missing.push_back(ref);
    // "\12" with group 1 only: every digit belongs to the number.
    if (digitsHint.empty() && ref.size() > 2 && ref[1] - '0' >= 1 && ref[1] - '0' <= f.groupCount)
      digitsHint = "; " + ref + " is group " + ref.substr(1) + ", not \\" + ref.substr(1, 1) +
                   " followed by \"" + ref.substr(2) + "\" (write \\" + ref.substr(1, 1) + "\\x" +
                   hexByte(ref[2]).substr(2) + ref.substr(3) + ")";
  }
  if (missing.empty()) return "";
  const int n = f.groupCount;
  return listed(missing) + (missing.size() == 1 ? " refers to a group" : " refer to groups") +
         " that the expression does not have (it has " +
         (n == 0 ? std::string("none") : std::to_string(n) + (n == 1 ? " group" : " groups")) +
         "), so " + (missing.size() == 1 ? "it inserts" : "they insert") + " nothing" +
         (f.program() ? "; in a Windows path write \\\\" + f.asMeant : digitsHint);
}

// Habits from other tools: "$1" for a group.
std::string dollarReference(const TemplateFacts& f) {
  for (size_t i = 0; i + 1 < f.pieces.size(); ++i) {
    const TemplatePiece& a = f.pieces[i];
    const TemplatePiece& b = f.pieces[i + 1];
    if (!isPlainByte(a) || !isPlainByte(b) || a.value != '$') continue;
    if (!std::isdigit(b.value) && b.value != '{') continue;
    const std::string ref =
        f.text.substr(a.start, b.value == '{' ? f.text.find('}', b.start) + 1 - a.start : 2);
    return ref +
           " is no group reference here: \"$\" has no special meaning, so it stays as it "
           "is; a group is written \\1";
  }
  return "";
}

// "%20" for a space while encode is on.
std::string encodedPercent(const TemplateFacts& f) {
  if (!f.entry.encode) return "";
  for (size_t i = 0; i + 2 < f.pieces.size(); ++i) {
    const TemplatePiece* p = &f.pieces[i];
    if (!isPlainByte(p[0]) || !isPlainByte(p[1]) || !isPlainByte(p[2]) || p[0].value != '%' ||
        !isHex(p[1].value) || !isHex(p[2].value))
      continue;
    const std::string percent = f.text.substr(p[0].start, 3);
    return percent + " becomes %25" + percent.substr(1) +
           " because encode is on and writes \"%\" as \"%25\"; write the character itself (a "
           "space becomes \"+\") or turn encode off";
  }
  return "";
}

// The pieces of a URL's query: from the template's first literal "?" on.
size_t queryStart(const TemplateFacts& f) {
  for (size_t i = 0; i < f.pieces.size(); ++i)
    if (isPlainByte(f.pieces[i]) && f.pieces[i].value == '?') return i;
  return f.pieces.size();
}

std::string rawAmpersand(const TemplateFacts& f) {
  if (f.kind != TargetKind::DOCUMENT) return "";
  for (size_t i = queryStart(f); i < f.pieces.size(); ++i) {
    const TemplatePiece& piece = f.pieces[i];
    if (piece.kind != TemplatePieceKind::WHOLE_MATCH) continue;
    // "?q=&" inserts the whole match as a value, which can be meant; an "&" that does not
    // follow "=", or that a parameter name and "=" follow, is a separator written raw.
    const bool afterEquals = i > 0 && isPlainByte(f.pieces[i - 1]) && f.pieces[i - 1].value == '=';
    size_t j = piece.start + 1;
    while (j < f.text.size() &&
           (std::isalnum(static_cast<unsigned char>(f.text[j])) || std::strchr("_.~-", f.text[j])))
      ++j;
    const bool beforeParameter = j > piece.start + 1 && j < f.text.size() && f.text[j] == '=';
    if (!afterEquals || beforeParameter)
      return "a raw & in the URL's query inserts the whole match, not the character \"&\"; "
             "separate query parameters with \\x26";
  }
  return "";
}

// A group in the query, unencoded, that may bring a space, "&" or "#" along; a group that can
// hold only letters, digits and "-._~" cannot.
std::string unencodedQuery(const TemplateFacts& f) {
  if (f.kind != TargetKind::DOCUMENT || f.entry.encode) return "";
  const std::string re = textOf(f.entry.match);
  for (size_t i = queryStart(f); i < f.pieces.size(); ++i) {
    const TemplatePiece& piece = f.pieces[i];
    if (!piece.insertsGroup()) continue;
    if (f.groupsKnown && groupHoldsOnlyUnreserved(re, piece.group())) continue;
    return "encode is off, but " + f.of(piece) +
           " goes into the URL's query as it stands: a space, \"&\" or \"#\" in the text "
           "breaks the URL; turn encode on";
  }
  return "";
}

struct TemplateCheckRow {
  const char* kind;
  TemplateCheck check;
};

// The template checks, in the order their warnings are listed.
const TemplateCheckRow TEMPLATE_CHECKS[] = {
    {"template-backslash", droppedBackslashes}, {"control-escape", controlEscapes},
    {"control-case", lowerCaseControl},         {"encode-program", encodedProgram},
    {"unquoted-program", unquotedProgram},      {"no-scheme", missingScheme},
    {"missing-group", missingGroups},           {"dollar-reference", dollarReference},
    {"encoded-percent", encodedPercent},        {"raw-ampersand", rawAmpersand},
    {"unencoded-query", unencodedQuery},
};

// groupCount: the expression's groups; groupsKnown is false when it does not compile.
void lintTemplate(const PatternEntry& entry, int number, int groupCount, bool groupsKnown,
                  std::vector<LintWarning>& out) {
  const std::string t = textOf(entry.replace);
  TemplateFacts facts{
      entry,      t,           readTemplate(t.c_str()),        targetKind(t, groupCount),
      groupCount, groupsKnown, expandWith(t, groupCount, "g"), ""};
  facts.asMeant = "; with the backslashes kept: " + templateAsMeant(facts);
  for (const TemplateCheckRow& row : TEMPLATE_CHECKS) {
    const std::string message = row.check(facts);
    if (!message.empty()) out.push_back(warning(entry, number, row.kind, message));
  }
}

// ---------------------------------------------------------------------------------------------
// The expression.

// "*?" inside a group, shown on a text made for the user's own expression when one is found.
void lintLazyRepeats(const PatternEntry& entry, int number, std::vector<LintWarning>& out) {
  const std::string re = textOf(entry.match);
  std::vector<std::string> places;
  std::vector<int> groups;
  for (const LazyRepeat& lazy : lazyRepeatsInGroups(re)) {
    if (std::find(groups.begin(), groups.end(), lazy.group) != groups.end()) continue;
    groups.push_back(lazy.group);
    places.push_back(lazy.quantifier + " in group " + std::to_string(lazy.group));
  }
  if (places.empty()) return;
  std::string example = "\"(.*?)-(.*)\" on \"a-b-c\" gives group 1 \"a-b\"";
  std::string advice = "keep a group from passing its delimiter, as in ([^-]*)-(.*)";
  const std::string sample = lazySampleText(re, entry.icase, groups[0]);
  if (!sample.empty()) {
    CompiledPattern pattern = compilePattern(re.c_str(), entry.icase);
    MatchResult match;
    matchWhole(sample.c_str(), sample.size(), pattern, match);
    std::string group;
    match.appendGroup(groups[0], group);
    example = "\"" + re + "\" on \"" + sample + "\" gives group " + std::to_string(groups[0]) +
              " \"" + group + "\"";
    // The byte after the group there is the delimiter it ran past.
    const size_t end = size_t(match.groups[size_t(groups[0])].start) + group.size();
    const char d = end < sample.size() ? sample[end] : 0;
    if (std::ispunct(static_cast<unsigned char>(d)) && d != ']' && d != '\\' && d != '^')
      advice = "keep the group from passing \"" + std::string(1, d) +
               "\" with a class that cannot, such as [^" + std::string(1, d) + "]*";
  }
  out.push_back(warning(
      entry, number, "lazy-longest",
      listed(places) +
          (places.size() == 1 ? " takes the longest text it can"
                              : " take the longest text they can") +
          ", not the shortest: among the ways to match, the one whose groups are longest wins (" +
          example + "); " + advice));
}

// Letters beyond ASCII: case-insensitive matching folds only A to Z, and a bracket matches
// one byte, while such a letter is two or more.
void lintWideLetters(const PatternEntry& entry, int number, std::vector<LintWarning>& out) {
  const std::string re = textOf(entry.match);
  std::string spelled;
  const std::vector<std::string> letters = caseLettersOutsideBrackets(re, spelled);
  if ((entry.icase || expressionSetsIcase(re)) && !letters.empty()) {
    std::vector<std::string> quoted;
    for (const std::string& l : letters) quoted.push_back("\"" + l + "\"");
    out.push_back(warning(entry, number, "icase-non-ascii",
                          "case-insensitive matching folds only the letters A to Z, so " +
                              listed(quoted) + (letters.size() == 1 ? " matches" : " match") +
                              " only as written; write both forms: " + spelled));
  }
  std::vector<std::string> brackets;
  for (const WideBracket& w : bracketsWithWideLetters(re))
    brackets.push_back(w.bracket + " matches a single byte of \"" + w.letter +
                       "\", never the whole letter; " +
                       (w.working.empty() ? std::string("list the letters as (?:à|á|...)")
                                          : "write " + w.working));
  if (!brackets.empty())
    out.push_back(warning(
        entry, number, "bracket-non-ascii",
        "a letter beyond ASCII is two bytes or more, and a bracket matches "
        "one: " +
            [&] {
              std::string all;
              for (size_t i = 0; i < brackets.size(); ++i) all += (i ? "; " : "") + brackets[i];
              return all;
            }()));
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
    lintWideLetters(entry, number, out);
    lintLazyRepeats(entry, number, out);
  }
  // A template refers to at most the groups the expression has; without a compiled expression
  // any reference may be one.
  lintTemplate(entry, number, pattern.ok() ? pattern.groupCount() : 99, pattern.ok(), out);
  return out;
}

std::vector<LintWarning> lintSettings(const LintScope& scope) {
  std::vector<LintWarning> out;
  if (!scope.file.empty())
    for (const FileWarning& w : lintSettingsFile(scope.file, scope.section))
      out.push_back(LintWarning{LINT_FILE_LINE, "", w.kind, w.message, w.line});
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
