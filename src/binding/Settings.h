// Settings.h - loading and saving the live settings and the default entry in an INI section.
//
// The codec (engine/SettingsCodec.h) reads a section into a plain value and writes one; these
// two routines apply a value read to the live model and the hotkey, and save the live model.
// The host names the file and the section; config fragment files use the same routines with
// the section "fragment" (and the entries commands with SettingsScope::ENTRIES).
#pragma once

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
// Writes liveSettings and defaultEntry into the section (writeSettings): a save of unchanged
// settings does not touch the file.
void saveSettings(const char* file, const char* section,
                  SettingsScope scope = SettingsScope::WHOLE);
