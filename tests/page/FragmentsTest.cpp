// FragmentsTest.cpp - config fragment import and export on the working copy, through the page
// object's own load and save, against real files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "../os/TempFolder.h"
#include "binding/FakeHost.h"
#include "binding/Hotkey.h"
#include "binding/Settings.h"
#include "binding/ZirrowConfigPage.h"
#include "page/Fragments.h"

// An allocation failure on demand: once armed with n, operator new fails (throws bad_alloc) at
// the n-th allocation from then on, once, and works again afterwards. Unarmed it is plain
// malloc.
namespace {
long allocationsBeforeFailure = -1;  // -1: unarmed
}  // namespace

namespace {
void* allocate(std::size_t size) {
  if (allocationsBeforeFailure == 0) {
    allocationsBeforeFailure = -1;
    throw std::bad_alloc();
  }
  if (allocationsBeforeFailure > 0) --allocationsBeforeFailure;
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void* allocateNoThrow(std::size_t size) noexcept {
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
}  // namespace

// Every form, so that no block is made by one allocator and freed by another.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocateNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocateNoThrow(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

std::string show(const String& s) { return s.value() ? s.value() : "<null>"; }

std::string stored(const std::string& file, const std::string& key) {
  char buf[512];
  unsigned n = os::getPrivateProfileString("fragment", key.c_str(), "<missing>", buf, sizeof buf,
                                           file.c_str());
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
    makeModel();
  }
  void TearDown() override {
    allocationsBeforeFailure = -1;
    pageOpen = 0;
    FakeHostTest::TearDown();
  }

  // Live: one entry; working: that entry and one more, with its own hotkey and flag.
  void makeModel() {
    liveSettings.deleteEntries();
    liveSettings.navigateToDefault = 1;
    liveSettings.navigateAll = 1;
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

  void expectWorkingAsMade() {
    EXPECT_EQ(namesOf(workingSettings), (std::vector<std::string>{"live0", "work1"}));
    EXPECT_EQ(show(workingSettings.entry(1)->replace), "http://x/\\1");
    EXPECT_EQ(workingSettings.hotkeyKey, 0x41);
    EXPECT_EQ(workingSettings.hotkeyModifiers, 2);
    EXPECT_EQ(workingSettings.navigateToDefault, 0);
    EXPECT_EQ(show(defaultEntry.name), "Mine");
    EXPECT_EQ(show(defaultEntry.replace), "d\\1");
  }

  void expectLiveUntouched() {
    EXPECT_EQ(namesOf(liveSettings), std::vector<std::string>{"live0"});
    EXPECT_EQ(liveSettings.hotkeyKey, 0x4E);
    EXPECT_EQ(liveSettings.hotkeyModifiers, 3);
    EXPECT_EQ(liveSettings.navigateToDefault, 1);
    EXPECT_EQ(liveSettings.navigateAll, 1);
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

TEST_F(FragmentsTest, ImportsOfAFileThatIsNoFragmentChangeNothing) {
  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage += char((i * 151 + 7) % 256);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"random bytes", garbage},
      {"an empty file", ""},
      {"an unrelated INI", "[Paths]\r\nhome=C:\\Users\\x\r\n[fragment]\r\nsize=3\r\n"},
      {"the plug-in's keys in another section", "[elsewhere]\nzirrow_numentries=3\n"},
      {"entry keys past the first only",
       "[fragment]\nzirrow_entry1_match=x\nzirrow_entry0_name=n\n"},
      // Damaged counts: the import would empty the list.
      {"a count alone", "[fragment]\r\nzirrow_numentries=5000\r\n"},
      {"a count without entry keys",
       "[fragment]\r\nzirrow_numentries=3\r\nzirrow_defaultset=1\r\nzirrow_hotkey_key=90\r\n"},
      {"a negative count", "[fragment]\r\nzirrow_numentries=-1\r\nzirrow_entry0_match=%28a%29\r\n"},
  };
  for (const auto& c : cases) {
    for (FragmentCommand command :
         {FragmentCommand::IMPORT_ENTRIES, FragmentCommand::IMPORT_CONFIGURATION}) {
      SCOPED_TRACE(std::string(c.what) + (command == FragmentCommand::IMPORT_ENTRIES
                                              ? ", Import Entries"
                                              : ", Import Configuration"));
      const std::string file = temp.write("wrong.tcf", c.bytes);
      EXPECT_EQ(runFragmentCommand(command, file.c_str(), &page), FragmentRefresh::NOT_A_FRAGMENT);
      EXPECT_EQ(namesOf(workingSettings), (std::vector<std::string>{"live0", "work1"}));
      EXPECT_EQ(show(defaultEntry.name), "Mine");
      EXPECT_EQ(show(defaultEntry.replace), "d\\1");
      EXPECT_EQ(workingSettings.hotkeyKey, 0x41);
      EXPECT_EQ(workingSettings.hotkeyModifiers, 2);
      EXPECT_EQ(workingSettings.navigateToDefault, 0);
      expectLiveUntouched();
    }
  }
}

TEST_F(FragmentsTest, AFragmentWithAnyOfThePluginsKeysStillImports) {
  // A count alone: Import Entries appends nothing and refreshes, as for an empty fragment.
  std::string file = temp.write("count.tcf", "[Fragment]\r\nZIRROW_NUMENTRIES=0\r\n");
  EXPECT_EQ(runFragmentCommand(FragmentCommand::IMPORT_ENTRIES, file.c_str(), &page),
            FragmentRefresh::LIST);
  EXPECT_EQ(namesOf(workingSettings), (std::vector<std::string>{"live0", "work1"}));
  // The hotkey alone: Import Configuration empties the list, keeps the flag and sets the
  // default entry to preset row 0, as for any fragment without default keys.
  file = temp.write("hotkey.tcf", "[fragment]\r\nzirrow_hotkey_key=90\r\n");
  EXPECT_EQ(runFragmentCommand(FragmentCommand::IMPORT_CONFIGURATION, file.c_str(), &page),
            FragmentRefresh::ALL_CONTROLS);
  EXPECT_TRUE(namesOf(workingSettings).empty());
  EXPECT_EQ(workingSettings.hotkeyKey, 90);
  EXPECT_EQ(workingSettings.navigateToDefault, 0);
  EXPECT_EQ(show(defaultEntry.name), "Google Search");
  // A configuration of no entries: count 0 and the other keys.
  file = temp.write("empty.tcf",
                    "[fragment]\r\nzirrow_numentries=0\r\nzirrow_defaultset=1\r\n"
                    "zirrow_default_name=Empty\r\nzirrow_hotkey_key=77\r\n");
  workingSettings.entries.addItem(new PatternEntry("again", "a", "b", 0, 1));
  EXPECT_EQ(runFragmentCommand(FragmentCommand::IMPORT_CONFIGURATION, file.c_str(), &page),
            FragmentRefresh::ALL_CONTROLS);
  EXPECT_TRUE(namesOf(workingSettings).empty());
  EXPECT_EQ(workingSettings.hotkeyKey, 77);
  EXPECT_EQ(show(defaultEntry.name), "Empty");
  // The first entry's expression alone is an entry.
  file = temp.write("entry.tcf", "[fragment]\r\nzirrow_entry0_match=%28a%29\r\n");
  EXPECT_EQ(runFragmentCommand(FragmentCommand::IMPORT_CONFIGURATION, file.c_str(), &page),
            FragmentRefresh::ALL_CONTROLS);
  expectLiveUntouched();
}

// The warning says what is wrong with the file: a damaged count, or settings that sit in
// another section (a host's INI file chosen by mistake).
TEST_F(FragmentsTest, TheWarningSaysWhatTheFileHolds) {
  const struct {
    const char* bytes;
    const char* message;
  } cases[] = {
      {"[fragment]\r\nzirrow_numentries=-3\r\nzirrow_entry0_name=a\r\n",
       "\"f.tcf\" is damaged: its entry count is -3. Nothing was changed."},
      {"[fragment]\r\nzirrow_numentries=5000\r\n",
       "\"f.tcf\" is damaged: its entry count is 5000, but it holds no entries. Nothing was "
       "changed."},
      {"[Tolvo]\r\nlang=de\r\n[Zirrow]\r\nzirrow_numentries=2\r\n",
       "\"f.tcf\" has no [fragment] section; its Zirrow settings are in [Zirrow]."},
      {"[fragment]\r\nnote=mine\r\n[zirrow]\r\nzirrow_hotkey_key=90\r\n",
       "\"f.tcf\" holds no Zirrow settings in its [fragment] section; its Zirrow settings are in "
       "[zirrow]."},
      {"[Tolvo]\r\nlang=de\r\n", "\"f.tcf\" holds no Zirrow settings."},
  };
  for (const auto& c : cases) {
    const std::string file = temp.write("f.tcf", c.bytes);
    EXPECT_FALSE(fragmentIsSound(file.c_str())) << c.bytes;
    EXPECT_EQ(show(notAFragmentMessage(file.c_str())), c.message);
  }
}

TEST_F(FragmentsTest, TheWarningNamesTheFileAndIsOwnedByThePage) {
  EXPECT_EQ(show(notAFragmentMessage("C:\\Users\\x\\notes.ini")),
            "\"notes.ini\" holds no Zirrow settings.");
  EXPECT_EQ(show(notAFragmentMessage("Z:/tmp/a b.tcf")), "\"a b.tcf\" holds no Zirrow settings.");
  EXPECT_EQ(show(notAFragmentMessage("plain.tcf")), "\"plain.tcf\" holds no Zirrow settings.");
#if !defined(_WIN32)  // the box itself: natively, through the stand-in's recorder
  int window = 0;
  showNotAFragment(&window, "D:\\x.tcf");
  ASSERT_EQ(os::stub::boxCalls().size(), 1u);
  const os::stub::BoxCall& box = os::stub::boxCalls()[0];
  EXPECT_EQ(box.owner, &window);
  EXPECT_EQ(box.text, "\"x.tcf\" holds no Zirrow settings.");
  EXPECT_EQ(box.caption, "Zirrow");
  EXPECT_EQ(box.type, 0x30u);  // MB_OK | MB_ICONWARNING
#endif
}

// The heap running out in the middle of a command (a huge value in the 32-bit DLL): the load
// or save throws, and the command still swaps the live settings back and,
// for an import, leaves the working copy and the default entry as they were. Every allocation
// of every command fails once in turn, until a run gets through.
TEST_F(FragmentsTest, AnAllocationFailureAnywhereInACommandChangesNothing) {
  const std::string fragment =
      temp.write("config.tcf",
                 "[fragment]\r\nzirrow_numentries=3\r\n"
                 "zirrow_entry0_name=f0\r\nzirrow_entry0_match=%28a%29\r\n"
                 "zirrow_entry1_name=f1\r\nzirrow_entry2_name=f2\r\n"
                 "zirrow_defaultset=1\r\nzirrow_default_name=fileDefault\r\n"
                 "zirrow_navigatedefault=1\r\nzirrow_hotkey_key=90\r\nzirrow_hotkey_mod=6\r\n");
  const std::string exported = temp.file("out.tcf");
  struct Case {
    FragmentCommand command;
    const char* file;
    std::vector<std::string> workingAfter;  // when the command gets through
  };
  const std::vector<Case> cases = {
      {FragmentCommand::IMPORT_ENTRIES, fragment.c_str(), {"live0", "work1", "f0", "f1", "f2"}},
      {FragmentCommand::IMPORT_CONFIGURATION, fragment.c_str(), {"f0", "f1", "f2"}},
      {FragmentCommand::EXPORT_ENTRIES, exported.c_str(), {"live0", "work1"}},
      {FragmentCommand::EXPORT_CONFIGURATION, exported.c_str(), {"live0", "work1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.command));
    int failures = 0;
    for (long failAt = 0;; ++failAt) {
      SCOPED_TRACE(failAt);
      makeModel();
      bool threw = false;
      allocationsBeforeFailure = failAt;
      try {
        runFragmentCommand(c.command, c.file, &page);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      allocationsBeforeFailure = -1;
      expectLiveUntouched();
      if (!threw) break;
      ++failures;
      expectWorkingAsMade();
      if (HasFailure()) return;
    }
    EXPECT_GT(failures, 3);  // the command does allocate: the failures did land inside it
    EXPECT_EQ(namesOf(workingSettings), c.workingAfter);
  }
  // The flag is clear: a save of the live settings writes the whole configuration again.
  const std::string host = temp.file("host.ini");
  saveSettings(host.c_str(), "fragment");
  EXPECT_EQ(stored(host, "zirrow_defaultset"), "1");
}

// On the page a failed command says so in a box owned by the page window, and changes nothing.
TEST_F(FragmentsTest, AFailedCommandOnThePageSaysSo) {
  EXPECT_EQ(show(fragmentFailedMessage(FragmentCommand::IMPORT_ENTRIES, "C:\\x\\big.tcf", true)),
            "Importing \"big.tcf\" failed: not enough memory. Nothing was changed.");
  EXPECT_EQ(show(fragmentFailedMessage(FragmentCommand::EXPORT_CONFIGURATION, "/x/out.tcf", false)),
            "Exporting to \"out.tcf\" failed. Nothing was changed.");
#if !defined(_WIN32)  // under Wine the box would be a real one, waiting for a click
  const std::string file =
      temp.write("entries.tcf",
                 "[fragment]\r\nzirrow_numentries=2\r\nzirrow_entry0_name=a\r\n"
                 "zirrow_entry1_name=b\r\n");
  int pageWindow = 0;
  allocationsBeforeFailure = 40;  // somewhere inside the load
  const FragmentRefresh refresh =
      runFragmentCommandOnPage(FragmentCommand::IMPORT_ENTRIES, file.c_str(), &page, &pageWindow);
  const bool failed = allocationsBeforeFailure == -1;  // the failure was used up
  allocationsBeforeFailure = -1;
  ASSERT_TRUE(failed);
  EXPECT_EQ(refresh, FragmentRefresh::FAILED);
  expectLiveUntouched();
  expectWorkingAsMade();
  ASSERT_EQ(os::stub::boxCalls().size(), 1u);
  EXPECT_EQ(os::stub::boxCalls()[0].owner, static_cast<void*>(&pageWindow));
  EXPECT_EQ(os::stub::boxCalls()[0].caption, "Zirrow");
  EXPECT_EQ(os::stub::boxCalls()[0].text,
            "Importing \"entries.tcf\" failed: not enough memory. Nothing was changed.");
  // Without a failure the same call imports.
  EXPECT_EQ(
      runFragmentCommandOnPage(FragmentCommand::IMPORT_ENTRIES, file.c_str(), &page, &pageWindow),
      FragmentRefresh::LIST);
  EXPECT_EQ(workingSettings.count(), 4);
#endif
}

}  // namespace
