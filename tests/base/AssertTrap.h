// AssertTrap.h - lets a test observe failed checks instead of ending the process.
//
// An AssertTrap plays an attached debugger: the assertion handler then breaks (the stand-in only
// counts the break) and returns, so the caller goes on after the failed check and the test can
// read the reports that reached the debug output. On the native build this scripts the OS
// stand-in; the Windows build has no stand-in, and tests that need one skip there.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Assert.h"
#include "os/os.h"

#if defined(_WIN32)
#define ZIRROW_HAS_ASSERT_TRAP 0
#else
#define ZIRROW_HAS_ASSERT_TRAP 1
#endif

// In a test body: skips the test where failed checks cannot be observed safely (under Wine the
// real handler would show a blocking box, or break with no debugger and kill the process).
#define REQUIRE_ASSERT_TRAP()                                                              \
  do {                                                                                     \
    if (!ZIRROW_HAS_ASSERT_TRAP)                                                           \
      GTEST_SKIP() << "failed checks show a real box or break without a debugger here; " \
                      "assertion paths are tested on the native build";                    \
  } while (0)

#if ZIRROW_HAS_ASSERT_TRAP
class AssertTrap {
 public:
  AssertTrap() {
    os::stub::reset();
    g_inAssert = 0;
    os::stub::debuggerPresent() = true;
  }
  ~AssertTrap() {
    os::stub::reset();
    g_inAssert = 0;
  }
  AssertTrap(const AssertTrap&) = delete;
  AssertTrap& operator=(const AssertTrap&) = delete;

  // The assertion reports sent so far, in order.
  std::vector<std::string> reports() const {
    std::vector<std::string> result;
    for (const std::string& line : os::stub::debugLines()) {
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
  int breaks() const { return os::stub::debugBreaks(); }
};
#else
// Same shape, so that test bodies compile; REQUIRE_ASSERT_TRAP skips before one is used.
class AssertTrap {
 public:
  std::vector<std::string> reports() const { return {}; }
  std::vector<std::string> expressions() const { return {}; }
  std::vector<std::string> messages() const { return {}; }
  int breaks() const { return 0; }
};
#endif
