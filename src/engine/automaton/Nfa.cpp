// Nfa.cpp - the NFA of a syntax tree (Nfa.h).
#include "engine/automaton/Nfa.h"

namespace automaton {

namespace {

// A repeat's NFA in front of `next`: its minimum written out, then a loop (no maximum) or
// the optional rest, each iteration a way out.
bool buildRepeat(const std::vector<Node>& tree, const Node& n, int next, BuildWay way, Nfa& nfa,
                 int& out) {
  // In a tagged tree the body never matches empty (Unfolder), so the loop has no empty
  // cycle.
  int kid = n.kids[0];
  int cur = next;
  if (n.max < 0) {
    // x* : loop = split(x -> loop, next)
    NfaNode s;
    s.type = NfaNode::SPLIT;
    s.out1 = next;
    // Added before the body exists, because the body needs this index as its continuation; its way
    // into the body is filled in afterwards.
    int loop = nfa.add(s);
    int body;
    if (!build(tree, kid, loop, way, nfa, body)) return false;
    nfa.nodes[size_t(loop)].out = body;
    cur = loop;
  } else {
    // x{2,4} runs this twice: split(x -> next, next), then split(x -> that split, next). Each way
    // out goes straight to next, so stopping early skips all the remaining copies.
    for (int i = n.min; i < n.max; ++i) {
      int body;
      if (!build(tree, kid, cur, way, nfa, body)) return false;
      NfaNode s;
      s.type = NfaNode::SPLIT;
      s.out = body;
      s.out1 = next;
      cur = nfa.add(s);
    }
  }
  // Each required iteration needs its own copy, since a node has a fixed continuation. x+ becomes
  // one x in front of the loop; a minimum of 0 adds nothing.
  for (int i = 0; i < n.min; ++i)
    if (!build(tree, kid, cur, way, nfa, cur)) return false;
  out = cur;
  return true;
}

}  // namespace

bool build(const std::vector<Node>& tree, int node, int next, BuildWay way, Nfa& nfa, int& out) {
  // Checked on every recursive call, so nested repeats, whose copies multiply, stop early. On
  // false, the nodes added so far stay in nfa and out may be unset.
  if (nfa.nodes.size() > nfa.limit) return false;
  const Node& n = tree[size_t(node)];
  const bool reverse = way == BuildWay::BACKWARD;
  switch (n.kind) {
    case Node::EMPTY:
      out = next;
      return true;
    case Node::ASSERT: {
      NfaNode a;
      a.type = NfaNode::ASSERT;
      a.mark = n.set + (reverse ? REVERSED : 0);
      a.out = next;
      nfa.hasAssertions = true;
      out = nfa.add(a);
      return true;
    }
    case Node::ATOM: {
      NfaNode b;
      b.type = NfaNode::BYTE;
      b.set = n.set;
      b.out = next;
      out = nfa.add(b);
      return true;
    }
    case Node::CAPTURE:
      if (way == BuildWay::TAGGED) {
        NfaNode close;
        close.type = NfaNode::MARK;
        // Here n.set is the group's number, from 1: group 3 closes with tag 6 and opens with tag
        // 5. The exit mark comes first because the body continues into it.
        close.mark = 2 * n.set;
        close.out = next;
        int inner;
        if (!build(tree, n.kids[0], nfa.add(close), way, nfa, inner)) return false;
        NfaNode open;
        open.type = NfaNode::MARK;
        open.mark = 2 * n.set - 1;
        open.out = inner;
        out = nfa.add(open);
        return true;
      }
      [[fallthrough]];
    case Node::CONCAT: {
      int cur = next;
      // The part read last is built first, as the others continue into it. For ab, forward builds
      // b and then a in front of it; backward builds a, then b. Without kids, out is next.
      if (!reverse) {
        for (size_t i = n.kids.size(); i-- > 0;)
          if (!build(tree, n.kids[i], cur, way, nfa, cur)) return false;
      } else {
        for (size_t i = 0; i < n.kids.size(); ++i)
          if (!build(tree, n.kids[i], cur, way, nfa, cur)) return false;
      }
      out = cur;
      return true;
    }
    case Node::ALT: {
      int cur;
      if (!build(tree, n.kids.back(), next, way, nfa, cur)) return false;
      // a|b|c gives split(a, split(b, c)): going from the last kid to the first keeps the earlier
      // alternative in out, the later ones behind out1.
      for (size_t i = n.kids.size() - 1; i-- > 0;) {
        int branch;
        if (!build(tree, n.kids[i], next, way, nfa, branch)) return false;
        NfaNode s;
        s.type = NfaNode::SPLIT;
        s.out = branch;
        s.out1 = cur;
        cur = nfa.add(s);
      }
      out = cur;
      return true;
    }
    case Node::REPEAT:
      return buildRepeat(tree, n, next, way, nfa, out);
  }
  return false;
}

}  // namespace automaton
