// TagDfa.h - the tagged NFA of the groups-anywhere strategy with what both directions need
// (TagGraph), and its lazy DFA in one direction with a set of tags closed (TagDfa). Kept in a
// header so that the passes of GroupsAnywhere.cpp, its only user, inline the steps.
#pragma once

#include <algorithm>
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

// The marks of a tag's copies are bits of one 64-bit word: copy c is bit c % 64. A tag with
// more copies (a group in a repeat written out in the thousands, which only some iterations
// enter) keeps the copies met at a place as runs of their numbers too (CopyRuns), since two
// words that share a bit may then name different copies.
constexpr size_t MARK_COPY_LIMIT = 64;

// Copies of a tag by their numbers, as runs [first, last], ascending.
using CopyRuns = std::vector<std::pair<int, int>>;

// Some copy is in both.
inline bool shareACopy(const CopyRuns& a, const CopyRuns& b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].second < b[j].first) {
      ++i;
    } else if (b[j].second < a[i].first) {
      ++j;
    } else {
      return true;
    }
  }
  return false;
}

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
  std::vector<int> copyBit;                     // per MARK node: its number among its tag's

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
      }
    }
    return true;
  }
  // The tag's copies do not fit in one word (mask() then folds them).
  bool wide(int t) const { return copies[size_t(t)].size() > MARK_COPY_LIMIT; }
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
    // Bytes a step of the rows of spans: as many as the classes of one fit in eight bits.
    span = rowShift == 1 ? 8 : rowShift == 2 ? 4 : rowShift <= 4 && rowShift > 0 ? 2 : 0;
    spanShift = span * rowShift;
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
    if (span != 0 && seedsOf.size() <= SPAN_STATE_LIMIT) {
      spans.resize(seedsOf.size() << spanShift, UNKNOWN_SPAN);
      spanTags.resize(seedsOf.size() << spanShift, NOT_KNOWN);
      spanRows = seedsOf.size();
    }
    masks.resize(seedsOf.size() * SIDES, 0);
    maskKnown.resize(seedsOf.size() * SIDES, 0);
    ends.resize(seedsOf.size() * SIDES, -1);
    bitsOf.resize(seedsOf.size() * SIDES, NOT_KNOWN);
    reach.resize(seedsOf.size(), -1);
    universalOf.resize(seedsOf.size(), -1);
    stayOf.resize(seedsOf.size(), UNKNOWN_STAY);
    int id = int(seedsOf.size()) - 1;
    index.emplace(key, id);
    return id;
  }

  int step(int s, unsigned char b) {
    int t = trans[(size_t(s) << rowShift) + g.classes.of[b]];
    return t >= 0 ? t : slowStep(s, b);
  }

  // Over the bytes text[from, to), forward (backward: over text[to, from), from the last).
  // Several bytes a step where the byte classes are few (a table per state of the spans of 2,
  // 4 or 8 bytes whose classes fit in eight bits): a half to an eighth of the dependent loads
  // of a pass. A state that stays itself on the bytes of a long run crosses it by a scan
  // (runLength) instead of step after step.
  int stepOver(int s, const unsigned char* text, size_t from, size_t to) {
    uint64_t unused = 0;
    return walk<false>(s, backward ? text + from - 1 : text + from,
                       backward ? from - to : to - from, unused);
  }

  // The same, with the tags whose edges the places passed meet (tags() at each place before
  // its byte is read: forward text[from, to), backward from `from` down to to + 1) or'ed into
  // met.
  int stepOverTags(int s, const unsigned char* text, size_t from, size_t to, uint64_t& met) {
    return walk<true>(s, backward ? text + from - 1 : text + from, backward ? from - to : to - from,
                      met);
  }

  // The bytes on which s stays s (a table of 256), or null when there are none; with them,
  // stayTags(s): the tags met at the places of a run of them.
  const uint8_t* stay(int s) {
    const int index = stayOf[size_t(s)];
    if (index >= 0) return stayTables[size_t(index)].bytes;
    return index == NO_STAY ? nullptr : fillStay(s);
  }
  uint64_t stayTags(int s) const { return stayTables[size_t(stayOf[size_t(s)])].tags; }

  // The row index of the span of bytes p[0], p[dir], ... p[(span - 1) * dir]: their classes,
  // rowShift bits each, the first highest.
  size_t spanIndex(const uint8_t* classOf, const unsigned char* p, std::ptrdiff_t dir) const {
    size_t index = 0;
    for (unsigned i = 0; i < span; ++i)
      index = (index << rowShift) | classOf[p[std::ptrdiff_t(i) * dir]];
    return index;
  }

  // `span` steps over p[0], p[dir], ..., with the tags met at their places or'ed into met; from
  // the state's row of spans when it has one and the span is known.
  template <bool WithTags>
  int stepSpan(int s, const unsigned char* p, std::ptrdiff_t dir, uint64_t& met) {
    if (size_t(s) < spanRows) {
      const size_t at = (size_t(s) << spanShift) + spanIndex(g.classes.of, p, dir);
      const int e = spans[at];
      const uint64_t m = spanTags[at];
      if (e != UNKNOWN_SPAN && (!WithTags || m != NOT_KNOWN)) {
        if (WithTags) met |= m;
        return spanTarget(e);
      }
    }
    return slowStepSpan<WithTags>(s, p, dir, met);
  }

  template <bool WithTags>
  int slowStepSpan(int s, const unsigned char* p, std::ptrdiff_t dir, uint64_t& met) {
    const size_t before = resets;
    uint64_t m = 0;
    int t = s;
    for (unsigned i = 0; i < span; ++i) {
      const unsigned char b = p[std::ptrdiff_t(i) * dir];
      if (WithTags) m |= tags(t, g.side(b));
      t = step(t, b);
    }
    if (resets == before && size_t(s) < spanRows) {
      const size_t at = (size_t(s) << spanShift) + spanIndex(g.classes.of, p, dir);
      spans[at] = spanEntry(t);
      if (WithTags) spanTags[at] = m;
    }
    if (WithTags) met |= m;
    return t;
  }

  // An entry of the rows of spans: the start of the next state's row (its number shifted by
  // spanShift: the loop over the text adds the span's index to it, one add instead of a shift
  // and an add in the chain of loads), or -2 - the state for one without a row; UNKNOWN_SPAN.
  int spanEntry(int t) const { return size_t(t) < spanRows ? int(size_t(t) << spanShift) : -2 - t; }
  int spanTarget(int e) const { return e >= 0 ? int(unsigned(e) >> spanShift) : -2 - e; }

  // The walk of stepOver and stepOverTags over `left` bytes from p (forward p[0], p[1], ...;
  // backward p[0], p[-1], ...). Where a step leaves the state as it was, the run of bytes
  // that keep it is crossed by a scan, as long as that pays: the runs crossed must average
  // RUN_PAYS bytes after the first RUN_TRIES (on prose, runs of a letter class end at every
  // word, and a branch per word costs more than the steps it saves); then the steps alone.
  // Not inlined: in a function of its own the loop keeps its tables in registers (inlined into
  // the passes it spilled them at every step).
  template <bool WithTags>
  __attribute__((noinline)) int walk(int s, const unsigned char* p, size_t left, uint64_t& met) {
    const std::ptrdiff_t dir = backward ? -1 : 1;
    uint64_t m = 0;
    if (!wideSteps) {
      for (; left > 0 && s != DEAD; --left, p += dir) {
        if (WithTags) m |= tags(s, g.side(p[0]));
        s = step(s, p[0]);
      }
      met |= m;
      return s;
    }
    size_t tries = 0;
    size_t crossed = 0;
    while (left > 0 && s != DEAD && (tries < RUN_TRIES || crossed >= RUN_PAYS * tries)) {
      const size_t before = resets;  // after a reset, s names no state any more
      int t;
      if (span != 0 && left >= span) {
        t = stepSpan<WithTags>(s, p, dir, m);
        p += std::ptrdiff_t(span) * dir;
        left -= span;
      } else {
        if (WithTags) m |= tags(s, g.side(p[0]));
        t = step(s, p[0]);
        p += dir;
        --left;
      }
      if (t == s && left > 0 && resets == before) {
        ++tries;
        const uint8_t* run = stay(s);
        if (run != nullptr) {
          const size_t k = runLength(run, p, dir, left);
          if (WithTags && k > 0) m |= stayTags(s);
          p += std::ptrdiff_t(k) * dir;
          left -= k;
          crossed += k;
        }
      }
      s = t;
    }
    if (span != 0 && size_t(s) < spanRows)
      s = dir > 0 ? spanSteps<WithTags, 1>(s, p, left, m) : spanSteps<WithTags, -1>(s, p, left, m);
    for (; left > 0 && s != DEAD; --left, p += dir) {
      if (WithTags) m |= tags(s, g.side(p[0]));
      s = step(s, p[0]);
    }
    met |= m;
    return s;
  }

  // The loop of walk over the spans, with the span's length and the classes' bits known when
  // it is compiled (a loop of runtime length around the index spills its registers on 32-bit
  // x86): the index of the span at p for each of the four shapes of rows.
  template <bool WithTags, int Dir>
  int spanSteps(int s, const unsigned char*& p, size_t& left, uint64_t& m) {
    switch (rowShift) {
      case 1:
        return spanLoop<WithTags, Dir, 8, 1>(s, p, left, m);
      case 2:
        return spanLoop<WithTags, Dir, 4, 2>(s, p, left, m);
      case 3:
        return spanLoop<WithTags, Dir, 2, 3>(s, p, left, m);
      default:
        return spanLoop<WithTags, Dir, 2, 4>(s, p, left, m);
    }
  }

  // The tables in locals, reloaded only after a span that was not known yet, and the state as
  // the start of its row: this is the loop that runs over the whole text. It stops with fewer
  // than Span bytes left, at DEAD, or at a state without a row of spans.
  template <bool WithTags, int Dir, unsigned Span, unsigned Shift>
  int spanLoop(int s, const unsigned char*& p, size_t& left, uint64_t& m) {
    const uint8_t* classOf = g.classes.of;
    const int* rows = spans.data();
    const uint64_t* rowTags = spanTags.data();
    size_t row = size_t(s) << (Span * Shift);  // 0: DEAD
    for (; left >= Span && row != 0; left -= Span, p += int(Span) * Dir) {
      const size_t at = row + spanIndexOf<Dir, Span, Shift>(classOf, p);
      const int e = rows[at];
      if (WithTags) {
        const uint64_t x = rowTags[at];
        if (e >= 0 && x != NOT_KNOWN) {
          m |= x;
          row = size_t(e);
          continue;
        }
      } else if (e >= 0) {
        row = size_t(e);
        continue;
      }
      const int t = slowStepSpan<WithTags>(int(row >> (Span * Shift)), p, Dir, m);
      rows = spans.data();
      rowTags = spanTags.data();
      if (size_t(t) >= spanRows) {  // no row: byte by byte after
        left -= Span;
        p += int(Span) * Dir;
        return t;
      }
      row = size_t(t) << (Span * Shift);
    }
    return int(row >> (Span * Shift));
  }

  template <int Dir, unsigned Span, unsigned Shift>
  static size_t spanIndexOf(const uint8_t* classOf, const unsigned char* p) {
    size_t index = 0;
    for (unsigned i = 0; i < Span; ++i) index = (index << Shift) | classOf[p[int(i) * Dir]];
    return index;
  }

  // How many of the `left` bytes from p (in the direction dir) have stay[] set, before the
  // first that has not: four bytes a step, one table load each and no branch between them.
  static size_t runLength(const uint8_t* stay, const unsigned char* p, std::ptrdiff_t dir,
                          size_t left) {
    size_t k = 0;
    if (dir > 0) {
      while (k + 4 <= left && (stay[p[k]] & stay[p[k + 1]] & stay[p[k + 2]] & stay[p[k + 3]]))
        k += 4;
      while (k < left && stay[p[k]]) ++k;
    } else {
      const unsigned char* q = p;
      while (k + 4 <= left && (stay[q[0]] & stay[q[-1]] & stay[q[-2]] & stay[q[-3]])) {
        k += 4;
        q -= 4;
      }
      while (k < left && stay[*q]) {
        ++k;
        --q;
      }
    }
    return k;
  }

  // stay(s) when not known yet. Filling the row may add states; never so many that they are
  // all dropped (and s with them) on the way: then nothing is recorded, and it is asked again.
  const uint8_t* fillStay(int s) {
    if (seedsOf.size() + size_t(g.classes.count) >= TAG_STATE_LIMIT ||
        held + size_t(g.classes.count) * g.nfa.nodes.size() > HELD_NODE_LIMIT)
      return nullptr;
    const size_t before = resets;
    Stay table;
    int count = 0;
    bool sides[SIDES] = {};
    for (int b = 0; b < 256; ++b) {
      table.bytes[b] = step(s, static_cast<unsigned char>(b)) == s;
      if (resets != before) return nullptr;
      count += table.bytes[b];
      if (table.bytes[b]) sides[g.side(static_cast<unsigned char>(b))] = true;
    }
    if (count == 0) {
      stayOf[size_t(s)] = NO_STAY;
      return nullptr;
    }
    for (int side = 0; side < SIDES; ++side)
      if (sides[side]) table.tags |= tags(s, side);
    stayTables.push_back(table);
    stayOf[size_t(s)] = int(stayTables.size()) - 1;
    return stayTables.back().bytes;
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
      if (reachTag != t) fillReaching(t);
      r = 0;
      for (int id : seedsOf[size_t(s)])
        if (id >= 0 && reaching[size_t(id)]) r = 1;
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
      // Set only when known: a closure of a metered call may throw on the way.
      bool all = true;
      for (int side = EDGE; side < (g.nfa.hasAssertions ? g.classes.sides : 1) && all; ++side) {
        closure(s, side);
        bool found = false;
        for (int id : visited) found = found || loops(id);
        all = found;
      }
      u = all;
    }
    return u != 0;
  }

  // The copies of tag t met at this place, as mask() but each by its number: for a wide tag,
  // whose mask says only whether some copy is met.
  const CopyRuns& copiesMet(int s, int other, int t) {
    mask(s, other, t);
    return runsAt(size_t(s) * SIDES + size_t(other));
  }

  uint64_t slowMask(int s, int other, int t) {
    retag(t);
    size_t at = size_t(s) * SIDES + size_t(other);
    const bool wide = g.wide(t);
    if (s == DEAD) {
      masks[at] = 0;
      maskKnown[at] = 1;
      if (wide) runsAt(at).clear();
      return 0;
    }
    if (!maskKnown[at]) {
      closure(s, other);
      uint64_t m = 0;
      if (!wide) {
        for (int c = 0; c < int(g.copies[size_t(t)].size()); ++c) {
          int id = g.copies[size_t(t)][size_t(c)];
          int probe = backward ? g.nfa.nodes[size_t(id)].out : id;
          if (stamp[size_t(probe)] == stampValue) m |= uint64_t(1) << c;
        }
      } else {
        // The copies among the nodes reached (backward: before them), not every copy.
        std::vector<int> met;
        for (int id : visited) {
          if (!backward) {
            if (g.nfa.nodes[size_t(id)].type == NfaNode::MARK && g.nfa.nodes[size_t(id)].mark == t)
              met.push_back(g.copyBit[size_t(id)]);
            continue;
          }
          for (int p : g.epsilonBefore[size_t(id)])
            if (g.nfa.nodes[size_t(p)].type == NfaNode::MARK && g.nfa.nodes[size_t(p)].mark == t)
              met.push_back(g.copyBit[size_t(p)]);
        }
        std::sort(met.begin(), met.end());
        met.erase(std::unique(met.begin(), met.end()), met.end());
        CopyRuns& runs = runsAt(at);
        runs.clear();
        for (int c : met) {
          m |= uint64_t(1) << (c % 64);
          if (!runs.empty() && runs.back().second == c - 1)
            runs.back().second = c;
          else
            runs.emplace_back(c, c);
        }
        chargeWork(met.size() + 1);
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
  // States with a row of spans (up to 3 KB each): the common few; the others step byte by byte.
  static constexpr size_t SPAN_STATE_LIMIT = 256;
  static constexpr uint64_t NOT_KNOWN = 1;  // bit 0 is no tag's
  static constexpr size_t RUN_TRIES = 8;
  static constexpr size_t RUN_PAYS = 32;
  static constexpr int UNKNOWN_STAY = -2;
  static constexpr int UNKNOWN_SPAN = -1;
  static constexpr int NO_STAY = -1;
  struct Stay {
    uint8_t bytes[256] = {};  // 1: the state stays itself on that byte
    uint64_t tags = 0;        // tags() at a place of the state before such a byte
  };

  // runsOf[at], made as long as the masks when first asked (only wide tags ask).
  CopyRuns& runsAt(size_t at) {
    if (runsOf.size() < masks.size()) runsOf.resize(masks.size());
    return runsOf[at];
  }

  void reset() {
    ++resets;
    held = 0;
    seedsOf.assign(1, std::vector<int>());
    sideOf.assign(1, EDGE);
    trans.assign(size_t(1) << rowShift, DEAD);
    if (span != 0) {
      spans.assign(size_t(1) << spanShift, DEAD);
      spanTags.assign(size_t(1) << spanShift, 0);
      spanRows = 1;
    }
    masks.assign(SIDES, 0);
    maskKnown.assign(SIDES, 1);
    runsOf.clear();
    ends.assign(SIDES, 0);
    bitsOf.assign(SIDES, 0);
    reach.assign(1, 0);
    universalOf.assign(1, 0);
    stayOf.assign(1, NO_STAY);
    stayTables.clear();
    index.clear();
  }

  // reaching: per node, whether a copy of tag t is reached from it (by the edges ahead, a
  // forbidden tag's copy passed only when it is t's): found once per tag, backwards from the
  // copies, instead of a walk from every state.
  void fillReaching(int t) {
    chargeWork(g.nfa.nodes.size());
    std::vector<uint8_t> marked(g.nfa.nodes.size(), 0);
    std::vector<int> todo = g.copies[size_t(t)];
    for (int id : todo) marked[size_t(id)] = 1;
    while (!todo.empty()) {
      const int id = todo.back();
      todo.pop_back();
      auto mark = [&](int u) {
        if (marked[size_t(u)]) return;
        const NfaNode& x = g.nfa.nodes[size_t(u)];
        if (x.type == NfaNode::MARK && (forbid >> x.mark & 1)) return;
        marked[size_t(u)] = 1;
        todo.push_back(u);
      };
      for (int u : g.epsilonBefore[size_t(id)]) mark(u);
      for (int u : g.byteBefore[size_t(id)]) mark(u);
    }
    reaching.swap(marked);
    reachTag = t;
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
    chargeWork(visited.size() + 1);
  }

  const TagGraph& g;
  const bool backward;
  const uint64_t forbid;
  unsigned rowShift = 0;
  unsigned span = 0;       // bytes a step of the rows of spans (2, 4 or 8; 0: no rows)
  unsigned spanShift = 0;  // span * rowShift: a row's length is 1 << spanShift
  size_t spanRows = 0;     // the states with a row of spans (the first ones, up to a limit)
  std::vector<std::vector<int>> seedsOf;
  std::vector<int> sideOf;
  std::vector<int> trans;
  // [state << spanShift + spanIndex]: the state after the span's bytes, as spanEntry; and
  // tags() at the span's places, or NOT_KNOWN.
  std::vector<int> spans;
  std::vector<uint64_t> spanTags;
  std::vector<uint64_t> masks;
  std::vector<uint8_t> maskKnown;
  std::vector<CopyRuns> runsOf;  // per state and side: copiesMet (a wide tag's only; else empty)
  std::vector<signed char> ends;
  std::vector<uint64_t> bitsOf;    // per state and side: tags(s, side), or NOT_KNOWN
  std::vector<signed char> reach;  // per state: reaches(s, maskTag), -1 not known
  std::vector<uint8_t> reaching;   // per node: a copy of reachTag is reached from it
  int reachTag = -1;
  std::vector<signed char> universalOf;  // per state: universal(s), -1 not known
  std::vector<signed char> loopOf;       // per node: loops(id), -1 not known
  std::vector<int> stayOf;               // per state: index into stayTables, NO_STAY, UNKNOWN_STAY
  std::vector<Stay> stayTables;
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
