// ByteScan.cpp - strlen and memchr 16 bytes at a time with SSE2 on x86, the C library's
// elsewhere.
#include "base/ByteScan.h"

#include <cstdint>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#define ZIRROW_BYTESCAN_SSE2 1
#include <emmintrin.h>
#endif

namespace bytescan {

#if ZIRROW_BYTESCAN_SSE2

bool available() {
#if defined(__x86_64__)
  return true;  // every x86-64 processor has SSE2
#else
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") != 0;
  }();
  return has;
#endif
}

// The places among the 16 bytes at q that hold the wanted byte, as a bit mask.
__attribute__((target("sse2"))) inline unsigned matchesAt(const unsigned char* q, __m128i wanted) {
  return static_cast<unsigned>(_mm_movemask_epi8(
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), wanted)));
}

// Reads only bytes inside [p, p + n), 16 at a time from p on (the navigation calls it for
// short distances too, from any place: no byte-by-byte lead-in to an aligned address); the
// last part of a range of 16 bytes or more is read as the range's last 16 bytes.
__attribute__((target("sse2"))) const void* findByteSse2(const void* p, int c, size_t n) {
  const unsigned char* s = static_cast<const unsigned char*>(p);
  const unsigned char byte = static_cast<unsigned char>(c);
  if (n < 16) {
    for (size_t i = 0; i < n; ++i)
      if (s[i] == byte) return s + i;
    return nullptr;
  }
  const unsigned char* const end = s + n;
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(byte));
  unsigned mask = matchesAt(s, wanted);
  if (mask != 0) return s + __builtin_ctz(mask);
  s += 16;
  while (end - s >= 64) {
    const __m128i* v = reinterpret_cast<const __m128i*>(s);
    __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(v), wanted);
    __m128i b = _mm_cmpeq_epi8(_mm_loadu_si128(v + 1), wanted);
    __m128i d = _mm_cmpeq_epi8(_mm_loadu_si128(v + 2), wanted);
    __m128i e = _mm_cmpeq_epi8(_mm_loadu_si128(v + 3), wanted);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(d, e))) != 0) break;
    s += 64;
  }
  while (end - s >= 16) {
    mask = matchesAt(s, wanted);
    if (mask != 0) return s + __builtin_ctz(mask);
    s += 16;
  }
  if (s == end) return nullptr;
  // The last 16 bytes: those before s were read already and hold no wanted byte.
  mask = matchesAt(end - 16, wanted);
  return mask != 0 ? end - 16 + __builtin_ctz(mask) : nullptr;
}

// Aligned 16-byte reads: the block that holds the NUL may go on past the text's end, but an
// aligned block never crosses into another page, so no read can fault. The sanitizer is told
// so, as it is for the C library's own strlen.
__attribute__((target("sse2"), no_sanitize_address)) size_t textLengthSse2(const char* text) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(text);
  const char* s = reinterpret_cast<const char*>(start & ~uintptr_t(15));
  const __m128i zero = _mm_setzero_si128();
  // The first block: the bytes before text are masked off.
  unsigned mask = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(s)), zero)));
  mask &= ~0u << (start & 15);
  while (mask == 0) {
    s += 16;
    mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(s)), zero)));
  }
  return size_t(s + __builtin_ctz(mask) - text);
}

// Each range [low, high] as an unsigned comparison: byte - low <= high - low, read as
// max(byte - low, high - low) == high - low.
__attribute__((target("sse2"))) void rangeBitsSse2(const unsigned char* text, size_t words,
                                                   const ByteRange* ranges, int count,
                                                   uint64_t* out) {
  constexpr int MOST = 8;
  __m128i low[MOST], width[MOST];
  if (count > MOST) count = MOST;
  for (int r = 0; r < count; ++r) {
    low[r] = _mm_set1_epi8(static_cast<char>(ranges[r].low));
    width[r] = _mm_set1_epi8(static_cast<char>(ranges[r].high - ranges[r].low));
  }
  for (size_t w = 0; w < words; ++w) {
    uint64_t bits = 0;
    for (unsigned part = 0; part < 4; ++part) {
      const __m128i v =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 64 * w + 16 * part));
      __m128i in = _mm_setzero_si128();
      for (int r = 0; r < count; ++r) {
        const __m128i d = _mm_sub_epi8(v, low[r]);
        in = _mm_or_si128(in, _mm_cmpeq_epi8(_mm_max_epu8(d, width[r]), width[r]));
      }
      bits |= uint64_t(static_cast<unsigned>(_mm_movemask_epi8(in))) << (16 * part);
    }
    out[w] = bits;
  }
}

#else

bool available() { return false; }
const void* findByteSse2(const void* p, int c, size_t n) { return std::memchr(p, c, n); }
size_t textLengthSse2(const char* text) { return std::strlen(text); }

void rangeBitsSse2(const unsigned char* text, size_t words, const ByteRange* ranges, int count,
                   uint64_t* out) {
  for (size_t w = 0; w < words; ++w) {
    uint64_t bits = 0;
    for (unsigned j = 0; j < 64; ++j) {
      const unsigned char b = text[64 * w + j];
      for (int r = 0; r < count; ++r)
        if (ranges[r].low <= b && b <= ranges[r].high) bits |= uint64_t(1) << j;
    }
    out[w] = bits;
  }
}

#endif

}  // namespace bytescan

#if ZIRROW_BYTESCAN_SSE2 && defined(__i386__)

const void* findByte(const void* p, int c, size_t n) {
  return bytescan::available() ? bytescan::findByteSse2(p, c, n) : std::memchr(p, c, n);
}

size_t textLength(const char* text) {
  return bytescan::available() ? bytescan::textLengthSse2(text) : std::strlen(text);
}

#else

const void* findByte(const void* p, int c, size_t n) { return std::memchr(p, c, n); }
size_t textLength(const char* text) { return std::strlen(text); }

#endif
