// GroupsAnywhere.cpp - groups anywhere (GroupsAnywhere.h): the unfolded tree, the tagged NFA
// (its lazy DFAs are TagDfa.h's), and the passes that fix the groups one by one.
#include "engine/automaton/GroupsAnywhere.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/RegexControls.h"
#include "engine/automaton/RequiredBytes.h"
#include "engine/automaton/TagDfa.h"

namespace automaton {

namespace {

// ---- Groups anywhere ----------------------------------------------------------------------
//
// With a group inside a repeat, an alternative or another group, a way to match may enter a
// group many times or never. The library's value of a group is where its last entry began and
// where its last exit ended along the chosen way (unmatched when the way never enters it), and
// the chosen way is the best by its groups in number order: the earlier start, then the
// longer; an unmatched group counts as starting at the end of the text, behind a group that
// matched empty there.
//
// The library also ends a repeat after an iteration that read nothing: such an iteration may
// happen but is the last of its repeat, and it counts as having reached the repeat's maximum
// (so it also satisfies the minimum). That rule is written into the tree first (Unfolder):
// every repeat becomes its iterations that read something, then at most one that reads
// nothing, and the NFA of that tree has exactly the library's ways to match, with no cycle
// that reads nothing.
//
// The groups are then fixed one by one. A fixed group is a constraint on the ways: the tag of
// its entry is taken at place s and at no later place, that of its exit at e and at no later
// place (or neither ever, for an unmatched group). "The least place at which tag t can be
// taken for the last time" is answered by meeting two passes: one backward over the whole
// text, with t forbidden, gives at each place the NFA nodes from which the rest matches; one
// forward, with t allowed, gives the nodes reached from the start; t's last edge is a copy of
// its MARK node whose node before is reached forward and whose node after matches the rest.
// The greatest place is found the same way round. Both passes are lazy DFAs (one per set of
// forbidden tags); a pass keeps its states only every BLOCK places and the meeting pass
// recomputes the other side's nodes block by block, so the memory does not grow with the
// text. At the few places where a fixed tag must be taken, the nodes are followed one by one
// with a bit per such tag.
//
// Fewer passes: the forward states at the blocks' first places are kept from pass to pass
// (TaggedCall's atlas). A constraint at place p only takes away ways that pass through an
// edge after p, so the forward states at or before p stay what they were, and the next
// question's forward pass starts from the last kept state that still holds. Each block also
// keeps the tags whose edges its places meet; a constraint never adds one, so a question
// skips the blocks that meet none of its tag's edges. A least place's backward pass that dies
// at place q leaves no candidate at or below q, and the forward pass starts at the first block
// where the backward one met the tag. With nothing fixed, the backward pass of the first
// group's entry also tells whether a way without that group matches, so "does the text match
// at all" costs no pass of its own. Where the byte classes are few, the passes read two, four
// or eight bytes a step through a table per state of the spans of bytes whose classes fit in
// eight bits (with the tags met at every place of the span), and a run of bytes that keeps a
// state is crossed by a scan while such runs are long (TagDfa::walk).

constexpr int NOTHING = -1;  // the tree of no way at all

// The checks' budget of steps (setCheckBudget): a few thousand steps cost less than the two
// passes over a text of some kilobytes, and the share of the text's length (one step per
// CHECK_SHARE_BYTES) keeps them a fraction of a pass on long texts.
constexpr std::ptrdiff_t DEFAULT_CHECK_BUDGET = 4096;
constexpr size_t CHECK_SHARE_BYTES = 256;
// What a check costs besides its steps: the setting up of its first state.
constexpr std::ptrdiff_t CHECK_COST = 24;
std::ptrdiff_t checkBudget = DEFAULT_CHECK_BUDGET;  // setCheckBudget

class Unfolder {
 public:
  explicit Unfolder(std::vector<Node>& tree)
      : tree(tree), original(tree.size()), memo(tree.size() * 3, UNKNOWN) {}

  int all(int id) { return get(id, ALL); }

 private:
  enum Which { ALL = 0, NON_EMPTY = 1, EMPTY_ONLY = 2 };
  static constexpr int UNKNOWN = -2;

  int get(int id, int which) {
    int& known = memo[size_t(id) * 3 + size_t(which)];
    if (known == UNKNOWN) {
      int value = compute(id, which);
      memo[size_t(id) * 3 + size_t(which)] = value;  // the vector did not move: sized at start
      return value;
    }
    return known;
  }

  int add(Node n) {
    tree.push_back(std::move(n));
    return int(tree.size()) - 1;
  }
  int emptyNode() { return add(Node()); }
  int concat(const std::vector<int>& kids) {
    Node n;
    n.kind = Node::CONCAT;
    for (int k : kids) {
      if (k == NOTHING) return NOTHING;
      n.kids.push_back(k);
    }
    if (n.kids.size() == 1) return n.kids[0];
    return add(n);
  }
  int alt(const std::vector<int>& kids) {
    Node n;
    n.kind = Node::ALT;
    for (int k : kids)
      if (k != NOTHING) n.kids.push_back(k);
    if (n.kids.empty()) return NOTHING;
    if (n.kids.size() == 1) return n.kids[0];
    return add(n);
  }
  int repeat(int kid, int lo, int hi) {
    if (kid == NOTHING) return NOTHING;
    if (lo == 1 && hi == 1) return kid;
    Node n;
    n.kind = Node::REPEAT;
    n.min = lo;
    n.max = hi;
    n.kids.push_back(kid);
    return add(n);
  }

