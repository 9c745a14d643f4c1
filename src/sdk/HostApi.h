// HostApi.h - typed wrappers over the host's dispatch interfaces, and the process-wide
// pointers to the host APIs that connectHost acquires.
//
// Each wrapper holds a DispatchInterface pointer (possibly null) and turns a call into one
// dispatch. A result is 0 or null when the pointer is null or the host does not handle the
// code, so a missing host API degrades instead of being called through a null pointer.
#pragma once

#include "framework/Dispatch.h"
// ServiceManagerApi, the ServiceFactory codes, acquireFromFactory and TIVANE_API_SVC live in the
// framework layer, which needs them for its factories and enumerator.
#include "framework/ServiceManagerApi.h"

class HostInfoApi {
 public:
  enum { GET_HOST_INSTANCE = 60 };
  explicit HostInfoApi(DispatchInterface* api) : api(api) {}
  void* getHostInstance();  // null when unanswered (or no HostInfoApi)

 private:
  DispatchInterface* api;
};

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
  // The low 16 bits of the host's answer: the hotkey-box value; 0 when unanswered.
  int hotkeyToControl(int key, int modifiers);
  void controlToHotkey(int* key, int* modifiers, int value);

 private:
  DispatchInterface* api;
};

class PopupMenuApi {
 public:
  enum { ADD_MENU_ITEM = 30, ADD_SUBMENU = 40 };
  explicit PopupMenuApi(DispatchInterface* api) : api(api) {}
  // flags are Win32 menu flags; text may be null for separators.
  void addMenuItem(int flags, int id, const char* text);
  DispatchInterface* addSubmenu(const char* label);  // null when unanswered

 private:
  DispatchInterface* api;
};

constexpr TvGuid HOST_INFO_API_GUID = {
    0x23B96771, 0x09D7, 0x46D3, {0x9A, 0xE2, 0x20, 0xDC, 0xEA, 0x6C, 0x86, 0xEA}};
constexpr TvGuid SECOND_API_GUID = {
    0x3130D81C, 0xAE1F, 0x4954, {0x97, 0x65, 0x69, 0x84, 0x73, 0xB6, 0x27, 0xB0}};
constexpr TvGuid TOLVO_API_GUID = {
    0xABAEECFD, 0x1B9E, 0x4C90, {0x97, 0x3E, 0x3E, 0xFE, 0x68, 0x85, 0xEC, 0xA8}};

// Process-wide host pointers, null until connectHost sets them (TIVANE_API_SVC, the host's
// ServiceManagerApi, is declared in framework/ServiceManagerApi.h).
extern DispatchInterface* hostInfoApi;  // the host's HostInfoApi
extern DispatchInterface* g_tolvo;      // the host's TolvoApi
