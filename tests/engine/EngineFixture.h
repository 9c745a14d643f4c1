// EngineFixture.h - a shell recorder that works in both builds, and a fixture that resets the
// model between tests.
//
// Shell opens are read through fakehost::shellCalls(): natively the posix stand-in's recorder
// (os::stub), under Wine a recorder put in place of os::shellExecute, so that nothing is ever
// really launched there.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Navigation.h"
#include "engine/Patterns.h"
#include "os/os.h"
#include "os/os_posix.h"

namespace fakehost {

#if defined(_WIN32)
struct ShellCall {
  std::string file;
  bool hasParams;
  std::string params;
  bool hasDir;
  std::string dir;
  int show;
  bool unicode;  // the call would go to ShellExecuteW
};

inline std::vector<ShellCall>& shellCalls() {
  static std::vector<ShellCall> calls;
  return calls;
}

inline void recordShellOpen(const char* file, const char* params, const char* dir, int show,
                            bool unicode) {
  shellCalls().push_back({file ? file : "", params != nullptr, params ? params : "", dir != nullptr,
                          dir ? dir : "", show, unicode});
}
#else
using ShellCall = os::stub::ShellCall;
inline std::vector<ShellCall>& shellCalls() { return os::stub::shellCalls(); }
#endif

// Clears the shell recorder (and, natively, every other recorder of the stand-in) and, under
// Wine, puts the recorder in place of the real shell.
inline void resetShellRecorder() {
#if defined(_WIN32)
  shellCalls().clear();
  setShellOpenFunction(&recordShellOpen);
#else
  os::stub::reset();
  setShellOpenFunction(nullptr);
#endif
}

// The model as it is at start-up: both lists empty, live 0/0/1/1, working 0/0/0/0, the
// default entry with null texts, icase 0 and encode 1; hostFolder null.
inline void resetNavigationModel() {
  releaseSettingsModel();
  liveSettings.hotkeyKey = 0;
  liveSettings.hotkeyModifiers = 0;
  liveSettings.navigateToDefault = 1;
  liveSettings.navigateAll = 1;
  workingSettings.hotkeyKey = 0;
  workingSettings.hotkeyModifiers = 0;
  workingSettings.navigateToDefault = 0;
  workingSettings.navigateAll = 0;
  PatternEntry blank;
  defaultEntry.copyFrom(blank);
  hostFolder.set(nullptr);
}

}  // namespace fakehost

// Starts every test from the start-up model with an empty shell recorder; afterwards the lists
// are released.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakehost::resetShellRecorder();
    fakehost::resetNavigationModel();
  }

  void TearDown() override { fakehost::resetNavigationModel(); }

  // Appends a new entry to the live list; returns it (the list owns it).
  PatternEntry* addLiveEntry(const char* match, const char* replace, int icase = 0, int encode = 1,
                             const char* name = "entry") {
    PatternEntry* entry = new PatternEntry(name, match, replace, icase, encode);
    liveSettings.entries.addItem(entry);
    return entry;
  }

  std::vector<fakehost::ShellCall>& shellCalls() { return fakehost::shellCalls(); }
};
