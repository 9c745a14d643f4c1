// TopLevel.h - the strategy for expressions whose groups all stand at the top level: the
// winner found tag by tag with lazy DFAs over the segments between the tags (TopLevel.cpp says
// how).
//
// With every group at the top level, each way to match places each group's start and end
// exactly once, in the order of the expression, so the winner is found tag by tag: the least start
// of group 1 that leaves a match of the rest, then the greatest end of group 1 from there, then
// group 2, and so on. Each question is answered with lazily built DFAs: one forward over the piece
// before the tag, one over the rest of the expression (forward from each candidate, or once
// backward over the text when that gets dear), so every step costs at most a few passes over the
// text. Where the rest must read a certain byte, only the run before each place of that byte is
// checked.
//
#pragma once

#include <cstddef>
#include <vector>

#include "engine/automaton/Program.h"

namespace automaton {

// Builds the segments' NFAs and DFAs into program from the tree at root; false when it is too
// large.
bool compileTopLevel(Program& program, const std::vector<Node>& nodes, int root);

// Matches the whole of text[0, n) with the segments' DFAs, as matchWhole does.
bool matchTopLevel(Program& program, const unsigned char* text, size_t n,
                   std::vector<Span>& groups);

}  // namespace automaton
