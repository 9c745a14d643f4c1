// PreviewTest.cpp - the pattern editor's preview text, against a scripted clipboard history.
#include <gtest/gtest.h>

#include <string>

#include "binding/FakeHost.h"
#include "page/Preview.h"

namespace {

// A null value becomes "<null>" so that a failed comparison tells it from the empty text, and
// because std::string must not be built from a null pointer.
std::string show(const String& s) { return s.value() ? s.value() : "<null>"; }

struct PreviewCase {
  const char* what;
  const char* match;
  const char* replace;
  int icase, encode;
  const char* clipboard;
  const char* preview;
};

const PreviewCase CASES[] = {
    {"empty pattern: nothing typed yet", "", "x", 0, 1, "text", ""},
    {"unbalanced parenthesis", "(", "x", 0, 1, "text", "Invalid regexp"},
    {"no whole-text match", "abc", "x", 0, 1, "abcd", "Clipboard does not match regexp"},
    {"case differs, icase off", "HELLO", "x", 0, 1, "hello", "Clipboard does not match regexp"},
    {"case differs, icase on", "HELLO", "x", 1, 0, "hello", "x"},
    {"template with group, encoded", "(.*)", "http://s/?q=\\1", 0, 1, "a b\xC3\xA9",
     "http://s/?q=a+b%C3%A9"},
    {"same, encoding off", "(.*)", "http://s/?q=\\1", 0, 0, "a b\xC3\xA9",
     "http://s/?q=a b\xC3\xA9"},
    {"clipboard is trimmed first", "(.*)", "[\\1]", 0, 0, "  padded \r\n", "[padded]"},
    {"result is trimmed", "(.*)", "  \\1  ", 0, 0, "x", "x"},
    {"Unicode spaces are trimmed as well", "(.*)", "[\\1]", 0, 0,
     "\xEF\xBB\xBF"
     "padded\xC2\xA0",
     "[padded]"},
    {"empty result", "(.*)", "", 0, 1, "x", ""},
    {"\\x26 escape", "(.*)", "a\\x26b", 0, 0, "x", "a&b"},
};

class PreviewTest : public FakeHostTest {};

// Each row goes through both entry points, once with the text passed in and once with it fetched
// from the history, and both must give the same preview.
TEST_F(PreviewTest, ShowsWhatNavigationWouldOpen) {
  for (const PreviewCase& c : CASES) {
    SCOPED_TRACE(c.what);
    PatternEntry entry("n", c.match, c.replace, c.icase, c.encode);
    EXPECT_EQ(show(previewText(entry, true, c.clipboard)), c.preview);
    // The second item differs from the row's text, so reading the wrong one shows up wherever the
    // preview carries the captured text.
    tolvo.history = {c.clipboard, "older"};
    EXPECT_EQ(show(previewOfNewestItem(entry)), c.preview);
  }
}

TEST_F(PreviewTest, EmptyHistoryAfterTheCompileCheck) {
  PatternEntry valid("n", "(.*)", "\\1", 0, 1);
  PatternEntry invalid("n", "(", "\\1", 0, 1);
  PatternEntry blank;
  tolvo.history.clear();
  EXPECT_EQ(show(previewOfNewestItem(valid)), "Clipboard history is empty");
  // The pattern is judged before the history: an invalid or blank one gives its own answer even
  // when there is no item to match.
  EXPECT_EQ(show(previewOfNewestItem(invalid)), "Invalid regexp");
  EXPECT_EQ(show(previewOfNewestItem(blank)), "");
  // A host that does not answer the count is an empty history, as for navigation.
  tolvo.history = {"x"};
  // The history holds an item here, so the empty-history message can only come from the unanswered
  // count.
  tolvo.answerCount = false;
  EXPECT_EQ(show(previewOfNewestItem(valid)), "Clipboard history is empty");
}

TEST_F(PreviewTest, NullItemInAHistoryIsTheEmptyText) {
  tolvo.history = {"ignored"};
  tolvo.nullItem = true;
  PatternEntry matchesEmpty("n", "(.*)", "[\\1]", 0, 0);
  // "(.+)" needs at least one character, so a null item ends in a mismatch, not in the
  // empty-history message.
  PatternEntry needsText("n", "(.+)", "[\\1]", 0, 0);
  EXPECT_EQ(show(previewOfNewestItem(matchesEmpty)), "[]");
  EXPECT_EQ(show(previewOfNewestItem(needsText)), "Clipboard does not match regexp");
}

TEST_F(PreviewTest, ReadsTheNewestItemEachTime) {
  PatternEntry entry("n", "(\\d+)", "#\\1", 0, 0);
  tolvo.history = {"12", "34"};
  EXPECT_EQ(show(previewOfNewestItem(entry)), "#12");
  // The same entry is used again after the history changes; a text kept from the first call would
  // show "#12" again.
  tolvo.history = {"56", "12"};
  EXPECT_EQ(show(previewOfNewestItem(entry)), "#56");
}

TEST_F(PreviewTest, ATargetTooLongToOpenSaysSo) {
  PatternEntry entry("n", "(.*)", "http://s/?q=\\1", 0, 1);
  const std::string big(40000, 'a');
  EXPECT_EQ(show(previewText(entry, true, big.c_str())), "Target too long to open");
  const std::string fits(32767 - 12, 'a');
  EXPECT_EQ(show(previewText(entry, true, fits.c_str())).size(), 32767u);
}

TEST(SaveInvalidQuestionTest, AsksOnlyForAnExpressionThatDoesNotCompile) {
  EXPECT_EQ(show(saveInvalidQuestion(PatternEntry("n", "(.*)", "\\1", 0, 1))), "");
  EXPECT_EQ(show(saveInvalidQuestion(PatternEntry("n", "", "\\1", 0, 1))),
            "The expression does not compile: it is empty. Save it anyway?");
  const std::string open = show(saveInvalidQuestion(PatternEntry("n", "(a", "\\1", 0, 1)));
  EXPECT_EQ(open.rfind("The expression does not compile: Unmatched marking parenthesis", 0), 0u)
      << open;
  // The library's own full stop is not doubled.
  EXPECT_EQ(open.substr(open.size() - 19), ">'. Save it anyway?") << open;
}

}  // namespace