  int compute(int id, int which) {
    const Node n = tree[size_t(id)];
    switch (n.kind) {
      case Node::EMPTY:
      case Node::ASSERT:
        return which == NON_EMPTY ? NOTHING : id;
      case Node::ATOM:
        return which == EMPTY_ONLY ? NOTHING : id;
      case Node::CAPTURE: {
        int inner = get(n.kids[0], which);
        if (inner == NOTHING) return NOTHING;
        if (inner == n.kids[0]) return id;
        Node c;
        c.kind = Node::CAPTURE;
        c.set = n.set;
        c.kids.push_back(inner);
        return add(c);
      }
      case Node::ALT: {
        std::vector<int> kids;
        for (int k : n.kids) kids.push_back(get(k, which));
        return alt(kids);
      }
      case Node::CONCAT: {
        if (which != NON_EMPTY) {
          std::vector<int> kids;
          for (int k : n.kids) kids.push_back(get(k, which));
          return concat(kids);
        }
        // The first byte is read in kid i; the kids before it read nothing.
        std::vector<int> terms;
        for (size_t i = 0; i < n.kids.size(); ++i) {
          std::vector<int> kids;
          for (size_t j = 0; j < n.kids.size(); ++j)
            kids.push_back(get(n.kids[j], j < i ? EMPTY_ONLY : j == i ? NON_EMPTY : ALL));
          terms.push_back(concat(kids));
          if (get(n.kids[i], EMPTY_ONLY) == NOTHING) break;
        }
        return alt(terms);
      }
      case Node::REPEAT: {
        const int x = n.kids[0];
        if (which == ALL) return alt({get(id, NON_EMPTY), get(id, EMPTY_ONLY)});
        if (which == EMPTY_ONLY)
          return alt(
              {n.min == 0 ? emptyNode() : NOTHING, n.max != 0 ? get(x, EMPTY_ONLY) : NOTHING});
        // Iterations that read something, at least one; then perhaps one that reads nothing,
        // which ends the repeat whatever the count.
        const int some = get(x, NON_EMPTY);
        if (some == NOTHING || n.max == 0) return NOTHING;
        const int none = get(x, EMPTY_ONLY);
        int counted = repeat(some, std::max(n.min, 1), n.max);
        int closed = NOTHING;
        if (none != NOTHING && (n.max < 0 || n.max >= 2))
          closed = concat({repeat(some, 1, n.max < 0 ? -1 : n.max - 1), none});
        return alt({counted, closed});
      }
    }
    return NOTHING;
  }

  std::vector<Node>& tree;
  size_t original;
  std::vector<int> memo;
};

}  // namespace

class Tagged {
 public:
  // DFAs of sets of forbidden tags kept between calls: each holds its own states, and a list
  // of texts rarely asks for more than a few sets.
  static constexpr size_t KEPT_DFA_LIMIT = 24;

  TagGraph graph;

  TagDfa& dfa(bool backward, uint64_t forbid) {
    std::unique_ptr<TagDfa>& d = dfas[std::make_pair(backward, forbid)];
    if (!d) d.reset(new TagDfa(graph, backward, forbid));
    return *d;
  }
  // Between calls: DFAs of sets of forbidden tags that came up in earlier texts go when
  // there are many (never during a call: the passes hold them).
  void trim() {
    if (dfas.size() > KEPT_DFA_LIMIT) dfas.clear();
  }

  // False when the text lacks a byte that every match reads (the first rare one, never a
  // letter: found on the NFA by eachRequiredByte when first asked, assertions taken as
  // holding). Regex.cpp has tested the bytes and classes read from the expression's text
  // already; this one may stand inside a group or an alternative.
  bool mayMatch(const unsigned char* text, size_t n) {
    if (!requiredKnown) {
      requiredKnown = true;
      eachRequiredByte(graph.nfa, graph.sets, graph.nfa.start, true,
                       [&](int b, const bool*, const bool*) {
                         requiredByte = b;
                         return false;  // the first rare one is enough
                       });
    }
    return requiredByte < 0 || (n > 0 && std::memchr(text, requiredByte, n) != nullptr);
  }

 private:
  bool requiredKnown = false;
  int requiredByte = -1;
  std::map<std::pair<bool, uint64_t>, std::unique_ptr<TagDfa>> dfas;
};

namespace {

// One call of the tagged matcher: the text, the constraints of the groups fixed so far, and
// the passes that answer "least / greatest place of a tag's last edge".
class TaggedCall {
 public:
  TaggedCall(Tagged& t, const unsigned char* text, size_t n)
      : t(t),
        g(t.graph),
        text(text),
        n(n),
        fixed(size_t(g.tags) + 1, FREE),
        atlasSeeds(n / BLOCK + 1),
        atlasSide(n / BLOCK + 1, EDGE),
        atlasTags(n / BLOCK + 1, UNKNOWN_BITS) {
    atlasSeeds[0] = {g.nfa.start};
    atlasCount = 1;
  }

  bool match(std::vector<Span>& out) {
    if (!t.mayMatch(text, n)) return false;
    // Whether the text matches at all: a place found for a group's entry says it does, so
    // the pass of its own is needed only when the first group takes no part.
    bool known = false;
    const int groups = g.tags / 2;
    for (int group = 1; group <= groups; ++group) {
      const int open = 2 * group - 1;
      const int close = 2 * group;
      size_t s = search(open, true);
      if (s == NOWHERE) {
        if (!known && !(matchesWithout >= 0 ? matchesWithout != 0 : matches())) return false;
        known = true;
        fixed[size_t(open)] = NEVER;
        fixed[size_t(close)] = NEVER;
        atlasCount = 1;  // closed everywhere: every state may change
        out.push_back(Span{0, 0, false});
        continue;
      }
      known = true;
      fix(open, s);
      size_t e = search(close, false);
      if (e == NOWHERE) return false;  // cannot be: a way that enters the group leaves it
      fix(close, e);
      out.push_back(Span{s, e, true});
    }
    // Without groups (a repeat whose body can read nothing brings such an expression here),
    // whether it matches at all is the whole question.
    return known || matches();
  }

