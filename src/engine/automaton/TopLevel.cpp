// TopLevel.cpp - the tag-by-tag choice of the groups when all stand at the top level
// (TopLevel.h, Automaton.h say what and why).
//
// Terms: the expression is  S0 (G1) S1 (G2) ... (Gk) Sk ; cutting it at the 2k tags (the start
// and the end of each group) gives 2k+1 segments seg[0] = S0, seg[1] = G1, seg[2] = S1, ...
// A way to match the whole text is a sequence of tag positions 0 <= t1 <= ... <= t2k <= n with
// text[t(j), t(j+1)) in seg[j]. Tag j's position is fixed in order: with t1..t(j-1) fixed
// (P = t(j-1), 0 for the first), the candidates q are those with text[P, q) in seg[j-1]
// ("pre") and text[q, n) in seg[j] seg[j+1] ... seg[2k] ("suf"); a start tag takes the least
// candidate, an end tag the greatest. Fixing the earlier tags leaves the later choice free, so
// this is exactly the comparison group by group.
#include "engine/automaton/TopLevel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/ByteScan.h"
#include "engine/automaton/RequiredBytes.h"

namespace automaton {

namespace {

constexpr size_t NONE = size_t(-1);

// The three bytes at text[q, q + 3) as a key of 24 bits, and its bit in a bitmap of
// 1 << BITS bits (a multiplicative hash: different beginnings may share a bit, never a
// beginning two).
namespace beginnings {
constexpr unsigned BITS = 17;
constexpr size_t MOST = 4096;      // more beginnings than this: no bitmap
constexpr size_t STEPS = 1 << 20;  // DFA steps its making may take
inline uint32_t bitOfKey(uint32_t key) { return (key * 0x9E3779B1u) >> (32 - BITS); }
inline uint32_t bitOf(uint32_t a, uint32_t b, uint32_t c) { return bitOfKey(a | b << 8 | c << 16); }
}  // namespace beginnings

// The next place of a required byte (one to four of them, by memchr), or of a byte of a start
// set (a table of bytes, read eight at a time), each answer kept while it is ahead.
class PlaceFinder {
 public:
  PlaceFinder(const unsigned char* text, size_t n) : text(text), n(n), bytes(text, n) {}
  void look(const Program::Required& r) {
    if (r.count > 0) {
      bytes.look(r.bytes, r.count);
    } else {
      set = r.wanted;
    }
  }
  // The first place at or after from holding a wanted byte; n when there is none.
  size_t next(size_t from) {
    if (set == nullptr) return bytes.next(from);
    if (knownFrom <= from && from <= known) return known;
    size_t i = from;
    while (i + 8 <= n &&
           !(set[text[i]] | set[text[i + 1]] | set[text[i + 2]] | set[text[i + 3]] |
             set[text[i + 4]] | set[text[i + 5]] | set[text[i + 6]] | set[text[i + 7]]))
      i += 8;
    while (i < n && !set[text[i]]) ++i;
    knownFrom = from;
    known = i;
    return i;
  }

 private:
  const unsigned char* text;
  size_t n;
  ByteFinder bytes;
  const bool* set = nullptr;
  size_t knownFrom = 1;  // the first wanted place at or after knownFrom is known
  size_t known = 0;
};
// One call of matchWhole: the text, the tags fixed so far, and the suffix bitmaps once the
// forward checks of the rest have cost too much. Every check of the rest is paid for from a
// budget that grows with the places scanned, so the checks together cost at most a few steps
// per byte before the one backward pass replaces them: the whole call is linear in the text.
class TopLevelCall {
 public:
  TopLevelCall(Program& p, const unsigned char* text, size_t n)
      : p(p), text(text), n(n), assertions(p.forward.hasAssertions) {}

  bool whole() {
    const size_t askAt = n > FAR ? FAR : 0;
    Dfa& d = *p.suf[0];
    int s = d.start(EDGE);
    for (size_t i = 0; i < n; ++i) {
      if (d.universal(s)) return true;
      i = cross(d, s, i);
      if (i == n) break;
      if (i >= askAt && noRequiredByte()) return false;
      s = d.step(s, text[i]);
      if (s == DEAD) return false;
    }
    return d.accepting(s, EDGE);
  }

  // The bytes whose places narrow the candidates of start tag j after P. Where the rest must
  // read a certain byte, a candidate q lies in the run of the bytes it can read before it that
  // ends at the next such byte (as in firstSuffix); with none left after q there is no
  // candidate. Not on a text shorter than NEAR, where the checks cost more than they save;
  // below SHORT only for bytes it lists (a set's sample costs what the walk does there). A
  // start set is sought only where its bytes are rare (a common one would stop the walk at
  // nearly every place). An answer whose found is false asks for no narrowing.
  const Program::Required& candidateBytes(int j, size_t P) {
    static const Program::Required none;
    const Program::Required* wanted = n - P >= NEAR ? &requiredOrStartOf(p, j) : &none;
    if (n - P < SHORT && wanted->count == 0) wanted = &none;
    if (wanted->found && wanted->count == 0 && !rareSet(wanted->wanted, P)) wanted = &none;
    return *wanted;
  }

  // From q, where the piece before start tag j is in state s (accepting everywhere): a run
  // that keeps s, at whose places the rest cannot start, holds no candidate. The last place
  // of that run (q itself when there is none).
  size_t crossUnviable(int j, Dfa& d, int s, size_t q) {
    const uint8_t* stay = assertions || !d.acceptingAlways(s) ? nullptr : d.stay(s);
    if (stay == nullptr) return q;
    const bool* viable = p.suf[size_t(j)]->viableFirst(EDGE);
    const size_t from = q;
    while (q + 1 < n && stay[text[q]] && !viable[text[q + 1]]) ++q;
    budget += std::ptrdiff_t(2 * (q - from));
    return q;
  }

