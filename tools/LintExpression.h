// LintExpression.h - what the pattern tester's linter reads from an expression's text: the
// non-greedy repeats inside groups, letters beyond ASCII that case-insensitive matching or a
// bracket does not treat as letters, which groups can hold only bytes that a URL query takes
// as they stand, and a sample text that shows the user's own expression at work.
//
// The readers are plain scans of the Perl syntax (escapes, \Q...\E, brackets with classes,
// comments, named groups); they never decide whether an expression compiles, which the
// engine does. Where a scan is not sure it answers the cautious way (a group it cannot read
// may hold anything).
#pragma once

#include <string>
#include <vector>

struct LazyRepeat {
  std::string quantifier;  // "*?", "+?", "??", "{2,5}?"
  int group;               // the innermost capturing group around it
};

// The non-greedy repeats that stand inside a capturing group whose end the rest of the
// expression does not fix (a group that closes the expression takes the rest of the text
// whatever its repeats prefer).
std::vector<LazyRepeat> lazyRepeatsInGroups(const std::string& re);

// Whether the expression turns on case-insensitive matching itself ("(?i)", "(?i:", "(?mi)").
bool expressionSetsIcase(const std::string& re);

// The letters beyond ASCII with another case (as UTF-8) that stand outside every bracket and
// whose other case the expression does not hold, each once, in order; spelled: the expression
// with each of them written as "(?:ü|Ü)".
std::vector<std::string> caseLettersOutsideBrackets(const std::string& re, std::string& spelled);

// A bracket expression that holds a byte of 0x80 or more (a letter beyond ASCII, which is
// two bytes or more): its text, the first such character, and a spelling that works.
struct WideBracket {
  std::string bracket;  // "[sß]"
  std::string letter;   // "ß"
  std::string working;  // "(?:s|ß)"
};
std::vector<WideBracket> bracketsWithWideLetters(const std::string& re);

// Whether group n (0: the whole expression) can hold only letters, digits and "-._~", the
// bytes that a URL query takes as they stand. False when unsure.
bool groupHoldsOnlyUnreserved(const std::string& re, int n);

// A text that the expression matches whole and on which group `group` (a group with a
// non-greedy repeat) comes out longer than its shortest reading, made by repeating what
// follows the group. Empty when no such text is found.
std::string lazySampleText(const std::string& re, int icase, int group);
