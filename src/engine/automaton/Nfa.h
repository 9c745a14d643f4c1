// Nfa.h - Thompson NFAs of the syntax tree: forward, backward (the reversed language), or
// with a mark at each group's entry and exit.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/automaton/Syntax.h"

namespace automaton {

struct NfaNode {
  enum Type : uint8_t { BYTE, SPLIT, MARK, MATCH, ASSERT } type;
  int set = -1;   // BYTE: byte set
  int out = -1;   // BYTE, SPLIT, MARK
  int out1 = -1;  // SPLIT: the second way (-1 for a plain epsilon)
  int mark = 0;   // MARK: tag number (1..2k); ASSERT: its Assertion (+ REVERSED)
};

struct Nfa {
  std::vector<NfaNode> nodes;
  int start = -1;
  std::vector<int> markOut;  // forward NFA: markOut[j] = first node of seg[j]
  bool hasAssertions = false;
  size_t limit = NODE_LIMIT;  // build writes no more nodes than this

  int add(NfaNode n) {
    nodes.push_back(n);
    return int(nodes.size()) - 1;
  }
};

// How build reads a tree: forward; backward, reading concatenations the other way, for the
// NFA of the reversed language; or forward with a MARK at each entry (tag 2g - 1) and exit
// (tag 2g) of group g, for the matcher of groups anywhere.
enum class BuildWay { FORWARD, BACKWARD, TAGGED };

// Builds node's NFA in front of `next` (continuation style). False when nfa.limit is passed.
bool build(const std::vector<Node>& tree, int node, int next, BuildWay way, Nfa& nfa, int& out);

}  // namespace automaton
