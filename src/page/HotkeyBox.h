// HotkeyBox.h - the value and the text of the page's hotkey box.
//
// The box holds one value in the form of a Win32 hotkey control: the virtual-key code in the
// low byte and the HOTKEYF_ modifier flags in the high byte. The host converts between that
// value and RegisterHotKey's key and modifiers (hotkeyToControl, controlToHotkey); the box
// only captures a key press into a value and shows the value as text.
#pragma once

#include "base/String.h"

constexpr int HOTKEY_BOX_SHIFT = 0x01;    // HOTKEYF_SHIFT
constexpr int HOTKEY_BOX_CONTROL = 0x02;  // HOTKEYF_CONTROL
constexpr int HOTKEY_BOX_ALT = 0x04;      // HOTKEYF_ALT
constexpr int HOTKEY_BOX_EXT = 0x08;      // HOTKEYF_EXT

// The box's value after a key press: virtual key vk with the modifier flags held.
// Returns -1 for a press that leaves the value alone (a modifier key on its own, or Tab, which
// moves the focus), 0 for Backspace, Delete or Escape without modifiers (no hotkey), else
// vk | flags << 8.
int hotkeyBoxValueForKey(int vk, int flags);

// The text shown for a value, such as "Ctrl + Alt + N", "Shift + F5" or "None" for 0.
String hotkeyBoxText(int value);
