// NavigationTest.cpp - the navigation engine: trimming, template expansion, the document or
// program decision, and single navigations against the shell recorder.
#include "engine/Navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineFixture.h"

namespace {

std::string text(const String& s) { return s.value() ? s.value() : "(null)"; }

TEST(TrimTextTest, RemovesBytesOneToThirtyTwoAtBothEnds) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"  hello world ", "hello world"},
      {"\t\r\n\x01x y\x1F\x20", "x y"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},           // a non-ASCII last character stays whole
      {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},  // bytes 128-255 are never removed
      {"\x7F", "\x7F"},
      {" \r\n ", ""},
      {"", ""},
      {"plain", "plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    String s(c.in);
    trimText(s);
    EXPECT_EQ(text(s), c.out);
  }
  String null;
  trimText(null);
  EXPECT_EQ(null.value(), nullptr);
}

struct SubstituteCase {
  const char* templateText;
  const char* expression;
  const char* text;
  const char* expected;
};

TEST(SubstituteTest, SedStyleTemplates) {
  const SubstituteCase cases[] = {
      // Groups and the whole match.
      {"\\1-\\x26-&", "(a)b", "ab", "a-&-ab"},
      {"\\0|&", "(a)b", "ab", "ab|ab"},
      {"\\12", "(a)", "a", ""},  // group 12, never group 1 then "2"
      {"<\\12>", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", "abcdefghijkl", "<l>"},
      {"\\010", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "abcdefghij", "j"},
      {"[\\2]", "(a)|(b)", "a", "[]"},  // did not take part
      {"[\\99999999999999]", "(a)", "a", "[]"},
      {"\\1\\1", "(.*)", "hello world", "hello worldhello world"},
      // Control escapes.
      {"\\a\\f\\n\\r\\t\\v\\e", "x", "x", "\a\f\n\r\t\v\x1B"},
      // Hexadecimal escapes: at most two digits, or one or two in braces.
      {"\\x26ie", "x", "x", "&ie"},
      {"\\x4g", "x", "x", "\x04g"},
      {"\\x{41}\\x{9}", "x", "x", "A\t"},
      {"\\x{414}", "x", "x", "x{414}"},
      {"\\x{}", "x", "x", "x{}"},
      {"\\x{4", "x", "x", "x{4"},
      {"\\xg", "x", "x", "xg"},
      {"a\\x", "x", "x", "ax"},
      {"\\xC3\\xA9", "x", "x", "\xC3\xA9"},
      // "\c": byte X from 64 to 127 gives X - 64.
      {"\\cA\\c[\\c_", "x", "x", "\x01\x1B\x1F"},
      {"\\ca", "x", "x", "!"},
      {"\\c1", "x", "x", "\x11"},  // outside 64-127: the byte modulo 32
      {"\\c", "x", "x", "c"},
      // Other escapes give the byte itself; a trailing backslash stays.
      {"\\\\", "x", "x", "\\"},
      {"\\&", "x", "x", "&"},
      {"\\q\\$", "x", "x", "q$"},
      {"end\\", "x", "x", "end\\"},
      // No other byte is special.
      {"$1 (x)?:", "(x)", "x", "$1 (x)?:"},
      {"", "x", "x", ""},
  };
  for (const SubstituteCase& c : cases) {
    SCOPED_TRACE(std::string(c.templateText) + " / " + c.expression);
    CompiledPattern pattern = compilePattern(c.expression, 0);
    MatchResult match;
    ASSERT_EQ(matchWhole(c.text, pattern, match), MatchOutcome::MATCHED);
    EXPECT_EQ(substitute(c.templateText, match), c.expected);
  }
}

TEST(SubstituteTest, NullTemplateGivesEmptyText) {
  MatchResult match;
  ASSERT_EQ(matchWhole("a", compilePattern("(a)", 0), match), MatchOutcome::MATCHED);
  EXPECT_EQ(substitute(nullptr, match), "");
}

struct TargetCase {
  const char* result;
  bool document;
  const char* file;
  const char* params;  // null: no arguments
};

TEST(ClassifyTargetTest, DocumentOrProgramAndTheSplit) {
  const TargetCase cases[] = {
      // Documents: "://" before the first space (or no space), or "mailto:" in any case.
      {"http://www.example.com/a?b=c", true, "http://www.example.com/a?b=c", nullptr},
      {"ftp://files now", true, "ftp://files now", nullptr},
      {"MAILTO:bob@example.com", true, "MAILTO:bob@example.com", nullptr},
      {"\"mailto:bob@example.com\"", true, "\"mailto:bob@example.com\"", nullptr},
      {"\"http://x y\"", true, "\"http://x y\"", nullptr},
      // Programs.
      {"open ftp://files", false, "open", "ftp://files"},
      {"notepad C:\\a.txt", false, "notepad", "C:\\a.txt"},
      {"\"C:\\Program Files\\App\\app.exe\" /x", false, "\"C:\\Program Files\\App\\app.exe\"",
       "/x"},
      {"calc", false, "calc", nullptr},
      {"cmd /c  echo  a", false, "cmd", "/c  echo  a"},  // further spaces kept
      {"\"a b\"c d", false, "\"a b\"c", "d"},
      {"\"unterminated quote a b", false, "\"unterminated quote a b", nullptr},
      {"mailto", false, "mailto", nullptr},
      {"C:\\x://y", true, "C:\\x://y", nullptr},
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.result);
    ShellTarget target = classifyTarget(c.result);
    EXPECT_EQ(target.document, c.document);
    EXPECT_EQ(target.file, c.file);
    EXPECT_EQ(target.hasParams, c.params != nullptr);
    EXPECT_EQ(target.params, c.params ? c.params : "");
  }
}

