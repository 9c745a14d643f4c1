// Fragments.h - importing and exporting config fragment files (*.tcf) on the working copy.
//
// A fragment is an INI file whose keys, all in the section "fragment", are those of the
// settings. An entries fragment holds the entry count and the entries; a configuration
// fragment also holds the default entry, the navigate-to-default flag and the hotkey. Each
// command swaps the working copy in for the live settings, runs the page object's own load or
// save (which act on the live settings) and swaps back, so liveSettings is the same afterwards
// as before. Only the file chooser is platform code; this part runs anywhere.
#pragma once

#include "base/String.h"
#include "page/DialogIds.h"

class ZirrowConfigPage;

extern const char FRAGMENT_SECTION[];  // "fragment"

// The four commands, by their menu ids.
enum class FragmentCommand {
  IMPORT_ENTRIES = IDM_IMPORT_ENTRIES,
  EXPORT_ENTRIES = IDM_EXPORT_ENTRIES,
  IMPORT_CONFIGURATION = IDM_IMPORT_CONFIGURATION,
  EXPORT_CONFIGURATION = IDM_EXPORT_CONFIGURATION,
};

// True for the four ids above (IDM_IMPORT_ENTRIES to IDM_EXPORT_CONFIGURATION).
bool isFragmentCommand(int menuId);
// Import commands read an existing file (open chooser); export commands write one.
bool fragmentCommandReads(FragmentCommand command);
// Entries commands load and save with SettingsScope::ENTRIES.
bool fragmentCommandEntriesOnly(FragmentCommand command);

// What the page does once the command has run.
enum class FragmentRefresh {
  NONE,            // exports: nothing on the page changes, the host is not told
  LIST,            // Import Entries: refill the list (no selection), buttons, settingsChanged
  ALL_CONTROLS,    // Import Configuration: fill every control again, settingsChanged
  NOT_A_FRAGMENT,  // an import of a file whose section "fragment" holds none of the plug-in's
                   // keys: nothing was changed; the page shows showNotAFragment's box and does
                   // not tell the host
  FAILED  // runFragmentCommandOnPage only: the load or save threw; everything was given back,
          // a box said so, and the page changes nothing and does not tell the host
};

// Runs the command on file, through the page object's own loadSettings and saveSettings
// with the section "fragment" (normally configPageInstance); a null page uses the settings
// routines directly; the entries commands with SettingsScope::ENTRIES. Returns
// what the page must refresh. Both imports first make sure the file is a sound fragment
// (fragmentIsSound): an unrelated INI, a damaged count or any other file would otherwise empty
// the list and reset the default entry. Such a file changes nothing and gives NOT_A_FRAGMENT.
FragmentRefresh runFragmentCommand(FragmentCommand command, const char* file,
                                   ZirrowConfigPage* page);

// Whether an import may read the file: its section "fragment" holds at least one of the
// plug-in's keys (sectionHoldsSettings), and its entry count is 0, or positive with at least
// one entry key in the section. A negative count, or a count without entries (a damaged or
// hand-made file), would otherwise empty the list that Import Configuration replaces.
bool fragmentIsSound(const char* file);

// The warning an import of a file that fragmentIsSound refuses gets (NAME: the file's name
// without its folder):
//   "\"NAME\" is damaged: its entry count is -3. Nothing was changed."
//   "\"NAME\" is damaged: its entry count is 5000, but it holds no entries. Nothing was changed."
//   "\"NAME\" has no [fragment] section; its Zirrow settings are in [Zirrow]." (or "holds no
//    Zirrow settings in its [fragment] section; ..." when that section is there), for the
//    settings of another section, such as a host's INI file;
//   "\"NAME\" holds no Zirrow settings." for any other file.
String notAFragmentMessage(const char* file);
// Shows notAFragmentMessage in a message box owned by the page window (caption "Zirrow",
// MB_OK | MB_ICONWARNING).
void showNotAFragment(void* pageWindow, const char* file);
constexpr unsigned NOT_A_FRAGMENT_BOX_STYLE = 0x30;  // MB_OK | MB_ICONWARNING

// runFragmentCommand for the page window: a load or save that throws (the heap exhausted by a
// huge value) ends in fragmentFailedMessage's box, owned by the page window, and FAILED.
FragmentRefresh runFragmentCommandOnPage(FragmentCommand command, const char* file,
                                         ZirrowConfigPage* page, void* pageWindow);
// "Importing \"NAME\" failed: not enough memory. Nothing was changed." for an import;
// "Exporting to \"NAME\" failed: not enough memory. Nothing was changed." for an export (a
// save is all or nothing); without outOfMemory, "failed." in place of "failed: not enough memory.".
String fragmentFailedMessage(FragmentCommand command, const char* file, bool outOfMemory);
