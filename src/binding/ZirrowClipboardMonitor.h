// ZirrowClipboardMonitor.h - the clipboard-monitoring service: the host tells it about
// clipboard changes, and it passes them on to the open pattern editor.
//
// Codes 10 to 40 each take one argument, which is not used, and answer 1. Code 10
// (clipboardChanged) posts WM_REFRESHPREVIEW to editorWindow when an editor is open; the
// other codes do nothing more. Any other code answers 0.
#pragma once

#include "framework/Dispatch.h"
#include "os/os.h"

// The message the monitor posts to the open editor so that it recomputes its preview.
constexpr unsigned WM_REFRESHPREVIEW = 0x800;

// The open pattern editor's window, which the page sets while the editor is open; null while
// no editor is open. The monitor only reads it.
extern os::WindowHandle editorWindow;

class ZirrowClipboardMonitor : public DispatchInterface {
 public:
  enum { CLIPBOARD_CHANGED = 10, CODE_20 = 20, CODE_30 = 30, CODE_40 = 40 };

  int dispatch(int code, void* result, void** params, int count) override;
  ~ZirrowClipboardMonitor() override {}

  virtual int clipboardChanged(void* unused);
  virtual int code20(void* unused);
  virtual int code30(void* unused);
  virtual int code40(void* unused);
};
