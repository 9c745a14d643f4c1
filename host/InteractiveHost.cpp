// InteractiveHost.cpp - window, clipboard watch, popup menu and message loop of --interactive.
//
// One object, InteractiveHost, owns the loaded plug-in (a PluginHost), the history and the
// main window. Everything runs on the one user-interface thread: the clipboard listener, the
// plug-in's hotkey window and the settings dialog are all served by the loop in run(). After
// every dispatched message the host prints what the recorders caught since the last message
// (only in print mode do they catch shell opens and message boxes).
#include "host/InteractiveHost.h"

#include <cstdio>
#include <map>

#include "host/DispatchCodes.h"
#include "host/HostWindows.h"
#include "host/ImportTable.h"
#include "host/PopupMenu.h"
#include "host/Printing.h"
#include "host/Recorders.h"
#include "host/ScriptRunner.h"
#include "host/SettingsDialog.h"
#include "host/Utf.h"

namespace refhost {

namespace {

const wchar_t WINDOW_CLASS_W[] = L"ZirrowRefHostMain";
constexpr int CLIENT_W = 460, CLIENT_H = 302, MARGIN = 8, BUTTON_W = 110, BUTTON_H = 25;
constexpr int LIST_ITEM_CHARS = 120;       // a history item is shown as its first line, cut here
constexpr size_t LOGGED_ITEM_BYTES = 300;  // a longer item is logged as its start and its size

// The imports the interactive host gives back to Windows after the loader's patch, so that the
// user sees the real thing. In print mode the shell calls and MessageBoxA's notices stay
// recorded.
struct RealImport {
  const char* function;
  bool keepRecordedWhenPrinting;
};
const RealImport REAL_IMPORTS[] = {
    // MessageBoxW's boxes ask the user something (the editor's question): always shown.
    {"ShellExecuteA", true},     {"ShellExecuteW", true},   {"MessageBoxA", true},
    {"MessageBoxW", false},      {"TrackPopupMenu", false}, {"GetOpenFileNameA", false},
    {"GetSaveFileNameA", false},
};

// Points the module's import slots for the named function back at the real function of the
// DLL it is imported from. The slots are found by name through the import name table, which
// mingw-built modules always carry. Returns the number of slots rewritten.
int restoreImport(void* module, const char* function) {
  int slots = 0;
  forEachImportSlot(
      module,
      [&](const ImportSlot& s) {
        if (!s.function || lstrcmpA(s.function, function) != 0) return;
        HMODULE real = GetModuleHandleA(s.dll);
        FARPROC address = real ? GetProcAddress(real, function) : nullptr;
        if (address && writeImportSlot(s.slot, reinterpret_cast<const void*>(address))) ++slots;
      },
      nullptr);
  return slots;
}

// A menu item's text without its '&' markers ("&&" stays one '&'), as UTF-8.
std::string plainMenuText(const wchar_t* text) {
  std::wstring plain;
  for (const wchar_t* p = text; *p; ++p) {
    if (*p == L'&') {
      if (p[1] != L'&') continue;
      ++p;
    }
    plain += *p;
  }
  return utf16ToUtf8(plain.c_str(), int(plain.size()));
}

// The command id of the first enabled item labelled label, searching submenus too; 0 if none.
int findEnabledItem(HMENU menu, const std::string& label) {
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    wchar_t text[512] = {0};
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING | MIIM_STATE;
    info.dwTypeData = text;
    info.cch = 511;
    if (!GetMenuItemInfoW(menu, UINT(i), TRUE, &info)) continue;
    if (info.hSubMenu) {
      int found = findEnabledItem(info.hSubMenu, label);
      if (found) return found;
      continue;
    }
    if ((info.fType & MFT_SEPARATOR) || (info.fState & MFS_DISABLED)) continue;
    if (plainMenuText(text) == label) return int(info.wID);
  }
  return 0;
}

std::string hotkeyText(int key, int modifiers) {
  if (key == 0) return "none";
  std::string text;
  if (modifiers & MOD_CONTROL) text += "Ctrl+";
  if (modifiers & MOD_ALT) text += "Alt+";
  if (modifiers & MOD_SHIFT) text += "Shift+";
  if (modifiers & MOD_WIN) text += "Win+";
  char name[32];
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
    std::snprintf(name, sizeof name, "%c", char(key));
  else if (key >= VK_F1 && key <= VK_F24)
    std::snprintf(name, sizeof name, "F%d", key - VK_F1 + 1);
  else
    std::snprintf(name, sizeof name, "key 0x%02X", unsigned(key));
  return text + name;
}

// The executable's folder with "refhost.ini".
std::string iniBesideExecutable() {
  char path[MAX_PATH] = {0};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, n);
  size_t slash = folder.find_last_of("\\/");
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
  return folder + "refhost.ini";
}

