// PageCommandsTest.cpp - the configuration page's rules on the working copy, without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/FakeHost.h"
#include "page/DialogIds.h"
#include "page/EditorState.h"
#include "page/PageCommands.h"

namespace {

// Checks the page's list, editor, default and radio-button rules by calling the command functions
// directly and reading the global settings back. A test fills workingSettings, passes a row index
// or a control id, then compares the returned row or success flag with the names left in the list.
// Editing goes through editedEntry: a begin call loads it, the test may change it, and the
// matching finish call stores it. Several tests also look at liveSettings, which these commands
// must leave alone.
std::string show(const String& s) { return s.value() ? s.value() : "<null>"; }

class PageCommandsTest : public FakeHostTest {
 protected:
  // editedEntry outlives a single test, so a blank entry is copied over whatever an earlier one
  // left there.
  void SetUp() override {
    FakeHostTest::SetUp();
    PatternEntry blank;
    editedEntry.copyFrom(blank);
  }

  // Replaces the working list with entries that differ in name alone, so comparing names is enough
  // to check order and membership.
  void working(const std::vector<std::string>& names) {
    workingSettings.deleteEntries();
    for (const std::string& n : names)
      workingSettings.entries.addItem(new PatternEntry(n.c_str(), "m", "r", 0, 1));
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int i = 0; i < workingSettings.count(); ++i)
      out.push_back(show(workingSettings.entry(i)->name));
    return out;
  }
  std::vector<std::string> liveNames() {
    std::vector<std::string> out;
    for (int i = 0; i < liveSettings.count(); ++i) out.push_back(show(liveSettings.entry(i)->name));
    return out;
  }
};

// Remove and Edit need a selected row, Up also needs a row above it and Down a row below. With
// three rows, row 1 has both neighbours, while row 2 has none below and loses Down.
TEST_F(PageCommandsTest, ButtonsFollowSelection) {
  struct Case {
    int selected, count;
    bool remove, edit, up, down;
  } cases[] = {
      {-1, 0, false, false, false, false},                                   // empty list
      {-1, 3, false, false, false, false},                                   // no selection
      {0, 3, true, true, false, true},                                       // first of three
      {1, 3, true, true, true, true},      {2, 3, true, true, true, false},  // last
      {0, 1, true, true, false, false},                                      // the only line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.selected) + " of " + std::to_string(c.count));
    PageButtons b = pageButtons(c.selected, c.count);
    EXPECT_EQ(b.remove, c.remove);
    EXPECT_EQ(b.edit, c.edit);
    EXPECT_EQ(b.up, c.up);
    EXPECT_EQ(b.down, c.down);
  }
}

// A line is name, match and replace joined by " - ", so three empty texts leave just the two
// separators.
TEST_F(PageCommandsTest, ListLineFormat) {
  PatternEntry entry("Email", "(.*)@x", "mailto:\\1", 1, 1);
  EXPECT_EQ(show(pageListLine(entry)), "Email - (.*)@x - mailto:\\1");
  PatternEntry blank;  // null texts show as empty, never "(null)"
  EXPECT_EQ(show(pageListLine(blank)), " -  - ");
  PatternEntry percent("100%", "%s", "%d", 0, 1);  // texts are data, not formats
  EXPECT_EQ(show(pageListLine(percent)), "100% - %s - %d");
}

// The result is the row to select next: the same index while a row still stands there, otherwise
// one less. Removing row 1 of a, c therefore gives 0, and removing the sole row 0 gives -1.
TEST_F(PageCommandsTest, RemoveSelectsTheNextOrPreviousLine) {
  working({"a", "b", "c"});
  EXPECT_EQ(removeWorkingEntry(1), 1);  // the line below moves up into place
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(removeWorkingEntry(1), 0);  // removing the last line selects the new last line
  EXPECT_EQ(names(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(removeWorkingEntry(0), -1);  // the only entry: no selection afterwards
  EXPECT_TRUE(names().empty());
  working({"a"});
  EXPECT_EQ(removeWorkingEntry(-1), -1);  // nothing selected: nothing goes
  EXPECT_EQ(names(), (std::vector<std::string>{"a"}));
}

// The steps build on each other: moving row 1 up turns a, b, c into b, a, c, and moving row 1 down
// then gives b, c, a. A refused move returns false and leaves the order as it was.
TEST_F(PageCommandsTest, UpAndDownMoveOnePlace) {
  working({"a", "b", "c"});
  EXPECT_FALSE(moveWorkingEntryUp(0));
  EXPECT_FALSE(moveWorkingEntryUp(-1));
  EXPECT_TRUE(moveWorkingEntryUp(1));
  EXPECT_EQ(names(), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_FALSE(moveWorkingEntryDown(2));
  EXPECT_FALSE(moveWorkingEntryDown(-1));
  EXPECT_TRUE(moveWorkingEntryDown(1));
  EXPECT_EQ(names(), (std::vector<std::string>{"b", "c", "a"}));
  // Row 3 is one past the end of three entries and must be refused before it is used as an index.
  EXPECT_FALSE(moveWorkingEntryUp(3));
  EXPECT_TRUE(liveNames().empty());  // only the working copy changes
}

// The result is the index of the appended entry, so a list of one yields 1 and then 2. Offset 12
// is accepted, while 13 and the id before the first return -1 and append nothing.
TEST_F(PageCommandsTest, PresetsAppendOnlyForKnownRows) {
  working({"a"});
  EXPECT_EQ(appendPresetEntry(IDM_ADD_PRESET_FIRST + 9), 1);
  EXPECT_EQ(appendPresetEntry(IDM_ADD_PRESET_FIRST + 12), 2);
  EXPECT_EQ(appendPresetEntry(IDM_ADD_PRESET_FIRST + 13), -1);
  EXPECT_EQ(appendPresetEntry(IDM_ADD_PRESET_FIRST - 1), -1);
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "Extract URL", "MSDN Query"}));
  // The preset's flags must be copied along with its texts.
  EXPECT_EQ(workingSettings.entry(1)->icase, 1);
}

