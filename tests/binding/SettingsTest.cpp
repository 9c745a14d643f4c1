// SettingsTest.cpp - saving and loading the live settings and the default entry.
//
// Runs natively against the private-profile stand-in and under Wine against the real
// functions. Byte-exact file contents are checked natively only (Wine lays out the files it
// rewrites in its own way); under Wine the same expectations are checked as the values that
// read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../os/TempFolder.h"
#include "binding/FakeHost.h"
#include "binding/Hotkey.h"
#include "binding/Settings.h"
#include "engine/Patterns.h"
#include "os/os.h"
#include "os/os_posix.h"

namespace {

// Builds a settings state through the global liveSettings, defaultEntry and pageOpen, passes it
// through saveSettings and loadSettings on a file in a temporary folder, and compares what comes
// back. A save is checked through the raw stored keys, a load through the same globals, so tests
// that do both reset the model in between; otherwise leftovers could pass for loaded values. The
// fixture supplies the folder, clears pageOpen and takes the hotkey down afterwards, because a
// full load with the page closed puts one up. Loads and saves limited to ENTRIES are held to
// leaving the rest alone.
const char SECTION[] = "Zirrow";

// A null text becomes "<null>", so a comparison with "" fails when a null was left where an empty
// text is expected.
std::string show(const String& s) { return s.value() ? s.value() : "<null>"; }

// The raw value of a key as stored (still percent-encoded), or "<missing>".
std::string stored(const std::string& file, const char* section, const std::string& key) {
  // The buffer holds 1,048,576 bytes including the terminator; a longer value would come back cut.
  // A key that is present but empty gives "", so it stays distinct from an absent one, which gives
  // the default "<missing>".
  std::vector<char> buf(1 << 20);
  unsigned n = os::getPrivateProfileString(section, key.c_str(), "<missing>", buf.data(),
                                           unsigned(buf.size()), file.c_str());
  return std::string(buf.data(), n);
}

class SettingsTest : public FakeHostTest {
 protected:
  void SetUp() override {
    FakeHostTest::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its folder.
    ASSERT_TRUE(temp.ok());
    pageOpen = 0;
  }

  void TearDown() override {
    // Undone before the base fixture's own teardown, the reverse of the set-up order. Tests that
    // load everything with the page closed, or call registerHotkey themselves, rely on this
    // instead of cleaning up.
    unregisterHotkey(true);
    pageOpen = 0;
    FakeHostTest::TearDown();
  }

  // Appends to the list without clearing it, numbering from 0: addEntries(3, "old") adds old0,
  // old1 and old2. The entries are handed over to the list; nothing here deletes them.
  void addEntries(int n, const char* prefix) {
    for (int i = 0; i < n; ++i) {
      std::string name = prefix + std::to_string(i);
      liveSettings.entries.addItem(new PatternEntry(name.c_str(), "m", "r", 0, 1));
    }
  }

  std::vector<std::string> liveNames() {
    std::vector<std::string> names;
    for (int i = 0; i < liveSettings.count(); ++i)
      names.push_back(show(liveSettings.entry(i)->name));
    return names;
  }