  // On a short text, the first group's start sought from the places of a lead byte that
  // prose holds rarely (leadForShortText), when seg[0] has one: a memchr and a few backward
  // steps at each place instead of a DFA step at every byte. FORWARD when there is no such
  // byte or the places got dear.
  size_t leastFromShortLead(size_t P) {
    const Program::Required* lead = leadForShortText();
    return lead != nullptr ? leastAfterLeads(*lead, P, std::ptrdiff_t(n - P), LEAD_PLACE_COST)
                           : FORWARD;
  }

  // The least candidate from q on, sought from the places of the required byte (when required
  // is given) or of a rare lead byte, the piece before read backwards from each; FORWARD when
  // that got dear and the forward walk goes on from q.
  size_t leastBackward(int j, size_t P, size_t q, const Program::Required* required,
                       const PlaceFinder& requiredFinder) {
    if (required != nullptr) {
      // A copy: what it finds ahead is kept for the search, the walk may go on from q.
      PlaceFinder runFinder = requiredFinder;
      return leastInRuns(j, P, q, *required, runFinder);
    }
    const Program::Required* lead = rareLead(q);
    return lead != nullptr ? leastAfterLeads(*lead, q, std::ptrdiff_t(SHORT), 0) : FORWARD;
  }

  // The place of start tag j (the least candidate), the tags before it fixed, the last of
  // them at P; NONE when there is no candidate.
  size_t least(int j, size_t P) {
    fixedAt = P;
    if (n - P > FAR) {
      const size_t found = leastFromTheEnd(j, P);
      if (found != FORWARD) return found;
    }
    Dfa& d = *p.pre[size_t(j)];
    int s = d.start(before(P));
    const Program::Required& required = candidateBytes(j, P);
    PlaceFinder requiredFinder(text, n);
    if (required.found) requiredFinder.look(required);
    const bool useRequired = required.found;
    size_t runAt = NONE;    // the required byte whose run is known
    size_t runFrom = NONE;  // the first place of that run
    auto inRun = [&](size_t q) {
      if (!useRequired) return true;
      const size_t at = q < n ? requiredFinder.next(q) : n;
      if (at == n) return false;
      if (at != runAt) {
        const size_t start = runStart(at, q, required.before);
        budget += std::ptrdiff_t(at - start);
        runAt = at;
        runFrom = start;
      }
      return q >= runFrom;
    };
    // After the first SHORT places (where most whole-text forms are decided or die), the
    // candidates from q on are sought from the places of a byte the rest or the piece before
    // must read, the piece before read backwards from each (leastInRuns, leastAfterLeads);
    // FORWARD when that got dear, and the walk below goes on from q.
    bool backwardTried = n - P < SHORT || (!useRequired && j != 1);
    if (j == 1 && n - P < SHORT && !useRequired) {
      const size_t found = leastFromShortLead(P);
      if (found != FORWARD) return found;
    }
    auto backward = [&](size_t q) {
      backwardTried = true;
      return leastBackward(j, P, q, useRequired ? &required : nullptr, requiredFinder);
    };
    // The piece before the tag read over text[q, to) in a tight loop; false when it dies.
    auto walk = [&](size_t& q, size_t to) {
      budget += std::ptrdiff_t(2 * (to - q));
      for (; q < to; ++q) {
        s = d.step(s, text[q]);
        if (s == DEAD) return false;
      }
      return true;
    };
    const size_t askAt = j != 1 ? NONE : n > FAR ? FAR : 0;
    bool afterTried = n - P < SHORT;
    for (size_t q = P;; ++q) {
      if (d.universal(s)) return firstSuffix(j, q);
      if (!backwardTried && q - P >= SHORT) {
        const size_t found = backward(q);
        if (found != FORWARD) return found;
      }
      if (!afterTried && !useRequired && q - P >= SHORT) {
        afterTried = true;
        int after[256];
        if (eachByteDecides(d, s, after)) return leastByBytesBefore(j, d, s, q, after);
      }
      if (useRequired && q < n) {
        // The places before the run that ends at the next required byte hold no candidate:
        // the piece before the tag is read over them in a tight loop, with no check at each.
        if (requiredFinder.next(q) == n) return NONE;
        inRun(q);
        if (q < runFrom) {
          if (!backwardTried && runFrom - P > SHORT) {
            if (!walk(q, std::max(q, P + SHORT))) return NONE;
            const size_t found = backward(q);
            if (found != FORWARD) return found;
          }
          if (!walk(q, runFrom)) return NONE;
        }
      }
      if (q >= askAt && noRequiredByte()) return NONE;
      if (d.universal(s)) return firstSuffix(j, q);
      if (d.acceptingSometimes(s)) {
        if (d.accepting(s, next(q)) && canStart(j, q)) {
          if (useRequired && (q >= n || requiredFinder.next(q) == n)) return NONE;
          if (inRun(q) && suffix(j, q)) return q;
        }
        q = crossUnviable(j, d, s, q);
      } else {
        q = cross(d, s, q);  // no candidate in a run of a state that does not accept
      }
      if (q == n) return NONE;
      s = d.step(s, text[q]);
      if (s == DEAD) return NONE;
      budget += 2;
    }
  }

  // Whether each byte takes d to one state whatever state it was in, from s and from every
  // state so reached (".*\b": the side of the byte read is all it keeps), none of them
  // universal; after[b] is that state.
  bool eachByteDecides(Dfa& d, int s, int* after) {
    constexpr size_t MOST_STATES = 16;
    const size_t resets = d.resetCount();
    for (int b = 0; b < 256; ++b) after[b] = d.step(s, static_cast<unsigned char>(b));
    std::vector<int> reached;
    for (int b = 0; b < 256; ++b) {
      if (after[b] == DEAD || std::find(reached.begin(), reached.end(), after[b]) != reached.end())
        continue;
      if (reached.size() == MOST_STATES || d.universal(after[b])) return false;
      reached.push_back(after[b]);
    }
    for (int t : reached)
      for (int b = 0; b < 256; ++b)
        if (d.step(t, static_cast<unsigned char>(b)) != after[b]) return false;
    return d.resetCount() == resets;  // the states' numbers still hold
  }

