// RegexShapeTest.cpp - the expression tokenizer and the shape facts the engine builds on it:
// which expressions it reads for certain, what each top-level token is, which bytes every match
// must contain. No expression library is involved.
#include "engine/RegexShape.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using expression::RequiredByte;
using expression::Token;

std::vector<Token> tokensOf(const std::string& e) {
  std::vector<Token> tokens;
  EXPECT_TRUE(expression::tokenize(e, 0, e.size(), tokens)) << e;
  return tokens;
}

TEST(RegexShapeTest, ReadsOnlyWhatItKnowsForCertain) {
  const char* const known[] = {
      "abc",   "a*b+c?",      "x{2,5}",    "x{3,}",     "x{4}",        "[a-z]+",      "[]a]",
      "[^]x]", "[[:alpha:]]", "\\d\\s\\w", "\\.\\-\\/", "(a|b)",       "(?:ab)*",     ".*",
      "a*?",   "a++",         "\\t\\n",    "",          "(a(?:b|c)+)", "caf\xC3\xA9",
  };
  for (const char* e : known) {
    std::vector<Token> tokens;
    EXPECT_TRUE(expression::tokenize(e, 0, std::string(e).size(), tokens)) << e;
  }
  // Anchors, boundaries, back-references, lookaround, inline options, atomic groups, quoting,
  // named and Unicode escapes, collating elements, and anything malformed.
  const char* const unknown[] = {
      "^a",     "a$",     "\\bword", "\\1",      "(?=x)",   "(?i)a", "(?>a)", "\\Qa\\E",
      "\\p{L}", "\\k<n>", "[[.a.]]", "a**",      "a{",      "a{x}",  "(a",    "a)",
      "\\",     "[abc",   "*a",      "(a(?=b))", "a{2}{3}", "a+*",
  };
  for (const char* e : unknown) {
    std::vector<Token> tokens;
    EXPECT_FALSE(expression::tokenize(e, 0, std::string(e).size(), tokens)) << e;
  }
}

TEST(RegexShapeTest, TokensCarryTheirKindQuantifierAndText) {
  const std::string e = ".*x{3,}y{2,5}z++\\t\\.(ab)(?:cd)|[q-s]?";
  std::vector<Token> t = tokensOf(e);
  ASSERT_EQ(t.size(), 10u);

  EXPECT_EQ(t[0].kind, Token::CLASS);
  EXPECT_TRUE(t[0].dot);
  EXPECT_TRUE(expression::isDotStar(t[0]));

  EXPECT_EQ(t[1].kind, Token::LITERAL);
  EXPECT_EQ(t[1].byte, 'x');
  EXPECT_TRUE(t[1].quantified);
  EXPECT_EQ(t[1].minCount, 3);
  EXPECT_TRUE(t[1].unbounded);
  EXPECT_EQ(e.substr(t[1].begin, t[1].end - t[1].begin), "x") << "the quantifier is not text";

  EXPECT_EQ(t[2].minCount, 2);
  EXPECT_FALSE(t[2].unbounded);
  EXPECT_TRUE(t[3].possessive);
  EXPECT_EQ(t[4].byte, '\t');
  EXPECT_EQ(t[5].byte, '.');

  EXPECT_EQ(t[6].kind, Token::CAPTURE);
  EXPECT_EQ(e.substr(t[6].innerBegin, t[6].innerEnd - t[6].innerBegin), "ab");
  EXPECT_EQ(t[7].kind, Token::GROUP);
  EXPECT_EQ(e.substr(t[7].innerBegin, t[7].innerEnd - t[7].innerBegin), "cd");
  EXPECT_EQ(t[8].kind, Token::ALT);

  EXPECT_EQ(t[9].kind, Token::CLASS);
  EXPECT_FALSE(t[9].dot);
  EXPECT_EQ(t[9].minCount, 0);
  EXPECT_FALSE(t[9].unbounded);
}

TEST(RegexShapeTest, DotStarIsTheGreedyOrLazyUnboundedDotOnly) {
  const struct {
    const char* expression;
    bool dotStar;
  } cases[] = {
      {".*", true},  {".*?", true},   {".+", false},   {".*+", false},
      {".?", false}, {"[.]*", false}, {".{0,}", true}, {"a*", false},
  };
  for (const auto& c : cases) {
    std::vector<Token> t = tokensOf(c.expression);
    ASSERT_EQ(t.size(), 1u) << c.expression;
    EXPECT_EQ(expression::isDotStar(t[0]), c.dotStar) << c.expression;
  }
}

TEST(RegexShapeTest, PlainSubexpressionsHaveNoCaptureAndNoPossessiveRepeat) {
  const struct {
    const char* expression;
    bool plain;
  } cases[] = {
      {"a(?:b|c)+", true}, {"[0-9]+\\.[0-9]*", true}, {"a(b)", false}, {"(?:a(b))", false},
      {"a++", false},      {"(?:a++)", false},        {"^a", false},  // not read at all
  };
  for (const auto& c : cases) {
    const std::string e = c.expression;
    EXPECT_EQ(expression::isPlainSubexpression(e, 0, e.size()), c.plain) << e;
  }
}

