// Navigation.h - the navigation engine: from a clipboard text and a pattern entry to a target
// that the shell opens.
//
// An entry applies when its expression matches the whole trimmed text. Its replacement
// template is then expanded (sed style: "\1", "&", "\x26", ...), trimmed and, when the entry
// asks, URL-encoded; the result is a document (a URL or a "mailto:" address) or a program with
// arguments. The engine only plans: planNavigation says every target a hotkey press opens, and
// the binding (binding/Launcher.h) hands them to the shell. The engine keeps nothing between
// calls but its cache of compiled expressions (Regex.h), opens nothing and never reports a
// failure: an entry that does not compile or match is skipped. Nothing here throws.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/String.h"
#include "engine/Patterns.h"
#include "engine/Regex.h"

// Removes, at both ends, bytes 1 to 32 (control characters and the space) and the UTF-8 forms
// of the Unicode spaces that copied web pages and mail bring along: U+00A0, U+1680, U+2000 to
// U+200B, U+2028, U+2029, U+202F, U+205F, U+3000 and the byte-order mark U+FEFF (only whole,
// well-formed characters). Nothing inside the text changes, and no other byte of 128 to 255 is
// removed, so a text that begins or ends with a letter such as "é" keeps it whole.
void trimText(String& text);
// The same for the bytes [begin, end): moves the two ends inwards.
void trimSpan(const char*& begin, const char*& end);
// How many bytes at p (before end, for the second) form one character that trimming removes:
// 1 for a byte 1 to 32, the length of a Unicode space's form, or 0.
size_t trimmedLengthAt(const char* p, const char* end);
size_t trimmedLengthBefore(const char* begin, const char* end);

// Expands a sed-style replacement template against a whole-text match. A null template gives
// "". "&" and "\0" insert the whole match, "\<digits>" the group with that (multi-digit)
// number or nothing; "\a \f \n \r \t \v \e" control bytes; "\xH", "\xHH" and "\x{H}",
// "\x{HH}" a byte (at most two digits); "\cX" a control byte; "\<other>" the other byte; a
// trailing "\" stays. Every other byte is copied.
std::string substitute(const char* replaceTemplate, const MatchResult& match);

// The longest target that is handed to the shell, in bytes: Windows passes no longer command
// line to any program (32,767 UTF-16 units), and no browser takes a longer URL from it. A
// longer target is not opened, and building it stops as soon as it is known to be longer.
constexpr size_t MAX_TARGET_BYTES = 32767;

// How a finished target is handed to the shell.
struct ShellTarget {
  bool document;       // true: opened whole as a document; false: a program with arguments
  std::string file;    // the document, or the program (its quotes kept)
  bool hasParams;      // false: no arguments (null parameters)
  std::string params;  // the arguments as they stand
};

// Chooses how the shell gets a finished target, without opening anything: a document (opened
// whole) when "://" occurs before the first space (or there is no space), or when it begins
// with "mailto:" in any case (a leading double quote skipped for both tests); otherwise a
// program, split at the first space outside double quotes after some text.
ShellTarget classifyTarget(const char* result);

// True when target holds a byte of 128 or more and is well-formed UTF-8 (no overlong form, no
// surrogate, nothing above U+10FFFF): it then goes to the shell as UTF-16. Every
// other target (plain ASCII, or bytes that are not UTF-8) goes to the shell as it is.
bool targetNeedsUnicodeShell(const char* target);

// What the steps of a navigation before the opening produced.
enum class TargetOutcome {
  INVALID_EXPRESSION,  // the expression is empty or does not compile
  NO_MATCH,            // it does not match the whole text (or the library gave up)
  TARGET,              // it matched; target holds the finished (possibly empty) text
  TOO_LONG,            // it matched, but the target is longer than MAX_TARGET_BYTES: it is
                       // not opened (the entry still counts as matched); target is null
};

// Compiles the entry's expression, matches the whole text, expands the template, trims the
// result and URL-encodes it when the entry asks. Two rules keep what a group inserts (the
// clipboard's bytes) from changing the form of a target whose template's own text makes it a
// document (a scheme's "://" or "mailto:" before the first group):
// - encoding off: a double quote from a group is written "%22", so it cannot end the quoting
//   the shell puts around the document for its handler;
// - encoding on: inside a query value (after the template's own '?' and a '=' of that query, up
//   to the template's next '&', '#' or the end) a group's '&', '#' and '+' are written "%26",
//   "%23" and "%2B", so the text stays one value ("Tom & Jerry", "C++", "C#").
// The template's own bytes never change, and a group anywhere else (a whole-target "\1", a
// path, a parameter name) is inserted as it stands. target holds the result for TARGET (it may be
// empty: nothing is then opened, yet the entry counts as matched) and is emptied (null) for the
// other outcomes. A navigation opens exactly this text, and the editor's preview and the
// pattern tester show it too, so what they show is what gets opened.
// The match refers to text while the target is built (no copy of it is made), so text must
// stay unchanged during the call. The forms with a length take text[0, length) (no NUL among
// those bytes): a trigger over the whole list measures a long text once.
TargetOutcome buildTarget(const PatternEntry& entry, const char* text, String& target);
TargetOutcome buildTarget(const PatternEntry& entry, const char* text, size_t length,
                          String& target);

// Whether the entry applies to text[0, length): its expression compiles and matches the whole
// text, the first two steps of buildTarget, without building the target. The same answer as
// buildTarget(...) being TARGET or TOO_LONG, but for a memory shortage while building (then
// buildTarget says NO_MATCH): the popup submenu asks only this, and a target of a 16 MB text is not
// built for every entry each time a menu opens.
bool entryApplies(const PatternEntry& entry, const char* text, size_t length);

// One entry's part in a navigation: what its steps before the opening produced.
struct PlannedEntry {
  int index;         // the entry's place in the list; -1 for the default entry
  std::string name;  // the entry's name ("" for none), for the report of a too long target
  TargetOutcome outcome;
  std::string target;  // TARGET: the finished target ("" opens nothing); else ""

  // Whether the entry counts as matched: its expression compiled and matched the whole text.
  bool matched() const {
    return outcome == TargetOutcome::TARGET || outcome == TargetOutcome::TOO_LONG;
  }
  // Whether a target is handed to the shell.
  bool opens() const { return outcome == TargetOutcome::TARGET && !target.empty(); }
};

// Everything one navigation of a text does, before anything is opened.
struct NavigationPlan {
  // Every entry tried, in the order tried, with its outcome. Opening the plan hands each target
  // that opens() to the shell in this order and reports each TOO_LONG one.
  std::vector<PlannedEntry> entries;
};

// The plan of one entry for text[0, length) (already trimmed): buildTarget's outcome and
// target. index is -1; the caller names the entry's place when it has one.
PlannedEntry planEntry(const PatternEntry& entry, const char* text, size_t length);

// The plan of the hotkey for text[0, length) (already trimmed): the entries of settings in
// order, stopping after the first that matched unless navigateAll is set; then, when none
// matched and navigateToDefault is set, fallback (applied like any other entry: its own
// expression must match). An entry whose target came out empty or too long still counts as
// matched (it ends a first-only walk and keeps the default away). Pure: reads settings,
// fallback and text, changes nothing, opens nothing. When memory runs out part way, the plan
// holds the entries planned before (nothing more would have been opened).
NavigationPlan planNavigation(const NavigationSettings& settings, const PatternEntry& fallback,
                              const char* text, size_t length);
