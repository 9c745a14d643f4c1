// SettingsPropertyTest.cpp - random pattern lists survive saving and loading.
//
// Each trial makes a random list (texts of random bytes 1-255, random lengths up to what the
// pattern editor can hold, null and empty texts, random flags), a random default entry and
// random flags and hotkey, and checks:
//   - loading what was saved gives the same entries, a null name reading "Unnamed" and a null
//     expression or template reading empty;
//   - saving what was loaded into a new file and loading that gives the same model again, and
//     the two saved files are identical, byte for byte (natively; under Wine key by key);
//   - when the list has no null text, even the first file is identical to the second.
// Natively against the private-profile stand-in with bigger lists; under Wine against the real
// functions with small ones (every write rewrites the whole file there). The seed is fixed.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "../os/TempFolder.h"
#include "binding/FakeHost.h"
#include "binding/Hotkey.h"
#include "binding/Settings.h"
#include "engine/Patterns.h"
#include "os/os.h"

namespace {

const char SECTION[] = "Zirrow";

// The editor keeps at most 65,533 UTF-16 units in a field; as UTF-8 that is up to three bytes
// each.
constexpr size_t EDITOR_LIMIT_BYTES = 65533 * 3;

#if defined(_WIN32)
constexpr int TRIALS = 4;
constexpr int LONG_TRIALS = 1;
constexpr int MAX_ENTRIES = 6;
#else
constexpr int TRIALS = 12;
constexpr int LONG_TRIALS = 2;
constexpr int MAX_ENTRIES = 20;
#endif

struct Field {
  bool null;
  std::string text;
};

struct Model {
  struct Entry {
    Field name, match, replace;
    int icase, encode;
  };
  std::vector<Entry> entries;
  Entry fallback;
  int navigateToDefault, hotkeyKey, hotkeyModifiers;
};

class Generator {
 public:
  explicit Generator(uint32_t seed) : random(seed) {}

  // longest: the length limit of this list's texts. Lists of long texts are kept short
  // (every write rewrites the file, so each long text is copied once per key written after it).
  Field field(size_t longest) {
    int kind = pick(0, 19);
    if (kind < 2) return {true, ""};
    if (kind < 4) return {false, ""};
    if (kind < 5) return {false, bytes(size_t(pick(int(longest / 2), int(longest))))};
    return {false, bytes(size_t(pick(1, 80)))};
  }

  int flag() {
    switch (pick(0, 5)) {
      case 0:
        return pick(-1000000, 1000000);
      case 1:
        return pick(0, 1) ? INT32_MAX : INT32_MIN;
      default:
        return pick(0, 1);
    }
  }

  Model::Entry entry(size_t longest) {
    return {field(longest), field(longest), field(longest), flag(), flag()};
  }

