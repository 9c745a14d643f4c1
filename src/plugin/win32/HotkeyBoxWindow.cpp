// HotkeyBoxWindow.cpp - the page's hotkey edit box, subclassed to capture key combinations.
//
// A plain edit box stays in the template (no common-controls library is needed); its window
// procedure is replaced so that it behaves as the page relies on: WM_SETHOTKEY sets the value
// and shows it as text, WM_GETHOTKEY answers it, and a key press (with Ctrl, Shift and Alt as
// held) becomes the new value, followed by EN_CHANGE at the parent. The value and the
// original procedure are kept as window properties, so nothing here is global but the flag
// that marks the box's own text updates.
#include "page/HotkeyBox.h"
#include "plugin/win32/Dialogs.h"

namespace {

const wchar_t PROP_ORIGINAL[] = L"ZirrowHotkeyBoxProc";
const wchar_t PROP_VALUE[] = L"ZirrowHotkeyBoxValue";

int showingValue = 0;

int boxValue(HWND box) { return int(reinterpret_cast<INT_PTR>(GetPropW(box, PROP_VALUE))); }

void showValue(HWND box, WNDPROC original, int value) {
  SetPropW(box, PROP_VALUE, reinterpret_cast<HANDLE>(INT_PTR(value)));
  String text = hotkeyBoxText(value);
  wchar_t wide[64] = {0};
  for (int i = 0; i < 63 && text.value()[i]; ++i) wide[i] = wchar_t(text.value()[i]);  // ASCII
  ++showingValue;
  CallWindowProcW(original, box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide));
  --showingValue;
}

int heldModifiers(LPARAM keyData) {
  int flags = 0;
  if (GetKeyState(VK_SHIFT) & 0x8000) flags |= HOTKEY_BOX_SHIFT;
  if (GetKeyState(VK_CONTROL) & 0x8000) flags |= HOTKEY_BOX_CONTROL;
  if (GetKeyState(VK_MENU) & 0x8000) flags |= HOTKEY_BOX_ALT;
  if (keyData & (1 << 24)) flags |= HOTKEY_BOX_EXT;
  return flags;
}

LRESULT CALLBACK hotkeyBoxProc(HWND box, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto original = reinterpret_cast<WNDPROC>(GetPropW(box, PROP_ORIGINAL));
  if (!original) return DefWindowProcW(box, msg, wParam, lParam);
  switch (msg) {
    case WM_SETHOTKEY:
      showValue(box, original, int(wParam & 0xFFFF));
      return 1;
    case WM_GETHOTKEY:
      return boxValue(box);
    case WM_GETDLGCODE: {
      const MSG* m = reinterpret_cast<const MSG*>(lParam);
      if (m && m->message == WM_KEYDOWN && m->wParam == VK_TAB)
        return CallWindowProcW(original, box, msg, wParam, lParam);
      return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      int value = hotkeyBoxValueForKey(int(wParam), heldModifiers(lParam));
      if (value < 0) return CallWindowProcW(original, box, msg, wParam, lParam);
      if (value != boxValue(box)) {
        showValue(box, original, value);
        SendMessageW(GetParent(box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), EN_CHANGE),
                     reinterpret_cast<LPARAM>(box));
      }
      return 0;
    }
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case WM_CONTEXTMENU:
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
      RemovePropW(box, PROP_ORIGINAL);
      RemovePropW(box, PROP_VALUE);
      return CallWindowProcW(original, box, msg, wParam, lParam);
    default:
      return CallWindowProcW(original, box, msg, wParam, lParam);
  }
}

}  // namespace

void makeHotkeyBox(HWND edit) {
  if (!edit || GetPropW(edit, PROP_ORIGINAL)) return;
  LONG_PTR original = GetWindowLongPtrW(edit, GWLP_WNDPROC);
  SetPropW(edit, PROP_ORIGINAL, reinterpret_cast<HANDLE>(original));
  SetPropW(edit, PROP_VALUE, nullptr);
  SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&hotkeyBoxProc));
}

bool hotkeyBoxIsShowingValue() { return showingValue > 0; }
