// PatternsTest.cpp - pattern entries, the copy operations between the live and the working
// settings, and the built-in presets.
#include "engine/Patterns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/EngineFixture.h"

namespace {

// Reduces entries and settings lists to plain strings, names and addresses, then compares these
// before and after each operation. Equal names show that a list has the right contents in the
// right order, while the addresses tell a copied entry from one that was only moved. The settings
// tests fill liveSettings and workingSettings, run one or more operations on the pair, and usually
// finish by checking that defaultEntry kept its value. The preset tests compare g_presets with
// expected texts written out by hand, then check the functions that turn a row into an entry.
std::string text(const String& s) { return s.value() ? s.value() : "(null)"; }

// Records identity, not contents. The vector only borrows the entries, so an address is fit to
// dereference only while its list still holds that entry.
std::vector<PatternEntry*> pointers(const NavigationSettings& settings) {
  std::vector<PatternEntry*> out;
  for (int i = 0; i < settings.count(); ++i) out.push_back(settings.entry(i));
  return out;
}

std::vector<std::string> names(const NavigationSettings& settings) {
  std::vector<std::string> out;
  for (int i = 0; i < settings.count(); ++i) out.push_back(text(settings.entry(i)->name));
  return out;
}

// Two null texts count as equal, since both read "(null)", but a null and an empty text differ.
// EXPECT rather than ASSERT lets one run report every differing field.
void expectSameFields(const PatternEntry& a, const PatternEntry& b) {
  EXPECT_EQ(text(a.name), text(b.name));
  EXPECT_EQ(text(a.match), text(b.match));
  EXPECT_EQ(text(a.replace), text(b.replace));
  EXPECT_EQ(a.icase, b.icase);
  EXPECT_EQ(a.encode, b.encode);
}

TEST(PatternEntryTest, MadeWithoutArgumentsHasNullTextsNoIcaseAndEncode) {
  PatternEntry entry;
  EXPECT_EQ(entry.name.value(), nullptr);
  EXPECT_EQ(entry.match.value(), nullptr);
  EXPECT_EQ(entry.replace.value(), nullptr);
  EXPECT_EQ(entry.icase, 0);
  EXPECT_EQ(entry.encode, 1);
}

TEST(PatternEntryTest, CopiesNeverShareTexts) {
  PatternEntry original("Name", "(.*)", "http://x/\\1", 1, 0);
  PatternEntry copy(original);
  expectSameFields(copy, original);
  // These compare addresses, not characters: the contents are equal by now, so only the addresses
  // can reveal a shared buffer.
  EXPECT_NE(copy.name.value(), original.name.value());
  EXPECT_NE(copy.match.value(), original.match.value());
  EXPECT_NE(copy.replace.value(), original.replace.value());

  copy.name.set("Renamed");
  copy.match.append("x");
  EXPECT_EQ(text(original.name), "Name");
  EXPECT_EQ(text(original.match), "(.*)");

  // Each field of the target starts out different from the original's, so a field that copyFrom
  // skipped would show up.
  PatternEntry target("Old", "old", "old", 0, 1);
  target.copyFrom(original);
  expectSameFields(target, original);
  target.replace.set("changed");
  EXPECT_EQ(text(original.replace), "http://x/\\1");

  // Copying from an entry with null texts makes the texts null again.
  target.copyFrom(PatternEntry());
  // The encode flag has gone from 1 to 0 with the previous copy and is back to 1 here, the value
  // of an entry made without arguments.
  EXPECT_EQ(target.name.value(), nullptr);
  EXPECT_EQ(target.encode, 1);

  target.copyFrom(target);  // onto itself: unchanged
  EXPECT_EQ(target.encode, 1);
}

class SettingsModelTest : public EngineTest {
 protected:
  // Adds to whatever the list already holds and overwrites the four integers. Each name also
  // serves as the replace text, and the new entries are handed to the list, not deleted here.
  static void fill(NavigationSettings& settings, std::vector<const char*> entryNames, int key,
                   int modifiers, int toDefault, int all) {
    for (const char* name : entryNames)
      settings.entries.addItem(new PatternEntry(name, "(.*)", name, 0, 1));
    settings.hotkeyKey = key;
    settings.hotkeyModifiers = modifiers;
    settings.navigateToDefault = toDefault;
    settings.navigateAll = all;
  }

