// HostWindows.h - how the reference host reaches <windows.h>.
//
// The host goes through the project's one gateway header when it is there, so that it sees the
// same WIN32_LEAN_AND_MEAN / NOMINMAX / _WIN32_WINNT settings as the plug-in. The lean set
// leaves out the shell, common-dialog and common-control declarations, which the host's
// recorders need, so they are included here explicitly.
#pragma once

#if __has_include("os/WindowsSupport.h")
#include "os/WindowsSupport.h"
#else
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
