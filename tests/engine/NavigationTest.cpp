// NavigationTest.cpp - the navigation engine: trimming, template expansion, the document or
// program decision and the finished targets.
#include "engine/Navigation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/EngineFixture.h"

namespace {

// Checks the steps that turn a copied text into something to open, first one by one and then
// together through buildTarget. The single steps are trimming, filling a template from a match,
// telling a document from a program, and spotting targets that hold non-ASCII UTF-8. The
// buildTarget tables then cover the outcomes, the encoding of inserted groups by their place in
// the target, and the length limit. The tests are tables walked row by row, with a trace naming
// the row that failed. Null strings are shown as "(null)" so that a null result cannot pass for an
// empty one.
std::string text(const String& s) { return s.value() ? s.value() : "(null)"; }

// Plain and Unicode spaces may alternate, so trimming goes on until neither kind is left at an
// end. The Unicode ones are two or three bytes long and count only as whole characters: "\xC3\xA0"
// ends in the same byte as a no-break space but is kept. Some literals are split after a hex
// escape because a following "C" or "b" would be read as another hex digit.
TEST(TrimTextTest, RemovesControlBytesAndUnicodeSpacesAtBothEnds) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"  hello world ", "hello world"},
      {"\t\r\n\x01x y\x1F\x20", "x y"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},  // a non-ASCII last character stays whole
      // No-break spaces, a byte-order mark, typographic spaces, mixed with plain ones.
      {"\xC2\xA0x\xC2\xA0", "x"},
      {"\xEF\xBB\xBF"
       "C:\\a.txt\xC2\xA0\r\n",
       "C:\\a.txt"},
      {" \xE2\x80\xAF \xE3\x80\x80+1 555 0100\xE2\x80\x8B\t\xE2\x81\x9F", "+1 555 0100"},
      {"\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A\xE2\x80\xA8\xE2\x80\xA9x", "x"},
      {"\xC2\xA0\xEF\xBB\xBF \xE2\x80\x83", ""},
      // Inside the text nothing changes.
      {"a\xC2\xA0"
       "b",
       "a\xC2\xA0"
       "b"},
      // Not one of the spaces, or not a whole character: kept.
      {"\xE2\x80\x8C"
       "x\xE2\x80\x8C",
       "\xE2\x80\x8C"
       "x\xE2\x80\x8C"},  // U+200C, a joiner
      {"\xE2\x80\xA7"
       "x\xE2\x80\xB0",
       "\xE2\x80\xA7"
       "x\xE2\x80\xB0"},  // U+2027, U+2030
      {"\xA0"
       "x\xC2",
       "\xA0"
       "x\xC2"},  // a cut no-break space
      {"x\xE2\x80", "x\xE2\x80"},
      {"\xC3\xA0", "\xC3\xA0"},  // "à" ends in the byte 0xA0 too
      {"\x7F", "\x7F"},
      {" \r\n ", ""},
      {"", ""},
      {"plain", "plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    String s(c.in);
    trimText(s);
    // A text of nothing but spaces must become "" and not null, since null would show as "(null)"
    // here.
    EXPECT_EQ(text(s), c.out);
  }
  // A String without a value stays null; trimming does not turn it into an empty text.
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

// A group number takes all the digits that follow and is read as decimal, so "\010" is group 10
// and gives "j". A group that is absent, or that took no part, inserts nothing. A malformed escape
// loses only its backslash: "\x{414}" has three digits and comes out as "x{414}". For "\c", "A" is
// 65 and gives 1, "a" is 97 and gives 33, which is "!", and "1" is 49, outside the range, so 49
// modulo 32 gives 17.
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
    // The expressions have to cover the whole text; without a match there would be no groups to
    // fill the template from.
    ASSERT_EQ(matchWhole(c.text, pattern, match), MatchOutcome::MATCHED);
    EXPECT_EQ(substitute(c.templateText, match), c.expected);
  }
}

TEST(SubstituteTest, NullTemplateGivesEmptyText) {
  MatchResult match;
  // The compiled pattern is a temporary that is gone after this statement, so the expansion below
  // works from the match alone.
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
    // hasParams tells whether there are arguments at all; without them params is empty as well.
    EXPECT_EQ(target.hasParams, c.params != nullptr);
    EXPECT_EQ(target.params, c.params ? c.params : "");
  }
}

