// Runs.cpp - expressions of runs with sets of lengths: the chains of pieces they become, and
// the whole-text match of a chain by reachability (Runs.h says what and why).
//
// Terms: a piece is a pattern of byte sets s0 .. s(p-1) repeated k times, k in a set of
// intervals (its counts); it matches text[x, y) when y - x = k * p for such a k and each byte
// text[x + i] is in s(i mod p). A chain is pieces with tags (a group's start 2g - 1, its end
// 2g) between them; its cuts are the places between the pieces, cut 0 at the start of the
// text and cut m (after the last of m pieces) at its end. A way to match places every cut.
#include "engine/automaton/Runs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "base/ByteScan.h"
#include "engine/automaton/LazyDfa.h"

namespace automaton {
namespace runs {

namespace {

using Count = uint64_t;
constexpr Count INF = Count(1) << 60;    // no text is this long: a bound this high is "or more"
constexpr size_t MAX_SPANS = 64;         // intervals in one set of counts
constexpr size_t MAX_PATTERN = 16;       // sets in one piece's pattern
constexpr size_t MAX_CHAINS = 16;        // alternatives of one expression
constexpr size_t MAX_PIECES = 16;        // pieces of one chain (each cut keeps a bit per place)
constexpr long long SUM_WORK = 4000000;  // interval pairs summed for one repeat
// The most steps per byte of text a match may take (each pass over a piece costs its pattern's
// length and its intervals per byte; a chain takes two passes per tag fixed, and one more).
constexpr size_t MAX_STEPS_PER_BYTE = 256;
constexpr size_t NONE = size_t(-1);
// A piece of one set whose counts are at most this is stepped by shifts of words.
constexpr Count SMALL_COUNT = 8;
// A set of at most this many ranges of bytes is mapped with SSE2 (setVectorScans).
constexpr int RANGES_SCANNED = 4;

Count plus(Count a, Count b) { return std::min(INF, a + b); }

struct Interval {
  Count lo;
  Count hi;  // INF: unbounded
};
using Counts = std::vector<Interval>;  // sorted, neither overlapping nor adjacent

// Sorts and joins; false when too many intervals remain.
bool normalize(Counts& c) {
  std::sort(c.begin(), c.end(), [](const Interval& a, const Interval& b) { return a.lo < b.lo; });
  Counts out;
  for (const Interval& i : c) {
    if (i.lo >= INF) continue;
    if (!out.empty() && i.lo <= plus(out.back().hi, 1))
      out.back().hi = std::max(out.back().hi, i.hi);
    else
      out.push_back(i);
  }
  c.swap(out);
  return c.size() <= MAX_SPANS;
}

// {a + b : a in x, b in y}.
bool sum(const Counts& x, const Counts& y, Counts& out) {
  out.clear();
  for (const Interval& a : x)
    for (const Interval& b : y) out.push_back({plus(a.lo, b.lo), plus(a.hi, b.hi)});
  return normalize(out);
}

bool single(const Counts& c, Count& k) {
  if (c.size() != 1 || c[0].lo != c[0].hi) return false;
  k = c[0].lo;
  return true;
}
bool isOne(const Counts& c) {
  Count k;
  return single(c, k) && k == 1;
}
bool isZero(const Counts& c) {
  Count k;
  return single(c, k) && k == 0;
}

// The counts of a repeat {c, d} (d = INF: unbounded) of a body with counts x: the union over
// j = c..d of the sums of j of them. False when that is not a few intervals (x{3}*: every
// third count) or too dear to find.
bool repeatSum(Counts x, Count c, Count d, Counts& out) {
  out.assign(1, Interval{0, 0});
  if (d == 0 || x.empty()) return !x.empty() || c == 0;
  // With 0 among the body's counts, j of them hold every fewer number of the others: the union
  // is that of j = 0..d of the others, whatever c is.
  if (x[0].lo == 0) {
    if (x[0].hi == 0)
      x.erase(x.begin());
    else
      x[0].lo = 1;
    c = 0;
    if (x.empty()) return true;
  }
  const Count least = x[0].lo;  // at least 1
  Count last = d;               // the last j summed
  Count tail = INF;             // every count from here on is reached
  if (d == INF) {
    // A wide interval [p, q] of the body: j [p, q] and (j + 1) [p, q] meet from
    // j >= (p - 1) / (q - p) on, so from there every count is reached; the sums of more than
    // tail / least counts all lie beyond tail.
    // (A body of count 1 is as wide: j and j + 1 meet.)
    const Interval* wide = nullptr;
    for (const Interval& i : x)
      if (i.hi > i.lo || i.lo == 1) wide = &i;
    if (!wide) return false;
    Count j = std::max<Count>(c, 1);
    if (wide->hi < INF && wide->hi > wide->lo)
      j = std::max(j, (wide->lo - 1 + (wide->hi - wide->lo) - 1) / (wide->hi - wide->lo));
    if (wide->lo > INF / j) return false;
    tail = j * wide->lo;
    last = std::max(j, (tail + least - 1) / least);
  }
  if (last > 200000) return false;
  long long work = 0;
  Counts current{Interval{0, 0}}, next;
  Counts all;
  for (Count j = 1; j <= last; ++j) {
    if (j > c && !all.empty() && current[0].lo >= INF) break;
    work += (long long)(current.size() * x.size());
    if (work > SUM_WORK || !sum(current, x, next)) return false;
    current.swap(next);
    if (j >= c) {
      all.insert(all.end(), current.begin(), current.end());
      if (!normalize(all)) return false;
    }
  }
  if (c == 0) all.push_back(Interval{0, 0});
  if (tail < INF) all.push_back(Interval{tail, INF});
  if (!normalize(all)) return false;
  out.swap(all);
  return true;
}

struct Piece {
  std::vector<int> pattern;  // byte sets, each by its canonical number
  Counts counts;
  // An assertion's kind (\b, \B, \<, \>): the piece reads nothing and keeps the places
  // where the assertion holds (pattern and counts are one set, 0 times).
  int assertion = -1;
};

// A piece that is one set repeated: the set and the counts in bytes.
bool uniformOf(const Piece& piece, int& set, Counts& bytes) {
  set = piece.pattern[0];
  for (int s : piece.pattern)
    if (s != set) return false;
  if (piece.pattern.size() == 1) {
    bytes = piece.counts;
    return true;
  }
  Count k;
  if (!single(piece.counts, k) || k > INF / piece.pattern.size()) return false;
  bytes.assign(1, Interval{k * piece.pattern.size(), k * piece.pattern.size()});
  return true;
}

// A run of one set a few times exactly is written as a literal, which joins the literals
// around it.
void asLiteral(Piece& piece) {
  Count k;
  if (piece.pattern.size() == 1 && single(piece.counts, k) && k >= 1 && k <= MAX_PATTERN) {
    piece.pattern.assign(size_t(k), piece.pattern[0]);
    piece.counts.assign(1, Interval{1, 1});
  }
}

struct Item {
  int tag = 0;  // 0: a piece; else a group's start (2g - 1) or end (2g)
  Piece piece;
};
using Chain = std::vector<Item>;

enum class Joined { APART, JOINED, FAILED };

// b after a as one piece, when it is one.
Joined join(Piece& a, const Piece& b) {
  if (a.assertion >= 0 || b.assertion >= 0) return Joined::APART;
  int sa, sb;
  Counts la, lb, both;
  if (uniformOf(a, sa, la) && uniformOf(b, sb, lb) && sa == sb) {
    if (!sum(la, lb, both)) return Joined::FAILED;
    a.pattern.assign(1, sa);
    a.counts = both;
    asLiteral(a);
    return Joined::JOINED;
  }
  if (a.pattern == b.pattern) {
    if (!sum(a.counts, b.counts, both)) return Joined::FAILED;
    a.counts = both;
    return Joined::JOINED;
  }
  if (isOne(a.counts) && isOne(b.counts) && a.pattern.size() + b.pattern.size() <= MAX_PATTERN) {
    a.pattern.insert(a.pattern.end(), b.pattern.begin(), b.pattern.end());
    return Joined::JOINED;
  }
  return Joined::APART;
}

bool append(Chain& chain, const Item& item) {
  if (item.tag == 0 && item.piece.assertion < 0 && isZero(item.piece.counts)) return true;
  if (item.tag == 0 && !chain.empty() && chain.back().tag == 0) {
    Joined j = join(chain.back().piece, item.piece);
    if (j == Joined::FAILED) return false;
    if (j == Joined::JOINED) return true;
  }
  size_t pieces = 0;
  for (const Item& i : chain) pieces += i.tag == 0;
  if (item.tag == 0 && pieces >= MAX_PIECES) return false;
  chain.push_back(item);
  return true;
}

Count leastLength(const Chain& chain) {
  Count total = 0;
  for (const Item& i : chain)
    if (i.tag == 0) {
      const Count lo = i.piece.counts[0].lo;
      total = lo > INF / i.piece.pattern.size() ? INF : plus(total, lo * i.piece.pattern.size());
    }
  return total;
}

enum class Collapsed { FAILED, EMPTY, PIECE };

// Alternatives without groups as one piece: each is empty or one piece, all of one pattern
// (or all runs of one set).
Collapsed collapse(const std::vector<Chain>& alternatives, Piece& out) {
  bool zero = false;
  std::vector<const Piece*> pieces;
  for (const Chain& c : alternatives) {
    if (c.empty()) {
      zero = true;
    } else if (c.size() == 1 && c[0].tag == 0 && c[0].piece.assertion < 0) {
      pieces.push_back(&c[0].piece);
    } else {
      return Collapsed::FAILED;
    }
  }
  if (pieces.empty()) return Collapsed::EMPTY;
  Counts all;
  bool samePattern = true;
  for (const Piece* p : pieces) samePattern = samePattern && p->pattern == pieces[0]->pattern;
  if (samePattern) {
    out.pattern = pieces[0]->pattern;
    for (const Piece* p : pieces) all.insert(all.end(), p->counts.begin(), p->counts.end());
  } else {
    int first = -1;
    for (const Piece* p : pieces) {
      int s;
      Counts bytes;
      if (!uniformOf(*p, s, bytes) || (first >= 0 && s != first)) return Collapsed::FAILED;
      first = s;
      all.insert(all.end(), bytes.begin(), bytes.end());
    }
    out.pattern.assign(1, first);
  }
  if (zero) all.push_back(Interval{0, 0});
  if (!normalize(all)) return Collapsed::FAILED;
  out.counts = all;
  asLiteral(out);
  return Collapsed::PIECE;
}

class Converter {
 public:
  Converter(const std::vector<Node>& tree, const std::vector<ByteSet>& sets,
            std::vector<ByteSet>& tables, bool words)
      : tree(tree), words(words) {
    std::map<std::string, int> seen;
    for (const ByteSet& t : sets) {
      std::string key(reinterpret_cast<const char*>(t.has), sizeof t.has);
      auto found = seen.find(key);
      if (found == seen.end()) {
        found = seen.emplace(key, int(tables.size())).first;
        tables.push_back(t);
      }
      canonical.push_back(found->second);
    }
  }