  // A list of up to maxEntries entries whose texts are at most longest bytes.
  Model model(int maxEntries, size_t longest) {
    Model m;
    int n = pick(0, maxEntries);
    for (int i = 0; i < n; ++i) m.entries.push_back(entry(longest));
    m.fallback = entry(longest);
    m.navigateToDefault = pick(0, 1);
    m.hotkeyKey = pick(0, 255);
    m.hotkeyModifiers = pick(0, 15);
    return m;
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

 private:
  std::string bytes(size_t n) {
    std::string s(n, ' ');
    for (char& c : s) c = char(pick(1, 255));
    return s;
  }

  std::mt19937 random;
};

const char* valueOf(const Field& f) { return f.null ? nullptr : f.text.c_str(); }

PatternEntry* make(const Model::Entry& e) {
  return new PatternEntry(valueOf(e.name), valueOf(e.match), valueOf(e.replace), e.icase, e.encode);
}

// The model as it reads back: a null name is "Unnamed", a null expression or template "".
Model::Entry loadedForm(const Model::Entry& e) {
  Model::Entry r = e;
  if (r.name.null) r.name = {false, "Unnamed"};
  if (r.match.null) r.match = {false, ""};
  if (r.replace.null) r.replace = {false, ""};
  return r;
}

bool hasNull(const Model& m) {
  auto any = [](const Model::Entry& e) { return e.name.null || e.match.null || e.replace.null; };
  for (const auto& e : m.entries)
    if (any(e)) return true;
  return any(m.fallback);
}

void install(const Model& m) {
  liveSettings.deleteEntries();
  for (const auto& e : m.entries) liveSettings.entries.addItem(make(e));
  std::unique_ptr<PatternEntry> fallback(make(m.fallback));
  defaultEntry.copyFrom(*fallback);
  liveSettings.navigateToDefault = m.navigateToDefault;
  liveSettings.hotkeyKey = m.hotkeyKey;
  liveSettings.hotkeyModifiers = m.hotkeyModifiers;
}

std::string describe(const String& s) { return s.value() ? s.value() : "<null>"; }

void expectEntry(const PatternEntry& got, const Model::Entry& want, const std::string& where) {
  SCOPED_TRACE(where);
  ASSERT_FALSE(want.name.null || want.match.null || want.replace.null);
  EXPECT_TRUE(got.name.value() && got.match.value() && got.replace.value());
  // Compared as whole texts; a mismatch names the lengths rather than printing 190 KB.
  EXPECT_TRUE(describe(got.name) == want.name.text)
      << "name: " << describe(got.name).size() << " vs " << want.name.text.size() << " bytes";
  EXPECT_TRUE(describe(got.match) == want.match.text)
      << "match: " << describe(got.match).size() << " vs " << want.match.text.size();
  EXPECT_TRUE(describe(got.replace) == want.replace.text)
      << "replace: " << describe(got.replace).size() << " vs " << want.replace.text.size();
  EXPECT_EQ(got.icase, want.icase);
  EXPECT_EQ(got.encode, want.encode);
}

void expectModel(const Model& want, const std::string& where) {
  ASSERT_EQ(liveSettings.count(), int(want.entries.size())) << where;
  for (size_t i = 0; i < want.entries.size(); ++i)
    expectEntry(*liveSettings.entry(int(i)), loadedForm(want.entries[i]),
                where + ", entry " + std::to_string(i));
  expectEntry(defaultEntry, loadedForm(want.fallback), where + ", default entry");
  EXPECT_EQ(liveSettings.navigateToDefault, want.navigateToDefault);
  EXPECT_EQ(liveSettings.hotkeyKey, want.hotkeyKey);
  EXPECT_EQ(liveSettings.hotkeyModifiers, want.hotkeyModifiers);
}

#if defined(_WIN32)
// The value of every key a save writes, still encoded, or "<missing>".
std::vector<std::string> storedKeys(const std::string& file, int entries) {
  std::vector<std::string> keys = {"zirrow_numentries", "zirrow_defaultset",
                                   "zirrow_navigatedefault", "zirrow_hotkey_key",
                                   "zirrow_hotkey_mod"};
  std::vector<std::string> prefixes = {"zirrow_default"};
  for (int i = 0; i < entries; ++i) prefixes.push_back("zirrow_entry" + std::to_string(i));
  for (const auto& p : prefixes)
    for (const char* k : {"_name", "_match", "_replace", "_icase", "_encode"})
      keys.push_back(p + k);
  std::vector<std::string> values;
  std::vector<char> buf(EDITOR_LIMIT_BYTES * 3 + 16);
  for (const auto& k : keys) {
    unsigned n = os::getPrivateProfileString(SECTION, k.c_str(), "<missing>", buf.data(),
                                             unsigned(buf.size()), file.c_str());
    values.push_back(k + "=" + std::string(buf.data(), n));
  }
  return values;
}

#endif

void expectSameFiles(const std::string& a, const std::string& b, int entries) {
#if defined(_WIN32)
  EXPECT_EQ(storedKeys(a, entries), storedKeys(b, entries));
#else
  (void)entries;
  EXPECT_TRUE(TempFolder::read(a) == TempFolder::read(b)) << a << " and " << b << " differ";
#endif
}

class SettingsPropertyTest : public FakeHostTest {
 protected:
  void SetUp() override {
    FakeHostTest::SetUp();
    ASSERT_TRUE(temp.ok());
    pageOpen = 1;  // no hotkey traffic: only the files matter here
  }
  void TearDown() override {
    unregisterHotkey(true);
    pageOpen = 0;
    FakeHostTest::TearDown();
  }
  TempFolder temp;
};

TEST_F(SettingsPropertyTest, RandomListsSurviveSaveLoadSave) {
  Generator generate(20240611);
  for (int trial = 0; trial < TRIALS; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    // The last trials make a few texts up to the editor's limit.
    const bool longTexts = trial >= TRIALS - LONG_TRIALS;
    const Model model =
        longTexts ? generate.model(3, EDITOR_LIMIT_BYTES) : generate.model(MAX_ENTRIES, 2000);
    const std::string first = temp.file("first" + std::to_string(trial) + ".ini");
    const std::string second = temp.file("second" + std::to_string(trial) + ".ini");
    const std::string third = temp.file("third" + std::to_string(trial) + ".ini");

    install(model);
    saveSettings(first.c_str(), SECTION);
    fakehost::resetNavigationModel();
    loadSettings(first.c_str(), SECTION);
    expectModel(model, "loaded from the first file");

    saveSettings(second.c_str(), SECTION);
    fakehost::resetNavigationModel();
    loadSettings(second.c_str(), SECTION);
    expectModel(model, "loaded from the second file");

    saveSettings(third.c_str(), SECTION);
    const int n = int(model.entries.size());
    expectSameFiles(second, third, n);
    if (!hasNull(model)) expectSameFiles(first, second, n);

    // Saving the loaded model over its own file changes nothing in it.
    const std::string before = TempFolder::read(third);
    saveSettings(third.c_str(), SECTION);
    EXPECT_TRUE(TempFolder::read(third) == before);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
