// TemplateTest.cpp - the reader of replacement templates: every form of the grammar as the
// pieces it reads, with where each piece stands; what the pieces expand to is the expansion's
// own test (NavigationTest).
#include "engine/Template.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using K = TemplatePieceKind;

struct Piece {
  K kind;
  size_t length;
  int value;
};

struct ReaderCase {
  const char* text;
  std::vector<Piece> pieces;
};

TEST(TemplateReaderTest, ReadsEveryFormOfTheGrammar) {
  const ReaderCase cases[] = {
      {"", {}},
      {"ab", {{K::LITERAL, 1, 'a'}, {K::LITERAL, 1, 'b'}}},
      {"&", {{K::WHOLE_MATCH, 1, 0}}},
      // Groups: every digit belongs to the number.
      {"\\1", {{K::GROUP, 2, 1}}},
      {"\\0", {{K::GROUP, 2, 0}}},
      {"\\12x", {{K::GROUP, 3, 12}, {K::LITERAL, 1, 'x'}}},
      {"\\010", {{K::GROUP, 4, 10}}},
      {"\\99999999999999", {{K::GROUP, 15, INT_MAX}}},
      // Named control escapes.
      {"\\a\\f\\n\\r\\t\\v\\e",
       {{K::CONTROL, 2, 7},
        {K::CONTROL, 2, 12},
        {K::CONTROL, 2, 10},
        {K::CONTROL, 2, 13},
        {K::CONTROL, 2, 9},
        {K::CONTROL, 2, 11},
        {K::CONTROL, 2, 27}}},
      // Hex: at most two digits; a "\x" without digits is the "x", and reading goes on.
      {"\\x26", {{K::HEX, 4, 0x26}}},
      {"\\x263", {{K::HEX, 4, 0x26}, {K::LITERAL, 1, '3'}}},
      {"\\xAz", {{K::HEX, 3, 0xA}, {K::LITERAL, 1, 'z'}}},
      {"\\x{7}", {{K::HEX, 5, 7}}},
      {"\\x{7F}", {{K::HEX, 6, 0x7F}}},
      {"\\x{7F0}",
       {{K::ESCAPED, 2, 'x'},
        {K::LITERAL, 1, '{'},
        {K::LITERAL, 1, '7'},
        {K::LITERAL, 1, 'F'},
        {K::LITERAL, 1, '0'},
        {K::LITERAL, 1, '}'}}},
      {"\\xg", {{K::ESCAPED, 2, 'x'}, {K::LITERAL, 1, 'g'}}},
      {"\\x", {{K::ESCAPED, 2, 'x'}}},
      // "\cX": X - 64 in 64..127 (so "\ca" is "!", not 0x01); elsewhere X modulo 32 as a
      // signed byte; "\c" at the end is the "c".
      {"\\cA\\c@\\c_", {{K::CONTROL_X, 3, 1}, {K::CONTROL_X, 3, 0}, {K::CONTROL_X, 3, 31}}},
      {"\\ca", {{K::CONTROL_X, 3, '!'}}},
      {"\\c\x7F", {{K::CONTROL_X, 3, 0x3F}}},
      {"\\c1", {{K::CONTROL_X, 3, 17}}},
      {"\\c\xC3", {{K::CONTROL_X, 3, 0xE3}}},
      {"\\c", {{K::ESCAPED, 2, 'c'}}},
      // Any other escaped byte is that byte; a backslash at the very end stays.
      {"\\\\\\&\\q", {{K::ESCAPED, 2, '\\'}, {K::ESCAPED, 2, '&'}, {K::ESCAPED, 2, 'q'}}},
      {"\\\xC3\xA9", {{K::ESCAPED, 2, 0xC3}, {K::LITERAL, 1, 0xA9}}},
      {"a\\", {{K::LITERAL, 1, 'a'}, {K::LITERAL, 1, '\\'}}},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<TemplatePiece> pieces = readTemplate(c.text);
    ASSERT_EQ(pieces.size(), c.pieces.size());
    size_t at = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(pieces[i].kind, c.pieces[i].kind);
      EXPECT_EQ(pieces[i].start, at);  // the pieces cover the template, in order
      EXPECT_EQ(pieces[i].length, c.pieces[i].length);
      EXPECT_EQ(pieces[i].value, c.pieces[i].value);
      at += pieces[i].length;
    }
    EXPECT_EQ(at, std::string(c.text).size());
  }
}

TEST(TemplateReaderTest, NullReadsAsEmptyAndGroupsSayWhichGroup) {
  EXPECT_TRUE(readTemplate(nullptr).empty());
  const std::vector<TemplatePiece> pieces = readTemplate("&\\3x");
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_TRUE(pieces[0].insertsGroup());
  EXPECT_EQ(pieces[0].group(), 0);
  EXPECT_TRUE(pieces[1].insertsGroup());
  EXPECT_EQ(pieces[1].group(), 3);
  EXPECT_FALSE(pieces[2].insertsGroup());
  EXPECT_EQ(pieces[2].byte(), 'x');
}

}  // namespace
