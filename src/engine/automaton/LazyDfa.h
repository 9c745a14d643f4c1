// LazyDfa.h - the lazily built DFA over an NFA (states made as the text asks for them, kept
// up to a limit), with the byte classes and the sides of a place that the assertions read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/automaton/Nfa.h"

namespace automaton {

// setWideSteps (RegexControls.h): false, the passes over whole texts step byte by byte.
extern bool wideSteps;
// setVectorScans (RegexControls.h): false, the scans of a text for the places of a set of bytes
// read a byte at a time through a table (the plain path) instead of with SSE2.
extern bool vectorScans;

constexpr int DEAD = 0;
constexpr size_t STATE_LIMIT = 4000;
constexpr size_t HELD_NODE_LIMIT = size_t(1) << 20;
// A state that stays itself on fewer bytes than this is stepped byte by byte; on more, a run of
// those bytes is crossed by a tight loop (a letter class, 26 or 52 bytes, is worth it: a run
// of letters costs a load a byte instead of a step).
constexpr int STAY_MIN_BYTES = 16;

// The work a metered call (Automaton.cpp) may still do, in NFA nodes of the states its DFAs
// step from when they make a new transition; null outside such a call. When it runs out, the
// next new transition throws WorkExhausted before it changes anything, and the call declines.
inline std::ptrdiff_t* workAllowance = nullptr;
struct WorkExhausted {};
// Charges a metered call `nodes` of work (nothing outside one); the caller has changed nothing
// that outlives the call yet.
inline void chargeWork(size_t nodes) {
  if (workAllowance != nullptr && (*workAllowance -= std::ptrdiff_t(nodes)) < 0)
    throw WorkExhausted();
}

// The work of building DFA states that a match may still do, in NFA nodes visited by the
// closures: unlimited, but where a call of a program that has a cheaper exact form for its
// long counted repeats sets it (Automaton.cpp); running out throws BuildTooDear there.
extern long long buildLeft;
struct BuildTooDear {};
// What a closure costs besides its nodes (the state's key, its row, its lookup).
constexpr size_t CLOSURE_COST = 8;
inline void chargeBuild(size_t nodes) {
  buildLeft -= static_cast<long long>(nodes);
  if (buildLeft < 0) throw BuildTooDear();
}

// What lies on one side of a place in the text, for the assertions: the edge of the text, a
// word byte (as the library's \w), another byte, or one of the line separators (with line
// assertions only; the library's are "\n", "\r" and "\f", and "\r\n" is one).
enum Side : int { EDGE = 0, WORD = 1, OTHER = 2, LF = 3, CR = 4, FF = 5 };
constexpr int SIDES = 6;

// Byte classes shared by the program's DFAs: bytes that every set treats alike.
struct ByteClasses {
  uint8_t of[256];
  uint8_t side[256];  // the Side of each byte
  int sides = 3;      // the sides that occur: 3, or 6 with line assertions
  int count = 0;
  std::vector<std::vector<uint8_t>> inSet;  // inSet[set][class]
};

// Whether an assertion holds between a byte on side `before` and one on side `next`, as the
// library decides it: \b where exactly one side is a word byte (an edge is none), \B
// everywhere else; "^" at the start and after a line separator, "$" at the end and before
// one, but neither between the "\r" and the "\n" of a "\r\n"; "\<" before a word byte
// that follows none, "\>" after one that is followed by none. An assertion of the reversed
// expression reads its sides the other way round.
inline bool assertionHolds(int kind, int before, int next) {
  if (kind >= REVERSED) {
    kind -= REVERSED;
    std::swap(before, next);
  }
  switch (kind) {
    case NOT_BOUNDARY:
      return (before == WORD) == (next == WORD);
    case BOUNDARY:
      return (before == WORD) != (next == WORD);
    case LINE_START:
      return before == EDGE || before == LF || before == FF || (before == CR && next != LF);
    case LINE_END:
      return next == EDGE || next == CR || next == FF || (next == LF && before != CR);
    case TEXT_START:
      return before == EDGE;
    case TEXT_END:
      return next == EDGE;
    case WORD_START:
      return before != WORD && next == WORD;
    case WORD_END:
      return before == WORD && next != WORD;
    default:
      return false;
  }
}

class Dfa {
 public:
  // Runs nfa from `start`; accepts at MATCH, or, with stopMark > 0, on reaching that MARK
  // (not passing it). Marks passed on the way are recorded in each state (marks()).
  //
  // A word-boundary assertion depends on the bytes on both sides of its place. A state holds
  // the assertions still waiting (with the side of the byte before), and they are decided
  // when the next byte is read: that is why acceptance and marks are asked with the side that
  // comes next (EDGE at the end of the text). Without assertions every side gives the same.
  Dfa(const Nfa& nfa, const std::vector<ByteSet>& sets, const ByteClasses& classes, int start,
      int stopMark)
      : nfa(nfa),
        sets(sets),
        classes(classes),
        startNode(start),
        stopMark(stopMark),
        stamp(nfa.nodes.size(), 0),
        acceptAll(uint8_t((1 << classes.sides) - 1)) {
    while ((1 << rowShift) < classes.count) ++rowShift;
    // Sides before that every assertion of the expression takes alike, with any side next,
    // make one state: "^" does not tell a word byte from another, so a run of prose does not
    // change the state at every word's edge.
    uint32_t kinds = 0;
    for (const NfaNode& n : nfa.nodes)
      if (n.type == NfaNode::ASSERT) kinds |= uint32_t(1) << n.mark;
    for (int side = 0; side < SIDES; ++side) {
      sameBefore[side] = side;
      for (int other = 0; other < side && sameBefore[side] == side; ++other) {
        bool same = true;
        for (int k = 0; k < 32; ++k)
          if (kinds & (uint32_t(1) << k))
            for (int next = 0; next < classes.sides; ++next)
              same = same && assertionHolds(k, side, next) == assertionHolds(k, other, next);
        if (same) sameBefore[side] = other;
      }
    }
    reset();
  }

