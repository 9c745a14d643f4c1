// StdStringTest.cpp - the checking functions over zero-terminated texts.
#include "base/StdString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "AssertTrap.h"

namespace {

// Tests the text functions on good input first, then the folding and length limits of the
// comparisons, and finally the checks that null or otherwise bad arguments trip. The searches
// return a pointer into the searched text, or null. The comparisons return 0 for a match, and so
// does stringStartsWithNoCase, while stringEqualNoCase returns true for one.
TEST(StdStringTest, LengthsAndSearches) {
  EXPECT_EQ(stringLength(""), 0);
  EXPECT_EQ(stringLength("abc"), 3);
  const char* hay = "find the needle here";
  EXPECT_EQ(stringFind(hay, "needle"), hay + 9);
  EXPECT_EQ(stringFind(hay, "absent"), nullptr);
  EXPECT_EQ(stringFindChar(hay, 'n'), hay + 2);
  EXPECT_EQ(stringFindChar(hay, 'z'), nullptr);
  const uint16_t wide[] = {'a', 0x20AC, 'b', 0};
  EXPECT_EQ(wideStringLength(wide), 3);
  EXPECT_EQ(wideStringLength(nullptr), 0);
}

TEST(StdStringTest, CopyNPadsWithZeros) {
  char buf[6];
  // The filler shows which bytes are written. The first call writes "ab" and three zeros, leaving
  // byte 5 alone. The second writes exactly three bytes and no terminator; the zeros behind "abc"
  // are left from the first call.
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(stringCopyN(buf, "ab", 5), buf);
  EXPECT_EQ(std::string(buf, 6), std::string("ab\0\0\0#", 6));
  stringCopyN(buf, "abcdefgh", 3);
  EXPECT_EQ(std::string(buf, 6), std::string("abc\0\0#", 6));
}

TEST(StdStringTest, CaseInsensitiveComparisons) {
  struct Case {
    const char* a;
    const char* b;
    int n;
    bool equal;
  };
  // The limit n may exceed the texts: "abc" against itself with 10 stops at the shared terminator,
  // while "ab" and "abc" differ at the third byte. '[' and '{' are 32 apart, just like the two
  // cases of a letter, but must not match.
  const Case cases[] = {
      {"abc", "ABD", 2, true},  {"abc", "ABD", 3, false}, {"ab", "abc", 3, false},
      {"abc", "abc", 10, true}, {"x", "y", 0, true},      {"", "", 1, true},
      {"a[", "A{", 2, false},  // only letters fold
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stringCompareNoCaseN(c.a, c.b, c.n) == 0, c.equal)
        << c.a << " / " << c.b << " / " << c.n;
  }
  EXPECT_EQ(stringStartsWithNoCase("ABCdef", "abc"), 0);
  EXPECT_NE(stringStartsWithNoCase("ab", "abc"), 0);
  EXPECT_EQ(stringStartsWithNoCase("anything", ""), 0);

  EXPECT_EQ(stringCompareNoCase("Hello", "hELLO"), 0);
  EXPECT_LT(stringCompareNoCase("apple", "Banana"), 0);
  EXPECT_GT(stringCompareNoCase("b", "A"), 0);
  EXPECT_TRUE(stringEqualNoCase("MixedCase", "mixedcase"));
  EXPECT_FALSE(stringEqualNoCase("abc", "abd"));
  // The third argument replaces a null first text, the fourth a null second one. So "x" meets "X"
  // and matches, and "a" meets "b" and does not.
  EXPECT_EQ(stringCompareNoCaseOr(nullptr, "X", "x", "unused"), 0);
  EXPECT_NE(stringCompareNoCaseOr("a", nullptr, "unused", "b"), 0);
}

TEST(StdStringTest, NullArgumentsRaiseTheirChecks) {
  const char* none = nullptr;
  char buf[4] = "abc";
  struct Case {
    std::function<void()> call;
    std::vector<std::string> expressions;
  };
  // A failed check does not stop the ones after it. With two nulls stringFind raises three, the
  // last because the two pointers are equal.
  const Case cases[] = {
      {[&] { EXPECT_EQ(stringLength(none), 0); }, {"str != NULL"}},
      {[&] { stringCompareNoCase(none, none); }, {"str1!=NULL", "str2!=NULL"}},
      {[&] { EXPECT_EQ(stringCompareNoCaseN(none, "a", -1), 0); }, {"str1!=NULL", "l>=0"}},
      {[&] { stringStartsWithNoCase("a", none); }, {"str2!=NULL"}},
      {[&] { stringEqualNoCase(none, "a"); }, {"str1!=NULL"}},
      {[&] { EXPECT_EQ(stringFind(none, none), nullptr); },
       {"haystack!=NULL", "needle!=NULL", "haystack != needle"}},
      {[&] { stringFind(buf, buf); }, {"haystack != needle"}},
      {[&] { EXPECT_EQ(stringCopyN(nullptr, none, 2), nullptr); }, {"dest != NULL", "src != NULL"}},
      {[&] { EXPECT_EQ(stringFindChar(none, 'a'), nullptr); }, {"str != NULL"}},
  };
  for (const Case& c : cases) {
    // A new trap for each case starts with an empty record, and the stored lambda delays the call
    // until the trap is in place.
    AssertTrap trap;
    c.call();
    EXPECT_EQ(trap.expressions(), c.expressions);
  }
  EXPECT_STREQ(buf, "abc");
}

}  // namespace