  TempFolder temp;
};

void expectEntry(const PatternEntry& e, const std::string& name, const std::string& match,
                 const std::string& replace, int icase, int encode) {
  EXPECT_EQ(show(e.name), name);
  EXPECT_EQ(show(e.match), match);
  EXPECT_EQ(show(e.replace), replace);
  EXPECT_EQ(e.icase, icase);
  EXPECT_EQ(e.encode, encode);
}

// --- round trips -------------------------------------------------------------------------------

struct Text {
  // Kept apart from the text because null and empty are saved differently. For a null the text is
  // "", which is also what a null match or template loads as, so expectLoaded can compare it
  // directly.
  bool null;
  std::string text;
};
Text null() { return {true, ""}; }
Text text(std::string s) { return {false, std::move(s)}; }

struct RoundTrip {
  const char* what;
  Text name, match, replace;
  // Plain numbers, not flags: one row saves 2 and 7 and must get exactly those back.
  int icase, encode;
  // What loads back: a null name reads "Unnamed", a null match or template reads empty.
  const char* loadedName;  // null: the saved name
};

std::string longText(size_t n) {
  std::string s;
  // Starts at the space (32) and wraps after '~' (32 + 94 = 126), so position 95 is a space again.
  // The text therefore also begins with a blank, which has to survive loading.
  for (size_t i = 0; s.size() < n; ++i) s += char(' ' + i % 95);  // every printable byte
  s.resize(n);
  return s;
}

// Built once and shared by saving and checking, so a row's position is also its entry's index in
// the saved list. Row 4, the line breaks, serves as the default entry as well.
const std::vector<RoundTrip>& roundTrips() {
  static const std::vector<RoundTrip> all = {
      {"spaces and a template", text("My Search"), text("(.*)"), text("http://x/?q=\\1"), 0, 1,
       nullptr},
      {"INI syntax inside texts", text("[a]=b;c"), text("; not a comment"), text("k=v = w"), 1, 0,
       nullptr},
      {"quotes and backslashes", text("\"double\" 'single'"), text("\"(.*)\""),
       text("\\\\server\\share\\\\"), 2, 7, nullptr},
      {"surrounding blanks", text("  padded\t"), text(" "), text("\t"), 0, 1, nullptr},
      {"line breaks of every kind", text("one\r\ntwo"), text("a\nb"), text("c\rd\r\n"), 0, 1,
       nullptr},
      {"non-ASCII UTF-8",
       text("\xC3\xBC"
            "ber \xE2\x98\x83"),
       text("\xE6\x97\xA5(.*)"), text("http://\xD0\xB4/\\1"), 1, 1, nullptr},
      {"percent signs", text("100% %41 %%"), text("%zz"), text("%"), 0, 1, nullptr},
      {"a 20,000-byte text", text("long"), text(longText(20000)), text("r"), 0, 1, nullptr},
      {"a 200,000-byte text", text(longText(200000)), text("m"), text(longText(70000)), 0, 1,
       nullptr},
      {"null texts", null(), null(), null(), 0, 1, "Unnamed"},
      {"empty texts", text(""), text(""), text(""), 0, 0, nullptr},
  };
  return all;
}

// The caller owns the result: it either goes into the live list or, when only copied from, into a
// unique_ptr.
PatternEntry* makeEntry(const RoundTrip& c) {
  return new PatternEntry(c.name.null ? nullptr : c.name.text.c_str(),
                          c.match.null ? nullptr : c.match.text.c_str(),
                          c.replace.null ? nullptr : c.replace.text.c_str(), c.icase, c.encode);
}

void expectLoaded(const PatternEntry& e, const RoundTrip& c) {
  SCOPED_TRACE(c.what);
  EXPECT_EQ(show(e.name), c.loadedName ? c.loadedName : c.name.text);
  EXPECT_EQ(show(e.match), c.match.text);
  EXPECT_EQ(show(e.replace), c.replace.text);
  EXPECT_EQ(e.icase, c.icase);
  EXPECT_EQ(e.encode, c.encode);
}

TEST_F(SettingsTest, EveryTextSurvivesASaveAndALoadByteForByte) {
  const std::string file = temp.file("roundtrip.ini");
  for (const RoundTrip& c : roundTrips()) liveSettings.entries.addItem(makeEntry(c));
  // The temporary entry is destroyed at the end of this statement, so defaultEntry must hold its
  // own texts by the time the save reads them.
  defaultEntry.copyFrom(*std::unique_ptr<PatternEntry>(makeEntry(roundTrips()[4])));
  // Both flags are 1 after a start, so 0 shows that they came from the file and not from the reset
  // below.
  liveSettings.navigateToDefault = 0;
  liveSettings.navigateAll = 0;
  liveSettings.hotkeyKey = 0x4E;
  liveSettings.hotkeyModifiers = 3;
  saveSettings(file.c_str(), SECTION);

  fakehost::resetNavigationModel();
  loadSettings(file.c_str(), SECTION);

  // Fatal, because the loop below dereferences an entry for each row and a shorter list would have
  // none there.
  ASSERT_EQ(liveSettings.count(), int(roundTrips().size()));
  for (size_t i = 0; i < roundTrips().size(); ++i)
    expectLoaded(*liveSettings.entry(int(i)), roundTrips()[i]);
  expectLoaded(defaultEntry, roundTrips()[4]);
  EXPECT_EQ(liveSettings.navigateToDefault, 0);
  EXPECT_EQ(liveSettings.navigateAll, 0);
  EXPECT_EQ(liveSettings.hotkeyKey, 0x4E);
  EXPECT_EQ(liveSettings.hotkeyModifiers, 3);
}

// Entry 0 has null texts and entry 1 empty ones. The difference matters on loading: a missing name
// reads "Unnamed", while a stored empty name stays empty.
TEST_F(SettingsTest, NullAndEmptyTextsAreStoredDifferently) {
  const std::string file = temp.file("null.ini");
  liveSettings.entries.addItem(new PatternEntry(nullptr, nullptr, nullptr, 0, 1));
  liveSettings.entries.addItem(new PatternEntry("", "", "", 0, 1));
  // A key written earlier is removed when its text becomes null.
  temp.write("null.ini", "[Zirrow]\r\nzirrow_entry0_name=Old\r\nzirrow_entry0_match=x\r\n");
  saveSettings(file.c_str(), SECTION, SettingsScope::ENTRIES);
  EXPECT_EQ(stored(file, SECTION, "zirrow_entry0_name"), "<missing>");
  EXPECT_EQ(stored(file, SECTION, "zirrow_entry0_match"), "<missing>");
  EXPECT_EQ(stored(file, SECTION, "zirrow_entry0_replace"), "<missing>");
  EXPECT_EQ(stored(file, SECTION, "zirrow_entry1_name"), "");
  EXPECT_EQ(stored(file, SECTION, "zirrow_entry1_match"), "");
}

// --- what the file holds -------------------------------------------------------------------

using Keys = std::vector<std::pair<std::string, std::string>>;

// Natively the file must be exactly these lines; under Wine each key must read back so.
void expectFile(const std::string& file, const char* section, const Keys& keys) {
#if defined(_WIN32)
  // Only the listed keys are looked up, so an unexpected extra key goes unnoticed here; a test
  // that needs a key to be absent must check for "<missing>" itself.
  for (const auto& kv : keys) EXPECT_EQ(stored(file, section, kv.first), kv.second) << kv.first;
#else
  // Comparing the whole file also fixes the order of the keys, the CRLF line ends and the absence
  // of anything else.
  std::string expected = std::string("[") + section + "]\r\n";
  for (const auto& kv : keys) expected += kv.first + "=" + kv.second + "\r\n";
  EXPECT_EQ(TempFolder::read(file), expected);
#endif
}

// The expected values are in stored form: letters, digits and the dot stay as they are, other
// bytes become "%" and two upper-case hex digits, so the template \1 is %5C1. The adjacent
// literals of the match join into one value, and one break falls inside an escape ("%" then "27").
const Keys ROW9_ENTRIES = {
    {"zirrow_numentries", "1"},
    {"zirrow_entry0_name", "Extract%20URL"},
    {"zirrow_entry0_match",
     ".%2A%3F%28https%3F%3A%2F%2F%28%3F%3A%5B%5E%5Cs%5D%2A%28%3F%3A%5B%5E%5Cs.%2C%3B%3A%21%3F%22%"
     "27%29%5D%7C"
     "%5C%28%5B%5E%5Cs%28%29%5D%2A%5C%29%29%29%3F%29.%2A"},
    {"zirrow_entry0_replace", "%5C1"},
    {"zirrow_entry0_icase", "1"},
    {"zirrow_entry0_encode", "1"},
};

TEST_F(SettingsTest, WritesTheKeysInTheirOrderAndForm) {
  const std::string file = temp.file("fragment.tcf");
  liveSettings.entries.addItem(makeEntryFromPreset(9));

  // An entries fragment: the count and the entries only.
  saveSettings(file.c_str(), "fragment", SettingsScope::ENTRIES);
  expectFile(file, "fragment", ROW9_ENTRIES);
#if defined(_WIN32)
  // expectFile cannot see surplus keys in this build, so the absence of the default entry is
  // checked by name.
  EXPECT_EQ(stored(file, "fragment", "zirrow_defaultset"), "<missing>");
#endif

  // A full save over it adds the default entry, the flags and the hotkey, in this order.
  defaultEntry.copyFrom(PatternEntry("Web", "(.*)", "http://x/?q=\\1", 0, 1));
  liveSettings.navigateToDefault = 1;
  liveSettings.navigateAll = 0;
  // Numbers are stored in decimal: 0x4E is expected as "78" below.
  liveSettings.hotkeyKey = 0x4E;
  liveSettings.hotkeyModifiers = 3;
  saveSettings(file.c_str(), "fragment");
  // The entry keys keep their place at the top, since the second save rewrites them with the same
  // values and the new keys follow.
  Keys full = ROW9_ENTRIES;
  full.insert(full.end(), {
                              {"zirrow_default_name", "Web"},
                              {"zirrow_default_match", "%28.%2A%29"},
                              {"zirrow_default_replace", "http%3A%2F%2Fx%2F%3Fq%3D%5C1"},
                              {"zirrow_default_icase", "0"},
                              {"zirrow_default_encode", "1"},
                              {"zirrow_defaultset", "1"},
                              {"zirrow_navigatedefault", "1"},
                              {"zirrow_navigateall", "0"},
                              {"zirrow_hotkey_key", "78"},
                              {"zirrow_hotkey_mod", "3"},
                          });
  expectFile(file, "fragment", full);
}

TEST_F(SettingsTest, AShorterListLeavesTheSurplusKeysAndLoadsOnlyItsOwn) {
  const std::string file = temp.file("shrink.ini");
  addEntries(5, "five");
  saveSettings(file.c_str(), SECTION);
  // Without this reset the three new entries would be added behind the five old ones and the count
  // would be 8.
  fakehost::resetNavigationModel();
  addEntries(3, "three");
  saveSettings(file.c_str(), SECTION);

  EXPECT_EQ(stored(file, SECTION, "zirrow_numentries"), "3");
  EXPECT_EQ(stored(file, SECTION, "zirrow_entry2_name"), "three2");
  // Keys past the new count are not removed. That is harmless to a load because it stops at
  // zirrow_numentries: with 3 it reads entries 0 to 2 and never reaches five3.
  EXPECT_EQ(stored(file, SECTION, "zirrow_entry3_name"), "five3");
  EXPECT_EQ(stored(file, SECTION, "zirrow_entry4_name"), "five4");

  fakehost::resetNavigationModel();
  loadSettings(file.c_str(), SECTION);
  EXPECT_EQ(liveNames(), (std::vector<std::string>{"three0", "three1", "three2"}));
}

// --- loading ---------------------------------------------------------------------------------

const char TWO_ENTRIES[] =
    "[Zirrow]\r\n"
    "zirrow_numentries=2\r\n"
    "zirrow_entry0_name=new0\r\nzirrow_entry0_match=a\r\n"
    "zirrow_entry1_name=new1\r\nzirrow_entry1_icase=1\r\nzirrow_entry1_encode=0\r\n"
    "zirrow_defaultset=1\r\nzirrow_default_name=FileDefault\r\n"
    "zirrow_navigatedefault=0\r\nzirrow_navigateall=0\r\n"
    "zirrow_hotkey_key=65\r\nzirrow_hotkey_mod=2\r\n";

// The count of 4 in the other section must not be taken. Flags and hotkey start from values that
// differ from the start-up ones, so keeping them can be told from resetting them; the default
// entry, in contrast, falls back to preset 0.
TEST_F(SettingsTest, AFileWithoutTheSectionGivesDefaultsAndKeepsFlagsAndHotkey) {
  const std::string file = temp.write("other.ini", "[Other]\r\nzirrow_numentries=4\r\n");
  addEntries(2, "old");
  liveSettings.navigateToDefault = 0;
  liveSettings.navigateAll = 0;
  liveSettings.hotkeyKey = 5;
  liveSettings.hotkeyModifiers = 2;
  loadSettings(file.c_str(), SECTION);

  EXPECT_EQ(liveSettings.count(), 0);
  const PresetRecord& row0 = g_presets[0];
  expectEntry(defaultEntry, row0.name, row0.match, row0.replace, row0.icase, row0.encode);
  EXPECT_EQ(liveSettings.navigateToDefault, 0);
  EXPECT_EQ(liveSettings.navigateAll, 0);
  EXPECT_EQ(liveSettings.hotkeyKey, 5);
  EXPECT_EQ(liveSettings.hotkeyModifiers, 2);
}

TEST_F(SettingsTest, MissingKeysReadAsTheirDefaults) {
  const std::string file = temp.write("sparse.ini",
                                      "[Zirrow]\r\nzirrow_numentries=2\r\nzirrow_defaultset=1\r\n"
                                      "zirrow_entry1_name=Only%20a%20name\r\n"
                                      "zirrow_entry1_match=%zz%4G\r\n");
  loadSettings(file.c_str(), SECTION);
  ASSERT_EQ(liveSettings.count(), 2);
  // The count alone decides how many entries there are: entry 0 has no key in the file and still
  // loads, with icase 0 and encode 1.
  expectEntry(*liveSettings.entry(0), "Unnamed", "", "", 0, 1);
  // A malformed escape in a hand-edited value stays as it is.
  expectEntry(*liveSettings.entry(1), "Only a name", "%zz%4G", "", 0, 1);
  // zirrow_defaultset without the default entry's keys.
  expectEntry(defaultEntry, "Unnamed", "", "", 0, 1);
  // Flags without keys keep their values, which are 1 after a start.
  EXPECT_EQ(liveSettings.navigateToDefault, 1);
  EXPECT_EQ(liveSettings.navigateAll, 1);
}

TEST_F(SettingsTest, ACountThatIsNoPositiveNumberReadsNoEntries) {
  const struct {
    const char* count;
    // Leading digits count and the rest is ignored, so "2junk" gives 2. The file always holds two
    // entries, so "1" also shows that the count limits the reading.
    int entries;
  } cases[] = {{"abc", 0}, {"-3", 0}, {"0", 0}, {"", 0}, {"1", 1}, {"2junk", 2}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("zirrow_numentries=") + c.count);
    const std::string file = temp.write("count" + std::to_string(n++) + ".ini",
                                        std::string("[Zirrow]\r\nzirrow_numentries=") + c.count +
                                            "\r\nzirrow_entry0_name=e0\r\n"
                                            "zirrow_entry1_name=e1\r\n");
    // Gives the load something to discard: a count that reads as 0 must leave an empty list, not
    // the old entry.
    addEntries(1, "old");
    loadSettings(file.c_str(), SECTION);
    EXPECT_EQ(liveSettings.count(), c.entries);
  }
}

