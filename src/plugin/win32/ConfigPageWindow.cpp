// ConfigPageWindow.cpp - the configuration page window (template 101) and its dialog procedure.
//
// The procedure moves data between the controls and the working copy; the rules (which entry
// moves, which line is selected, which buttons are enabled, what a fragment command does)
// live in plugin/PageCommands and plugin/Fragments. The page is installed as the page
// service's creator when the library loads. While the page window exists the global hotkey is
// down (pageOpen), so that the box can capture the combination without firing it. The window
// layer also installs the closer that the teardown runs, so that neither the page nor an open
// editor outlives the library.
#include "binding/Hotkey.h"
#include "binding/Settings.h"
#include "binding/ZirrowConfigPage.h"
#include "binding/ZirrowPlugin.h"
#include "page/DialogIds.h"
#include "page/EditorState.h"
#include "page/Fragments.h"
#include "page/PageCommands.h"
#include "plugin/win32/Dialogs.h"
#include "plugin/win32/WideText.h"
#include "sdk/HostApi.h"

HINSTANCE pluginModule() { return static_cast<HINSTANCE>(exportedComponent().getModuleHandle()); }

namespace {

constexpr int DEFAULT_MENU_PRESETS = 9;   // rows 0 .. 8
constexpr int ADD_MENU_FIRST_PRESET = 9;  // rows 9 .. 12

HWND control(HWND page, int id) { return GetDlgItem(page, id); }

void notifyHost() { TolvoApi(g_tolvo).settingsChanged(); }

int selectedLine(HWND page) {
  return int(SendDlgItemMessageW(page, IDC_PAGE_LIST, LB_GETCURSEL, 0, 0));
}

void selectLine(HWND page, int line) {
  SendDlgItemMessageW(page, IDC_PAGE_LIST, LB_SETCURSEL, WPARAM(line), 0);
}

void refillList(HWND page) {
  HWND list = control(page, IDC_PAGE_LIST);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < workingSettings.count(); ++i)
    addWideListLine(list, pageListLine(*workingSettings.entry(i)));
}

void updateButtons(HWND page) {
  int count = int(SendDlgItemMessageW(page, IDC_PAGE_LIST, LB_GETCOUNT, 0, 0));
  PageButtons b = pageButtons(selectedLine(page), count);
  EnableWindow(control(page, IDC_PAGE_REMOVE), b.remove);
  EnableWindow(control(page, IDC_PAGE_EDIT), b.edit);
  EnableWindow(control(page, IDC_PAGE_UP), b.up);
  EnableWindow(control(page, IDC_PAGE_DOWN), b.down);
}

// The list after a command: refilled, line selected (-1: none), buttons updated.
void showList(HWND page, int line) {
  refillList(page);
  if (line >= 0) selectLine(page, line);
  updateButtons(page);
}

void fillControls(HWND page) {
  int value =
      TolvoApi(g_tolvo).hotkeyToControl(workingSettings.hotkeyKey, workingSettings.hotkeyModifiers);
  SendDlgItemMessageW(page, IDC_PAGE_HOTKEY, WM_SETHOTKEY, WPARAM(value & 0xFFFF), 0);
  showList(page, workingSettings.count() > 0 ? 0 : -1);
  setWideText(page, IDC_PAGE_DEFAULT_MENU, defaultEntry.name);
  CheckDlgButton(page, IDC_PAGE_DO_NOTHING,
                 workingSettings.navigateToDefault == 0 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, IDC_PAGE_NAVIGATE_DEFAULT,
                 workingSettings.navigateToDefault != 0 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, IDC_PAGE_ALL_MATCHES,
                 workingSettings.navigateAll != 0 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, IDC_PAGE_FIRST_MATCH,
                 workingSettings.navigateAll == 0 ? BST_CHECKED : BST_UNCHECKED);
}

void editSelected(HWND page) {
  int s = selectedLine(page);
  if (!beginEditEntry(s)) return;
  editingDefault = 0;
  if (runPatternEditor(page) != IDOK) return;
  if (!finishEditEntry(s)) return;
  showList(page, s);
  notifyHost();
}

void newEntry(HWND page) {
  beginNewEntry();
  editingDefault = 0;
  if (runPatternEditor(page) != IDOK) return;
  finishNewEntry();
  showList(page, -1);
  notifyHost();
}

void pickDefault(HWND page, int id) {
  if (!beginDefaultPick(id)) return;
  editingDefault = 1;
  INT_PTR answer = runPatternEditor(page);
  editingDefault = 0;
  if (answer != IDOK) return;
  finishDefaultPick();
  setWideText(page, IDC_PAGE_DEFAULT_MENU, defaultEntry.name);
  notifyHost();
}

void trackMenu(HWND page, HMENU menu, int buttonId, bool above) {
  RECT r;
  GetWindowRect(control(page, buttonId), &r);
  TrackPopupMenu(menu, above ? TPM_BOTTOMALIGN : 0, r.left, above ? r.top : r.bottom, 0, page,
                 nullptr);
  DestroyMenu(menu);  // with its submenus
}

void showAddMenu(HWND page) {
  HMENU menu = CreatePopupMenu();
  HMENU presets = CreatePopupMenu();
  if (!menu || !presets) {
    if (menu) DestroyMenu(menu);
    if (presets) DestroyMenu(presets);
    return;
  }
  for (int row = ADD_MENU_FIRST_PRESET; row < PRESET_COUNT; ++row)
    AppendMenuA(presets, MF_STRING, IDM_ADD_PRESET_FIRST + row, g_presets[row].name);
  AppendMenuA(menu, MF_STRING, IDM_PAGE_NEW, "&New...");
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(presets), "From &Presets");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, IDM_IMPORT_ENTRIES, "&Import Entries...");
  AppendMenuA(menu, MF_STRING, IDM_EXPORT_ENTRIES, "&Export Entries...");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, IDM_IMPORT_CONFIGURATION, "I&mport Configuration...");
  AppendMenuA(menu, MF_STRING, IDM_EXPORT_CONFIGURATION, "E&xport Configuration...");
  trackMenu(page, menu, IDC_PAGE_ADD, false);
}