  bool convert(int id, std::vector<Chain>& out) {
    const Node& t = tree[size_t(id)];
    out.clear();
    switch (t.kind) {
      case Node::EMPTY:
        out.emplace_back();
        return true;
      case Node::ATOM: {
        if (t.set < 0 || size_t(t.set) >= canonical.size()) return false;
        Item item;
        item.piece.pattern.assign(1, canonical[size_t(t.set)]);
        item.piece.counts.assign(1, Interval{1, 1});
        out.emplace_back(1, item);
        return true;
      }
      case Node::CAPTURE: {
        std::vector<Chain> inner;
        if (!convert(t.kids[0], inner)) return false;
        for (const Chain& c : inner) {
          Chain with;
          Item open;
          open.tag = 2 * t.set - 1;
          with.push_back(open);
          with.insert(with.end(), c.begin(), c.end());
          Item close;
          close.tag = 2 * t.set;
          with.push_back(close);
          out.push_back(with);
        }
        return true;
      }
      case Node::CONCAT: {
        out.emplace_back();
        for (int kid : t.kids) {
          std::vector<Chain> parts, joined;
          if (!convert(kid, parts)) return false;
          for (const Chain& before : out)
            for (const Chain& part : parts) {
              Chain c = before;
              for (const Item& i : part)
                if (!append(c, i)) return false;
              joined.push_back(c);
            }
          if (joined.size() > MAX_CHAINS) return false;
          out.swap(joined);
        }
        return true;
      }
      case Node::ALT: {
        for (int kid : t.kids) {
          std::vector<Chain> parts;
          if (!convert(kid, parts)) return false;
          out.insert(out.end(), parts.begin(), parts.end());
        }
        if (!hasGroups(id)) {
          Piece p;
          Collapsed c = collapse(out, p);
          if (c == Collapsed::EMPTY) {
            out.assign(1, Chain());
          } else if (c == Collapsed::PIECE) {
            out.assign(1, Chain());
            Item item;
            item.piece = p;
            if (!append(out[0], item)) return false;
          }
        }
        return out.size() <= MAX_CHAINS;
      }
      case Node::REPEAT:
        return repeat(t, out);
      case Node::ASSERT: {
        // The word edges, where the word bytes are known; any other assertion is declined.
        const bool edge =
            t.set == BOUNDARY || t.set == NOT_BOUNDARY || t.set == WORD_START || t.set == WORD_END;
        if (!words || !edge) return false;
        Item item;
        item.piece.pattern.assign(1, 0);
        item.piece.counts.assign(1, Interval{0, 0});
        item.piece.assertion = t.set;
        out.emplace_back(1, item);
        return true;
      }
    }
    return false;
  }