class InteractiveHost {
 public:
  explicit InteractiveHost(const InteractiveOptions& options)
      : options(options), host(options.host) {}
  int run();

 private:
  enum ClipboardRead { CLIP_TEXT, CLIP_NO_TEXT, CLIP_BUSY };

  static LRESULT CALLBACK windowProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT handle(HWND w, UINT msg, WPARAM wParam, LPARAM lParam);
  bool createWindow(std::string* error);
  HWND addControl(const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y, int w, int h,
                  int id);
  ClipboardRead readClipboard(std::string* text);
  void onClipboardChange(bool reportToPlugin);
  void refreshList();
  void updateStatus();
  // Builds the popup; tracks it at the point, or picks the item labelled *pick instead.
  // Returns false only when *pick names no enabled item.
  bool popup(POINT at, const std::string* pick);
  void runCommand(int command);
  void openSettings();
  void flushRecords();

  InteractiveOptions options;
  PluginHost host;
  std::vector<std::string> history;
  std::map<int, std::string> pluginLabels;  // command id -> label, for the last popup
  HWND window = nullptr, list = nullptr, status = nullptr, popupButton = nullptr;
  bool listening = false;
  SettingsDialog* settings = nullptr;  // while the settings dialog is open
  bool closeAfterSettings = false;
  size_t shellSeen = 0, boxesSeen = 0;
};

int InteractiveHost::run() {
  std::string problem;
  options.iniPath =
      options.iniPath.empty() ? iniBesideExecutable() : toProfilePath(options.iniPath);
  if (!checkIniPath(options.iniPath, false, &problem)) {
    std::fprintf(stderr, "refhost: %s\n", ansiAsUtf8(problem).c_str());
    return 1;
  }
  if (!host.start(options.dllPath, &problem)) {
    std::fprintf(stderr, "refhost: %s\n", ansiAsUtf8(problem).c_str());
    return 1;
  }
  recorders().echoDebug = options.showDebug;
  for (const RealImport& real : REAL_IMPORTS)
    if (!(options.print && real.keepRecordedWhenPrinting))
      restoreImport(host.moduleHandle(), real.function);
  if (!options.showDebug) restoreImport(host.moduleHandle(), "OutputDebugStringA");

  printOut("refhost: loaded " + ansiAsUtf8(toWindowsPath(options.dllPath)) +
           " (component interface " + std::to_string(host.reportedVersion()) + ")\n");
  host.loadSettings(options.iniPath, options.section);
  printOut("  settings: " + ansiAsUtf8(options.iniPath) + " [" + options.section + "]\n");
  printOut(options.print ? "  opens: printed, not opened (--print)\n"
                         : "  opens: handed to the Windows shell\n");

  if (!createWindow(&problem)) {
    std::fprintf(stderr, "refhost: %s\n", ansiAsUtf8(problem).c_str());
    host.stop();
    return 1;
  }
  onClipboardChange(false);  // what is on the clipboard already starts the history
  printOut("refhost: interactive window ready; close it to unload the plug-in\n");

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_HOTKEY) printOut("hotkey: WM_HOTKEY to the ZIRROWCLASS window\n");
    if (!window || !IsDialogMessageW(window, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    flushRecords();
  }
  host.stop();
  printOut("refhost: unloaded\n");
  return 0;
}

