// Runs.h - whole-text matching of expressions that are runs of one set (or of one short
// sequence of sets) with a set of lengths, such as "(a{1,1000}){1,1000}" or "(\d{1,3}){1,4}",
// without writing the counted repeats out.
//
// An expression of counted repeats of counted repeats names its lengths, not its shape: a
// repeat {c,d} of a run of S with lengths L is a run of S with lengths L*c + ... + L*d (sums of
// intervals, again a few intervals). A group that is the whole body X of a repeat (X){c,d}
// holds the last iteration, and when X always enters every group inside it and never matches
// empty, the ways to match are those of (?:X){c-1,d-1}(X) with the same groups: the earlier
// iterations only leave lengths behind. So such an expression becomes a few alternatives, each
// a chain of pieces (a pattern of byte sets repeated k times, k in a set of intervals) with the
// groups' starts and ends between them. A chain is matched by reachability over the cuts
// between its pieces, forward from the start and backward from the end, each pass linear in
// the text; the groups are fixed one by one (the least start, then the greatest end, in group
// order) as the library's POSIX rule chooses, and the best chain by the same rule wins.
// Everything else is declined (build gives null).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/automaton/Automaton.h"
#include "engine/automaton/Syntax.h"

namespace automaton {
namespace runs {

class Matcher;

// The matcher of the tree at root with groups 1..groups; null when it is not of the form
// above (or too large to decide this way). With word (the word bytes), the word edges \b, \B,
// \< and \> outside repeats are read too: each keeps the places where it holds.
std::shared_ptr<const Matcher> build(const std::vector<Node>& tree, int root,
                                     const std::vector<ByteSet>& sets, int groups,
                                     const ByteSet* word = nullptr);

// Matches the whole of text[0, n); on a match fills groups[g - 1] for every group, as
// automaton::matchWhole does.
bool match(const Matcher& matcher, const unsigned char* text, size_t n, std::vector<Span>& groups);

}  // namespace runs
}  // namespace automaton
