// Hotkey.cpp - registering the global hotkey on the plug-in's hidden window.
//
// Portable: the window, the class and the hotkey are reached through the OS seam, and
// hotkeyWindowProc has the Win32 window-procedure signature, so the win32 build registers it
// as the class's real WNDPROC and the native build can call it directly.
#include "binding/Hotkey.h"

#include "binding/NewestItem.h"
#include "engine/Navigation.h"
#include "engine/Patterns.h"
#include "sdk/HostApi.h"

os::WindowHandle hotkeyWindow = nullptr;
int hotkeyClassRegistered = 0;

namespace {

const char HOTKEY_CLASS_NAME[] = "ZIRROWCLASS";
const int HOTKEY_ID = 0;

os::InstanceHandle hostInstance() { return HostInfoApi(hostInfoApi).getHostInstance(); }

}  // namespace

void registerHotkey() {
  if (!hotkeyWindow) {
    if (!hotkeyClassRegistered) {
      os::registerWindowClass(HOTKEY_CLASS_NAME, hostInstance(), &hotkeyWindowProc);
      hotkeyClassRegistered = 1;
    }
    hotkeyWindow = os::createHiddenWindow(HOTKEY_CLASS_NAME, hostInstance());
  }
  if (liveSettings.hotkeyKey != 0)
    os::registerHotKey(hotkeyWindow, HOTKEY_ID, unsigned(liveSettings.hotkeyModifiers),
                       unsigned(liveSettings.hotkeyKey));
}

void unregisterHotkey(bool destroy) {
  if (liveSettings.hotkeyKey != 0) os::unregisterHotKey(hotkeyWindow, HOTKEY_ID);
  if (!destroy) return;
  if (hotkeyWindow) os::destroyWindow(hotkeyWindow);
  os::unregisterWindowClass(HOTKEY_CLASS_NAME, hostInstance());
  // A host may connect and load again in the same library lifetime: the next registerHotkey
  // must then make a new class and window instead of using the destroyed one.
  hotkeyWindow = nullptr;
  hotkeyClassRegistered = 0;
}

intptr_t OS_CALLBACK hotkeyWindowProc(os::WindowHandle window, unsigned msg, uintptr_t wParam,
                                      intptr_t lParam) {
  if (msg == os::WM_HOTKEY_MESSAGE) navigateNewestItem();
  return os::defWindowProc(window, msg, wParam, lParam);
}
