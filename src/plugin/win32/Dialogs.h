// Dialogs.h - the Win32 pieces of the configuration page that its dialog procedure calls.
//
// The page window (ConfigPageWindow.cpp) opens the pattern editor (PatternEditorWindow.cpp),
// lets the user choose fragment files (FragmentChooser.cpp) and turns its hotkey edit box into
// a key-capturing box (HotkeyBoxWindow.cpp). All of them run on the host's UI thread.
#pragma once

#include "base/String.h"
#include "os/WindowsSupport.h"

// The plug-in's module handle, set by TVC_init: where the dialog templates live.
HINSTANCE pluginModule();

// Runs the pattern editor on editedEntry, modal, owned by owner. 1 for OK (editedEntry holds
// the dialog's values), 2 for Cancel, Escape or the close box; -1 when it could not open.
INT_PTR runPatternEditor(HWND owner);

// The file chooser of a fragment command: the open chooser (existing files only) for an
// import, the save chooser for an export, owned by owner. True with the chosen path; false
// when cancelled or failed. The name buffer is freed on both paths.
bool chooseFragmentFile(HWND owner, bool save, String& path);

// Makes the edit box a hotkey box: WM_SETHOTKEY shows a value (without notifying),
// WM_GETHOTKEY reads it back, and a key press stores the new value and sends EN_CHANGE to the
// parent. Text typing, pasting and the context menu are shut off.
void makeHotkeyBox(HWND edit);
// True while a hotkey box puts its own text up: the EN_CHANGE that the edit control sends
// then is not a change of the value and is to be ignored.
bool hotkeyBoxIsShowingValue();
