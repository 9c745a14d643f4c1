// ExcerptTest.cpp - the ends of a long text never split a UTF-8 character.
#include "base/Excerpt.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ExcerptTest, HeadAndTailStopAtCharacterBoundaries) {
  struct {
    const char* text;
    size_t maxBytes;
    size_t head;  // excerptHeadLength
    size_t tail;  // excerptTailStart
  } cases[] = {
      {"abcdef", 10, 6, 0},                   // short: all of it
      {"abcdef", 3, 3, 3},                    // ASCII: exactly maxBytes
      {"a\xC3\xA9z", 2, 1, 3},                // "é" would be split at both ends
      {"a\xC3\xA9z", 3, 3, 1},                // it fits
      {"\xE6\x97\xA5\xE6\x9C\xAC", 4, 3, 3},  // two CJK characters: one each way
      {"\xF0\x9F\x98\x80x", 3, 0, 4},         // a four-byte emoji does not fit in three
      {"\xA9\xA9\xA9\xA9", 2, 2, 2},          // stray continuation bytes count one by one
      {"ab\xC3", 2, 2, 1},                    // a lead byte without its continuation
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const size_t length = std::string(c.text).size();
    EXPECT_EQ(excerptHeadLength(c.text, length, c.maxBytes), c.head);
    EXPECT_EQ(excerptTailStart(c.text, length, c.maxBytes), c.tail);
  }
}

TEST(ExcerptTest, PrintableExcerptForDebugLines) {
  EXPECT_EQ(printableExcerpt(nullptr, 10), "");
  EXPECT_EQ(printableExcerpt("Bug\tlink", 63), "Bug?link");
  EXPECT_EQ(printableExcerpt("Z\xC3\xBCrich search", 2), "Z...");
  EXPECT_EQ(printableExcerpt("Z\xC3\xBCrich search", 3), "Z\xC3\xBC...");
}

}  // namespace