class OpenTargetTest : public EngineTest {};

TEST_F(OpenTargetTest, PassesHostFolderAndShowNormal) {
  openTarget("notepad C:\\a.txt");
  hostFolder.set("C:\\Program Files\\Tolvo");
  openTarget("http://x/");
  openTarget("");
  ASSERT_EQ(shellCalls().size(), 2u);
  const auto& first = shellCalls()[0];
  EXPECT_EQ(first.file, "notepad");
  EXPECT_TRUE(first.hasParams);
  EXPECT_EQ(first.params, "C:\\a.txt");
  EXPECT_FALSE(first.hasDir);
  EXPECT_EQ(first.show, 1);
  const auto& second = shellCalls()[1];
  EXPECT_EQ(second.file, "http://x/");
  EXPECT_FALSE(second.hasParams);
  EXPECT_TRUE(second.hasDir);
  EXPECT_EQ(second.dir, "C:\\Program Files\\Tolvo");
  EXPECT_EQ(second.show, 1);
}

class BuildTargetTest : public EngineTest {};

TEST_F(BuildTargetTest, OutcomesAndTheFinishedTarget) {
  struct {
    PatternEntry entry;
    const char* text;
    TargetOutcome outcome;
    const char* target;
  } cases[] = {
      {PatternEntry("n", "", "x", 0, 1), "abc", TargetOutcome::INVALID_EXPRESSION, "(null)"},
      {PatternEntry("n", nullptr, "x", 0, 1), "abc", TargetOutcome::INVALID_EXPRESSION, "(null)"},
      {PatternEntry("n", "(", "x", 0, 1), "abc", TargetOutcome::INVALID_EXPRESSION, "(null)"},
      {PatternEntry("n", "abc", "x", 0, 1), "abcd", TargetOutcome::NO_MATCH, "(null)"},
      {PatternEntry("n", "(.*)*x", "x", 0, 1), "aaaaaaaaaaaaaaaaaaaaaaaa", TargetOutcome::NO_MATCH,
       "(null)"},
      {PatternEntry("n", "(a)", "\\12", 0, 1), "a", TargetOutcome::TARGET, ""},
      {PatternEntry("n", "(a)", nullptr, 0, 1), "a", TargetOutcome::TARGET, "(null)"},
      // The expansion is trimmed, then encoded.
      {PatternEntry("n", "(.*)", " http://x/?q=\\1 ", 0, 1), "a b%", TargetOutcome::TARGET,
       "http://x/?q=a+b%25"},
      {PatternEntry("n", "(.*)", "HTTPS://X/\\1", 0, 1), "A", TargetOutcome::TARGET,
       "https://X/A"},
      {PatternEntry("n", "(.*)", "notepad \\1", 0, 0), "C:\\a b.txt", TargetOutcome::TARGET,
       "notepad C:\\a b.txt"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(text(c.entry.match) + " on " + c.text);
    String target("stale");
    EXPECT_EQ(buildTarget(c.entry, c.text, target), c.outcome);
    if (std::string(c.target) == "(null)") {
      EXPECT_TRUE(target.isEmpty());
    } else {
      EXPECT_EQ(text(target), c.target);
    }
  }
}

class NavigateEntryTest : public EngineTest {};

TEST_F(NavigateEntryTest, TrueWhenMatchedEvenWithoutOpening) {
  EXPECT_TRUE(navigateEntry(PatternEntry("n", "(a)", "\\12", 0, 1), "a"));
  EXPECT_FALSE(navigateEntry(PatternEntry("n", "", "http://x/", 0, 1), ""));
  EXPECT_FALSE(navigateEntry(PatternEntry("n", "b", "http://x/", 0, 1), "a"));
  EXPECT_TRUE(shellCalls().empty());
  EXPECT_TRUE(navigateEntry(PatternEntry("n", "(a)", "http://x/\\1", 0, 1), "a"));
  ASSERT_EQ(shellCalls().size(), 1u);
  EXPECT_EQ(shellCalls()[0].file, "http://x/a");
}

}  // namespace
