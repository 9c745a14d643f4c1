// UiFixture.h - driving the real configuration page and pattern editor with window messages.
//
// UiTest loads Zirrow.tvc into the reference host, loads a settings file and opens the host's
// settings dialog with the plug-in's page in it. The helpers act as a user would: clicks are
// WM_COMMAND notifications, a list selection is LB_SETCURSEL followed by the LBN_SELCHANGE
// that a real click would send. The modal editor is driven by ModalDriver: a WH_CBT hook
// catches its activation and runs the test's steps one after another, each later step from a
// thread timer inside the editor's own message loop, so that posted messages (a preview
// refresh) are handled in between. The last step must close the editor.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PluginFixture.h"
#include "host/SettingsDialog.h"
#include "host/Utf.h"

namespace refhost_test {

class ModalDriver {
 public:
  using Step = std::function<void(HWND dialog)>;

  // Installs the hook; the next dialog box activated on this thread gets the steps.
  explicit ModalDriver(std::vector<Step> steps) {
    state() = State{std::move(steps), nullptr, 0, 0};
    hook = SetWindowsHookExW(WH_CBT, &cbt, nullptr, GetCurrentThreadId());
  }
  ~ModalDriver() {
    if (hook) UnhookWindowsHookEx(hook);
  }
  ModalDriver(const ModalDriver&) = delete;
  ModalDriver& operator=(const ModalDriver&) = delete;

  int dialogsSeen() const { return state().seen; }
  size_t stepsRun() const { return state().next; }

 private:
  struct State {
    std::vector<Step> steps;
    HWND dialog;
    size_t next;
    int seen;
  };
  static State& state() {
    static State s;
    return s;
  }
  static void runNext() {
    State& s = state();
    if (s.next >= s.steps.size()) return;
    Step step = s.steps[s.next++];
    step(s.dialog);
    if (s.next < s.steps.size()) SetTimer(nullptr, 0, 1, &tick);
  }
  static void CALLBACK tick(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    runNext();
  }
  static LRESULT CALLBACK cbt(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
      HWND w = reinterpret_cast<HWND>(wParam);
      char cls[32] = {0};
      GetClassNameA(w, cls, sizeof cls);
      State& s = state();
      if (std::string(cls) == "#32770" && w != s.dialog &&
          !(GetWindowLongW(w, GWL_STYLE) & WS_CHILD)) {
        s.dialog = w;
        ++s.seen;
        runNext();
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  HHOOK hook = nullptr;
};

// A control's text, UTF-16 read and returned as UTF-8.
inline std::string textOf(HWND window) {
  wchar_t buf[4096] = {0};
  GetWindowTextW(window, buf, 4096);
  return refhost::utf16ToUtf8(buf);
}
inline std::string itemText(HWND dialog, int id) { return textOf(GetDlgItem(dialog, id)); }
inline void setItemText(HWND dialog, int id, const std::string& utf8) {
  // The edit box sends EN_CHANGE, as typing would.
  SetDlgItemTextW(dialog, id, refhost::utf8ToUtf16(utf8).c_str());
}
inline void clickIn(HWND dialog, int id) {
  // A check box toggles its state before it notifies, as a real click does.
  HWND c = GetDlgItem(dialog, id);
  LONG type = GetWindowLongW(c, GWL_STYLE) & BS_TYPEMASK;
  if (type == BS_AUTOCHECKBOX)
    CheckDlgButton(dialog, id, IsDlgButtonChecked(dialog, id) ? BST_UNCHECKED : BST_CHECKED);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(c));
}
inline void closeWith(HWND dialog, int id) { PostMessageW(dialog, WM_COMMAND, id, 0); }

// The settings file's stored (percent-encoded) value, or "<missing>".
inline std::string iniValue(const std::string& file, const char* section, const std::string& key) {
  char buf[4096] = {0};
  GetPrivateProfileStringA(section, key.c_str(), "<missing>", buf, sizeof buf, file.c_str());
  return buf;
}

class UiTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    refhost::resetRecorders();
    char temp[MAX_PATH] = {0};
    GetTempPathA(sizeof temp, temp);
    scratch = std::string(temp) + "zirrow-ui-" + std::to_string(GetCurrentProcessId()) + "-";
  }
  void TearDown() override {
    dialog.reset();
    for (const std::string& f : made) DeleteFileA(f.c_str());
  }

  std::string file(const std::string& name) {
    std::string p = scratch + name;
    DeleteFileA(p.c_str());
    made.push_back(p);
    return p;
  }

  // Loads the entries (and hotkey) as the live settings and opens the settings dialog.
  void openPage(const std::vector<Entry>& entries, int hotkeyKey = 0, int hotkeyMods = 0) {
    settingsPath = writeSettings("zirrow-ui-settings.ini", entries, hotkeyKey, hotkeyMods);
    made.push_back(settingsPath);
    load(settingsPath);
    dialog.reset(new refhost::SettingsDialog(host, settingsPath, "Zirrow"));
    std::string error;
    ASSERT_TRUE(dialog->open(&error)) << error;
    page = static_cast<HWND>(dialog->page());
    ASSERT_NE(page, nullptr);
  }

  std::vector<std::string> lines() {
    std::vector<std::string> out;
    HWND list = GetDlgItem(page, 1014);
    int n = int(SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      wchar_t buf[4096] = {0};
      SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf));
      out.push_back(refhost::utf16ToUtf8(buf));
    }
    return out;
  }
  int selected() { return int(SendDlgItemMessageW(page, 1014, LB_GETCURSEL, 0, 0)); }
  void select(int line) {
    SendDlgItemMessageW(page, 1014, LB_SETCURSEL, line, 0);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(1014, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, 1014)));
  }
  void click(int id) { clickIn(page, id); }
  // A menu command as the menu would deliver it after TrackPopupMenu.
  void menu(int id) { SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  bool enabled(int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
  // "remove edit up down" as 0/1 flags, e.g. "1101".
  std::string buttons() {
    std::string s;
    for (int id : {1015, 1004, 1016, 1017}) s += enabled(id) ? '1' : '0';
    return s;
  }
  bool checked(int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
  int changes() { return host.manager().tolvo().settingsChangedCount; }

  // The live settings as the plug-in saves them, read back from a fresh file.
  std::string live(const std::string& key) {
    std::string f = file("live.ini");
    host.saveSettings(f, "Live");
    return iniValue(f, "Live", key);
  }

  std::unique_ptr<refhost::SettingsDialog> dialog;
  HWND page = nullptr;
  std::string settingsPath, scratch;
  std::vector<std::string> made;
};

const std::vector<Entry> THREE = {
    {"One", "(a+)", "http://one/\\1", 0, 1},
    {"Two", "(b+)", "http://two/\\1", 0, 1},
    {"Three", "(c+)", "http://three/\\1", 1, 0},
};

}  // namespace refhost_test
