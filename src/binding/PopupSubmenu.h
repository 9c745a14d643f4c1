// PopupSubmenu.h - the "Zirrow" submenu in the host's popup menus and its commands.
//
// The submenu lists, by name, every live entry whose expression matches the newest clipboard
// item (id: the entry's index), then a separator and the default entry (id: the number of live
// entries). With no match a disabled "<No Match>" comes first; with an empty history every
// item is disabled. The command id carries everything, so nothing is kept between building
// the menu and handling the command. Matching is the navigation engine's own (entryApplies,
// the first steps of buildTarget), so the submenu lists exactly the entries that a command
// would open; the targets are not built until one is chosen.
#pragma once

#include "framework/Dispatch.h"

// Win32 menu flags as the host applies them.
constexpr int MENU_ITEM_ENABLED = 0;
constexpr int MENU_ITEM_DISABLED = 3;       // MF_GRAYED | MF_DISABLED
constexpr int MENU_ITEM_SEPARATOR = 0x800;  // MF_SEPARATOR
constexpr int MENU_NO_ID = -1;

// Appends a separator and the "Zirrow" submenu to the host's popup menu (a PopupMenuApi). When
// the host gives no submenu, only the separator is added.
void buildPopupSubmenu(DispatchInterface* menu);

// Navigates the newest clipboard item with the entry the id names: 0 .. count - 1 a live entry,
// count or more the default entry (whatever navigateToDefault says). A negative id, or an
// empty history, does nothing.
void onPopupCommand(int id);
