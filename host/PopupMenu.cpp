// PopupMenu.cpp - recording, printing and realising the host's popup menus.
#include "host/PopupMenu.h"

#include <cstdio>

#include "host/HostWindows.h"

namespace refhost {

// Records the items a plug-in adds through dispatch codes 30 and 40 as a tree, which can then be
// searched, printed or turned into a Win32 menu. Each submenu is another PopupMenu owned by its
// item, so describe() and buildMenu() walk the tree by recursion. Both read entries without
// changing it, so they can be called repeatedly. dispatch() answers 1 for a code it handles and 0
// for others.
int PopupMenu::dispatch(int code, void* result, void** params, int count) {
  switch (code) {
    case 30: {
      const char* text = dispatchArg<const char*>(params, count, 2);
      Item item{dispatchArg<int>(params, count, 0), dispatchArg<int>(params, count, 1),
                text != nullptr, text ? text : "", nullptr};
      entries.push_back(std::move(item));
      return 1;
    }
    case 40: {
      const char* label = dispatchArg<const char*>(params, count, 0);
      Item item{0, -1, label != nullptr, label ? label : "", std::make_unique<PopupMenu>()};
      // Taken before the move, which empties item.submenu. The child lives on the heap, so the
      // pointer given to the plug-in stays valid when entries grows and moves its items.
      DispatchInterface* child = item.submenu.get();
      entries.push_back(std::move(item));
      dispatchResult(result, child);
      return 1;
    }
    default:
      return 0;
  }
}

const PopupMenu* PopupMenu::submenu(const std::string& label) const {
  // Searches direct children only, and the first of several equal labels wins.
  for (const Item& item : entries)
    if (item.submenu && item.text == label) return item.submenu.get();
  return nullptr;
}

std::string PopupMenu::describe(int indent) const {
  std::string out;
  const std::string pad(indent * 2, ' ');
  for (const Item& item : entries) {
    out += pad;
    if (item.submenu) {
      out += item.text + " >\n";
      out += item.submenu->describe(indent + 1);
      continue;
    }
    // The low two bits hold the grayed and disabled state, the rest the kind: 0x803 splits into
    // 0x800 and 3, a disabled separator. Just one of the two bits, as in 0x1, counts as unknown
    // and is printed as raw flags.
    int base = item.flags & ~3;
    bool disabled = (item.flags & 3) == 3;
    bool known = (item.flags & 3) == 0 || disabled;
    if (base == MF_SEPARATOR) {
      out += "----";
    } else {
      char id[24];
      std::snprintf(id, sizeof id, "[%d] ", item.id);
      out += id;
      out += item.hasText ? item.text : "(no text)";
    }
    if (base != 0 && base != MF_SEPARATOR) known = false;
    if (!known) {
      char flags[32];
      std::snprintf(flags, sizeof flags, "  flags=0x%X", unsigned(item.flags));
      out += flags;
    } else if (disabled) {
      out += "  (disabled)";
    }
    out += "\n";
  }
  return out;
}

void* PopupMenu::buildMenu() const {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  for (const Item& item : entries) {
    if (item.submenu) {
      // With MF_POPUP the id argument carries the child's handle. The parent then owns the child,
      // so one DestroyMenu on the top menu frees the whole tree.
      HMENU child = static_cast<HMENU>(item.submenu->buildMenu());
      AppendMenuA(menu, MF_POPUP | UINT(item.flags), reinterpret_cast<UINT_PTR>(child),
                  item.text.c_str());
    } else if (item.flags & MF_SEPARATOR) {
      AppendMenuA(menu, UINT(item.flags), UINT_PTR(item.id), nullptr);
    } else {
      AppendMenuA(menu, UINT(item.flags), UINT_PTR(item.id), item.hasText ? item.text.c_str() : "");
    }
  }
  return menu;
}

}  // namespace refhost
