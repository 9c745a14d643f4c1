// ZirrowClipboardMonitor.cpp - the clipboard-monitoring service's codes.
//
// The refresh is posted, not sent: the host reports the change from inside its own clipboard
// handling, and the editor reads the history only after that has finished.
#include "binding/ZirrowClipboardMonitor.h"

#include "sdk/TolvoPlugin.h"

os::WindowHandle editorWindow = nullptr;

int ZirrowClipboardMonitor::dispatch(int code, void* result, void** params, int count) {
  return guardedDispatch([&]() -> int {
    // The one argument is not used, and its size is the host's business: hand on the pointer
    // to it without reading through it.
    void* argument = (params && count > 0) ? params[0] : nullptr;
    switch (code) {
      case CLIPBOARD_CHANGED:
        dispatchResult(result, clipboardChanged(argument));
        return 1;
      case CODE_20:
        dispatchResult(result, code20(argument));
        return 1;
      case CODE_30:
        dispatchResult(result, code30(argument));
        return 1;
      case CODE_40:
        dispatchResult(result, code40(argument));
        return 1;
      default:
        return 0;
    }
  });
}

int ZirrowClipboardMonitor::clipboardChanged(void*) {
  if (editorWindow) os::postMessage(editorWindow, WM_REFRESHPREVIEW, 0, 0);
  return 1;
}

int ZirrowClipboardMonitor::code20(void*) { return 1; }
int ZirrowClipboardMonitor::code30(void*) { return 1; }
int ZirrowClipboardMonitor::code40(void*) { return 1; }
