// PopupMenu.h - the host's PopupMenuApi: a popup menu that records what the plug-in adds.
//
// The plug-in's popup modifier receives one of these and calls 30 addMenuItem(flags, id, text)
// and 40 addSubmenu(label), which returns a child menu of the same kind. The tree can be
// printed in a stable text form and turned into a real HMENU.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/Dispatch.h"

namespace refhost {

class PopupMenu : public DispatchInterface {
 public:
  struct Item {
    int flags;     // Win32 menu flags: 0, 3 (grayed + disabled), 0x800 separator
    int id;        // -1 for separators and "<No Match>"
    bool hasText;  // false when the text pointer was null
    std::string text;
    std::unique_ptr<PopupMenu> submenu;  // set for an addSubmenu item
  };

  int dispatch(int code, void* result, void** params, int count) override;

  const std::vector<Item>& items() const { return entries; }
  // The submenu item with this label, or null.
  const PopupMenu* submenu(const std::string& label) const;

  // One line per item, indented two spaces per level:
  //   [1] Email                 an enabled item with id 1
  //   [-1] <No Match>  (disabled)
  //   ----                      a separator (flags 0x800); "----  (disabled)" for 0x803
  //   Zirrow >                  a submenu, its items below it
  // Flags other than 0, 3, 0x800 and 0x803 are shown as "flags=0x...".
  std::string describe(int indent = 0) const;

  // A real popup menu with the same items (CreatePopupMenu / AppendMenuA); the caller
  // destroys it with DestroyMenu. Returned as void* so that this header needs no <windows.h>.
  void* buildMenu() const;

 private:
  std::vector<Item> entries;
};

}  // namespace refhost
