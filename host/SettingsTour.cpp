// SettingsTour.cpp - the settings dialog shown stage by stage for screenshots
// (scripts/screenshots.sh, the script step "settings PATH SECTION tour FOLDER").
#include <string>

#include "host/HostWindows.h"
#include "host/Recorders.h"
#include "host/SettingsDialog.h"

namespace refhost {

namespace {

// The tour's state; it runs on thread timers, which the menu and dialog loops also dispatch.
struct Tour {
  std::string folder;
  HWND page = nullptr;
  int stage = 0;
  bool waiting = false;
  bool finished = false;
};
Tour g_tour;

bool exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void touch(const std::string& path) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
}

HWND editorWindow() { return FindWindowA("#32770", "Tolvo - Edit Zirrow RegEx Pattern"); }

void CALLBACK tourTick(HWND, UINT, UINT_PTR, DWORD) {
  Tour& t = g_tour;
  if (t.finished) return;
  std::string n = std::to_string(t.stage + 1);
  if (t.waiting) {
    if (!exists(t.folder + "/done-" + n)) return;
    t.waiting = false;
    ++t.stage;
    if (t.stage == 1) {
      PostMessageW(t.page, WM_COMMAND, MAKEWPARAM(1018, BN_CLICKED), 0);  // the Add menu
    } else if (t.stage == 2) {
      EndMenu();
      SendDlgItemMessageW(t.page, 1014, LB_SETCURSEL, 0, 0);
      PostMessageW(t.page, WM_COMMAND, MAKEWPARAM(1004, BN_CLICKED), 0);  // Edit
    } else {
      if (HWND e = editorWindow()) PostMessageW(e, WM_COMMAND, IDCANCEL, 0);
      t.finished = true;
    }
    return;
  }
  bool shown = t.stage == 0 || (t.stage == 1 && FindWindowA("#32768", nullptr)) ||
               (t.stage == 2 && editorWindow());
  if (!shown) return;
  Sleep(300);  // let the window finish painting before the picture is taken
  touch(t.folder + "/ready-" + n);
  t.waiting = true;
}

}  // namespace

void SettingsDialog::runTour(const std::string& folder) {
  if (!frame) return;
  g_tour = Tour();
  g_tour.folder = folder;
  g_tour.page = static_cast<HWND>(pageWindow);
  bool realMenus = recorders().realMenus;
  recorders().realMenus = true;
  UINT_PTR timer = SetTimer(nullptr, 0, 100, &tourTick);
  MSG msg;
  while (frame && !g_tour.finished && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(static_cast<HWND>(frame), &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  KillTimer(nullptr, timer);
  recorders().realMenus = realMenus;
  pumpMessages();
  if (frame) cancel();
}

}  // namespace refhost
