// WindowsSupport.h - the one gateway to <windows.h> for the Win32 side of the seam.
//
// Every Win32 source includes this header instead of <windows.h>, so the configuration below is
// the same everywhere. WIN32_LEAN_AND_MEAN leaves out rarely used headers (and winsock's
// clashes), NOMINMAX keeps the min/max macros away from std::min and std::max, and _WIN32_WINNT
// is pinned because mingw-w64 defaults it to an old Windows version, hiding declarations that
// every supported system has.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0601  // Windows 7

#include <windows.h>
