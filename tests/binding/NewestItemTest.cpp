// NewestItemTest.cpp - whole navigations of the newest history item: the live list, the flags
// and the fake host's history against the shell calls that come out.
#include "binding/NewestItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/FakeHost.h"
#include "engine/Patterns.h"
#include "sdk/HostApi.h"

namespace {

// Whole navigations: the live list, the flags and the history, against the shell calls that
// come out, in order.
struct EntrySpec {
  const char* match;
  // A template may be null: the entry then matches and opens nothing, yet it still counts as a
  // match and keeps the default entry from being tried.
  const char* replace;
  int icase;
  int encode;
};

// Both fields are compared as recorded, so a quoted program path keeps its quotes in file and the
// arguments start after the separating space.
struct ExpectedCall {
  const char* file;
  const char* params;  // null: no arguments
};

// One row is a complete starting state and the exact list of opens it must give. An empty calls
// list is a real expectation: nothing may be opened.
struct NavigationCase {
  const char* name;
  std::vector<EntrySpec> entries;
  int navigateAll;
  int navigateToDefault;
  int defaultRow;  // preset row for defaultEntry; -1 keeps it empty (it then never matches)
  std::vector<std::string> history;
  std::vector<ExpectedCall> calls;
};

class NavigateNewestItemTest : public FakeHostTest {};

TEST_F(NavigateNewestItemTest, WalksTheLiveList) {
  // Two hundred sevens hold no "x", so "(.*)*x" backtracks until the expression library gives up.
  // The same text matches "(7+)" at once, which shows that the walk goes on to the next entry
  // after such a failure.
  const std::string digits(200, '7');
  const NavigationCase cases[] = {
      {"trimmed, space as '+', \\x26 as '&'",
       {},
       1,
       1,
       0,
       {"  hello world "},
       {{"http://www.google.com/search?q=hello+world&ie=utf-8&sourceid=tolvo", nullptr}}},
      {"CR LF sent as %0D%0A",
       {{"(.*)", "http://x/?q=\\1", 0, 1}},
       1,
       0,
       -1,
       {"line1\r\nline2"},
       {{"http://x/?q=line1%0D%0Aline2", nullptr}}},
      {"UTF-8 bytes encoded one by one",
       {{"(.*)", "http://x/?q=\\1", 0, 1}},
       1,
       0,
       -1,
       {"caf\xC3\xA9 "},
       {{"http://x/?q=caf%C3%A9", nullptr}}},
      {"only the newest item is used",
       {{"new", "http://new/", 0, 1}, {"old", "http://old/", 0, 1}},
       1,
       0,
       -1,
       {"new", "old"},
       {{"http://new/", nullptr}}},
      {"first only",
       {{"(.*)", "http://a/", 0, 1}, {"(.*)", "http://b/", 0, 1}},
       0,
       1,
       0,
       {"x"},
       {{"http://a/", nullptr}}},
      {"all, in list order",
       {{"(.*)", "http://a/", 0, 1}, {"no", "http://skip/", 0, 1}, {"(.*)", "http://b/", 0, 1}},
       1,
       1,
       0,
       {"x"},
       {{"http://a/", nullptr}, {"http://b/", nullptr}}},
      {"no match, default on",
       {{"abc", "http://a/", 0, 1}},
       0,
       1,
       0,
       {"xyz"},
       {{"http://www.google.com/search?q=xyz&ie=utf-8&sourceid=tolvo", nullptr}}},
      {"no match, default off", {{"abc", "http://a/", 0, 1}}, 0, 0, 0, {"xyz"}, {}},
      {"empty list, default on",
       {},
       0,
       1,
       1,
       {"q"},
       {{"http://search.yahoo.com/search?p=q&ei=UTF-8&fr=tolvo", nullptr}}},
      {"empty default entry never matches", {}, 1, 1, -1, {"q"}, {}},
      {"an empty target counts as matched and opens nothing",
       {{"(a)", "\\12", 0, 1}, {"(.*)", "http://b/", 0, 1}},
       0,
       1,
       0,
       {"a"},
       {}},
      {"an empty target keeps the default away", {{"(a)", nullptr, 0, 1}}, 1, 1, 0, {"a"}, {}},
      {"empty or invalid expressions are skipped",
       {{"", "http://empty/", 0, 1}, {"(", "http://bad/", 0, 1}, {"(.*)", "http://ok/", 0, 1}},
       0,
       0,
       -1,
       {"x"},
       {{"http://ok/", nullptr}}},
      {"icase",
       {{"abc", "http://case/", 0, 1}, {"abc", "http://nocase/", 1, 1}},
       1,
       0,
       -1,
       {"ABC"},
       {{"http://nocase/", nullptr}}},
      {"the library giving up is no match; the next entry is tried",
       {{"(.*)*x", "http://eternal/", 0, 1}, {"(7+)", "http://next/", 0, 1}},
       0,
       0,
       -1,
       {digits},
       {{"http://next/", nullptr}}},
      {"a byte-order mark and no-break spaces at the ends are trimmed",
       {{"(\\d+)", "http://x/?n=\\1", 0, 1}, {"(.*)", "explorer.exe /select,\"\\1\"", 0, 0}},
       1,
       0,
       -1,
       {"\xEF\xBB\xBF"
        "C:\\temp\\log.txt\xC2\xA0\r\n"},
       {{"explorer.exe", "/select,\"C:\\temp\\log.txt\""}}},
      {"a number copied with Unicode spaces still matches",
       {{"(\\d+)", "http://x/?n=\\1", 0, 1}},
       1,
       0,
       -1,
       {"\xC2\xA0 4711\xE2\x80\xAF\xE3\x80\x80"},
       {{"http://x/?n=4711", nullptr}}},
      {"program with arguments, unencoded",
       {{"(.*)", "notepad \\1", 0, 0}},
       0,
       0,
       -1,
       {"C:\\a.txt"},
       {{"notepad", "C:\\a.txt"}}},
      {"quoted program path",
       {{"(.*)", "\"C:\\\\Program Files\\\\App\\\\app.exe\" /x \\1", 0, 0}},
       0,
       0,
       -1,
       {"file"},
       {{"\"C:\\Program Files\\App\\app.exe\"", "/x file"}}},
      {"Email preset: the whole first address",
       {{g_presets[10].match, g_presets[10].replace, 1, 1}},
       0,
       0,
       -1,
       {"write to john.smith@example.com or bob@b.net"},
       {{"mailto:john.smith@example.com", nullptr}}},
      {"Extract URL preset",
       {{g_presets[9].match, g_presets[9].replace, 1, 1}},
       0,
       0,
       -1,
       {"see http://x.org/a?b=1 here"},
       {{"http://x.org/a?b=1", nullptr}}},
      {"Mozilla Bug preset",
       {{g_presets[11].match, g_presets[11].replace, 1, 1}},
       0,
       0,
       -1,
       {"Crash in BUG  123456 again"},
       {{"http://bugzilla.mozilla.org/show_bug.cgi?id=123456", nullptr}}},
      {"empty history: nothing, not even the default",
       {{"(.*)", "http://a/", 0, 1}},
       1,
       1,
       0,
       {},
       {}},
  };
  for (const NavigationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows run inside one test body, so the fixture is cycled by hand. Entries, flags or shell
    // calls left by one row would otherwise be counted in the next.
    TearDown();
    SetUp();
    for (const EntrySpec& e : c.entries) addLiveEntry(e.match, e.replace, e.icase, e.encode);
    liveSettings.navigateAll = c.navigateAll;
    // This flag matters only when no list entry matched. For "xyz" against "abc" it decides
    // between one search and no open at all.
    liveSettings.navigateToDefault = c.navigateToDefault;
    if (c.defaultRow >= 0) setEntryFromPreset(defaultEntry, c.defaultRow);
    tolvo.history = c.history;

    // Rows with the broken expression "(" or the runaway "(.*)*x" make the expression library
    // fail. That failure has to end as "no match" inside the walk and must not reach the caller,
    // which in real use is the host.
    EXPECT_NO_THROW(navigateNewestItem());

    // This has to be an ASSERT, because the loop below indexes the recorded calls by the expected
    // count.
    ASSERT_EQ(shellCalls().size(), c.calls.size());
    for (size_t i = 0; i < c.calls.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(shellCalls()[i].file, c.calls[i].file);
      // Checked apart from the text, so that a call without arguments is told from one with an
      // empty argument string.
      EXPECT_EQ(shellCalls()[i].hasParams, c.calls[i].params != nullptr);
      if (c.calls[i].params) {
        EXPECT_EQ(shellCalls()[i].params, c.calls[i].params);
      }
      EXPECT_EQ(shellCalls()[i].show, 1);
    }
  }
}

// Pins the requests made to the host and their order: the count comes first, since item 0 exists
// only when the count is above zero.
TEST_F(NavigateNewestItemTest, AsksForTheCountThenItemZero) {
  tolvo.history = {"newest", "older"};
  addLiveEntry("(.*)", "http://x/\\1");
  navigateNewestItem();
  ASSERT_EQ(tolvo.callCount(TolvoApi::GET_HISTORY_COUNT), 1);
  ASSERT_EQ(tolvo.callCount(TolvoApi::GET_HISTORY_ITEM_TEXT), 1);
  EXPECT_EQ(tolvo.calls[0].code, TolvoApi::GET_HISTORY_COUNT);
  EXPECT_EQ(tolvo.calls[1].code, TolvoApi::GET_HISTORY_ITEM_TEXT);
  // The only argument is the index 0, the newest item; "older" is never asked for.
  EXPECT_EQ(tolvo.calls[1].args, std::vector<int>{0});
}

// An item that is answered with null and an item that is not answered at all must both be treated
// as "", as long as the history count says there is an item.
TEST_F(NavigateNewestItemTest, NullOrUnansweredItemIsTheEmptyText) {
  for (bool unanswered : {false, true}) {
    SCOPED_TRACE(unanswered);
    fakehost::resetShellRecorder();
    tolvo.history = {"ignored"};
    // The two switches are set against each other, so each pass tests one failure: first a null
    // answer, then no answer.
    tolvo.nullItem = !unanswered;
    tolvo.answerItem = !unanswered;
    // Without this the entries of the first pass would still be in the list during the second.
    liveSettings.deleteEntries();
    addLiveEntry(".+", "http://nonempty/");
    addLiveEntry("(.*)", "http://empty/\\1");
    navigateNewestItem();
    ASSERT_EQ(shellCalls().size(), 1u);
    EXPECT_EQ(shellCalls()[0].file, "http://empty/");
  }
}

// Without a count, or without a host, the walk stops before any matching. This differs from an
// unanswered item, which still navigates with the empty text.
TEST_F(NavigateNewestItemTest, NoHistoryOrNoHostDoesNothing) {
  // Both the default and the list entry would match "text", so the silence can only come from the
  // missing count or host.
  setEntryFromPreset(defaultEntry, 0);
  addLiveEntry("(.*)", "http://x/");
  tolvo.history = {"text"};
  tolvo.answerCount = false;
  navigateNewestItem();
  g_tolvo = nullptr;
  navigateNewestItem();
  EXPECT_TRUE(shellCalls().empty());
  // The item must not even be requested once the count has failed.
  EXPECT_EQ(tolvo.callCount(TolvoApi::GET_HISTORY_ITEM_TEXT), 0);
}

// The host's folder goes along as the working directory of the open, so a relative path in a
// target is resolved from there.
TEST_F(NavigateNewestItemTest, LaunchesInHostFolder) {
  hostFolder.set("C:\\Tolvo");
  tolvo.history = {"x"};
  addLiveEntry("(.*)", "http://x/");
  navigateNewestItem();
  ASSERT_EQ(shellCalls().size(), 1u);
  EXPECT_TRUE(shellCalls()[0].hasDir);
  EXPECT_EQ(shellCalls()[0].dir, "C:\\Tolvo");
}

}  // namespace