 private:
  bool repeat(const Node& t, std::vector<Chain>& out) {
    const Count c = Count(t.min);
    const Count d = t.max < 0 ? INF : Count(t.max);
    std::vector<Chain> body;
    if (!convert(t.kids[0], body)) return false;
    // An assertion in a repeated body is declined (the library's rule for an iteration that
    // reads nothing is not written here).
    for (const Chain& chain : body)
      for (const Item& i : chain)
        if (i.tag == 0 && i.piece.assertion >= 0) return false;
    if (!hasGroups(t.kids[0])) {
      Piece p;
      Collapsed how = collapse(body, p);
      if (how == Collapsed::FAILED) return false;
      out.assign(1, Chain());
      if (how == Collapsed::EMPTY) return true;
      Counts counts;
      if (!repeatSum(p.counts, c, d, counts)) return false;
      p.counts = counts;
      asLiteral(p);
      Item item;
      item.piece = p;
      return append(out[0], item);
    }
    // (X){c,d} with a group in X: never entered for d = 0; else (?:X){c-1,d-1}(X), which holds
    // only when every way of X enters each of its groups (so that the earlier iterations'
    // values never show) and X never matches empty (the library's rule for an iteration that
    // reads nothing is not written here).
    if (d == 0) {
      out.assign(1, Chain());
      return true;
    }
    std::vector<int> inside;
    groupsOf(t.kids[0], inside);
    std::vector<Chain> stripped;
    for (const Chain& alternative : body) {
      for (int g : inside) {
        int found = 0;
        for (const Item& i : alternative) found += i.tag == 2 * g - 1 || i.tag == 2 * g;
        if (found != 2) return false;
      }
      if (leastLength(alternative) == 0) return false;
      Chain plain;
      for (const Item& i : alternative)
        if (i.tag == 0 && !append(plain, i)) return false;
      stripped.push_back(plain);
    }
    Piece earlier;
    if (collapse(stripped, earlier) != Collapsed::PIECE) return false;
    Counts counts;
    if (!repeatSum(earlier.counts, c > 0 ? c - 1 : 0, d == INF ? INF : d - 1, counts)) return false;
    earlier.counts = counts;
    asLiteral(earlier);
    Item prefix;
    prefix.piece = earlier;
    for (const Chain& alternative : body) {
      Chain chain;
      if (!append(chain, prefix)) return false;
      for (const Item& i : alternative)
        if (!append(chain, i)) return false;
      out.push_back(chain);
    }
    if (c == 0) out.emplace_back();
    return out.size() <= MAX_CHAINS;
  }