class BuildTargetTest : public EngineTest {};

// An empty or null expression is invalid rather than one that matches nothing. "abc" fails on
// "abcd" because the whole text has to match. "(.*)*x" on a run of "a" can be divided up in
// exponentially many ways by a plain backtracking search, and it still has to end in NO_MATCH. A
// template that expands to nothing is still a TARGET, as when group 1 holds only spaces that are
// then trimmed away.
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
      {PatternEntry("n", "(.*)", "HTTPS://X/\\1", 0, 1), "A", TargetOutcome::TARGET, "https://X/A"},
      {PatternEntry("n", "(.*)", "notepad \\1", 0, 0), "C:\\a b.txt", TargetOutcome::TARGET,
       "notepad C:\\a b.txt"},
      // Unicode spaces at the expansion's ends go as the text's do; a group's inner ones stay.
      {PatternEntry("n", "(.*)",
                    "\xC2\xA0 \xEF\xBB\xBF"
                    "http://x/?q=\\1\xE2\x80\x8B\\x20",
                    0, 1),
       "a\xC2\xA0"
       "b",
       TargetOutcome::TARGET, "http://x/?q=a%C2%A0b"},
      {PatternEntry("n", "a(.*)b", "\\1", 0, 0),
       "a\xE3\x80\x80 \xE2\x80\xA9"
       "b",
       TargetOutcome::TARGET, ""},
      {PatternEntry("n", "a(.*)b", "\\1", 0, 0),
       "a\xE2\x80"
       "b",
       TargetOutcome::TARGET, "\xE2\x80"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(text(c.entry.match) + " on " + c.text);
    // Starts with old content, so the rows that expect "(null)" also prove that buildTarget clears
    // what was there.
    String target("stale");
    EXPECT_EQ(buildTarget(c.entry, c.text, target), c.outcome);
    // The two kinds of nothing are kept apart: a null template leaves the target null, while "\12"
    // on "(a)" gives "", which the other branch checks.
    if (std::string(c.target) == "(null)") {
      EXPECT_TRUE(target.isEmpty());
    } else {
      EXPECT_EQ(text(target), c.target);
    }
  }
}