  // least's forward walk from place q (d in state s there, no candidate before it) when each
  // byte decides d's state (eachByteDecides): the state at a later place is that of the byte
  // before it, so the places whose byte before leaves d where it cannot accept before a byte
  // the rest can start with hold no candidate, and a table of that byte skips them, a load a
  // byte instead of a step and its checks. The same candidates as the walk, in the same order.
  size_t leastByBytesBefore(int j, Dfa& d, int s, size_t q, const int* after) {
    if (n > FAR && noRequiredByte()) return NONE;
    Dfa& rest = *p.suf[size_t(j)];
    // Bit 256 b + c: a place between bytes b and c may hold a candidate (b's state accepts
    // before c and the rest can start with c), or b leaves d dead (the walk ends there). The
    // end of the text is asked apart.
    std::vector<uint32_t> pairs(256 * 256 / 32, 0);
    for (int b = 0; b < 256; ++b) {
      const int t = after[b];
      if (t == DEAD) {
        std::fill(pairs.begin() + b * 8, pairs.begin() + b * 8 + 8, ~uint32_t(0));
        continue;
      }
      if (!d.acceptingSometimes(t)) continue;
      const bool* viable =
          rest.viableFirst(assertions ? side(static_cast<unsigned char>(b)) : EDGE);
      for (int c = 0; c < 256; ++c)
        if (viable[c] && d.accepting(t, assertions ? side(static_cast<unsigned char>(c)) : EDGE))
          pairs[size_t(b) * 8 + size_t(c) / 32] |= uint32_t(1) << (c % 32);
    }
    // Words of 32 bits: the 32-bit build shifts them in one instruction.
    const uint32_t* bits = pairs.data();
    auto hit = [&](size_t r) {
      const uint32_t w = uint32_t(text[r - 1]) << 8 | text[r];
      return (bits[w >> 5] >> (w & 31)) & 1;
    };
    // Where the rest's three-byte beginnings are few (a bitmap) and the pairs let through a
    // place every THREE_BELOW bytes or more often (the word starts of prose: each a check of
    // the rest), a place also needs the three bytes from it to be one of them. A byte before
    // that leaves d dead still stops the walk there.
    const uint32_t* begins = restBeginningsOf(j);
    uint32_t dead[256 / 32] = {};
    bool anyDead = false;
    for (int b = 0; b < 256; ++b)
      if (after[b] == DEAD) {
        dead[b / 32] |= uint32_t(1) << (b % 32);
        anyDead = true;
      }
    auto three = [&](size_t r) {  // the bit of text[r, r + 3), r + 3 <= n
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      uint32_t bytes;  // text[r - 1, r + 3): one load for the pair and the three
      std::memcpy(&bytes, text + r - 1, 4);
      const uint32_t h = beginnings::bitOfKey(bytes >> 8);
#else
      const uint32_t h = beginnings::bitOf(text[r], text[r + 1], text[r + 2]);
#endif
      return begins[h >> 5] >> (h & 31);
    };
    auto hitThree = [&](size_t r) { return hit(r) & three(r) & 1; };
    auto hitThreeOrDead = [&](size_t r) {
      const unsigned char b = text[r - 1];
      return hit(r) & (three(r) | dead[b >> 5] >> (b & 31)) & 1;
    };
    // The first place from r on that passes test, or one of the last three (r + 3 > n).
    auto scanThree = [&](size_t r, auto&& test) {
      while (r + 6 <= n && (test(r) | test(r + 1) | test(r + 2) | test(r + 3)) == 0) r += 4;
      while (r + 3 <= n && !test(r)) ++r;
      return r;
    };
    bool byThree = false;
    size_t checked = 0;
    const size_t first = q;
    if (d.accepting(s, next(q)) && canStart(j, q) && suffix(j, q)) return q;
    for (size_t from = q; q < n;) {
      size_t r = q + 1;
      if (byThree) r = anyDead ? scanThree(r, hitThreeOrDead) : scanThree(r, hitThree);
      while (r + 4 <= n && (hit(r) | hit(r + 1) | hit(r + 2) | hit(r + 3)) == 0) r += 4;
      while (r < n && !hit(r)) ++r;
      if (r == n) {
        s = after[text[n - 1]];
        if (s == DEAD) return NONE;
        break;
      }
      if (after[text[r - 1]] == DEAD) return NONE;
      q = r;
      budget += std::ptrdiff_t(2 * (q - from));
      from = q;
      if (suffix(j, q)) return q;
      if (++checked == THREE_AFTER && begins != nullptr)
        byThree = q - first < THREE_AFTER * THREE_BELOW;
    }
    return d.accepting(s, EDGE) && suffix(j, n) ? n : NONE;
  }

  // The bitmap of the three-byte beginnings of the rest of start tag j (Program's
  // restBeginnings), made when first asked; null when there is none.
  const uint32_t* restBeginningsOf(int j) {
    if (p.restBeginnings.size() < p.suf.size()) {
      p.restBeginnings.resize(p.suf.size());
      p.restBeginningsKnown.resize(p.suf.size(), false);
    }
    if (!p.restBeginningsKnown[size_t(j)]) {
      p.restBeginningsKnown[size_t(j)] = true;
      // A program whose states are metered or budgeted would pay for these in its calls.
      if (!p.metered && p.runs == nullptr)
        p.restBeginnings[size_t(j)] = beginningsOf(*p.suf[size_t(j)]);
    }
    const std::vector<uint32_t>& bitmap = p.restBeginnings[size_t(j)];
    return bitmap.empty() ? nullptr : bitmap.data();
  }