  bool hasGroups(int id) const {
    const Node& t = tree[size_t(id)];
    if (t.kind == Node::CAPTURE) return true;
    for (int kid : t.kids)
      if (hasGroups(kid)) return true;
    return false;
  }

  void groupsOf(int id, std::vector<int>& out) const {
    const Node& t = tree[size_t(id)];
    if (t.kind == Node::CAPTURE) out.push_back(t.set);
    for (int kid : t.kids) groupsOf(kid, out);
  }

  const std::vector<Node>& tree;
  const bool words;            // the word bytes are known: the word edges can be read
  std::vector<int> canonical;  // per set of the tree: its number among the distinct ones
};

// ---- Matching ---------------------------------------------------------------------------

// One bit per place 0..n.
class Places {
 public:
  void clear(size_t n) {
    size = n + 1;
    words.assign(size / 64 + 1, 0);
  }
  bool has(size_t i) const { return (words[i / 64] >> (i % 64)) & 1; }
  bool ready() const { return size > 0; }
  // Not ready, and gives the words' memory back when it holds more than `most` words.
  void trim(size_t most) {
    if (words.capacity() > most) std::vector<uint64_t>().swap(words);
    size = 0;
  }
  void add(size_t i) { words[i / 64] |= uint64_t(1) << (i % 64); }
  // Keeps only place i (if it is there).
  void only(size_t i) {
    const bool was = has(i);
    std::fill(words.begin(), words.end(), 0);
    if (was) add(i);
  }
  // Adds the places of other (of the same size).
  void add(const Places& other) {
    for (size_t w = 0; w < words.size(); ++w) words[w] |= other.words[w];
  }
  // Becomes the places i + 1 of `from` whose i is in `mask` (forward), or the places i - 1
  // of `from` whose i - 1 is in it (backward); all three of the same size.
  void shifted(const Places& from, const Places& mask, bool forwardWay) {
    const size_t count = words.size();
    if (forwardWay) {
      uint64_t carry = 0;
      for (size_t w = 0; w < count; ++w) {
        const uint64_t kept = from.words[w] & mask.words[w];
        words[w] = (kept << 1) | carry;
        carry = kept >> 63;
      }
    } else {
      for (size_t w = 0; w < count; ++w) {
        const uint64_t high = w + 1 < count ? from.words[w + 1] << 63 : 0;
        words[w] = ((from.words[w] >> 1) | high) & mask.words[w];
      }
    }
  }
  // The places i < n whose byte text[i] is in the set `in`.
  void ofBytes(const unsigned char* text, size_t n, const bool* in) {
    clear(n);
    bytescan::ByteRange ranges[RANGES_SCANNED + 1];
    int count = 0;
    for (int c = 0; c < 256 && count <= RANGES_SCANNED; ++c) {
      if (!in[c] || (c > 0 && in[c - 1])) continue;
      int high = c;
      while (high < 255 && in[high + 1]) ++high;
      ranges[count++] = {static_cast<unsigned char>(c), static_cast<unsigned char>(high)};
    }
    if (count == 1 && ranges[0].low == 0 && ranges[0].high == 255) {
      if (n > 0) fill(0, n - 1);
      return;
    }
    size_t w = 0;
    if (vectorScans && bytescan::available() && count <= RANGES_SCANNED) {
      w = n / 64;
      bytescan::rangeBitsSse2(text, w, ranges, count, words.data());
    }
    for (; (w + 1) * 64 <= n; ++w) {
      // Eight bytes at a time: a 0 or 1 in each byte, gathered into eight bits by one
      // multiplication (byte j's bit lands at bit 56 + j, with no carries).
      const unsigned char* t = text + w * 64;
      uint64_t bits = 0;
      for (unsigned g = 0; g < 8; ++g, t += 8) {
        uint64_t ones = 0;
        for (unsigned j = 0; j < 8; ++j) ones |= uint64_t(in[t[j]]) << (8 * j);
        bits |= ((ones * 0x0102040810204080ULL) >> 56) << (8 * g);
      }
      words[w] = bits;
    }
    for (size_t i = w * 64; i < n; ++i)
      if (in[text[i]]) add(i);
  }
  // Keeps only the places that are also in other (of the same size).
  void keep(const Places& other) {
    for (size_t w = 0; w < words.size(); ++w) words[w] &= other.words[w];
  }
  // Adds the places [a, b].
  void fill(size_t a, size_t b) {
    if (a > b) return;
    const size_t wa = a / 64, wb = b / 64;
    const uint64_t fromA = ~uint64_t(0) << (a % 64);
    const uint64_t toB = ~uint64_t(0) >> (63 - b % 64);
    if (wa == wb) {
      words[wa] |= fromA & toB;
      return;
    }
    words[wa] |= fromA;
    for (size_t w = wa + 1; w < wb; ++w) words[w] = ~uint64_t(0);
    words[wb] |= toB;
  }
  // The least place at or after i; NONE when there is none.
  size_t nextFrom(size_t i) const {
    if (i >= size) return NONE;
    size_t w = i / 64;
    uint64_t bits = words[w] & (~uint64_t(0) << (i % 64));
    while (!bits) {
      if (++w >= words.size()) return NONE;
      bits = words[w];
    }
    const size_t at = w * 64 + size_t(__builtin_ctzll(bits));
    return at < size ? at : NONE;
  }
  // The first place at or after i (a place in the set) that is not in it.
  size_t runEnd(size_t i) const {
    size_t w = i / 64;
    uint64_t gaps = ~words[w] & (~uint64_t(0) << (i % 64));
    while (!gaps) {
      if (++w >= words.size()) return size;
      gaps = ~words[w];
    }
    return std::min(size, w * 64 + size_t(__builtin_ctzll(gaps)));
  }
  // The least j <= i such that the places j .. i - 1 are all in the set.
  size_t runStart(size_t i) const {
    if (i == 0) return 0;
    size_t w = (i - 1) / 64;
    const unsigned bit = unsigned((i - 1) % 64);
    uint64_t gaps = ~words[w] & (bit == 63 ? ~uint64_t(0) : (uint64_t(1) << (bit + 1)) - 1);
    while (!gaps) {
      if (w == 0) return 0;
      gaps = ~words[--w];
    }
    return w * 64 + 63 - size_t(__builtin_clzll(gaps)) + 1;
  }
  bool empty() const {
    for (uint64_t w : words)
      if (w) return false;
    return true;
  }
  // The least or greatest place in both; NONE when there is none.
  static size_t least(const Places& a, const Places& b) {
    for (size_t w = 0; w < a.words.size(); ++w)
      if (uint64_t both = a.words[w] & b.words[w]) return w * 64 + size_t(__builtin_ctzll(both));
    return NONE;
  }
  static size_t greatest(const Places& a, const Places& b) {
    for (size_t w = a.words.size(); w-- > 0;)
      if (uint64_t both = a.words[w] & b.words[w])
        return w * 64 + 63 - size_t(__builtin_clzll(both));
    return NONE;
  }

