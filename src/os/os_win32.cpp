// os_win32.cpp - the OS seam over the real Win32 API (the INI functions live in ini_win32.cpp).
//
// Each function is a thin call of its Win32 counterpart; handles cross the seam as void
// pointers. IsDebuggerPresent is looked up at run time rather than imported.
#include "os/WindowsSupport.h"

#include <shellapi.h>

#include <string>

#include "os/os.h"
#include "os/os_testing.h"

namespace {

// text (null stays null) in UTF-16 from the code page; false when it does not convert.
bool widen(unsigned codePage, const char* text, std::wstring& wide, bool& present) {
  // Reported apart from the return value, because null and "" both succeed with an empty wide; a
  // caller needs present to pass null on as null.
  present = text != nullptr;
  wide.clear();
  if (!text || !text[0]) return true;
  // With this flag malformed UTF-8 makes the conversion fail instead of turning into replacement
  // characters, and shellExecuteUnicode relies on that failure to choose its fallback.
  const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
  // The length -1 includes the terminator in the count: "abc" gives n = 4, and the last resize
  // leaves 3 characters.
  int n = MultiByteToWideChar(codePage, flags, text, -1, nullptr, 0);
  if (n <= 0) return false;
  wide.resize(size_t(n));
  if (MultiByteToWideChar(codePage, flags, text, -1, &wide[0], n) != n) return false;
  wide.resize(size_t(n - 1));  // without the terminator
  return true;
}

}  // namespace

namespace os {

void shellExecute(const char* file, const char* params, const char* dir, int show) {
  ShellExecuteA(nullptr, nullptr, file, params, dir, show);
}

// file and params are read as UTF-8 but dir in the ANSI code page. If one of the three does not
// convert, all of them go unchanged to the ANSI call, so a single launch never mixes converted and
// raw texts.
void shellExecuteUnicode(const char* file, const char* params, const char* dir, int show) {
  std::wstring wideFile, wideParams, wideDir;
  bool hasFile, hasParams, hasDir;
  if (!widen(CP_UTF8, file, wideFile, hasFile) || !widen(CP_UTF8, params, wideParams, hasParams) ||
      !widen(CP_ACP, dir, wideDir, hasDir)) {
    ShellExecuteA(nullptr, nullptr, file, params, dir, show);
    return;
  }
  ShellExecuteW(nullptr, nullptr, hasFile ? wideFile.c_str() : nullptr,
                hasParams ? wideParams.c_str() : nullptr, hasDir ? wideDir.c_str() : nullptr, show);
}

void outputDebugString(const char* text) { OutputDebugStringA(text); }

int messageBox(WindowHandle owner, const char* text, const char* caption, unsigned type) {
  return MessageBoxA(static_cast<HWND>(owner), text, caption, type);
}

bool isDebuggerPresent() {
  HMODULE kernel = LoadLibraryA("kernel32.dll");
  // kernel32 is already loaded in a Win32 process, so this only raises its reference count, which
  // FreeLibrary below lowers again. A missing library or export answers false.
  if (!kernel) return false;
  using IsDebuggerPresentFunction = BOOL(WINAPI*)();
  FARPROC found = GetProcAddress(kernel, "IsDebuggerPresent");
  bool present = false;
  if (found) {
    auto check = reinterpret_cast<IsDebuggerPresentFunction>(reinterpret_cast<void*>(found));
    present = check() != FALSE;
  }
  FreeLibrary(kernel);
  return present;
}

void debugBreak() { DebugBreak(); }

// Does not return, and the destructors of objects on the callers' stacks do not run.
void exitProcess(unsigned code) { ExitProcess(code); }

// Gives 0 on failure. Adding a name that is already there raises its reference count, so each
// successful addAtom needs its own deleteAtom before findAtom stops finding the name.
uint16_t addAtom(const char* name) { return AddAtomA(name); }

void deleteAtom(uint16_t atom) { DeleteAtom(atom); }

bool findAtom(const char* name) { return FindAtomA(name) != 0; }

int compareNoCase(const char* a, const char* b) { return lstrcmpiA(a, b); }

unsigned getModuleFileName(InstanceHandle module, char* buf, unsigned size) {
  DWORD n = GetModuleFileNameA(static_cast<HMODULE>(module), buf, size);
  // Windows XP and Wine leave a cut name unterminated; callers always get a terminated text.
  if (size > 0 && n >= size) buf[size - 1] = '\0';
  // A cut name gives n == size, which is how a caller can tell it from one that fitted.
  return n;
}

bool registerWindowClass(const char* className, InstanceHandle instance, WindowProc proc) {
  WNDCLASSA windowClass = {};
  // The cast changes only the type, so proc must already have the calling convention and
  // parameters Windows expects of a window procedure.
  windowClass.lpfnWndProc = reinterpret_cast<WNDPROC>(reinterpret_cast<void*>(proc));
  windowClass.hInstance = static_cast<HINSTANCE>(instance);
  windowClass.lpszClassName = className;
  return RegisterClassA(&windowClass) != 0;
}

// Windows refuses this while a window of the class still exists, so destroyWindow has to come
// first; the result is not reported.
void unregisterWindowClass(const char* className, InstanceHandle instance) {
  UnregisterClassA(className, static_cast<HINSTANCE>(instance));
}

WindowHandle createHiddenWindow(const char* className, InstanceHandle instance) {
  // Without WS_VISIBLE the window stays off screen, yet it is an ordinary top-level window that
  // can receive messages.
  return CreateWindowExA(0, className, "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                         static_cast<HINSTANCE>(instance), nullptr);
}

// Works only on the thread that created the window.
void destroyWindow(WindowHandle window) { DestroyWindow(static_cast<HWND>(window)); }

bool registerHotKey(WindowHandle window, int id, unsigned modifiers, unsigned key) {
  return RegisterHotKey(static_cast<HWND>(window), id, modifiers, key) != FALSE;
}

void unregisterHotKey(WindowHandle window, int id) {
  UnregisterHotKey(static_cast<HWND>(window), id);
}

intptr_t defWindowProc(WindowHandle window, unsigned msg, uintptr_t wParam, intptr_t lParam) {
  return DefWindowProcA(static_cast<HWND>(window), msg, wParam, lParam);
}

// True means the message was queued, not handled: anything wParam or lParam points to must outlive
// this call.
bool postMessage(WindowHandle window, unsigned msg, uintptr_t wParam, intptr_t lParam) {
  return PostMessageA(static_cast<HWND>(window), msg, wParam, lParam) != FALSE;
}

}  // namespace os