  // Takes the integers in the same order as fill, so a test can repeat the four numbers it filled
  // in.
  static void expectIntegers(const NavigationSettings& s, int key, int modifiers, int toDefault,
                             int all) {
    EXPECT_EQ(s.hotkeyKey, key);
    EXPECT_EQ(s.hotkeyModifiers, modifiers);
    EXPECT_EQ(s.navigateToDefault, toDefault);
    EXPECT_EQ(s.navigateAll, all);
  }

  void SetUp() override {
    EngineTest::SetUp();
    // The temporary dies at the end of this statement, so defaultEntry depends on copyFrom giving
    // it texts of its own.
    defaultEntry.copyFrom(PatternEntry("Default", "(.*)", "http://d/\\1", 0, 1));
  }

  void expectDefaultUntouched() {
    EXPECT_EQ(text(defaultEntry.name), "Default");
    EXPECT_EQ(text(defaultEntry.replace), "http://d/\\1");
  }
};

TEST_F(SettingsModelTest, TakeWithEmptyLiveListStillCopiesTheIntegers) {
  // The stale entry and the nines make the check meaningful: a take that returned early on an
  // empty live list would leave a count of 1 and four nines behind.
  fill(workingSettings, {"stale"}, 9, 9, 9, 9);
  fill(liveSettings, {}, 0x41, 3, 0, 1);
  takeWorkingCopy();
  EXPECT_EQ(workingSettings.count(), 0);
  expectIntegers(workingSettings, 0x41, 3, 0, 1);
  expectDefaultUntouched();
}

TEST_F(SettingsModelTest, TakeMakesIndependentCopies) {
  fill(liveSettings, {"A", "B", "C"}, 0x42, 2, 1, 0);
  // Taken before the operation, so that the later comparison can prove the live list still holds
  // the very same objects.
  std::vector<PatternEntry*> live = pointers(liveSettings);
  takeWorkingCopy();

  // ASSERT ends the test here if the list is short, before the loop reads entries 0 to 2.
  ASSERT_EQ(names(workingSettings), (std::vector<std::string>{"A", "B", "C"}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(workingSettings.entry(i), live[size_t(i)]);
    expectSameFields(*workingSettings.entry(i), *live[size_t(i)]);
  }
  expectIntegers(workingSettings, 0x42, 2, 1, 0);

  // Changes one text and one integer in the working copy; neither may reach the live settings.
  workingSettings.entry(0)->name.set("Renamed");
  workingSettings.hotkeyKey = 0x43;
  EXPECT_EQ(text(liveSettings.entry(0)->name), "A");
  EXPECT_EQ(liveSettings.hotkeyKey, 0x42);
  EXPECT_EQ(pointers(liveSettings), live);
  expectDefaultUntouched();
}

TEST_F(SettingsModelTest, CommitReplacesLiveWithNewObjectsEqualToTheWorkingOnes) {
  // The lists differ in length, so the commit has to drop two old entries and bring in three, not
  // merely overwrite in place.
  fill(liveSettings, {"old1", "old2"}, 1, 1, 1, 1);
  fill(workingSettings, {"X", "Y", "Z"}, 0x70, 4, 0, 0);
  std::vector<PatternEntry*> working = pointers(workingSettings);
  commitWorkingCopy();

  ASSERT_EQ(names(liveSettings), (std::vector<std::string>{"X", "Y", "Z"}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(liveSettings.entry(i), working[size_t(i)]);
    expectSameFields(*liveSettings.entry(i), *working[size_t(i)]);
  }
  expectIntegers(liveSettings, 0x70, 4, 0, 0);
  EXPECT_EQ(pointers(workingSettings), working);  // the working copy is kept as it was

  // The edit goes the other way this time: changing a live entry must leave the working one alone.
  liveSettings.entry(1)->match.set("changed");
  EXPECT_EQ(text(workingSettings.entry(1)->match), "(.*)");
  expectDefaultUntouched();
}

TEST_F(SettingsModelTest, SwapExchangesAndSwapTwiceRestores) {
  fill(liveSettings, {"L1", "L2"}, 0x31, 1, 1, 0);
  fill(workingSettings, {"W1", "W2", "W3"}, 0x32, 2, 0, 1);
  std::vector<PatternEntry*> live = pointers(liveSettings);
  std::vector<PatternEntry*> working = pointers(workingSettings);

  swapWorkingCopy();
  EXPECT_EQ(names(liveSettings), (std::vector<std::string>{"W1", "W2", "W3"}));
  EXPECT_EQ(names(workingSettings), (std::vector<std::string>{"L1", "L2"}));
  expectIntegers(liveSettings, 0x32, 2, 0, 1);
  expectIntegers(workingSettings, 0x31, 1, 1, 0);

  swapWorkingCopy();
  // Comparing addresses is stricter than comparing names: the second swap must bring back the same
  // objects, not equal copies.
  EXPECT_EQ(pointers(liveSettings), live);
  EXPECT_EQ(pointers(workingSettings), working);
  expectIntegers(liveSettings, 0x31, 1, 1, 0);
  expectIntegers(workingSettings, 0x32, 2, 0, 1);
  expectDefaultUntouched();
}

TEST_F(SettingsModelTest, CopyOperationsKeepWorkingOnALargeList) {
  // More entries than one growth step of the list.
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    expected.push_back("e" + std::to_string(i));
    // The c_str() pointer may go stale when the vector grows on a later round, so the entry must
    // hold its own copy of the text.
    liveSettings.entries.addItem(new PatternEntry(expected.back().c_str(), "a", "b", 0, 1));
  }
  // Take gives the working list 300 copies, swap exchanges two equal lists, and commit rebuilds
  // the live list from the working one, so both must end with e0 to e299 in order.
  takeWorkingCopy();
  swapWorkingCopy();
  commitWorkingCopy();
  EXPECT_EQ(names(liveSettings), expected);
  EXPECT_EQ(names(workingSettings), expected);
}

TEST_F(SettingsModelTest, ReleaseEmptiesBothListsAndKeepsTheDefault) {
  fill(liveSettings, {"A"}, 0, 0, 1, 1);
  fill(workingSettings, {"B", "C"}, 0, 0, 0, 0);
  releaseSettingsModel();
  EXPECT_EQ(liveSettings.count(), 0);
  EXPECT_EQ(workingSettings.count(), 0);
  expectDefaultUntouched();
}

// The presets table, with every text exactly as users get it.
TEST(PresetsTest, NamesExpressionsAndFlags) {
  // The size is PRESET_COUNT, so a surplus row does not compile, and a missing one is filled with
  // null texts and fails the comparison. Row order counts too, because other tests address presets
  // by number.
  struct Row {
    const char* name;
    const char* match;
    int icase;
  } rows[PRESET_COUNT] = {
      {"Google Search", "(.*)", 0},
      {"Yahoo Search", "(.*)", 0},
      {"Live Search", "(.*)", 0},
      {"MSDN Search", "(.*)", 0},
      {"Amazon Search", "(.*)", 0},
      {"BBC News Search", "(.*)", 0},
      {"Pinboard Search", "(.*)", 0},
      {"Wikipedia Search", "(.*)", 0},
      {"Yahoo Answers", "(.*)", 0},
      {"Extract URL", ".*?(https?://(?:[^\\s]*(?:[^\\s.,;:!?\"')]|\\([^\\s()]*\\)))?).*", 1},
      {"Email",
       ".*([A-Z0-9._%%+-]+(?:'[A-Z0-9._%%+-]+)*@[A-Z0-9.-]+\\.[A-Z]{2,63})(?:[^A-Z0-9-].*)?", 1},
      {"Mozilla Bug", ".*?\\bbug[\\s]*(\\d+).*", 1},
      {"MSDN Query", ".*?msdn[\\s]*([^\\s]+).*", 1},
  };
  for (int i = 0; i < PRESET_COUNT; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(g_presets[i].name, rows[i].name);
    EXPECT_STREQ(g_presets[i].match, rows[i].match);
    EXPECT_EQ(g_presets[i].icase, rows[i].icase);
    EXPECT_EQ(g_presets[i].encode, 1);
  }
  // "%%" stays two characters: no formatting pass ran over the texts.
  EXPECT_NE(std::strstr(g_presets[10].match, "._%%+-"), nullptr);
}

TEST(PresetsTest, ReplaceTextsKeepPathAndQueryAfterTheHost) {
  // The doubled backslashes make these texts hold the four characters \x26, not the single byte
  // that the escape names.
  struct Row {
    int row;
    const char* pathAndQuery;  // after "http://" and the host; the whole text for rows 9, 10
  } rows[] = {
      {0, "/search?q=\\1\\x26ie=utf-8\\x26sourceid=tolvo"},
      {1, "/search?p=\\1\\x26ei=UTF-8\\x26fr=tolvo"},
      {2, "/results.aspx?q=\\1\\x26sourceid=Tolvo-search"},
      {3, "/search/Default.aspx?query=\\1"},
      {4,
       "/s?ie=UTF8\\x26index=blended\\x26link_code=qs\\x26field-keywords=\\1"
       "\\x26sourceid=Tolvo-search"},
      {5, "/cgi-bin/search/results.pl?tab=news\\x26q=\\1\\x26sourceid=Tolvo-search"},
      {6, "/search/?p=\\1\\x26type=all"},
      {7, "/wiki/Special:Search?search=\\1\\x26fulltext=fulltext\\x26sourceid=tolvo-search"},
      {8, "/search/search_result?p=\\1\\x26ei=UTF-8"},
      {11, "/show_bug.cgi?id=\\1"},
      {12, "/search/Default.aspx?query=\\1"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    std::string replace = g_presets[r.row].replace;
    ASSERT_EQ(replace.compare(0, 7, "http://"), 0);
    size_t slash = replace.find('/', 7);
    ASSERT_NE(slash, std::string::npos);
    EXPECT_GT(slash, 7u);  // a host name
    EXPECT_EQ(replace.substr(slash), r.pathAndQuery);
    EXPECT_LE(replace.size(), 255u);
  }
  // Rows 9 and 10 have no host to skip, so they are compared whole. Row 0 is repeated whole to pin
  // its host, which the loop leaves open.
  EXPECT_STREQ(g_presets[9].replace, "\\1");
  EXPECT_STREQ(g_presets[10].replace, "mailto:\\1");
  EXPECT_STREQ(g_presets[0].replace,
               "http://www.google.com/search?q=\\1\\x26ie=utf-8\\x26sourceid=tolvo");
}

TEST(PresetsTest, RowsOutsideTheTableAreNoRow) {
  // The values just below the table, just past its end, and far beyond it.
  for (int row : {-1, PRESET_COUNT, 1000}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(presetRow(row), nullptr);
    EXPECT_EQ(makeEntryFromPreset(row), nullptr);
    // The flags are the opposite of a new entry's 0 and 1, so a failed call that reset the entry
    // would be noticed.
    PatternEntry entry("keep", "k", "k", 1, 0);
    EXPECT_FALSE(setEntryFromPreset(entry, row));
    EXPECT_EQ(text(entry.name), "keep");
    EXPECT_EQ(entry.icase, 1);
    EXPECT_EQ(entry.encode, 0);
  }
  // The first and last rows come back as addresses inside the table, not as copies.
  EXPECT_EQ(presetRow(0), &g_presets[0]);
  EXPECT_EQ(presetRow(12), &g_presets[12]);
}

TEST(PresetsTest, EntriesMadeFromRowsCopyTheFieldsAsTheyStand) {
  for (int row = 0; row < PRESET_COUNT; ++row) {
    SCOPED_TRACE(row);
    // The caller owns the returned entry, hence the delete at the end of each round, after the
    // last comparison that reads it.
    PatternEntry* made = makeEntryFromPreset(row);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(text(made->name), g_presets[row].name);
    EXPECT_EQ(text(made->match), g_presets[row].match);
    EXPECT_EQ(text(made->replace), g_presets[row].replace);
    EXPECT_EQ(made->icase, g_presets[row].icase);
    EXPECT_EQ(made->encode, g_presets[row].encode);

    // Filling an existing entry must give the same result as making a new one.
    PatternEntry set;
    ASSERT_TRUE(setEntryFromPreset(set, row));
    expectSameFields(set, *made);
    delete made;
  }
  // Row 10 is the one whose expression contains "%%"; using the text as a printf format on the way
  // into the entry would shrink each pair to one character.
  PatternEntry email;
  setEntryFromPreset(email, 10);
  EXPECT_NE(std::strstr(email.match.value(), "%%"), nullptr);
}

}  // namespace