  // The start state with the byte before the first place on side `before`.
  int start(int before = EDGE) {
    if (!nfa.hasAssertions) before = EDGE;
    const int s = startState[before];
    return s >= 0 ? s : makeStart(before);
  }
  __attribute__((always_inline)) int step(int s, unsigned char b) {
    int t = trans[(size_t(s) << rowShift) + classes.of[b]];
    return t >= 0 ? t : slowStep(s, b);
  }
  // Accepting here when the next byte is on side `next`.
  bool accepting(int s, int next) const { return (flags[size_t(s)] & (ACCEPT << next)) != 0; }
  // Accepting here whatever comes next.
  bool acceptingAlways(int s) const { return (flags[size_t(s)] & acceptAll) == acceptAll; }
  bool acceptingSometimes(int s) const { return (flags[size_t(s)] & acceptAll) != 0; }
  // Accepting now and after every continuation.
  bool universal(int s) const { return (flags[size_t(s)] & UNIVERSAL) != 0; }
  // Every start state is universal: any rest matches.
  bool anything() {
    for (int side = EDGE; side < classes.sides; ++side)
      if (!universal(start(side))) return false;
    return true;
  }
  uint64_t marks(int s, int next) const { return markOf[size_t(s) * SIDES + size_t(next)]; }

  // Rows of spans, for the one DFA of a program that reads whole texts (TopLevel's backward
  // pass): where the byte classes are few, a table per state of the spans of 2, 4 or 8 bytes
  // whose classes fit in eight bits, read in one step (a half to an eighth of the dependent
  // loads). Asked for once, right after the DFA is made; the others keep no such rows.
  void useSpans() {
    span = rowShift == 1 ? 8 : rowShift == 2 ? 4 : rowShift <= 4 && rowShift > 0 ? 2 : 0;
    spanShift = span * rowShift;
    reset();
  }
  // The bytes a step of the rows of spans (0: none).
  unsigned spanLength() const { return span; }

