// SettingsCodec.cpp - the key scheme, encodings, defaults and order of reading and writing
// the settings.
//
// Every value goes through one private-profile call per key. Text values are read whole: the
// buffer grows until GetPrivateProfileStringA no longer fills it (it returns size - 1 when it
// cut the value), so a long entry is never cut before it is decoded.
//
// A write changes only what differs. Each WritePrivateProfileStringA rewrites the whole file
// (Wine truncates it and writes it out again), so a host killed during that write can lose the
// file; a key whose stored value already reads as the value to write is therefore not written,
// and a write of unchanged settings leaves the file untouched. Over a stored list the entry
// count goes down before the entries are written and up after them, so that a crash between
// two writes never makes the count name entry keys of neither the old nor the new list (keys
// left over from an older, longer list, or none at all).
#include "engine/SettingsCodec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/UrlEncode.h"
#include "os/os.h"

namespace settingsKeys {
const char NUM_ENTRIES[] = "zirrow_numentries";
const char DEFAULT_SET[] = "zirrow_defaultset";
const char NAVIGATE_DEFAULT[] = "zirrow_navigatedefault";
const char NAVIGATE_ALL[] = "zirrow_navigateall";
const char HOTKEY_KEY[] = "zirrow_hotkey_key";
const char HOTKEY_MOD[] = "zirrow_hotkey_mod";
const char ENTRY_PREFIX[] = "zirrow_entry";
const char DEFAULT_PREFIX[] = "zirrow_default";
const char* const ENTRY_FIELDS[5] = {"_name", "_match", "_replace", "_icase", "_encode"};
std::string entryPrefix(int i) { return ENTRY_PREFIX + std::to_string(i); }
}  // namespace settingsKeys

namespace {

using namespace settingsKeys;

const unsigned FIRST_READ_SIZE = 8192;
const unsigned LARGEST_READ_SIZE = 1u << 30;

// The settings keys of which a section must hold one to count as the plug-in's.
const char* const SETTINGS_KEYS[] = {
    NUM_ENTRIES, DEFAULT_SET, NAVIGATE_DEFAULT,       NAVIGATE_ALL,
    HOTKEY_KEY,  HOTKEY_MOD,  "zirrow_default_match", "zirrow_entry0_match",
};

std::string lowerAscii(const std::string& text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return lower;
}

// The N of a key named zirrow_entry<N><field> (lower case), or -1 for any other name.
int entryIndexOfKey(const std::string& name) {
  const size_t prefix = std::strlen(ENTRY_PREFIX);
  if (name.compare(0, prefix, ENTRY_PREFIX) != 0) return -1;
  size_t end = prefix;
  long long n = 0;
  while (end < name.size() && name[end] >= '0' && name[end] <= '9' && end - prefix < 10)
    n = n * 10 + (name[end++] - '0');
  const size_t digits = end - prefix;
  // Index 2^31 - 1 and above can never be loaded: the count is at most 2^31 - 1.
  if (digits == 0 || (digits > 1 && name[prefix] == '0') || n >= 0x7FFFFFFF) return -1;
  const std::string field = name.substr(end);
  for (const char* f : ENTRY_FIELDS)
    if (field == f) return int(n);
  return -1;
}

// The whole decoded text of key, or def (decoded too) when it is missing. Most values fit the
// first buffer, on the stack: a long list's load then allocates nothing per key.
void readText(String& text, const char* section, const std::string& key, const char* def,
              const char* file) {
  char first[FIRST_READ_SIZE];
  unsigned n = os::getPrivateProfileString(section, key.c_str(), def, first, FIRST_READ_SIZE, file);
  if (n + 1 < FIRST_READ_SIZE) {
    text.set(first);
  } else {
    std::vector<char> buf(size_t(FIRST_READ_SIZE) * 2);
    for (;;) {
      unsigned size = unsigned(buf.size());
      n = os::getPrivateProfileString(section, key.c_str(), def, buf.data(), size, file);
      if (n + 1 < size || size >= LARGEST_READ_SIZE) break;
      buf.assign(size_t(size) * 2, '\0');
    }
    text.set(buf.data());
  }
  urlDecode(text);
}

int readNumber(const char* section, const char* key, int def, const char* file) {
  return os::getPrivateProfileInt(section, key, def, file);
}

// The stored value of key as the profile functions read it; false when the key is missing.
bool readStored(const char* section, const char* key, const char* file, std::string& value) {
  // No value the plug-in writes holds this byte, so a key holding this is not one of its.
  static const char MISSING[] = "\x01";
  std::vector<char> buf(FIRST_READ_SIZE);
  for (;;) {
    unsigned size = unsigned(buf.size());
    unsigned n = os::getPrivateProfileString(section, key, MISSING, buf.data(), size, file);
    if (n + 1 < size || size >= LARGEST_READ_SIZE) break;
    buf.assign(size_t(size) * 2, '\0');
  }
  value = buf.data();
  return value != MISSING;
}

// Writes value (null: removes the key) unless the file already reads so.
void writeIfChanged(const char* section, const char* key, const char* value, const char* file) {
  std::string stored;
  const bool present = readStored(section, key, file, stored);
  if (value ? present && stored == value : !present) return;
  os::writePrivateProfileString(section, key, value, file);
}

void writeNumber(const char* section, const char* key, int value, const char* file) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  writeIfChanged(section, key, text, file);
}