  // The three-byte beginnings abc the rest (d, from any start) can read without dying, as a
  // bitmap (beginnings::bitOf): a rest that matches from place q with three bytes or more
  // left reads one of them there, since it dies nowhere before it has matched, and a state
  // that is universal matches whatever follows (then there is no bitmap, nor when they are
  // more than MOST or their states cost more than STEPS).
  __attribute__((cold)) std::vector<uint32_t> beginningsOf(Dfa& d) {
    std::vector<uint32_t> bitmap(size_t(1) << (beginnings::BITS - 5), 0);
    const size_t resets = d.resetCount();
    size_t count = 0, steps = 0;
    // A step, or false when the states so far no longer hold (the DFA made room) or the
    // steps ran out.
    auto step = [&](int from, int byte, int& to) {
      to = d.step(from, static_cast<unsigned char>(byte));
      return d.resetCount() == resets && ++steps <= beginnings::STEPS;
    };
    for (int side = EDGE; side < (assertions ? p.classes.sides : EDGE + 1); ++side) {
      const int s0 = d.start(side);
      if (d.resetCount() != resets || d.universal(s0)) return {};
      for (int a = 0; a < 256; ++a) {
        int s1, s2, s3;
        if (!step(s0, a, s1)) return {};
        if (s1 == DEAD) continue;
        if (d.universal(s1)) return {};
        for (int b = 0; b < 256; ++b) {
          if (!step(s1, b, s2)) return {};
          if (s2 == DEAD) continue;
          const bool every = d.universal(s2);
          for (int c = 0; c < 256; ++c) {
            if (!every) {
              if (!step(s2, c, s3)) return {};
              if (s3 == DEAD) continue;
            }
            const uint32_t h = beginnings::bitOf(uint32_t(a), uint32_t(b), uint32_t(c));
            bitmap[h >> 5] |= uint32_t(1) << (h & 31);
            if (++count > beginnings::MOST) return {};
          }
        }
      }
    }
    return bitmap;
  }

  // least(j, P) where the rest of tag j must read a required byte: only the places in the
  // run before each of its places can be candidates, found with memchr, and for each the piece
  // before the tag is read backwards from it (a piece that begins with ".*" is decided after
  // a few bytes). FORWARD when those backward reads get dear: then the one forward walk of
  // least decides, and the reads cost at most about two steps per place skipped.
  static constexpr size_t FORWARD = size_t(-2);
  size_t leastInRuns(int j, size_t P, size_t from0, const Program::Required& required,
                     PlaceFinder& finder) {
    Dfa& back = *p.preBack[size_t(j)];
    std::ptrdiff_t allowance = std::ptrdiff_t(SHORT);
    for (size_t q = from0;;) {
      if (q >= n) return NONE;  // the empty rest reads no required byte
      const size_t at = finder.next(q);
      if (at == n) return NONE;
      const size_t from = runStart(at, q, required.before);
      allowance += std::ptrdiff_t(2 * (from - q));
      budget += std::ptrdiff_t(2 * (from - q));  // as if the forward walk had crossed them
      for (size_t c = from; c <= at; ++c) {
        if (!canStart(j, c)) continue;
        const int holds = heldBefore(back, P, c, allowance);
        if (holds < 0) return FORWARD;
        if (holds > 0 && suffix(j, c)) return c;
      }
      q = at + 1;
    }
  }

  // least(j, P) on a long text where the rest from tag j can begin only near the end (the
  // last word, "(?:.*\s)?(\S+)"): the rest read backwards from the end, until it dies, gives
  // every candidate; the piece before the tag is read backwards from each, the least first
  // (one that begins with ".*" is decided after a few bytes). FORWARD when the rest goes on
  // for more than SHORT bytes or those reads get dear: then the forward walk decides.
  size_t leastFromTheEnd(int j, size_t P) {
    Dfa& rest = *p.restBack[size_t(j)];
    candidates.clear();  // descending
    int s = rest.start(EDGE);
    for (size_t q = n;; --q) {
      // A rest that can start at every place from here down: the forward walk finds the
      // least at once.
      if (rest.universal(s)) return FORWARD;
      // Read backwards, the byte before a place is the one after it in the text.
      if (rest.accepting(s, before(q))) candidates.push_back(q);
      if (q == P) break;
      if (n - q >= SHORT) return FORWARD;
      s = rest.step(s, text[q - 1]);
      if (s == DEAD) break;
    }
    Dfa& back = *p.preBack[size_t(j)];
    std::ptrdiff_t allowance = std::ptrdiff_t(SHORT);
    for (size_t i = candidates.size(); i-- > 0;) {
      const int holds = heldBefore(back, P, candidates[i], allowance);
      if (holds < 0) return FORWARD;
      if (holds > 0) return candidates[i];
    }
    return NONE;
  }

  // Whether the 4 KB from q hold fewer bytes of the set than one in RARE_LEAD_SHARE.
  bool rareSet(const bool* set, size_t q) const {
    const size_t end = std::min(n, q + SHORT);
    size_t count = 0;
    for (size_t i = q; i < end; ++i) count += set[text[i]];
    return count < (end - q) / RARE_LEAD_SHARE;
  }

  // Of the bytes every match of seg[0] reads last (leadsOf), the one the text holds least
  // often in the 4 KB from q, when that is rarer than one byte in 32; else null. Counted by
  // hopping from place to place of each (memchr), never more hops than that limit; one the
  // sample lacks is taken at once.
  const Program::Required* rareLead(size_t q) {
    const std::vector<Program::Required>& leads = leadsOf(p);
    const size_t end = std::min(n, q + SHORT);
    const Program::Required* best = nullptr;
    size_t least = (end - q) / RARE_LEAD_SHARE;
    for (const Program::Required& lead : leads) {
      size_t count = 0;
      for (int i = 0; i < lead.count && count < least; ++i) {
        for (size_t at = q; at < end && count < least; ++at) {
          const void* hit = findByte(text + at, lead.bytes[i], end - at);
          if (hit == nullptr) break;
          at = size_t(static_cast<const unsigned char*>(hit) - text);
          ++count;
        }
      }
      if (count < least) {
        least = count;
        best = &lead;
        if (count == 0) break;
      }
    }
    return best;
  }