std::string bytesOf(const std::vector<RequiredByte>& required) {
  std::string out;
  for (const RequiredByte& r : required) {
    for (int i = 0; i < r.count; ++i) out += char(r.variants[i]);
    out += ' ';
  }
  return out;
}

TEST(RegexShapeTest, RequiredBytesAreTheTopLevelLiteralsNoQuantifierCanDrop) {
  const struct {
    const char* expression;
    bool icase;
    const char* required;  // each byte's variants, then a space
  } cases[] = {
      {"ab?c", false, "a c "}, {"a{2}b*c+", false, "a c "},
      {"a|b", false, ""},      // an alternative: nothing is certain
      {"(x)y", false, "y "},   // only the top level counts
      {"k1", true, "kK 1 "},   // icase: ASCII letters come with their other case
      {"aba", false, "a b "},  // each byte once
      {"\\.\\d", false, ". "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bytesOf(expression::requiredBytes(tokensOf(c.expression), c.icase)), c.required)
        << c.expression;
  }
}

// Whether the library's Perl-mode "no match" is final: not when a way through the text could
// behave differently in the two modes (back-references, \K, group calls, conditions, verbs).
TEST(RegexShapeTest, PerlNoMatchIsFinalUnlessTheModesCanDisagree) {
  const struct {
    const char* expression;
    bool final;
  } cases[] = {
      {"abc", true},
      {"(?:a|b)+c", true},
      {"(?i)bug (\\d+)", true},
      {"\\Q\\1\\E", true},  // quoted text is literal
      {"(a)\\1", false},
      {"a\\Kb", false},
      {"(a)\\g1", false},
      {"(?<n>a)\\k<n>", false},
      {"(?P<n>a)(?P=n)", false},
      {"(a)(?1)", false},
      {"(a)(?-1)", false},
      {"(?R)?", false},
      {"(*COMMIT)a", false},
      {"(?(1)a|b)", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(expression::perlNoMatchIsFinal(c.expression), c.final) << c.expression;
}

// The lenient reading of any expression: groups, classes, anchors and back-references are
// skipped, literals kept unless a quantifier can drop them; nothing when it cannot be sure.
TEST(RegexShapeTest, WordEdgesAreSpelledAsLookaroundsOutsideLiteralText) {
  const struct {
    const char* expression;
    const char* spelled;
  } cases[] = {
      {"(\\w+)\\b", "(\\w+)\\b"},
      {"\\<(\\w+)\\>", "(?:(?<!\\w)(?=\\w))(\\w+)(?:(?<=\\w)(?!\\w))"},
      {"\\\\<a", "\\\\<a"},  // an escaped backslash, then '<'
      {"[\\<\\>]\\>", "[\\<\\>](?:(?<=\\w)(?!\\w))"},
      {"[]\\>]", "[]\\>]"},
      {"\\Q\\<\\E\\<", "\\Q\\<\\E(?:(?<!\\w)(?=\\w))"},
      {"\\Q\\<", "\\Q\\<"},
      {"(?#\\<)a\\>", "(?#\\<)a(?:(?<=\\w)(?!\\w))"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(expression::spellWordEdges(c.expression), c.spelled) << c.expression;
}

TEST(RegexShapeTest, LooseRequiredBytesReadAnyExpressionCautiously) {
  const struct {
    const char* expression;
    bool icase;
    const char* required;  // as in the test above
  } cases[] = {
      {"^bug (\\d+)$", false, "b u g   "},
      {"x+y?z{0}w", false, "x w "},
      {"a\\1b", false, "a b "},  // a back-reference is skipped
      {"[ab]c\\.", false, "c . "},
      {"(?i)k", false, "kK "},  // an inline i makes every letter case-blind
      {"k", true, "kK "},
      {"a|b", false, ""},
      {"\\Qab\\E", false, ""},  // quoting
      {"(?x)a b", false, ""},   // spaces stop being literal
      {"a\\x41", false, ""},    // an escape with arguments
      {"a\\12", false, ""},     // which group is not read here
      {"a)", false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bytesOf(expression::looseRequiredBytes(c.expression, c.icase)), c.required)
        << c.expression;
  }
}

TEST(RegexShapeTest, LooseRequiredClassesAreTheTopLevelClassesThatMustRead) {
  const struct {
    const char* expression;
    std::vector<std::string> classes;
  } cases[] = {
      {"\\b(\\w+)\\s+\\1\\b", {"\\s"}},
      {"[a-f]\\d{2,}x\\D*\\s?[^z]{0}", {"[a-f]", "\\d"}},
      {"\\d\\d+[]x]", {"\\d", "[]x]"}},  // each once; "]" first in a bracket is a member
      {"(\\d)\\w|\\s", {}},              // a top-level alternative
      {"\\Q\\d\\E", {}},                 // quoting
      {"(?x)\\d", {}},
      {"\\p{L}\\d", {}},  // an escape not read here
  };
  for (const auto& c : cases)
    EXPECT_EQ(expression::looseRequiredClasses(c.expression), c.classes) << c.expression;
}

}  // namespace
