// ShellRecorder.h - the shell calls the binding makes, recorded in both builds, and a fixture
// that starts each test with an empty record, the start-up model and a null hostFolder.
//
// Natively the posix stand-in records them (os::stub). Under Wine the test program's own
// import table is patched, once, so that its ShellExecuteA and ShellExecuteW reach recorders:
// the real os_win32 code runs, and nothing is ever launched.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "binding/Launcher.h"
#include "engine/EngineFixture.h"
#include "os/os_posix.h"

namespace fakehost {

#if defined(_WIN32)
struct ShellCall {
  std::string file;  // UTF-8 (ShellExecuteW's text converted back)
  bool hasParams;
  std::string params;
  bool hasDir;
  std::string dir;  // in the ANSI code page
  int show;
  bool unicode;  // ShellExecuteW
};

std::vector<ShellCall>& shellCalls();
// Runs after each shell call is recorded, when set: a shell that pumps messages.
std::function<void()>& afterShellCall();
// Empties the record and the hook, patching the import table first if that has not been done.
void resetShellRecorder();
#else
using ShellCall = os::stub::ShellCall;
inline std::vector<ShellCall>& shellCalls() { return os::stub::shellCalls(); }
inline std::function<void()>& afterShellCall() { return os::stub::afterShellCall(); }
// Clears every recorder of the stand-in.
inline void resetShellRecorder() { os::stub::reset(); }
#endif

}  // namespace fakehost

// Starts every test from the start-up model with an empty shell recorder and a null
// hostFolder; afterwards the lists are released and hostFolder is null again.
class ShellTest : public EngineTest {
 protected:
  void SetUp() override {
    fakehost::resetShellRecorder();
    hostFolder.set(nullptr);
    EngineTest::SetUp();
  }
  void TearDown() override {
    hostFolder.set(nullptr);
    EngineTest::TearDown();
  }

  std::vector<fakehost::ShellCall>& shellCalls() { return fakehost::shellCalls(); }
};
