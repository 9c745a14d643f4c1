// Launcher.h - handing finished targets to the Windows shell: the one place where navigation
// has a side effect.
//
// The engine plans (engine/Navigation.h: planEntry, planNavigation); this unit opens what a
// plan says, through the OS seam, in hostFolder. The shell's answer is not examined.
#pragma once

#include <cstddef>

#include "base/String.h"
#include "engine/Navigation.h"
#include "engine/Patterns.h"

// The working folder of every launch: the host application's folder once the component has
// set it; null before that (and then no folder is passed to the shell).
extern String hostFolder;

constexpr int SHELL_SW_SHOWNORMAL = 1;

// Opens a finished target in the form classifyTarget chooses: a document whole, or a program
// with its arguments. The shell is called with no owner and no verb, hostFolder as the folder
// and SW_SHOWNORMAL. An empty or null result opens nothing. A target for which
// targetNeedsUnicodeShell is true goes to ShellExecuteW (file and parameters converted from
// UTF-8, hostFolder from the ANSI code page it was read in); every other one to ShellExecuteA
// with its bytes unchanged.
void openTarget(const char* result);

// Opens a plan: each entry's target that opens(), in the plan's order; each too long target
// sends one line to the debug output instead. The plan holds copies, so a settings change that
// arrives while the shell pumps messages changes nothing of it.
void openPlan(const NavigationPlan& plan);

// Navigates text[0, length) (already trimmed) with one entry: plans it and opens the plan.
// True when the expression compiled and matched the whole text, even if the target came out
// empty or too long and nothing was opened.
bool navigateEntry(const PatternEntry& entry, const char* text, size_t length);
bool navigateEntry(const PatternEntry& entry, const char* text);