// The file also carries a default entry, flags and a hotkey, all different from the live ones, so
// reading any of them would show. The four old entries stay in front and the two from the file
// become entries 4 and 5.
TEST_F(SettingsTest, EntriesOnlyAppendsAndReadsNothingElse) {
  const std::string file = temp.write("two.tcf", TWO_ENTRIES);
  addEntries(4, "old");
  defaultEntry.copyFrom(PatternEntry("Mine", "m", "r", 1, 0));
  liveSettings.hotkeyKey = 7;
  liveSettings.hotkeyModifiers = 1;
  loadSettings(file.c_str(), SECTION, SettingsScope::ENTRIES);

  EXPECT_EQ(liveNames(),
            (std::vector<std::string>{"old0", "old1", "old2", "old3", "new0", "new1"}));
  expectEntry(*liveSettings.entry(5), "new1", "", "", 1, 0);
  expectEntry(defaultEntry, "Mine", "m", "r", 1, 0);
  EXPECT_EQ(liveSettings.navigateToDefault, 1);
  EXPECT_EQ(liveSettings.navigateAll, 1);
  EXPECT_EQ(liveSettings.hotkeyKey, 7);
  EXPECT_EQ(liveSettings.hotkeyModifiers, 1);
  // An entries-only load must not bring up the hotkey, even though the page is closed.
  EXPECT_EQ(hotkeyWindow, nullptr);
#if !defined(_WIN32)
  EXPECT_TRUE(os::stub::hotkeyEvents().empty());
#endif

  // Saving writes only the count and the entries.
  const std::string out = temp.file("out.tcf");
  saveSettings(out.c_str(), "fragment", SettingsScope::ENTRIES);
  Keys keys = {{"zirrow_numentries", "6"}};
  // Adds the five keys of one entry in the order in which they are saved.
  auto entry = [&](int i, const char* name, const char* match, const char* replace, int icase,
                   int encode) {
    std::string p = "zirrow_entry" + std::to_string(i);
    keys.insert(keys.end(), {{p + "_name", name},
                             {p + "_match", match},
                             {p + "_replace", replace},
                             {p + "_icase", std::to_string(icase)},
                             {p + "_encode", std::to_string(encode)}});
  };
  const char* oldNames[] = {"old0", "old1", "old2", "old3"};
  for (int i = 0; i < 4; ++i) entry(i, oldNames[i], "m", "r", 0, 1);
  // The file had no template for new0. It was loaded as empty, not null, so the save writes the
  // key with an empty value instead of leaving it out.
  entry(4, "new0", "a", "", 0, 1);
  entry(5, "new1", "", "", 1, 0);
  expectFile(out, "fragment", keys);
}

