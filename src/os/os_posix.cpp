// os_posix.cpp - the native stand-in for the Win32 side of the OS seam (INI functions aside).
//
// Nothing here touches the real system. Calls that would act on the desktop (shell opens,
// message boxes, debug strings, window classes, windows, hotkeys) are recorded for tests to read;
// calls that answer questions (the box's answer, the debugger check, the module file name) give
// scripted answers. exitProcess throws os::stub::ExitCalled so a test can observe the exit code,
// and debugBreak only counts. Atoms live in a local, reference-counted table as on Win32.
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "os/os.h"
#include "os/os_posix.h"
#include "os/os_testing.h"

namespace os {
namespace {

int foldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

std::string folded(const char* s) {
  std::string r;
  for (; s && *s; s++) r += static_cast<char>(foldAscii(static_cast<unsigned char>(*s)));
  return r;
}

struct Atom {
  std::string name;
  int references;
};

struct StubState {
  std::vector<stub::ShellCall> shellCalls;
  std::vector<stub::BoxCall> boxCalls;
  std::vector<std::string> debugLines;
  std::vector<stub::HotkeyEvent> hotkeyEvents;
  std::vector<stub::PostedMessage> postedMessages;
  int debugBreaks = 0;
  std::vector<std::string> profileWrites;
  int nextBoxAnswer = 1;  // IDOK
  bool debuggerPresent = false;
  std::string moduleFileName = "C:\\Tolvo\\host.exe";
  WindowProc lastWindowProc = nullptr;
  std::map<std::string, WindowProc> classes;  // by folded class name
  std::map<uint16_t, Atom> atoms;
  uintptr_t nextWindow = 0x10000;
  std::function<void()> afterShellCall;
};

StubState& state() {
  static StubState s;
  return s;
}

stub::HotkeyEvent windowEvent(const char* what, void* window, const char* className = nullptr,
                              int id = 0, unsigned modifiers = 0, unsigned key = 0) {
  stub::HotkeyEvent event;
  event.what = what;
  event.window = window;
  event.modifiers = modifiers;
  event.key = key;
  event.id = id;
  event.className = className ? className : "";
  return event;
}

// Local atoms are numbered from 0xC000, as string atoms are on Win32.
constexpr uint16_t FIRST_ATOM = 0xC000;

}  // namespace

void shellExecute(const char* file, const char* params, const char* dir, int show) {
  state().shellCalls.push_back({file ? file : "", params != nullptr, params ? params : "",
                                dir != nullptr, dir ? dir : "", show, false});
  if (state().afterShellCall) state().afterShellCall();
}

void shellExecuteUnicode(const char* file, const char* params, const char* dir, int show) {
  state().shellCalls.push_back({file ? file : "", params != nullptr, params ? params : "",
                                dir != nullptr, dir ? dir : "", show, true});
  if (state().afterShellCall) state().afterShellCall();
}

void outputDebugString(const char* text) { state().debugLines.push_back(text ? text : ""); }

int messageBox(WindowHandle owner, const char* text, const char* caption, unsigned type) {
  state().boxCalls.push_back({owner, text ? text : "", caption ? caption : "", type});
  return state().nextBoxAnswer;
}

bool isDebuggerPresent() { return state().debuggerPresent; }

void debugBreak() { state().debugBreaks++; }

void exitProcess(unsigned code) { throw stub::ExitCalled{code}; }

uint16_t addAtom(const char* name) {
  std::string key = folded(name);
  for (auto& [number, atom] : state().atoms) {
    if (folded(atom.name.c_str()) == key) {
      atom.references++;
      return number;
    }
  }
  uint16_t number = FIRST_ATOM;
  while (state().atoms.count(number)) number++;
  state().atoms[number] = {name ? name : "", 1};
  return number;
}

void deleteAtom(uint16_t atom) {
  auto it = state().atoms.find(atom);
  if (it != state().atoms.end() && --it->second.references == 0) state().atoms.erase(it);
}

bool findAtom(const char* name) {
  std::string key = folded(name);
  for (const auto& entry : state().atoms) {
    if (folded(entry.second.name.c_str()) == key) return true;
  }
  return false;
}

int compareNoCase(const char* a, const char* b) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a ? a : "");
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b ? b : "");
  while (*x && foldAscii(*x) == foldAscii(*y)) {
    x++;
    y++;
  }
  int d = foldAscii(*x) - foldAscii(*y);
  return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

