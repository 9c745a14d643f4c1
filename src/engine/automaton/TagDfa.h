// TagDfa.h - the tagged NFA of the groups-anywhere strategy with what both directions need
// (TagGraph), and its lazy DFA in one direction with a set of tags closed (TagDfa). Kept in a
// header so that the passes of GroupsAnywhere.cpp, its only user, inline the steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/automaton/LazyDfa.h"
#include "engine/automaton/Nfa.h"
#include "engine/automaton/Syntax.h"

namespace automaton {

// The marks of a tag's copies are bits of one 64-bit word.
constexpr size_t MARK_COPY_LIMIT = 64;

// The tagged NFA with what both directions need.
struct TagGraph {
  Nfa nfa;
  int match = -1;
  int tags = 0;
  std::vector<ByteSet> sets;
  ByteClasses classes;
  std::vector<std::vector<int>> epsilonBefore;  // per node: the nodes with an empty edge to it
  std::vector<std::vector<int>> byteBefore;     // per node: the BYTE nodes whose edge leads to it
  std::vector<std::vector<int>> copies;         // per tag: its MARK nodes
  std::vector<int> copyBit;                     // per MARK node: its index among its tag's

  bool prepare() {
    const size_t size = nfa.nodes.size();
    epsilonBefore.assign(size, {});
    byteBefore.assign(size, {});
    copies.assign(size_t(tags) + 1, {});
    copyBit.assign(size, -1);
    for (size_t id = 0; id < size; ++id) {
      const NfaNode& x = nfa.nodes[id];
      if (x.type == NfaNode::BYTE) {
        byteBefore[size_t(x.out)].push_back(int(id));
      } else if (x.type != NfaNode::MATCH) {
        epsilonBefore[size_t(x.out)].push_back(int(id));
        if (x.type == NfaNode::SPLIT && x.out1 >= 0)
          epsilonBefore[size_t(x.out1)].push_back(int(id));
      }
      if (x.type == NfaNode::MARK) {
        std::vector<int>& c = copies[size_t(x.mark)];
        copyBit[id] = int(c.size());
        c.push_back(int(id));
        if (c.size() > MARK_COPY_LIMIT) return false;
      }
    }
    return true;
  }
  int side(unsigned char b) const { return !nfa.hasAssertions ? int(EDGE) : int(classes.side[b]); }
};

// A lazy DFA over the tagged NFA in one direction, with a set of tags whose edges are closed.
// A state is the set of nodes at a place before (forward) or after (backward) the empty edges
// there, with the side of the byte already read; the empty edges are followed when the byte on
// the other side is known.
class TagDfa {
 public:
  TagDfa(const TagGraph& g, bool backward, uint64_t forbid)
      : g(g), backward(backward), forbid(forbid), stamp(g.nfa.nodes.size(), 0) {
    while ((1 << rowShift) < g.classes.count) ++rowShift;
    pairShift = rowShift <= 4 ? 2 * rowShift : 0;
    reset();
  }

  int intern(const std::vector<int>& seeds, int side) {
    if (seeds.empty()) return DEAD;
    key.assign(reinterpret_cast<const char*>(seeds.data()), seeds.size() * sizeof(int));
    key.push_back(char('0' + side));
    auto found = index.find(key);
    if (found != index.end()) return found->second;
    if (seedsOf.size() >= TAG_STATE_LIMIT || held + seeds.size() > HELD_NODE_LIMIT) reset();
    held += seeds.size();
    seedsOf.push_back(seeds);
    sideOf.push_back(side);
    trans.resize(seedsOf.size() << rowShift, -1);
    if (pairShift != 0 && seedsOf.size() <= PAIR_STATE_LIMIT) {
      trans2.resize(seedsOf.size() << pairShift, -1);
      tags2.resize(seedsOf.size() << pairShift, NOT_KNOWN);
      pairRows = seedsOf.size();
    }
    masks.resize(seedsOf.size() * SIDES, 0);
    maskKnown.resize(seedsOf.size() * SIDES, 0);
    ends.resize(seedsOf.size() * SIDES, -1);
    bitsOf.resize(seedsOf.size() * SIDES, NOT_KNOWN);
    reach.resize(seedsOf.size(), -1);
    universalOf.resize(seedsOf.size(), -1);
    int id = int(seedsOf.size()) - 1;
    index.emplace(key, id);
    return id;
  }

  int step(int s, unsigned char b) {
    int t = trans[(size_t(s) << rowShift) + g.classes.of[b]];
    return t >= 0 ? t : slowStep(s, b);
  }