bool InteractiveHost::createWindow(std::string* error) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &windowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = WINDOW_CLASS_W;
  if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    *error = "cannot register the main window class";
    return false;
  }
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  RECT r = {0, 0, CLIENT_W, CLIENT_H};
  AdjustWindowRectEx(&r, style, FALSE, WS_EX_CONTROLPARENT);
  window = CreateWindowExW(WS_EX_CONTROLPARENT, WINDOW_CLASS_W, L"Zirrow - Tolvo reference host",
                           style, 60, 60, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                           GetModuleHandleW(nullptr), this);
  if (!window) {
    *error = "cannot create the main window (is there a display?)";
    return false;
  }
  addControl(L"static", L"Clipboard history, newest first (right-click for the menu):", SS_LEFT,
             MARGIN, MARGIN, CLIENT_W - 2 * MARGIN, 16, -1);
  list = addControl(L"listbox", L"",
                    WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, MARGIN,
                    MARGIN + 20, CLIENT_W - 2 * MARGIN, 200, CMD_HISTORY_LIST);
  int y = MARGIN + 20 + 200 + MARGIN;
  popupButton = addControl(L"button", L"Zirrow &menu...", WS_TABSTOP | BS_DEFPUSHBUTTON, MARGIN, y,
                           BUTTON_W, BUTTON_H, CMD_POPUP);
  addControl(L"button", L"&Settings...", WS_TABSTOP, MARGIN + BUTTON_W + 6, y, BUTTON_W, BUTTON_H,
             CMD_SETTINGS);
  addControl(L"button", L"&About", WS_TABSTOP, MARGIN + 2 * (BUTTON_W + 6), y, BUTTON_W, BUTTON_H,
             CMD_ABOUT);
  status = addControl(L"static", L"", SS_LEFT, MARGIN, y + BUTTON_H + MARGIN, CLIENT_W - 2 * MARGIN,
                      CLIENT_H - (y + BUTTON_H + 2 * MARGIN), -1);
  listening = AddClipboardFormatListener(window) != FALSE;
  if (!listening) printOut("refhost: warning: cannot watch the clipboard\n");
  updateStatus();
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  return true;
}

HWND InteractiveHost::addControl(const wchar_t* cls, const wchar_t* text, DWORD style, int x, int y,
                                 int w, int h, int id) {
  HWND control =
      CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, window,
                      reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return control;
}

LRESULT CALLBACK InteractiveHost::windowProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<InteractiveHost*>(GetWindowLongPtrW(w, GWLP_USERDATA));
  if (!self) return DefWindowProcW(w, msg, wParam, lParam);
  return self->handle(w, msg, wParam, lParam);
}

LRESULT InteractiveHost::handle(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLIPBOARDUPDATE:
      onClipboardChange(true);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == CMD_HISTORY_LIST) return 0;
      if (LOWORD(wParam) == CMD_POPUP) {
        RECT r;
        GetWindowRect(popupButton, &r);
        popup(POINT{r.left, r.bottom}, nullptr);
        return 0;
      }
      runCommand(LOWORD(wParam));
      return 0;
    case WM_CONTEXTMENU: {
      POINT at = {short(LOWORD(lParam)), short(HIWORD(lParam))};
      if (lParam == -1) {  // from the keyboard: at the list's corner
        RECT r;
        GetWindowRect(list, &r);
        at = POINT{r.left + 8, r.top + 8};
      }
      popup(at, nullptr);
      return 0;
    }
    case WM_COPYDATA: {
      auto* data = reinterpret_cast<COPYDATASTRUCT*>(lParam);
      if (!data || data->dwData != INTERACTIVE_PICK_DATA) return FALSE;
      std::string label(static_cast<const char*>(data->lpData), data->cbData);
      while (!label.empty() && label.back() == '\0') label.pop_back();
      return popup(POINT{0, 0}, &label) ? TRUE : FALSE;
    }
    case WM_CLOSE:
      if (settings) {  // inside the settings dialog's loop: leave it first
        closeAfterSettings = true;
        settings->cancel();
        return 0;
      }
      DestroyWindow(w);
      return 0;
    case WM_DESTROY:
      if (listening) RemoveClipboardFormatListener(w);
      listening = false;
      window = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(w, msg, wParam, lParam);
  }
}

