// SettingsCodec.cpp - the key scheme, encodings, defaults and order of reading and writing
// the settings.
//
// A read lists the section once (GetPrivateProfileSectionA) and takes every key from that list
// by the reading rules of GetPrivateProfileStringA and GetPrivateProfileIntA (the first of
// duplicate keys, names without regard to ASCII case, one pair of outer quotes removed), so a
// list of any length costs one pass over the file; per-key reads cost a pass over the section
// each under Wine.
//
// A write is all or nothing, and costs one rewrite of a copy of the file. The keys to write,
// in the order of the key scheme, are applied to the file's bytes as the profile functions
// would apply them one after the other (os/IniText.h); when nothing differs the file is left
// alone, time stamp included. Otherwise the new bytes go into a file beside the old one
// ("<file>.zirrow-saving", forced to the disk), which is listed again through the profile
// functions and must read as the old section with the writes applied, every foreign key in its
// place; only then does it replace the old file in one step. A file this editor does not lay
// out (UTF-16) gets the writes through the profile functions themselves, into the copy. Any
// failure leaves the old file as it was and removes the copy; a copy left by a save that was
// killed is removed by the next save and never read.
#include "engine/SettingsCodec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/UrlEncode.h"
#include "os/IniText.h"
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

// The settings keys of which a section must hold one to count as the plug-in's.
const char* const SETTINGS_KEYS[] = {
    NUM_ENTRIES, DEFAULT_SET, NAVIGATE_DEFAULT,       NAVIGATE_ALL,
    HOTKEY_KEY,  HOTKEY_MOD,  "zirrow_default_match", "zirrow_entry0_match",
};

const char SAVE_COPY_SUFFIX[] = ".zirrow-saving";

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

// One listing of a section, read by the rules of the per-key profile functions.
class SectionReader {
 public:
  SectionReader(const char* file, const char* section)
      : lines_(os::getPrivateProfileSection(section, file)) {
    first_.reserve(lines_.size());
    for (size_t i = 0; i < lines_.size(); ++i) first_.emplace(lowerAscii(lines_[i].name), i);
  }

  const std::vector<os::ProfileLine>& lines() const { return lines_; }

  // The value as GetPrivateProfileStringA gives it; false for a missing key (or a first line
  // of that name without '=').
  bool text(const std::string& key, std::string& value) const {
    auto it = first_.find(lowerAscii(key));
    if (it == first_.end() || !lines_[it->second].hasValue) return false;
    const std::string& v = lines_[it->second].value;
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
      value.assign(v, 1, v.size() - 2);
    else
      value = v;
    return true;
  }

  // The decoded text of key, or def when it is missing.
  void decoded(String& out, const std::string& key, const char* def) const {
    std::string value;
    out.set(text(key, value) ? value.c_str() : def);
    urlDecode(out);
  }

  // GetPrivateProfileIntA: def for a missing or empty value, else its leading decimal number
  // (0 when there is none), wrapping on overflow.
  int number(const std::string& key, int def) const {
    std::string value;
    if (!text(key, value) || value.empty()) return def;
    const char* p = value.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    unsigned result = 0;
    for (; *p >= '0' && *p <= '9'; ++p) result = result * 10u + unsigned(*p - '0');
    return int(negative ? 0u - result : result);
  }

  std::optional<int> optionalNumber(const std::string& key) const {
    std::string value;
    if (!text(key, value) || value.empty()) return std::nullopt;
    return number(key, 0);
  }

  // One more than the highest entry index with any key.
  int entryBound() const {
    int highest = -1;
    for (const os::ProfileLine& line : lines_)
      if (line.hasValue) highest = std::max(highest, entryIndexOfKey(lowerAscii(line.name)));
    return highest + 1;
  }

  void entry(PatternEntry& e, const std::string& prefix) const {
    String name, match, replace;
    decoded(name, prefix + "_name", "Unnamed");
    decoded(match, prefix + "_match", "");
    decoded(replace, prefix + "_replace", "");
    const int icase = number(prefix + "_icase", 0);
    const int encode = number(prefix + "_encode", 1);
    e.name.swapWith(name);
    e.match.swapWith(match);
    e.replace.swapWith(replace);
    e.icase = icase;
    e.encode = encode;
  }

