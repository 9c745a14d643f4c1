// PopupSubmenuTest.cpp - the "Zirrow" submenu built against a recording PopupMenuApi, the
// commands chosen in it, and the popup-modifier, clipboard-monitor and page services' codes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "binding/FakeHost.h"
#include "binding/NewestItem.h"
#include "binding/PopupSubmenu.h"
#include "binding/ZirrowClipboardMonitor.h"
#include "binding/ZirrowConfigPage.h"
#include "binding/ZirrowPopupModifier.h"

namespace {

// Put into a result slot before a call. If it is still there afterwards, the service did not write
// a result.
constexpr uint32_t SENTINEL = 0xDEADBEEF;

// A popup menu as the host hands it out: records addMenuItem (30) and makes a submenu for
// addSubmenu (40), unless told not to answer 40.
class FakeMenu : public DispatchInterface {
 public:
  // hasText keeps a null text apart from an empty one, since both are stored as "" in text.
  struct Item {
    int flags, id;
    bool hasText;
    std::string text;
  };
  std::vector<Item> items;
  // Each submenu is held by pointer, so the address given to the caller stays valid when the
  // vector grows. All of them die with the parent menu.
  std::vector<std::pair<std::string, std::unique_ptr<FakeMenu>>> submenus;
  bool answerSubmenu = true;