  // Reads the text backwards from place q, a span a step, while every place of the next span
  // marks the same ones of the tags `wanted` (the marks of a place for the side of the byte
  // read from it), which marked(q, count, tags) is told for the places q, q - 1, ... (count of
  // them), and q - from holds a whole span; q moves to where it stopped: before a span whose
  // places mark different ones, before the last bytes, at DEAD, or at a state with no row.
  template <typename Marked>
  int readSpansBack(int s, const unsigned char* text, size_t& q, size_t from, uint64_t wanted,
                    Marked&& marked) {
    switch (rowShift) {
      case 1:
        return spansBack<8, 1>(s, text, q, from, wanted, marked);
      case 2:
        return spansBack<4, 2>(s, text, q, from, wanted, marked);
      case 3:
        return spansBack<2, 3>(s, text, q, from, wanted, marked);
      default:
        return spansBack<2, 4>(s, text, q, from, wanted, marked);
    }
  }

  // The raw tables, for a loop over a long text; valid until the next new state.
  const uint8_t* classOf() const { return classes.of; }
  // A state's row in transitions() starts at its number shifted by this much (rows are a power
  // of two long: a shift, not a multiplication, in the loop that chains the loads).
  unsigned rowShiftOf() const { return rowShift; }
  const int* transitions() const { return trans.data(); }
  const uint64_t* markTable() const { return markOf.data(); }  // [state * SIDES + next side]

  // The bytes on which s stays s (a table of 256, then the bytes that leave when there are at
  // most two), or null when it stays on few of them: a run of them is crossed by a tight loop
  // (or a search for the leaving bytes) instead of step after step.
  // Asked at nearly every byte of a state that changes often: the answer once known costs
  // one load.
  const uint8_t* stay(int s) {
    const int index = stayOf[size_t(s)];
    if (index >= 0) return stayTables[size_t(index)].data();
    if (index == NO_STAY) return nullptr;
    return fillStay(s);
  }

  // stay(s) when not known yet.
  const uint8_t* fillStay(int s) {
    // Filling the row may add states; never so many that they are all dropped (and s with
    // them) on the way.
    if (states.size() + size_t(classes.count) >= STATE_LIMIT ||
        heldNodes + size_t(classes.count) * nfa.nodes.size() > HELD_NODE_LIMIT)
      return nullptr;
    // Entries 0-255: stays on that byte; 256: how many bytes leave (3 for "more than two");
    // 257, 258: those bytes.
    std::vector<uint8_t> table(259, 0);
    int count = 0;
    for (int b = 0; b < 256; ++b) {
      table[size_t(b)] = step(s, static_cast<unsigned char>(b)) == s;
      count += table[size_t(b)];
      if (!table[size_t(b)]) {
        if (table[256] < 2) table[size_t(257 + table[256])] = uint8_t(b);
        if (table[256] < 3) ++table[256];
      }
    }
    int& again = stayOf[size_t(s)];
    if (count < STAY_MIN_BYTES) {
      again = NO_STAY;
    } else {
      stayTables.push_back(table);
      again = int(stayTables.size()) - 1;
    }
    return again == NO_STAY ? nullptr : stayTables[size_t(again)].data();
  }

  // Bytes on which the start state (after a byte on side `before`) does not die.
  const bool* viableFirst(int before) {
    if (!nfa.hasAssertions) before = EDGE;
    return viableKnown[before] ? viable[before] : makeViable(before);
  }
  // The bytes of viableFirst(before) when they are at most two (their count), else -1.
  int viableFew(int before, const unsigned char*& bytes) {
    viableFirst(before);
    if (!nfa.hasAssertions) before = EDGE;
    bytes = viableBytes[before];
    return viableCount[before];
  }

  // How many times the states were dropped (a state's number means nothing across that).
  size_t resetCount() const { return resets; }