 private:
  std::vector<os::ProfileLine> lines_;
  std::unordered_map<std::string, size_t> first_;  // lower-case name -> its first line
};

// The keys a write sets, in the order of the key scheme.
class WritePlan {
 public:
  void text(const std::string& key, const String& value) {
    ini::KeyWrite w;
    w.key = key;
    if (!value.value()) {
      w.remove = true;
    } else {
      String encoded(value);
      urlEncode(encoded, false, URLENC_SETTINGS_FLAGS, URLENC_PERCENT);
      w.value = encoded.value() ? encoded.value() : "";
    }
    writes.push_back(std::move(w));
  }
  void number(const std::string& key, int value) {
    ini::KeyWrite w;
    w.key = key;
    w.value = std::to_string(value);
    writes.push_back(std::move(w));
  }
  void entry(const PatternEntry& e, const std::string& prefix) {
    text(prefix + "_name", e.name);
    text(prefix + "_match", e.match);
    text(prefix + "_replace", e.replace);
    number(prefix + "_icase", e.icase);
    number(prefix + "_encode", e.encode);
  }

  std::vector<ini::KeyWrite> writes;
};

// The section's lines as a profile listing must read after the writes: each write applied as
// WritePrivateProfileStringA applies it (a key's first line takes the value, a removed key's
// first line goes, a new key follows the last line).
std::vector<os::ProfileLine> expectedLines(const std::vector<os::ProfileLine>& before,
                                           const std::vector<ini::KeyWrite>& writes) {
  std::vector<os::ProfileLine> lines(before);
  std::vector<bool> gone(lines.size(), false);
  std::unordered_map<std::string, std::vector<size_t>> byName;  // lower-case name -> lines
  for (size_t i = 0; i < lines.size(); ++i) byName[lowerAscii(lines[i].name)].push_back(i);
  std::unordered_map<std::string, size_t> firstLive;  // index into byName's list
  for (const ini::KeyWrite& w : writes) {
    const std::string name = lowerAscii(w.key);
    std::vector<size_t>& same = byName[name];
    size_t& at = firstLive[name];
    while (at < same.size() && gone[same[at]]) ++at;
    if (at < same.size()) {
      if (w.remove) {
        gone[same[at]] = true;
      } else {
        lines[same[at]].value = w.value;
        lines[same[at]].hasValue = true;
      }
    } else if (!w.remove) {
      os::ProfileLine line;
      line.name = w.key;
      line.value = w.value;
      line.hasValue = true;
      same.push_back(lines.size());
      lines.push_back(std::move(line));
      gone.push_back(false);
    }
  }
  std::vector<os::ProfileLine> kept;
  kept.reserve(lines.size());
  for (size_t i = 0; i < lines.size(); ++i)
    if (!gone[i]) kept.push_back(std::move(lines[i]));
  return kept;
}

bool sameLines(const std::vector<os::ProfileLine>& a, const std::vector<os::ProfileLine>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].hasValue != b[i].hasValue || a[i].value != b[i].value ||
        lowerAscii(a[i].name) != lowerAscii(b[i].name))
      return false;
  return true;
}

// The writes through the profile functions themselves, into the copy; false when one fails.
bool writeThroughProfile(const std::vector<ini::KeyWrite>& writes, const SectionReader& before,
                         const char* section, const char* copy) {
  for (const ini::KeyWrite& w : writes) {
    std::string stored;
    const bool present = before.text(w.key, stored);
    if (w.remove ? !present : present && stored == w.value) continue;
    if (!os::writePrivateProfileString(section, w.key.c_str(), w.remove ? nullptr : w.value.c_str(),
                                       copy))
      return false;
  }
  return true;
}

SettingsWriteResult failure(const char* step, std::string reason) {
  SettingsWriteResult result;
  result.ok = false;
  result.step = step;
  result.reason = std::move(reason);
  return result;
}

}  // namespace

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

