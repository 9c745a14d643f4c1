// ZirrowConfigPage.cpp - the configuration-page service's codes, delegating to the model
// (Patterns), the persistence (Settings) and the installed page creator.
#include "binding/ZirrowConfigPage.h"

#include "binding/Settings.h"
#include "engine/Patterns.h"
#include "sdk/TolvoPlugin.h"

// Turns the host's numbered requests into calls on the model, the settings routines and two
// installable function pointers. dispatch unpacks the arguments and calls a virtual method, which
// forwards to the free function of the same name or to an installed pointer. These pointers and
// the current-page pointer are globals, so they are shared by all page objects.
ZirrowConfigPage* configPageInstance = nullptr;
os::WindowHandle configPageWindow = nullptr;

namespace {
PageCreator pageCreator = nullptr;
WindowCloser windowCloser = nullptr;
}  // namespace

PageCreator setPageCreator(PageCreator creator) {
  // The old pointer is read before it is overwritten, so a caller can put it back afterwards.
  PageCreator previous = pageCreator;
  pageCreator = creator;
  return previous;
}

WindowCloser setWindowCloser(WindowCloser closer) {
  WindowCloser previous = windowCloser;
  windowCloser = closer;
  return previous;
}

void closePluginWindows() {
  if (windowCloser) windowCloser();
}

ZirrowConfigPage::ZirrowConfigPage() { configPageInstance = this; }

ZirrowConfigPage::~ZirrowConfigPage() {
  // If a second page was made meanwhile, the pointer names that one and must survive the end of
  // this one.
  if (configPageInstance == this) configPageInstance = nullptr;
}

int ZirrowConfigPage::dispatch(int code, void* result, void** params, int count) {
  return guardedDispatch([&]() -> int {
    switch (code) {
      case GET_NAME:
        dispatchResult(result, getName());
        return 1;
      case CREATE_PAGE:
        dispatchResult(result, createPage(dispatchArg<os::WindowHandle>(params, count, 0)));
        return 1;
      case TAKE_WORKING_COPY:
        takeWorkingCopy();
        return 1;
      case COMMIT_WORKING_COPY:
        commitWorkingCopy();
        return 1;
      // The 1 only says that the code is known: a null file or section saves nothing and still
      // answers 1.
      case SAVE_SETTINGS:
        saveSettings(dispatchArg<const char*>(params, count, 0),
                     dispatchArg<const char*>(params, count, 1));
        return 1;
      case LOAD_SETTINGS:
        loadSettings(dispatchArg<const char*>(params, count, 0),
                     dispatchArg<const char*>(params, count, 1));
        return 1;
      case RELEASE_PAGE:
        releasePage(dispatchArg<int>(params, count, 0));
        return 1;
      default:
        return 0;
    }
  });
}

const char* ZirrowConfigPage::getName() { return "Zirrow"; }

os::WindowHandle ZirrowConfigPage::createPage(os::WindowHandle parent) {
  return pageCreator ? pageCreator(parent) : nullptr;
}

void ZirrowConfigPage::releasePage(int) {}

// The leading :: picks the free function; without it the method would call itself without end.
void ZirrowConfigPage::takeWorkingCopy() { ::takeWorkingCopy(); }

void ZirrowConfigPage::commitWorkingCopy() { ::commitWorkingCopy(); }

// A missing path or section is ignored: the private-profile functions would otherwise fall
// back on WIN.INI, which is not the plug-in's to read or write.
void ZirrowConfigPage::saveSettings(const char* file, const char* section, SettingsScope scope) {
  if (file && section) ::saveSettings(file, section, scope);
}

void ZirrowConfigPage::loadSettings(const char* file, const char* section, SettingsScope scope) {
  if (file && section) ::loadSettings(file, section, scope);
}
