// PluginHost.cpp - the loader and the host's side of the plug-in's lifecycle.
#include "host/PluginHost.h"

#include "host/DispatchCodes.h"
#include "host/HostWindows.h"

namespace refhost {

namespace {

// Drives a plug-in DLL from loading to unloading, first through its three exports and then through
// numbered codes on the dispatch objects it hands out. load() obtains the component, connectHost()
// gives it the service manager, and acquireServices() looks in that same manager for the factories
// registered there. The acquired list then supplies the target of the settings, popup and About
// calls, so these need the services acquired first. stop() undoes the steps in reverse order,
// guided by module and connected.
constexpr int EXPECTED_VERSION = 8;

// Window class names ignore case, hence lstrcmpiA. Returning FALSE ends the enumeration, so the
// first match is the one kept.
BOOL CALLBACK matchHotkeyWindow(HWND window, LPARAM found) {
  char name[64] = {0};
  GetClassNameA(window, name, sizeof name);
  if (lstrcmpiA(name, "ZIRROWCLASS") == 0) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

// An export as the function type it has (GetProcAddress hands out a generic FARPROC).
template <class Fn>
Fn exportOf(HMODULE dll, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

}  // namespace

std::string toWindowsPath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return "Z:" + path;
  return path;
}

std::string toProfilePath(const std::string& path) {
  std::string windows = toWindowsPath(path);
  if (windows.empty() || windows.find_first_of("\\/") != std::string::npos) return windows;
  // The first call returns the size including the terminator, the second the length without it:
  // "refhost.ini" in C:\work gives 20, then 19. A second result of 20 or more would mean the path
  // no longer fits, and the name is returned unresolved.
  DWORD size = GetFullPathNameA(windows.c_str(), 0, nullptr, nullptr);
  if (size == 0) return windows;
  std::string full(size, '\0');
  DWORD length = GetFullPathNameA(windows.c_str(), size, &full[0], nullptr);
  if (length == 0 || length >= size) return windows;
  full.resize(length);
  return full;
}

void pumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void* findHotkeyWindow() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &matchHotkeyWindow, reinterpret_cast<LPARAM>(&found));
  if (!found) {
    // FindWindowA searches beyond this thread, so its result counts only if this thread owns the
    // window; another running host may have a window of the same class.
    HWND window = FindWindowA("ZIRROWCLASS", nullptr);
    if (window && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) found = window;
  }
  return found;
}

PluginHost::PluginHost(const HostOptions& options) : options(options), services(options) {
  resetRecorders();
}

PluginHost::~PluginHost() { stop(); }

bool PluginHost::start(const std::string& dllPath, std::string* error) {
  if (!load(dllPath, error)) return false;
  connectHost();
  onLoaded();
  if (!acquireServices(error)) {
    stop();
    return false;
  }
  return true;
}

// Safe to call repeatedly, because freeLibrary() clears module. Services go back while the
// component is still connected and its code still mapped. After load() without connectHost(), the
// unloading and disconnect calls are skipped and the library is just freed.
void PluginHost::stop() {
  if (!module) return;
  returnServices();
  if (connected) {
    onUnloading();
    disconnectHost();
  }
  freeLibrary();
}

bool PluginHost::load(const std::string& dllPath, std::string* error) {
  std::string path = toWindowsPath(dllPath);
  HMODULE dll = LoadLibraryA(path.c_str());
  if (!dll) {
    if (error) *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  // Failures after LoadLibraryA leave through here, since module is not yet set and stop() would
  // therefore not free the library.
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    FreeLibrary(dll);
    return false;
  };
  init = exportOf<InitFn>(dll, "TVC_init");
  version = exportOf<VersionFn>(dll, "TVC_getVersion");
  getComponent = exportOf<ComponentFn>(dll, "TVC_getTvComponent");
  const char* missing = !init           ? "TVC_init"
                        : !version      ? "TVC_getVersion"
                        : !getComponent ? "TVC_getTvComponent"
                                        : nullptr;
  if (missing) return fail(path + " does not export " + missing);

  std::string patchError;
  // Patched before TVC_init runs, so calls the plug-in makes during its initialisation already go
  // through the patched imports.
  patched = patchImports(dll, &patchError);
  if (!patchError.empty()) return fail(path + ": " + patchError);

  initReturned = init(dll);
  versionSeen = version();
  if (versionSeen != EXPECTED_VERSION)
    return fail(path + " reports component interface version " + std::to_string(versionSeen) +
                ", expected " + std::to_string(EXPECTED_VERSION));
  tvComponent = getComponent();
  if (!tvComponent) return fail(path + ": TVC_getTvComponent returned null");
  // Set only after the last check, so isLoaded() is true only for a library that passed them all.
  module = dll;
  return true;
}

