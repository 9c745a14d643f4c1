// PageCommands.h - what the configuration page's commands do to the working copy.
//
// The page's dialog procedure only moves data between its controls and these functions: they
// change workingSettings, defaultEntry and editedEntry, and say which list line to select
// afterwards, so that every rule of the page is testable without a window. Line i of the page's
// list is always entry i of workingSettings. A selection of -1 means no line.
#pragma once

#include "base/String.h"
#include "engine/Patterns.h"

// Which of the list's buttons are enabled for the line selected out of count lines.
struct PageButtons {
  bool remove;  // selected >= 0
  bool edit;    // selected >= 0
  bool up;      // selected > 0
  bool down;    // 0 <= selected < count - 1
};
PageButtons pageButtons(int selected, int count);

// The list line of an entry: "name - match - replace" (UTF-8; a null text shows as "").
String pageListLine(const PatternEntry& entry);

// Remove: deletes working entry selected when it exists; returns the line to select afterwards
// (selected when still below the count, else selected - 1, so -1 once the list is empty). The
// page refills and reports a change whether or not an entry went.
int removeWorkingEntry(int selected);
// Up / Down: moves entry selected one place; true when it moved (then select selected - 1 /
// selected + 1 and report a change), false when it has no place to go.
bool moveWorkingEntryUp(int selected);
bool moveWorkingEntryDown(int selected);

// Add a preset (menu id IDM_ADD_PRESET_FIRST + row): appends a new entry from the row and
// returns its line; -1 (nothing added) for an id whose row lies outside the preset table.
int appendPresetEntry(int menuId);

// Edit: editedEntry := a copy of entry selected; false when there is no such entry (nothing to
// edit).
bool beginEditEntry(int selected);
// After the editor's OK: entry selected takes editedEntry's five fields; false when it is gone.
bool finishEditEntry(int selected);

// New: clears editedEntry's name, pattern, replacement and case flag (a null name gives the
// editor its "New" title). The encode flag keeps what the last editor use left.
void beginNewEntry();
// After the editor's OK: appends a copy of editedEntry to the working list.
void finishNewEntry();

// Default-menu pick (menu ids IDM_DEFAULT_PRESET_FIRST .. IDM_DEFAULT_LAST): editedEntry takes
// preset row id - IDM_DEFAULT_PRESET_FIRST when it is below 9, else defaultEntry's fields
// ("&Edit Current..."). False for an id outside the range.
bool beginDefaultPick(int menuId);
// After the editor's OK: defaultEntry takes editedEntry's five fields at once.
void finishDefaultPick();

// The radio buttons: the working flag each one stands for, from its check state after the
// click. Unknown ids change nothing and answer false.
bool applyRadioButton(int id, bool checked);
