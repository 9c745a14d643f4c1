// SettingsDialog.h - the reference host's settings dialog, which hosts the plug-in's page.
//
// As Tolvo does: open() takes the working copy (page code 30), makes a top-level window and
// has the plug-in create its page in it (code 20). OK commits (40), saves (50) and closes;
// Apply commits and saves; Cancel (and the close box) takes the working copy again, dropping
// the page's changes, and closes. The page window is destroyed with the dialog.
//
//   refhost::SettingsDialog dialog(host, "C:\\tolvo.ini", "Zirrow");
//   if (dialog.open(&error)) dialog.runModal();   // or drive dialog.page() with messages
#pragma once

#include <string>

#include "host/PluginHost.h"

namespace refhost {

class SettingsDialog {
 public:
  enum Result { OPEN = 0, CLOSED_OK = 1, CLOSED_CANCEL = 2 };
  static constexpr int ID_APPLY = 12321;

  SettingsDialog(PluginHost& host, std::string iniPath, std::string section);
  ~SettingsDialog();  // closes without committing, as Cancel does
  SettingsDialog(const SettingsDialog&) = delete;
  SettingsDialog& operator=(const SettingsDialog&) = delete;

  // Takes the working copy and shows the dialog with the page. False with a reason when the
  // window or the page cannot be made.
  bool open(std::string* error);
  // Pumps messages (with dialog navigation) until the dialog is closed; returns the result.
  Result runModal();

  // Shows the dialog in three stages for screenshots: the page, the Add menu (shown for
  // real), the editor on the first entry. For stage N it creates FOLDER/ready-N and waits
  // until FOLDER/done-N exists; then it moves on, and at the end cancels the dialog.
  void runTour(const std::string& folder);

  void ok();      // commit, save, close
  void apply();   // commit, save
  void cancel();  // take the working copy again, close

  void* window() const { return frame; }
  void* page() const { return pageWindow; }
  Result result() const { return closedWith; }
  int applies() const { return applyCount; }

 private:
  static intptr_t __stdcall frameProc(void* window, unsigned msg, uintptr_t wParam,
                                      intptr_t lParam);
  void close(Result result);

  PluginHost& host;
  std::string iniPath, section;
  void* frame = nullptr;
  void* pageWindow = nullptr;
  Result closedWith = OPEN;
  int applyCount = 0;
};

}  // namespace refhost
