// WideText.h - UTF-8 texts into and out of the dialogs' UTF-16 controls.
//
// Every conversion goes through EncodedStr and the host's 'u-16' converter, as the rest of the
// plug-in's texts do. A text that does not convert (no converter, or an empty text) shows as
// empty.
#pragma once

#include "base/String.h"
#include "os/WindowsSupport.h"

// Sets the text of control id of dialog to text, converted to UTF-16.
void setWideText(HWND dialog, int id, const String& text);
// Sets the text of a window (a control or a button) to text, converted to UTF-16.
void setWindowWideText(HWND window, const String& text);
// Adds text, converted to UTF-16, as a new line at the end of a list box.
void addWideListLine(HWND list, const String& text);
// Shows a message box owned by owner with text and caption, converted to UTF-16, and returns
// its answer (IDYES, IDNO, ...).
int wideMessageBox(HWND owner, const String& text, const String& caption, UINT style);
// Reads a zero-terminated UTF-16 text into a UTF-8 String (null when there is no converter).
void readWideText(const wchar_t* text, String& into);