  // Follows the dispatch convention: 1 means the code was handled, 0 means it was not, and then
  // the result slot is left untouched.
  int dispatch(int code, void* result, void** params, int count) override {
    if (code == PopupMenuApi::ADD_MENU_ITEM) {
      const char* text = dispatchArg<const char*>(params, count, 2);
      items.push_back({dispatchArg<int>(params, count, 0), dispatchArg<int>(params, count, 1),
                       text != nullptr, text ? text : ""});
      return 1;
    }
    if (code == PopupMenuApi::ADD_SUBMENU && answerSubmenu) {
      const char* label = dispatchArg<const char*>(params, count, 0);
      submenus.emplace_back(label ? label : "", std::make_unique<FakeMenu>());
      // The cast fixes the type that is stored through the untyped result pointer; the caller
      // reads the slot back as a DispatchInterface pointer.
      dispatchResult(result, static_cast<DispatchInterface*>(submenus.back().second.get()));
      return 1;
    }
    return 0;
  }
};

// In flags, 0 is an item that can be chosen, 3 a disabled one, 0x800 a separator and 0x803 a
// disabled separator. The id is the entry's position in the live list, or -1 for a line that is no
// command.
struct Want {
  int flags, id;
  const char* text;  // null: no text
};

void expectItems(const FakeMenu& menu, const std::vector<Want>& want) {
  // The size check guards the indexing below. A failed ASSERT leaves only this helper, so the
  // calling test goes on.
  ASSERT_EQ(menu.items.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(menu.items[i].flags, want[i].flags);
    EXPECT_EQ(menu.items[i].id, want[i].id);
    EXPECT_EQ(menu.items[i].hasText, want[i].text != nullptr);
    if (want[i].text) {
      EXPECT_EQ(menu.items[i].text, want[i].text);
    }
  }
}

class PopupSubmenuTest : public FakeHostTest {
 protected:
  void SetUp() override {
    FakeHostTest::SetUp();
    // Set after the base class has prepared the model. The name "Search" is what the last item of
    // each submenu must show.
    defaultEntry.copyFrom(PatternEntry("Search", "(.*)", "http://search.example/?q=\\1", 0, 1));
  }
  // Fills positions 0, 1 and 2 of an empty list, which gives the default entry id 3. The
  // expressions are chosen so that "4711" matches only Digits and "alpha99" only Alpha.
  void addThree() {
    addLiveEntry("alpha.*", "http://alpha.example/\\0", 0, 1, "Alpha");
    addLiveEntry("([0-9]+)", "http://bugs.example/?id=\\1", 0, 1, "Digits");
    addLiveEntry("beta", "http://beta.example/", 0, 1, "Beta");
  }
  // Builds the submenu; checks the root's separator and returns the submenu.
  const FakeMenu* build(FakeMenu& root) {
    buildPopupSubmenu(&root);
    EXPECT_GE(root.items.size(), 1u);
    // A function that returns a value cannot use ASSERT macros, so failures come back as null and
    // each caller asserts on the pointer.
    if (root.items.empty()) return nullptr;
    EXPECT_EQ(root.items[0].flags, 0x800);
    EXPECT_EQ(root.items[0].id, -1);
    EXPECT_FALSE(root.items[0].hasText);
    if (root.submenus.size() != 1) return nullptr;
    EXPECT_EQ(root.submenus[0].first, "Zirrow");
    // The submenu belongs to root, so the pointer must not be used after root is gone.
    return root.submenus[0].second.get();
  }
};

TEST_F(PopupSubmenuTest, Tables) {
  struct Case {
    const char* what;
    bool three;                        // the three entries above, else an empty list
    std::vector<std::string> history;  // index 0 the newest
    bool extraAny;                     // a "(.*)" entry first
    std::vector<Want> items;
  };
  const Case cases[] = {
      {"only the second entry matches (the text is trimmed)",
       true,
       {"  4711\t"},
       false,
       {{0, 1, "Digits"}, {0x800, -1, nullptr}, {0, 3, "Search"}}},
      {"two match, in list order",
       true,
       {"alpha99"},
       false,
       {{0, 0, "Alpha"}, {0x800, -1, nullptr}, {0, 3, "Search"}}},
      {"no entry matches",
       true,
       {"gamma"},
       false,
       {{3, -1, "<No Match>"}, {0x800, -1, nullptr}, {0, 3, "Search"}}},
      {"empty live list",
       false,
       {"anything"},
       false,
       {{3, -1, "<No Match>"}, {0x800, -1, nullptr}, {0, 0, "Search"}}},
      {"empty history: all disabled, (.*) still listed",
       true,
       {},
       true,
       {{3, 0, "Any"}, {0x803, -1, nullptr}, {3, 4, "Search"}}},
      {"a partial match is no match",
       true,
       {"xbeta"},
       false,
       {{3, -1, "<No Match>"}, {0x800, -1, nullptr}, {0, 3, "Search"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row needs its own list, so the model is emptied first and the default entry is put back
    // after it.
    fakehost::resetNavigationModel();
    defaultEntry.copyFrom(PatternEntry("Search", "(.*)", "x", 0, 1));
    // Placed before the three others, "Any" gets id 0 and moves the rest up by one. That is why
    // the default has id 4 in this row and 3 in the others with a filled list.
    if (c.extraAny) addLiveEntry("(.*)", "http://any.example/\\1", 0, 1, "Any");
    if (c.three) addThree();
    tolvo.history = c.history;
    FakeMenu root;
    const FakeMenu* sub = build(root);
    ASSERT_NE(sub, nullptr);
    expectItems(*sub, c.items);
  }
  EXPECT_TRUE(shellCalls().empty());  // building opens nothing
}

// Entries left out of the menu still use up their id. Broken and Empty hold 0 and 1, Icase matches
// "hello" as 2, Exact holds 3 without matching, and the default gets 4. Renumbering the visible
// items would make a command open the wrong entry.
TEST_F(PopupSubmenuTest, EntriesThatDoNotCompileAreLeftOutAndIcaseCounts) {
  addLiveEntry("(unclosed", "x", 0, 1, "Broken");
  addLiveEntry("", "x", 0, 1, "Empty");
  addLiveEntry("HELLO", "x", 1, 1, "Icase");
  addLiveEntry("HELLO", "x", 0, 1, "Exact");
  tolvo.history = {"hello"};
  FakeMenu root;
  const FakeMenu* sub = build(root);
  ASSERT_NE(sub, nullptr);
  expectItems(*sub, {{0, 2, "Icase"}, {0x800, -1, nullptr}, {0, 4, "Search"}});
}

TEST_F(PopupSubmenuTest, HostFailures) {
  // No submenu from the host: only the separator.
  FakeMenu root;
  root.answerSubmenu = false;
  tolvo.history = {"x"};
  buildPopupSubmenu(&root);
  ASSERT_EQ(root.items.size(), 1u);
  EXPECT_EQ(root.items[0].flags, 0x800);

  // getHistoryCount unanswered: an empty history, every item disabled.
  tolvo.answerCount = false;
  FakeMenu root2;
  const FakeMenu* sub = build(root2);
  ASSERT_NE(sub, nullptr);
  // With an empty live list the count is 0, so 0 is the default's id here.
  expectItems(*sub, {{3, -1, "<No Match>"}, {0x803, -1, nullptr}, {3, 0, "Search"}});

  // A null newest item counts as "".
  tolvo.answerCount = true;
  tolvo.nullItem = true;
  // "a*" accepts the empty text, so its item is listed and enabled. A null item is thus unlike an
  // empty history, where every item is disabled.
  addLiveEntry("a*", "http://a.example/", 0, 1, "Stars");
  FakeMenu root3;
  sub = build(root3);
  ASSERT_NE(sub, nullptr);
  expectItems(*sub, {{0, 0, "Stars"}, {0x800, -1, nullptr}, {0, 1, "Search"}});
}

// A command carries only an id. The text is read and matched again when the command arrives, so
// the outcome depends on the history at that moment and not on the one the menu was built from.
TEST_F(PopupSubmenuTest, Commands) {
  addLiveEntry("([0-9]+)", "http://bugs.example/?id=\\1", 0, 1, "Digits");
  addLiveEntry("(.*)", "notepad \\1", 0, 0, "Edit");
  liveSettings.navigateToDefault = 0;  // the default item opens all the same
  struct Case {
    const char* what;
    std::vector<std::string> history;
    int id;
    const char* file;    // null: nothing opened
    const char* params;  // null: no parameters
  };
  // Ids 0 and 1 are the two entries, and 2 or more is the default. An entry that no longer
  // matches, such as "letters" for id 0, opens nothing and does not fall back to the default. The
  // id -1 is the one carried by separators and the "<No Match>" line.
  const Case cases[] = {
      {"a matching entry", {" 4711 "}, 0, "http://bugs.example/?id=4711", nullptr},
      {"a program", {"C:\\a.txt"}, 1, "notepad", "C:\\a.txt"},
      {"the default (id = count)",
       {"hello world"},
       2,
       "http://search.example/?q=hello+world",
       nullptr},
      {"past the list is the default", {"x"}, 99, "http://search.example/?q=x", nullptr},
      {"no longer matching", {"letters"}, 0, nullptr, nullptr},
      {"-1 does nothing", {"4711"}, -1, nullptr, nullptr},
      {"empty history does nothing", {}, 2, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the recorded calls are cleared; the two entries stay the same for all rows.
    shellCalls().clear();
    tolvo.history = c.history;
    onPopupCommand(c.id);
    if (!c.file) {
      EXPECT_TRUE(shellCalls().empty());
      continue;
    }
    ASSERT_EQ(shellCalls().size(), 1u);
    EXPECT_EQ(shellCalls()[0].file, c.file);
    EXPECT_EQ(shellCalls()[0].hasParams, c.params != nullptr);
    if (c.params) {
      EXPECT_EQ(shellCalls()[0].params, c.params);
    }
  }
}

TEST_F(PopupSubmenuTest, PopupModifierCodes) {
  ZirrowPopupModifier popup;
  tolvo.history = {"text"};
  // modifyPopup always adds; modifyPopupFiltered when b is 0 or a is not 0.
  {
    FakeMenu root;
    EXPECT_EQ(dispatchCall(&popup, 10, static_cast<DispatchInterface*>(&root)), 1);
    EXPECT_EQ(root.items.size(), 1u);
    EXPECT_EQ(root.submenus.size(), 1u);
  }
  struct Case {
    int a, b;
    bool adds;
  };
  // Only a = 0 together with a nonzero b adds nothing. The -3 shows that a is tested against zero
  // and not for being positive. The call is reported as handled either way.
  for (const Case& c : {Case{0, 5, false}, Case{1, 5, true}, Case{0, 0, true}, Case{-3, 9, true}}) {
    SCOPED_TRACE(std::to_string(c.a) + "," + std::to_string(c.b));
    FakeMenu root;
    EXPECT_EQ(dispatchCall(&popup, 20, static_cast<DispatchInterface*>(&root), c.a, c.b), 1);
    EXPECT_EQ(root.submenus.size(), c.adds ? 1u : 0u);
  }
  // menuCommand navigates.
  EXPECT_EQ(dispatchCall(&popup, 30, 0), 1);
  // The live list is empty in this test, so id 0 equals the count and the default entry is opened.
  EXPECT_EQ(shellCalls().size(), 1u);

  // 40, 50 and 70 do nothing and leave the result alone; 60 answers -1.
  int v = 1;
  TvGuid g{};
  uint8_t byte = 7;
  // Arguments travel as an array of pointers to the values, so each list must have the length and
  // types of its code: code 50 has a TvGuid in third place, and code 60 takes a single byte.
  void* three[] = {&v, &v, &v};
  void* fifty[] = {&v, &v, &g, &v};
  void* one[] = {&byte};
  void* oneValue[] = {&v};
  struct NoOp {
    int code;
    void** args;
    int count;
  };
  for (const NoOp& k : {NoOp{40, three, 3}, NoOp{50, fifty, 4}, NoOp{70, oneValue, 1}}) {
    SCOPED_TRACE(k.code);
    uint32_t result = SENTINEL;
    // Handled, yet without a result: the return value is 1 while the slot keeps the sentinel.
    EXPECT_EQ(popup.dispatch(k.code, &result, k.args, k.count), 1);
    EXPECT_EQ(result, SENTINEL);
  }
  int result = 0;
  EXPECT_EQ(popup.dispatch(60, &result, one, 1), 1);
  EXPECT_EQ(result, -1);
  // Codes below, between and above the known ones are refused with 0, and the slot stays as it
  // was.
  for (int code : {0, 11, 80, 100}) {
    uint32_t r = SENTINEL;
    EXPECT_EQ(popup.dispatch(code, &r, nullptr, 0), 0);
    EXPECT_EQ(r, SENTINEL);
  }
  // Still the one call from menuCommand: none of the codes after it opened anything.
  EXPECT_EQ(shellCalls().size(), 1u);
}

#if !defined(_WIN32)
TEST_F(PopupSubmenuTest, ClipboardMonitorPostsOnlyWhileAnEditorIsOpen) {
  ZirrowClipboardMonitor monitor;
  struct Case {
    int code;
    void* window;
    bool posts;
  };
  // A made-up handle. It is only stored and compared, never used as a window.
  void* editor = reinterpret_cast<void*>(0x5150);
  // A post needs both code 10 and an open editor, so the first row lacks the window and the last
  // three have the wrong code.
  const Case cases[] = {{10, nullptr, false},
                        {10, editor, true},
                        {20, editor, false},
                        {30, editor, false},
                        {40, editor, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    os::stub::postedMessages().clear();
    editorWindow = c.window;
    int ignored = 0;
    void* args[] = {&ignored};
    uint32_t result = SENTINEL;
    EXPECT_EQ(monitor.dispatch(c.code, &result, args, 1), 1);
    // Codes 10 to 40 all answer 1 in the result slot, whether or not something was posted.
    EXPECT_EQ(result, 1u);
    ASSERT_EQ(os::stub::postedMessages().size(), c.posts ? 1u : 0u);
    if (c.posts) {
      EXPECT_EQ(os::stub::postedMessages()[0].window, editor);
      EXPECT_EQ(os::stub::postedMessages()[0].msg, 0x800u);
    }
  }
  // editorWindow is a global, so it is set back before other tests run.
  editorWindow = nullptr;
  uint32_t result = SENTINEL;
  EXPECT_EQ(monitor.dispatch(50, &result, nullptr, 0), 0);
  EXPECT_EQ(result, SENTINEL);
}
#endif

// Returns the parent plus one, so 0x1000 must come back as 0x1001. That proves both that the
// parent is passed on and that the creator's result is returned.
os::WindowHandle fakePage(os::WindowHandle parent) {
  return reinterpret_cast<os::WindowHandle>(reinterpret_cast<uintptr_t>(parent) + 1);
}

// The inner block sets the page's lifetime: constructing it sets configPageInstance, and leaving
// the block must clear that pointer again, which the last line checks.
TEST_F(PopupSubmenuTest, ConfigPageCodes) {
  {
    ZirrowConfigPage page;
    EXPECT_EQ(configPageInstance, &page);
    EXPECT_STREQ(dispatchValue<const char*>(&page, 10), "Zirrow");

    // createPage: null until the window layer installs its creator.
    void* parent = reinterpret_cast<void*>(0x1000);
    EXPECT_EQ(dispatchValue<void*>(&page, 20, parent), nullptr);
    // The creator is shared state outside the page, so the previous one is kept and put back after
    // the check.
    PageCreator previous = setPageCreator(&fakePage);
    EXPECT_EQ(dispatchValue<void*>(&page, 20, parent), reinterpret_cast<void*>(0x1001));
    setPageCreator(previous);

    // take / commit move the list and the four integers between live and working.
    addLiveEntry("a", "b", 0, 1, "Live");
    liveSettings.navigateAll = 0;
    EXPECT_EQ(dispatchCall(&page, 30), 1);
    ASSERT_EQ(workingSettings.count(), 1);
    EXPECT_STREQ(workingSettings.entry(0)->name.value(), "Live");
    EXPECT_EQ(workingSettings.navigateAll, 0);
    // Changes to the working copy reach the live settings only with code 40: one entry taken over
    // plus this one gives the two expected below.
    workingSettings.entries.addItem(new PatternEntry("New", "n", "m", 0, 1));
    workingSettings.navigateAll = 1;
    EXPECT_EQ(dispatchCall(&page, 40), 1);
    EXPECT_EQ(liveSettings.count(), 2);
    EXPECT_EQ(liveSettings.navigateAll, 1);

    // releasePage: handled, nothing happens; unknown codes are not handled.
    uint32_t result = SENTINEL;
    int value = 3;
    void* args[] = {&value};
    EXPECT_EQ(page.dispatch(70, &result, args, 1), 1);
    EXPECT_EQ(result, SENTINEL);
    EXPECT_EQ(page.dispatch(80, &result, nullptr, 0), 0);
    // A host that leaves the path or section out gets nothing done, not a crash.
    EXPECT_EQ(dispatchCall(&page, 50, static_cast<const char*>(nullptr),
                           static_cast<const char*>(nullptr)),
              1);
    EXPECT_EQ(dispatchCall(&page, 60), 1);
    // The null path and section must not have emptied or reloaded the live list.
    EXPECT_EQ(liveSettings.count(), 2);
  }
  EXPECT_EQ(configPageInstance, nullptr);
}

// A shell that pumps messages while it opens a target: during the first open the clipboard
// changes and the user opens the popup, then presses the hotkey.
struct PumpingShell {
  static FakeTolvoApi* host;
  static FakeMenu* menu;
  static bool armed;  // the next open pumps
  static void pump() {
    if (!armed) return;
    // Disarmed before anything else, because the navigation below opens targets itself and so runs
    // this hook again. Left armed, it would recurse without end.
    armed = false;
    host->history = {"second"};
    buildPopupSubmenu(menu);
    navigateNewestItem();
  }
};
FakeTolvoApi* PumpingShell::host = nullptr;
FakeMenu* PumpingShell::menu = nullptr;
bool PumpingShell::armed = false;

// The files of the shell calls so far, in order.
std::vector<std::string> shellFiles() {
  std::vector<std::string> files;
  for (const auto& call : fakehost::shellCalls()) files.push_back(call.file);
  return files;
}

// The outer walk opens a.example/first, and the hook runs inside that open. There the inner walk
// opens both entries with "second", and then the outer walk goes on with its second entry. If the
// two walks shared one text buffer, the last target would be b.example/second.
TEST_F(PopupSubmenuTest, ATriggerInsideTheHotkeysWalkLeavesTheWalksTextAlone) {
  addLiveEntry("(first|second)", "http://a.example/\\1", 0, 0, "A");
  addLiveEntry("(.*)", "http://b.example/\\1", 0, 0, "B");
  liveSettings.navigateAll = 1;
  tolvo.history = {"first"};
  FakeMenu root;
  PumpingShell::host = &tolvo;
  PumpingShell::menu = &root;
  PumpingShell::armed = true;
  fakehost::afterShellCall() = &PumpingShell::pump;
  navigateNewestItem();
  // The inner press reads the new item; the outer walk's second entry still has "first".
  EXPECT_EQ(shellFiles(),
            (std::vector<std::string>{"http://a.example/first", "http://a.example/second",
                                      "http://b.example/second", "http://b.example/first"}));
  ASSERT_EQ(root.submenus.size(), 1u);
  // The menu was built in the middle of the outer walk, but it reads the new item "second", which
  // both entries match.
  expectItems(*root.submenus[0].second,
              {{0, 0, "A"}, {0, 1, "B"}, {0x800, -1, nullptr}, {0, 2, "Search"}});

  // Afterwards each trigger reads the newest item again, a long one as well as a short one.
  fakehost::shellCalls().clear();
  const std::string big(30000, 'x');
  // Long, short, long: a buffer reused between triggers would show here as leftover characters
  // after "first" or as a cut long text.
  for (const std::string& text : {big, std::string("first"), big}) {
    tolvo.history = {text};
    FakeMenu again;
    const FakeMenu* sub = build(again);
    ASSERT_NE(sub, nullptr);
    // The run of "x" matches only B, so the items are B, the separator and the default. "first"
    // matches A as well and gives four.
    ASSERT_EQ(sub->items.size(), text == big ? 3u : 4u);
    // Id 1 is B for both texts, as ids follow the list and not the visible items.
    onPopupCommand(1);
  }
  // The hook is removed before root goes out of scope, since PumpingShell still points to it.
  fakehost::afterShellCall() = nullptr;
  const std::vector<std::string> files = shellFiles();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[1], "http://b.example/first");
  EXPECT_EQ(files[0].size(), big.size() + 17);
}

}  // namespace