TEST_F(SettingsTest, AFullLoadReplacesTheListAndReadsEverything) {
  const std::string file = temp.write("full.ini", TWO_ENTRIES);
  addEntries(3, "old");
  loadSettings(file.c_str(), SECTION);
  EXPECT_EQ(liveNames(), (std::vector<std::string>{"new0", "new1"}));
  // Only the name is in the file; the other fields take the defaults of missing keys and not those
  // of preset 0, because zirrow_defaultset is 1.
  expectEntry(defaultEntry, "FileDefault", "", "", 0, 1);
  EXPECT_EQ(liveSettings.navigateToDefault, 0);
  EXPECT_EQ(liveSettings.navigateAll, 0);
  EXPECT_EQ(liveSettings.hotkeyKey, 65);
  EXPECT_EQ(liveSettings.hotkeyModifiers, 2);
}

// An open page holds back the hotkey's window and window class but not the reading of its values.
// TearDown clears pageOpen again.
TEST_F(SettingsTest, WhileThePageIsOpenALoadMakesNoHotkeyWindow) {
  const std::string file = temp.write("page.ini", TWO_ENTRIES);
  pageOpen = 1;
  loadSettings(file.c_str(), SECTION);
  EXPECT_EQ(hotkeyWindow, nullptr);
  EXPECT_EQ(hotkeyClassRegistered, 0);
  EXPECT_EQ(liveSettings.hotkeyKey, 65);  // read all the same
}

