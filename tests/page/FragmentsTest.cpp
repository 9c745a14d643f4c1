// FragmentsTest.cpp - config fragment import and export on the working copy, through the page
// object's own load and save, against real files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../os/TempFolder.h"
#include "binding/FakeHost.h"
#include "page/Fragments.h"
#include "binding/Hotkey.h"
#include "binding/Settings.h"
#include "binding/ZirrowConfigPage.h"

namespace {

std::string show(const String& s) { return s.value() ? s.value() : "<null>"; }

std::string stored(const std::string& file, const std::string& key) {
  char buf[512];
  unsigned n = os::getPrivateProfileString("fragment", key.c_str(), "<missing>", buf,
                                           sizeof buf, file.c_str());
  return std::string(buf, n);
}

std::vector<std::string> namesOf(const NavigationSettings& s) {
  std::vector<std::string> out;
  for (int i = 0; i < s.count(); ++i) out.push_back(show(s.entry(i)->name));
  return out;
}

class FragmentsTest : public FakeHostTest {
 protected:
  void SetUp() override {
    FakeHostTest::SetUp();
    ASSERT_TRUE(temp.ok());
    pageOpen = 1;  // the commands run on the open page
    entriesOnly = 0;
    liveSettings.entries.addItem(new PatternEntry("live0", "l", "r", 0, 1));
    liveSettings.hotkeyKey = 0x4E;
    liveSettings.hotkeyModifiers = 3;
    takeWorkingCopy();
    workingSettings.entries.addItem(new PatternEntry("work1", "(a)", "http://x/\\1", 1, 0));
    workingSettings.hotkeyKey = 0x41;
    workingSettings.hotkeyModifiers = 2;
    workingSettings.navigateToDefault = 0;
    defaultEntry.copyFrom(PatternEntry("Mine", "(.*)", "d\\1", 0, 1));
  }
  void TearDown() override {
    pageOpen = 0;
    entriesOnly = 0;
    FakeHostTest::TearDown();
  }

  void expectLiveUntouched() {
    EXPECT_EQ(namesOf(liveSettings), std::vector<std::string>{"live0"});
    EXPECT_EQ(liveSettings.hotkeyKey, 0x4E);
    EXPECT_EQ(liveSettings.hotkeyModifiers, 3);
    EXPECT_EQ(liveSettings.navigateToDefault, 1);
    EXPECT_EQ(liveSettings.navigateAll, 1);
    EXPECT_EQ(entriesOnly, 0);
  }

