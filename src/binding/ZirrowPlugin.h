// ZirrowPlugin.h - the Zirrow component: its identity, the host folder, the About box, the
// teardown at unload, and the plug-in's four service modules.
//
// One ZirrowPlugin is a static object that TVC_getTvComponent hands to the host (as its
// TvComponent side) and that alone receives the module handle. The component-service factory
// makes a second one as its single service and hands out its ComponentService side; both give
// the same constant answers.
#pragma once

#include "framework/ServiceModule.h"
#include "sdk/TolvoPlugin.h"

class ZirrowPlugin : public TolvoPlugin, public ComponentService {
 public:
  ZirrowPlugin() {}
  ~ZirrowPlugin() override {}

  // TvComponent
  const char* getComponentName() override;  // "Tolvo Zirrow"
  TvGuid getComponentGuid() override;       // {F4D3C823-5187-462E-B733-3B3B21947C68}
  // Sets hostFolder from the host application's path (computeHostFolder).
  void onLoaded() override;
  // Closes the open editor and page windows (closePluginWindows), unregisters the hotkey,
  // destroys its window and class, and deletes both entry lists.
  void onTeardown() override;

  // ComponentService
  TvComponent* getComponent() override { return this; }
  void showAbout() override;  // no owner
  void showAbout(void* owner) override;
  const char* getVersionString() override;  // "1.4"
  const char* getUpdateUrl(int beta) override;
  const void* getDataBlock() override;
  int getDataBlockSize() override;  // 143
};

// The component the exports hand out.
ZirrowPlugin& exportedComponent();

// The folder of the program at path (as GetModuleFileNameA gives it): every component but the
// last, each followed by one backslash, both "\" and "/" separating; the folder holding the
// file is left out when it is named Debug or Release in any case. Null when the path has one
// component. Empty components do not count, so "\\server\share\x.exe" gives "server\share\".
String computeHostFolder(const char* path);

// The plug-in's four service modules in registration order: component service, clipboard
// monitor, configuration page, popup modifier.
constexpr int ZIRROW_SERVICE_MODULE_COUNT = 4;
ServiceModule* const* zirrowServiceModules();

// The About box text for the component name and version.
String aboutText(const char* name, const char* version);

constexpr unsigned ABOUT_BOX_STYLE = 0x40;  // MB_ICONINFORMATION alone: one OK button
constexpr int DATA_BLOCK_SIZE = 143;
