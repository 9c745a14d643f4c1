// HostApi.h - typed wrappers over the host's dispatch interfaces.
//
// Each wrapper holds a DispatchInterface pointer (possibly null) and turns a call into one
// dispatch. A result is 0 or null when the pointer is null or the host does not handle the
// code.
#pragma once

#include "framework/Dispatch.h"

class TolvoApi {
 public:
  enum {
    GET_HISTORY_COUNT = 20,
    GET_HISTORY_ITEM_TEXT = 40,
    SETTINGS_CHANGED = 120,
    HOTKEY_TO_CONTROL = 160,
    CONTROL_TO_HOTKEY = 170,
  };
  explicit TolvoApi(DispatchInterface* api) : api(api) {}
  int getHistoryCount();
  const char* getHistoryItemText(int index);  // UTF-8, index 0 the newest; null if unanswered
  void settingsChanged();
  int hotkeyToControl(int key, int modifiers);
  void controlToHotkey(int* key, int* modifiers, int value);

 private:
  DispatchInterface* api;
};

// The host's TolvoApi, acquired by connectHost; null before.
extern DispatchInterface* g_tolvo;
