// Assert.cpp - the framework assertion handler and the debug-string channel.
//
// A failed check is reported to the debug output, then either breaks into an attached debugger
// or shows a task-modal OK/Cancel box: OK ends the process with exit code 0, Cancel breaks.
// While a failure is handled, g_inAssert is set and the local atom "BYPASS_DEACTIVATE_MGR"
// exists; the host uses that atom to keep its deactivation handling out of the way of the box.
#include "base/Assert.h"

#include <cstdint>

#include "base/Format.h"
#include "os/os.h"

int g_inAssert = 0;

namespace {

constexpr unsigned ASSERT_BOX_FLAGS = 0x2001;  // MB_OKCANCEL | MB_TASKMODAL, no icon
constexpr int IDCANCEL_ANSWER = 2;
// wsprintf writes at most 1024 bytes, terminator included; the report is cut the same way in
// every build.
constexpr int WSPRINTF_LIMIT = 1024;

void handleFailure(const char* report) {
  outputDebugText(report);
  if (g_inAssert) os::debugBreak();  // a failure while the box of another one is up

  g_inAssert = 1;
  uint16_t atom = os::addAtom("BYPASS_DEACTIVATE_MGR");
  if (isDebuggerAttached()) {
    os::debugBreak();
  } else {
    int answer = os::messageBox(nullptr, report, "Assertion failed", ASSERT_BOX_FLAGS);
    if (answer == IDCANCEL_ANSWER) {
      os::debugBreak();
    } else {
      os::exitProcess(0);
    }
  }
  os::deleteAtom(atom);
  g_inAssert = 0;
}

}  // namespace

void assertFailed(const char* expression, const char* file, int line) {
  char report[4096];
  formatBoundedArgs(report, WSPRINTF_LIMIT, "Expression: %s\nFile: %s\nLine: %d\n", expression,
                    file, line);
  handleFailure(report);
}

void assertFailedMsg(const char* message, const char* expression, const char* file, int line) {
  char report[4096];
  formatBoundedArgs(report, WSPRINTF_LIMIT, "\"%s\"\nExpression: %s\nFile: %s\nLine: %d\n", message,
                    expression ? expression : "", file, line);
  handleFailure(report);
}

bool isDebuggerAttached() { return os::isDebuggerPresent(); }

void outputDebugText(const char* text) {
  if (!text || !*text) return;
  os::outputDebugString(text);
  const char* last = text;
  while (last[1]) ++last;
  if (*last != '\n') os::outputDebugString("\n");
}