SettingsValue readSettings(const char* file, const char* section, SettingsScope scope) {
  SettingsValue value;
  const SectionReader reader(file, section);
  int count = reader.number(NUM_ENTRIES, 0);
  // The count says how many entries were saved; the keys say how many are there. Entries
  // past the last one present would all be made up.
  if (count > 0) count = std::min(count, reader.entryBound());
  if (count > 0) value.entries.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    value.entries.emplace_back(new PatternEntry());
    reader.entry(*value.entries.back(), entryPrefix(i));
  }
  if (scope == SettingsScope::ENTRIES) return value;

  value.defaultSet = reader.number(DEFAULT_SET, 0) != 0;
  if (value.defaultSet) reader.entry(value.defaultEntry, DEFAULT_PREFIX);
  value.navigateToDefault = reader.optionalNumber(NAVIGATE_DEFAULT);
  value.navigateAll = reader.optionalNumber(NAVIGATE_ALL);
  value.hotkeyKey = reader.optionalNumber(HOTKEY_KEY);
  value.hotkeyModifiers = reader.optionalNumber(HOTKEY_MOD);
  return value;
}

SettingsWriteResult writeSettings(const SettingsValue& value, const char* file, const char* section,
                                  SettingsScope scope) {
  WritePlan plan;
  plan.number(NUM_ENTRIES, int(value.entries.size()));
  for (size_t i = 0; i < value.entries.size(); ++i)
    plan.entry(*value.entries[i], entryPrefix(int(i)));
  if (scope == SettingsScope::WHOLE) {
    plan.entry(value.defaultEntry, DEFAULT_PREFIX);
    plan.number(DEFAULT_SET, 1);
    plan.number(NAVIGATE_DEFAULT, value.navigateToDefault.value_or(0));
    plan.number(NAVIGATE_ALL, value.navigateAll.value_or(0));
    plan.number(HOTKEY_KEY, value.hotkeyKey.value_or(0));
    plan.number(HOTKEY_MOD, value.hotkeyModifiers.value_or(0));
  }

  const std::string copy = std::string(file) + SAVE_COPY_SUFFIX;
  os::removeFile(copy.c_str());  // left by a save that was killed
  std::string reason;
  const os::PathKind kind = os::pathKind(file);
  if (kind == os::PathKind::FOLDER) return failure("open", "it is a folder");
  if (kind == os::PathKind::OTHER) return failure("open", "it is not a regular file");
  const bool exists = kind == os::PathKind::FILE;
  std::string before;
  if (exists && !os::readWholeFile(file, before, reason)) return failure("read", reason);

  std::string after = before;
  const bool laidOut = ini::applyWrites(after, section, plan.writes);
  if (laidOut && after == before) return SettingsWriteResult();  // nothing differs
  const SectionReader old(file, section);
  const std::vector<os::ProfileLine> expected = expectedLines(old.lines(), plan.writes);
  if (!laidOut && sameLines(expected, old.lines())) return SettingsWriteResult();
  if (exists && !os::fileIsWritable(file, reason)) return failure("open for writing", reason);

  // The fast way first; when its copy does not read as it must, the profile functions write.
  // The copy goes on every way out but the one that puts it in place (an exception included).
  try {
    for (int attempt = laidOut ? 0 : 1; attempt < 2; ++attempt) {
      if (!os::writeNewFile(copy.c_str(), attempt == 0 ? after : before, reason))
        return failure("write a new copy", reason);
      if (attempt == 1 && !writeThroughProfile(plan.writes, old, section, copy.c_str())) {
        os::removeFile(copy.c_str());
        return failure("write a new copy", "the profile functions could not write it");
      }
      if (sameLines(os::getPrivateProfileSection(section, copy.c_str()), expected)) {
        if (!os::replaceFile(copy.c_str(), file, reason)) {
          os::removeFile(copy.c_str());
          return failure("replace the file", reason);
        }
        return SettingsWriteResult();
      }
      os::removeFile(copy.c_str());
    }
  } catch (...) {
    os::removeFile(copy.c_str());
    throw;
  }
  return failure("check the new copy", "it did not read back as written");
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
  return os::getPrivateProfileInt(section, DEFAULT_SET, 0, file) != 0;
}
