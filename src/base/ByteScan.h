// ByteScan.h - the whole-text scans of the navigation path: the length of a text and the
// next place of a byte, as strlen and memchr, fast in the 32-bit DLL too; the next place of a
// byte of a set; and the finder of the next place of one of a few bytes.
//
// The 32-bit build gets both from the C runtime of the system it runs on, and some of those
// (Wine's among them) walk byte by byte: on a 16 MB clipboard item that is 10-13 ms per scan,
// against about 1.5 ms with 16 bytes compared at a time. So on 32-bit x86 these use SSE2 when
// the processor has it; elsewhere they are the C library's own, which already are fast.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// The first place in [p, p + n) holding the byte c (as unsigned char), or null: std::memchr.
const void* findByte(const void* p, int c, size_t n);

// The number of bytes before the terminating NUL: std::strlen.
size_t textLength(const char* text);

// Whether [p, p + n) holds a byte b with in[b] set; eight bytes a step, one table each (no
// branch per byte). Inline: the callers' units are built for speed.
inline bool holdsByteOf(const unsigned char* p, size_t n, const bool in[256]) {
  size_t i = 0;
  bool present = false;
  for (; i + 8 <= n && !present; i += 8)
    present = in[p[i]] | in[p[i + 1]] | in[p[i + 2]] | in[p[i + 3]] | in[p[i + 4]] | in[p[i + 5]] |
              in[p[i + 6]] | in[p[i + 7]];
  for (; i < n && !present; ++i) present = in[p[i]];
  return present;
}

// Finds the next place of one of at most four bytes in text[0, n), each remembered until it
// is passed, so that a rare byte is not searched for again at every place of a common one.
class ByteFinder {
 public:
  ByteFinder(const unsigned char* text, size_t n) : text(text), n(n) {}
  // The bytes b with wanted[b] set, when they are at most two (else usable() is false).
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
    count = std::min(listed, MOST);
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
  static constexpr int MOST = 4;
  static constexpr size_t NOT_YET = size_t(-1);
  const unsigned char* text;
  size_t n;
  int count = 0;
  unsigned char bytes[MOST] = {0, 0, 0, 0};
  size_t known[MOST] = {NOT_YET, NOT_YET, NOT_YET, NOT_YET};
};

namespace bytescan {
// The SSE2 forms, built on every x86 target so that the native tests check them against the
// C library; false from available() where they are not built or the processor lacks SSE2.
bool available();
const void* findByteSse2(const void* p, int c, size_t n);
size_t textLengthSse2(const char* text);

// A range of byte values, both ends in it.
struct ByteRange {
  unsigned char low, high;
};

// The places of the bytes of a set of ranges, a bit each: bit j of out[w] is set when
// text[64 w + j] lies in one of ranges[0, count), for w < words (64 * words bytes are read).
// Sixteen bytes a step, one comparison per range; where SSE2 is not built (available() false)
// a byte at a time. The caller keeps count small (a few ranges).
void rangeBitsSse2(const unsigned char* text, size_t words, const ByteRange* ranges, int count,
                   uint64_t* out);
}  // namespace bytescan