  // The side of byte b.
  int sideOf(unsigned char b) const { return classes.side[b]; }

 private:
  // start and viableFirst when first asked, apart: their callers run once per place.
  __attribute__((noinline)) int makeStart(int before) {
    std::vector<int> seed{startNode};
    startState[before] = intern(seed, before);
    return startState[before];
  }
  __attribute__((noinline)) const bool* makeViable(int before) {
    {
      int few = 0;
      for (int b = 0; b < 256; ++b) {
        viable[before][b] = step(start(before), static_cast<unsigned char>(b)) != DEAD;
        if (viable[before][b] && few >= 0) {
          if (few == 2)
            few = -1;
          else
            viableBytes[before][few++] = static_cast<unsigned char>(b);
        }
      }
      viableCount[before] = few;
      viableKnown[before] = true;
    }
    return viable[before];
  }

  struct State {
    std::vector<int> nodes;  // BYTE nodes and waiting ASSERT nodes, sorted
    int before = EDGE;       // the side of the byte before (with assertions only)
    bool accept = false;     // reached before any assertion
    uint64_t marks = 0;      // passed before any assertion
  };

  static constexpr uint8_t ACCEPT = 1;  // << next side
  static constexpr uint8_t UNIVERSAL = 64;
  static constexpr int UNKNOWN_STAY = -2;
  static constexpr int NO_STAY = -1;
  // States with a row of spans (up to 3 KB each): the common few; the others step byte by byte.
  static constexpr size_t SPAN_STATE_LIMIT = 256;

  // The span's length and the classes' bits are known when the loop is compiled: a loop of
  // runtime length around the index spills its registers on 32-bit x86.
  template <unsigned Span, unsigned Shift, typename Marked>
  int spansBack(int s, const unsigned char* text, size_t& q, size_t from, uint64_t wanted,
                Marked& marked) {
    const uint8_t* classOf = classes.of;
    while (q >= from + Span && size_t(s) < spanRows) {
      const unsigned char* p = text + q - 1;
      size_t index = 0;
      for (unsigned i = 0; i < Span; ++i) index = (index << Shift) | classOf[p[-int(i)]];
      const size_t at = (size_t(s) << (Span * Shift)) + index;
      int t = spans[at];
      uint64_t some = spanMarks[at];
      if (t < 0) {
        // Not known yet: the steps one by one, each of which may add a state; never so many
        // that the states are dropped (and s with them) on the way: then the caller steps.
        if (states.size() + Span >= STATE_LIMIT ||
            heldNodes + Span * nfa.nodes.size() > HELD_NODE_LIMIT)
          break;
        some = 0;
        uint64_t every = ~uint64_t(0);
        t = s;
        for (unsigned i = 0; i < Span; ++i) {
          const unsigned char b = p[-int(i)];
          const uint64_t m = marks(t, nfa.hasAssertions ? sideOf(b) : EDGE);
          some |= m;
          every &= m;
          t = step(t, b);
        }
        spans[at] = t;
        spanMarks[at] = some;
        spanEvery[at] = every;
      }
      if ((some & wanted) != 0) {
        // Asked only here: the common span marks none of them.
        if (((some ^ spanEvery[at]) & wanted) != 0) break;
        marked(q, size_t(Span), some & wanted);
      }
      s = t;
      q -= Span;
      if (s == DEAD) break;
    }
    return s;
  }

  void reset() {
    ++resets;
    heldNodes = 0;
    stayOf.clear();
    stayTables.clear();
    flags.clear();
    markOf.clear();
    states.clear();
    trans.clear();
    index.clear();
    for (int& st : startState) st = -1;
    State dead;
    states.push_back(dead);
    stayOf.push_back(UNKNOWN_STAY);
    flags.push_back(0);
    markOf.insert(markOf.end(), SIDES, 0);
    trans.assign(size_t(1) << rowShift, DEAD);  // dead stays dead
    if (span != 0) {
      spans.assign(size_t(1) << spanShift, DEAD);
      spanMarks.assign(size_t(1) << spanShift, 0);
      spanEvery.assign(size_t(1) << spanShift, 0);
      spanRows = 1;
    }
    index[key(dead)] = DEAD;
  }

