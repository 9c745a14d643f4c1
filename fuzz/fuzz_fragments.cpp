// fuzz_fragments.cpp - the configuration page's fragment commands on random fragment files and
// random working copies.
//
// The input makes a working copy (up to six entries of any bytes but NUL, flags, a hotkey), a
// default entry, and the bytes of a fragment file (inside a "[fragment]" section unless the
// first byte is 'R'). The four commands run through the page object, as the page runs them.
// Properties: no fault and no report; after every command the live settings are exactly as
// before, and the hotkey is neither taken down nor put up (the page is
// open); Import Entries keeps the working entries, flags, hotkey and default entry and only
// appends; an export followed by the matching import gives back what was exported: the entries
// (a null text reads back as its default, "Unnamed" for a name), and for a configuration also
// the working flags, the hotkey and the default entry.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "binding/Settings.h"
#include "binding/ZirrowConfigPage.h"
#include "engine/Patterns.h"
#include "page/Fragments.h"

namespace {

struct Entry {
  std::string name, match, replace;
  int icase, encode;
  bool operator==(const Entry& o) const {
    return name == o.name && match == o.match && replace == o.replace && icase == o.icase &&
           encode == o.encode;
  }
};

// An entry as a save and a load give it back: a null text becomes its key's default.
Entry stored(const PatternEntry& e) {
  return {e.name.value() ? e.name.value() : "Unnamed", e.match.value() ? e.match.value() : "",
          e.replace.value() ? e.replace.value() : "", e.icase, e.encode};
}

struct Model {
  std::vector<Entry> entries;
  int hotkeyKey, hotkeyModifiers, navigateToDefault, navigateAll;
  bool operator==(const Model& o) const {
    return entries == o.entries && hotkeyKey == o.hotkeyKey &&
           hotkeyModifiers == o.hotkeyModifiers && navigateToDefault == o.navigateToDefault &&
           navigateAll == o.navigateAll;
  }
};

Model modelOf(const NavigationSettings& s) {
  Model m{{}, s.hotkeyKey, s.hotkeyModifiers, s.navigateToDefault, s.navigateAll};
  for (int i = 0; i < s.count(); ++i) m.entries.push_back(stored(*s.entry(i)));
  return m;
}

// A text of any bytes but NUL, or null.
String text(FuzzedDataProvider& in) {
  if (in.ConsumeIntegralInRange<int>(0, 7) == 0) return String();
  return String(in.ConsumeRandomLengthString(48).c_str());
}

PatternEntry* entry(FuzzedDataProvider& in) {
  String name = text(in), match = text(in), replace = text(in);
  return new PatternEntry(name.value(), match.value(), replace.value(),
                          in.ConsumeIntegralInRange<int>(-1, 2),
                          in.ConsumeIntegralInRange<int>(-1, 2));
}

void makeModel(FuzzedDataProvider& in) {
  liveSettings.deleteEntries();
  workingSettings.deleteEntries();
  liveSettings.entries.addItem(new PatternEntry("live", "(l)", "http://l/\\1", 0, 1));
  liveSettings.hotkeyKey = 0x4C;
  liveSettings.hotkeyModifiers = 3;
  liveSettings.navigateToDefault = 1;
  liveSettings.navigateAll = 1;
  const int n = in.ConsumeIntegralInRange<int>(0, 6);
  for (int i = 0; i < n; ++i) workingSettings.entries.addItem(entry(in));
  workingSettings.hotkeyKey = in.ConsumeIntegralInRange<int>(0, 255);
  workingSettings.hotkeyModifiers = in.ConsumeIntegralInRange<int>(0, 15);
  workingSettings.navigateToDefault = in.ConsumeIntegralInRange<int>(0, 1);
  workingSettings.navigateAll = in.ConsumeIntegralInRange<int>(0, 1);
  PatternEntry* d = entry(in);
  defaultEntry.copyFrom(*d);
  delete d;
}

void run(FragmentCommand command, const std::string& file, ZirrowConfigPage& page,
         const Model& live) {
  runFragmentCommand(command, file.c_str(), &page);
  FUZZ_CHECK(modelOf(liveSettings) == live);
  FUZZ_CHECK(os::stub::hotkeyEvents().empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::resetStub();
  static const std::string fragment = fuzz::scratchFile("fragment-in");
  static const std::string exported = fuzz::scratchFile("fragment-out");
  FuzzedDataProvider in(data, size);
  pageOpen = 1;  // the commands run on the open page
  makeModel(in);
  std::string bytes = in.ConsumeRemainingBytesAsString();
  if (!bytes.empty() && bytes[0] == 'R')
    bytes.erase(0, 1);
  else
    bytes = "[fragment]\r\n" + bytes;
  fuzz::writeFile(fragment, bytes);
  ZirrowConfigPage page;
  const Model live = modelOf(liveSettings);
  const Model working = modelOf(workingSettings);
  const Entry fallback = stored(defaultEntry);

  // Import Entries of any file: the working copy only grows at its end.
  run(FragmentCommand::IMPORT_ENTRIES, fragment, page, live);
  Model after = modelOf(workingSettings);
  FUZZ_CHECK(after.entries.size() >= working.entries.size());
  after.entries.resize(working.entries.size());
  FUZZ_CHECK(after == working);
  FUZZ_CHECK(stored(defaultEntry) == fallback);

  // Import Configuration of any file.
  run(FragmentCommand::IMPORT_CONFIGURATION, fragment, page, live);

  // Export Entries, then Import Entries into an empty list, gives the entries back.
  std::remove(exported.c_str());
  const Model before = modelOf(workingSettings);
  run(FragmentCommand::EXPORT_ENTRIES, exported, page, live);
  FUZZ_CHECK(modelOf(workingSettings) == before);
  workingSettings.deleteEntries();
  run(FragmentCommand::IMPORT_ENTRIES, exported, page, live);
  FUZZ_CHECK(modelOf(workingSettings) == before);

  // Export Configuration, then Import Configuration over a changed copy, gives it all back.
  std::remove(exported.c_str());
  const Entry exportedDefault = stored(defaultEntry);
  run(FragmentCommand::EXPORT_CONFIGURATION, exported, page, live);
  workingSettings.deleteEntries();
  workingSettings.entries.addItem(new PatternEntry("other", "o", "o", 0, 1));
  workingSettings.hotkeyKey ^= 1;
  workingSettings.navigateToDefault ^= 1;
  defaultEntry.copyFrom(PatternEntry("other", "o", "o", 1, 0));
  run(FragmentCommand::IMPORT_CONFIGURATION, exported, page, live);
  Model expected = before;
  expected.navigateAll = modelOf(workingSettings).navigateAll;  // not part of a fragment's promise
  FUZZ_CHECK(modelOf(workingSettings) == expected);
  FUZZ_CHECK(stored(defaultEntry) == exportedDefault);

  liveSettings.deleteEntries();
  workingSettings.deleteEntries();
  pageOpen = 0;
  fuzz::expectNoReport();
  return 0;
}