 private:
  static constexpr size_t FREE = size_t(-1);
  static constexpr size_t NEVER = size_t(-2);
  static constexpr size_t NOWHERE = size_t(-1);
  static constexpr size_t BLOCK = 4096;
  // The last candidates of a greatest place kept for their checks: more, and the two passes
  // cost less than checking them.
  static constexpr size_t RING = 4096;
  // How often a scan asks whether the asked tag can still be reached (a mask: every 1024
  // places), and how often the pass of "does it match at all" asks whether any rest matches.
  static constexpr size_t REACH_ASKED_EVERY = 1023;
  static constexpr size_t UNIVERSAL_ASKED_EVERY = 256;
  static constexpr uint64_t UNKNOWN_BITS = ~uint64_t(0);

  struct At {
    TagDfa* dfa;
    int id;
  };

  void fix(int tag, size_t q) {
    fixed[size_t(tag)] = q;
    atlasCount = std::min(atlasCount, q / BLOCK + 1);
    if (!std::binary_search(specials.begin(), specials.end(), q))
      specials.insert(std::upper_bound(specials.begin(), specials.end(), q), q);
    if (specialBits.empty()) specialBits.assign(n / 64 + 2, 0);
    specialBits[q / 64] |= uint64_t(1) << (q % 64);
  }
  bool special(size_t q) const {
    return !specialBits.empty() && q <= n && (specialBits[q / 64] >> (q % 64) & 1) != 0;
  }

  // The tags whose edges are closed at place q (the one asked about too, backward), and those
  // that must be taken there.
  uint64_t forbidAt(size_t q, bool backward) const {
    uint64_t m = 0;
    for (int i = 1; i <= g.tags; ++i) {
      size_t f = fixed[size_t(i)];
      if (f == NEVER || (f != FREE && f < q)) m |= uint64_t(1) << i;
    }
    if ((backward || closing) && asked > 0) m |= uint64_t(1) << asked;
    return m;
  }
  uint64_t requiredAt(size_t q) const {
    uint64_t m = 0;
    for (int i = 1; i <= g.tags; ++i)
      if (fixed[size_t(i)] == q) m |= uint64_t(1) << i;
    return m;
  }
  int sideBefore(size_t q) const { return q == 0 ? EDGE : g.side(text[q - 1]); }
  int sideAfter(size_t q) const { return q >= n ? EDGE : g.side(text[q]); }

  At startForward() {
    TagDfa& d = t.dfa(false, forbidAt(0, false));
    return At{&d, d.intern({g.nfa.start}, EDGE)};
  }
  At startBackward() {
    TagDfa& d = t.dfa(true, forbidAt(n, true));
    return At{&d, d.intern({g.match}, EDGE)};
  }
  At restore(bool backward, size_t q, const std::vector<int>& seeds, int side) {
    TagDfa& d = t.dfa(backward, forbidAt(q, backward));
    return At{&d, d.intern(seeds, side)};
  }

  // The forward state kept at the first place of block b (b < atlasCount).
  At atlasAt(size_t b) { return restore(false, b * BLOCK, atlasSeeds[b], atlasSide[b]); }
  // A forward state of a pass with nothing asked closed, at the first place of a block.
  void atlasKeep(size_t q, At a) {
    const size_t b = q / BLOCK;
    if (a.id == DEAD || closing || b > atlasCount) return;
    chargeWork(a.dfa->seeds(a.id).size());
    atlasSeeds[b] = a.dfa->seeds(a.id);
    atlasSide[b] = a.dfa->side(a.id);
    if (b == atlasCount) ++atlasCount;
  }
  // Some place of block b may meet an edge of tag t (the DFA's view of a fixed tag's place
  // holds every edge met there, so such places need no exception).
  bool mayMeet(size_t b, int tag) const { return (atlasTags[b] >> tag & 1) != 0; }

  // The nodes reached by the empty edges at place q from seeds, each with the required tags
  // passed on the way (one by one: only at the places of fixed tags).
  std::vector<std::pair<int, uint64_t>> flagged(bool backward, const std::vector<int>& seeds,
                                                size_t q) const {
    std::vector<std::pair<int, uint64_t>> start;
    for (int s : seeds) start.emplace_back(s, 0);
    return flaggedFrom(start, q, backward);
  }
  std::vector<std::pair<int, uint64_t>> flaggedFrom(
      const std::vector<std::pair<int, uint64_t>>& start, size_t q, bool backward = false) const {
    const uint64_t forbid = forbidAt(q, backward);
    const uint64_t required = requiredAt(q);
    const int before = sideBefore(q);
    const int after = sideAfter(q);
    std::vector<std::pair<int, uint64_t>> out;
    std::set<std::pair<int, uint64_t>> seen;
    std::vector<std::pair<int, uint64_t>> stack = start;
    while (!stack.empty()) {
      auto item = stack.back();
      stack.pop_back();
      if (item.first < 0 || !seen.insert(item).second) continue;
      out.push_back(item);
      const int id = item.first;
      if (!backward) {
        const NfaNode& x = g.nfa.nodes[size_t(id)];
        switch (x.type) {
          case NfaNode::SPLIT:
            stack.emplace_back(x.out, item.second);
            stack.emplace_back(x.out1, item.second);
            break;
          case NfaNode::MARK:
            if (!(forbid >> x.mark & 1))
              stack.emplace_back(x.out, item.second | (required & (uint64_t(1) << x.mark)));
            break;
          case NfaNode::ASSERT:
            if (assertionHolds(x.mark, before, after)) stack.emplace_back(x.out, item.second);
            break;
          default:
            break;
        }
      } else {
        for (int p : g.epsilonBefore[size_t(id)]) {
          const NfaNode& x = g.nfa.nodes[size_t(p)];
          uint64_t flags = item.second;
          if (x.type == NfaNode::MARK) {
            if (forbid >> x.mark & 1) continue;
            flags |= required & (uint64_t(1) << x.mark);
          }
          if (x.type == NfaNode::ASSERT && !assertionHolds(x.mark, before, after)) continue;
          stack.emplace_back(p, flags);
        }
      }
    }
    chargeWork(out.size() + 1);
    return out;
  }

