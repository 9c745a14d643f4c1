// Settings.h - loading and saving the live settings and the default entry in an INI section.
//
// The host names the file and the section; config fragment files use the same routines with
// the section "fragment". Texts are stored percent-encoded (only A-Z, a-z, 0-9, "-", "." and
// "_" stay), so any text, line breaks and quotes included, survives a save and a load byte for
// byte, whatever its length. Keys of the section:
//
//   zirrow_numentries                 the number of list entries
//   zirrow_entry<N>_name/_match/_replace/_icase/_encode   list entry N, from 0
//   zirrow_default_name/...           the default entry, when zirrow_defaultset is non-zero
//   zirrow_defaultset                 1 once the default entry's keys are written
//   zirrow_navigatedefault            navigateToDefault, 0 or 1
//   zirrow_navigateall                navigateAll, 0 or 1
//   zirrow_hotkey_key, zirrow_hotkey_mod   the hotkey's virtual-key code and modifier bits
//
// Failures of the private-profile functions are not reported: a missing file, section or key
// reads as its default.
#pragma once

#include "engine/Patterns.h"

// 1 while an entries fragment is imported or exported: load then appends the file's entries
// to the live list and reads nothing else; save writes only the count and the entries.
extern int entriesOnly;
// 1 while the configuration page's window exists: load then leaves the global hotkey alone.
extern int pageOpen;

// Fills the entry's five fields from the keys prefix_name, _match, _replace (decoded texts;
// defaults "Unnamed", "" and ""), _icase (default 0) and _encode (default 1). The entry is
// changed only after all five are read.
void readEntry(PatternEntry& entry, const char* section, const char* prefix, const char* file);
// Writes the entry's five fields under prefix: name, match and replace percent-encoded (a
// null text removes its key, an empty one is written empty), then icase and encode in
// decimal. The entry is not changed.
void writeEntry(const PatternEntry& entry, const char* section, const char* prefix,
                const char* file);

// The most list entries a load reads. A damaged or hand-edited count of up to 2^31 - 1 would
// otherwise ask for more entries than a 32-bit process can hold (and hang the host while it
// tried), even where the section holds the keys of that many. 10,000 is far past any list a
// person makes (every trigger compiles every entry), and reading that many entries takes
// seconds even under Wine, whose per-key calls are slow (65,536 took a minute there). A larger
// count reads this many entries; a save writes the list as it is.
constexpr int MAX_LOADED_ENTRIES = 10000;

// One more than the highest N for which the section holds any key zirrow_entry<N>_name, _match,
// _replace, _icase or _encode (N in decimal without leading zeros, as the load forms the keys;
// names compared without regard to ASCII case, as the profile functions compare them); 0 when
// it holds none. The section's key names are listed once.
int entryKeysBound(const char* file, const char* section);

// True when the section holds at least one of the plug-in's settings keys: zirrow_numentries,
// zirrow_defaultset, zirrow_navigatedefault, zirrow_navigateall, the two hotkey keys, or the
// expression of the first entry or of the default entry. A file that is not a settings file
// or fragment (an unrelated INI, random bytes, a missing file) holds none.
bool sectionHoldsSettings(const char* file, const char* section);

// Reads the section into liveSettings and defaultEntry. A full load (entriesOnly 0) takes the
// hotkey down first and puts it up again with the values read, unless pageOpen is set; it
// replaces the whole list, sets defaultEntry (preset row 0 when zirrow_defaultset is 0 or
// missing) and reads the flags and the hotkey, each keeping its current value when its key is
// missing. A count that is missing, not a number, or not positive reads no entries; a larger
// one reads entries up to entryKeysBound, so a count past the entries present makes up no
// entries (an index inside that bound whose keys are all missing still loads with the
// defaults), and never more than MAX_LOADED_ENTRIES.
void loadSettings(const char* file, const char* section);
// Writes liveSettings and defaultEntry into the section. Only keys are set (and the keys of
// null texts removed): other keys, including those of surplus entries from a longer list
// saved before, stay as they are. A key whose stored value already reads as the one to write
// is not written, so a save of unchanged settings does not touch the file.
void saveSettings(const char* file, const char* section);
