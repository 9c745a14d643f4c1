// ZirrowPopupModifier.cpp - the popup-modifier service's codes, over PopupSubmenu.
#include "binding/ZirrowPopupModifier.h"

#include "binding/PopupSubmenu.h"
#include "sdk/TolvoPlugin.h"

// Unpacks the host's numbered requests into typed calls for its popup menu. Both modify codes end
// in addSubmenu, which hands the menu to buildPopupSubmenu, and a chosen command goes on to
// onPopupCommand. The class adds no data members, so nothing is remembered here between building a
// menu and receiving its command.
int ZirrowPopupModifier::dispatch(int code, void* result, void** params, int count) {
  return guardedDispatch([&]() -> int {
    switch (code) {
      case MODIFY_POPUP:
        modifyPopup(dispatchArg<DispatchInterface*>(params, count, 0));
        return 1;
      case MODIFY_POPUP_FILTERED:
        modifyPopupFiltered(dispatchArg<DispatchInterface*>(params, count, 0),
                            dispatchArg<int>(params, count, 1), dispatchArg<int>(params, count, 2));
        return 1;
      case MENU_COMMAND:
        menuCommand(dispatchArg<int>(params, count, 0));
        return 1;
      case CODE_40:
        code40(dispatchArg<int>(params, count, 0), dispatchArg<int>(params, count, 1),
               dispatchArg<int>(params, count, 2));
        return 1;
      case CODE_50:
        code50(dispatchArg<int>(params, count, 0), dispatchArg<int>(params, count, 1),
               dispatchArg<TvGuid>(params, count, 2), dispatchArg<int>(params, count, 3));
        return 1;
      case CODE_60:
        // The -1 travels through result, while the 1 returned below tells the host that the code
        // was handled.
        dispatchResult(result, code60(dispatchArg<uint8_t>(params, count, 0)));
        return 1;
      case CODE_70:
        code70(dispatchArg<int>(params, count, 0));
        return 1;
      default:
        return 0;
    }
  });
}

void ZirrowPopupModifier::modifyPopup(DispatchInterface* popup) { addSubmenu(popup); }

void ZirrowPopupModifier::modifyPopupFiltered(DispatchInterface* popup, int a, int b) {
  // Skipped only when a is 0 and b is not: a = 0, b = 5 adds nothing, while a = 1, b = 5 and a =
  // 0, b = 0 both add the submenu.
  if (b == 0 || a != 0) addSubmenu(popup);
}

void ZirrowPopupModifier::code40(int, int, int) {}
void ZirrowPopupModifier::code50(int, int, const TvGuid&, int) {}
int ZirrowPopupModifier::code60(uint8_t) { return -1; }
void ZirrowPopupModifier::menuCommand(int id) { onPopupCommand(id); }
void ZirrowPopupModifier::code70(int) {}

// Being virtual, an override of this method changes both modify operations.
void ZirrowPopupModifier::addSubmenu(DispatchInterface* popup) {
  // A host that passes no menu gets nothing, not a call through null.
  if (popup) buildPopupSubmenu(popup);
}