  // Of the leads of seg[0] (leadsOf), the one whose bytes prose holds least often, when none
  // of them is more common than "m"; else null. Chosen once per program from the bytes alone:
  // on a short text a sample of the text costs what the walk does.
  const Program::Required* leadForShortText() {
    if (!p.shortLeadKnown) {
      p.shortLeadKnown = true;
      const std::vector<Program::Required>& leads = leadsOf(p);
      int bestRank = proseRank('m');
      for (size_t i = 0; i < leads.size(); ++i) {
        int rank = 0;  // of the most common of its bytes
        for (int b = 0; b < leads[i].count; ++b)
          rank = std::max(rank, proseRank(leads[i].bytes[b]));
        if (rank < bestRank || (rank == bestRank && p.shortLead < 0)) {
          p.shortLead = int(i);
          bestRank = rank;
        }
      }
    }
    return p.shortLead < 0 ? nullptr : &p.leads[size_t(p.shortLead)];
  }

  // How common a byte is in prose, the rarest 0: a letter (either case) by its English
  // frequency from "z" (1) to "e" (26), the other common() bytes 27.
  static int proseRank(unsigned char b) {
    static const char byFrequency[] = "etaoinshrdlcumwfgypbvkjxqz";
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
    if (b >= 'a' && b <= 'z') return 26 - int(std::strchr(byFrequency, b) - byFrequency);
    return common(b) ? 27 : 0;
  }

  // least(1, 0) where the rest reads no required byte but every match of seg[0] reads the
  // lead's byte and then only bytes of lead.before: the candidates lie in the runs of those
  // bytes right after each place of the lead's byte (memchr), and seg[0] is read backwards
  // from each. FORWARD when those reads get dear, as in leastInRuns.
  // allowance: the backward steps it may take before the places skipped add to it;
  // placeCost: what each place of the lead's byte takes from it.
  size_t leastAfterLeads(const Program::Required& lead, size_t from0, std::ptrdiff_t allowance,
                         std::ptrdiff_t placeCost) {
    Dfa& back = *p.preBack[1];
    ByteFinder finder(text, n);
    finder.look(lead.bytes, lead.count);
    size_t tried = from0;  // the places below this one were tried
    // A run that goes on at from0 began after the last place of the lead's byte before it.
    size_t from = runStart(from0, 0, lead.before);
    from = from > 0 && lead.wanted[text[from - 1]] ? from - 1 : from0;
    for (;;) {
      const size_t x = from < n ? finder.next(from) : n;
      if (x == n) return NONE;  // every candidate lies after a place of the lead's byte
      allowance += std::ptrdiff_t(2 * (x + 1 - from)) - placeCost;
      if (allowance < 0) return FORWARD;
      budget += std::ptrdiff_t(2 * (x + 1 - from));
      // Candidates q = x + 1, x + 2, ... while text(x, q) holds only bytes of lead.before.
      for (size_t q = std::max(x + 1, tried);; ++q) {
        if (canStart(1, q)) {
          const int holds = heldBefore(back, 0, q, allowance);
          if (holds < 0) return FORWARD;
          if (holds > 0 && suffix(1, q)) return q;
        }
        if (q == n || !lead.before[text[q]]) {
          tried = q + 1;
          break;
        }
      }
      from = x + 1;
    }
  }

  // The first place of the run of bytes of `before` that ends at `at`, not below `floor`.
  size_t runStart(size_t at, size_t floor, const bool* before) const {
    while (at > floor && before[text[at - 1]]) --at;
    return at;
  }

  // Whether text[P, q) is in seg[j-1], read backwards from q by back (1 yes, 0 no), or -1 when
  // the allowance ran out first.
  int heldBefore(Dfa& back, size_t P, size_t q, std::ptrdiff_t& allowance) {
    // Read backwards, the byte before a place is the one after it in the text.
    int s = back.start(next(q));
    for (size_t i = q;; --i) {
      if (back.universal(s)) return 1;
      if (i == P) return back.accepting(s, before(P)) ? 1 : 0;
      s = back.step(s, text[i - 1]);
      if (s == DEAD) return 0;
      if (--allowance < 0) return -1;
    }
  }

  // The place of end tag j: the greatest candidate.
  size_t greatest(int j, size_t P) {
    fixedAt = P;
    Dfa& d = *p.pre[size_t(j)];
    Dfa& rest = *p.suf[size_t(j)];
    const bool anyRest = rest.anything();  // every rest matches
    int s = d.start(before(P));
    size_t universalFrom = NONE;
    size_t last = NONE;
    // Candidates below universalFrom, bit q - P; on the stack for a short text.
    uint64_t near[8];
    std::vector<uint64_t> far;
    const size_t words = anyRest ? 0 : (n - P) / 64 + 1;
    uint64_t* accepted = near;
    if (words > 8) {
      far.assign(words, 0);
      accepted = far.data();
    } else {
      std::fill(near, near + words, uint64_t(0));
    }
    for (size_t q = P;; ++q) {
      if (d.universal(s)) {
        universalFrom = q;
        break;
      }
      if (d.acceptingSometimes(s)) {
        if (anyRest && d.acceptingAlways(s)) q = cross(d, s, q);  // only the last one counts
        if (d.accepting(s, next(q))) {
          last = q;
          if (!anyRest) accepted[(q - P) / 64] |= uint64_t(1) << ((q - P) % 64);
        }
      } else {
        q = cross(d, s, q);
      }
      if (q == n) break;
      s = d.step(s, text[q]);
      if (s == DEAD) break;
      budget += 2;
    }
    if (anyRest) return universalFrom != NONE ? n : last;
    if (universalFrom != NONE) {
      size_t q = lastSuffix(j, universalFrom);
      if (q != NONE) return q;
    }
    for (size_t w = words; w-- > 0;) {
      for (uint64_t word = accepted[w]; word != 0;) {
        int top = 63 - __builtin_clzll(word);
        word &= ~(uint64_t(1) << top);
        size_t q = P + w * 64 + size_t(top);
        budget += 2;
        if (canStart(j, q) && suffix(j, q)) return q;
      }
    }
    return NONE;
  }