// A null text removes the key; any other is written in percent form.
void writeText(const char* section, const std::string& key, const String& value, const char* file) {
  String encoded(value);
  urlEncode(encoded, false, URLENC_SETTINGS_FLAGS, URLENC_PERCENT);
  writeIfChanged(section, key.c_str(), encoded.value(), file);
}

}  // namespace

void readEntry(PatternEntry& entry, const char* section, const char* prefix, const char* file) {
  const std::string p(prefix);
  String name, match, replace;
  readText(name, section, p + "_name", "Unnamed", file);
  readText(match, section, p + "_match", "", file);
  readText(replace, section, p + "_replace", "", file);
  int icase = readNumber(section, (p + "_icase").c_str(), 0, file);
  int encode = readNumber(section, (p + "_encode").c_str(), 1, file);
  entry.name.set(name.value());
  entry.match.set(match.value());
  entry.replace.set(replace.value());
  entry.icase = icase;
  entry.encode = encode;
}

void writeEntry(const PatternEntry& entry, const char* section, const char* prefix,
                const char* file) {
  const std::string p(prefix);
  writeText(section, p + "_name", entry.name, file);
  writeText(section, p + "_match", entry.match, file);
  writeText(section, p + "_replace", entry.replace, file);
  writeNumber(section, (p + "_icase").c_str(), entry.icase, file);
  writeNumber(section, (p + "_encode").c_str(), entry.encode, file);
}

int entryKeysBound(const char* file, const char* section) {
  int highest = -1;
  for (const std::string& name : os::getPrivateProfileKeyNames(section, file))
    highest = std::max(highest, entryIndexOfKey(lowerAscii(name)));
  return highest + 1;
}

bool sectionHoldsSettings(const char* file, const char* section) {
  for (const std::string& name : os::getPrivateProfileKeyNames(section, file)) {
    const std::string lower = lowerAscii(name);
    for (const char* key : SETTINGS_KEYS)
      if (lower == key) return true;
  }
  return false;
}

namespace {

// The number of key, or nothing when the key is missing (or empty, which reads as missing).
// No number reads as both of two different defaults.
std::optional<int> readOptionalNumber(const char* section, const char* key, const char* file) {
  const int a = readNumber(section, key, 0, file);
  if (a != 0) return a;
  if (readNumber(section, key, 1, file) == 1) return std::nullopt;
  return 0;
}

void writeValueEntries(const SettingsValue& value, const char* file, const char* section) {
  // The count goes down before the entries and up only after them; a file without a count
  // yet gets it first, as the key scheme lays a new file out.
  const int count = int(value.entries.size());
  const int stored = readNumber(section, NUM_ENTRIES, -1, file);
  const bool countFirst = stored < 0 || count < stored;
  if (countFirst) writeNumber(section, NUM_ENTRIES, count, file);
  for (int i = 0; i < count; ++i)
    writeEntry(*value.entries[size_t(i)], section, entryPrefix(i).c_str(), file);
  if (!countFirst) writeNumber(section, NUM_ENTRIES, count, file);
}

}  // namespace

