// ExitSignal.h - lets the OS stand-in's exit signal through the plug-in's dispatch guard.
//
// Natively os::exitProcess throws os::stub::ExitCalled; guardedDispatch would turn it into the
// answer 0 like any other exception, and a failed check inside a dispatch call would go
// unnoticed. A PassExitSignal installs, for its lifetime, a dispatch-exception handler that
// rethrows that signal (and only that), so the test sees the exit. Under Wine a process exit is
// real and the handler is never reached.
#pragma once

#include "os/os_posix.h"
#include "sdk/TolvoPlugin.h"

// The handler: rethrows the exit signal, lets every other exception be swallowed.
inline void passExitSignal() {
#if !defined(_WIN32)
  try {
    throw;
  } catch (const os::stub::ExitCalled&) {
    throw;
  } catch (...) {
  }
#endif
}

class PassExitSignal {
 public:
  PassExitSignal() : previous(setDispatchExceptionHandler(&passExitSignal)) {}
  ~PassExitSignal() { setDispatchExceptionHandler(previous); }
  PassExitSignal(const PassExitSignal&) = delete;
  PassExitSignal& operator=(const PassExitSignal&) = delete;

 private:
  DispatchExceptionHandler previous;
};
