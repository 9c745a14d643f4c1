// FormatTest.cpp - the framework's own printf-style formatter, bounded writes included.
#include "base/Format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Returns the text and checks that the returned count equals its length. A cut result would fail
// that check, because the count is that of the uncut text, so expected results must stay under 256
// characters.
template <typename... Args>
std::string format(const char* f, Args... args) {
  char buf[256];
  int n = formatBoundedArgs(buf, sizeof buf, f, args...);
  EXPECT_EQ(n, static_cast<int>(std::strlen(buf))) << f;
  return buf;
}

TEST(FormatTest, ConversionsAgreeAcrossRuntimes) {
  const char* none = nullptr;
  // A null string reads as "(null)", which width pads and precision cuts like any other text.
  EXPECT_EQ(format("%s|%10s|%-8s|%.3s", none, none, none, none), "(null)|    (null)|(null)  |(nu");
  EXPECT_EQ(format("%02X %02x %08X", 10, 171, 0xDEADu), "0A ab 0000DEAD");
  EXPECT_EQ(format("%+d % d %-4d| %04d %.3d", 5, 5, 5, -5, 7), "+5  5 5   | -005 007");
  EXPECT_EQ(format("%#x %#o %o", 255, 8, 8), "0xff 010 10");
  EXPECT_EQ(format("%lld %llu %I64d", -9000000000LL, 18000000000ULL, 42LL),
            "-9000000000 18000000000 42");
  // The length modifier narrows the value: 70000 - 65536 = 4464 as a short, 257 - 256 = 1 as an
  // unsigned char.
  EXPECT_EQ(format("%ld %lu %hd %hhu", 7L, 8UL, 70000, 257), "7 8 4464 1");
  EXPECT_EQ(format("%*d|%-*d|%.*s", 4, 1, 3, 2, 2, "abc"), "   1|2  |ab");
  EXPECT_EQ(format("%5c|%-3c|", 'x', 'y'), "    x|y  |");
  // 0.25 is exact in binary, so one decimal is a tie, which goes to the even digit: 0.2.
  EXPECT_EQ(format("%f %.1f %e %E %g %G", 1.5, 0.25, 12345.678, 0.000123, 1e20, 1e-10),
            "1.500000 0.2 1.234568e+04 1.230000E-04 1e+20 1E-10");
  EXPECT_EQ(format("%p", static_cast<void*>(nullptr)), "0x0");
  EXPECT_EQ(format("%p", reinterpret_cast<void*>(0xABCD)), "0xabcd");
}

TEST(FormatTest, OddFormatsAreHarmless) {
  EXPECT_EQ(format("100%"), "100%");
  // Width is ignored for a percent sign; an unknown conversion and a lone final % are copied as
  // they stand.
  EXPECT_EQ(format("%%|%5%|%y|%"), "%|%|%y|%");
  EXPECT_EQ(format("%ls|%lc|", L"wide", L'w'), "||");  // wide arguments are skipped
  int target = 12345;
  EXPECT_EQ(format("ab%ncd", &target), "abcd");
  EXPECT_EQ(target, 12345);  // %n never writes
  char buf[8];
  EXPECT_EQ(formatBoundedArgs(buf, sizeof buf, nullptr), 0);
  EXPECT_STREQ(buf, "");
}

TEST(FormatTest, NeverWritesPastTheBuffer) {
  char buf[8];
  std::memset(buf, '#', sizeof buf);
  // The full text "abcdef-123" has 10 characters; size 5 leaves room for four and the NUL, so
  // buf[5] must keep its '#'.
  EXPECT_EQ(formatBoundedArgs(buf, 5, "%s-%d", "abcdef", 123), 10);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(buf[5], '#');
  EXPECT_EQ(formatBoundedArgs(buf, 0, "%s", "abc"), 3);
  EXPECT_EQ(buf[5], '#');
  // A null buffer only counts, whatever size is given.
  EXPECT_EQ(formatBoundedArgs(nullptr, 100, "%d", 12), 2);
  EXPECT_EQ(formatBoundedArgs(buf, 1, "xyz"), 3);
  EXPECT_STREQ(buf, "");

  std::string big(5000, 'z');  // longer than any internal scratch buffer
  char large[6000];
  EXPECT_EQ(formatBoundedArgs(large, sizeof large, "<%s>", big.c_str()), 5002);
  EXPECT_EQ(std::string(large), "<" + big + ">");
}

}  // namespace