  // Forward from place q to q + 1.
  At forwardStep(At a, size_t q) {
    if (a.id == DEAD) return a;
    if (!special(q) && !special(q + 1)) {
      a.id = a.dfa->step(a.id, text[q]);
      return a;
    }
    const uint64_t required = requiredAt(q);
    std::vector<int> seeds;
    for (const auto& item : flagged(false, a.dfa->seeds(a.id), q)) {
      const NfaNode& x = g.nfa.nodes[size_t(item.first)];
      if (x.type == NfaNode::BYTE && (item.second & required) == required &&
          g.sets[size_t(x.set)].has[text[q]])
        seeds.push_back(x.out);
    }
    std::sort(seeds.begin(), seeds.end());
    seeds.erase(std::unique(seeds.begin(), seeds.end()), seeds.end());
    return restore(false, q + 1, seeds, g.side(text[q]));
  }

  // Backward from place q + 1 to q (over the byte at q).
  At backwardStep(At a, size_t q) {
    if (a.id == DEAD) return a;
    if (!special(q) && !special(q + 1)) {
      a.id = a.dfa->step(a.id, text[q]);
      return a;
    }
    const uint64_t required = requiredAt(q + 1);
    std::vector<int> seeds;
    for (const auto& item : flagged(true, a.dfa->seeds(a.id), q + 1)) {
      if ((item.second & required) != required) continue;
      for (int u : g.byteBefore[size_t(item.first)])
        if (g.sets[size_t(g.nfa.nodes[size_t(u)].set)].has[text[q]]) seeds.push_back(u);
    }
    std::sort(seeds.begin(), seeds.end());
    seeds.erase(std::unique(seeds.begin(), seeds.end()), seeds.end());
    return restore(true, q, seeds, g.side(text[q]));
  }

  // At the place q of a fixed tag: does some way take the asked tag's last edge there, with
  // the nodes of both sides followed one by one, with their bits?
  bool meets(const std::vector<int>& ahead, const std::vector<int>& behind, size_t q) const {
    const uint64_t required = requiredAt(q);
    const auto from = flagged(false, ahead, q);
    const auto to = flagged(true, behind, q);
    for (const auto& x : from) {
      if (g.copyBit[size_t(x.first)] < 0 || g.nfa.nodes[size_t(x.first)].mark != asked) continue;
      const int after = g.nfa.nodes[size_t(x.first)].out;
      for (const auto& y : to)
        if (y.first == after && ((x.second | y.second) & required) == required) return true;
    }
    return false;
  }

  // The step from place i to i + 1 touches a place of a fixed tag: it is taken one by one.
  bool slow(size_t i) const { return special(i) || special(i + 1); }
  // The least slow step at or after i; the greatest before i (NOWHERE when none).
  size_t firstSlowFrom(size_t i) const {
    size_t best = NOWHERE;
    for (size_t p : specials) {
      size_t at = p >= i + 1 ? p - 1 : p >= i ? p : NOWHERE;
      best = std::min(best, at);
    }
    return best;
  }
  size_t lastSlowBelow(size_t i) const {
    size_t best = NOWHERE;
    for (size_t p : specials) {
      size_t at = p < i ? p : (p >= 1 && p - 1 < i) ? p - 1 : NOWHERE;
      if (at != NOWHERE && (best == NOWHERE || at > best)) best = at;
    }
    return best;
  }

  // Forward from place `from` to place `to`, nothing asked on the way.
  At forwardRange(At f, size_t from, size_t to) {
    size_t q = from;
    while (q < to && f.id != DEAD) {
      if (slow(q)) {
        f = forwardStep(f, q++);
        continue;
      }
      size_t stop = std::min(to, firstSlowFrom(q));
      f.id = f.dfa->stepOver(f.id, text, q, stop);
      q = stop;
    }
    return f;
  }
  // Backward from place `from` down to place `to`.
  At backwardRange(At b, size_t from, size_t to) {
    size_t q = from;
    while (q > to && b.id != DEAD) {
      if (slow(q - 1)) {
        b = backwardStep(b, --q);
        continue;
      }
      size_t below = lastSlowBelow(q - 1);
      size_t stop = below == NOWHERE ? to : std::max(to, below + 1);
      b.id = b.dfa->stepOver(b.id, text, q, stop);
      q = stop;
    }
    return b;
  }

  // The least (or greatest) place at which the last edge of tag `tag` can be taken by a way
  // that keeps the constraints; NOWHERE when no such way takes it.
  size_t find(int tag, bool least) {
    asked = tag;
    Kept kept(n / BLOCK + 1);
    return least ? findLeast(kept) : findGreatest(kept);
  }

  // What a question's first pass keeps for its second: a state every BLOCK places, which
  // blocks can hold the edge, and, for the block being met, the other side per place.
  struct Kept {
    explicit Kept(size_t blocks)
        : seeds(blocks), side(blocks, EDGE), live(blocks, 0), hits(blocks, 0), masks(BLOCK) {}
    void keep(size_t q, At a) {
      chargeWork(a.dfa->seeds(a.id).size());
      seeds[q / BLOCK] = a.dfa->seeds(a.id);
      side[q / BLOCK] = a.dfa->side(a.id);
      live[q / BLOCK] = 1;
    }
    std::vector<std::vector<int>> seeds;
    std::vector<int> side;
    std::vector<uint8_t> live;
    std::vector<uint8_t> hits;  // some place of the block may hold the edge
    std::vector<uint64_t> masks;
    std::vector<CopyRuns> runs;  // a wide tag's: the copies met per place (where masks is not 0)
    std::map<size_t, std::vector<int>> specialSeeds;  // the other side's nodes at fixed places
  };

  // The asked tag has more copies than a mask's bits (which then only say whether some copy
  // is met): where two masks share a bit, their runs of copies decide.
  bool wide() const { return g.wide(asked); }
  // A wide tag's copies met at the place `at` of the block being met, kept beside its mask.
  void keepRuns(Kept& kept, size_t at, const CopyRuns& runs) const {
    if (!wide()) return;
    if (kept.runs.empty()) kept.runs.resize(BLOCK);
    chargeWork(runs.size());
    kept.runs[at] = runs;
  }