void showDefaultMenu(HWND page) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  for (int row = 0; row < DEFAULT_MENU_PRESETS; ++row)
    AppendMenuA(menu, MF_STRING, IDM_DEFAULT_PRESET_FIRST + row, g_presets[row].name);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, IDM_DEFAULT_EDIT_CURRENT, "&Edit Current...");
  trackMenu(page, menu, IDC_PAGE_DEFAULT_MENU, true);
}

void runFragment(HWND page, int id) {
  FragmentCommand fragment = FragmentCommand(id);
  String path;
  if (!chooseFragmentFile(page, !fragmentCommandReads(fragment), path)) return;
  switch (runFragmentCommandOnPage(fragment, path.value(), configPageInstance, page)) {
    case FragmentRefresh::NONE:
    case FragmentRefresh::FAILED:
      return;
    case FragmentRefresh::NOT_A_FRAGMENT:
      showNotAFragment(page, path.value());
      return;
    case FragmentRefresh::LIST:
      showList(page, -1);
      break;
    case FragmentRefresh::ALL_CONTROLS:
      fillControls(page);
      break;
  }
  notifyHost();
}

void hotkeyChanged(HWND page) {
  int value = int(SendDlgItemMessageW(page, IDC_PAGE_HOTKEY, WM_GETHOTKEY, 0, 0));
  TolvoApi(g_tolvo).controlToHotkey(&workingSettings.hotkeyKey, &workingSettings.hotkeyModifiers,
                                    value);
  notifyHost();
}

void command(HWND page, int id, int notification) {
  switch (id) {
    case IDC_PAGE_LIST:
      if (notification == LBN_SELCHANGE)
        updateButtons(page);
      else if (notification == LBN_DBLCLK)
        editSelected(page);
      return;
    case IDC_PAGE_EDIT:
      editSelected(page);
      return;
    case IDC_PAGE_REMOVE:
      showList(page, removeWorkingEntry(selectedLine(page)));
      notifyHost();
      return;
    case IDC_PAGE_UP: {
      int s = selectedLine(page);
      if (moveWorkingEntryUp(s)) {
        showList(page, s - 1);
        notifyHost();
      }
      return;
    }
    case IDC_PAGE_DOWN: {
      int s = selectedLine(page);
      if (moveWorkingEntryDown(s)) {
        showList(page, s + 1);
        notifyHost();
      }
      return;
    }
    case IDC_PAGE_ADD:
      showAddMenu(page);
      return;
    case IDC_PAGE_DEFAULT_MENU:
      showDefaultMenu(page);
      return;
    case IDC_PAGE_HOTKEY:
      if (notification == EN_CHANGE && !hotkeyBoxIsShowingValue()) hotkeyChanged(page);
      return;
    case IDC_PAGE_FIRST_MATCH:
    case IDC_PAGE_ALL_MATCHES:
    case IDC_PAGE_DO_NOTHING:
    case IDC_PAGE_NAVIGATE_DEFAULT:
      applyRadioButton(id, IsDlgButtonChecked(page, id) == BST_CHECKED);
      notifyHost();
      return;
    case IDM_PAGE_NEW:
      newEntry(page);
      return;
    default:
      break;
  }
  if (isFragmentCommand(id)) {
    runFragment(page, id);
  } else if (id >= IDM_DEFAULT_PRESET_FIRST && id <= IDM_DEFAULT_LAST) {
    pickDefault(page, id);
  } else if (id >= IDM_ADD_PRESET_FIRST && id <= IDM_ADD_PRESET_LAST) {
    int line = appendPresetEntry(id);
    if (line >= 0) {
      showList(page, line);
      notifyHost();
    }
  }
}

INT_PTR CALLBACK pageProc(HWND page, UINT msg, WPARAM wParam, LPARAM) {
  // Nothing may unwind into the system's dialog code.
  try {
    switch (msg) {
      case WM_INITDIALOG:
        configPageWindow = page;
        pageOpen = 1;
        unregisterHotkey(false);
        makeHotkeyBox(control(page, IDC_PAGE_HOTKEY));
        fillControls(page);
        return TRUE;
      case WM_DESTROY:
        configPageWindow = nullptr;
        pageOpen = 0;
        registerHotkey();
        return FALSE;
      case WM_COMMAND:
        command(page, LOWORD(wParam), HIWORD(wParam));
        return FALSE;
      default:
        return FALSE;
    }
  } catch (...) {
    return FALSE;
  }
}

os::WindowHandle createConfigPageWindow(os::WindowHandle parent) {
  return CreateDialogParamW(pluginModule(), MAKEINTRESOURCEW(IDD_CONFIG_PAGE),
                            static_cast<HWND>(parent), &pageProc, 0);
}

// The page service creates its window through this once the library is loaded.
const PageCreator installedCreator = setPageCreator(&createConfigPageWindow);

// At unload: an open editor is ended with Cancel (its modal loop returns when it next looks,
// and the page then leaves its entry as it was); the page window is destroyed, and its
// WM_DESTROY runs as usual.
void closeOpenWindows() {
  if (editorWindow) EndDialog(static_cast<HWND>(editorWindow), IDCANCEL);
  if (configPageWindow) DestroyWindow(static_cast<HWND>(configPageWindow));
}

const WindowCloser installedCloser = setWindowCloser(&closeOpenWindows);

}  // namespace
