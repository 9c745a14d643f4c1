// os.h - the narrow seam between the portable layers and the operating system.
//
// Everything the portable code (base, framework, sdk, engine, binding, page) needs from Windows
// goes through these functions. os_win32.cpp calls the real Win32 API; os_posix.cpp is the stand-in
// used by the native Linux build: a private-profile (INI) implementation with Win32's reading
// rules, and recorders that tests can read and script (shell opens, message boxes, debug lines,
// hotkeys), declared in os_posix.h. No portable header includes <windows.h>; handles cross this
// seam as opaque pointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#if defined(_WIN32)
#define OS_CALLBACK __stdcall
#else
#define OS_CALLBACK
#endif

namespace os {

using WindowHandle = void*;    // HWND
using InstanceHandle = void*;  // HINSTANCE / HMODULE

// A window procedure with the Win32 signature (WNDPROC).
using WindowProc = intptr_t(OS_CALLBACK*)(WindowHandle, unsigned msg, uintptr_t wParam,
                                          intptr_t lParam);

constexpr unsigned WM_HOTKEY_MESSAGE = 0x312;

// --- shell -----------------------------------------------------------------------------------
// ShellExecuteA(owner 0, verb null, file, params, dir, show). Null params/dir pass as null.
// The result is not examined by any caller.
void shellExecute(const char* file, const char* params, const char* dir, int show);
// ShellExecuteW with the same arguments: file and params are UTF-8 and converted to UTF-16;
// dir is in the ANSI code page (as GetModuleFileNameA gives a folder) and converted from it.
// A text that does not convert goes to ShellExecuteA as it is.
void shellExecuteUnicode(const char* file, const char* params, const char* dir, int show);

// --- private-profile INI functions (Win32 semantics) ----------------------------------------
// GetPrivateProfileStringA: copies the value (or def) into buf, cut to size - 1 bytes and
// terminated; returns the number of bytes copied, without the terminator.
unsigned getPrivateProfileString(const char* section, const char* key, const char* def, char* buf,
                                 unsigned size, const char* file);
// GetPrivateProfileIntA: the leading decimal number of the value, def when the key is missing,
// 0 when the value does not start with a number.
int getPrivateProfileInt(const char* section, const char* key, int def, const char* file);
// GetPrivateProfileStringA with a null key: the names of the section's keys that have a value
// (a line with '='), in file order, as written (trimmed), duplicates included; only the first
// section of that name counts. Empty for a missing file or section.
std::vector<std::string> getPrivateProfileKeyNames(const char* section, const char* file);
// WritePrivateProfileStringA: value null removes the key. Returns false when the file could
// not be written.
bool writePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file);

// One line of a section as GetPrivateProfileSectionA lists it: the key's name as written
// (trimmed), and its value (trimmed, quotes still on) when the line has a '='.
struct ProfileLine {
  std::string name;
  std::string value;
  bool hasValue = false;
};
// GetPrivateProfileSectionA: the section's key lines in file order, duplicates included (blank
// lines and comments are not listed); only the first section of that name counts. Empty for a
// missing file or section.
std::vector<ProfileLine> getPrivateProfileSection(const char* section, const char* file);
// GetPrivateProfileSectionNamesA: the names of the file's sections, in file order.
std::vector<std::string> getPrivateProfileSectionNames(const char* file);

// --- the settings file as a whole (an all-or-nothing save) -----------------------------------
// Each returns false on failure and puts the system's reason into reason ("Access is denied.",
// "No space left on device", ...).
enum class PathKind { MISSING, FILE, FOLDER, OTHER };
PathKind pathKind(const char* path);
// The file's bytes.
bool readWholeFile(const char* path, std::string& bytes, std::string& reason);
// Whether the existing file could be written now: not read-only, not locked by another process
// (opened for writing and closed again, nothing changed).
bool fileIsWritable(const char* path, std::string& reason);
// Creates (or empties) path, writes bytes and forces them to the disk. On failure the file is
// removed again.
bool writeNewFile(const char* path, const std::string& bytes, std::string& reason);
// Puts from in the place of to in one step (MoveFileExA with MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH; rename and a sync of the folder natively). An existing to hands its
// attributes (permissions natively) to the new file first.
bool replaceFile(const char* from, const char* to, std::string& reason);
// DeleteFileA; nothing when it is not there.
void removeFile(const char* path);

// --- diagnostics -----------------------------------------------------------------------------
void outputDebugString(const char* text);  // OutputDebugStringA
int messageBox(WindowHandle owner, const char* text, const char* caption, unsigned type);
bool isDebuggerPresent();  // kernel32's IsDebuggerPresent, looked up at run time
void debugBreak();         // DebugBreak
[[noreturn]] void exitProcess(unsigned code);
uint16_t addAtom(const char* name);  // AddAtomA (local atom table)
void deleteAtom(uint16_t atom);      // DeleteAtom (FindAtomA, for tests: os_testing.h)

// --- text and modules ------------------------------------------------------------------------
int compareNoCase(const char* a, const char* b);  // lstrcmpiA (ASCII folding on posix)
// GetModuleFileNameA(module, buf, size): the length written, or size when the name was cut to
// size - 1 bytes; buf is always terminated (size 0: nothing written, 0 returned).
unsigned getModuleFileName(InstanceHandle module, char* buf, unsigned size);

// --- the hotkey window -----------------------------------------------------------------------
bool registerWindowClass(const char* className, InstanceHandle instance, WindowProc proc);
void unregisterWindowClass(const char* className, InstanceHandle instance);
// CreateWindowExA(0, className, "", WS_POPUP, 0, 0, 100, 100, no parent, no menu, instance, 0)
WindowHandle createHiddenWindow(const char* className, InstanceHandle instance);
void destroyWindow(WindowHandle window);
bool registerHotKey(WindowHandle window, int id, unsigned modifiers, unsigned key);
void unregisterHotKey(WindowHandle window, int id);
intptr_t defWindowProc(WindowHandle window, unsigned msg, uintptr_t wParam, intptr_t lParam);

// --- window messages -------------------------------------------------------------------------
// PostMessageA(window, msg, wParam, lParam); false when it could not be posted.
bool postMessage(WindowHandle window, unsigned msg, uintptr_t wParam, intptr_t lParam);

}  // namespace os
