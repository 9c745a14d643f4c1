// Patterns.h - the plug-in's model: pattern entries, the live and working settings, the
// default entry, and the built-in presets.
#pragma once

#include "base/PtrList.h"
#include "base/String.h"

class PatternEntry {
 public:
  // An entry made without arguments: null texts, icase 0, encode 1.
  PatternEntry();
  PatternEntry(const char* name, const char* match, const char* replace, int icase, int encode);
  PatternEntry(const PatternEntry& other);
  virtual ~PatternEntry();
  PatternEntry& operator=(const PatternEntry&) = delete;

  // Overwrites all five fields with copies of the other entry's.
  void copyFrom(const PatternEntry& other);
  // Exchanges all five fields with the other entry's; allocates nothing, so it cannot fail.
  void swapWith(PatternEntry& other) noexcept;

  String name;
  String match;
  String replace;
  int icase;
  int encode;
};

struct NavigationSettings {
  PtrList entries;  // owned PatternEntry pointers, in priority order
  int hotkeyKey;
  int hotkeyModifiers;
  int navigateToDefault;
  int navigateAll;

  PatternEntry* entry(int i) const { return static_cast<PatternEntry*>(entries.getItem(i)); }
  int count() const { return entries.getNumItems(); }
  // Deletes every entry and empties the list.
  void deleteEntries();
  // Deletes every entry, then appends a copy of each entry of source, in order.
  void replaceEntriesWithCopies(const PtrList& source);
};

extern NavigationSettings liveSettings;
extern NavigationSettings workingSettings;
extern PatternEntry defaultEntry;

void takeWorkingCopy();
void commitWorkingCopy();
// Exchanges the live and the working list and their flags and hotkey; cannot fail.
void swapWorkingCopy() noexcept;
// Deletes every entry of the live and the working list (at unload).
void releaseSettingsModel();

struct PresetRecord {
  char name[64];
  char match[256];
  char replace[256];
  int icase;
  int encode;
};

constexpr int PRESET_COUNT = 13;
extern const PresetRecord g_presets[PRESET_COUNT];

// Null for a row outside 0 .. 12.
const PresetRecord* presetRow(int row);
// A new heap entry with the row's five fields as they stand; null for no row.
PatternEntry* makeEntryFromPreset(int row);
// Sets the entry's five fields from the row; false (entry unchanged) for no row.
bool setEntryFromPreset(PatternEntry& entry, int row);