  // Over the bytes text[from, to), forward (backward: over text[to, from), from the last).
  // Two bytes a step where the byte classes are few (a table per state of the class pairs):
  // half the dependent loads of a pass.
  int stepOver(int s, const unsigned char* text, size_t from, size_t to) {
    if (!backward) {
      size_t q = from;
      if (pairShift != 0) {
        for (; q + 1 < to; q += 2) s = step2(s, text[q], text[q + 1]);
      }
      for (; q < to; ++q) s = step(s, text[q]);
    } else {
      size_t q = from;
      if (pairShift != 0) {
        for (; q >= to + 2; q -= 2) s = step2(s, text[q - 1], text[q - 2]);
      }
      for (; q > to; --q) s = step(s, text[q - 1]);
    }
    return s;
  }

  // The same, with the tags whose edges the places passed meet (tags() at each place before
  // its byte is read: forward text[from, to), backward from `from` down to to + 1) or'ed into
  // met.
  int stepOverTags(int s, const unsigned char* text, size_t from, size_t to, uint64_t& met) {
    uint64_t m = 0;
    if (!backward) {
      size_t q = from;
      if (pairShift != 0) {
        for (; q + 1 < to && s != DEAD; q += 2) s = step2(s, text[q], text[q + 1], m);
      }
      for (; q < to && s != DEAD; ++q) {
        m |= tags(s, g.side(text[q]));
        s = step(s, text[q]);
      }
    } else {
      size_t q = from;
      if (pairShift != 0) {
        for (; q >= to + 2 && s != DEAD; q -= 2) s = step2(s, text[q - 1], text[q - 2], m);
      }
      for (; q > to && s != DEAD; --q) {
        m |= tags(s, g.side(text[q - 1]));
        s = step(s, text[q - 1]);
      }
    }
    met |= m;
    return s;
  }

  int step2(int s, unsigned char a, unsigned char b, uint64_t& met) {
    if (size_t(s) >= pairRows) {
      met |= tags(s, g.side(a));
      const int middle = step(s, a);
      met |= tags(middle, g.side(b));
      return step(middle, b);
    }
    const size_t at =
        (size_t(s) << pairShift) + (size_t(g.classes.of[a]) << rowShift) + g.classes.of[b];
    int t = trans2[at];
    uint64_t m = tags2[at];
    if (t < 0 || m == NOT_KNOWN) {
      const size_t before = resets;
      m = tags(s, g.side(a));
      const int middle = step(s, a);
      m |= tags(middle, g.side(b));
      t = step(middle, b);
      if (resets == before) {
        trans2[at] = t;
        tags2[at] = m;
      }
    }
    met |= m;
    return t;
  }

  int step2(int s, unsigned char a, unsigned char b) {
    if (size_t(s) >= pairRows) return step(step(s, a), b);
    const size_t pair = (size_t(g.classes.of[a]) << rowShift) + g.classes.of[b];
    int t = trans2[(size_t(s) << pairShift) + pair];
    if (t >= 0) return t;
    const size_t before = resets;
    t = step(step(s, a), b);
    if (resets == before) trans2[(size_t(s) << pairShift) + pair] = t;
    return t;
  }

  int slowStep(int s, unsigned char b) {
    const int c = g.classes.of[b];
    const int side = g.side(b);
    closure(s, side);
    std::vector<int> seeds;
    for (int id : visited) {
      if (!backward) {
        const NfaNode& x = g.nfa.nodes[size_t(id)];
        if (x.type == NfaNode::BYTE && g.classes.inSet[size_t(x.set)][size_t(c)])
          seeds.push_back(x.out);
      } else {
        for (int u : g.byteBefore[size_t(id)])
          if (g.classes.inSet[size_t(g.nfa.nodes[size_t(u)].set)][size_t(c)]) seeds.push_back(u);
      }
    }
    std::sort(seeds.begin(), seeds.end());
    seeds.erase(std::unique(seeds.begin(), seeds.end()), seeds.end());
    size_t before = resets;
    int next = intern(seeds, side);
    if (resets == before) trans[(size_t(s) << rowShift) + size_t(c)] = next;
    return next;
  }

  // The copies of tag t met at this place with the other side's byte on side `other`:
  // forward, the MARK nodes reached; backward, those whose next node matches the rest.
  uint64_t mask(int s, int other, int t) {
    const size_t at = size_t(s) * SIDES + size_t(other);
    if (t == maskTag && maskKnown[at]) return masks[at];
    return slowMask(s, other, t);
  }

