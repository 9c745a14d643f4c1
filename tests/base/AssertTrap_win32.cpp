// AssertTrap_win32.cpp - the trap under Windows: the real seam, with the process marked as being
// debugged and a vectored exception handler in the debugger's place.
#include "base/AssertTrap.h"

#include "os/WindowsSupport.h"

#include <winternl.h>

#include "base/Assert.h"

namespace {

std::vector<std::string>& recorded() {
  static std::vector<std::string> lines;
  return lines;
}

int& breakCount() {
  static int count;
  return count;
}

int& active() {
  static int count;
  return count;
}

void setBeingDebugged(bool on) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"  // mingw's inline fs: read of the TEB
  NtCurrentTeb()->ProcessEnvironmentBlock->BeingDebugged = on ? 1 : 0;
#pragma GCC diagnostic pop
}

LONG CALLBACK onException(EXCEPTION_POINTERS* e) {
  if (active() == 0) return EXCEPTION_CONTINUE_SEARCH;
  DWORD code = e->ExceptionRecord->ExceptionCode;
  if (code == EXCEPTION_BREAKPOINT) {  // resume after the int3, as a debugger would
    breakCount()++;
    if (*reinterpret_cast<unsigned char*>(e->ContextRecord->Eip) == 0xCC) e->ContextRecord->Eip++;
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  if (code == DBG_PRINTEXCEPTION_C) {  // OutputDebugStringA: record, then let it go on
    recorded().push_back(
        reinterpret_cast<const char*>(e->ExceptionRecord->ExceptionInformation[1]));
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

AssertTrap::AssertTrap() {
  g_inAssert = 0;
  static void* const handler = AddVectoredExceptionHandler(1, &onException);
  (void)handler;  // installed once, for the whole run; it acts only while a trap lives
  if (active()++ == 0) setBeingDebugged(true);
  recorded().clear();
  breakCount() = 0;
}

AssertTrap::~AssertTrap() {
  g_inAssert = 0;
  if (--active() == 0) setBeingDebugged(false);
}

std::vector<std::string> AssertTrap::debugLines() const { return recorded(); }

int AssertTrap::breaks() const { return breakCount(); }
