// Recorders.h - what the plug-in asks of Windows, caught at its import table.
//
// Right after LoadLibrary and before TVC_init, patchImports rewrites the slots of the plug-in's
// import address table for ShellExecuteA, ShellExecuteW, MessageBoxA, MessageBoxW,
// OutputDebugStringA, TrackPopupMenu, GetOpenFileNameA and GetSaveFileNameA, so that the
// plug-in calls the recorders here instead.
// Each recorder keeps a record of its call and gives a scripted answer; the shell calls launch
// nothing unless launching was asked for. What the plug-in does during LoadLibrary itself (its
// static constructors) happens before the patch and is not recorded.
//
// The records are process-wide, because the recorders are plain WINAPI functions; one plug-in
// is observed at a time, and resetRecorders() starts a fresh record.
#pragma once

#include <string>
#include <vector>

namespace refhost {

// One shell call. The texts are UTF-8 for either function: ShellExecuteA's bytes as they came
// (the plug-in's own UTF-8, or bytes in the ANSI code page), ShellExecuteW's UTF-16 converted.
struct ShellCall {
  bool hasVerb, hasFile, hasParams, hasDir;
  std::string verb, file, params, dir;
  int show;
  bool wide = false;                           // ShellExecuteW
  std::wstring wideFile, wideParams, wideDir;  // ShellExecuteW: the UTF-16 texts as passed
};

struct MessageBoxCall {
  void* owner;
  std::string text, caption;  // UTF-8 for MessageBoxW too
  unsigned style;
  int answer;
  bool wide = false;  // MessageBoxW
};

// One item of a tracked menu: its id (-1 for a submenu), its text ("" for a separator) and,
// for a submenu, its items.
struct MenuItemRecord {
  int id;
  bool separator;
  std::string text;
  std::vector<MenuItemRecord> submenu;
};

struct TrackPopupCall {
  unsigned flags = 0;
  int itemCount = 0;  // GetMenuItemCount of the tracked menu
  int answer = 0;
  int x = 0, y = 0;
  void* owner = nullptr;
  std::vector<MenuItemRecord> items;
};

struct FileChooserCall {
  bool save = false;         // GetSaveFileNameA rather than GetOpenFileNameA
  std::string title;         // lpstrTitle, "" when null
  std::string filter;        // the first description of lpstrFilter, "" when null
  std::string answer;        // the path handed back, "" when cancelled
  unsigned structSize = 0;   // lStructSize
  unsigned flags = 0;        // Flags
  void* owner = nullptr;     // hwndOwner
  std::string defExt;        // lpstrDefExt, "" when null
  std::string filters;       // every string of lpstrFilter, joined with '|'
  unsigned filterIndex = 0;  // nFilterIndex
  unsigned maxFile = 0;      // nMaxFile
  int firstByte = -1;        // lpstrFile[0] as passed, -1 when null
};

struct Recorders {
  std::vector<ShellCall> shellCalls;
  std::vector<MessageBoxCall> boxes;
  std::vector<std::string> debugLines;
  std::vector<TrackPopupCall> trackedMenus;
  std::vector<FileChooserCall> fileChoosers;

  // Scripted answers.
  int messageBoxAnswer = 1;    // IDOK
  int trackPopupAnswer = 0;    // the command id TrackPopupMenu returns (0: nothing chosen);
                               // without TPM_RETURNCMD it is also posted to the owner as
                               // WM_COMMAND, as the real menu does
  bool realMenus = false;      // show the real menu instead (screenshots, the demo)
  std::string openFileAnswer;  // "" cancels GetOpenFileNameA
  std::string saveFileAnswer;  // "" cancels GetSaveFileNameA
  bool launch = false;         // also call the real ShellExecuteA / ShellExecuteW
  bool echoDebug = false;      // print each debug string as it arrives, prefixed "debug: "
};

Recorders& recorders();
void resetRecorders();  // clears the records and restores the default answers

// One import the plug-in was found to use, and whether its slot now reaches a recorder.
struct PatchedImport {
  std::string dll, function;
  int slots;  // number of IAT slots replaced
};

// Rewrites the import table of the loaded module. Returns the imports it replaced, one entry
// per function found (a function the module does not import is simply absent). Writes the
// reason into *error and returns an empty list when the module's headers are not a valid PE32
// image.
std::vector<PatchedImport> patchImports(void* module, std::string* error);

}  // namespace refhost
