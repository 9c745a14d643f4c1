// GroupsAnywhere.h - the strategy for expressions with a group inside a repeat, an alternative
// or another group: the groups fixed one by one as constraints on the ways of a tagged NFA
// (GroupsAnywhere.cpp says how).
#pragma once

#include <cstddef>
#include <vector>

#include "engine/automaton/Program.h"

namespace automaton {

// Builds program.tagged from the tree at root (the library's ways to match, then their tagged
// NFA); false when it is too large.
bool compileTagged(Program& program, const std::vector<Node>& nodes, int root);

// Matches the whole of text[0, n) with program.tagged, as matchWhole does.
bool matchTagged(Program& program, const unsigned char* text, size_t n, std::vector<Span>& groups);

}  // namespace automaton
