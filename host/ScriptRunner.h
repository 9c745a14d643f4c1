// ScriptRunner.h - the line-based scripts that refhost plays against a loaded plug-in.
//
// One step per line; words are separated by spaces, a word in double quotes may hold spaces
// and the escapes \n \t \r \" \\ and \xHH; a '#' at the start of a word begins a comment.
//
//   history "first text" "older text"   the clipboard history, newest first; the bare word
//                                        null stands for an item without text; no words: empty
//   history-gen KIND SIZE                one item: the benchmark's text of that kind (prose-start,
//                                        prose-middle, prose-end, prose-absent, url-list,
//                                        email-list, long-url, base64) and size (bytes; K, M)
//   history-file PATH                    one item: the bytes of the file
//   hotkey                               WM_HOTKEY to the hidden window, pump, print the opens
//   popup                                modifyPopup on a fresh menu, print the item tree
//   popup A B                            modifyPopupFiltered(menu, A, B) instead
//   choose N                             menuCommand(N), print the opens
//   load PATH SECTION                    loadSettings (the INI's folder must exist)
//   save PATH SECTION                    saveSettings
//   settings PATH SECTION                the host's settings dialog with the plug-in's page,
//                                        until it is closed (OK / Apply save into PATH)
//   settings PATH SECTION tour FOLDER    the same, shown stage by stage for screenshots
//                                        (see SettingsDialog::runTour)
//   time-popup N                         modifyPopup N times, each timed alone
//                                        (QueryPerformanceCounter); prints the median and the
//                                        maximum in ms and the submenu's number of commands
//   time-hotkey N                        the same with WM_HOTKEY; prints how many targets one
//                                        press opened (the opens themselves are not printed)
//   about                                showAbout, print the message box
//   info                                 the component's name, GUID and version
//   answer box|menu|open|save VALUE      the scripted answer of MessageBoxA (a number),
//                                        TrackPopupMenu (an id), or the file choosers (a path;
//                                        "" cancels)
//   unload                               onUnloading, disconnectHost, FreeLibrary
//   echo TEXT                            prints TEXT
//
// A bad line (unknown step, wrong arguments, unterminated quote, a step after unload) stops the
// script with "line N: ..." and a failing result.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/PluginHost.h"
#include "host/Recorders.h"

namespace refhost {

struct ScriptWord {
  bool quoted;
  std::string text;
};

// Splits a line into words. False with a reason for an unterminated quote or a bad escape.
bool splitWords(const std::string& line, std::vector<ScriptWord>* words, std::string* error);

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

// Checks an INI path before it is handed to the plug-in: its folder must exist and, when the
// file exists, it must be a file that can be opened for reading (and for writing when
// forWrite). False with a one-line reason.
bool checkIniPath(const std::string& path, bool forWrite, std::string* error);

class ScriptRunner {
 public:
  using Printer = std::function<void(const std::string&)>;

  // Output goes to print (default: stdout with printf, flushed after each piece).
  explicit ScriptRunner(PluginHost& host, Printer print = Printer());

  // Runs one line (line numbers start at 1). False with "line N: ..." in *error.
  bool runLine(const std::string& line, int lineNumber, std::string* error);
  // Runs every line of the file until one fails. False with the failing line's message.
  bool runFile(std::FILE* file, std::string* error);

 private:
  void out(const std::string& text);
  void printNewShellCalls(size_t before);
  bool needPlugin(std::string* why);

  PluginHost& host;
  Printer print;
};

}  // namespace refhost