InteractiveHost::ClipboardRead InteractiveHost::readClipboard(std::string* text) {
  // Another program may hold the clipboard for a moment right after it changed it.
  bool opened = false;
  for (int attempt = 0; attempt < 20 && !(opened = OpenClipboard(window) != FALSE); ++attempt)
    Sleep(10);
  if (!opened) return CLIP_BUSY;
  ClipboardRead result = CLIP_NO_TEXT;
  // Asking first spares a request for a format nobody offers (which Wine's X11 clipboard
  // answers only after a timeout).
  HANDLE data =
      IsClipboardFormatAvailable(CF_UNICODETEXT) ? GetClipboardData(CF_UNICODETEXT) : nullptr;
  if (data) {
    if (auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
      size_t units = GlobalSize(data) / sizeof(wchar_t), n = 0;
      while (n < units && p[n]) ++n;  // a missing terminator ends the text at the block's end
      *text = utf16ToUtf8(p, int(n));
      result = CLIP_TEXT;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return result;
}

// An item as the log shows it: whole up to LOGGED_ITEM_BYTES, else its first bytes (never
// half a UTF-8 character) and its size, so that copying a 12 MB log does not print 12 MB.
std::string loggedItem(const std::string& item) {
  if (item.size() <= LOGGED_ITEM_BYTES) return showText(item);
  size_t cut = LOGGED_ITEM_BYTES - 100;
  while (cut > 0 && (static_cast<unsigned char>(item[cut]) & 0xC0) == 0x80) --cut;
  return showText(item.substr(0, cut)) + "... (" + std::to_string(item.size()) + " bytes)";
}

void InteractiveHost::onClipboardChange(bool reportToPlugin) {
  std::string text;
  ClipboardRead read = readClipboard(&text);
  bool added = read == CLIP_TEXT && addToHistory(&history, text, HISTORY_LIMIT);
  if (added) {
    host.manager().tolvo().setHistory(history);
    refreshList();
  }
  std::string line = "clipboard: ";
  if (read == CLIP_BUSY)
    line += "busy, not read";
  else if (!added)
    line += read == CLIP_TEXT ? "empty text" : "no text";
  else
    line += "newest " + loggedItem(history.front());
  line += " (" + std::to_string(history.size()) + (history.size() == 1 ? " item)" : " items)");
  if (reportToPlugin) {
    // The history is updated first, so the plug-in sees the new newest item.
    int answer = hostCall<int>(host.clipboardMonitor(), ClipboardMonitorCode::CLIPBOARD_CHANGED, 0);
    line += "  clipboardChanged -> " + std::to_string(answer);
  }
  if (reportToPlugin || added) printOut(line + "\n");
}

void InteractiveHost::refreshList() {
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& item : history) {
    std::string shown = item.substr(0, item.find_first_of("\r\n"));
    std::wstring wide = utf8ToUtf16(shown);
    if (wide.size() > size_t(LIST_ITEM_CHARS)) wide = wide.substr(0, LIST_ITEM_CHARS) + L"...";
    // More lines follow (a line break at the very end, as most copies have, is no more line).
    if (item.find_first_not_of(" \t\r\n", shown.size()) != std::string::npos) wide += L" \x21B5";
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

void InteractiveHost::updateStatus() {
  int key = int(GetPrivateProfileIntA(options.section.c_str(), "zirrow_hotkey_key", 0,
                                      options.iniPath.c_str()));
  int modifiers = int(GetPrivateProfileIntA(options.section.c_str(), "zirrow_hotkey_mod", 0,
                                            options.iniPath.c_str()));
  std::string text = "Hotkey: " + hotkeyText(key, modifiers) + "   (" +
                     (options.print ? "opens are printed, not opened" : "opens go to the shell") +
                     ")\r\nSettings: " + ansiAsUtf8(options.iniPath) + " [" + options.section + "]";
  SetWindowTextW(status, utf8ToUtf16(text).c_str());
}

bool InteractiveHost::popup(POINT at, const std::string* pick) {
  PopupMenu tolvoMenu;  // what the plug-in's popup modifier adds to the host's menu
  host.modifyPopup(&tolvoMenu);

  pluginLabels.clear();
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, CMD_SETTINGS, L"&Settings...");
  AppendMenuW(menu, MF_STRING, CMD_ABOUT, L"&About Zirrow...");
  // The plug-in's items, with their ids moved into the host's private range.
  struct Builder {
    InteractiveHost* self;
    void add(HMENU into, const PopupMenu& from) {
      for (const PopupMenu::Item& item : from.items()) {
        std::wstring text = utf8ToUtf16(item.text);
        UINT flags = UINT(item.flags);
        if (item.submenu) {
          HMENU child = CreatePopupMenu();
          add(child, *item.submenu);
          AppendMenuW(into, MF_POPUP | (flags & 3), reinterpret_cast<UINT_PTR>(child),
                      text.c_str());
        } else if (flags & MF_SEPARATOR) {
          AppendMenuW(into, flags, 0, nullptr);
        } else {
          int command = commandOfPluginId(item.id);
          if (command == 0) flags |= MF_GRAYED;  // an id the host cannot hand back
          AppendMenuW(into, flags, UINT_PTR(command), text.c_str());
          if (command) self->pluginLabels[command] = item.text;
        }
      }
    }
  };
  Builder{this}.add(menu, tolvoMenu);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, CMD_EXIT, L"E&xit");
  printOut("popup:\n" + tolvoMenu.describe(1));

  int command = 0;
  bool found = true;
  if (pick) {
    command = findEnabledItem(menu, *pick);
    found = command != 0;
    printOut(found ? "popup: picking " + showText(*pick) + "\n"
                   : "popup: no enabled item " + showText(*pick) + "\n");
  } else {
    SetForegroundWindow(window);
    command = int(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y,
                                 0, window, nullptr));
    PostMessageW(window, WM_NULL, 0, 0);  // lets the menu close properly when tracked from a tray
  }
  DestroyMenu(menu);  // destroys the submenus too
  if (command) runCommand(command);
  return found;
}

