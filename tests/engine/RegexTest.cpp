// RegexTest.cpp - compiling and whole-text matching: the options, the POSIX choice among
// matches, and the library's errors turned into results.
#include "engine/Regex.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/Patterns.h"

namespace {

std::string group(const MatchResult& match, int n) {
  std::string out;
  match.appendGroup(n, out);
  return out;
}

TEST(CompilePatternTest, RefusesEmptyNullAndInvalidExpressions) {
  for (const char* bad :
       {static_cast<const char*>(nullptr), "", "(", "[a", "a{2,1}", "*a", "(?<", "\\"}) {
    SCOPED_TRACE(bad ? bad : "(null)");
    CompiledPattern pattern = compilePattern(bad, 0);
    EXPECT_FALSE(pattern.ok());
    MatchResult match;
    EXPECT_EQ(matchWhole("anything", pattern, match), MatchOutcome::LIBRARY_ERROR);
    EXPECT_FALSE(match.matched());
  }
}

TEST(CompilePatternTest, EveryPresetExpressionCompiles) {
  for (int row = 0; row < PRESET_COUNT; ++row) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(compilePattern(g_presets[row].match, g_presets[row].icase).ok());
  }
}

struct MatchCase {
  const char* expression;
  int icase;
  const char* text;
  bool matches;
};

TEST(MatchWholeTest, OptionsAndWholeTextRule) {
  const MatchCase cases[] = {
      // The whole text must match, not a part of it.
      {"ab", 0, "ab", true},
      {"ab", 0, "abc", false},
      {"b", 0, "abc", false},
      // Case folding only with icase; any non-zero value counts.
      {"abc", 0, "ABC", false},
      {"abc", 1, "ABC", true},
      {"abc", 2, "ABC", true},
      {"[a-c]+", 1, "CaB", true},
      // The dot matches CR and LF.
      {"(.*)", 0, "line1\r\nline2", true},
      {"a.b", 0, "a\nb", true},
      // Perl syntax: class escapes, non-greedy repeats, intervals, bracket classes, backrefs.
      {"\\d+\\s\\w+", 0, "42 apples", true},
      {".*?x", 0, "aaxbx", true},
      {"a{2,3}", 0, "aaaa", false},
      {"[[:alpha:]]+", 0, "abcXYZ", true},
      {"(ab)\\1", 0, "abab", true},
      {"[\\d]+", 0, "123", true},
      // Bytes above 127 are plain bytes.
      {"caf.+", 0, "caf\xC3\xA9", true},
      // The empty text is matched like any other.
      {"(.*)", 0, "", true},
      {".+", 0, "", false},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(std::string(c.expression) + " on '" + c.text + "'");
    CompiledPattern pattern = compilePattern(c.expression, c.icase);
    ASSERT_TRUE(pattern.ok());
    MatchResult match;
    EXPECT_EQ(matchWhole(c.text, pattern, match),
              c.matches ? MatchOutcome::MATCHED : MatchOutcome::NO_MATCH);
    EXPECT_EQ(match.matched(), c.matches);
  }
}

TEST(MatchWholeTest, GroupsRecordPositionsAndAbsence) {
  CompiledPattern pattern = compilePattern("(a)|(b)", 0);
  ASSERT_TRUE(pattern.ok());
  EXPECT_EQ(pattern.groupCount(), 2);
  MatchResult match;
  ASSERT_EQ(matchWhole("b", pattern, match), MatchOutcome::MATCHED);
  EXPECT_EQ(match.groupCount(), 2);
  EXPECT_FALSE(match.groupTookPart(1));
  EXPECT_TRUE(match.groupTookPart(2));
  EXPECT_FALSE(match.groupTookPart(3));
  EXPECT_FALSE(match.groupTookPart(-1));
  EXPECT_EQ(match.groups[2].start, 0);
  EXPECT_EQ(match.groups[2].length, 1);
  EXPECT_EQ(group(match, 0), "b");
  EXPECT_EQ(group(match, 1), "");
  EXPECT_EQ(group(match, 7), "");
}

TEST(MatchWholeTest, NullTextIsTheEmptyText) {
  MatchResult match;
  EXPECT_EQ(matchWhole(nullptr, compilePattern("(.*)", 0), match), MatchOutcome::MATCHED);
  EXPECT_EQ(group(match, 0), "");
}

