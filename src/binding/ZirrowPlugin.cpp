// ZirrowPlugin.cpp - the component's operations and the plug-in's static objects.
//
// The static objects are defined here, in one unit, in the order the library builds them:
// the component-service module, the component, the clipboard-monitor module, the
// configuration-page module and the popup-modifier module. Module construction appends each to
// staticServiceMgr, so this order is the order in which connectHost registers the services and
// disconnectHost removes them. hostFolder (Launcher.cpp) and the pattern-entry state
// (Patterns.cpp, EditorState.cpp) live in their own units: no constructor here reads them and
// theirs touch nothing here, so their place among these objects has no effect.
#include "binding/ZirrowPlugin.h"

#include "base/PathParser.h"
#include "binding/Hotkey.h"
#include "binding/Launcher.h"
#include "binding/ZirrowClipboardMonitor.h"
#include "binding/ZirrowConfigPage.h"
#include "binding/ZirrowPopupModifier.h"
#include "engine/Patterns.h"
#include "os/os.h"
#include "sdk/HostApi.h"

namespace {

constexpr TvGuid ZIRROW_GUID = {
    0xF4D3C823, 0x5187, 0x462E, {0xB7, 0x33, 0x3B, 0x3B, 0x21, 0x94, 0x7C, 0x68}};
const char* const COMPONENT_NAME = "Tolvo Zirrow";
const char* const VERSION_STRING = "1.4";
const char* const RELEASE_URL = "http://updates.tolvo-plugins.net/latest32_zirrow";
const char* const BETA_URL = "http://updates.tolvo-plugins.net/latest32_zirrow_beta";
const char* const ABOUT_CAPTION = "About This Plugin";

// The component's data block: the host keeps it with the component's record. The rest of the
// 143 bytes is zero.
const char DATA_BLOCK[DATA_BLOCK_SIZE] =
    "Tolvo Zirrow 1.4\0"
    "Regular-expression navigation of clipboard texts\0"
    "http://updates.tolvo-plugins.net/zirrow";

constexpr unsigned MODULE_PATH_BUFFER = 8192;

// --- the static objects, in construction order -------------------------------------------------
StaticServiceModule<ZirrowPlugin, ComponentService> componentServiceModule(
    serviceTypeGuid(fourCC("tv03")), "Tolvo Component Service");
ZirrowPlugin zirrowPlugin;
StaticServiceModule<ZirrowClipboardMonitor> clipboardMonitorModule(
    serviceTypeGuid(fourCC("tv01")), "Tolvo Clipboard Monitoring Service");
StaticServiceModule<ZirrowConfigPage> configPageModule(serviceTypeGuid(fourCC("tv02")),
                                                       "Tolvo Configuration Page Service");
StaticServiceModule<ZirrowPopupModifier> popupModifierModule(serviceTypeGuid(fourCC("tv04")),
                                                             "Tolvo Popup Modifier Service");

ServiceModule* const SERVICE_MODULES[ZIRROW_SERVICE_MODULE_COUNT] = {
    &componentServiceModule, &clipboardMonitorModule, &configPageModule, &popupModifierModule};

}  // namespace

ZirrowPlugin& exportedComponent() { return zirrowPlugin; }

ServiceModule* const* zirrowServiceModules() { return SERVICE_MODULES; }

String computeHostFolder(const char* path) {
  String result;
  PathParser parts(path ? path : "", "\\/");
  const int last = parts.getNumStrings() - 2;  // the folder that holds the file
  for (int i = 0; i <= last; ++i) {
    const char* part = parts.enumString(i);
    if (i == last &&
        (os::compareNoCase(part, "Debug") == 0 || os::compareNoCase(part, "Release") == 0))
      break;
    result.append(part);
    result.append("\\");
  }
  return result;
}

String aboutText(const char* name, const char* version) {
  StringPrintf text(
      "%s %s - Use Regular Expressions to transform a clipboard text into a URL to navigate.", name,
      version);
  text.append("\n");
  text.append("Written by the Zirrow developers, 2008\n");
  text.append("\n");
  text.append("Regular expressions by the Boost.Regex library (https://www.boost.org),\n");
  text.append("distributed under the Boost Software License, Version 1.0.");
  return text;
}

const char* ZirrowPlugin::getComponentName() { return COMPONENT_NAME; }

TvGuid ZirrowPlugin::getComponentGuid() { return ZIRROW_GUID; }

void ZirrowPlugin::onLoaded() {
  // Without a HostInfoApi the handle is null, and GetModuleFileNameA then names the host's
  // executable all the same.
  void* instance = HostInfoApi(hostInfoApi).getHostInstance();
  char path[MODULE_PATH_BUFFER] = {0};
  os::getModuleFileName(instance, path, MODULE_PATH_BUFFER - 1);
  String folder = computeHostFolder(path);
  hostFolder.set(folder.value());
}

void ZirrowPlugin::onTeardown() {
  // A window whose procedure is in this library must not outlive it. The page's WM_DESTROY
  // registers the hotkey again, so the windows go first and the hotkey after them.
  closePluginWindows();
  unregisterHotkey(true);
  releaseSettingsModel();
}

void ZirrowPlugin::showAbout() { showAbout(nullptr); }

void ZirrowPlugin::showAbout(void* owner) {
  String text = aboutText(getComponentName(), getVersionString());
  os::messageBox(owner, text.value(), ABOUT_CAPTION, ABOUT_BOX_STYLE);
}

const char* ZirrowPlugin::getVersionString() { return VERSION_STRING; }

const char* ZirrowPlugin::getUpdateUrl(int beta) { return beta ? BETA_URL : RELEASE_URL; }

const void* ZirrowPlugin::getDataBlock() { return DATA_BLOCK; }

int ZirrowPlugin::getDataBlockSize() { return DATA_BLOCK_SIZE; }
