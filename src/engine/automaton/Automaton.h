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
// that closes nothing is a literal. A repeat that holds an assertion other than \b and \B, a
// repeated or optional group that holds an inline option naming the case (the library reads
// "(?i:b?)+C" its own way: the option carries past an optional end the way skips), other
// anchors, back-references, lookaround, possessive and atomic parts, the x option and other
// escapes are declined.
//
//   auto program = automaton::compile(expression, icase, bytesOfAtom);
//   if (program && automaton::matchWhole(*program, text, n, groups) == automaton::Answer::MATCH)
//     ... groups[1] ...
//
// The choice among the ways to match is the library's POSIX one: compare the groups in order,
// the earlier start wins, then the longer; a group's value is where its last entry began and
// its last exit ended along the way, and a group the way never enters is unmatched (it
// counts as starting at the end of the text, behind a group that matched empty there). The
// library also ends a repeat after an iteration that read nothing. Three strategies decide
// (compile chooses one): TopLevel.h with every group at the top level, GroupsAnywhere.h with
// groups inside repeats, alternatives and other groups or a repeat whose body can read
// nothing, and Runs.h for counted repeats too
// large to write out; each header tells how.
//
// Words of these units: a "run" is a run of bytes of the text (of one class, or that keep a
// DFA in one state); Runs.h matches "runs with sets of lengths", an expression's form; one call
// of a strategy on one text is a "call" (TopLevelCall, TaggedCall, Runs' ChainCall); a DFA
// "steps over" a range of the text.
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
// written out) and is no chain of runs with sets of lengths either (Runs.h). Past the usual
// limit (NODE_LIMIT), an expression is tried once more with the earlier iterations of its
// repeated groups written as plain ones (lastIterationApart), then written out up to
// LARGE_NODE_LIMIT, with every group at the top level or with groups anywhere, and its calls
// are metered. Such a program, and an expression too large for every form, also has forms for
// the texts too short to reach some counted repeats' maximums (those maximums open: the same
// ways), compiled when a text first asks, metered too; a text too long for every form of an
// expression with no large form is declined.
std::shared_ptr<Program> compile(const std::string& match, bool icase,
                                 const AtomBytes& bytesOfAtom);

// The number of capturing groups of a compiled program.
int groupCount(const Program& program);

// The way a compiled program is matched, chosen once by compile: every group at the top level
// (TopLevel.h), groups anywhere (GroupsAnywhere.h), or runs with sets of lengths (Runs.h).
enum class Strategy { TOP_LEVEL, GROUPS_ANYWHERE, RUNS };
Strategy strategyOf(const Program& program);

// A group's bytes [start, end) in the subject.
struct Span {
  size_t start;
  size_t end;
  bool matched = true;  // false: the chosen way never enters the group (start, end mean nothing)
};

// What matchWhole answers. DECLINED: the program is written out from counted repeats too
// large for the usual limit (metered) and the call ran out of the work it may do, a few
// passes' worth for the text's length; the caller matches the text another way.
enum class Answer { NO_MATCH, MATCH, DECLINED };

// Matches the whole of text[0, n) and, on a match, fills groups[i - 1] with group i for every
// group (each takes part in every match of a supported expression). The program keeps its
// DFA states between calls, which is why it is not const; one caller at a time.
Answer matchWhole(Program& program, const unsigned char* text, size_t n, std::vector<Span>& groups);

// Whether the program's calls are metered (and can be DECLINED).
bool metered(const Program& program);

}  // namespace automaton
