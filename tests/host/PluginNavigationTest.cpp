// PluginNavigationTest.cpp - Zirrow.tvc's triggers seen from the host: the "Zirrow" submenu the
// popup modifier adds, the menu commands, and the hotkey, down to the recorded shell calls.
#include "PluginFixture.h"
#include "host/ScriptRunner.h"

using namespace refhost;
using namespace refhost_test;

namespace {

// Each test loads settings, sets the clipboard history, fires a trigger through the host and then
// checks the menu that was built or the shell calls that were recorded. The settings decide the
// ids: an entry's id is its position in the loaded list, and the "Google Search" default takes the
// id equal to the entry count. submenuItems flattens the plug-in's submenu into Item rows and
// expectItems compares them with a table. Recorded shell calls pile up during a test, so tests
// that launch more than once clear them in between.
struct Item {
  int flags, id;
  const char* text;  // null: no text (separators)
};

// Only this part of the default target is looked for, so these checks don't depend on the host
// name in front of it.
const std::string GOOGLE_QUERY = "/search?q=";

// The root gets a separator and the submenu; returns the submenu's items.
std::vector<Item> submenuItems(const PopupMenu& root) {
  std::vector<Item> items;
  EXPECT_EQ(root.items().size(), 2u);
  // ASSERT_* can't be used in a function that returns a value, so a failed EXPECT is followed by
  // an early return that keeps the indexing below in range.
  if (root.items().size() != 2) return items;
  EXPECT_EQ(root.items()[0].flags, 0x800);
  EXPECT_EQ(root.items()[0].id, -1);
  EXPECT_FALSE(root.items()[0].hasText);
  const PopupMenu* sub = root.submenu("Zirrow");
  EXPECT_NE(sub, nullptr);
  if (!sub) return items;
  // i must stay a reference: the stored pointers lead into the menu's own strings, so the result
  // is usable only while root exists unchanged.
  for (const PopupMenu::Item& i : sub->items())
    items.push_back({i.flags, i.id, i.hasText ? i.text.c_str() : nullptr});
  return items;
}

void expectItems(const std::vector<Item>& got, const std::vector<Item>& want) {
  // Stops before got is indexed out of range, but leaves only this helper; the calling test goes
  // on.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].flags, want[i].flags);
    EXPECT_EQ(got[i].id, want[i].id);
    // A null want demands no text at all; an empty string in got would fail.
    if (want[i].text)
      EXPECT_STREQ(got[i].text, want[i].text);
    else
      EXPECT_EQ(got[i].text, nullptr);
  }
}

// The patterns must cover the whole text with its outer blanks dropped: "  4711 " matches Digits,
// while "no alpha here" doesn't match Alpha.
const std::vector<Entry> THREE = {
    {"Alpha", "alpha.*", "http://alpha.example/\\0", 0, 1},
    {"Digits", "([0-9]+)", "http://bugs.example/?id=\\1", 0, 1},
    {"Beta", "beta", "http://beta.example/", 0, 1},
};

