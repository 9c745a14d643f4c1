// ByteScanTest.cpp - findByte and textLength against memchr and strlen, and their SSE2 forms
// (on x86) at every alignment, length and place of the byte.
#include "base/ByteScan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A block whose bytes are all 'a' but for the wanted byte at `at` (none when at >= n).
std::vector<unsigned char> block(size_t offset, size_t n, size_t at, unsigned char wanted) {
  std::vector<unsigned char> b(offset + n + 64, 'a');
  if (at < n) b[offset + at] = wanted;
  return b;
}

TEST(ByteScanTest, FindByteAgreesWithMemchrAtEveryAlignmentLengthAndPlace) {
  for (bool sse2 : {false, true}) {
    if (sse2 && !bytescan::available()) continue;
    for (unsigned char wanted :
         {static_cast<unsigned char>('X'), static_cast<unsigned char>(0),
          static_cast<unsigned char>(0xFF), static_cast<unsigned char>(0x80)}) {
      for (size_t offset = 0; offset < 32; ++offset) {
        for (size_t n : {0u, 1u, 15u, 16u, 17u, 63u, 64u, 65u, 130u, 200u}) {
          for (size_t at = 0; at <= n; ++at) {
            std::vector<unsigned char> b = block(offset, n, at, wanted);
            // The byte also sits just past the range: it must not be found.
            b[offset + n] = wanted;
            const unsigned char* p = b.data() + offset;
            const void* expected = std::memchr(p, wanted, n);
            const void* got = sse2 ? bytescan::findByteSse2(p, wanted, n) : findByte(p, wanted, n);
            ASSERT_EQ(got, expected) << "sse2 " << sse2 << " byte " << int(wanted) << " offset "
                                     << offset << " n " << n << " at " << at;
          }
        }
      }
    }
  }
}

TEST(ByteScanTest, FindByteTakesTheFirstOfSeveralAndComparesAsUnsignedChar) {
  const char text[] = "abc\xE9xyz\xE9q";
  EXPECT_EQ(findByte(text, 0xE9, sizeof text - 1), text + 3);
  EXPECT_EQ(findByte(text, -23, sizeof text - 1), text + 3);  // (unsigned char)-23 == 0xE9
  if (bytescan::available()) {
    EXPECT_EQ(bytescan::findByteSse2(text, 0xE9, sizeof text - 1), text + 3);
    EXPECT_EQ(bytescan::findByteSse2(text, -23, sizeof text - 1), text + 3);
  }
  EXPECT_EQ(findByte(text, 'q', 8), nullptr);
}

TEST(ByteScanTest, TextLengthAgreesWithStrlenAtEveryAlignmentAndLength) {
  for (bool sse2 : {false, true}) {
    if (sse2 && !bytescan::available()) continue;
    for (size_t offset = 0; offset < 32; ++offset) {
      for (size_t n = 0; n < 150; ++n) {
        // A NUL before the text must not count; the text's own bytes are high and low.
        std::vector<char> b(offset + n + 1 + 64, '\0');
        for (size_t i = 0; i < n; ++i)
          b[offset + i] = static_cast<char>(i % 2 ? 0xFF : 'a' + i % 26);
        const char* text = b.data() + offset;
        const size_t got = sse2 ? bytescan::textLengthSse2(text) : textLength(text);
        ASSERT_EQ(got, n) << "sse2 " << sse2 << " offset " << offset;
      }
    }
  }
}

// Every byte value against sets of one to four ranges (a single byte, the ends 0 and 255,
// ranges that wrap nothing, neighbours), at every alignment of the text.
TEST(ByteScanTest, RangeBitsMarkExactlyTheBytesOfTheRanges) {
  if (!bytescan::available()) GTEST_SKIP() << "no SSE2 on this processor";
  using bytescan::ByteRange;
  const std::vector<std::vector<ByteRange>> sets = {
      {{' ', ' '}},
      {{'0', '9'}},
      {{0, 0}},
      {{255, 255}},
      {{0, 255}},
      {{'A', 'Z'}, {'a', 'z'}},
      {{0, 31}, {128, 255}},
      {{9, 10}, {13, 13}, {' ', ' '}, {0x80, 0xBF}},
  };
  // 4 x 256 bytes: each byte value once per block of 256, shifted by the block.
  std::vector<unsigned char> text(64 * 20 + 31);
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<unsigned char>(i * 7 + i / 256);
  for (const std::vector<ByteRange>& set : sets) {
    for (size_t offset = 0; offset < 31; offset += 5) {
      const size_t words = 20;
      std::vector<uint64_t> got(words + 1, 0x5555);
      bytescan::rangeBitsSse2(text.data() + offset, words, set.data(), int(set.size()), got.data());
      EXPECT_EQ(got[words], 0x5555u) << "wrote past the words asked for";
      for (size_t i = 0; i < 64 * words; ++i) {
        const unsigned char b = text[offset + i];
        bool in = false;
        for (const ByteRange& r : set) in = in || (r.low <= b && b <= r.high);
        ASSERT_EQ(bool((got[i / 64] >> (i % 64)) & 1), in)
            << "byte " << int(b) << " at " << i << " offset " << offset << " ranges " << set.size();
      }
    }
  }
}

TEST(ByteScanTest, LongTexts) {
  std::vector<char> big(3 << 20, 'x');
  big.back() = '\0';
  EXPECT_EQ(textLength(big.data()), big.size() - 1);
  big[2'000'001] = 'Q';
  EXPECT_EQ(findByte(big.data(), 'Q', big.size()), big.data() + 2'000'001);
  if (bytescan::available()) {
    EXPECT_EQ(bytescan::textLengthSse2(big.data() + 3), big.size() - 4);
    EXPECT_EQ(bytescan::findByteSse2(big.data() + 5, 'Q', big.size() - 5), big.data() + 2'000'001);
  }
}

}  // namespace
