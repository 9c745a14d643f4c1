// Syntax.h - the syntax tree of the supported subset (Automaton.h lists it) and its parser.
#pragma once

#include <string>
#include <vector>

#include "engine/automaton/Automaton.h"

namespace automaton {

struct Node {
  enum Kind { EMPTY, ATOM, CONCAT, ALT, REPEAT, CAPTURE, ASSERT } kind = EMPTY;
  int set = -1;  // ATOM: index of its byte set; ASSERT: its Assertion; CAPTURE: its group
  int min = 0;   // REPEAT
  int max = -1;  // REPEAT: -1 unbounded
  std::vector<int> kids;
};

// The bytes a byte set holds.
struct ByteSet {
  bool has[256];
};

// The most NFA nodes an expression may expand to (counted repeats are written out).
constexpr size_t NODE_LIMIT = 20000;
// The most for an expression that neither that limit nor the runs form (Runs.h) takes: its
// calls are metered (Automaton.cpp), since a state of its DFAs can hold that many nodes.
constexpr size_t LARGE_NODE_LIMIT = 250000;
// The most groups the matcher takes: their marks, two a group, are bits of a 64-bit word.
constexpr int MOST_GROUPS = 31;

// The zero-width assertions, each decided from the bytes on both sides of its place.
enum Assertion : int {
  NOT_BOUNDARY = 0,  // \B
  BOUNDARY = 1,      // \b
  LINE_START,        // ^
  LINE_END,          // $
  TEXT_START,        // \A \` \G (a whole-text match starts at the text's start)
  TEXT_END,          // \z \'
  WORD_START,        // \<
  WORD_END,          // \>
  SOFT_END,          // \Z: only separators follow (taken only at the very end)
};
// Added to an assertion of the reversed expression: its sides are read the other way round.
constexpr int REVERSED = 16;

// An expression as the parser reads it: its tree from root, the byte sets of its atoms, the
// number of its capturing groups.
struct Syntax {
  std::vector<Node> nodes;
  std::vector<ByteSet> sets;
  int root = -1;
  int groups = 0;
  bool nested = false;  // some group is not at the top level (in a repeat, alternative, group)
  // Some repeat's body can read nothing: the library ends a repeat after such an iteration,
  // which only the tagged matcher's tree (each repeat's iterations that read something, then
  // at most one that reads nothing) says; it also keeps the written-out copies of a counted
  // repeat from reaching each other without reading.
  bool emptyBody = false;
};

// Parses the whole of e; false when anything is outside the subset.
bool parse(const std::string& e, bool icase, const AtomBytes& bytesOfAtom, Syntax& out);

// Drops the start assertions ("^", "\A") that stand first in node (start) or the end ones
// ("$", "\z", "\Z") that stand last, into its groups and alternatives; not into a repeat,
// whose turns stand elsewhere too.
void trimEdges(std::vector<Node>& nodes, int id, bool start);

// Writes every repeat B{c,d} whose body B reads something on every way, holds a group and
// enters every group it holds on every way (none in an alternative or a repeat of B: "(X)",
// "(?:(a)b)", "((a)b)") as B'{c-1,d-1}B, B' being B without its groups (for c = 0:
// (?:B'{0,d-1}B)?), in node and below: a group keeps the last iteration, so the earlier ones
// only read, and the ways to match are the same with the same groups, but the groups' marks
// are written out once per copy of the repeat instead of once per iteration. False when there
// is no such repeat.
bool lastIterationApart(std::vector<Node>& nodes, int id);

// Writes every repeat B{c,d} whose body B can read nothing and holds neither a group nor an
// assertion as N{0,d}, N being B's ways that read something, in node and below. The library
// ends a repeat after an iteration that read nothing and counts it as having reached the
// maximum, so B{c,d} reads what N{0,d} reads: nothing, or one to d iterations that read
// something. Such a body's only way that reads nothing is the empty text, and with no group
// inside the ways differ in nothing a match reports.
void collapseEmptyIterations(std::vector<Node>& nodes, int id);

// Whether the body of some repeat in the tree at id can read nothing.
bool someRepeatReadsNothing(const std::vector<Node>& nodes, int id);

// The fewest and the most bytes a way through node id reads; most is UNBOUNDED_LENGTH when
// there is no most (and from that length on).
constexpr size_t UNBOUNDED_LENGTH = size_t(1) << (sizeof(size_t) * 8 - 2);
void lengthsOf(const std::vector<Node>& nodes, int id, size_t& fewest, size_t& most);

// Whether every group of the tree at root stands at its top level (none inside a repeat, an
// alternative or another group).
bool everyGroupAtTopLevel(const std::vector<Node>& nodes, int root);

}  // namespace automaton
