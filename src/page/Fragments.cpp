// Fragments.cpp - the config fragment commands: swap, load or save, swap back.
#include "page/Fragments.h"

#include "engine/Patterns.h"
#include "binding/Settings.h"
#include "binding/ZirrowConfigPage.h"
#include "os/os.h"

const char FRAGMENT_SECTION[] = "fragment";

namespace {

void loadOrSave(bool load, const char* file, ZirrowConfigPage* page) {
  const char* section = FRAGMENT_SECTION;
  if (page) {
    if (load)
      page->loadSettings(file, section);
    else
      page->saveSettings(file, section);
  } else if (load) {
    loadSettings(file, section);
  } else {
    saveSettings(file, section);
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
  return command == FragmentCommand::IMPORT_ENTRIES ||
         command == FragmentCommand::EXPORT_ENTRIES;
}

FragmentRefresh runFragmentCommand(FragmentCommand command, const char* file,
                                   ZirrowConfigPage* page) {
  const bool load = fragmentCommandReads(command);
  const bool onlyEntries = fragmentCommandEntriesOnly(command);
  if (load && !sectionHoldsSettings(file, FRAGMENT_SECTION)) return FragmentRefresh::NOT_A_FRAGMENT;
  entriesOnly = onlyEntries ? 1 : 0;
  swapWorkingCopy();
  loadOrSave(load, file, page);
  swapWorkingCopy();
  entriesOnly = 0;
  if (!load) return FragmentRefresh::NONE;
  return onlyEntries ? FragmentRefresh::LIST : FragmentRefresh::ALL_CONTROLS;
}

String notAFragmentMessage(const char* file) {
  const char* name = file ? file : "";
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  String text;
  text.printf("\"%s\" holds no Zirrow settings.", name);
  return text;
}

void showNotAFragment(void* pageWindow, const char* file) {
  String text = notAFragmentMessage(file);
  os::messageBox(pageWindow, text.value(), "Zirrow", NOT_A_FRAGMENT_BOX_STYLE);
}