  TempFolder temp;
  ZirrowConfigPage page;
};

TEST_F(FragmentsTest, CommandKinds) {
  EXPECT_FALSE(isFragmentCommand(1088));
  EXPECT_TRUE(isFragmentCommand(1089));
  EXPECT_TRUE(isFragmentCommand(1092));
  EXPECT_FALSE(isFragmentCommand(1093));
  EXPECT_TRUE(fragmentCommandReads(FragmentCommand::IMPORT_ENTRIES));
  EXPECT_FALSE(fragmentCommandReads(FragmentCommand::EXPORT_CONFIGURATION));
  EXPECT_TRUE(fragmentCommandEntriesOnly(FragmentCommand::EXPORT_ENTRIES));
  EXPECT_FALSE(fragmentCommandEntriesOnly(FragmentCommand::IMPORT_CONFIGURATION));
}

TEST_F(FragmentsTest, ExportThenImportEntriesDoublesTheList) {
  std::string file = temp.file("entries.tcf");
  EXPECT_EQ(runFragmentCommand(FragmentCommand::EXPORT_ENTRIES, file.c_str(), &page),
            FragmentRefresh::NONE);
  expectLiveUntouched();
  // The working list went out, and nothing but the entries.
  EXPECT_EQ(stored(file, "zirrow_numentries"), "2");
  EXPECT_EQ(stored(file, "zirrow_entry1_name"), "work1");
  EXPECT_EQ(stored(file, "zirrow_entry1_replace"), "http%3A%2F%2Fx%2F%5C1");
  EXPECT_EQ(stored(file, "zirrow_entry1_icase"), "1");
  EXPECT_EQ(stored(file, "zirrow_defaultset"), "<missing>");
  EXPECT_EQ(stored(file, "zirrow_hotkey_key"), "<missing>");

  EXPECT_EQ(runFragmentCommand(FragmentCommand::IMPORT_ENTRIES, file.c_str(), &page),
            FragmentRefresh::LIST);
  expectLiveUntouched();
  EXPECT_EQ(namesOf(workingSettings),
            (std::vector<std::string>{"live0", "work1", "live0", "work1"}));
  EXPECT_EQ(show(workingSettings.entry(3)->replace), "http://x/\\1");
  EXPECT_EQ(workingSettings.hotkeyKey, 0x41);
  EXPECT_EQ(show(defaultEntry.name), "Mine");
#if !defined(_WIN32)
  EXPECT_TRUE(os::stub::hotkeyEvents().empty());
#endif
}

TEST_F(FragmentsTest, ConfigurationRoundTripChangesDefaultAtOnce) {
  std::string file = temp.file("config.tcf");
  EXPECT_EQ(runFragmentCommand(FragmentCommand::EXPORT_CONFIGURATION, file.c_str(), &page),
            FragmentRefresh::NONE);
  expectLiveUntouched();
  EXPECT_EQ(stored(file, "zirrow_defaultset"), "1");
  EXPECT_EQ(stored(file, "zirrow_default_name"), "Mine");
  EXPECT_EQ(stored(file, "zirrow_hotkey_key"), "65");
  EXPECT_EQ(stored(file, "zirrow_hotkey_mod"), "2");
  EXPECT_EQ(stored(file, "zirrow_navigatedefault"), "0");

  // Changed meanwhile; the import brings the file's state back.
  workingSettings.deleteEntries();
  workingSettings.hotkeyKey = 0;
  defaultEntry.copyFrom(PatternEntry("Other", "o", "o", 0, 1));
  EXPECT_EQ(runFragmentCommand(FragmentCommand::IMPORT_CONFIGURATION, file.c_str(), &page),
            FragmentRefresh::ALL_CONTROLS);
  expectLiveUntouched();
  EXPECT_EQ(namesOf(workingSettings), (std::vector<std::string>{"live0", "work1"}));
  EXPECT_EQ(workingSettings.hotkeyKey, 0x41);
  EXPECT_EQ(workingSettings.navigateToDefault, 0);
  EXPECT_EQ(show(defaultEntry.name), "Mine");
#if !defined(_WIN32)
  EXPECT_TRUE(os::stub::hotkeyEvents().empty());  // the page is open: the hotkey stays down
#endif

  // Discarding the page's changes restores the list and hotkey, not the default.
  takeWorkingCopy();
  EXPECT_EQ(namesOf(workingSettings), std::vector<std::string>{"live0"});
  EXPECT_EQ(show(defaultEntry.name), "Mine");
}

TEST_F(FragmentsTest, ImportConfigurationOfAnEntriesFragment) {
  std::string file = temp.file("entries.tcf");
  runFragmentCommand(FragmentCommand::EXPORT_ENTRIES, file.c_str(), &page);
  workingSettings.entries.addItem(new PatternEntry("extra", "e", "e", 0, 1));
  runFragmentCommand(FragmentCommand::IMPORT_CONFIGURATION, file.c_str(), &page);
  expectLiveUntouched();
  EXPECT_EQ(namesOf(workingSettings), (std::vector<std::string>{"live0", "work1"}));
  EXPECT_EQ(show(defaultEntry.name), "Google Search");  // no zirrow_defaultset: preset row 0
  EXPECT_EQ(workingSettings.hotkeyKey, 0x41);           // missing keys keep the working values
  EXPECT_EQ(workingSettings.hotkeyModifiers, 2);
  EXPECT_EQ(workingSettings.navigateToDefault, 0);
}

TEST_F(FragmentsTest, EntriesCommandsLeaveConfigurationKeysAlone) {
  std::string file = temp.file("config.tcf");
  workingSettings.entries.addItem(new PatternEntry("work2", "x", "y", 0, 1));
  runFragmentCommand(FragmentCommand::EXPORT_CONFIGURATION, file.c_str(), &page);  // 3 entries
  // Import Entries of a configuration fragment adds entries and nothing else.
  defaultEntry.copyFrom(PatternEntry("Kept", "k", "k", 0, 1));
  workingSettings.hotkeyKey = 0x42;
  runFragmentCommand(FragmentCommand::IMPORT_ENTRIES, file.c_str(), &page);
  EXPECT_EQ(workingSettings.count(), 6);
  EXPECT_EQ(show(defaultEntry.name), "Kept");
  EXPECT_EQ(workingSettings.hotkeyKey, 0x42);
  // Export Entries of a shorter list over it keeps the default, hotkey and surplus keys.
  workingSettings.deleteEntries();
  workingSettings.entries.addItem(new PatternEntry("only", "o", "o", 0, 1));
  runFragmentCommand(FragmentCommand::EXPORT_ENTRIES, file.c_str(), &page);
  expectLiveUntouched();
  EXPECT_EQ(stored(file, "zirrow_numentries"), "1");
  EXPECT_EQ(stored(file, "zirrow_entry0_name"), "only");
  EXPECT_EQ(stored(file, "zirrow_entry2_name"), "work2");
  EXPECT_EQ(stored(file, "zirrow_default_name"), "Mine");
  EXPECT_EQ(stored(file, "zirrow_hotkey_key"), "65");
}

TEST_F(FragmentsTest, ImportOfAFileWithoutTheSectionAppendsNothing) {
  std::string file = temp.write("other.tcf", "[elsewhere]\nzirrow_numentries=3\n");
  EXPECT_EQ(runFragmentCommand(FragmentCommand::IMPORT_ENTRIES, file.c_str(), &page),
            FragmentRefresh::LIST);
  EXPECT_EQ(namesOf(workingSettings), (std::vector<std::string>{"live0", "work1"}));
  expectLiveUntouched();
}

}  // namespace