  // The least place: backward over everything, then forward from the first block that can
  // hold the edge, meeting the backward side of each such block again.
  size_t findLeast(Kept& kept) {
    const size_t blocks = n / BLOCK + 1;
    size_t hit = backwardHits(kept) / BLOCK;
    while (hit < blocks && !kept.hits[hit]) ++hit;
    if (hit == blocks) return NOWHERE;
    const size_t first = std::min(hit, atlasCount - 1);
    At f = atlasAt(first);
    for (size_t block = first; block < blocks; ++block) {
      const size_t a = block * BLOCK;
      const size_t e = std::min(a + BLOCK, n + 1);
      if (f.id == DEAD) return NOWHERE;
      atlasKeep(a, f);
      if (!kept.hits[block]) {
        f = forwardRange(f, a, std::min(e, n));
        continue;
      }
      backwardMasks(kept, a, e);
      for (size_t q = a; q < e; ++q) {
        if (f.id == DEAD) return NOWHERE;
        if (special(q)) {
          auto found = kept.specialSeeds.find(q);
          if (found != kept.specialSeeds.end() && meets(f.dfa->seeds(f.id), found->second, q))
            return q;
        } else if (kept.masks[q - a] != 0 &&
                   (f.dfa->mask(f.id, sideAfter(q), asked) & kept.masks[q - a]) != 0 &&
                   (!wide() ||
                    shareACopy(f.dfa->copiesMet(f.id, sideAfter(q), asked), kept.runs[q - a]))) {
          return q;
        }
        if (q < n) f = forwardStep(f, q);
      }
    }
    return NOWHERE;
  }

  // Backward over everything, keeping a state every BLOCK places and which blocks can hold
  // the edge. Returns the place below which no place matches the rest with the tag closed.
  size_t backwardHits(Kept& kept) {
    At b = startBackward();
    for (size_t q = n;;) {
      if (b.id == DEAD) {
        if (specials.empty()) matchesWithout = 0;
        return q;
      }
      if (special(q) || b.dfa->mask(b.id, sideBefore(q), asked) != 0) kept.hits[q / BLOCK] = 1;
      if (q % BLOCK == 0) kept.keep(q, b);
      if (q == 0) {
        if (specials.empty()) matchesWithout = b.dfa->finished(b.id, EDGE);
        return 0;
      }
      if (slow(q - 1)) {
        b = backwardStep(b, q - 1);
        --q;
        continue;
      }
      size_t stop = ((q - 1) / BLOCK) * BLOCK;
      size_t below = lastSlowBelow(q - 1);
      if (below != NOWHERE && below + 1 > stop) stop = below + 1;
      TagDfa& d = *b.dfa;
      uint64_t any = 0;
      b.id = d.stepOverTags(d.step(b.id, text[q - 1]), text, q - 1, stop, any);
      if ((any >> asked & 1) != 0) kept.hits[stop / BLOCK] = 1;
      q = stop;
    }
  }

  // The backward side of the places [a, e) of a block, from the state kept at its end: the
  // masks per place, the nodes at the fixed places.
  void backwardMasks(Kept& kept, size_t a, size_t e) {
    At back{nullptr, DEAD};
    if (e == n + 1) {
      back = startBackward();
    } else if (kept.live[e / BLOCK]) {
      back = restore(true, e, kept.seeds[e / BLOCK], kept.side[e / BLOCK]);
      back = backwardStep(back, e - 1);
    }
    kept.specialSeeds.clear();
    for (size_t q = e - 1;; --q) {
      kept.masks[q - a] = 0;
      if (back.id != DEAD) {
        if (special(q))
          kept.specialSeeds[q] = back.dfa->seeds(back.id);
        else
          kept.masks[q - a] = back.dfa->mask(back.id, sideBefore(q), asked);
        if (kept.masks[q - a] != 0)
          keepRuns(kept, q - a, back.dfa->copiesMet(back.id, sideBefore(q), asked));
      }
      if (q == a) break;
      back = backwardStep(back, q - 1);
    }
  }

  // The greatest place: forward over everything, then backward from the end, meeting the
  // forward side of each block that can hold the edge again.
  size_t findGreatest(Kept& kept) {
    const size_t blocks = n / BLOCK + 1;
    forwardHits(kept);
    At b = startBackward();
    for (size_t block = blocks; block-- > 0;) {
      const size_t a = block * BLOCK;
      const size_t e = std::min(a + BLOCK, n + 1);
      if (b.id == DEAD) return NOWHERE;
      if (kept.hits[block]) {
        forwardMasks(kept, block, a, e);
        for (size_t q = e - 1;; --q) {
          if (b.id == DEAD) return NOWHERE;
          if (special(q)) {
            auto found = kept.specialSeeds.find(q);
            if (found != kept.specialSeeds.end() && meets(found->second, b.dfa->seeds(b.id), q))
              return q;
          } else if (kept.masks[q - a] != 0 &&
                     (b.dfa->mask(b.id, sideBefore(q), asked) & kept.masks[q - a]) != 0 &&
                     (!wide() ||
                      shareACopy(b.dfa->copiesMet(b.id, sideBefore(q), asked), kept.runs[q - a]))) {
            return q;
          }
          if (q == a) break;
          b = backwardStep(b, q - 1);
        }
      } else {
        b = backwardRange(b, e - 1, a);
      }
      if (a > 0) b = backwardStep(b, a - 1);
    }
    return NOWHERE;
  }

