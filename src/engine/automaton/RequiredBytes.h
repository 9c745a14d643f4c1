// RequiredBytes.h - the bytes every match must read, found on the matcher's NFAs: what narrows
// the candidates of a tag (TopLevel) and what lets a text go at once (GroupsAnywhere).
//
// Two units answer "what must every match read", and they answer different questions:
// expression::looseRequiredBytes / looseRequiredClasses (RegexShape) read the expression's
// text, for every path (the library's walks and back-references too), and Regex.cpp tests them
// before any matching; the ones here read an NFA of the subset this matcher compiles, from any
// node (the rest after a tag, the piece before the first group), and see inside groups and
// alternatives, which the text reading skips whole. Every search on the NFA goes through
// eachRequiredByte.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

#include "base/ByteScan.h"
#include "engine/automaton/Program.h"

namespace automaton {

// The most NFA nodes an expression may have for its required bytes to be sought: the search
// walks the NFA once per byte value (255 walks), a few milliseconds at this size; a larger
// expression is matched without them (only slower where a byte would have narrowed it).
constexpr size_t REQUIRED_SEARCH_NODE_LIMIT = 4000;

// Whether every way from nfa node `start` to acceptance reads a byte of `wanted`; `before`
// gets every byte some way can read before it. Assertions are taken as always holding, which
// only adds ways: the answer stays sound.
bool requires(const Nfa& nfa, const std::vector<ByteSet>& sets, int start, const bool* wanted,
              bool* before);

// Common bytes: a required one of these would stop the search too often to help.
bool common(int b);

// Calls found(b, wanted, before) for each byte b that every way from nfa node `start` to
// acceptance reads (requires), in byte order from 1: wanted holds b, with its capital for a
// small letter (a capital is never asked alone), before the bytes some way reads before it. With
// rareOnly the common bytes are not asked. Stops when found returns false; nothing is asked
// of an NFA larger than REQUIRED_SEARCH_NODE_LIMIT.
void eachRequiredByte(
    const Nfa& nfa, const std::vector<ByteSet>& sets, int start, bool rareOnly,
    const std::function<bool(int b, const bool* wanted, const bool* before)>& found);

// The bytes of which every match of seg[0] reads one, read backwards from its end (the
// first group's start), each with the bytes read before reaching it (Program::leads).
const std::vector<Program::Required>& leadsOf(Program& p);

// The most bytes a rest may start with for them to be sought as its start set (a class of
// digits, of hex digits, of capitals; not of all letters).
constexpr int START_SET_MOST = 32;

// The rest of tag j's required byte when it has one, else the bytes it can start with
// (Program::startBytes) when they are at most START_SET_MOST and it cannot match the empty
// text: listed in bytes when they are at most four, else count is 0 and wanted holds them.
const Program::Required& requiredOrStartOf(Program& p, int j);

// Whether every match of the whole expression reads a byte of one of the expression's own
// sets (the smallest such set goes to p.set), for expressions without a single required byte.
bool requiredSetOf(Program& p);

// The required byte of the rest of tag j, if any: a rare one first, then the one before
// which the fewest bytes can stand.
const Program::Required& requiredOf(Program& p, int j);

}  // namespace automaton