 private:
  // How far the first walk goes before it asks whether the text holds a byte that every
  // match must read: a match found earlier never pays for the search. A text no longer than
  // this is asked at once (a memchr for each such byte costs less than the walk over a text
  // that lacks one, even of 100 bytes).
  static constexpr size_t FAR = 65536;
  // From this length on, the candidates of a tag are sought where a byte its rest must read
  // is (least's wanted).
  static constexpr size_t NEAR = 512;
  static constexpr size_t SHORT = 4096;
  // The forward checks' first budget of steps, before the places scanned add to it: a few
  // thousand steps cost less than a backward pass over a text of some kilobytes.
  static constexpr std::ptrdiff_t CHECK_BUDGET = 4096;
  // A lead is rare when the sample holds fewer places of it than one per this many bytes.
  static constexpr size_t RARE_LEAD_SHARE = 32;
  // leastByBytesBefore asks for the three bytes too after this many checks of the rest,
  // when they came more often than one per THREE_BELOW bytes.
  static constexpr size_t THREE_AFTER = 64;
  static constexpr size_t THREE_BELOW = 24;
  // What each place of a lead's byte costs a short text's allowance, in backward steps: a
  // memchr and the checks around it.
  static constexpr std::ptrdiff_t LEAD_PLACE_COST = 8;

  // True when the text lacks a byte (a letter in either case) that every match reads: then
  // there is no match, however long the walk would take to find that out. Searched once:
  // the rare byte first, then every other such byte ("ticket" in a text without a "k").
  bool noRequiredByte() {
    if (requiredKnown) return requiredMissing;
    requiredKnown = true;
    const Program::Required& r = requiredOf(p, 0);
    bool present = true;
    // A letter's small form first (bytes in order put the capital first): texts hold more
    // of them, and the search ends at the first.
    auto holds = [&](const Program::Required& each) {
      for (int i = each.count; i-- > 0;)
        if (findByte(text, each.bytes[i], n) != nullptr) return true;
      return false;
    };
    if (r.found) {
      present = holds(r);
      for (size_t e = 0; e < p.everyRequired.size() && present; ++e)
        present = holds(p.everyRequired[e]);
    } else if (requiredSetOf(p)) {
      present = holdsByteOf(text, n, p.set);
    }
    requiredMissing = !present;
    return requiredMissing;
  }

  // The first place from q on whose byte takes d out of state s (n when none does): the run
  // in between stays in s.
  __attribute__((always_inline)) size_t cross(Dfa& d, int s, size_t q) {
    const uint8_t* stay = d.stay(s);
    if (stay == nullptr) return q;
    size_t from = q;
    if (stay[256] <= 2) {
      q = leaving(stay, q);
    } else {
      while (q < n && stay[text[q]]) ++q;
    }
    budget += std::ptrdiff_t(2 * (q - from));
    return q;
  }

  // The first place from q on that holds one of the (at most two) bytes that leave a state:
  // memchr, each byte's answer kept while it is ahead, so that a rare byte is not searched for
  // again at every place of a common one.
  size_t leaving(const uint8_t* stay, size_t q) {
    size_t best = n;
    for (int i = 0; i < stay[256]; ++i) {
      unsigned char b = stay[257 + i];
      Seen& seen = seenByte[b];
      const uint64_t bit = uint64_t(1) << (b % 64);
      if (!(seenValid[b / 64] & bit) || !(seen.from <= q && q <= seen.at)) {
        seenValid[b / 64] |= bit;
        const void* hit = q < n ? findByte(text + q, b, n - q) : nullptr;
        seen.from = q;
        seen.at = hit ? size_t(static_cast<const unsigned char*>(hit) - text) : n;
      }
      best = std::min(best, seen.at);
    }
    return best;
  }

  // False when the rest of tag j cannot start at q, as its first byte tells (a check of the
  // rest that would die at its first step).
  bool canStart(int j, size_t q) {
    return q >= n || p.suf[size_t(j)]->viableFirst(before(q))[text[q]];
  }

  // text[q, n) in seg[j] .. seg[2k]?
  bool suffix(int j, size_t q) {
    Dfa& d = *p.suf[size_t(j)];
    int s = d.start(before(q));
    if (d.universal(s)) return true;
    if (!bits.empty()) return bit(j, q);
    budget -= 2;  // a check's own cost, whatever its length
    for (size_t i = q;; ++i) {
      if (d.universal(s)) return true;
      if (i == n) return d.accepting(s, EDGE);
      s = d.step(s, text[i]);
      if (s == DEAD) return false;
      if (--budget <= 0) {
        buildBits(j);
        return bit(j, q);
      }
    }
  }

  size_t firstSuffix(int j, size_t from) {
    Dfa& d = *p.suf[size_t(j)];
    if (d.anything()) return from;
    const bool* viable = d.viableFirst(EDGE);
    ByteFinder finder(text, n);
    const unsigned char* few = nullptr;
    const int fewCount = d.viableFew(EDGE, few);
    const bool findable = fewCount >= 0;  // else the places are tried one by one
    if (findable) finder.look(few, fewCount);
    const Program::Required& required = requiredOf(p, j);
    ByteFinder requiredFinder(text, n);
    if (required.found) requiredFinder.look(required.bytes, required.count);  // one or two
    size_t runAt = NONE;    // the required byte whose run is known
    size_t runFrom = NONE;  // the first place of that run
    for (size_t q = from; q <= n; ++q) {
      if (!bits.empty()) return firstBit(j, q);
      if (required.found) {
        // Every match from q reads the next required byte, and only bytes of `before` up to
        // it: q lies in the run of those bytes that ends there, or no match starts at q.
        size_t at = q < n ? requiredFinder.next(q) : n;
        if (at == n) return NONE;
        if (at != runAt) {
          const size_t start = runStart(at, q, required.before);
          budget += std::ptrdiff_t(at - start);
          runAt = at;
          runFrom = start;
        }
        if (q < runFrom) {
          budget += std::ptrdiff_t(runFrom - q);
          q = runFrom;
        }
      }
      if (assertions) {
        // Which bytes can start the rest depends on the byte before.
        if (q < n && !d.viableFirst(before(q))[text[q]]) continue;
      } else if (q < n && !viable[text[q]]) {
        if (!findable) continue;
        size_t next = finder.next(q);  // the places between cannot start the rest
        budget += std::ptrdiff_t(next - q);
        q = next;
      }
      budget += 2;
      if (suffix(j, q)) return q;
    }
    return NONE;
  }