  static std::string key(const State& s) {
    std::string k(reinterpret_cast<const char*>(s.nodes.data()), s.nodes.size() * sizeof(int));
    k.push_back(char('0' + s.before));
    k.push_back(s.accept ? 'a' : 'r');
    k.append(reinterpret_cast<const char*>(&s.marks), sizeof s.marks);
    return k;
  }

  // The epsilon closure of seed. With next < 0 the assertions met wait in out.nodes; with a
  // next side they are decided (against out.before) and followed when they hold.
  void closure(const std::vector<int>& seed, State& out, int next) {
    if (++stampValue == 0) {
      std::fill(stamp.begin(), stamp.end(), 0);
      stampValue = 1;
    }
    stack.assign(seed.begin(), seed.end());
    while (!stack.empty()) {
      int id = stack.back();
      stack.pop_back();
      if (id < 0 || stamp[size_t(id)] == stampValue) continue;
      stamp[size_t(id)] = stampValue;
      const NfaNode& n = nfa.nodes[size_t(id)];
      switch (n.type) {
        case NfaNode::BYTE:
          out.nodes.push_back(id);
          break;
        case NfaNode::SPLIT:
          stack.push_back(n.out1);
          stack.push_back(n.out);
          break;
        case NfaNode::MARK:
          if (n.mark == stopMark) {
            out.accept = true;
          } else {
            out.marks |= uint64_t(1) << n.mark;
            stack.push_back(n.out);
          }
          break;
        case NfaNode::MATCH:
          if (stopMark <= 0) out.accept = true;
          break;
        case NfaNode::ASSERT:
          if (next < 0) {
            out.nodes.push_back(id);
          } else if (assertionHolds(n.mark, out.before, next)) {
            stack.push_back(n.out);
          }
          break;
      }
    }
    std::sort(out.nodes.begin(), out.nodes.end());
    chargeBuild(out.nodes.size() + CLOSURE_COST);
  }

  // The state's nodes with its waiting assertions decided for a next byte on side `next`.
  void decide(const State& s, int next, State& out) {
    out.before = s.before;
    closure(s.nodes, out, next);
  }

  // A sufficient test: a byte node that takes every byte (texts hold no NUL) loops back to
  // itself and reaches acceptance on the way, without an assertion.
  bool loopsForever(int id) {
    const NfaNode& n = nfa.nodes[size_t(id)];
    if (n.type != NfaNode::BYTE) return false;
    for (int b = 1; b < 256; ++b)
      if (!sets[size_t(n.set)].has[b]) return false;
    State after;
    std::vector<int> seed{n.out};
    closure(seed, after, -1);
    return after.accept && std::binary_search(after.nodes.begin(), after.nodes.end(), id);
  }

