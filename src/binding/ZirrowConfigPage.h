// ZirrowConfigPage.h - the configuration-page service: the plug-in's page in the host's
// settings dialog, and the host's door to the working copy and to the settings file.
//
// Codes 10 to 70 (getName, createPage, takeWorkingCopy, commitWorkingCopy, saveSettings,
// loadSettings, releasePage); any other code answers 0. The page window itself is Win32 code:
// the win32 layer installs the function that creates it (setPageCreator), and createPage
// answers null while none is installed, as in the native build.
#pragma once

#include "engine/SettingsCodec.h"
#include "framework/Dispatch.h"
#include "os/os.h"

// Creates the page window as a child of parent; null when that fails.
using PageCreator = os::WindowHandle (*)(os::WindowHandle parent);

// Installs the page creator (null removes it); returns the previous one.
PageCreator setPageCreator(PageCreator creator);

// The page window from its WM_INITDIALOG to its WM_DESTROY; null otherwise.
extern os::WindowHandle configPageWindow;

// Closes the plug-in's windows that are still open (the pattern editor ended with Cancel, the
// page window destroyed), so that none outlives the library. Installed by the win32 layer as
// the page creator is; without one (the native build) closePluginWindows does nothing.
using WindowCloser = void (*)();
// Installs the closer (null removes it); returns the previous one.
WindowCloser setWindowCloser(WindowCloser closer);
// Runs the installed closer, if any. The teardown calls it before it unregisters the hotkey,
// since the page's WM_DESTROY registers the hotkey again.
void closePluginWindows();

class ZirrowConfigPage : public DispatchInterface {
 public:
  enum {
    GET_NAME = 10,
    CREATE_PAGE = 20,
    TAKE_WORKING_COPY = 30,
    COMMIT_WORKING_COPY = 40,
    SAVE_SETTINGS = 50,
    LOAD_SETTINGS = 60,
    RELEASE_PAGE = 70,
  };

  // Sets configPageInstance to this page.
  ZirrowConfigPage();
  // Clears configPageInstance when it is this page.
  ~ZirrowConfigPage() override;
  ZirrowConfigPage(const ZirrowConfigPage&) = delete;
  ZirrowConfigPage& operator=(const ZirrowConfigPage&) = delete;

  int dispatch(int code, void* result, void** params, int count) override;

  // "Zirrow", the page's title in the host's settings dialog.
  virtual const char* getName();
  // The new page window (child of parent), or null when it cannot be made.
  virtual os::WindowHandle createPage(os::WindowHandle parent);
  // Nothing to release: the page window belongs to the host's dialog.
  virtual void releasePage(int value);
  // workingSettings := liveSettings (the list entry by entry, and the four integers).
  virtual void takeWorkingCopy();
  // liveSettings := workingSettings; nothing is saved or re-registered.
  virtual void commitWorkingCopy();
  // The live settings and the default entry into the section of the INI file. A null file
  // or section does nothing (as for loadSettings).
  virtual void saveSettings(const char* file, const char* section,
                            SettingsScope scope = SettingsScope::WHOLE);
  // The section of the INI file into the live settings and the default entry.
  virtual void loadSettings(const char* file, const char* section,
                            SettingsScope scope = SettingsScope::WHOLE);
};

// The one page object while it exists (the fragment commands reach its save and load through
// it); null before it is made and after it is destroyed.
extern ZirrowConfigPage* configPageInstance;
