// RequiredBytes.h - the bytes every match must read, found on the NFA, and the finder of the
// next place of such a byte.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "base/ByteScan.h"
#include "engine/automaton/Program.h"

namespace automaton {

// Whether every way from nfa node `start` to acceptance reads a byte of `wanted`; `before`
// gets every byte some way can read before it. Assertions are taken as always holding, which
// only adds ways: the answer stays sound.
bool requires(const Nfa& nfa, const std::vector<ByteSet>& sets, int start, const bool* wanted,
              bool* before);

// Common bytes: a required one of these would stop the search too often to help.
bool common(int b);

// The bytes of which every match of seg[0] reads one, read backwards from its end (the
// first group's start), each with the bytes read before reaching it (Program::leads).
const std::vector<Program::Required>& leadsOf(Program& p);

// The rest of tag j's required byte when it has one, else the bytes it can start with
// (Program::startBytes) when they are few and it cannot match the empty text.
const Program::Required& requiredOrStartOf(Program& p, int j);

// Whether every match of the whole expression reads a byte of one of the expression's own
// sets (the smallest such set goes to p.set), for expressions without a single required byte.
bool requiredSetOf(Program& p);

// The required byte of the rest of tag j, if any: a rare one first, then the one before
// which the fewest bytes can stand.
const Program::Required& requiredOf(Program& p, int j);

// Finds the next place of one of at most two bytes, each remembered until it is passed, so
// that a rare byte is not searched for again at every place of a common one.
class ByteFinder {
 public:
  ByteFinder(const unsigned char* text, size_t n) : text(text), n(n) {}
  void look(const bool* wanted) {
    count = 0;
    for (int b = 0; b < 256; ++b) {
      if (!wanted[b]) continue;
      if (count == 2) {
        count = -1;  // too many to look for this way
        return;
      }
      bytes[count++] = static_cast<unsigned char>(b);
    }
  }
  // The same from a list of one to four bytes.
  void look(const unsigned char* list, int listed) {
    count = std::min(listed, 4);
    for (int i = 0; i < count; ++i) bytes[i] = list[i];
  }
  bool usable() const { return count >= 0; }
  // The first place at or after from holding a wanted byte; n when there is none.
  size_t next(size_t from) {
    size_t best = n;
    for (int i = 0; i < count; ++i) {
      if (known[i] == NOT_YET || (known[i] < from && known[i] != n)) {
        const void* hit = from < n ? findByte(text + from, bytes[i], n - from) : nullptr;
        known[i] = hit ? size_t(static_cast<const unsigned char*>(hit) - text) : n;
      }
      best = std::min(best, known[i]);
    }
    return best;
  }

 private:
  static constexpr size_t NOT_YET = size_t(-1);
  const unsigned char* text;
  size_t n;
  int count = 0;
  unsigned char bytes[4] = {0, 0, 0, 0};
  size_t known[4] = {NOT_YET, NOT_YET, NOT_YET, NOT_YET};
};

}  // namespace automaton