#if !defined(_WIN32)
TEST_F(SettingsTest, AFullLoadTakesTheHotkeyDownAndPutsItUpWithTheNewValues) {
  const std::string file = temp.write("hotkey.ini", TWO_ENTRIES);
  liveSettings.hotkeyKey = 7;
  liveSettings.hotkeyModifiers = 1;
  registerHotkey();
  // Drops the event of the registration above, so that only what the load does is counted.
  os::stub::hotkeyEvents().clear();

  loadSettings(file.c_str(), SECTION);
  const auto& events = os::stub::hotkeyEvents();
  // The old hotkey must go before the new one is registered. Both events name the current
  // hotkeyWindow, so the window is kept across the load and only the key and modifiers change,
  // here from 7 and 1 to 65 and 2.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].what, "unregister");
  EXPECT_EQ(events[0].window, hotkeyWindow);
  EXPECT_EQ(events[1].what, "register");
  EXPECT_EQ(events[1].window, hotkeyWindow);
  EXPECT_EQ(events[1].key, 65u);
  EXPECT_EQ(events[1].modifiers, 2u);
}

// Unlike the test above, the hotkey is already up when the page opens. It stays registered with
// key 7 although the live value becomes 65.
TEST_F(SettingsTest, WhileThePageIsOpenALoadLeavesTheHotkeyAlone) {
  const std::string file = temp.write("page2.ini", TWO_ENTRIES);
  liveSettings.hotkeyKey = 7;
  registerHotkey();
  os::stub::hotkeyEvents().clear();

  pageOpen = 1;
  loadSettings(file.c_str(), SECTION);
  EXPECT_TRUE(os::stub::hotkeyEvents().empty());
  EXPECT_EQ(liveSettings.hotkeyKey, 65);  // read all the same
}
#endif

}  // namespace