unsigned getModuleFileName(InstanceHandle, char* buf, unsigned size) {
  if (!buf || size == 0) return 0;
  const std::string& name = state().moduleFileName;
  if (name.size() < size) {
    std::memcpy(buf, name.c_str(), name.size() + 1);
    return static_cast<unsigned>(name.size());
  }
  // Too small: cut and terminated, and the buffer size returned, as GetModuleFileNameA does.
  std::memcpy(buf, name.data(), size - 1);
  buf[size - 1] = '\0';
  return size;
}

bool registerWindowClass(const char* className, InstanceHandle, WindowProc proc) {
  state().hotkeyEvents.push_back(windowEvent("registerClass", nullptr, className));
  std::string key = folded(className);
  if (state().classes.count(key)) return false;  // RegisterClassA refuses a second time
  state().classes[key] = proc;
  state().lastWindowProc = proc;
  return true;
}

void unregisterWindowClass(const char* className, InstanceHandle) {
  state().hotkeyEvents.push_back(windowEvent("unregisterClass", nullptr, className));
  state().classes.erase(folded(className));
}

WindowHandle createHiddenWindow(const char* className, InstanceHandle) {
  WindowHandle window = nullptr;
  if (state().classes.count(folded(className))) {  // unknown classes fail, as on Win32
    window = reinterpret_cast<WindowHandle>(state().nextWindow);
    state().nextWindow += 0x10;
  }
  state().hotkeyEvents.push_back(windowEvent("create", window, className));
  return window;
}

void destroyWindow(WindowHandle window) {
  state().hotkeyEvents.push_back(windowEvent("destroy", window));
}

bool registerHotKey(WindowHandle window, int id, unsigned modifiers, unsigned key) {
  state().hotkeyEvents.push_back(windowEvent("register", window, nullptr, id, modifiers, key));
  return true;
}

void unregisterHotKey(WindowHandle window, int id) {
  state().hotkeyEvents.push_back(windowEvent("unregister", window, nullptr, id));
}

intptr_t defWindowProc(WindowHandle, unsigned, uintptr_t, intptr_t) { return 0; }

bool postMessage(WindowHandle window, unsigned msg, uintptr_t wParam, intptr_t lParam) {
  state().postedMessages.push_back({window, msg, wParam, lParam});
  return window != nullptr;
}

namespace stub {

std::vector<ShellCall>& shellCalls() { return state().shellCalls; }
std::function<void()>& afterShellCall() { return state().afterShellCall; }
std::vector<BoxCall>& boxCalls() { return state().boxCalls; }
std::vector<std::string>& debugLines() { return state().debugLines; }
std::vector<HotkeyEvent>& hotkeyEvents() { return state().hotkeyEvents; }
std::vector<PostedMessage>& postedMessages() { return state().postedMessages; }
int& debugBreaks() { return state().debugBreaks; }
std::vector<std::string>& profileWrites() { return state().profileWrites; }
int& nextBoxAnswer() { return state().nextBoxAnswer; }
bool& debuggerPresent() { return state().debuggerPresent; }
std::string& moduleFileName() { return state().moduleFileName; }
WindowProc lastWindowProc() { return state().lastWindowProc; }

WindowProc windowProcOf(const char* className) {
  auto it = state().classes.find(folded(className));
  return it == state().classes.end() ? nullptr : it->second;
}

void reset() { state() = StubState(); }

}  // namespace stub
}  // namespace os
