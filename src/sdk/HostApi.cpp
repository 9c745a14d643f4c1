// HostApi.cpp - the typed host-API wrappers: one dispatch per call, 0 or null by default.
#include "sdk/HostApi.h"

// Gives callers typed methods in place of raw message codes: each one passes its code and
// arguments straight to the wrapped pointer.
DispatchInterface* hostInfoApi = nullptr;
DispatchInterface* g_tolvo = nullptr;

void* HostInfoApi::getHostInstance() { return dispatchValue<void*>(api, GET_HOST_INSTANCE); }

int TolvoApi::getHistoryCount() { return dispatchValue<int>(api, GET_HISTORY_COUNT); }
const char* TolvoApi::getHistoryItemText(int index) {
  return dispatchValue<const char*>(api, GET_HISTORY_ITEM_TEXT, index);
}
void TolvoApi::settingsChanged() { dispatchCall(api, SETTINGS_CHANGED); }
int TolvoApi::hotkeyToControl(int key, int modifiers) {
  // Keeps bits 0 to 15: an answer of 0x12345 comes back as 0x2345, and -1 as 0xFFFF.
  return dispatchValue<int>(api, HOTKEY_TO_CONTROL, key, modifiers) & 0xFFFF;
}
// The value goes last, behind the two output pointers. This wrapper writes neither output itself,
// so callers should initialise both.
void TolvoApi::controlToHotkey(int* key, int* modifiers, int value) {
  dispatchCall(api, CONTROL_TO_HOTKEY, key, modifiers, value);
}

void PopupMenuApi::addMenuItem(int flags, int id, const char* text) {
  dispatchCall(api, ADD_MENU_ITEM, flags, id, text);
}
DispatchInterface* PopupMenuApi::addSubmenu(const char* label) {
  return dispatchValue<DispatchInterface*>(api, ADD_SUBMENU, label);
}
