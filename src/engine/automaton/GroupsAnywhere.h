// GroupsAnywhere.h - the strategy for expressions with a group inside a repeat, an alternative
// or another group: the groups fixed one by one as constraints on the ways of a tagged NFA
// (GroupsAnywhere.cpp says more).
//
// It also takes every expression where some repeat's body can read nothing, groups or not:
// only its tree says the library's rule for such a repeat ("(?:\b|a){2}b" does not match "ab"),
// and its bodies never reading nothing keep the written-out copies of a counted nullable body
// ("(?:.?){1,1000}") from reaching each other without reading.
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
// starts where the backward one first found a candidate; where the byte classes are few a
// pass reads two, four or eight bytes a step, and a run of bytes that keeps its state is
// crossed by a scan. Where each group's last iteration sits at the end of the text, the whole
// match costs about one pass over it.
//
// Written out past the usual limit (a program compiled with a larger nodeLimit is metered), a
// state can hold a node per iteration read so far: the closures, the nodes followed one by one
// at fixed tags' places and the states kept per block are charged to the call's work
// allowance (LazyDfa.h), and a call that runs out throws WorkExhausted with every DFA whole.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/automaton/Program.h"

namespace automaton {

// Builds program.tagged from the tree at root (the library's ways to match, then their tagged
// NFA); false when it is too large (its NFA past nodeLimit nodes). A program with a tag of
// more copies than MARK_COPY_LIMIT is metered.
bool compileTagged(Program& program, const std::vector<Node>& nodes, int root,
                   size_t nodeLimit = NODE_LIMIT);

// Matches the whole of text[0, n) with program.tagged, as matchWhole does.
bool matchTagged(Program& program, const unsigned char* text, size_t n, std::vector<Span>& groups);

}  // namespace automaton
