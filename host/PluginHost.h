// PluginHost.h - loads Zirrow.tvc the way Tolvo does and drives it through its boundary.
//
// Usage:
//   refhost::PluginHost host;                      // or PluginHost(options)
//   if (!host.start("Z:/build/Zirrow.tvc", &error)) { report error }
//   host.manager().tolvo().setHistory({"newest", "older"});
//   host.loadSettings("C:\\tolvo.ini", "Zirrow");
//   host.postHotkey();                            // shell calls land in recorders()
//   host.stop();                                  // also done by the destructor
//
// start() is the whole start-up: load() (LoadLibraryA, the three exports, the import patch,
// TVC_init, TVC_getVersion, TVC_getTvComponent), connectHost (210), onLoaded (400), and the
// acquisition of the plug-in's four services from the factories it registered. stop() returns
// the services (310), then onUnloading (410), disconnectHost (1000) and FreeLibrary. The single
// steps are public too, for tests that need another order.
//
// The host calls the plug-in's dispatch through DispatchInterface pointers compiled with the
// same mingw toolchain: GCC's i686 member functions are thiscall by default, the convention a
// Microsoft-compiled 32-bit host uses, so these calls reach the plug-in correctly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/Dispatch.h"
#include "host/HostApis.h"
#include "host/Recorders.h"

namespace refhost {

// The plug-in's service types, {XXXXXXXX-E2A5-7845-9D03-35B8D0C1BAC7}.
constexpr uint32_t SERVICE_COMPONENT = 0x74763033;          // 'tv03'
constexpr uint32_t SERVICE_CLIPBOARD_MONITOR = 0x74763031;  // 'tv01'
constexpr uint32_t SERVICE_CONFIG_PAGE = 0x74763032;        // 'tv02'
constexpr uint32_t SERVICE_POPUP_MODIFIER = 0x74763034;     // 'tv04'

// A Unix absolute path ("/work/x") as Wine's Windows path ("Z:/work/x"); any other path as is.
std::string toWindowsPath(const std::string& path);

// A settings file path for the profile functions: as toWindowsPath, and a bare file name
// ("refhost.ini") made absolute against the current folder, because the profile functions
// look for a name without a folder in the Windows folder.
std::string toProfilePath(const std::string& path);

class PluginHost {
 public:
  explicit PluginHost(const HostOptions& options = HostOptions());
  ~PluginHost();  // stop()
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  // The whole start-up; false with a one-line reason in *error.
  bool start(const std::string& dllPath, std::string* error);
  // The whole shut-down; does nothing when nothing is loaded.
  void stop();

  // --- single steps ---------------------------------------------------------------------------
  // LoadLibraryA, the exports, the import patch, TVC_init, TVC_getVersion (must be 8),
  // TVC_getTvComponent (must not be null). On failure the library is freed again.
  bool load(const std::string& dllPath, std::string* error);
  void connectHost();  // 210 with the service manager
  void onLoaded();     // 400
  // Acquires (300, hold 1) the service of each of the four plug-in factories now registered.
  // False with a reason when one is missing.
  bool acquireServices(std::string* error);
  void returnServices();  // 310 for each acquired service
  void onUnloading();     // 410
  void disconnectHost();  // 1000
  void freeLibrary();     // FreeLibrary; forgets the component

  bool isLoaded() const { return module != nullptr; }
  void* moduleHandle() const { return module; }

  // --- the plug-in's side ---------------------------------------------------------------------
  using InitFn = void*(__cdecl*)(void*);
  using VersionFn = int(__cdecl*)();
  using ComponentFn = DispatchInterface*(__cdecl*)();
  InitFn initExport() const { return init; }
  VersionFn versionExport() const { return version; }
  ComponentFn componentExport() const { return getComponent; }
  int reportedVersion() const { return versionSeen; }
  void* initResult() const { return initReturned; }
  DispatchInterface* component() const { return tvComponent; }
  const std::vector<PatchedImport>& patchedImports() const { return patched; }
  // The acquired service of the type (one of the SERVICE_ codes), or null.
  DispatchInterface* service(uint32_t typeCode) const;
  DispatchInterface* componentService() const { return service(SERVICE_COMPONENT); }
  DispatchInterface* configPage() const { return service(SERVICE_CONFIG_PAGE); }
  DispatchInterface* popupModifier() const { return service(SERVICE_POPUP_MODIFIER); }
  DispatchInterface* clipboardMonitor() const { return service(SERVICE_CLIPBOARD_MONITOR); }

  // --- host actions ---------------------------------------------------------------------------
  void loadSettings(const std::string& iniPath, const std::string& section);  // page code 60
  void saveSettings(const std::string& iniPath, const std::string& section);  // page code 50
  // Posts WM_HOTKEY (wParam 0) to the plug-in's hidden "ZIRROWCLASS" window and pumps this
  // thread's messages until the queue is empty. False when there is no such window.
  bool postHotkey();
  // modifyPopup (10) on the menu; modifyPopupFiltered (20) with (menu, a, b).
  void modifyPopup(DispatchInterface* menu);
  void modifyPopupFiltered(DispatchInterface* menu, int a, int b);
  void menuCommand(int id);  // popup modifier code 30
  void showAbout();          // component service code 20, no owner

  ServiceManager& manager() { return services; }

 private:
  struct Acquired {
    uint32_t typeCode;
    DispatchInterface* factory;
    DispatchInterface* service;
  };

  HostOptions options;
  ServiceManager services;
  void* module = nullptr;
  InitFn init = nullptr;
  VersionFn version = nullptr;
  ComponentFn getComponent = nullptr;
  int versionSeen = 0;
  void* initReturned = nullptr;
  DispatchInterface* tvComponent = nullptr;
  bool connected = false;
  std::vector<PatchedImport> patched;
  std::vector<Acquired> acquired;
};

// Pumps this thread's messages (PeekMessage, TranslateMessage, DispatchMessage) until the
// queue is empty.
void pumpMessages();

// The window of class "ZIRROWCLASS" that belongs to this thread, or null.
void* findHotkeyWindow();

}  // namespace refhost