  int intern(const std::vector<int>& seed, int before) {
    State s;
    s.before = nfa.hasAssertions ? before : EDGE;
    closure(seed, s, -1);
    bool waiting = false;  // the side before matters only to a waiting assertion
    for (int id : s.nodes) waiting = waiting || nfa.nodes[size_t(id)].type == NfaNode::ASSERT;
    s.before = waiting ? sameBefore[s.before] : EDGE;
    auto found = index.find(key(s));
    if (found != index.end()) return found->second;
    // Bounded in states and in the NFA nodes they hold (a state of a large expression can
    // hold thousands).
    if (states.size() >= STATE_LIMIT || heldNodes + s.nodes.size() > HELD_NODE_LIMIT) reset();
    heldNodes += s.nodes.size();
    uint8_t f = 0;
    uint64_t m[SIDES] = {};
    for (int next = EDGE; next < classes.sides; ++next) {
      State decided;
      if (nfa.hasAssertions) decide(s, next, decided);
      bool accept = s.accept || decided.accept;
      if (accept) f |= uint8_t(ACCEPT << next);
      m[next] = s.marks | decided.marks;
    }
    if (s.accept) {
      for (int id : s.nodes) {
        if (loopsForever(id)) {
          f |= UNIVERSAL;
          break;
        }
      }
    }
    states.push_back(s);
    stayOf.push_back(UNKNOWN_STAY);
    flags.push_back(f);
    markOf.insert(markOf.end(), m, m + SIDES);
    int idx = int(states.size()) - 1;
    index[key(states.back())] = idx;
    trans.resize(states.size() << rowShift, -1);
    if (span != 0 && states.size() <= SPAN_STATE_LIMIT) {
      spans.resize(states.size() << spanShift, -1);
      spanMarks.resize(states.size() << spanShift, 0);
      spanEvery.resize(states.size() << spanShift, 0);
      spanRows = states.size();
    }
    return idx;
  }

  int slowStep(int s, unsigned char b) {
    chargeWork(states[size_t(s)].nodes.size() + 1);
    int c = classes.of[b];
    const int next = nfa.hasAssertions ? sideOf(b) : EDGE;
    State decided;
    const std::vector<int>* nodes = &states[size_t(s)].nodes;
    if (nfa.hasAssertions) {
      decide(states[size_t(s)], next, decided);
      nodes = &decided.nodes;
    }
    std::vector<int> seed;
    for (int id : *nodes) {
      const NfaNode& n = nfa.nodes[size_t(id)];
      if (n.type == NfaNode::BYTE && classes.inSet[size_t(n.set)][size_t(c)]) seed.push_back(n.out);
    }
    size_t before = resets;
    int t = intern(seed, next);
    // After a reset the old state s is gone; its transition is not recorded.
    if (resets == before) trans[(size_t(s) << rowShift) + size_t(c)] = t;
    return t;
  }

  const Nfa& nfa;
  const std::vector<ByteSet>& sets;
  const ByteClasses& classes;
  int startNode;
  int stopMark;
  std::vector<State> states;
  std::vector<uint8_t> flags;    // per state: ACCEPT << next side, UNIVERSAL
  std::vector<uint64_t> markOf;  // per state and next side: its marks
  std::vector<int> stayOf;       // per state: index into stayTables, or NO_STAY, UNKNOWN_STAY
  std::vector<std::vector<uint8_t>> stayTables;
  std::vector<int> trans;
  unsigned span = 0;       // bytes a step of the rows of spans (0: none)
  unsigned spanShift = 0;  // span * rowShift: a row's length is 1 << spanShift
  size_t spanRows = 0;     // the states with a row of spans (the first ones, up to a limit)
  std::vector<int> spans;  // [state << spanShift + spanIndex]: the state after the span, or -1
  std::vector<uint64_t> spanMarks;  // the same: the marks of some of the span's places
  std::vector<uint64_t> spanEvery;  // the same: the marks of every one of them
  std::unordered_map<std::string, int> index;
  int startState[SIDES] = {-1, -1, -1, -1, -1, -1};
  unsigned rowShift = 0;
  size_t resets = 0;
  size_t heldNodes = 0;  // NFA nodes held by all states
  std::vector<uint32_t> stamp;
  uint32_t stampValue = 0;
  std::vector<int> stack;
  const uint8_t acceptAll;  // ACCEPT for every side that occurs
  int sameBefore[SIDES];    // the least side before that every assertion takes alike
  bool viable[SIDES][256] = {};
  bool viableKnown[SIDES] = {};
  int viableCount[SIDES] = {};
  unsigned char viableBytes[SIDES][2] = {};
};

// The byte classes of sets: bytes that every set treats alike are one class.
void makeClasses(const std::vector<ByteSet>& sets, ByteClasses& classes);

}  // namespace automaton