// The row is passed to both calls, and both refuse one outside the list.
TEST_F(PageCommandsTest, EditCopiesOutAndBack) {
  working({"a", "b"});
  EXPECT_FALSE(beginEditEntry(2));
  EXPECT_FALSE(beginEditEntry(-1));
  ASSERT_TRUE(beginEditEntry(1));
  EXPECT_EQ(show(editedEntry.name), "b");
  editedEntry.name.set("renamed");
  editedEntry.encode = 0;
  EXPECT_EQ(show(workingSettings.entry(1)->name), "b");  // a copy, not the entry
  ASSERT_TRUE(finishEditEntry(1));
  EXPECT_EQ(show(workingSettings.entry(1)->name), "renamed");
  EXPECT_EQ(workingSettings.entry(1)->encode, 0);
  EXPECT_FALSE(finishEditEntry(5));
}

// The editor starts with encode at 0 and icase at 1, so the test can tell the flag that is kept
// from the one that is cleared.
TEST_F(PageCommandsTest, NewClearsAllButEncode) {
  editedEntry.copyFrom(PatternEntry("x", "y", "z", 1, 0));
  beginNewEntry();
  EXPECT_EQ(editedEntry.name.value(), nullptr);
  EXPECT_EQ(editedEntry.match.value(), nullptr);
  EXPECT_EQ(editedEntry.replace.value(), nullptr);
  EXPECT_EQ(editedEntry.icase, 0);
  EXPECT_EQ(editedEntry.encode, 0);
  editedEntry.name.set("new");
  finishNewEntry();
  finishNewEntry();
  ASSERT_EQ(workingSettings.count(), 2);
  // Comparing pointers shows that two finishes from the same editedEntry add two separate objects,
  // not one object listed twice.
  EXPECT_NE(workingSettings.entry(0), workingSettings.entry(1));
  EXPECT_EQ(show(workingSettings.entry(1)->name), "new");
}

// The id decides the source of editedEntry: a preset row or the current default. Nothing reaches
// defaultEntry until finishDefaultPick copies the editor into it.
TEST_F(PageCommandsTest, DefaultPickFillsTheEditorThenTheDefault) {
  defaultEntry.copyFrom(PatternEntry("Mine", "(x)", "y", 0, 0));
  ASSERT_TRUE(beginDefaultPick(IDM_DEFAULT_PRESET_FIRST + 7));
  EXPECT_EQ(show(editedEntry.name), "Wikipedia Search");
  EXPECT_EQ(show(defaultEntry.name), "Mine");  // only OK makes it the default
  // The editor still holds the Wikipedia preset here, so seeing "Mine" proves it was reloaded from
  // defaultEntry.
  ASSERT_TRUE(beginDefaultPick(IDM_DEFAULT_EDIT_CURRENT));
  EXPECT_EQ(show(editedEntry.name), "Mine");
  EXPECT_EQ(editedEntry.encode, 0);
  ASSERT_TRUE(beginDefaultPick(IDM_DEFAULT_PRESET_FIRST));
  finishDefaultPick();
  EXPECT_EQ(show(defaultEntry.name), "Google Search");
  EXPECT_FALSE(beginDefaultPick(IDM_DEFAULT_LAST + 1));
  EXPECT_FALSE(beginDefaultPick(IDM_DEFAULT_PRESET_FIRST - 1));
}

// Two buttons share each flag with opposite meanings, and unchecking one sets what checking its
// partner would. Unchecking the first-match button thus gives navigateAll 1, and navigateToDefault
// stays 0.
TEST_F(PageCommandsTest, RadioButtonsSetTheWorkingFlags) {
  struct Case {
    int id;
    bool checked;
    int navigateAll, navigateToDefault;
  } cases[] = {
      {IDC_PAGE_ALL_MATCHES, true, 1, 0},      {IDC_PAGE_ALL_MATCHES, false, 0, 0},
      {IDC_PAGE_FIRST_MATCH, true, 0, 0},      {IDC_PAGE_FIRST_MATCH, false, 1, 0},
      {IDC_PAGE_NAVIGATE_DEFAULT, true, 0, 1}, {IDC_PAGE_NAVIGATE_DEFAULT, false, 0, 0},
      {IDC_PAGE_DO_NOTHING, true, 0, 0},       {IDC_PAGE_DO_NOTHING, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Both flags go back to 0 before each case, so no result depends on the case before it.
    workingSettings.navigateAll = 0;
    workingSettings.navigateToDefault = 0;
    EXPECT_TRUE(applyRadioButton(c.id, c.checked));
    EXPECT_EQ(workingSettings.navigateAll, c.navigateAll);
    EXPECT_EQ(workingSettings.navigateToDefault, c.navigateToDefault);
    // The live flags are 1 while the working ones start at 0, which exposes a 0 written to the
    // wrong settings.
    EXPECT_EQ(liveSettings.navigateAll, 1);
    EXPECT_EQ(liveSettings.navigateToDefault, 1);
  }
  // The list's id belongs to no radio button, so the call reports it as not handled.
  EXPECT_FALSE(applyRadioButton(IDC_PAGE_LIST, true));
}

}  // namespace
