// PageCommands.cpp - the configuration page's rules on the working copy, without any window.
#include "page/PageCommands.h"

#include "page/DialogIds.h"
#include "page/EditorState.h"

namespace {

// Keeps a null text away from the %s in pageListLine, where it would be undefined behaviour.
const char* orEmpty(const String& s) { return s.value() ? s.value() : ""; }

constexpr int DEFAULT_PRESET_ROWS = 9;  // rows 0 .. 8 are the default menu's choices

}  // namespace

PageButtons pageButtons(int selected, int count) {
  PageButtons b;
  b.remove = selected >= 0;
  b.edit = selected >= 0;
  b.up = selected > 0;
  b.down = selected >= 0 && selected < count - 1;
  return b;
}

String pageListLine(const PatternEntry& entry) {
  String line;
  line.printf("%s - %s - %s", orEmpty(entry.name), orEmpty(entry.match), orEmpty(entry.replace));
  return line;
}

int removeWorkingEntry(int selected) {
  if (PatternEntry* entry = selected >= 0 ? workingSettings.entry(selected) : nullptr) {
    // The pointer leaves the list before the entry is deleted, so the list never holds a dangling
    // one.
    workingSettings.entries.removeAt(selected);
    delete entry;
  }
  return selected < workingSettings.count() ? selected : selected - 1;
}

bool moveWorkingEntryUp(int selected) {
  if (selected <= 0) return false;
  PatternEntry* entry = workingSettings.entry(selected);
  if (!entry) return false;
  // Removing only unlinks the entry; the same object goes back in, so nothing is copied or freed
  // by a move.
  workingSettings.entries.removeAt(selected);
  workingSettings.entries.addItem(entry, selected - 1);
  return true;
}

bool moveWorkingEntryDown(int selected) {
  if (selected < 0 || selected >= workingSettings.count() - 1) return false;
  PatternEntry* entry = workingSettings.entry(selected);
  if (!entry) return false;
  workingSettings.entries.removeAt(selected);
  // After the removal the next entry has slid into place selected, so selected + 1 lies just
  // behind it: moving A down in A, B, C gives B, C and then B, A, C.
  workingSettings.entries.addItem(entry, selected + 1);
  return true;
}

int appendPresetEntry(int menuId) {
  // Id 5129 means row 9. The new entry belongs to the working list once added, and
  // removeWorkingEntry deletes it.
  PatternEntry* entry = makeEntryFromPreset(menuId - IDM_ADD_PRESET_FIRST);
  if (!entry) return -1;
  workingSettings.entries.addItem(entry);
  return workingSettings.count() - 1;
}

bool beginEditEntry(int selected) {
  const PatternEntry* entry = selected >= 0 ? workingSettings.entry(selected) : nullptr;
  if (!entry) return false;
  // The editor works on this copy, so cancelling it needs no undo: the listed entry changes only
  // in finishEditEntry.
  editedEntry.copyFrom(*entry);
  return true;
}

bool finishEditEntry(int selected) {
  PatternEntry* entry = selected >= 0 ? workingSettings.entry(selected) : nullptr;
  if (!entry) return false;
  entry->copyFrom(editedEntry);
  return true;
}

void beginNewEntry() {
  editedEntry.name.set(nullptr);
  editedEntry.match.set(nullptr);
  editedEntry.replace.set(nullptr);
  editedEntry.icase = 0;
}

// The list needs a heap object of its own, since its entries are deleted one by one and
// editedEntry is a global that the next edit overwrites.
void finishNewEntry() { workingSettings.entries.addItem(new PatternEntry(editedEntry)); }

bool beginDefaultPick(int menuId) {
  if (menuId < IDM_DEFAULT_PRESET_FIRST || menuId > IDM_DEFAULT_LAST) return false;
  int row = menuId - IDM_DEFAULT_PRESET_FIRST;
  // Id 3080 is row 8, the last preset; 3081 and every later id up to IDM_DEFAULT_LAST edit the
  // current default.
  if (row < DEFAULT_PRESET_ROWS)
    setEntryFromPreset(editedEntry, row);
  else
    editedEntry.copyFrom(defaultEntry);
  return true;
}

void finishDefaultPick() { defaultEntry.copyFrom(editedEntry); }

// The two buttons of a pair write the same flag with opposite sense, so checking one and
// unchecking the other store the same value, whichever is reported.
bool applyRadioButton(int id, bool checked) {
  switch (id) {
    case IDC_PAGE_FIRST_MATCH:
      workingSettings.navigateAll = checked ? 0 : 1;
      return true;
    case IDC_PAGE_ALL_MATCHES:
      workingSettings.navigateAll = checked ? 1 : 0;
      return true;
    case IDC_PAGE_DO_NOTHING:
      workingSettings.navigateToDefault = checked ? 0 : 1;
      return true;
    case IDC_PAGE_NAVIGATE_DEFAULT:
      workingSettings.navigateToDefault = checked ? 1 : 0;
      return true;
    default:
      return false;
  }
}
