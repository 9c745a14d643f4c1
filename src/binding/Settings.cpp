// Settings.cpp - the live model's load and save: the codec's value, and the hotkey around it.
#include "binding/Settings.h"

#include "binding/Hotkey.h"

int pageOpen = 0;

void loadSettings(const char* file, const char* section, SettingsScope scope) {
  SettingsValue value = readSettings(file, section, scope);
  if (scope == SettingsScope::ENTRIES) {
    applySettingsValue(std::move(value), scope, liveSettings, defaultEntry);
    return;
  }
  if (!pageOpen) unregisterHotkey(false);
  applySettingsValue(std::move(value), scope, liveSettings, defaultEntry);
  if (!pageOpen) registerHotkey();
}

void saveSettings(const char* file, const char* section, SettingsScope scope) {
  writeSettings(settingsValueOf(liveSettings, defaultEntry), file, section, scope);
}