  // Forward over everything from the last kept state, keeping a state every BLOCK places and
  // which blocks can hold the edge (before that state: the tags known of each block).
  void forwardHits(Kept& kept) {
    const size_t blocks = n / BLOCK + 1;
    const size_t first = atlasCount - 1;
    for (size_t block = 0; block < first; ++block) {
      kept.seeds[block] = atlasSeeds[block];
      kept.side[block] = atlasSide[block];
      kept.live[block] = 1;
      kept.hits[block] = mayMeet(block, asked);
    }
    std::vector<uint64_t> met(blocks, 0);  // per block: the tags whose edges its places meet
    At f = atlasAt(first);
    for (size_t q = first * BLOCK;;) {
      if (f.id == DEAD) break;
      met[q / BLOCK] |= f.dfa->tags(f.id, sideAfter(q));
      if (special(q) || (met[q / BLOCK] >> asked & 1) != 0) kept.hits[q / BLOCK] = 1;
      if (q % BLOCK == 0) {
        kept.keep(q, f);
        atlasKeep(q, f);
      }
      if (q == n) break;
      if (slow(q)) {
        f = forwardStep(f, q);
        ++q;
        continue;
      }
      size_t stop = std::min(n, (q / BLOCK + 1) * BLOCK);
      size_t next = firstSlowFrom(q + 1);
      if (next != NOWHERE && next < stop) stop = next;
      TagDfa& d = *f.dfa;
      uint64_t any = 0;
      f.id = d.stepOverTags(d.step(f.id, text[q]), text, q + 1, stop, any);
      met[q / BLOCK] |= any;
      if ((any >> asked & 1) != 0) kept.hits[q / BLOCK] = 1;
      q = stop;
    }
    for (size_t block = first; block < blocks; ++block) atlasTags[block] = met[block];
  }

  // The forward side of the places [a, e) of a block, from the state kept at its start.
  void forwardMasks(Kept& kept, size_t block, size_t a, size_t e) {
    At ahead{nullptr, DEAD};
    if (kept.live[block]) ahead = restore(false, a, kept.seeds[block], kept.side[block]);
    kept.specialSeeds.clear();
    for (size_t q = a; q < e; ++q) {
      kept.masks[q - a] = 0;
      if (ahead.id != DEAD) {
        if (special(q))
          kept.specialSeeds[q] = ahead.dfa->seeds(ahead.id);
        else
          kept.masks[q - a] = ahead.dfa->mask(ahead.id, sideAfter(q), asked);
        if (kept.masks[q - a] != 0)
          keepRuns(kept, q - a, ahead.dfa->copiesMet(ahead.id, sideAfter(q), asked));
      }
      if (q + 1 < e) ahead = forwardStep(ahead, q);
    }
  }

  // Whether the whole text matches at all (nothing is fixed yet).
  bool matches() {
    asked = 0;
    At f = startForward();
    size_t q = 0;
    while (q < n && f.id != DEAD && !f.dfa->universal(f.id)) {
      if (q % BLOCK == 0) atlasKeep(q, f);
      size_t stop = std::min(n, q + UNIVERSAL_ASKED_EVERY);
      f.id = f.dfa->stepOver(f.id, text, q, stop);
      q = stop;
    }
    return f.id != DEAD && (f.dfa->universal(f.id) || f.dfa->finished(f.id, EDGE));
  }

  // A candidate of a greatest place, kept for its check.
  struct Candidate {
    size_t q;
    int side;
    uint64_t copies;  // the asked tag's copies reached there
  };

  // search's scan from q up to the next candidate, slow step or block, the DFA alone: a least
  // place stops at a candidate, a greatest one notes each in the ring (false when it overflows:
  // the two passes are cheaper).
  bool scanAlone(At& f, size_t& q, bool least, uint64_t& met, std::vector<Candidate>& ring,
                 size_t& ringCount) {
    const bool words = g.nfa.hasAssertions;
    const size_t stop = std::min({n, firstSlowFrom(q + 1), (q / BLOCK + 1) * BLOCK});
    TagDfa& d = *f.dfa;
    int s = f.id;
    size_t p = q;
    if (least) {
      while (p < stop) {
        s = d.step(s, text[p++]);
        const uint64_t m = d.tags(s, words && p < n ? g.side(text[p]) : EDGE);
        met |= m;
        if ((m >> asked & 1) != 0) break;
        if ((p & REACH_ASKED_EVERY) == 0 && !d.reaches(s, asked)) break;
      }
    } else {
      // Candidates are only noted; the loop stops before the slow step.
      while (p + 1 < stop) {
        s = d.step(s, text[p++]);
        const int other = words ? g.side(text[p]) : EDGE;
        const uint64_t m = d.tags(s, other);
        met |= m;
        if ((m >> asked & 1) != 0) {
          if (wide()) ringRuns[ringCount % RING] = d.copiesMet(s, other, asked);
          ring[ringCount++ % RING] =
              Candidate{p, words ? g.side(text[p - 1]) : EDGE, d.mask(s, other, asked)};
          if (ringCount > RING) return false;
        }
        if ((p & REACH_ASKED_EVERY) == 0 && !d.reaches(s, asked)) break;
      }
      s = d.step(s, text[p++]);
    }
    budget += std::ptrdiff_t(p - q);
    f.id = s;
    q = p;
    return true;
  }

