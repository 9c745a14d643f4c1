// Automaton.h - the engine's own matcher for plain expressions: whole-text matching with the
// leftmost-longest, group-by-group choice, in time linear in the text.
//
// It reads a subset of the library's Perl syntax and declines everything else (compile gives
// null), so the library keeps what only it can do. The subset: literal bytes, ".", bracket
// classes, the class escapes \d \D \w \W \s \S \h \H \v \V \l \u \L \U \p{..}, the escapes of one
// byte (\t \n \r \f \a \e, \xHH, \x{HH}, \0ooo, \cX, escaped punctuation), quoted runs \Q...\E,
// "(?:...)", "|", the repeats * + ? {n} {n,} {n,m} (lazy or greedy: the choice below does not
// depend on it), comments (?#...), the inline options i, s and m ("(?i)" holds to the end of
// its group, in its later alternatives too; "(?i:...)", "(?-s)", "(?-m)" for "^" and "$" at
// the text's start and end only, ...), the assertions \b \B, "^" and "$" (lines end at "\n",
// "\r", "\f"; "\r\n" is one end), \A \` \G \z \' \< \> anywhere, "\Z" where it ends the
// expression (also at the end of a group or an alternative that does), and capturing groups,
// named ones too, anywhere (also inside repeats, alternatives and other groups). A "]" or "}"
// that closes nothing is a literal. A repeat that holds an assertion other than \b and \B,
// other anchors, back-references, lookaround, possessive and atomic parts, the x option and
// other escapes are declined.
//
//   auto program = automaton::compile(expression, icase, bytesOfAtom);
//   if (program && automaton::matchWhole(*program, text, n, groups)) ... groups[1] ...
//
// The choice among the ways to match is the library's POSIX one: compare the groups in order,
// the earlier start wins, then the longer; a group's value is where its last entry began and
// its last exit ended along the way, and a group the way never enters is unmatched (it
// counts as starting at the end of the text, behind a group that matched empty there). The
// library also ends a repeat after an iteration that read nothing. With every group at the
// top level, each way to
// match places each group's start and end exactly once, in the order of the expression, so
// the winner is found tag by tag: the least start of group 1 that leaves a match of the rest,
// then the greatest end of group 1 from there, then group 2, and so on. Each question is
// answered with lazily built DFAs: one forward over the piece before the tag, one over the
// rest of the expression (forward from each candidate, or once backward over the text when
// that gets dear), so every step costs at most a few passes over the text. Where the rest
// must read a certain byte, only the run before each place of that byte is checked.
//
// With groups anywhere, the library's rule for empty iterations is written into the tree (each
// repeat: iterations that read something, then at most one that reads nothing), and the
// groups are fixed one by one as constraints on the tagged NFA's ways ("the last entry of
// group g at s, its last exit at e", or "never entered"): the least place of a group's last
// entry, then the greatest of its last exit, each from one forward pass with a check of the
// rest from every candidate, or from two passes (a backward one over the whole text and a
// forward one that meets it) when those checks cost more than a few steps per byte. The
// passes keep a state every few thousand places, so the memory does not grow with the text.
// A constraint at place p changes no forward state at or before p, so a later question's
// forward pass starts from a state an earlier pass kept there; a least place's forward pass
// starts where the backward one first found a candidate, and where the byte classes are few
// a pass reads two bytes a step. Where each group's last iteration sits at the end of the
// text, the whole match costs about one pass over it.
//
// What a single atom matches comes from the caller (bytesOfAtom), who asks the library with
// the same options: the library's own reading of classes and case folding, byte by byte.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace automaton {

// Fills bytes[b] with whether the one-atom expression `atom` matches the one-byte text b;
// false when the library does not take the atom.
using AtomBytes = std::function<bool(const std::string& atom, bool icase, bool bytes[256])>;

class Program;

// Compiles match (icase: ignore ASCII case, as the library does) when it is of the supported
// subset; null when it is not, or when it is too large to expand (counted repeats are
// written out) and is no chain of runs with sets of lengths either (Runs.h).
std::shared_ptr<Program> compile(const std::string& match, bool icase,
                                 const AtomBytes& bytesOfAtom);

// The number of capturing groups of a compiled program.
int groupCount(const Program& program);

// A group's bytes [start, end) in the subject.
struct Span {
  size_t start;
  size_t end;
  bool matched = true;  // false: the chosen way never enters the group (start, end mean nothing)
};

// Matches the whole of text[0, n) and, on a match, fills groups[i - 1] with group i for every
// group (each takes part in every match of a supported expression). The program keeps its
// DFA states between calls, which is why it is not const; one caller at a time.
bool matchWhole(Program& program, const unsigned char* text, size_t n, std::vector<Span>& groups);

// With groups not all at the top level, each group's place is first sought in one forward
// pass with a check of the rest from each candidate; the checks may take this many steps,
// and one more per 256 bytes of the text and per place scanned (a check counts 24 steps of
// its own besides those it takes), before two passes over the whole text decide instead (the
// answer is the same). 0: always the two passes. Returns the previous value. For tests and
// benchmarks; the default is 4096.
std::ptrdiff_t setCheckBudget(std::ptrdiff_t steps);

// Counted repeats too large to write out are matched as runs with sets of lengths (Runs.h)
// when the expression is of that form. With first set, compile tries that form before all
// others (and declines what it does not take), so that tests can compare it with the plain
// algorithm on small expressions. Returns the previous value; the default is false.
bool setRunsFirst(bool first);

}  // namespace automaton