  size_t lastSuffix(int j, size_t from) {
    Dfa& d = *p.suf[size_t(j)];
    if (d.anything()) return n;
    for (size_t q = n + 1; q-- > from;) {
      if (!bits.empty()) return lastBit(j, from, q);
      if (q < n && !d.viableFirst(before(q))[text[q]]) continue;
      budget += 2;
      if (suffix(j, q)) return q;
    }
    return NONE;
  }

  // One backward pass over text[fixedAt, n) (no later question asks about an earlier place):
  // bit q of bits[i] says text[q, n) is in seg[i] .. seg[2k], for tag j and every later tag
  // whose rest is not simply anything.
  void buildBits(int j) {
    const int tags = 2 * p.groups;
    const size_t from = fixedAt;
    base = from;
    const size_t words = (n - from) / 64 + 1;
    bits.assign(size_t(tags) + 1, std::vector<uint64_t>());
    uint64_t wanted = 0;
    for (int i = j; i <= tags; ++i) {
      Dfa& rest = *p.suf[size_t(i)];
      if (rest.anything()) continue;
      wanted |= uint64_t(1) << i;
      bits[size_t(i)].assign(words, 0);
    }
    // The DFA's tables are held in locals, reloaded only after a new state was made: this
    // loop is the one that runs over the whole text.
    Dfa& d = *p.reverse;
    const uint8_t* classOf = d.classOf();
    const unsigned rowShift = d.rowShiftOf();
    // Read backwards, the byte before a place is the one after it in the text (the assertions
    // are the same both ways round), and the next side is the byte before it.
    int s = d.start(EDGE);
    const int* trans = d.transitions();
    const uint64_t* marks = d.markTable();
    size_t q = n;
    // One place: its bits, then the step over the byte before it; false at the end.
    auto place = [&]() {
      const size_t next = assertions && q > 0 ? size_t(side(text[q - 1])) : size_t(EDGE);
      uint64_t m = marks[size_t(s) * SIDES + next] & wanted;
      while (m != 0) {
        int i = __builtin_ctzll(m);
        m &= m - 1;
        bits[size_t(i)][(q - base) / 64] |= uint64_t(1) << ((q - base) % 64);
      }
      if (q == from) return false;
      const unsigned char b = text[q - 1];
      int t = trans[(size_t(s) << rowShift) + classOf[b]];
      if (t < 0) {
        t = d.step(s, b);
        trans = d.transitions();
        marks = d.markTable();
      }
      s = t;
      --q;
      return s != DEAD;
    };
    // Where the DFA has rows of spans, the spans whose places all mark the same tags asked for
    // are read a step each (their bits set together); the one that stopped them (its places
    // mark different ones, or its state has no row), or the last few bytes, place by place.
    const size_t span = wideSteps ? d.spanLength() : 0;
    // Such spans come in long runs (a rest that matches from every place before the last
    // target): the run of places [runLo, runHi] whose bits of runTags are still to be set,
    // set a word at a time when it ends (bits are or'ed, so in any order).
    uint64_t runTags = 0;
    size_t runLo = 0;
    size_t runHi = 0;
    auto flush = [&]() {
      const size_t lo = runLo - base;
      const size_t hi = runHi - base;
      for (; runTags != 0; runTags &= runTags - 1) {
        std::vector<uint64_t>& v = bits[size_t(__builtin_ctzll(runTags))];
        const uint64_t low = ~uint64_t(0) << (lo % 64);
        const uint64_t high = ~uint64_t(0) >> (63 - hi % 64);
        if (lo / 64 == hi / 64) {
          v[lo / 64] |= low & high;
          continue;
        }
        v[lo / 64] |= low;
        for (size_t w = lo / 64 + 1; w < hi / 64; ++w) v[w] = ~uint64_t(0);
        v[hi / 64] |= high;
      }
    };
    // The places at - count + 1 .. at mark tags.
    auto marked = [&](size_t at, size_t count, uint64_t tags) {
      if (tags == runTags && at + 1 == runLo) {
        runLo -= count;
        return;
      }
      flush();
      runTags = tags;
      runHi = at;
      runLo = at + 1 - count;
    };
    for (bool more = true; more;) {
      if (span != 0) {
        s = d.readSpansBack(s, text, q, from, wanted, marked);
        if (s == DEAD) break;
        trans = d.transitions();
        marks = d.markTable();
      }
      for (size_t i = 0; i < std::max<size_t>(span, 1) && more; ++i) more = place();
    }
    flush();
  }

  bool bit(int j, size_t q) const {
    const std::vector<uint64_t>& v = bits[size_t(j)];
    return (v[(q - base) / 64] >> ((q - base) % 64)) & 1;
  }

  size_t firstBit(int j, size_t from) const {
    const std::vector<uint64_t>& v = bits[size_t(j)];
    size_t i = from - base;
    size_t w = i / 64;
    uint64_t word = v[w] & (~uint64_t(0) << (i % 64));
    for (;;) {
      if (word != 0) {
        size_t q = base + w * 64 + size_t(__builtin_ctzll(word));
        return q <= n ? q : NONE;
      }
      if (++w >= v.size()) return NONE;
      word = v[w];
    }
  }

  size_t lastBit(int j, size_t from, size_t to) const {
    const std::vector<uint64_t>& v = bits[size_t(j)];
    size_t i = to - base;
    size_t w = i / 64;
    uint64_t word = v[w] & (i % 64 == 63 ? ~uint64_t(0) : ((uint64_t(1) << (i % 64 + 1)) - 1));
    for (;;) {
      if (word != 0) {
        size_t q = base + w * 64 + size_t(63 - __builtin_clzll(word));
        return q >= from ? q : NONE;
      }
      if (w == 0) return NONE;
      word = v[--w];
    }
  }

