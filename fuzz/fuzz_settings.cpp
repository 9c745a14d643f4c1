// fuzz_settings.cpp - loading the settings from random INI files.
//
// The input is the file's bytes, usually inside a "[Zirrow]" section so that the keys count.
// Properties: loading never faults and raises no report; the list holds as many entries as
// the count says (none for a count that is missing, not a number or not positive), but none
// past the last entry that has a key, each with the values the file holds, decoded by the
// percent rules written out below (not through the plug-in's decoder); a text missing from the file
// takes its default; and what was loaded (up to a few hundred entries) survives a save into a new
// file and a load from it unchanged: entries, default entry, flags and hotkey.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "FuzzSupport.h"
#include "engine/Patterns.h"
#include "engine/SettingsCodec.h"

namespace {

const char SECTION[] = "Zirrow";
constexpr int ROUND_TRIP_LIMIT = 300;
constexpr int CHECKED_ENTRIES = 64;

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The percent form decoded by its rules alone: "%%" is "%", "%" and two hex digits the byte,
// any other "%" stays; a decoded zero byte ends the text.
std::string decoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
      out += '%';
      ++i;
    } else if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
               hexDigit(text[i + 2]) >= 0) {
      const char byte = char(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      if (byte == '\0') break;
      out += byte;
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The raw value of key, or def when the key is missing.
std::string raw(const std::string& file, const std::string& key, const char* def) {
  std::vector<char> buf(4096);
  for (;;) {
    unsigned n = os::getPrivateProfileString(SECTION, key.c_str(), def, buf.data(),
                                             unsigned(buf.size()), file.c_str());
    if (n + 1 < buf.size()) break;
    buf.assign(buf.size() * 2, '\0');
  }
  return buf.data();
}

// The decoded text of key as the file holds it, or def when the key is missing (no value can
// read as both of two different defaults).
std::string stored(const std::string& file, const std::string& key, const char* def) {
  const std::string value = raw(file, key, "\x01");
  if (value == "\x01" && raw(file, key, "\x02") == "\x02") return def;
  return decoded(value);
}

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
  return {fuzz::show(e.name.value()), fuzz::show(e.match.value()), fuzz::show(e.replace.value()),
          e.icase, e.encode};
}

Snapshot snapshot() {
  Snapshot s;
  for (int i = 0; i < liveSettings.count(); ++i)
    s.entries.push_back(entryOf(*liveSettings.entry(i)));
  s.fallback = entryOf(defaultEntry);
  s.navigateToDefault = liveSettings.navigateToDefault;
  s.navigateAll = liveSettings.navigateAll;
  s.hotkeyKey = liveSettings.hotkeyKey;
  s.hotkeyModifiers = liveSettings.hotkeyModifiers;
  return s;
}

// The binding's load and save without the hotkey: the codec and the model.
void load(const std::string& file) {
  applySettingsValue(readSettings(file.c_str(), SECTION, SettingsScope::WHOLE),
                     SettingsScope::WHOLE, liveSettings, defaultEntry);
}

void save(const std::string& file) {
  writeSettings(settingsValueOf(liveSettings, defaultEntry), file.c_str(), SECTION,
                SettingsScope::WHOLE);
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
  // A file written this very moment is compared byte for byte on every profile call (its time
  // stamp cannot yet tell a later change); an old, distinct time stamp per input lets the
  // thousands of calls of a long list trust the cache, and keeps every input fast.
  static long inputs = 0;
  const struct timespec stamp[2] = {{1000000000L + ++inputs, 0}, {1000000000L + inputs, 0}};
  FUZZ_CHECK(::utimensat(AT_FDCWD, source.c_str(), stamp, 0) == 0);
  std::remove(copy.c_str());

  liveSettings.deleteEntries();
  liveSettings.navigateAll = 1;
  liveSettings.navigateToDefault = 1;
  load(source);

  const int count = os::getPrivateProfileInt(SECTION, settingsKeys::NUM_ENTRIES, 0, source.c_str());
  const int most = count <= 0 ? 0 : count;
  const int loaded = liveSettings.count();
  FUZZ_CHECK(loaded <= most);
  // When the count promised more, the last entry loaded has a key and the next ones have none.
  // A key is there when the section lists its name (a line with '='), whatever a read of it
  // gives: an earlier line of the same name without '=' hides the value, not the key.
  std::unordered_set<std::string> names;
  for (std::string name : os::getPrivateProfileKeyNames(SECTION, source.c_str())) {
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    names.insert(name);
  }
  auto hasKey = [&](int i) {
    static const char* const FIELDS[] = {"_name", "_match", "_replace", "_icase", "_encode"};
    for (const char* field : FIELDS)
      if (names.count(settingsKeys::entryPrefix(i) + field)) return true;
    return false;
  };
  if (loaded < most) {
    if (loaded > 0) FUZZ_CHECK(hasKey(loaded - 1));
    for (int i = loaded; i < most && i < loaded + 64; ++i) FUZZ_CHECK(!hasKey(i));
  }
  // Each entry against the file, decoded by the rules above: all of a short list; of a long
  // one the first ones and the last, which keeps every input fast.
  for (int i = 0; i < liveSettings.count(); ++i) {
    if (i == CHECKED_ENTRIES && liveSettings.count() > CHECKED_ENTRIES + 1)
      i = liveSettings.count() - 1;
    const std::string prefix = settingsKeys::entryPrefix(i);
    const Snapshot::Entry want = {
        stored(source, prefix + "_name", "Unnamed"), stored(source, prefix + "_match", ""),
        stored(source, prefix + "_replace", ""),
        os::getPrivateProfileInt(SECTION, (prefix + "_icase").c_str(), 0, source.c_str()),
        os::getPrivateProfileInt(SECTION, (prefix + "_encode").c_str(), 1, source.c_str())};
    FUZZ_CHECK(entryOf(*liveSettings.entry(i)) == want);
  }

  // The round trip, for lists that save in well under the time limit: every key written
  // rewrites the whole file, so a save costs the square of the list's length.
  if (liveSettings.count() <= ROUND_TRIP_LIMIT) {
    const Snapshot loaded = snapshot();
    save(copy);
    liveSettings.deleteEntries();
    load(copy);
    FUZZ_CHECK(snapshot() == loaded);
  }

  liveSettings.deleteEntries();
  fuzz::expectNoReport();
  return 0;
}