 private:
  size_t size = 0;
  std::vector<uint64_t> words;
};

}  // namespace

struct Plan {
  std::vector<Piece> pieces;
  std::vector<int> cutOf;  // per tag 1..2G: the cut it stands at; -1 when not in this chain
  Count shortest = 0;      // the lengths of its matches lie in [shortest, longest]
  Count longest = 0;
};

class Matcher {
 public:
  int groups = 0;
  std::vector<ByteSet> tables;
  std::vector<Plan> plans;
  ByteSet word = {};  // the word bytes, for the word edges
};

namespace {

// The bitmaps of the calls, kept from call to call (matching runs on one thread, as the
// engine's groups do): a text of 16 MB needs a dozen bitmaps of 2 MB, and fresh ones cost
// their pages at every call. The places of each set's bytes and of each word edge are found
// once per text for every chain.
struct Scratch {
  std::vector<Places> forward, backward;  // per cut of the chain being matched
  Places current, next;                   // stepBySmallCounts
  std::vector<Places> byteMaps;           // per set, once asked: bytesOf
  Places edgeMaps[WORD_END + 1];          // per word edge, once asked: holding

  // Ready for a text of n bytes and a matcher of `sets` sets: no map known yet, and the
  // memory of a much longer text given back.
  void start(size_t n, size_t sets) {
    const size_t most = std::max<size_t>(n / 16, 1 << 14);  // words: four times the need
    for (std::vector<Places>* all : {&forward, &backward, &byteMaps})
      for (Places& p : *all) p.trim(most);
    for (Places* p : {&current, &next}) p->trim(most);
    for (Places& p : edgeMaps) p.trim(most);
    if (byteMaps.size() < sets) byteMaps.resize(sets);
  }
};

Scratch& scratch() {
  static Scratch kept;
  return kept;
}

// One chain on one text: reachability of the cuts, with the cuts fixed so far.
class ChainCall {
 public:
  ChainCall(const Matcher& m, const Plan& plan, const unsigned char* text, size_t n)
      : m(m),
        plan(plan),
        text(text),
        n(n),
        fixed(plan.pieces.size() + 1, NONE),
        forward(scratch().forward),
        backward(scratch().backward),
        forwardKnown(plan.pieces.size() + 1, false),
        backwardKnown(plan.pieces.size() + 1, false),
        byteMaps(scratch().byteMaps),
        edgeMaps(scratch().edgeMaps) {
    if (forward.size() < plan.pieces.size() + 1) forward.resize(plan.pieces.size() + 1);
    if (backward.size() < plan.pieces.size() + 1) backward.resize(plan.pieces.size() + 1);
  }

