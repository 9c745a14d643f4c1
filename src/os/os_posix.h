// os_posix.h - the recorders and scripted answers of the native build's OS stand-in
// (os_posix.cpp, ini_posix.cpp), for tests. Native build only: nothing under src/ but the
// stand-in includes it, and in the win32 build, which has no stand-in, it declares nothing
// (tests built for both include it and use it where they run natively).
#pragma once

#if !defined(_WIN32)

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "os/os.h"

namespace os {

namespace stub {

struct ShellCall {
  std::string file;
  bool hasParams;
  std::string params;
  bool hasDir;
  std::string dir;
  int show;
  bool unicode = false;  // shellExecuteUnicode (ShellExecuteW) rather than shellExecute
};

struct BoxCall {
  void* owner;
  std::string text;
  std::string caption;
  unsigned type;
};

struct PostedMessage {
  void* window;
  unsigned msg;
  uintptr_t wParam;
  intptr_t lParam;
};

struct HotkeyEvent {
  std::string what;  // "registerClass", "unregisterClass", "create", "destroy", "register",
                     // "unregister"
  void* window;
  unsigned modifiers;
  unsigned key;
  int id = 0;             // the hotkey id ("register", "unregister")
  std::string className;  // the window class ("registerClass", "unregisterClass", "create")
};

// Thrown by exitProcess in the stand-in so that tests can observe the exit code.
struct ExitCalled {
  unsigned code;
};

std::vector<ShellCall>& shellCalls();
// Runs after each shell call is recorded, when set: a shell that pumps messages while it opens
// a target, as the real one may.
std::function<void()>& afterShellCall();
std::vector<BoxCall>& boxCalls();
std::vector<std::string>& debugLines();  // each OutputDebugStringA call, as passed
std::vector<HotkeyEvent>& hotkeyEvents();
std::vector<PostedMessage>& postedMessages();  // each postMessage call, in order
int& debugBreaks();
// The key of each writePrivateProfileString call, in order (on Windows every such call rewrites
// the whole file).
std::vector<std::string>& profileWrites();
// Scripted answers.
int& nextBoxAnswer();           // what messageBox returns (default 1, IDOK)
bool& debuggerPresent();        // what isDebuggerPresent returns (default false)
std::string& moduleFileName();  // what getModuleFileName writes (default "C:\\Tolvo\\host.exe")
WindowProc lastWindowProc();    // the procedure given to the last registerWindowClass
// The window procedure registered for a class name, or null when none is registered.
WindowProc windowProcOf(const char* className);
// Clears every recorder, the atom table and the window classes, and restores the default
// answers.
void reset();

}  // namespace stub

}  // namespace os

#endif  // !_WIN32