void PluginHost::connectHost() {
  DispatchInterface* manager = &services;
  hostCallNoResult(tvComponent, ComponentCode::CONNECT_HOST, manager);
  connected = true;
}

void PluginHost::onLoaded() { hostCallNoResult(tvComponent, ComponentCode::ON_LOADED); }

bool PluginHost::acquireServices(std::string* error) {
  static const uint32_t TYPES[] = {SERVICE_COMPONENT, SERVICE_CLIPBOARD_MONITOR,
                                   SERVICE_CONFIG_PAGE, SERVICE_POPUP_MODIFIER};
  for (uint32_t type : TYPES) {
    // Types already held are skipped, so a repeated call fetches only what is missing. On failure
    // the services acquired so far stay in the list; start() gives them back through stop().
    if (service(type)) continue;
    DispatchInterface* factory = services.findFactory(serviceTypeGuid(type));
    DispatchInterface* svc =
        factory ? hostCall<DispatchInterface*>(factory, FactoryCode::ACQUIRE_SERVICE, 1) : nullptr;
    if (!svc) {
      if (error)
        *error = "the plug-in registered no service of type " + guidToString(serviceTypeGuid(type));
      return false;
    }
    acquired.push_back({type, factory, svc});
  }
  return true;
}

void PluginHost::returnServices() {
  // Each service goes back to the factory that issued it, which is why Acquired keeps both
  // pointers. Clearing the list keeps a second call from returning anything twice.
  for (const Acquired& a : acquired)
    hostCall<int>(a.factory, FactoryCode::RETURN_SERVICE, a.service);
  acquired.clear();
}

void PluginHost::onUnloading() { hostCallNoResult(tvComponent, ComponentCode::ON_UNLOADING); }

void PluginHost::disconnectHost() {
  hostCallNoResult(tvComponent, ComponentCode::DISCONNECT_HOST);
  connected = false;
}

void PluginHost::freeLibrary() {
  // This only forgets the services without returning them, so returnServices() has to come first
  // when they should be released. The pointers must go in either case, as their code may vanish
  // with the library.
  acquired.clear();
  if (module) FreeLibrary(static_cast<HMODULE>(module));
  module = nullptr;
  tvComponent = nullptr;
  connected = false;
}

DispatchInterface* PluginHost::service(uint32_t typeCode) const {
  for (const Acquired& a : acquired)
    if (a.typeCode == typeCode) return a.service;
  return nullptr;
}

void PluginHost::loadSettings(const std::string& iniPath, const std::string& section) {
  // The local string keeps the pointer from c_str() valid during the call. saveSettings() converts
  // the path the same way, so both reach the same file.
  const std::string file = toProfilePath(iniPath);
  hostCallNoResult(configPage(), ConfigPageCode::LOAD_SETTINGS, file.c_str(), section.c_str());
}

void PluginHost::saveSettings(const std::string& iniPath, const std::string& section) {
  const std::string file = toProfilePath(iniPath);
  hostCallNoResult(configPage(), ConfigPageCode::SAVE_SETTINGS, file.c_str(), section.c_str());
}

bool PluginHost::postHotkey() {
  HWND window = static_cast<HWND>(findHotkeyWindow());
  if (!window) return false;
  PostMessageA(window, WM_HOTKEY, 0, 0);
  // PostMessageA only queues the hotkey; pumping here runs the plug-in's window procedure before
  // this method returns, so callers can look at the effects at once.
  pumpMessages();
  return true;
}

void PluginHost::modifyPopup(DispatchInterface* menu) {
  hostCallNoResult(popupModifier(), PopupModifierCode::MODIFY_POPUP, menu);
}

void PluginHost::modifyPopupFiltered(DispatchInterface* menu, int a, int b) {
  hostCallNoResult(popupModifier(), PopupModifierCode::MODIFY_POPUP_FILTERED, menu, a, b);
}

void PluginHost::menuCommand(int id) {
  hostCallNoResult(popupModifier(), PopupModifierCode::MENU_COMMAND, id);
}

void PluginHost::showAbout() {
  hostCallNoResult(componentService(), ComponentServiceCode::SHOW_ABOUT);
}

}  // namespace refhost
