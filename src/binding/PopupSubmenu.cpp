// PopupSubmenu.cpp - building the "Zirrow" submenu and carrying out its commands.
#include "binding/PopupSubmenu.h"

#include <cstring>

#include "base/String.h"
#include "binding/Launcher.h"
#include "binding/NewestItem.h"
#include "engine/Navigation.h"
#include "engine/Patterns.h"
#include "sdk/HostApi.h"

namespace {

// Whether the entry applies to text: its expression compiles and matches the whole text,
// exactly as navigation decides it (the target itself is built only when chosen).
bool entryMatches(const PatternEntry& entry, const char* text, size_t length) {
  return entryApplies(entry, text, length);
}

}  // namespace

void buildPopupSubmenu(DispatchInterface* menu) {
  NewestItemText text;
  const bool historyEmpty = !text.read();
  const int itemFlags = historyEmpty ? MENU_ITEM_DISABLED : MENU_ITEM_ENABLED;

  PopupMenuApi root(menu);
  root.addMenuItem(MENU_ITEM_SEPARATOR, MENU_NO_ID, nullptr);
  DispatchInterface* submenu = root.addSubmenu("Zirrow");
  if (!submenu) return;
  PopupMenuApi sub(submenu);

  // text stays unchanged while the list is walked; each entry's match refers to it.
  int matched = 0;
  for (int i = 0; i < liveSettings.count(); ++i) {
    const PatternEntry* entry = liveSettings.entry(i);
    if (entry && entryMatches(*entry, text.value(), text.length())) {
      sub.addMenuItem(itemFlags, i, entry->name.value());
      ++matched;
    }
  }
  if (matched == 0) sub.addMenuItem(MENU_ITEM_DISABLED, MENU_NO_ID, "<No Match>");
  sub.addMenuItem(MENU_ITEM_SEPARATOR + itemFlags, MENU_NO_ID, nullptr);
  sub.addMenuItem(itemFlags, liveSettings.count(), defaultEntry.name.value());
}

void onPopupCommand(int id) {
  NewestItemText text;
  if (!text.read()) return;
  if (id < 0) return;  // separators and "<No Match>": never a command
  // The plan holds a copy of the target: the shell may pump messages while it opens it, and
  // a settings change arriving then must not change what is opened.
  const PatternEntry* chosen = id < liveSettings.count() ? liveSettings.entry(id) : &defaultEntry;
  if (!chosen) return;
  navigateEntry(*chosen, text.value(), text.length());
}
