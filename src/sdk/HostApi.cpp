// HostApi.cpp - the typed host-API wrappers: one dispatch per call, 0 or null by default.
#include "sdk/HostApi.h"

DispatchInterface* TIVANE_API_SVC = nullptr;
DispatchInterface* hostInfoApi = nullptr;
DispatchInterface* g_tolvo = nullptr;

void ServiceManagerApi::registerFactory(DispatchInterface* factory) {
  dispatchCall(api, REGISTER_FACTORY, factory);
}
void ServiceManagerApi::deregisterFactory(DispatchInterface* factory) {
  dispatchCall(api, DEREGISTER_FACTORY, factory);
}
DispatchInterface* ServiceManagerApi::enumFactory(const TvGuid& type, int index) {
  return dispatchValue<DispatchInterface*>(api, ENUM_FACTORY, type, index);
}
DispatchInterface* ServiceManagerApi::getFactoryByGuid(const TvGuid& guid) {
  return dispatchValue<DispatchInterface*>(api, GET_FACTORY_BY_GUID, guid);
}
void ServiceManagerApi::holdService(DispatchInterface* factory, DispatchInterface* service) {
  dispatchCall(api, HOLD_SERVICE, factory, service);
}
void ServiceManagerApi::releaseService(DispatchInterface* service) {
  dispatchCall(api, RELEASE_SERVICE, service);
}
void ServiceManagerApi::unholdService(DispatchInterface* service) {
  dispatchCall(api, UNHOLD_SERVICE, service);
}

DispatchInterface* acquireFromFactory(DispatchInterface* factory, int hold) {
  DispatchInterface* service =
      dispatchValue<DispatchInterface*>(factory, SERVICE_FACTORY_ACQUIRE, hold);
  if (hold == 0 && service &&
      dispatchValue<int>(factory, SERVICE_FACTORY_CAN_ACQUIRE_UNHELD) == 0)
    ServiceManagerApi(TIVANE_API_SVC).unholdService(service);
  return service;
}

void* HostInfoApi::getHostInstance() { return dispatchValue<void*>(api, GET_HOST_INSTANCE); }

int TolvoApi::getHistoryCount() { return dispatchValue<int>(api, GET_HISTORY_COUNT); }
const char* TolvoApi::getHistoryItemText(int index) {
  return dispatchValue<const char*>(api, GET_HISTORY_ITEM_TEXT, index);
}
void TolvoApi::settingsChanged() { dispatchCall(api, SETTINGS_CHANGED); }
int TolvoApi::hotkeyToControl(int key, int modifiers) {
  return dispatchValue<int>(api, HOTKEY_TO_CONTROL, key, modifiers) & 0xFFFF;
}
void TolvoApi::controlToHotkey(int* key, int* modifiers, int value) {
  dispatchCall(api, CONTROL_TO_HOTKEY, key, modifiers, value);
}

void PopupMenuApi::addMenuItem(int flags, int id, const char* text) {
  dispatchCall(api, ADD_MENU_ITEM, flags, id, text);
}
DispatchInterface* PopupMenuApi::addSubmenu(const char* label) {
  return dispatchValue<DispatchInterface*>(api, ADD_SUBMENU, label);
}