  // The places of each tag of the best way (NONE for the groups not in the chain); false when
  // the chain does not match.
  bool match(std::vector<size_t>& at) {
    const size_t cuts = plan.pieces.size();
    if (Count(n) < plan.shortest || Count(n) > plan.longest) return false;
    fixed[0] = 0;
    fixed[cuts] = n;
    forward[0].clear(n);
    forward[0].add(0);
    forwardKnown[0] = true;
    backward[cuts].clear(n);
    backward[cuts].add(n);
    backwardKnown[cuts] = true;
    for (int g = 1; g <= m.groups; ++g) {
      const int open = plan.cutOf[size_t(2 * g - 1)];
      if (open < 0) continue;
      if (!place(size_t(open), true)) return false;
      if (!place(size_t(plan.cutOf[size_t(2 * g)]), false)) return false;
    }
    // Without a group, or with the groups' cuts at the edges of the text only, nothing has
    // checked the chain yet.
    if (!checked) {
      reach(cuts);
      if (Places::least(forward[cuts], backward[cuts]) == NONE) return false;
    }
    at.assign(size_t(2 * m.groups) + 1, NONE);
    for (int tag = 1; tag <= 2 * m.groups; ++tag)
      if (plan.cutOf[size_t(tag)] >= 0) at[size_t(tag)] = fixed[size_t(plan.cutOf[size_t(tag)])];
    return true;
  }

 private:
  // Fixes cut c at the least (or greatest) place that leaves a way.
  bool place(size_t c, bool leastPlace) {
    if (fixed[c] != NONE) return true;
    reach(c);
    const size_t q = leastPlace ? Places::least(forward[c], backward[c])
                                : Places::greatest(forward[c], backward[c]);
    if (q == NONE) return false;
    fixed[c] = q;
    checked = true;
    forward[c].only(q);
    backward[c].only(q);
    // What lies beyond the cut on the other side depended on it.
    for (size_t i = c + 1; i < forwardKnown.size(); ++i) forwardKnown[i] = false;
    for (size_t i = 0; i < c; ++i) backwardKnown[i] = false;
    return true;
  }

  // forward[c]: the places cut c can take after the pieces before it; backward[c]: those from
  // which the pieces after it reach the end; each from the nearest cut still known.
  void reach(size_t c) {
    size_t i = c;
    while (!forwardKnown[i]) --i;
    for (; i < c; ++i) {
      step(plan.pieces[i], forward[i], forward[i + 1], true);
      if (fixed[i + 1] != NONE) forward[i + 1].only(fixed[i + 1]);
      forwardKnown[i + 1] = true;
    }
    size_t j = c;
    while (!backwardKnown[j]) ++j;
    for (; j > c; --j) {
      step(plan.pieces[j - 1], backward[j], backward[j - 1], false);
      if (fixed[j - 1] != NONE) backward[j - 1].only(fixed[j - 1]);
      backwardKnown[j - 1] = true;
    }
  }

  // to: the places at the other side of the piece from a place of `from`, forward (y with
  // text[x, y) in the piece for some x in from) or backward (x for some y in from).
  //
  // Forward, for the alignment r = y mod p, `bad` is the last place before y whose byte breaks
  // the pattern aligned to end at y: the piece can span at most y - bad - 1 bytes there. For
  // each interval [lo, hi] of the counts the starts lie in [y - min(that, hi p), y - lo p], in
  // steps of p; both ends only grow with y, so the greatest start in `from` below the upper
  // end is kept per alignment and interval as y goes. Backward is the same the other way round.
  void step(const Piece& piece, const Places& from, Places& to, bool forwardWay) {
    to.clear(n);
    if (piece.assertion >= 0) {
      to.add(from);
      to.keep(holding(piece.assertion));
      return;
    }
    const size_t p = piece.pattern.size();
    const size_t k = piece.counts.size();
    std::vector<const bool*> phase(p);
    for (size_t j = 0; j < p; ++j) phase[j] = m.tables[size_t(piece.pattern[j])].has;
    if (p == 1 && piece.counts.back().hi <= SMALL_COUNT)
      return stepBySmallCounts(piece, from, to, forwardWay);
    if (p == 1) return stepOfOneSet(piece, from, to, forwardWay);
    std::vector<ptrdiff_t> bad(p, forwardWay ? -1 : ptrdiff_t(n));
    std::vector<ptrdiff_t> next(p * k), best(p * k, -1);
    for (size_t r = 0; r < p; ++r)
      for (size_t s = 0; s < k; ++s) {
        ptrdiff_t first = ptrdiff_t(r);
        if (!forwardWay) first = r > n ? -1 : ptrdiff_t(r + (n - r) / p * p);
        next[r * k + s] = first;
      }
    const ptrdiff_t end = ptrdiff_t(n);
    // The alignment r = y mod p and the periods that fit, (y or n - y) / p, kept as y moves.
    size_t r = forwardWay ? 0 : n % p;
    size_t periods = 0, part = 0;
    for (size_t step = 0; step <= n; ++step) {
      const size_t y = forwardWay ? step : n - step;  // the place decided
      if (step > 0) {
        if (forwardWay)
          r = r + 1 == p ? 0 : r + 1;
        else
          r = r == 0 ? p - 1 : r - 1;
        if (++part == p) {
          part = 0;
          ++periods;
        }
      }
      ptrdiff_t& b = bad[r];
      size_t room;  // the most bytes the piece can span from (to) y
      if (forwardWay) {
        for (size_t j = p; j-- > 0;) {
          const ptrdiff_t i = ptrdiff_t(y) - ptrdiff_t(p) + ptrdiff_t(j);
          if (i < 0) break;
          if (!phase[j][text[i]]) {
            b = i;
            break;
          }
        }
        room = size_t(ptrdiff_t(y) - b - 1);
      } else {
        for (size_t j = 0; j < p; ++j) {
          const ptrdiff_t i = ptrdiff_t(y) + ptrdiff_t(j);
          if (i >= end) break;
          if (!phase[j][text[i]]) {
            b = i;
            break;
          }
        }
        room = size_t(b - ptrdiff_t(y));
      }
      bool reached = false;
      for (size_t s = 0; s < k && !reached; ++s) {
        const Interval& in = piece.counts[s];
        if (in.lo > periods) continue;
        ptrdiff_t& at = next[r * k + s];
        ptrdiff_t& found = best[r * k + s];
        size_t span = room;
        if (in.hi <= periods) span = std::min(span, size_t(in.hi) * p);
        if (forwardWay) {
          const ptrdiff_t upper = ptrdiff_t(y - size_t(in.lo) * p);
          for (; at <= upper; at += ptrdiff_t(p))
            if (from.has(size_t(at))) found = at;
          reached = found >= 0 && size_t(found) + span >= y;
        } else {
          const ptrdiff_t lower = ptrdiff_t(y + size_t(in.lo) * p);
          for (; at >= lower; at -= ptrdiff_t(p))
            if (from.has(size_t(at))) found = at;
          reached = found >= 0 && size_t(found) <= y + span;
        }
      }
      if (reached) to.add(y);
    }
  }

