// TesterLint.h - the pattern tester's linter: per entry, the mistakes that pattern authors make
// and that the engine itself never reports (it skips what does not compile and opens whatever
// the template gives).
//
// Each check looks at one entry, or at the list in priority order; nothing is opened. The
// warnings and their kinds are described in docs/pattern-tester.md:
//   invalid-expression  the expression does not compile (the library's reason) or is empty
//   empty-name          the entry has no name (an empty item in the popup submenu)
//   raw-ampersand       a raw "&" in the query of a URL template inserts the whole match
//   template-backslash  "\X" before a letter that is no escape: the backslash is dropped
//   control-escape      "\n", "\t", "\xHH", ... in a command line: a control byte, not a path
//   encode-program      encode on for a command line: its spaces become "+"
//   unencoded-query     encode off for a URL that puts a group into its query
//   unreachable         first-only, and an earlier entry matches every text
//   lazy-longest        "*?" inside a group, which the leftmost-longest rule makes the longest
//   icase-non-ascii     case-insensitive matching and a letter beyond ASCII, which it does not fold
//   bracket-non-ascii   a letter beyond ASCII inside [...], which matches one byte of it
//   control-case        "\ca" meant as Ctrl+A: "\c" takes X - 64, so it gives "!"
//   no-scheme           "www.example.org/..." without "https://": the shell starts a program
//   missing-group, dollar-reference, unquoted-program, encoded-percent: see the guide
//   percent-in-value, quoted-value, no-equals, duplicate-key, duplicate-section: a line of a
//                       hand-written file that the reader or the loader reads otherwise
#pragma once

#include <string>
#include <vector>

#include "engine/Patterns.h"

// The entry number of a warning about a line of the settings file itself.
constexpr int LINT_FILE_LINE = -1;

struct LintWarning {
  int entry;  // 1 .. n: the list entry at that position; 0: the default entry; LINT_FILE_LINE
  std::string name;  // the entry's name ("" for a line of the file)
  std::string kind;  // one of the kinds above
  std::string message;
  int line = 0;  // LINT_FILE_LINE: the line of the file, from 1
};

// What the list and the default entry are linted with.
struct LintScope {
  bool lintDefault;      // the default entry can be used (navigateToDefault is set)
  bool defaultFromFile;  // the settings define the default entry themselves
  std::string file;      // the settings file and section as written by hand ("": none, an
  std::string section;   // inline pattern)
};

// The warnings about one entry on its own (no list context), in the order of the checks.
// entry is the number given to every warning (0: the default entry).
std::vector<LintWarning> lintEntry(const PatternEntry& entry, int number);

// The warnings about the settings file's lines (LintFile.h), then the live list (in priority
// order) and, when scope says so, the default entry: lintEntry for each, and those that need
// the list, such as an entry that a catch-all before it hides.
std::vector<LintWarning> lintSettings(const LintScope& scope);