TEST_F(PluginTest, PopupSubmenuCases) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    std::vector<std::string> history;
    std::vector<Item> items;
  };
  // Entries that don't match are left out without renumbering: Digits alone in the menu keeps id
  // 1, and the default stays at 3. In the disabled menu the separator's 0x803 is 0x800 combined
  // with the 3 that the other rows carry.
  const Case cases[] = {
      {"only the second entry matches",
       THREE,
       {"  4711 "},
       {{0, 1, "Digits"}, {0x800, -1, nullptr}, {0, 3, "Google Search"}}},
      {"no entry matches",
       THREE,
       {"gamma"},
       {{3, -1, "<No Match>"}, {0x800, -1, nullptr}, {0, 3, "Google Search"}}},
      {"empty live list",
       {},
       {"anything"},
       {{3, -1, "<No Match>"}, {0x800, -1, nullptr}, {0, 0, "Google Search"}}},
      {"empty history: all disabled, (.*) still listed",
       {{"Any", "(.*)", "http://any.example/\\1", 0, 1}, THREE[1]},
       {},
       {{3, 0, "Any"}, {0x803, -1, nullptr}, {3, 2, "Google Search"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(writeSettings("zirrow-popup.ini", c.entries));
    history(c.history);
    // A fresh menu for each case, because submenuItems expects exactly two items in the root.
    PopupMenu root;
    host.modifyPopup(&root);
    expectItems(submenuItems(root), c.items);
  }
  EXPECT_TRUE(shell().empty());  // building the menu opens nothing
}

TEST_F(PluginTest, ModifyPopupFilteredAddsWhenBIsZeroOrAIsNot) {
  load(noSettings());
  history({"text"});
  struct Case {
    int a, b;
    bool adds;
  };
  // Only a = 0 with a nonzero b leaves the menu untouched; -3 shows that a negative a counts as
  // nonzero too.
  for (const Case& c : {Case{0, 5, false}, Case{1, 5, true}, Case{0, 0, true}, Case{-3, 9, true}}) {
    SCOPED_TRACE(std::to_string(c.a) + "," + std::to_string(c.b));
    PopupMenu root;
    host.modifyPopupFiltered(&root, c.a, c.b);
    EXPECT_EQ(root.items().size(), c.adds ? 2u : 0u);
  }
}

TEST_F(PluginTest, MenuCommandNavigatesWithTheChosenEntry) {
  // Two entries, so ids 0 and 1 are theirs and 2 is the default.
  load(writeSettings("zirrow-choose.ini", {THREE[1], {"Edit", "(.*)", "notepad \\1", 0, 0}}));
  struct Case {
    const char* what;
    std::vector<std::string> history;
    int id;
    const char* file;    // null: nothing opened
    const char* params;  // null: no parameters
  };
  const Case cases[] = {
      {"a matching entry", {"4711"}, 0, "http://bugs.example/?id=4711", nullptr},
      {"a program target", {"C:\\a.txt"}, 1, "notepad", "C:\\a.txt"},
      {"the default entry (id = count)", {"hello world"}, 2, nullptr, nullptr},
      {"an id past the list is the default", {"x"}, 99, nullptr, nullptr},
      {"an entry that no longer matches", {"letters"}, 0, nullptr, nullptr},
      {"-1 does nothing", {"4711"}, -1, nullptr, nullptr},
      {"empty history does nothing", {}, 2, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorders().shellCalls.clear();
    history(c.history);
    host.menuCommand(c.id);
    // Has to be decided before c.file is looked at: the default rows also hold a null file, yet
    // they do expect a launch. Ids 2 and 99 both land here, unless the history is empty.
    bool toDefault = c.id >= 2 && !c.history.empty();
    if (toDefault) {
      ASSERT_EQ(shell().size(), 1u);
      EXPECT_NE(shell()[0].file.find(GOOGLE_QUERY), std::string::npos) << shell()[0].file;
      EXPECT_FALSE(shell()[0].hasParams);
    } else if (c.file) {
      ASSERT_EQ(shell().size(), 1u);
      EXPECT_EQ(shell()[0].file, c.file);
      EXPECT_EQ(shell()[0].hasParams, c.params != nullptr);
      if (c.params) {
        // "notepad C:\a.txt" arrives split, with the program in file and the rest in params.
        EXPECT_EQ(shell()[0].params, c.params);
      }
      EXPECT_EQ(shell()[0].show, 1);
    } else {
      EXPECT_TRUE(shell().empty());
    }
  }
}

TEST_F(PluginTest, LaunchesRunInTheHostFolder) {
  load(noSettings());
  history({"  hello world "});
  host.menuCommand(0);  // empty list: id 0 is the default entry, "Google Search"
  ASSERT_EQ(shell().size(), 1u);
  const ShellCall& call = shell()[0];
  // rfind with position 0 can only match at the start, so this is a "starts with" test.
  EXPECT_EQ(call.file.rfind("http://", 0), 0u) << call.file;
  // The blanks around the text are gone and the inner one has become '+'.
  EXPECT_NE(call.file.find("/search?q=hello+world&ie=utf-8&sourceid=tolvo"), std::string::npos)
      << call.file;
  EXPECT_FALSE(call.hasVerb);
  EXPECT_TRUE(call.hasDir);
  EXPECT_EQ(call.dir, exeFolder());
  EXPECT_EQ(call.dir.back(), '\\');
}

TEST_F(PluginTest, HotkeyNavigatesTheNewestItem) {
  load(writeSettings(
      "zirrow-hotkey.ini",
      {{"Mozilla Bug", ".*?bug[\\s]*(\\d+).*", "http://bugzilla.example/show_bug.cgi?id=\\1", 1, 1},
       {"Any", "(.*)", "http://any.example/?q=\\1", 0, 1}},
      0x4E, MOD_ALT | MOD_CONTROL));
  ASSERT_NE(findHotkeyWindow(), nullptr);
  // The first element is the newest item; "older text" must not show up in any target.
  history({"see BUG 1234 please", "older text"});
  ASSERT_TRUE(host.postHotkey());
  // Every matching entry opens, in list order (navigate-all is on after every start).
  ASSERT_EQ(shell().size(), 2u);
  // The pattern says "bug" and the text "BUG": the 1 after the replacement makes the entry ignore
  // case. \1 is the digits only.
  EXPECT_EQ(shell()[0].file, "http://bugzilla.example/show_bug.cgi?id=1234");
  EXPECT_EQ(shell()[1].file, "http://any.example/?q=see+BUG+1234+please");
  EXPECT_EQ(shell()[0].dir, exeFolder());

  // An empty history: nothing happens, not even the default.
  recorders().shellCalls.clear();
  history({});
  // True here says nothing about a launch; it is also expected when the history is empty.
  ASSERT_TRUE(host.postHotkey());
  EXPECT_TRUE(shell().empty());

  // Unloading destroys the window.
  host.stop();
  EXPECT_EQ(findHotkeyWindow(), nullptr);
}

TEST_F(PluginTest, HotkeyWithoutAKeyStillHasItsWindowAndFallsBackOnTheDefault) {
  load(writeSettings("zirrow-nokey.ini", {THREE[0]}));
  // Contains "alpha", but not at the start as "alpha.*" needs, so no entry matches and the default
  // opens.
  history({"no alpha here"});
  ASSERT_TRUE(host.postHotkey());
  ASSERT_EQ(shell().size(), 1u);
  EXPECT_NE(shell()[0].file.find(GOOGLE_QUERY + "no+alpha+here"), std::string::npos)
      << shell()[0].file;
}

// The benchmark's time-entries step: the popup with no entry, then each entry alone (whether it
// matched is the plug-in's own answer), and the whole list back in place afterwards.
TEST_F(PluginTest, TimeEntriesTimesEachEntryAloneAndPutsTheListBack) {
  load(writeSettings("zirrow-time-entries.ini", THREE));
  history({"  4711 "});
  std::string printed;
  ScriptRunner runner(host, [&](const std::string& s) { printed += s; });
  std::string error;
  ASSERT_TRUE(runner.runLine("time-entries 2", 1, &error)) << error;
  std::vector<std::string> lines;
  for (size_t at = 0; at < printed.size();) {
    size_t end = printed.find('\n', at);
    std::string line = printed.substr(at, end - at);
    // The figures differ from run to run: "median ... max ... ms" is left out.
    const size_t median = line.find(": median ");
    // Cutting from ": median " through the last " ms" keeps both ends: "entry 1 Digits: median ...
    // ms; matched" becomes "entry 1 Digits; matched".
    const size_t ms = line.rfind(" ms");
    ASSERT_NE(median, std::string::npos) << line;
    lines.push_back(line.substr(0, median) + line.substr(ms + 3));
    at = end + 1;
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"> time-entries x2: no entry",
                                             "> time-entries x2: entry 0 Alpha; no match",
                                             "> time-entries x2: entry 1 Digits; matched",
                                             "> time-entries x2: entry 2 Beta; no match"}));
  // The ids prove that the full list is back: with Digits left alone it would have id 0 and the
  // default id 1, instead of 1 and 3.
  PopupMenu root;
  host.modifyPopup(&root);
  expectItems(submenuItems(root),
              {{0, 1, "Digits"}, {0x800, -1, nullptr}, {0, 3, "Google Search"}});
}

}  // namespace
