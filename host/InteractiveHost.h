// InteractiveHost.h - refhost --interactive: a small clipboard-history program around Zirrow.tvc.
//
// The interactive host watches the system clipboard (AddClipboardFormatListener), keeps the
// texts it sees as a history of at most HISTORY_LIMIT items, newest first, and answers the
// plug-in's TolvoApi from that history. Every clipboard change is reported to the plug-in's
// clipboard monitor (code 10, clipboardChanged). The settings live in an INI file of the host's
// own (section "Zirrow" unless told otherwise): loadSettings at start, saveSettings when the
// settings dialog is confirmed, so the plug-in's hotkey works system-wide through the host's
// ordinary GetMessage / DispatchMessage loop.
//
// The window shows the history and offers the host's popup menu (with the plug-in's "Zirrow"
// submenu, a real HMENU tracked with TrackPopupMenu), the settings dialog with the plug-in's
// page, and the About box. Closing the window unloads the plug-in (onUnloading,
// disconnectHost, FreeLibrary).
//
// What the plug-in opens is really opened through the shell; with print set, the host keeps
// the import patch for ShellExecuteA, ShellExecuteW and MessageBoxA and prints those calls on
// stdout instead.
//
// Test hook (one, small): a WM_COPYDATA message to the main window with dwData
// INTERACTIVE_PICK_DATA and a UTF-8 item label (no terminator needed) builds the popup menu
// exactly as a right click does, then, instead of tracking it, chooses the enabled item with
// that label (as the menu shows it, '&' markers dropped). The message answers 1 when such an
// item was found and chosen, else 0.
#pragma once

#include <string>
#include <vector>

#include "host/PluginHost.h"

namespace refhost {

constexpr int HISTORY_LIMIT = 50;
constexpr unsigned long INTERACTIVE_PICK_DATA = 0x5A50434B;  // 'ZPCK'
// The main window's class, for tests and scripts that look for it.
constexpr const char INTERACTIVE_WINDOW_CLASS[] = "ZirrowRefHostMain";

// Menu command ids of the host's own popup items and buttons; the plug-in's item ids are
// offset into [PLUGIN_MENU_FIRST, PLUGIN_MENU_LAST].
enum InteractiveCommand {
  CMD_SETTINGS = 101,
  CMD_ABOUT = 102,
  CMD_POPUP = 103,
  CMD_EXIT = 104,
  CMD_HISTORY_LIST = 110,
  PLUGIN_MENU_FIRST = 0x4000,
  PLUGIN_MENU_LAST = 0x7FFF,
};

// The plug-in's item id as a menu command id of the real HMENU: PLUGIN_MENU_FIRST + id for the
// ids 0 to PLUGIN_MENU_LAST - PLUGIN_MENU_FIRST; 0 (never chosen) for a negative id or one out of
// range. pluginIdOfCommand is the reverse: -1 for a command outside the plug-in's range.
int commandOfPluginId(int id);
int pluginIdOfCommand(int command);

// The history rule: text goes to the front; an equal older item is moved rather than
// repeated; the list is cut to limit items. An empty text leaves the history as it is and
// gives false.
bool addToHistory(std::vector<std::string>* history, const std::string& text, int limit);

struct InteractiveOptions {
  std::string dllPath;
  std::string iniPath;  // "" = refhost.ini beside the executable
  std::string section = "Zirrow";
  bool print = false;      // record and print shell opens and message boxes instead
  bool showDebug = false;  // print the plug-in's debug output
  HostOptions host;
};

// Runs the interactive host until its window is closed. Returns the exit code: 0 after a
// normal close, 1 when the plug-in cannot be loaded or the window cannot be made (with the
// reason on stderr).
int runInteractive(const InteractiveOptions& options);

}  // namespace refhost
