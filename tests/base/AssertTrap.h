// AssertTrap.h - lets a test observe failed checks instead of ending the process.
//
// An AssertTrap plays an attached debugger for its lifetime: the assertion handler then breaks
// and returns, so the caller goes on after the failed check, and the test reads the reports that
// reached the debug output and counts the breaks.
//   native   (AssertTrap_posix.cpp) scripts the OS stand-in (debuggerPresent, debugLines,
//            debugBreaks);
//   Windows  (AssertTrap_win32.cpp) sets the process's "being debugged" flag, which the run-time
//            IsDebuggerPresent lookup reads, and installs a vectored exception handler that
//            resumes each DebugBreak and records each OutputDebugStringA text, so the real seam
//            is used.
#pragma once

#include <string>
#include <vector>

#include "base/Assert.h"

class AssertTrap {
 public:
  AssertTrap();
  ~AssertTrap();
  AssertTrap(const AssertTrap&) = delete;
  AssertTrap& operator=(const AssertTrap&) = delete;

  // Every text sent to the debug-string channel, one entry per call.
  std::vector<std::string> debugLines() const;
  int breaks() const;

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
};
