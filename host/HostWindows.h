// HostWindows.h - how the reference host reaches <windows.h>.
//
// The host goes through the project's one gateway header, so that it sees the same
// WIN32_LEAN_AND_MEAN / NOMINMAX / _WIN32_WINNT settings as the plug-in. The lean set
// leaves out the shell, common-dialog and common-control declarations, which the host's
// recorders need, so they are included here explicitly.
#pragma once

#include "os/WindowsSupport.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