void InteractiveHost::runCommand(int command) {
  int id = pluginIdOfCommand(command);
  if (id >= 0) {
    printOut("popup: chose " + showText(pluginLabels[command]) + " (Zirrow id " +
             std::to_string(id) + ")\n");
    host.menuCommand(id);
    flushRecords();
    return;
  }
  switch (command) {
    case CMD_SETTINGS:
      openSettings();
      break;
    case CMD_ABOUT:
      hostCallNoResult(host.componentService(), ComponentServiceCode::SHOW_ABOUT,
                       static_cast<void*>(window));
      flushRecords();
      break;
    case CMD_EXIT:
      PostMessageW(window, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

void InteractiveHost::openSettings() {
  if (settings) return;
  SettingsDialog dialog(host, options.iniPath, options.section);
  std::string problem;
  if (!dialog.open(&problem)) {
    printOut("settings: " + problem + "\n");
    return;
  }
  printOut("settings: open\n");
  settings = &dialog;
  EnableWindow(window, FALSE);
  SettingsDialog::Result result = dialog.runModal();
  settings = nullptr;
  EnableWindow(window, TRUE);
  SetForegroundWindow(window);
  if (result == SettingsDialog::CLOSED_OK || dialog.applies() > 0)
    printOut("settings: saved to " + ansiAsUtf8(options.iniPath) + " [" + options.section + "]\n");
  else
    printOut("settings: cancelled\n");
  updateStatus();
  if (closeAfterSettings) DestroyWindow(window);
}

void InteractiveHost::flushRecords() {
  const Recorders& r = recorders();
  for (; shellSeen < r.shellCalls.size(); ++shellSeen)
    printOut("  " + describeShellCall(r.shellCalls[shellSeen]) + "\n");
  for (; boxesSeen < r.boxes.size(); ++boxesSeen)
    printOut("  " + describeMessageBox(r.boxes[boxesSeen]));
}

}  // namespace

int commandOfPluginId(int id) {
  if (id < 0 || id > PLUGIN_MENU_LAST - PLUGIN_MENU_FIRST) return 0;
  return PLUGIN_MENU_FIRST + id;
}

int pluginIdOfCommand(int command) {
  if (command < PLUGIN_MENU_FIRST || command > PLUGIN_MENU_LAST) return -1;
  return command - PLUGIN_MENU_FIRST;
}

bool addToHistory(std::vector<std::string>* history, const std::string& text, int limit) {
  if (text.empty() || limit <= 0) return false;
  for (size_t i = 0; i < history->size(); ++i) {
    if ((*history)[i] == text) {
      history->erase(history->begin() + long(i));
      break;
    }
  }
  history->insert(history->begin(), text);
  if (history->size() > size_t(limit)) history->resize(size_t(limit));
  return true;
}

int runInteractive(const InteractiveOptions& options) {
  InteractiveHost host(options);
  return host.run();
}

}  // namespace refhost
