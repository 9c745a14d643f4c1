// EditorState.h - the process-wide state of the pattern editor that other units read.
//
// The editor dialog (win32 layer) fills these while it is open; the clipboard monitor reads
// editorWindow to send the open editor its preview refresh. At most one editor exists at a time.
#pragma once

#include "binding/ZirrowClipboardMonitor.h"  // editorWindow, WM_REFRESHPREVIEW
#include "engine/Patterns.h"

// The one record the editor shows and fills: null texts, icase 0 and encode 1 at start-up.
extern PatternEntry editedEntry;
// 1 only while the editor is open for the default entry.
extern int editingDefault;
// The open editor's window (editorWindow) is declared with the clipboard monitor, which posts
// it WM_REFRESHPREVIEW.
// 1 while the editor fills its controls in WM_INITDIALOG, so that its change handlers leave
// editedEntry alone meanwhile.
extern int editorInitialising;