  // step for a piece of one set a few times at most (" ", "\\d{1,3}"): a count of k is k
  // shifts of the places by one, each keeping those whose byte is in the set, a word at a
  // time (a piece stepped run by run would take a step per run of the set, a space of
  // prose).
  void stepBySmallCounts(const Piece& piece, const Places& from, Places& to, bool forwardWay) {
    const Places& in = bytesOf(piece.pattern[0]);
    const Count most = piece.counts.back().hi;
    if (most == 1 && piece.counts[0].lo == 1) {  // one byte of the set (" "): one shift
      to.shifted(from, in, forwardWay);
      return;
    }
    Places& current = scratch().current;
    Places& next = scratch().next;
    current = from;
    next.clear(n);
    for (const Interval& i : piece.counts)
      if (i.lo == 0) to.add(from);
    for (Count k = 1; k <= most; ++k) {
      next.shifted(current, in, forwardWay);
      std::swap(current, next);
      for (const Interval& i : piece.counts)
        if (i.lo <= k && k <= i.hi) {
          to.add(current);
          break;
        }
    }
  }

  // The places where a word edge of that kind holds, found once per text.
  const Places& holding(int kind) {
    Places& map = edgeMaps[size_t(kind)];
    if (map.ready()) return map;
    map.clear(n);
    auto side = [&](size_t i) { return m.word.has[text[i]] ? int(WORD) : int(OTHER); };
    for (size_t q = 0; q <= n; ++q)
      if (assertionHolds(kind, q == 0 ? int(EDGE) : side(q - 1), q == n ? int(EDGE) : side(q)))
        map.add(q);
    return map;
  }

  // The places whose byte is in the set, found once per text.
  const Places& bytesOf(int set) {
    Places& map = byteMaps[size_t(set)];
    if (!map.ready()) map.ofBytes(text, n, m.tables[size_t(set)].has);
    return map;
  }

  // step for a piece of one set, the common case, by runs: the text falls into segments
  // [a, b], a run of bytes of the set text[a, b) with b = n or a byte outside it, and every
  // place lies in one of them. Places u..v of `from` in one segment reach forward
  // [u + lo, min(v + hi, b)] and backward [max(u - hi, a), v - lo], for each interval [lo, hi]
  // of the counts with lo >= 1; a count of 0 leaves every place where it is. Places in empty
  // segments (a byte outside the set on both sides) reach nothing else and are skipped in
  // one scan of the text.
  void stepOfOneSet(const Piece& piece, const Places& from, Places& to, bool forwardWay) {
    Counts counts = piece.counts;
    if (counts[0].lo == 0) {
      to.add(from);
      if (counts[0].hi == 0)
        counts.erase(counts.begin());
      else
        counts[0].lo = 1;
    }
    if (counts.empty()) return;
    // Both ends of the places reached only grow, so each interval fills on from where it
    // last filled.
    std::vector<size_t> filled(counts.size(), 0);
    std::vector<bool> any(counts.size(), false);
    auto fill = [&](size_t s, size_t low, size_t high) {
      if (any[s]) low = std::max(low, filled[s] + 1);
      if (low > high) return;
      to.fill(low, high);
      filled[s] = high;
      any[s] = true;
    };
    // The scans of the text, a word of places at a time.
    const Places& bytes = bytesOf(piece.pattern[0]);
    auto nextOfSet = [&](size_t i) {  // the first byte of the set at or after i, or n
      const size_t at = bytes.nextFrom(i);
      return at == NONE ? n : at;
    };
    auto nextOutside = [&](size_t i) { return bytes.runEnd(i); };  // or n
    auto startOfRun = [&](size_t i) { return bytes.runStart(i); };
    size_t segA = 1, segB = 0;  // the last segment found (none yet)
    size_t nextIn = 0;          // a byte of the set at or after the places seen, or n
    bool nextKnown = false;
    for (size_t first = from.nextFrom(0); first != NONE;) {
      const size_t end = from.runEnd(first);  // the run of places [first, end)
      size_t after = end;                     // the places of `from` before it are done
      for (size_t u = first; u < end;) {
        if (u < segA || u > segB) {
          const bool left = u > 0 && bytes.has(u - 1), right = u < n && bytes.has(u);
          if (!left && !right) {
            // An empty segment: on to the next byte of the set (the start of a segment),
            // found once for all the places before it. None: nothing more is reached.
            if (!nextKnown || u > nextIn) {
              nextKnown = true;
              nextIn = nextOfSet(u);
            }
            if (nextIn >= n) return;
            u = nextIn;
            if (u >= end) {
              // The places of `from` before nextIn lie in empty segments too.
              after = nextIn;
              break;
            }
          }
          segA = startOfRun(u);
          segB = nextOutside(u);
        }
        const size_t v = std::min(end - 1, segB);  // the places u..v share the segment
        for (size_t s = 0; s < counts.size(); ++s) {
          const Interval& i = counts[s];
          if (forwardWay) {
            if (i.lo > Count(segB - u)) continue;
            const size_t high = i.hi >= Count(segB - v) ? segB : v + size_t(i.hi);
            fill(s, u + size_t(i.lo), high);
          } else {
            if (i.lo > Count(v - segA)) continue;
            const size_t low = i.hi >= Count(u - segA) ? segA : u - size_t(i.hi);
            fill(s, low, v - size_t(i.lo));
          }
        }
        u = v + 1;
      }
      first = from.nextFrom(after);
    }
  }

