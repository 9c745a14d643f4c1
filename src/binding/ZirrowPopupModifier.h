// ZirrowPopupModifier.h - the popup-modifier service: adds the "Zirrow" submenu to the host's
// popup menus and carries out the commands chosen in it.
//
// Codes: 10 modifyPopup(popup); 20 modifyPopupFiltered(popup, a, b), which adds the submenu
// only when b is 0 or a is not 0; 30 menuCommand(id); 40 (three values), 50 (32-bit, 32-bit,
// 16-byte value, 32-bit) and 70 (one value) do nothing; 60 (one byte) answers -1. Every listed
// code answers 1, any other 0.
#pragma once

#include <cstdint>

#include "framework/Dispatch.h"

class ZirrowPopupModifier : public DispatchInterface {
 public:
  enum {
    MODIFY_POPUP = 10,
    MODIFY_POPUP_FILTERED = 20,
    MENU_COMMAND = 30,
    CODE_40 = 40,
    CODE_50 = 50,
    CODE_60 = 60,
    CODE_70 = 70,
  };

  int dispatch(int code, void* result, void** params, int count) override;
  ~ZirrowPopupModifier() override {}

  virtual void modifyPopup(DispatchInterface* popup);
  virtual void modifyPopupFiltered(DispatchInterface* popup, int a, int b);
  virtual void code40(int a, int b, int c);
  virtual void code50(int a, int b, const TvGuid& guid, int c);
  virtual int code60(uint8_t value);
  virtual void menuCommand(int id);
  virtual void code70(int value);
  // The builder both modify operations call.
  virtual void addSubmenu(DispatchInterface* popup);
};