  // The answer of find, most often from one forward pass: each place where the asked tag's
  // edge is reached is a candidate, and the rest of the expression is checked forward from
  // its copies with the tag closed (a check ends when it dies, or when every continuation
  // matches and no fixed tag lies ahead). The least candidate whose check holds, or the
  // greatest. The checks are paid from a budget that starts with a share of the text's length
  // and grows with the places scanned, a check costing CHECK_COST steps besides its own (for its
  // setting up); when it runs out, find's two passes decide.
  size_t search(int tag, bool least) {
    if (checkBudget <= 0) return find(tag, least);
    asked = tag;
    restStarts.clear();
    budget = checkBudget + std::ptrdiff_t(n / CHECK_SHARE_BYTES);
    // Greatest: the last candidates, in a ring (the forward nodes kept at fixed tags' places).
    std::vector<Candidate> ring(least ? 0 : RING);
    if (!least && wide()) ringRuns.assign(RING, CopyRuns());
    size_t ringCount = 0;  // candidates seen; the last min(ringCount, RING) are kept
    std::map<size_t, std::vector<int>> candidateSeeds;
    // From the last kept state before which no block can hold a candidate; for the greatest,
    // from the last kept state, and should no candidate after it hold, the two passes decide
    // when one before it might.
    size_t first = 0;
    while (first + 1 < atlasCount && !mayMeet(first, tag)) ++first;
    bool earlier = false;
    if (!least) {
      for (size_t b = first; b + 1 < atlasCount; ++b) earlier = earlier || mayMeet(b, tag);
      first = atlasCount - 1;
    }
    At f = atlasAt(first);
    uint64_t met = 0;                // the tags whose edges the places of this block met so far
    size_t scanned = first * BLOCK;  // where the scan came to this block from
    for (size_t q = first * BLOCK;;) {
      if (f.id == DEAD) break;
      if (q % BLOCK == 0) {
        if (q > scanned) atlasTags[q / BLOCK - 1] = met;
        met = 0;
        atlasKeep(q, f);
        // The blocks ahead that meet no edge of the tag hold no candidate: on from the kept
        // state after them.
        size_t to = q / BLOCK;
        while (to + 1 < atlasCount && !mayMeet(to, tag)) ++to;
        if (to != q / BLOCK) {
          f = atlasAt(to);
          q = scanned = to * BLOCK;
          continue;
        }
      }
      met |= f.dfa->tags(f.id, sideAfter(q));
      bool candidate = false;
      uint64_t copies = 0;
      CopyRuns runs;
      if (special(q)) {
        for (const auto& x : flagged(false, f.dfa->seeds(f.id), q))
          candidate = candidate || (g.copyBit[size_t(x.first)] >= 0 &&
                                    g.nfa.nodes[size_t(x.first)].mark == asked);
      } else {
        copies = f.dfa->mask(f.id, sideAfter(q), asked);
        candidate = copies != 0;
        if (candidate && wide()) runs = f.dfa->copiesMet(f.id, sideAfter(q), asked);
      }
      if (candidate) {
        if (least) {
          int verdict = check(q, f.dfa->seeds(f.id), f.dfa->side(f.id), copies, runs);
          if (verdict < 0) return find(tag, least);
          if (verdict > 0) return q;
        } else {
          if (wide()) ringRuns[ringCount % RING].swap(runs);
          ring[ringCount++ % RING] = Candidate{q, f.dfa->side(f.id), copies};
          if (special(q)) candidateSeeds[q] = f.dfa->seeds(f.id);
          if (ringCount > RING) return find(tag, least);  // many: the two passes are cheaper
        }
      }
      if (q == n || !f.dfa->reaches(f.id, asked)) break;
      if (slow(q)) {
        f = forwardStep(f, q++);
        budget += 1;
        continue;
      }
      // Up to the next candidate, slow step or block, the DFA alone.
      if (!scanAlone(f, q, least, met, ring, ringCount)) return find(tag, least);
    }
    for (size_t i = ringCount; i-- > 0;) {
      const Candidate& c = ring[i % RING];
      auto seeds = candidateSeeds.find(c.q);
      int verdict = check(c.q, seeds != candidateSeeds.end() ? seeds->second : std::vector<int>(),
                          c.side, c.copies, wide() ? ringRuns[i % RING] : noRuns);
      if (verdict < 0) return find(tag, least);
      if (verdict > 0) return c.q;
    }
    return earlier ? find(tag, least) : NOWHERE;
  }

  // The rest's first state after the asked tag's copies reached at q (v; q moves past a fixed
  // tag's place), or, at the end of the text, the verdict itself (0 or 1; -1: not decided).
  int restStart(size_t& q, const std::vector<int>& seeds, int side, uint64_t copies,
                const CopyRuns& runs, At& v) {
    if (!special(q) && wide()) {
      // A wide tag's copies by their numbers (no first state kept: the mask does not name them).
      std::vector<int> reached;
      const std::vector<int>& all = g.copies[size_t(asked)];
      for (const auto& r : runs)
        for (int c = r.first; c <= r.second; ++c)
          reached.push_back(g.nfa.nodes[size_t(all[size_t(c)])].out);
      chargeWork(reached.size());
      std::sort(reached.begin(), reached.end());
      reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
      TagDfa& d = t.dfa(false, forbidAt(q, false));
      v = At{&d, d.intern(reached, side)};
    } else if (!special(q)) {
      // The rest's first state, kept for each set of copies and side in this run of places
      // (the closed tags change only at fixed tags' places).
      TagDfa& d = t.dfa(false, forbidAt(q, false));
      const uint64_t key = copies * SIDES + uint64_t(side);
      auto known = restStarts.find(key);
      if (known != restStarts.end() && known->second.dfa == &d &&
          known->second.resets == d.resetCount()) {
        v = At{&d, known->second.id};
      } else {
        std::vector<int> reached;  // the nodes after the copies reached at q
        const std::vector<int>& all = g.copies[size_t(asked)];
        for (size_t c = 0; c < all.size(); ++c)
          if (copies >> c & 1) reached.push_back(g.nfa.nodes[size_t(all[c])].out);
        std::sort(reached.begin(), reached.end());
        reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
        v = At{&d, d.intern(reached, side)};
        restStarts[key] = RestStart{&d, v.id, d.resetCount()};
      }
    } else {
      // At a fixed tag's place: the bits of the way up to the copy and of the rest together.
      const uint64_t required = requiredAt(q);
      std::vector<std::pair<int, uint64_t>> from;
      closing = false;
      for (const auto& x : flagged(false, seeds, q))
        if (g.copyBit[size_t(x.first)] >= 0 && g.nfa.nodes[size_t(x.first)].mark == asked)
          from.emplace_back(g.nfa.nodes[size_t(x.first)].out, x.second);
      closing = true;
      std::vector<int> next;
      bool ends = false;
      for (const auto& y : flaggedFrom(from, q)) {
        if ((y.second & required) != required) continue;
        const NfaNode& x = g.nfa.nodes[size_t(y.first)];
        if (q == n && x.type == NfaNode::MATCH) ends = true;
        if (q < n && x.type == NfaNode::BYTE && g.sets[size_t(x.set)].has[text[q]])
          next.push_back(x.out);
      }
      if (q == n) return ends ? 1 : 0;
      std::sort(next.begin(), next.end());
      next.erase(std::unique(next.begin(), next.end()), next.end());
      v = restore(false, q + 1, next, g.side(text[q]));
      ++q;
    }
    return -1;
  }