  const Matcher& m;
  const Plan& plan;
  const unsigned char* text;
  size_t n;
  std::vector<size_t> fixed;     // per cut: its place once fixed
  bool checked = false;          // some cut was fixed from a way that matches
  std::vector<Places>& forward;  // per cut (and more, unused)
  std::vector<Places>& backward;
  std::vector<bool> forwardKnown, backwardKnown;  // per cut: whether it is up to date
  std::vector<Places>& byteMaps;                  // per set, once asked: bytesOf
  Places (&edgeMaps)[WORD_END + 1];               // per word edge, once asked: holding
};

// Whether the groups of a are better than those of b by the library's rule: in group order,
// the earlier start, then the longer; a group not taken part counts as starting at the end,
// behind one that matched empty there.
bool better(const std::vector<size_t>& a, const std::vector<size_t>& b, int groups) {
  for (int g = 1; g <= groups; ++g) {
    const size_t as = a[size_t(2 * g - 1)], bs = b[size_t(2 * g - 1)];
    const bool am = as != NONE, bm = bs != NONE;
    if (am != bm) return am;
    if (!am) continue;
    if (as != bs) return as < bs;
    const size_t ae = a[size_t(2 * g)], be = b[size_t(2 * g)];
    if (ae != be) return ae > be;
  }
  return false;
}

}  // namespace

std::shared_ptr<const Matcher> build(const std::vector<Node>& tree, int root,
                                     const std::vector<ByteSet>& sets, int groups,
                                     const ByteSet* word) {
  auto matcher = std::make_shared<Matcher>();
  matcher->groups = groups;
  if (word != nullptr) matcher->word = *word;
  Converter converter(tree, sets, matcher->tables, word != nullptr);
  std::vector<Chain> chains;
  if (!converter.convert(root, chains) || chains.empty()) return nullptr;
  for (const Chain& chain : chains) {
    Plan plan;
    plan.cutOf.assign(size_t(2 * groups) + 1, -1);
    for (const Item& item : chain) {
      if (item.tag == 0) {
        plan.pieces.push_back(item.piece);
      } else {
        if (item.tag > 2 * groups) return nullptr;
        plan.cutOf[size_t(item.tag)] = int(plan.pieces.size());
      }
    }
    for (const Piece& piece : plan.pieces) {
      const Count p = piece.pattern.size();
      const Count lo = piece.counts.front().lo, hi = piece.counts.back().hi;
      plan.shortest = plus(plan.shortest, lo > INF / p ? INF : lo * p);
      plan.longest = plus(plan.longest, hi > INF / p ? INF : hi * p);
    }
    matcher->plans.push_back(plan);
  }
  size_t steps = 0;
  for (const Plan& plan : matcher->plans) {
    size_t tags = 0, perPass = 0;
    for (size_t tag = 1; tag < plan.cutOf.size(); ++tag) tags += plan.cutOf[tag] >= 0;
    for (const Piece& piece : plan.pieces) perPass += piece.pattern.size() + piece.counts.size();
    steps += (tags + 1) * perPass;
  }
  if (steps > MAX_STEPS_PER_BYTE) return nullptr;
  return matcher;
}

bool match(const Matcher& matcher, const unsigned char* text, size_t n, std::vector<Span>& groups) {
  groups.clear();
  bool found = false;
  std::vector<size_t> best, at;
  scratch().start(n, matcher.tables.size());
  for (const Plan& plan : matcher.plans) {
    ChainCall call(matcher, plan, text, n);
    if (!call.match(at)) continue;
    if (!found || better(at, best, matcher.groups)) best = at;
    found = true;
  }
  if (!found) return false;
  for (int g = 1; g <= matcher.groups; ++g) {
    const size_t s = best[size_t(2 * g - 1)];
    if (s == NONE)
      groups.push_back(Span{0, 0, false});
    else
      groups.push_back(Span{s, best[size_t(2 * g)]});
  }
  return true;
}

}  // namespace runs
}  // namespace automaton
