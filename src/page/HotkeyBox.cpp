// HotkeyBox.cpp - capturing a key press into a hotkey value and naming the value.
#include "page/HotkeyBox.h"

namespace {

// Virtual-key codes the box treats specially.
constexpr int VK_BACKSPACE = 0x08, VK_TABKEY = 0x09, VK_SHIFTKEY = 0x10, VK_CONTROLKEY = 0x11,
              VK_ALTKEY = 0x12, VK_ESC = 0x1B, VK_DEL = 0x2E, VK_LEFTWIN = 0x5B, VK_RIGHTWIN = 0x5C,
              VK_LSHIFTKEY = 0xA0, VK_RMENUKEY = 0xA5;

struct KeyName {
  int vk;
  const char* name;
};

// Consulted only after the letter, digit, function key and number pad ranges in hotkeyBoxText. Tab
// is listed although hotkeyBoxValueForKey never produces it, since a value may come from
// elsewhere.
const KeyName KEY_NAMES[] = {
    {0x08, "Backspace"},   {0x09, "Tab"},     {0x0D, "Enter"}, {0x13, "Pause"},
    {0x14, "Caps Lock"},   {0x1B, "Esc"},     {0x20, "Space"}, {0x21, "Page Up"},
    {0x22, "Page Down"},   {0x23, "End"},     {0x24, "Home"},  {0x25, "Left"},
    {0x26, "Up"},          {0x27, "Right"},   {0x28, "Down"},  {0x2C, "Print Screen"},
    {0x2D, "Insert"},      {0x2E, "Delete"},  {0x6A, "Num *"}, {0x6B, "Num +"},
    {0x6D, "Num -"},       {0x6E, "Num Del"}, {0x6F, "Num /"}, {0x90, "Num Lock"},
    {0x91, "Scroll Lock"},
};

}  // namespace

int hotkeyBoxValueForKey(int vk, int flags) {
  vk &= 0xFF;
  if (vk == VK_SHIFTKEY || vk == VK_CONTROLKEY || vk == VK_ALTKEY || vk == VK_LEFTWIN ||
      vk == VK_RIGHTWIN || (vk >= VK_LSHIFTKEY && vk <= VK_RMENUKEY) || vk == VK_TABKEY)
    return -1;
  // HOTKEY_BOX_EXT is left out because it marks an extended key, not a held modifier: Delete with
  // flags 0x08 still clears the hotkey.
  int modifiers = flags & (HOTKEY_BOX_SHIFT | HOTKEY_BOX_CONTROL | HOTKEY_BOX_ALT);
  if (modifiers == 0 && (vk == VK_BACKSPACE || vk == VK_DEL || vk == VK_ESC)) return 0;
  // N (0x4E) with Ctrl and Alt (0x02 | 0x04) gives 0x064E, which hotkeyBoxText shows as "Ctrl +
  // Alt + N".
  return vk | ((flags & 0x0F) << 8);
}

String hotkeyBoxText(int value) {
  int vk = value & 0xFF;
  int flags = (value >> 8) & 0xFF;
  // Without a key the modifier bits are ignored, so 0x0600 also reads "None".
  if (vk == 0) return String("None");
  String text("");
  if (flags & HOTKEY_BOX_CONTROL) text.append("Ctrl + ");
  if (flags & HOTKEY_BOX_SHIFT) text.append("Shift + ");
  if (flags & HOTKEY_BOX_ALT) text.append("Alt + ");
  char name[32] = {0};
  // The virtual-key codes of digits and letters equal their ASCII codes, so the code itself is the
  // text.
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) {
    name[0] = char(vk);
  } else if (vk >= 0x70 && vk <= 0x87) {
    String f;
    // 0x70 gives F1 and 0x87, the end of the range, gives F24.
    f.printf("F%d", vk - 0x70 + 1);
    text.append(f.value());
  } else if (vk >= 0x60 && vk <= 0x69) {
    String n;
    n.printf("Num %d", vk - 0x60);
    text.append(n.value());
  } else {
    const char* known = nullptr;
    for (const KeyName& k : KEY_NAMES)
      if (k.vk == vk) known = k.name;
    if (known) {
      text.append(known);
    } else {
      String other;
      // A key without a name still gets a distinct text, such as "Key 0xBA".
      other.printf("Key 0x%02X", vk);
      text.append(other.value());
    }
  }
  // Filled only by the digit and letter branch; the other branches have appended their text
  // already.
  if (name[0]) text.append(name);
  return text;
}