  // The side of a byte; of the byte before place q; of the byte at place q (EDGE past the
  // ends, and always EDGE without assertions, as the DFAs then expect).
  int side(unsigned char b) const { return p.classes.side[b]; }
  int before(size_t q) const { return !assertions || q == 0 ? EDGE : side(text[q - 1]); }
  int next(size_t q) const { return !assertions || q >= n ? EDGE : side(text[q]); }

  Program& p;
  const unsigned char* text;
  size_t n;
  const bool assertions;
  std::ptrdiff_t budget = CHECK_BUDGET;  // steps the forward checks of the rest may still take
  size_t fixedAt = 0;                    // the last fixed tag's place
  size_t base = 0;                       // bits[j] bit 0 is this place
  std::vector<std::vector<uint64_t>> bits;
  std::vector<size_t> candidates;  // leastFromTheEnd's, kept for the next call
  struct Seen {
    size_t from;  // the first place of byte b at or after `from` is `at`
    size_t at;
  };
  // Left unset: a call sees a few of the 256 (setting them all cost more than a short text's
  // whole match); seenValid says which hold an answer.
  Seen seenByte[256];
  uint64_t seenValid[4] = {0, 0, 0, 0};
  bool requiredKnown = false;
  bool requiredMissing = false;
};

// The segments between the tags of the tree at root (every group at its top level): tree
// gets a CONCAT node for each piece between two groups, segments the 2k+1 roots in order.
void segmentsOf(const std::vector<Node>& nodes, int root, std::vector<Node>& tree,
                std::vector<int>& segments) {
  std::vector<int> top;
  const Node& r = nodes[size_t(root)];
  if (r.kind == Node::CONCAT) {
    top = r.kids;
  } else {
    top.push_back(root);
  }
  tree = nodes;
  Node current;
  current.kind = Node::CONCAT;
  for (int id : top) {
    const Node& n = tree[size_t(id)];
    if (n.kind == Node::CAPTURE) {
      int inner = n.kids[0];
      tree.push_back(current);
      segments.push_back(int(tree.size()) - 1);
      segments.push_back(inner);
      current = Node();
      current.kind = Node::CONCAT;
    } else {
      current.kids.push_back(id);
    }
  }
  tree.push_back(current);
  segments.push_back(int(tree.size()) - 1);
}

}  // namespace

bool compileTopLevel(Program& program, const std::vector<Node>& nodes, int root) {
  std::vector<Node> tree;
  std::vector<int> segments;
  segmentsOf(nodes, root, tree, segments);
  const int tags = 2 * program.groups;

  // Forward: seg[0] M1 seg[1] M2 ... M2k seg[2k] MATCH.
  Nfa& f = program.forward;
  NfaNode accept;
  accept.type = NfaNode::MATCH;
  int next = f.add(accept);
  f.markOut.assign(size_t(tags) + 1, -1);
  for (int j = tags; j >= 0; --j) {
    if (!build(tree, segments[size_t(j)], next, BuildWay::FORWARD, f, next)) return false;
    f.markOut[size_t(j)] = next;
    if (j > 0) {
      NfaNode m;
      m.type = NfaNode::MARK;
      m.mark = j;
      m.out = next;
      next = f.add(m);
    }
  }
  f.start = next;

  // Backward: seg[2k]' M2k ... M1 seg[0]' MATCH, each segment reversed.
  Nfa& b = program.backward;
  next = b.add(accept);
  std::vector<int> backFirst(size_t(tags) + 1, -1);  // the first node of seg[j]'
  for (int j = 0; j <= tags; ++j) {
    if (j > 0) {
      NfaNode m;
      m.type = NfaNode::MARK;
      m.mark = j;
      m.out = next;
      next = b.add(m);
    }
    if (!build(tree, segments[size_t(j)], next, BuildWay::BACKWARD, b, next)) return false;
    backFirst[size_t(j)] = next;
  }
  b.start = next;
  program.backFirst = backFirst;

  const ByteClasses& c = program.classes;
  program.pre.resize(size_t(tags) + 1);
  program.preBack.resize(size_t(tags) + 1);
  program.suf.resize(size_t(tags) + 1);
  for (int j = 0; j <= tags; ++j) {
    program.suf[size_t(j)].reset(new Dfa(f, program.sets, c, f.markOut[size_t(j)], 0));
    if (j > 0) {
      program.pre[size_t(j)].reset(new Dfa(f, program.sets, c, f.markOut[size_t(j - 1)], j));
      program.preBack[size_t(j)].reset(
          new Dfa(b, program.sets, c, backFirst[size_t(j - 1)], j - 1));
    }
  }
  program.restBack.resize(size_t(tags) + 1);
  for (int j = 1; j <= tags; j += 2)
    program.restBack[size_t(j)].reset(new Dfa(b, program.sets, c, b.start, j));
  program.reverse.reset(new Dfa(b, program.sets, c, b.start, 0));
  program.reverse->useSpans();
  return true;
}

bool matchTopLevel(Program& program, const unsigned char* text, size_t n,
                   std::vector<Span>& groups) {
  TopLevelCall call(program, text, n);
  if (program.groups == 0) return call.whole();
  const int tags = 2 * program.groups;
  size_t at[2 * MOST_GROUPS + 1];  // at[1 .. tags] are set
  size_t P = 0;
  for (int j = 1; j <= tags; ++j) {
    size_t q = j % 2 == 1 ? call.least(j, P) : call.greatest(j, P);
    if (q == NONE) return false;  // only the first tag can find none
    at[j] = q;
    P = q;
  }
  for (int g = 1; g <= program.groups; ++g) groups.push_back(Span{at[2 * g - 1], at[2 * g]});
  return true;
}

}  // namespace automaton
