// fuzz_settings.cpp - loading the settings from random INI files.
//
// The input is the file's bytes, usually inside a "[Zirrow]" section so that the keys count.
// Properties: loading never faults and raises no report; the list holds as many entries as
// the count says (none for a count that is missing, not a number or not positive; at most
// MAX_LOADED_ENTRIES), but none past the last entry that has a key, each read as readEntry
// reads it; a text missing from the file takes its
// default; and what was loaded (up to a few hundred entries) survives a save into a new file and a
// load from it unchanged: entries, default entry, flags and hotkey.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "base/UrlEncode.h"
#include "binding/Hotkey.h"
#include "engine/Patterns.h"
#include "binding/Settings.h"

namespace {

const char SECTION[] = "Zirrow";
constexpr int ROUND_TRIP_LIMIT = 300;

struct Snapshot {
  struct Entry {
    std::string name, match, replace;
    int icase, encode;
    bool operator==(const Entry& o) const {
      return name == o.name && match == o.match && replace == o.replace && icase == o.icase &&
             encode == o.encode;
    }
  };
  std::vector<Entry> entries;
  Entry fallback;
  int navigateToDefault, navigateAll, hotkeyKey, hotkeyModifiers;
  bool operator==(const Snapshot& o) const {
    return entries == o.entries && fallback == o.fallback &&
           navigateToDefault == o.navigateToDefault && navigateAll == o.navigateAll &&
           hotkeyKey == o.hotkeyKey && hotkeyModifiers == o.hotkeyModifiers;
  }
};

Snapshot::Entry entryOf(const PatternEntry& e) {
  return {fuzz::show(e.name.value()), fuzz::show(e.match.value()),
          fuzz::show(e.replace.value()), e.icase, e.encode};
}

Snapshot snapshot() {
  Snapshot s;
  for (int i = 0; i < liveSettings.count(); ++i) s.entries.push_back(entryOf(*liveSettings.entry(i)));
  s.fallback = entryOf(defaultEntry);
  s.navigateToDefault = liveSettings.navigateToDefault;
  s.navigateAll = liveSettings.navigateAll;
  s.hotkeyKey = liveSettings.hotkeyKey;
  s.hotkeyModifiers = liveSettings.hotkeyModifiers;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::resetStub();
  static const std::string source = fuzz::scratchFile("settings-in");
  static const std::string copy = fuzz::scratchFile("settings-out");
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // A first byte 'R' means: raw bytes, no section header of ours.
  if (!bytes.empty() && bytes[0] == 'R')
    bytes.erase(0, 1);
  else
    bytes = std::string("[") + SECTION + "]\r\n" + bytes;
  fuzz::writeFile(source, bytes);
  std::remove(copy.c_str());

  entriesOnly = 0;
  pageOpen = 0;
  liveSettings.deleteEntries();
  liveSettings.navigateAll = 1;
  liveSettings.navigateToDefault = 1;
  loadSettings(source.c_str(), SECTION);

  const int count = os::getPrivateProfileInt(SECTION, "zirrow_numentries", 0, source.c_str());
  const int most = count <= 0 ? 0 : (count > MAX_LOADED_ENTRIES ? MAX_LOADED_ENTRIES : count);
  const int loaded = liveSettings.count();
  FUZZ_CHECK(loaded <= most);
  // When the count promised more, the last entry loaded has a key and the next ones have none.
  auto hasKey = [&](int i) {
    static const char* const FIELDS[] = {"_name", "_match", "_replace", "_icase", "_encode"};
    for (const char* field : FIELDS) {
      char probe[8];
      const std::string key = "zirrow_entry" + std::to_string(i) + field;
      os::getPrivateProfileString(SECTION, key.c_str(), "\x01?", probe, sizeof probe,
                                  source.c_str());
      if (std::string(probe) != "\x01?") return true;
    }
    return false;
  };
  if (loaded < most) {
    if (loaded > 0) FUZZ_CHECK(hasKey(loaded - 1));
    for (int i = loaded; i < most && i < loaded + 64; ++i) FUZZ_CHECK(!hasKey(i));
  }
  for (int i = 0; i < liveSettings.count(); ++i) {
    const std::string prefix = "zirrow_entry" + std::to_string(i);
    PatternEntry read;
    readEntry(read, SECTION, prefix.c_str(), source.c_str());
    FUZZ_CHECK(entryOf(read) == entryOf(*liveSettings.entry(i)));
    // The name as stored, decoded; "Unnamed" when its key is missing.
    std::vector<char> buf(size + 16);
    os::getPrivateProfileString(SECTION, (prefix + "_name").c_str(), "Unnamed", buf.data(),
                                unsigned(buf.size()), source.c_str());
    String name(buf.data());
    urlDecode(name);
    FUZZ_CHECK(fuzz::show(name.value()) == fuzz::show(liveSettings.entry(i)->name.value()));
    FUZZ_CHECK(liveSettings.entry(i)->match.value() != nullptr);
    FUZZ_CHECK(liveSettings.entry(i)->replace.value() != nullptr);
  }

  // The round trip, for lists that save in well under the time limit: every key written
  // rewrites the whole file, so a save costs the square of the list's length.
  if (liveSettings.count() <= ROUND_TRIP_LIMIT) {
    const Snapshot loaded = snapshot();
    saveSettings(copy.c_str(), SECTION);
    liveSettings.deleteEntries();
    loadSettings(copy.c_str(), SECTION);
    FUZZ_CHECK(snapshot() == loaded);
  }

  liveSettings.deleteEntries();
  unregisterHotkey(true);
  fuzz::expectNoReport();
  return 0;
}
