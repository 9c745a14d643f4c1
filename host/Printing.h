// Printing.h - how the reference host prints texts and the calls its recorders caught: the
// script runner's output, refhost's and the interactive host's console lines.
#pragma once

#include <string>

#include "host/Recorders.h"

namespace refhost {

// Writes text to stdout as it is and flushes, so that the lines interleave with the plug-in's
// debug output in the order they happened.
void printOut(const std::string& text);

// A text in double quotes with the bytes 0-31 and 127 written as \n, \r, \t or \xHH and
// everything else (backslashes and UTF-8 included) as it is.
std::string showText(const std::string& text);

// One recorded shell call on one line:
//   open  document "http://x/?q=a"  dir="C:\Tolvo\"
//   run  program "notepad"  args "C:\a.txt"  dir="C:\Tolvo\"
// with "  verb=..." and "  show=N" added when the verb is set or the show mode is not 1.
std::string describeShellCall(const ShellCall& call);

// A recorded message box: a head line, then the text line by line behind "  | ".
std::string describeMessageBox(const MessageBoxCall& box);

}  // namespace refhost
