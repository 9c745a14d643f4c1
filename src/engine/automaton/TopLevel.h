// TopLevel.h - the strategy for expressions whose groups all stand at the top level: the
// winner found tag by tag with lazy DFAs over the segments between the tags (TopLevel.cpp says
// how).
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
