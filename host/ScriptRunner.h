// ScriptRunner.h - the line-based scripts that refhost plays against a loaded plug-in.
//
// One step per line; words are separated by spaces, a word in double quotes may hold spaces
// and the escapes \n \t \r \" \\ and \xHH; a '#' at the start of a word begins a comment.
// The steps are a table (scriptSteps): each with its name, its arguments, what it does and
// its handler. The general steps are in ScriptRunner.cpp, the benchmark's (history-gen,
// time-popup, time-hotkey) in BenchSteps.cpp; `refhost --help` prints the table (stepsHelp),
// and host/samples/demo.txt shows a script.
//
// A bad line (unknown step, wrong arguments, unterminated quote, a step after unload) stops the
// script with "line N: ..." and a failing result.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/PluginHost.h"
#include "host/Printing.h"
#include "host/Recorders.h"

namespace refhost {

struct ScriptWord {
  bool quoted;
  std::string text;
};

// Splits a line into words. False with a reason for an unterminated quote or a bad escape.
bool splitWords(const std::string& line, std::vector<ScriptWord>* words, std::string* error);

// Checks an INI path before it is handed to the plug-in: its folder must exist and, when the
// file exists, it must be a file that can be opened for reading (and for writing when
// forWrite). False with a one-line reason.
bool checkIniPath(const std::string& path, bool forWrite, std::string* error);

// Parses a whole decimal (or 0x hexadecimal) 32-bit number; false for anything else.
bool parseInt(const std::string& text, int* value);

struct ScriptStep;

// What a step's handler works with: the host, the line and its words, and where output and a
// failure's reason go.
struct StepCall {
  PluginHost& host;
  const std::string& line;               // the whole line as written
  const std::vector<ScriptWord>& words;  // words[0] is the step's name
  const ScriptStep& step;
  const std::function<void(const std::string&)>& print;
  std::string why;  // the reason, when the handler answers false

  size_t args() const { return words.size() - 1; }
  // Argument i (from 1).
  const std::string& arg(size_t i) const { return words[i].text; }
  void out(const std::string& text) const { print(text); }
  // Answers false with reason.
  bool fail(const std::string& reason);
  // Answers false with "usage: " and the step's usage line.
  bool usage();
  // False with "the plug-in is unloaded" once it is; the steps that talk to the plug-in ask it
  // after their arguments are checked.
  bool pluginLoaded();
  // Prints the shell calls recorded from index before on, or "(nothing opened)".
  void printNewShellCalls(size_t before) const;
};

// One step of the script language.
struct ScriptStep {
  const char* name;
  const char* arguments;  // the usage line after the name ("PATH SECTION"; "" for none)
  const char* help;       // what it does; lines after the first are indented under it
  int minArgs, maxArgs;   // the number of arguments it takes (maxArgs -1: any number)
  bool (*run)(StepCall& call);
};

// Every step: the general ones, then the benchmark's.
const std::vector<ScriptStep>& scriptSteps();
// The benchmark's steps (BenchSteps.cpp).
std::vector<ScriptStep> benchmarkSteps();
// "NAME ARGUMENTS", as the usage message and the help show it.
std::string usageLine(const ScriptStep& step);
// Every step's usage line and help, for --help.
std::string stepsHelp();

class ScriptRunner {
 public:
  using Printer = std::function<void(const std::string&)>;

  // Output goes to print (default: printOut, stdout flushed after each piece).
  explicit ScriptRunner(PluginHost& host, Printer print = Printer());

  // Runs one line (line numbers start at 1). False with "line N: ..." in *error.
  bool runLine(const std::string& line, int lineNumber, std::string* error);
  // Runs every line of the file until one fails. False with the failing line's message.
  bool runFile(std::FILE* file, std::string* error);

 private:
  PluginHost& host;
  Printer print;
};

}  // namespace refhost