  // Forward: whether a copy of tag t can still be reached from s, over any bytes (the
  // assertions taken as holding, so "no" is sure).
  bool reaches(int s, int t) {
    if (s == DEAD) return false;
    retag(t);
    signed char& r = reach[size_t(s)];
    if (r < 0) {
      if (++stampValue == 0) {
        std::fill(stamp.begin(), stamp.end(), 0);
        stampValue = 1;
      }
      r = 0;
      stack = seedsOf[size_t(s)];
      while (!stack.empty() && r == 0) {
        int id = stack.back();
        stack.pop_back();
        if (id < 0 || stamp[size_t(id)] == stampValue) continue;
        stamp[size_t(id)] = stampValue;
        const NfaNode& x = g.nfa.nodes[size_t(id)];
        if (x.type == NfaNode::MARK) {
          if (x.mark == t) r = 1;
          if (forbid >> x.mark & 1) continue;
        }
        if (x.type == NfaNode::SPLIT) stack.push_back(x.out1);
        if (x.type != NfaNode::MATCH) stack.push_back(x.out);
      }
    }
    return r != 0;
  }

  // Forward: every continuation of the text matches from s (a node that takes every byte
  // loops back to itself and reaches the match, with no assertion on the way), whichever
  // side the next byte is on.
  bool universal(int s) {
    if (s == DEAD) return false;
    signed char& u = universalOf[size_t(s)];
    if (u < 0) {
      u = 1;
      for (int side = EDGE; side < (g.nfa.hasAssertions ? g.classes.sides : 1) && u == 1; ++side) {
        closure(s, side);
        bool found = false;
        for (int id : visited) found = found || loops(id);
        u = found;
      }
    }
    return u != 0;
  }

  uint64_t slowMask(int s, int other, int t) {
    retag(t);
    size_t at = size_t(s) * SIDES + size_t(other);
    if (s == DEAD) {
      masks[at] = 0;
      maskKnown[at] = 1;
      return 0;
    }
    if (!maskKnown[at]) {
      closure(s, other);
      uint64_t m = 0;
      for (int c = 0; c < int(g.copies[size_t(t)].size()); ++c) {
        int id = g.copies[size_t(t)][size_t(c)];
        int probe = backward ? g.nfa.nodes[size_t(id)].out : id;
        if (stamp[size_t(probe)] == stampValue) m |= uint64_t(1) << c;
      }
      masks[at] = m;
      maskKnown[at] = 1;
    }
    return masks[at];
  }

  // The tags whose edges are met at this place (a bit per tag), the other side's byte on side
  // `other`: forward, whose copies are reached (closed ones too); backward, whose copies'
  // next nodes match the rest (so mask(s, other, t) != 0 is bit t).
  uint64_t tags(int s, int other) {
    uint64_t& b = bitsOf[size_t(s) * SIDES + size_t(other)];
    if (b == NOT_KNOWN) {
      closure(s, other);
      uint64_t m = 0;
      if (!backward) {
        for (int id : visited)
          if (g.nfa.nodes[size_t(id)].type == NfaNode::MARK)
            m |= uint64_t(1) << g.nfa.nodes[size_t(id)].mark;
      } else {
        for (int t = 1; t <= g.tags; ++t)
          for (int id : g.copies[size_t(t)])
            if (stamp[size_t(g.nfa.nodes[size_t(id)].out)] == stampValue) m |= uint64_t(1) << t;
      }
      b = m;
    }
    return b;
  }

  // Forward: the match is reached here; backward: the start is.
  bool finished(int s, int other) {
    if (s == DEAD) return false;
    signed char& e = ends[size_t(s) * SIDES + size_t(other)];
    if (e < 0) {
      closure(s, other);
      int probe = backward ? g.nfa.start : g.match;
      e = stamp[size_t(probe)] == stampValue;
    }
    return e != 0;
  }

  const std::vector<int>& seeds(int s) const { return seedsOf[size_t(s)]; }
  int side(int s) const { return sideOf[size_t(s)]; }
  // How many times the states were dropped (a state's number means nothing across that).
  size_t resetCount() const { return resets; }

 private:
  static constexpr size_t TAG_STATE_LIMIT = 3000;
  // States with a row of pairs (up to 3 KB each): the common few; the others step byte by byte.
  static constexpr size_t PAIR_STATE_LIMIT = 256;
  static constexpr uint64_t NOT_KNOWN = 1;  // bit 0 is no tag's

  void reset() {
    ++resets;
    held = 0;
    seedsOf.assign(1, std::vector<int>());
    sideOf.assign(1, EDGE);
    trans.assign(size_t(1) << rowShift, DEAD);
    if (pairShift != 0) {
      trans2.assign(size_t(1) << pairShift, DEAD);
      tags2.assign(size_t(1) << pairShift, 0);
      pairRows = 1;
    }
    masks.assign(SIDES, 0);
    maskKnown.assign(SIDES, 1);
    ends.assign(SIDES, 0);
    bitsOf.assign(SIDES, 0);
    reach.assign(1, 0);
    universalOf.assign(1, 0);
    index.clear();
  }

