// Settings.cpp - the live model's load and save: the codec's value, and the hotkey around it.
#include "binding/Settings.h"

#include <string>

#include "base/String.h"
#include "binding/Hotkey.h"
#include "binding/ZirrowConfigPage.h"
#include "os/os.h"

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

bool saveSettings(const char* file, const char* section, SettingsScope scope) {
  const SettingsWriteResult result =
      writeSettings(settingsValueOf(liveSettings, defaultEntry), file, section, scope);
  if (result.ok) return true;
  const std::string line = std::string("Zirrow: saving the settings to \"") + file + "\" failed (" +
                           result.step + "): " + result.reason + "\n";
  os::outputDebugString(line.c_str());
  if (configPageWindow) {
    String text = saveFailedMessage(file, result.reason.c_str());
    os::messageBox(configPageWindow, text.value(), "Zirrow", SAVE_FAILED_BOX_STYLE);
  }
  return false;
}

String saveFailedMessage(const char* file, const char* reason) {
  const std::string text = std::string("Zirrow could not save its settings to \"") + file +
                           "\": " + reason + ". Nothing was changed.";
  return String(text.c_str());
}
