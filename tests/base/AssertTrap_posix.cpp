// AssertTrap_posix.cpp - the trap in the native build: the OS stand-in plays the debugger.
#include "base/AssertTrap.h"

#include "base/Assert.h"
#include "os/os_posix.h"

AssertTrap::AssertTrap() {
  g_inAssert = 0;
  os::stub::reset();
  os::stub::debuggerPresent() = true;
}

AssertTrap::~AssertTrap() {
  g_inAssert = 0;
  os::stub::reset();
}

std::vector<std::string> AssertTrap::debugLines() const { return os::stub::debugLines(); }

int AssertTrap::breaks() const { return os::stub::debugBreaks(); }
