// HotkeyBoxTest.cpp - key presses captured into hotkey-box values, and the values' texts.
#include <gtest/gtest.h>

#include <string>

#include "page/HotkeyBox.h"

namespace {

TEST(HotkeyBoxTest, KeyPressToValue) {
  struct Case {
    int vk, flags, value;
  } cases[] = {
      {'N', HOTKEY_BOX_CONTROL | HOTKEY_BOX_ALT, 'N' | 0x600},
      {0x70, 0, 0x70},                           // F1 alone is a hotkey
      {0x2E, HOTKEY_BOX_EXT, 0},                 // Delete without modifiers clears
      {0x08, 0, 0},                              // Backspace clears
      {0x1B, 0, 0},                              // Escape clears
      {0x08, HOTKEY_BOX_CONTROL, 0x08 | 0x200},  // with a modifier it is a hotkey
      {0x10, HOTKEY_BOX_SHIFT, -1},              // modifier keys on their own change nothing
      {0x11, HOTKEY_BOX_CONTROL, -1},
      {0x12, HOTKEY_BOX_ALT, -1},
      {0xA2, HOTKEY_BOX_CONTROL, -1},
      {0x5B, 0, -1},
      {0x09, 0, -1},  // Tab moves the focus
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vk);
    EXPECT_EQ(hotkeyBoxValueForKey(c.vk, c.flags), c.value);
  }
}

TEST(HotkeyBoxTest, ValueToText) {
  struct Case {
    int value;
    const char* text;
  } cases[] = {
      {0, "None"},
      {'N' | 0x600, "Ctrl + Alt + N"},
      {'7' | 0x100, "Shift + 7"},
      {0x74 | 0x700, "Ctrl + Shift + Alt + F5"},
      {0x2D | 0x800, "Insert"},
      {0x63, "Num 3"},
      {0xC0 | 0x200, "Ctrl + Key 0xC0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    String text = hotkeyBoxText(c.value);
    EXPECT_STREQ(text.value(), c.text);
  }
}

}  // namespace