  void retag(int t) {
    if (t == maskTag) return;
    std::fill(maskKnown.begin(), maskKnown.end(), 0);
    std::fill(reach.begin(), reach.end(), -1);
    reach[DEAD] = 0;
    maskTag = t;
  }

  // A BYTE node that takes every byte and, by empty edges without assertions or closed tags,
  // comes back to itself and reaches the match.
  bool loops(int id) {
    if (loopOf.empty()) loopOf.assign(g.nfa.nodes.size(), -1);
    signed char& l = loopOf[size_t(id)];
    if (l >= 0) return l != 0;
    l = 0;
    const NfaNode& n = g.nfa.nodes[size_t(id)];
    if (n.type != NfaNode::BYTE) return false;
    for (int b = 0; b < 256; ++b)
      if (!g.sets[size_t(n.set)].has[b]) return false;
    std::vector<uint8_t> seen(g.nfa.nodes.size(), 0);
    std::vector<int> todo{n.out};
    bool back = false;
    bool match = false;
    while (!todo.empty()) {
      int x = todo.back();
      todo.pop_back();
      if (x < 0 || seen[size_t(x)]) continue;
      seen[size_t(x)] = 1;
      const NfaNode& y = g.nfa.nodes[size_t(x)];
      if (x == id) back = true;
      if (y.type == NfaNode::MATCH) match = true;
      if (y.type == NfaNode::SPLIT) {
        todo.push_back(y.out);
        todo.push_back(y.out1);
      } else if (y.type == NfaNode::MARK && !(forbid >> y.mark & 1)) {
        todo.push_back(y.out);
      }
    }
    l = back && match;
    return l != 0;
  }

  // Marks (stamp) every node reached by the empty edges at the place of state s, the other
  // side's byte on side `other`; visited lists them.
  void closure(int s, int other) {
    if (++stampValue == 0) {
      std::fill(stamp.begin(), stamp.end(), 0);
      stampValue = 1;
    }
    const int before = backward ? other : sideOf[size_t(s)];
    const int after = backward ? sideOf[size_t(s)] : other;
    visited.clear();
    stack = seedsOf[size_t(s)];
    while (!stack.empty()) {
      int id = stack.back();
      stack.pop_back();
      if (id < 0 || stamp[size_t(id)] == stampValue) continue;
      stamp[size_t(id)] = stampValue;
      visited.push_back(id);
      if (!backward) {
        const NfaNode& x = g.nfa.nodes[size_t(id)];
        switch (x.type) {
          case NfaNode::SPLIT:
            stack.push_back(x.out1);
            stack.push_back(x.out);
            break;
          case NfaNode::MARK:
            if (!(forbid >> x.mark & 1)) stack.push_back(x.out);
            break;
          case NfaNode::ASSERT:
            if (assertionHolds(x.mark, before, after)) stack.push_back(x.out);
            break;
          default:
            break;
        }
      } else {
        for (int p : g.epsilonBefore[size_t(id)]) {
          const NfaNode& x = g.nfa.nodes[size_t(p)];
          if (x.type == NfaNode::MARK && (forbid >> x.mark & 1)) continue;
          if (x.type == NfaNode::ASSERT && !assertionHolds(x.mark, before, after)) continue;
          stack.push_back(p);
        }
      }
    }
    chargeBuild(visited.size() + CLOSURE_COST);
  }

  const TagGraph& g;
  const bool backward;
  const uint64_t forbid;
  unsigned rowShift = 0;
  unsigned pairShift = 0;  // 0: no table of pairs
  size_t pairRows = 0;     // the states with a row of pairs (the first ones, up to a limit)
  std::vector<std::vector<int>> seedsOf;
  std::vector<int> sideOf;
  std::vector<int> trans;
  std::vector<int> trans2;      // [state << pairShift + pair of classes]: the state after both
  std::vector<uint64_t> tags2;  // the same: tags() at the pair's two places, or NOT_KNOWN
  std::vector<uint64_t> masks;
  std::vector<uint8_t> maskKnown;
  std::vector<signed char> ends;
  std::vector<uint64_t> bitsOf;          // per state and side: tags(s, side), or NOT_KNOWN
  std::vector<signed char> reach;        // per state: reaches(s, maskTag), -1 not known
  std::vector<signed char> universalOf;  // per state: universal(s), -1 not known
  std::vector<signed char> loopOf;       // per node: loops(id), -1 not known
  int maskTag = -1;
  std::unordered_map<std::string, int> index;
  std::string key;
  size_t resets = 0;
  size_t held = 0;
  std::vector<uint32_t> stamp;
  uint32_t stampValue = 0;
  std::vector<int> stack;
  std::vector<int> visited;
};

}  // namespace automaton
