// AssertTrap.h - lets a test observe failed checks instead of ending the process.
//
// An AssertTrap plays an attached debugger for its lifetime: the assertion handler then breaks
// and returns, so the caller goes on after the failed check, and the test reads the reports that
// reached the debug output and counts the breaks.
//   native   scripts the OS stand-in (debuggerPresent, debugLines, debugBreaks);
//   Windows  sets the process's "being debugged" flag, which the run-time IsDebuggerPresent
//            lookup reads, and installs a vectored exception handler that resumes each
//            DebugBreak and records each OutputDebugStringA text, so the real seam is used.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Assert.h"

#if defined(_WIN32)
#include "os/WindowsSupport.h"

#include <winternl.h>
#else
#include "os/os.h"
#endif

class AssertTrap {
 public:
  AssertTrap() {
    g_inAssert = 0;
#if defined(_WIN32)
    static void* const handler = AddVectoredExceptionHandler(1, &AssertTrap::onException);
    (void)handler;  // installed once, for the whole run; it acts only while a trap lives
    if (active()++ == 0) setBeingDebugged(true);
    recorded().clear();
    breakCount() = 0;
#else
    os::stub::reset();
    os::stub::debuggerPresent() = true;
#endif
  }
  ~AssertTrap() {
    g_inAssert = 0;
#if defined(_WIN32)
    if (--active() == 0) setBeingDebugged(false);
#else
    os::stub::reset();
#endif
  }
  AssertTrap(const AssertTrap&) = delete;
  AssertTrap& operator=(const AssertTrap&) = delete;

  // Every text sent to the debug-string channel, one entry per call.
  std::vector<std::string> debugLines() const {
#if defined(_WIN32)
    return recorded();
#else
    return os::stub::debugLines();
#endif
  }
  int breaks() const {
#if defined(_WIN32)
    return breakCount();
#else
    return os::stub::debugBreaks();
#endif
  }

  // The assertion reports sent so far, in order.
  std::vector<std::string> reports() const {
    std::vector<std::string> result;
    for (const std::string& line : debugLines()) {
      if (line.find("Expression: ") != std::string::npos) result.push_back(line);
    }
    return result;
  }
  // The "Expression: " line of each report, without the label.
  std::vector<std::string> expressions() const {
    std::vector<std::string> result;
    for (const std::string& report : reports()) {
      size_t at = report.find("Expression: ") + 12;
      result.push_back(report.substr(at, report.find('\n', at) - at));
    }
    return result;
  }
  // The quoted message line of each report, or "" for a report without one.
  std::vector<std::string> messages() const {
    std::vector<std::string> result;
    for (const std::string& report : reports()) {
      bool quoted = !report.empty() && report[0] == '"';
      result.push_back(quoted ? report.substr(1, report.find("\"\n", 1) - 1) : "");
    }
    return result;
  }

 private:
#if defined(_WIN32)
  static std::vector<std::string>& recorded() {
    static std::vector<std::string> lines;
    return lines;
  }
  static int& breakCount() {
    static int count;
    return count;
  }
  static int& active() {
    static int count;
    return count;
  }
  static void setBeingDebugged(bool on) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"  // mingw's inline fs: read of the TEB
    NtCurrentTeb()->ProcessEnvironmentBlock->BeingDebugged = on ? 1 : 0;
#pragma GCC diagnostic pop
  }
  static LONG CALLBACK onException(EXCEPTION_POINTERS* e) {
    if (active() == 0) return EXCEPTION_CONTINUE_SEARCH;
    DWORD code = e->ExceptionRecord->ExceptionCode;
    if (code == EXCEPTION_BREAKPOINT) {  // resume after the int3, as a debugger would
      breakCount()++;
      if (*reinterpret_cast<unsigned char*>(e->ContextRecord->Eip) == 0xCC) e->ContextRecord->Eip++;
      return EXCEPTION_CONTINUE_EXECUTION;
    }
    if (code == DBG_PRINTEXCEPTION_C) {  // OutputDebugStringA: record, then let it go on
      recorded().push_back(reinterpret_cast<const char*>(e->ExceptionRecord->ExceptionInformation[1]));
    }
    return EXCEPTION_CONTINUE_SEARCH;
  }
#endif
};