// True needs at least one non-ASCII character and no malformed sequence anywhere, so plain ASCII
// and broken UTF-8 both give false. The allowed second byte depends on the first: after E0 it
// starts at A0, after F0 at 90, after ED it ends at 9F and after F4 at 8F. The rows for these four
// lie one step outside those bounds.
TEST(UnicodeShellTest, WellFormedNonAsciiUtf8Only) {
  const struct {
    const char* target;
    bool unicode;
  } cases[] = {
      {"http://x/plain", false},
      {"", false},
      {"argdump.exe Jos\xC3\xA9", true},       // two bytes
      {"\xE2\x82\xAC", true},                  // three bytes
      {"\xF0\x9F\x98\x80 x", true},            // four bytes
      {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", true},  // U+FFFF and U+10FFFF, the last ones
      {"Z\xFCrich", false},                    // Latin-1, not UTF-8
      {"\xC3", false},                         // cut short at the end
      {"\xE2\x82", false},
      {"\xE2\x82x", false},
      {"\x80", false},      // a continuation byte alone
      {"\xC0\xAF", false},  // overlong '/'
      {"\xC1\xBF", false},
      {"\xE0\x9F\xBF", false},      // overlong three-byte form
      {"\xF0\x8F\xBF\xBF", false},  // overlong four-byte form
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xFF", false},
      {"ok \xC3\xA9 then \xE9", false},  // one bad byte spoils the whole target
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(targetNeedsUnicodeShell(c.target), c.unicode);
  }
  EXPECT_FALSE(targetNeedsUnicodeShell(nullptr));
}

// How a group's bytes are escaped depends on where in the target the group is inserted. In a query
// value "&", "#" and "+" are escaped and a space becomes "+", so "a&b#c+d e" gives
// "a%26b%23c%2Bd+e". In a path, a fragment, a query name or a mailto target a space becomes "%20".
// Bytes that the template writes itself keep their meaning: "\x26" ends a value, so in
// "?a=\1\x26b\2" the second group stands in a name, not a value, and its "&" stays.
TEST_F(BuildTargetTest, WhatAGroupInsertsStaysOneValueAndReadsAsTyped) {
  const struct {
    const char* what;
    const char* match;
    const char* replace;
    // With 0 the marks and spaces of a group stay as they are, but a quote inserted into a web
    // address still becomes "%22".
    int encode;
    const char* text;
    const char* target;
  } cases[] = {
      {"the three bytes", "(.*)", "http://x/?q=\\1", 1, "a&b#c+d e", "http://x/?q=a%26b%23c%2Bd+e"},
      {"other bytes as before", "(.*)", "http://x/?q=\\1", 1, "50%=\xC3\xA9\t/?",
       "http://x/?q=50%25=%C3%A9%09/?"},
      {"the whole match too", "(.*)", "http://x/?q=&", 1, "R&D", "http://x/?q=R%26D"},
      {"encoding off: nothing", "(.*)", "http://x/?q=\\1", 0, "a&b#c+d", "http://x/?q=a&b#c+d"},
      {"\\x26 ends the value", "(.*) (.*)", "http://x/?a=\\1\\x26b\\2", 1, "1&2 3&4",
       "http://x/?a=1%262&b3&4"},
      {"\\& ends it too", "(.*) (.*)", "http://x/?a=\\1\\&b=\\2", 1, "1&2 3&4",
       "http://x/?a=1%262&b=3%264"},
      {"a second '=' stays in the value", "(.*)", "http://x/?a=b=\\1", 1, "+", "http://x/?a=b=%2B"},
      {"right after '?'", "(.*)", "http://x/?\\1", 1, "a=1&b=2", "http://x/?a=1&b=2"},
      {"in the path", "(.*)", "http://x/\\1/?q=1", 1, "a&b", "http://x/a&b/?q=1"},
      {"after the fragment mark", "(.*)", "http://x/?q=1#\\1", 1, "a&b#c", "http://x/?q=1#a&b#c"},
      {"a value after the fragment mark", "(.*)", "http://x/#?q=\\1", 1, "a&b", "http://x/#?q=a&b"},
      {"the whole target", "(.*)", "\\1", 1, "http://x.org/?a=1&b=2", "http://x.org/?a=1&b=2"},
      {"a program", "(.*)", "find \\1", 0, "q=a&b", "find q=a&b"},
      {"mailto", "(.*)", "mailto:a@b?subject=\\1", 1, "Q&A", "mailto:a@b?subject=Q%26A"},
      {"scheme lower-cased, marks kept", "(.*)", " HTTP://X/?q=\\1", 1, "A&B", "http://X/?q=A%26B"},
      {"the quote rule with encoding off", "(.*)", "http://x/?q=\\1", 0, "say \"hi\"&",
       "http://x/?q=say %22hi%22&"},
      // Spaces and quotes, per place: a '+' means a space only in a web query's value.
      {"path", "(.*)", "https://x/wiki/\\1", 1, "New \"York\"", "https://x/wiki/New%20%22York%22"},
      {"fragment", "(.*)", "https://x/#\\1", 1, "a b", "https://x/#a%20b"},
      {"query value", "(.*)", "https://x/?q=\\1", 1, "\"a b\"", "https://x/?q=%22a+b%22"},
      {"query name", "(.*)", "https://x/?\\1=1", 1, "a b", "https://x/?a%20b=1"},
      {"mail address", "(.*)", "mailto:\\1", 1, "a b@c.org", "mailto:a%20b@c.org"},
      {"mail subject", "(.*)", "mailto:a@b?subject=\\1", 1, "Meeting notes & more",
       "mailto:a@b?subject=Meeting%20notes%20%26%20more"},
      {"mail body", "(.*)", "mailto:a@b?subject=x\\x26body=\\1", 1, "C++ #1",
       "mailto:a@b?subject=x&body=C%2B%2B%20%231"},
      {"program", "(.*)", "find \\1", 1, "a \"b\"", "find+a+\"b\""},
      {"the template's own space", "(.*)", "https://x/a b/\\1", 1, "c d", "https://x/a+b/c%20d"},
      {"a group's leading space is trimmed, not escaped", "(.*)", "\\1", 1, " x", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    String target;
    // A row with another outcome ends the test here, as its target could not be compared in a
    // useful way.
    ASSERT_EQ(buildTarget(PatternEntry("n", c.match, c.replace, 0, c.encode), c.text, target),
              TargetOutcome::TARGET);
    EXPECT_EQ(text(target), c.target);
  }
}

TEST_F(BuildTargetTest, TargetsPastTheShellsLimitAreTooLong) {
  const std::string a(MAX_TARGET_BYTES, 'a');
  const struct {
    const char* what;
    const char* replace;
    int encode;
    std::string text;
    size_t length;  // 0: TOO_LONG
  } cases[] = {
      {"the limit exactly", "\\1", 0, a, MAX_TARGET_BYTES},
      {"one past", "\\1b", 0, a, 0},
      {"encoding makes it too long", "\\1", 1, a.substr(0, 5000) + std::string(10000, '\x01') + "z",
       0},
      {"encoding just fits", "\\1", 1, a.substr(0, 2766) + std::string(10000, '\x01') + "z",
       MAX_TARGET_BYTES},
      {"a plus for a space is one byte", "\\1", 1,
       "a" + std::string(MAX_TARGET_BYTES - 2, ' ') + "a", MAX_TARGET_BYTES},
      {"escapes count three", "http://x/?q=\\1", 1, std::string(10920, '&'), 0},
      {"escapes up to the limit", "http://x/?q=\\1", 1, std::string(10918, '&'), 12 + 3 * 10918},
      // Trimmed bytes at both ends do not count, however many there are.
      {"leading blanks", "                                        \\1", 0, a, MAX_TARGET_BYTES},
      {"trailing blanks", "\\1\\x20\\t\\n\\1\\x20", 0, std::string(20000, 'a'), 0},
      {"trailing blanks trimmed", "\\1", 0, a, MAX_TARGET_BYTES},
      {"blanks past the limit, then nothing", "\\1\\2", 0, a + " " + std::string(50000, ' '),
       MAX_TARGET_BYTES},
      {"blanks past the limit, then a byte", "\\1\\2x", 0, a + " " + std::string(50000, ' '), 0},
      {"a zero byte ends the target", "\\1\\x00\\1", 0, a, MAX_TARGET_BYTES},
      {"16 MB", "http://x/?q=\\1", 1, std::string(16u << 20, 'a'), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A template that uses "\2" needs the letters and the blanks in separate groups; the other
    // rows take the whole text as group 1.
    const char* match =
        std::string(c.replace).find("\\2") != std::string::npos ? "(a*)( *)" : "(.*)";
    // A target that is too long must leave null here, neither the old content nor a shortened
    // target.
    String target("stale");
    TargetOutcome outcome =
        buildTarget(PatternEntry("n", match, c.replace, 0, c.encode), c.text.c_str(), target);
    if (c.length == 0) {
      EXPECT_EQ(outcome, TargetOutcome::TOO_LONG);
      EXPECT_EQ(target.value(), nullptr);
    } else {
      // Has to stop the test on failure, because std::strlen below must not be given a null
      // pointer.
      ASSERT_EQ(outcome, TargetOutcome::TARGET);
      EXPECT_EQ(std::strlen(target.value()), c.length);
    }
  }
  // Unicode spaces before the target do not count either, however many there are.
  std::string spaces;
  // Two bytes each, 40000 in all, so the spaces alone are longer than the limit.
  for (int i = 0; i < 20000; ++i) spaces += "\xC2\xA0";
  String target;
  // The template puts group 2 first, which moves the spaces from the end of the text to the front
  // of the target. What remains after trimming is exactly the longest target allowed.
  ASSERT_EQ(
      buildTarget(PatternEntry("n", "(a*)(.*)", "\\2\\1", 0, 0), (a + spaces).c_str(), target),
      TargetOutcome::TARGET);
  EXPECT_EQ(std::strlen(target.value()), MAX_TARGET_BYTES);
}

}  // namespace
