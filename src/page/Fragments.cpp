// Fragments.cpp - the config fragment commands: swap, load or save, swap back.
//
// A load or save that throws (the heap exhausted by a huge value, say) ends the command with the
// live settings back in place, and an import that fails leaves the working
// copy and the default entry as they were before it; the exception goes on to the caller.
#include "page/Fragments.h"

#include <new>

#include "base/ScopeGuard.h"
#include "binding/Settings.h"
#include "binding/ZirrowConfigPage.h"
#include "engine/Patterns.h"
#include "os/os.h"

const char FRAGMENT_SECTION[] = "fragment";

namespace {

void loadOrSave(bool load, SettingsScope scope, const char* file, ZirrowConfigPage* page) {
  const char* section = FRAGMENT_SECTION;
  if (page) {
    if (load)
      page->loadSettings(file, section, scope);
    else
      page->saveSettings(file, section, scope);
  } else if (load) {
    loadSettings(file, section, scope);
  } else {
    saveSettings(file, section, scope);
  }
}

}  // namespace

bool isFragmentCommand(int menuId) {
  return menuId >= int(FragmentCommand::IMPORT_ENTRIES) &&
         menuId <= int(FragmentCommand::EXPORT_CONFIGURATION);
}

bool fragmentCommandReads(FragmentCommand command) {
  return command == FragmentCommand::IMPORT_ENTRIES ||
         command == FragmentCommand::IMPORT_CONFIGURATION;
}

bool fragmentCommandEntriesOnly(FragmentCommand command) {
  return command == FragmentCommand::IMPORT_ENTRIES || command == FragmentCommand::EXPORT_ENTRIES;
}

FragmentRefresh runFragmentCommand(FragmentCommand command, const char* file,
                                   ZirrowConfigPage* page) {
  const bool load = fragmentCommandReads(command);
  const bool onlyEntries = fragmentCommandEntriesOnly(command);
  if (load && !fragmentIsSound(file)) return FragmentRefresh::NOT_A_FRAGMENT;

  // What a failing import gives back: the working copy as it was and the default entry. Only
  // this copy allocates, and it is made before anything changes.
  PatternEntry keptDefault(defaultEntry);
  NavigationSettings kept{PtrList(), 0, 0, 0, 0};
  const int keptCount = workingSettings.count();

  swapWorkingCopy();
  // On every way out (an exception from the load or save included) the live settings come
  // back.
  auto restore = onScopeExit([] { swapWorkingCopy(); });

  // A configuration import starts from an empty list: the working entries wait aside until
  // the load has succeeded. The integers are copied for the same reason.
  kept.hotkeyKey = liveSettings.hotkeyKey;
  kept.hotkeyModifiers = liveSettings.hotkeyModifiers;
  kept.navigateToDefault = liveSettings.navigateToDefault;
  kept.navigateAll = liveSettings.navigateAll;
  if (load && !onlyEntries) kept.entries.swapWith(liveSettings.entries);
  // Runs before the restore above (guards end in reverse order), so liveSettings is still the
  // working copy here. Nothing in it allocates.
  auto rollback = onScopeExit([&] {
    if (!load) return;
    if (onlyEntries) {
      while (liveSettings.count() > keptCount) {
        delete liveSettings.entry(liveSettings.count() - 1);
        liveSettings.entries.removeAt(liveSettings.count() - 1);
      }
      return;
    }
    liveSettings.deleteEntries();
    liveSettings.entries.swapWith(kept.entries);
    liveSettings.hotkeyKey = kept.hotkeyKey;
    liveSettings.hotkeyModifiers = kept.hotkeyModifiers;
    liveSettings.navigateToDefault = kept.navigateToDefault;
    liveSettings.navigateAll = kept.navigateAll;
    defaultEntry.swapWith(keptDefault);
  });

  loadOrSave(load, onlyEntries ? SettingsScope::ENTRIES : SettingsScope::WHOLE, file, page);
  rollback.dismiss();
  kept.deleteEntries();  // the configuration import succeeded: the old working entries go

  if (!load) return FragmentRefresh::NONE;
  return onlyEntries ? FragmentRefresh::LIST : FragmentRefresh::ALL_CONTROLS;
}

namespace {

// The file's name without its folder.
const char* baseName(const char* file) {
  const char* name = file ? file : "";
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

// The fragment's entry count, and whether its section holds any entry key.
struct FragmentCount {
  int count;
  bool entries;
};

FragmentCount fragmentCount(const char* file) {
  return {os::getPrivateProfileInt(FRAGMENT_SECTION, settingsKeys::NUM_ENTRIES, 0, file),
          entryKeysBound(file, FRAGMENT_SECTION) > 0};
}

}  // namespace

bool fragmentIsSound(const char* file) {
  if (!sectionHoldsSettings(file, FRAGMENT_SECTION)) return false;
  const FragmentCount c = fragmentCount(file);
  return c.count == 0 || (c.count > 0 && c.entries);
}

String notAFragmentMessage(const char* file) {
  const std::string name = std::string("\"") + baseName(file) + "\"";
  std::string text = name + " holds no Zirrow settings.";
  if (file && sectionHoldsSettings(file, FRAGMENT_SECTION)) {
    const FragmentCount c = fragmentCount(file);
    if (c.count < 0)
      text = name + " is damaged: its entry count is " + std::to_string(c.count) +
             ". Nothing was changed.";
    else if (c.count > 0 && !c.entries)
      text = name + " is damaged: its entry count is " + std::to_string(c.count) +
             ", but it holds no entries. Nothing was changed.";
  } else if (file) {
    // The settings may sit in another section (a host's INI file chosen by mistake).
    std::string found;
    bool hasFragment = false;
    for (const std::string& section : os::getPrivateProfileSectionNames(file)) {
      if (os::compareNoCase(section.c_str(), FRAGMENT_SECTION) == 0) hasFragment = true;
      if (found.empty() && sectionHoldsSettings(file, section.c_str())) found = section;
    }
    if (!found.empty())
      text = name +
             (hasFragment ? " holds no Zirrow settings in its [fragment] section"
                          : " has no [fragment] section") +
             "; its Zirrow settings are in [" + found + "].";
  }
  return String(text.c_str());
}

String fragmentFailedMessage(FragmentCommand command, const char* file, bool outOfMemory) {
  const bool load = fragmentCommandReads(command);
  String text;
  text.printf("%s \"%s\" failed%s %s", load ? "Importing" : "Exporting to", baseName(file),
              outOfMemory ? ": not enough memory." : ".", "Nothing was changed.");
  return text;
}

FragmentRefresh runFragmentCommandOnPage(FragmentCommand command, const char* file,
                                         ZirrowConfigPage* page, void* pageWindow) {
  bool outOfMemory = false;
  try {
    return runFragmentCommand(command, file, page);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  } catch (...) {
  }
  // The command has given everything back by now, and the memory its load held is free again.
  String text = fragmentFailedMessage(command, file, outOfMemory);
  os::messageBox(pageWindow, text.value(), "Zirrow", NOT_A_FRAGMENT_BOX_STYLE);
  return FragmentRefresh::FAILED;
}

void showNotAFragment(void* pageWindow, const char* file) {
  String text = notAFragmentMessage(file);
  os::messageBox(pageWindow, text.value(), "Zirrow", NOT_A_FRAGMENT_BOX_STYLE);
}