  // Does the rest match from the asked tag's copies reached at q (forward nodes `seeds`, the
  // byte before on `side`), the tag never taken after them? 1 yes, 0 no, -1 out of budget.
  int check(size_t q, const std::vector<int>& seeds, int side, uint64_t copies,
            const CopyRuns& runs) {
    budget -= CHECK_COST;
    struct Closing {
      bool& flag;
      explicit Closing(bool& f) : flag(f) { flag = true; }
      ~Closing() { flag = false; }
    } closed(closing);
    const size_t lastSpecial = specials.empty() ? NOWHERE : specials.back();
    At v{nullptr, DEAD};
    const int ended = restStart(q, seeds, side, copies, runs, v);
    if (ended >= 0) return ended;
    for (;;) {
      if (v.id == DEAD) return 0;
      if ((lastSpecial == NOWHERE || q > lastSpecial) && v.dfa->universal(v.id)) return 1;
      if (q < n && !slow(q)) {
        // Up to the next slow step, the DFA alone.
        const size_t stop = std::min(n, firstSlowFrom(q));
        TagDfa& d = *v.dfa;
        int s = v.id;
        const bool last = lastSpecial == NOWHERE || q > lastSpecial;
        while (q < stop) {
          s = d.step(s, text[q++]);
          if (s == DEAD) return 0;
          if (last && d.universal(s)) return 1;
          if (--budget < 0) return -1;
        }
        v.id = s;
        continue;
      }
      if (q == n) {
        if (!special(n)) return v.dfa->finished(v.id, EDGE);
        const uint64_t required = requiredAt(n);
        for (const auto& y : flagged(false, v.dfa->seeds(v.id), n))
          if (g.nfa.nodes[size_t(y.first)].type == NfaNode::MATCH &&
              (y.second & required) == required)
            return 1;
        return 0;
      }
      if (--budget < 0) return -1;
      v = forwardStep(v, q);
      ++q;
    }
  }

  Tagged& t;
  const TagGraph& g;
  const unsigned char* text;
  size_t n;
  std::vector<size_t> fixed;          // per tag: FREE, NEVER, or the place of its last edge
  std::vector<size_t> specials;       // the places of fixed tags, in order
  std::vector<uint64_t> specialBits;  // the same, a bit per place
  int asked = 0;                      // the tag asked about
  struct RestStart {
    TagDfa* dfa;
    int id;
    size_t resets;
  };
  std::unordered_map<uint64_t, RestStart> restStarts;  // check's first states
  // A wide tag's: the copies of each candidate in the ring, by their numbers (noRuns: none).
  std::vector<CopyRuns> ringRuns;
  const CopyRuns noRuns{};
  // Nothing fixed yet: whether a way that never takes the asked tag matches, from the
  // backward pass of a least place when it came to the text's start (-1: not known).
  int matchesWithout = -1;
  bool closing = false;       // forward with the asked tag's edges closed (a check of a rest)
  std::ptrdiff_t budget = 0;  // steps the checks of the rest may still take

  // The forward states at the blocks' first places, from the passes so far (nothing asked
  // closed): a constraint at place p changes no state at or before p, so those of the blocks
  // up to the least place fixed since they were taken still hold, and a later pass starts
  // from the last of them that does instead of from the text's start. Per block also the
  // tags whose edges its places meet (UNKNOWN_BITS: not known): a constraint only takes
  // ways away, so these stay true supersets whatever is fixed later.
  std::vector<std::vector<int>> atlasSeeds;
  std::vector<int> atlasSide;
  size_t atlasCount = 0;  // the blocks [0, atlasCount) have their state
  std::vector<uint64_t> atlasTags;
};

}  // namespace

bool compileTagged(Program& program, const std::vector<Node>& nodes, int root, size_t nodeLimit) {
  // Groups anywhere: the library's ways to match as a tree, then its tagged NFA.
  std::vector<Node> unfolded = nodes;
  const int all = Unfolder(unfolded).all(root);
  if (all == NOTHING || unfolded.size() > 4 * nodeLimit) return false;
  auto tagged = std::shared_ptr<Tagged>(new Tagged());
  TagGraph& g = tagged->graph;
  g.tags = 2 * program.groups;
  g.sets = program.sets;
  g.classes = program.classes;
  NfaNode accept;
  accept.type = NfaNode::MATCH;
  g.match = g.nfa.add(accept);
  g.nfa.limit = nodeLimit;
  if (!build(unfolded, all, g.match, BuildWay::TAGGED, g.nfa, g.nfa.start)) return false;
  if (!g.prepare()) return false;
  // A tag with more copies than a word's bits costs runs of copies at the places where it is
  // met: such calls are metered as the large ones are.
  for (int tag = 1; tag <= g.tags; ++tag) program.metered = program.metered || g.wide(tag);
  program.tagged = std::move(tagged);
  return true;
}

bool matchTagged(Program& program, const unsigned char* text, size_t n, std::vector<Span>& groups) {
  program.tagged->trim();
  return TaggedCall(*program.tagged, text, n).match(groups);
}

std::ptrdiff_t setCheckBudget(std::ptrdiff_t steps) {
  std::ptrdiff_t old = checkBudget;
  checkBudget = steps;
  return old;
}

}  // namespace automaton
