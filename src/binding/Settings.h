// Settings.h - loading and saving the live settings and the default entry in an INI section.
//
// The codec (engine/SettingsCodec.h) reads a section into a plain value and writes one; these
// two routines apply a value read to the live model and the hotkey, and save the live model.
// The host names the file and the section; config fragment files use the same routines with
// the section "fragment" (and the entries commands with SettingsScope::ENTRIES).
#pragma once

#include "base/String.h"
#include "engine/Patterns.h"
#include "engine/SettingsCodec.h"

// 1 while the configuration page's window exists (the page window sets it): a load then
// leaves the global hotkey alone, and the page puts it up itself when it closes.
extern int pageOpen;

// Reads the section into liveSettings and defaultEntry (readSettings, then
// applySettingsValue). A whole load takes the hotkey down first and puts it up again with the
// values read, unless pageOpen is set; an entries load (an entries fragment) appends the
// file's entries to the live list and touches nothing else. Nothing changes when the read
// throws.
void loadSettings(const char* file, const char* section,
                  SettingsScope scope = SettingsScope::WHOLE);
// Writes liveSettings and defaultEntry into the section (writeSettings, all or nothing): a save
// of unchanged settings does not touch the file. A save that fails has changed nothing on disk
// and nothing in memory; it writes one debug line with the file, the step and the system's
// reason, and while the page window exists it shows saveFailedMessage in a box owned by it.
// Returns whether the save succeeded.
bool saveSettings(const char* file, const char* section,
                  SettingsScope scope = SettingsScope::WHOLE);

// "Zirrow could not save its settings to \"PATH\": REASON. Nothing was changed."
String saveFailedMessage(const char* file, const char* reason);
constexpr unsigned SAVE_FAILED_BOX_STYLE = 0x10;  // MB_OK | MB_ICONERROR