// The result refers to the caller's text instead of copying it (a 16 MB clipboard would be
// copied once per entry): the groups are read through the caller's bytes.
TEST(MatchWholeTest, ResultRefersToTheCallersText) {
  std::string text = "key=value";
  MatchResult match;
  ASSERT_EQ(matchWhole(text.c_str(), compilePattern("(\\w+)=(\\w+)", 0), match),
            MatchOutcome::MATCHED);
  EXPECT_EQ(match.subject(), text.c_str());
  EXPECT_EQ(match.subjectLength(), text.size());
  EXPECT_EQ(group(match, 2), "value");
  MatchResult whole;  // the whole-text shape, too
  ASSERT_EQ(matchWhole(text.c_str(), compilePattern("(.*)", 0), whole), MatchOutcome::MATCHED);
  EXPECT_EQ(whole.subject(), text.c_str());
  EXPECT_EQ(group(whole, 1), "key=value");
  match.clear();
  EXPECT_EQ(match.subjectLength(), 0u);
  EXPECT_EQ(group(match, 0), "");
}

// With a length, only text[0, length) is the subject: the bytes after it are never seen.
TEST(MatchWholeTest, LengthFormMatchesOnlyThePrefix) {
  const std::string text = "key=value;more";
  MatchResult match;
  ASSERT_EQ(matchWhole(text.c_str(), 9, compilePattern("(\\w+)=(\\w+)", 0), match),
            MatchOutcome::MATCHED);
  EXPECT_EQ(group(match, 2), "value");
  EXPECT_EQ(matchWhole(text.c_str(), compilePattern("(\\w+)=(\\w+)", 0), match),
            MatchOutcome::NO_MATCH);
  ASSERT_EQ(matchWhole(text.c_str(), 9, compilePattern("(.*)", 0), match), MatchOutcome::MATCHED);
  EXPECT_EQ(group(match, 1), "key=value");
}

// Among several ways to match, the POSIX rule picks the one whose groups start earliest and
// then run longest. Perl's rule would let the leading ".*" take all it can and leave group 1
// only the last letter of the local part.
TEST(MatchWholeTest, LeftmostLongestOnTheEmailPreset) {
  const PresetRecord& email = g_presets[10];
  CompiledPattern pattern = compilePattern(email.match, email.icase);
  ASSERT_TRUE(pattern.ok());
  struct {
    const char* text;
    const char* address;
  } cases[] = {
      {"john.smith@example.com", "john.smith@example.com"},
      {"Mail JOHN.SMITH@EXAMPLE.COM today", "JOHN.SMITH@EXAMPLE.COM"},
      {"write to ann@a.org or bob@b.net", "ann@a.org"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    MatchResult match;
    ASSERT_EQ(matchWhole(c.text, pattern, match), MatchOutcome::MATCHED);
    EXPECT_EQ(group(match, 1), c.address);
  }
}

// Expressions whose matching makes the library give up ("eternal" matches). The error is a
// result; nothing is thrown.
TEST(MatchWholeTest, LibraryGivingUpIsAnErrorResultNotAnException) {
  std::string digitsAndLetters;
  for (int i = 0; i < 200; ++i) digitsAndLetters += (i % 3 == 0) ? 'a' : char('0' + i % 10);
  digitsAndLetters += "x0";  // holds the literal "x", so its absence does not decide at once
  // (A lookahead keeps each of them from the engine's own matcher.)
  const char* expressions[] = {"(.*)*(?!y)x", "(\\w+\\s?)*(?!y)$", ".*((.*)(.*)(.*))(?!y).*"};
  for (const char* expression : expressions) {
    SCOPED_TRACE(expression);
    CompiledPattern pattern = compilePattern(expression, 0);
    ASSERT_TRUE(pattern.ok());
    MatchResult match;
    MatchOutcome outcome = MatchOutcome::MATCHED;
    EXPECT_NO_THROW(outcome = matchWhole(digitsAndLetters.c_str(), pattern, match));
    EXPECT_EQ(outcome, MatchOutcome::LIBRARY_ERROR);
    EXPECT_FALSE(match.matched());
    EXPECT_EQ(match.groupCount(), 0);
  }
}

TEST(CompiledPatternTest, CopiesShareOneCompiledForm) {
  CompiledPattern original = compilePattern("(x)(y)", 0);
  CompiledPattern copy = original;
  original = CompiledPattern();
  EXPECT_FALSE(original.ok());
  ASSERT_TRUE(copy.ok());
  EXPECT_EQ(copy.groupCount(), 2);
  MatchResult match;
  EXPECT_EQ(matchWhole("xy", copy, match), MatchOutcome::MATCHED);
}

}  // namespace
