// StringTest.cpp - String, StringPrintf and DebugString, StringBuilder.
#include "base/String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AssertTrap.h"
#include "base/Memory.h"

namespace {

int blockSize(const String& s) {
  int size;
  std::memcpy(&size, s.value() - 4, 4);
  return size;
}

TEST(StringTest, NullAndEmptyAreKeptApart) {
  String none;
  EXPECT_EQ(none.value(), nullptr);
  EXPECT_TRUE(none.isEmpty());
  EXPECT_EQ(none.length(), 0);
  EXPECT_EQ(none.firstByte(), -1);
  EXPECT_EQ(none.lastByte(), -1);

  String empty("");
  ASSERT_NE(empty.value(), nullptr);
  EXPECT_STREQ(empty.value(), "");
  EXPECT_TRUE(empty.isEmpty());
  none.set("");
  EXPECT_NE(none.value(), nullptr);
  none.set(nullptr);
  EXPECT_EQ(none.value(), nullptr);

  EXPECT_TRUE(String().equalsNoCase(""));
  EXPECT_TRUE(String("").equalsNoCase(nullptr));
}

TEST(StringTest, BlocksAreSizedExactly) {
  String s("hello");
  EXPECT_EQ(blockSize(s), 6);
  s.append(", world");
  EXPECT_STREQ(s.value(), "hello, world");
  EXPECT_EQ(blockSize(s), 13);
  s.set("x");
  EXPECT_EQ(blockSize(s), 2);
}

TEST(StringTest, SetAppendAndTheirCountedForms) {
  String s("abc");
  const char* before = s.value();
  EXPECT_EQ(s.set(s.value()), before);  // its own value: untouched
  EXPECT_STREQ(s.value(), "abc");

  String n;
  n.append("first");  // like set
  EXPECT_STREQ(n.value(), "first");
  n.append(nullptr);
  n.append("");
  EXPECT_STREQ(n.value(), "first");

  String a("x");
  a.appendN("abc", 5);  // takes only what the text has
  EXPECT_STREQ(a.value(), "xabc");
  EXPECT_EQ(a.length(), 4);
  a.appendN("def", 2);
  EXPECT_STREQ(a.value(), "xabcde");
  a.appendN("zzz", 0);
  EXPECT_STREQ(a.value(), "xabcde");

  String b;
  b.setN("abcdef", 3);
  EXPECT_STREQ(b.value(), "abc");
  b.setN("ab", 10);
  EXPECT_STREQ(b.value(), "ab");
  String c;
  c.appendN("abcdef", 2);  // on null: setN
  EXPECT_STREQ(c.value(), "ab");
}

TEST(StringTest, SourcesInsideTheOwnBlockAreCopiedFirst) {
  String s("prefix-tail");
  s.set(s.value() + 7);
  EXPECT_STREQ(s.value(), "tail");
  s.append(s.value());
  EXPECT_STREQ(s.value(), "tailtail");
  s.appendN(s.value() + 4, 2);
  EXPECT_STREQ(s.value(), "tailtailta");
  s.setN(s.value() + 1, 3);
  EXPECT_STREQ(s.value(), "ail");
  s.setBytes(s.value() + 1, 2);
  EXPECT_STREQ(s.value(), "il");
}

// setBytes takes exactly the bytes it is given: no terminator needed in the source.
TEST(StringTest, SetBytesCopiesExactlyTheGivenBytes) {
  const char source[] = {'a', 'b', 'c', 'd'};  // not terminated
  String s("an older, longer value");
  s.setBytes(source, 3);
  EXPECT_STREQ(s.value(), "abc");
  s.setBytes(source, 0);
  EXPECT_STREQ(s.value(), "");
}

TEST(StringTest, CopiesOwnTheirText) {
  String a("one");
  String b(a);
  String c;
  c = a;
  a.set("two");
  EXPECT_STREQ(b.value(), "one");
  EXPECT_STREQ(c.value(), "one");
  EXPECT_NE(b.value(), c.value());
  String none;
  String copy(none);
  EXPECT_EQ(copy.value(), nullptr);
  const String& alias = c;
  c = alias;  // self-assignment keeps the text
  EXPECT_STREQ(c.value(), "one");
  char* stolen = c.stealValue();
  EXPECT_EQ(c.value(), nullptr);
  String holder;
  holder.set(stolen);
  EXPECT_STREQ(holder.value(), "one");
  String(nullptr).set(nullptr);
  memFree(stolen);
}

TEST(StringTest, BytesAreSigned) {
  EXPECT_EQ(String("\xC3\xA9").firstByte(), -61);
  EXPECT_EQ(String("\xC3\xA9").lastByte(), -87);
  EXPECT_EQ(String("az").firstByte(), 'a');
  EXPECT_EQ(String("az").lastByte(), 'z');
}

TEST(StringTest, CharactersFollowTheUtf8Rule) {
  struct Case {
    const char* text;
    int count;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"a\xC3\xA9\xE2\x82\xAC", 3},  // a, e-acute, euro sign
      {"\xC3x", 1},                  // C3 78: a high byte always takes the next one
      {"\xC3", 1},                   // ... unless that is the terminator
      {"\xF0\x9F\x98\x80!", 2},
      {"\x80\x80\x80", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(String(c.text).charCount(), c.count) << c.text;
  EXPECT_EQ(String().charCount(), 0);

  struct Cut {
    int n;
    const char* expected;
  };
  for (Cut c : {Cut{-1, "a\xC3\xA9"}, Cut{0, ""}, Cut{5, "a\xC3\xA9\xE2\x82\xAC"}, Cut{1, "a"},
                Cut{-3, ""}, Cut{-9, ""}, Cut{3, "a\xC3\xA9\xE2\x82\xAC"}}) {
    String s("a\xC3\xA9\xE2\x82\xAC");
    s.truncateChars(c.n);
    EXPECT_STREQ(s.value(), c.expected) << "truncateChars(" << c.n << ")";
  }
  String none;
  none.truncateChars(2);
  EXPECT_EQ(none.value(), nullptr);
}

TEST(StringTest, EqualsNoCase) {
  EXPECT_TRUE(String("Hello").equalsNoCase("hELLO"));
  EXPECT_FALSE(String("Hello").equalsNoCase("Hell"));
  EXPECT_FALSE(String().equalsNoCase("x"));
}

// The formatted texts are the same in every build, whatever the C runtime does.
TEST(StringPrintfTest, FormatsTheSameEverywhere) {
  EXPECT_STREQ(StringPrintf("%d items", 5).value(), "5 items");
  EXPECT_STREQ(StringPrintf("%s", static_cast<const char*>(nullptr)).value(), "(null)");
  EXPECT_STREQ(StringPrintf("%02X", 10).value(), "0A");
  EXPECT_STREQ(StringPrintf("%x|%X|%u|%i", 255, 255, 4000000000u, -7).value(),
               "ff|FF|4000000000|-7");
  EXPECT_STREQ(StringPrintf("%d%%", 50).value(), "50%");
  EXPECT_STREQ(StringPrintf("%c%c", 'o', 'k').value(), "ok");
  EXPECT_STREQ(StringPrintf("%.2f %g", 3.14159, 0.5).value(), "3.14 0.5");
  EXPECT_STREQ(StringPrintf("%e", 1.5).value(), "1.500000e+00");
  EXPECT_STREQ(StringPrintf("%d", -2147483647 - 1).value(), "-2147483648");
  EXPECT_STREQ(StringPrintf("no conversions").value(), "no conversions");
}

TEST(StringPrintfTest, ReturnsTheLengthAndReusesTheBlock) {
  String s("a rather long text");
  EXPECT_EQ(s.printf("%d", 42), 2);
  EXPECT_STREQ(s.value(), "42");
  EXPECT_EQ(s.printf(nullptr), 0);  // a null format does nothing
  EXPECT_STREQ(s.value(), "42");
  EXPECT_EQ(s.printf("%s and %s", "this", "that"), 13);
  EXPECT_STREQ(s.value(), "this and that");
  EXPECT_EQ(s.printf(""), 0);
  EXPECT_STREQ(s.value(), "");
}

TEST(StringPrintfTest, DebugStringAlsoReachesTheDebugOutput) {
  AssertTrap trap;  // records the debug output
  DebugString d("count=%d", 3);
  EXPECT_STREQ(d.value(), "count=3");
  EXPECT_EQ(trap.debugLines(), (std::vector<std::string>{"count=3", "\n"}));
}

TEST(StringPrintfTest, UndefinedConversionsAndOverflowRaise) {
  {
    AssertTrap trap;
    EXPECT_STREQ(StringPrintf("%ld", 5L).value(), "5");
    EXPECT_EQ(trap.messages(),
              std::vector<std::string>{"undefined format passed to stringprintf!"});
    EXPECT_EQ(trap.expressions(), std::vector<std::string>{"0"});
  }
  {
    // Width does not count in the estimate: 1 byte is expected, 10 are produced.
    AssertTrap trap;
    String s;
    EXPECT_EQ(s.printf("%10c", 'x'), 10);
    EXPECT_EQ(trap.messages(), std::vector<std::string>{"String.printf overflow"});
    EXPECT_EQ(trap.expressions(), std::vector<std::string>{"real_len <= length"});
    EXPECT_STREQ(s.value(), " ");  // the part that fit
  }
  {
    // After an undefined conversion the arguments are out of step, so %s must not read one:
    // the estimate counts the 'd' as a plain byte and the %s as "(null)", 8 bytes in all.
    AssertTrap trap;
    StringPrintf later("%ld %s", 123456789L, "tail");
    EXPECT_EQ(trap.messages(), (std::vector<std::string>{"undefined format passed to stringprintf!",
                                                         "String.printf overflow"}));
    EXPECT_STREQ(later.value(), "12345678");
  }
  {
    // A '%' at the very end counts nothing, so the estimate is one byte short.
    AssertTrap trap;
    EXPECT_STREQ(StringPrintf("100%").value(), "100");
    EXPECT_EQ(trap.expressions(), (std::vector<std::string>{"0", "real_len <= length"}));
  }
}

TEST(StringBuilderTest, JoinsPieces) {
  StringBuilder empty;
  EXPECT_STREQ(empty.getValue(), "");
  EXPECT_EQ(empty.getLength(), 0);

  StringBuilder b("one");
  b.addString(nullptr);
  b.addString("");
  b.addString(", two");
  b.addChars(", threeXXX", 7);
  b.addChars("ignored", 0);
  EXPECT_STREQ(b.getValue(), "one, two, three");
  EXPECT_EQ(b.getLength(), 15);
  const char* first = b.getValue();
  EXPECT_EQ(b.getValue(), first);  // cached until the next addition
  b.addString("!");
  EXPECT_STREQ(b.getValue(), "one, two, three!");

  StringBuilder many;
  std::string expected;
  for (int i = 0; i < 300; i++) {  // more pieces than one growth step
    many.addString("ab");
    expected += "ab";
  }
  EXPECT_EQ(many.getValue(), expected);
}

}  // namespace