SettingsValue readSettings(const char* file, const char* section, SettingsScope scope) {
  SettingsValue value;
  int count = readNumber(section, NUM_ENTRIES, 0, file);
  if (count > MAX_LOADED_ENTRIES) count = MAX_LOADED_ENTRIES;
  // The count says how many entries were saved; the keys say how many are there. Entries
  // past the last one present would all be made up.
  if (count > 0) count = std::min(count, entryKeysBound(file, section));
  if (count > 0) value.entries.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    value.entries.emplace_back(new PatternEntry());
    readEntry(*value.entries.back(), section, entryPrefix(i).c_str(), file);
  }
  if (scope == SettingsScope::ENTRIES) return value;

  value.defaultSet = readNumber(section, DEFAULT_SET, 0, file) != 0;
  if (value.defaultSet) readEntry(value.defaultEntry, section, DEFAULT_PREFIX, file);
  value.navigateToDefault = readOptionalNumber(section, NAVIGATE_DEFAULT, file);
  value.navigateAll = readOptionalNumber(section, NAVIGATE_ALL, file);
  value.hotkeyKey = readOptionalNumber(section, HOTKEY_KEY, file);
  value.hotkeyModifiers = readOptionalNumber(section, HOTKEY_MOD, file);
  return value;
}

void writeSettings(const SettingsValue& value, const char* file, const char* section,
                   SettingsScope scope) {
  writeValueEntries(value, file, section);
  if (scope == SettingsScope::ENTRIES) return;
  writeEntry(value.defaultEntry, section, DEFAULT_PREFIX, file);
  writeIfChanged(section, DEFAULT_SET, "1", file);
  writeNumber(section, NAVIGATE_DEFAULT, value.navigateToDefault.value_or(0), file);
  writeNumber(section, NAVIGATE_ALL, value.navigateAll.value_or(0), file);
  writeNumber(section, HOTKEY_KEY, value.hotkeyKey.value_or(0), file);
  writeNumber(section, HOTKEY_MOD, value.hotkeyModifiers.value_or(0), file);
}

SettingsValue settingsValueOf(const NavigationSettings& settings, const PatternEntry& fallback) {
  SettingsValue value;
  value.entries.reserve(size_t(settings.count()));
  for (int i = 0; i < settings.count(); ++i)
    value.entries.emplace_back(new PatternEntry(*settings.entry(i)));
  value.defaultSet = true;
  value.defaultEntry.copyFrom(fallback);
  value.navigateToDefault = settings.navigateToDefault;
  value.navigateAll = settings.navigateAll;
  value.hotkeyKey = settings.hotkeyKey;
  value.hotkeyModifiers = settings.hotkeyModifiers;
  return value;
}

void applySettingsValue(SettingsValue&& value, SettingsScope scope, NavigationSettings& settings,
                        PatternEntry& fallback) {
  if (scope == SettingsScope::WHOLE) settings.deleteEntries();
  for (std::unique_ptr<PatternEntry>& entry : value.entries) {
    // Owned by the value until the list holds it, so a growth that throws loses nothing.
    settings.entries.addItem(entry.get(), -1, PtrList::DEFAULT_INCREMENT);
    entry.release();
  }
  value.entries.clear();
  if (scope == SettingsScope::ENTRIES) return;

  if (value.defaultSet)
    fallback.swapWith(value.defaultEntry);
  else
    setEntryFromPreset(fallback, 0);
  if (value.navigateToDefault) settings.navigateToDefault = *value.navigateToDefault;
  if (value.navigateAll) settings.navigateAll = *value.navigateAll;
  if (value.hotkeyKey) settings.hotkeyKey = *value.hotkeyKey;
  if (value.hotkeyModifiers) settings.hotkeyModifiers = *value.hotkeyModifiers;
}

bool sectionDefinesDefault(const char* file, const char* section) {
  return readNumber(section, DEFAULT_SET, 0, file) != 0;
}
