// PathParserTest.cpp - splitting paths into elements.
#include "base/PathParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssertTrap.h"

namespace {

// Splits paths with PathParser and compares the complete element list, which elementsOf collects
// through getNumStrings and enumString. The split waits for the first such call, and so the
// virtual hooks of a subclass can take part; a split inside the base constructor could not reach
// them. Later calls reuse the finished elements.
std::vector<std::string> elementsOf(PathParser& parser) {
  std::vector<std::string> result;
  for (int i = 0; i < parser.getNumStrings(); i++) result.push_back(parser.enumString(i));
  return result;
}

TEST(PathParserTest, Splits) {
  struct Case {
    const char* path;
    const char* separators;
    bool unique;
    std::vector<std::string> expected;
  };
  // A run of separators yields no empty elements, and neither does one at the start or the end.
  // With unique set, "a\A\b" drops "A" because case is ignored, and the first spelling stays.
  const Case cases[] = {
      {"C:\\a\\\\b/c.txt", "\\/", false, {"C:", "a", "b", "c.txt"}},
      {"\\\\server\\share", "\\/", false, {"server", "share"}},
      {"a\\A\\b", "\\/", true, {"a", "b"}},
      {"a\\A\\b", "\\/", false, {"a", "A", "b"}},
      {"/trailing/", "/", false, {"trailing"}},
      {"", "\\/", false, {}},
      {nullptr, "\\/", false, {}},
      {"///", "/", false, {}},
      {"no separators here", "\\/", false, {"no separators here"}},
      {"C:\\Tolvo\\host.exe", "\\/", false, {"C:", "Tolvo", "host.exe"}},
  };
  for (const Case& c : cases) {
    PathParser parser(c.path, c.separators, c.unique);
    EXPECT_EQ(elementsOf(parser), c.expected) << (c.path ? c.path : "(null)");
  }
}

TEST(PathParserTest, OutOfRangeElementsAreNull) {
  PathParser empty("", "/");
  EXPECT_EQ(empty.enumString(0), nullptr);
  PathParser two("a/b", "/");
  EXPECT_STREQ(two.enumString(1), "b");  // enumString splits on first use too
  EXPECT_EQ(two.enumString(2), nullptr);
  EXPECT_EQ(two.enumString(-1), nullptr);
  EXPECT_EQ(two.getNumStrings(), 2);
}

class Upcasing : public PathParser {
 public:
  using PathParser::PathParser;
  int pre = 0;

 protected:
  // Runs before the split, so the appended text is cut up as well: "one/Two/ONE" becomes
  // "one/Two/ONE/extra" and "extra" is an element of its own.
  void preProcess(String& path) override {
    pre++;
    path.append("/extra");
  }
  // Changes the element in place, keeping its length; 32 is the ASCII distance from 'a' to 'A'.
  void postProcess(char* element) override {
    for (; *element; element++) {
      if (*element >= 'a' && *element <= 'z') *element = static_cast<char>(*element - 32);
    }
  }
};

TEST(PathParserTest, HooksRunOnceBeforeAndPerElement) {
  Upcasing parser("one/Two/ONE", "/", true);
  EXPECT_EQ(elementsOf(parser), (std::vector<std::string>{"ONE", "TWO", "EXTRA"}));
  EXPECT_EQ(parser.pre, 1);
}

TEST(PathParserTest, NullSeparatorsRaise) {
  AssertTrap trap;
  // The check fails in the constructor, so the trap has to exist before the parser does.
  PathParser parser("a/b", nullptr);
  EXPECT_EQ(trap.expressions(), std::vector<std::string>{"sep != NULL"});
  EXPECT_EQ(elementsOf(parser), std::vector<std::string>{"a/b"});  // nothing to split at
}

}  // namespace
