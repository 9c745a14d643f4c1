// SettingsCodec.h - the settings as a section of an INI file holds them, read into a plain
// value and written from one; no globals, no hotkey, no host.
//
// The host names the file and the section; config fragment files use the same codec with the
// section "fragment". Texts are stored percent-encoded (only A-Z, a-z, 0-9, "-", "." and "_"
// stay), so any text, line breaks and quotes included, survives a write and a read byte for
// byte, whatever its length. Keys of the section (settingsKeys below spells each once):
//
//   zirrow_numentries                 the number of list entries
//   zirrow_entry<N>_name/_match/_replace/_icase/_encode   list entry N, from 0
//   zirrow_default_name/...           the default entry, when zirrow_defaultset is non-zero
//   zirrow_defaultset                 1 once the default entry's keys are written
//   zirrow_navigatedefault            navigateToDefault, 0 or 1
//   zirrow_navigateall                navigateAll, 0 or 1
//   zirrow_hotkey_key, zirrow_hotkey_mod   the hotkey's virtual-key code and modifier bits
//
// The scope says which keys take part: the whole settings, or only the count and the entries
// (an entries fragment). A missing file, section or key reads as its default.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Patterns.h"

namespace settingsKeys {
extern const char NUM_ENTRIES[];       // "zirrow_numentries"
extern const char DEFAULT_SET[];       // "zirrow_defaultset"
extern const char NAVIGATE_DEFAULT[];  // "zirrow_navigatedefault"
extern const char NAVIGATE_ALL[];      // "zirrow_navigateall"
extern const char HOTKEY_KEY[];        // "zirrow_hotkey_key"
extern const char HOTKEY_MOD[];        // "zirrow_hotkey_mod"
extern const char ENTRY_PREFIX[];      // "zirrow_entry": list entry N is "zirrow_entry<N>"
extern const char DEFAULT_PREFIX[];    // "zirrow_default"
// The five fields' suffixes, in the order they are read and written.
extern const char* const ENTRY_FIELDS[5];  // "_name", "_match", "_replace", "_icase", "_encode"
// "zirrow_entry<i>".
std::string entryPrefix(int i);
}  // namespace settingsKeys

// Which keys a read or a write takes part in.
enum class SettingsScope {
  WHOLE,    // every key: the list, the default entry, the flags and the hotkey
  ENTRIES,  // only zirrow_numentries and the list entries (an entries fragment)
};

// The settings of one section, as a plain value.
struct SettingsValue {
  std::vector<std::unique_ptr<PatternEntry>> entries;  // in list order
  // Read: zirrow_defaultset is non-zero, and defaultEntry holds the file's default entry
  // (otherwise defaultEntry is not read). Written: always as if true.
  bool defaultSet = false;
  PatternEntry defaultEntry;
  // Read: the key's number when the key is there (a value that is not a number reads 0),
  // nothing when it is missing. Written: each must hold a value in SettingsScope::WHOLE.
  std::optional<int> navigateToDefault;
  std::optional<int> navigateAll;
  std::optional<int> hotkeyKey;
  std::optional<int> hotkeyModifiers;
};

// Reads the section, listed once. A count that is missing, not a number, or not positive reads
// no entries; a larger one reads every entry up to entryKeysBound, so a count past the entries
// present makes up no entries (an index inside that bound whose keys are all missing still
// reads with the defaults). Memory and time go with the size of the file, not with the count.
// SettingsScope::ENTRIES reads nothing but the entries.
SettingsValue readSettings(const char* file, const char* section, SettingsScope scope);

// What a write did: ok, or the step that failed and the system's reason. A failed write has
// changed nothing on disk.
struct SettingsWriteResult {
  bool ok = true;
  std::string step;    // "open", "read", "open for writing", "write a new copy", ...
  std::string reason;  // "Access is denied", "No space left on device", "it is a folder", ...
};

// Writes the value into the section, in the order of the key scheme: the count, the entries
// and, for the whole settings, the default entry, zirrow_defaultset "1", the two flags and
// the hotkey. Only keys are set (and the keys of null texts removed): other keys, including
// those of surplus entries from a longer list written before, and every other section stay as
// they are, byte for byte. A write of unchanged settings does not touch the file. All or
// nothing: the new file is made beside the old one, checked through the profile functions and
// put in the old one's place in one step, so a full disk, a read-only or locked file or a kill
// at any moment leaves the old file whole.
SettingsWriteResult writeSettings(const SettingsValue& value, const char* file, const char* section,
                                  SettingsScope scope);

// The value that writing these settings and this default entry stores (copies of the
// entries; every flag set).
SettingsValue settingsValueOf(const NavigationSettings& settings, const PatternEntry& fallback);

// Puts a value that readSettings gave into the model. SettingsScope::WHOLE replaces the whole
// list, sets fallback (preset row 0 when the value has no default entry) and each flag and
// hotkey value that the value holds, keeping the others; SettingsScope::ENTRIES appends the
// value's entries to the list and changes nothing else. The value's entries move into the
// list. When growing the list throws, the entries added so far stay, the rest are freed.
void applySettingsValue(SettingsValue&& value, SettingsScope scope, NavigationSettings& settings,
                        PatternEntry& fallback);

// One more than the highest N for which the section holds any key zirrow_entry<N>_name, _match,
// _replace, _icase or _encode (N in decimal without leading zeros, as the read forms the keys;
// names compared without regard to ASCII case, as the profile functions compare them); 0 when
// it holds none. The section's key names are listed once.
int entryKeysBound(const char* file, const char* section);

// True when the section holds at least one of the plug-in's settings keys: zirrow_numentries,
// zirrow_defaultset, zirrow_navigatedefault, zirrow_navigateall, the two hotkey keys, or the
// expression of the first entry or of the default entry. A file that is not a settings file
// or fragment (an unrelated INI, random bytes, a missing file) holds none.
bool sectionHoldsSettings(const char* file, const char* section);

// True when the section's zirrow_defaultset is there and not 0: its settings define their own
// default entry.
bool sectionDefinesDefault(const char* file, const char* section);
