// Hotkey.h - the global hotkey that navigates the newest clipboard item, and its hidden window.
//
// The window (class "ZIRROWCLASS", WS_POPUP, 100 x 100, never shown) is made the first time
// the hotkey is registered and lives until the plug-in unloads. The hotkey (id 0) comes from
// liveSettings.hotkeyKey and hotkeyModifiers; a key of 0 means no hotkey. The class and the
// window use the host application's instance handle, asked from the host each time (null
// when the host has no HostInfoApi). Results of the Win32 calls are not examined: a
// combination that another program holds simply has no effect.
#pragma once

#include "os/os.h"

// The hidden window; null until the first registerHotkey and after unregisterHotkey(true).
extern os::WindowHandle hotkeyWindow;
// 1 once the window class is registered; 0 again after unregisterHotkey(true).
extern int hotkeyClassRegistered;

// Makes the class and the window when there is no window, then registers the live hotkey
// (id 0) on it when a key is set.
void registerHotkey();
// Unregisters hotkey id 0 when a live key is set. With destroy (at unload) also destroys the
// window and unregisters the class, and forgets both, so that a later registerHotkey makes
// them anew.
void unregisterHotkey(bool destroy);
// The window procedure: WM_HOTKEY (any id) navigates the newest history item; every message,
// WM_HOTKEY included, then goes to the default window procedure.
intptr_t OS_CALLBACK hotkeyWindowProc(os::WindowHandle window, unsigned msg, uintptr_t wParam,
                                      intptr_t lParam);
