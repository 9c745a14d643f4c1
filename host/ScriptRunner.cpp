// ScriptRunner.cpp - parsing script lines, the table of the general steps, and running a line.
#include "host/ScriptRunner.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "base/Hex.h"
#include "host/DispatchCodes.h"
#include "host/HostWindows.h"
#include "host/PopupMenu.h"
#include "host/SettingsDialog.h"

namespace refhost {

namespace {

// Runs scripts against the plug-in host, one step per line. runFile reads the lines and hands them
// to runLine, which splits them with splitWords, finds the step in the table, checks its argument
// count and calls its handler with a StepCall. A handler prints through that call and, on failure,
// leaves the reason in why; runLine puts the line number before it and runFile stops there.
// Handlers that report what the plug-in did compare the process-wide recorders() before and after
// the action.
std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// --- the general steps ---------------------------------------------------------------------

bool runEcho(StepCall& call) {
  // The rest of the line as written, up to a comment.
  const std::string& line = call.line;
  // Uses the raw line because the split words have lost their spacing and quotes. Only blanks can
  // precede the step's name, so find hits the name itself. One separator is dropped after it, so
  // further leading blanks are printed. The line has already passed splitWords, so an open quote
  // or unknown escape in a quoted word fails before this runs.
  size_t start = line.find("echo") + 4;
  if (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  std::string text = line.substr(start);
  // A '#' counts only at the start of a word, as in splitWords: "a#b # c" prints "a#b" once the
  // trailing blank is trimmed.
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '#' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t')) {
      text.resize(i);
      break;
    }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.pop_back();
  call.out(text + "\n");
  return true;
}

bool runHistory(StepCall& call) {
  std::vector<TolvoApi::Item> items;
  for (size_t i = 1; i < call.words.size(); ++i) {
    // Only the bare word makes an item without text; "null" in quotes is an item with those four
    // letters.
    bool isNull = !call.words[i].quoted && call.words[i].text == "null";
    items.push_back({isNull, isNull ? std::string() : call.words[i].text});
  }
  call.host.manager().tolvo().setHistory(items);
  call.out("> history: " + std::to_string(items.size()) + (items.size() == 1 ? " item" : " items"));
  if (!items.empty())
    call.out(", newest " + (items[0].isNull ? std::string("null") : showText(items[0].text)));
  call.out("\n");
  return true;
}

bool runHistoryFile(StepCall& call) {
  std::string path = toWindowsPath(call.arg(1));
  // Binary mode keeps line breaks and zero bytes as they are in the file.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return call.fail("cannot read " + path);
  std::string text;
  char buffer[65536];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  std::fclose(file);
  // Taken now because text is moved into the item below and its size can't be relied on
  // afterwards.
  const size_t bytes = text.size();
  std::vector<TolvoApi::Item> items;
  items.push_back({false, std::move(text)});
  call.host.manager().tolvo().setHistory(std::move(items));
  call.out("> history-file: 1 item, newest " + path + " of " + std::to_string(bytes) + " bytes\n");
  return true;
}

bool runAnswer(StepCall& call) {
  const std::string& what = call.arg(1);
  const std::string& value = call.arg(2);
  int number = 0;
  if (what == "box" || what == "menu") {
    if (!parseInt(value, &number)) return call.fail("answer " + what + " needs a number");
    (what == "box" ? recorders().messageBoxAnswer : recorders().trackPopupAnswer) = number;
  } else if (what == "open") {
    recorders().openFileAnswer = toWindowsPath(value);
  } else if (what == "save") {
    recorders().saveFileAnswer = toWindowsPath(value);
  } else {
    return call.usage();
  }
  return true;
}

bool runHotkey(StepCall& call) {
  if (!call.pluginLoaded()) return false;
  // The index where this step's records begin; it must be taken before the plug-in is called, or
  // its opens would be missed. runChoose and runAbout do the same.
  size_t before = recorders().shellCalls.size();
  call.out("> hotkey: WM_HOTKEY to the ZIRROWCLASS window\n");
  if (!call.host.postHotkey())
    return call.fail("the plug-in has no ZIRROWCLASS window (are its settings loaded?)");
  call.printNewShellCalls(before);
  return true;
}

bool runPopup(StepCall& call) {
  // The table allows 0 to 2 arguments, so a lone A has to be refused here.
  if (call.args() == 1) return call.usage();
  if (!call.pluginLoaded()) return false;
  PopupMenu menu;
  if (call.args() == 0) {
    call.out("> popup: modifyPopup\n");
    call.host.modifyPopup(&menu);
  } else {
    int a = 0, b = 0;
    if (!parseInt(call.arg(1), &a) || !parseInt(call.arg(2), &b))
      return call.fail("popup A B needs two numbers");
    call.out("> popup: modifyPopupFiltered(" + call.arg(1) + ", " + call.arg(2) + ")\n");
    call.host.modifyPopupFiltered(&menu, a, b);
  }
  std::string tree = menu.describe(1);
  call.out(tree.empty() ? "  (nothing added)\n" : tree);
  return true;
}

bool runChoose(StepCall& call) {
  int id = 0;
  if (!parseInt(call.arg(1), &id)) return call.fail("usage: choose N (a menu item id)");
  if (!call.pluginLoaded()) return false;
  size_t before = recorders().shellCalls.size();
  call.out("> choose: menuCommand(" + std::to_string(id) + ")\n");
  call.host.menuCommand(id);
  call.printNewShellCalls(before);
  return true;
}

bool runLoadOrSave(StepCall& call) {
  // The table gives load and save the same handler, and the step's name decides. Loading asks
  // checkIniPath for read access only, saving for write access too.
  const bool load = std::string(call.step.name) == "load";
  if (!call.pluginLoaded()) return false;
  std::string path = toWindowsPath(call.arg(1));
  if (!checkIniPath(path, !load, &call.why)) return false;
  if (load) {
    call.host.loadSettings(path, call.arg(2));
    call.out("> load: settings read from " + path + " [" + call.arg(2) + "]\n");
  } else {
    call.host.saveSettings(path, call.arg(2));
    call.out("> save: settings written to " + path + " [" + call.arg(2) + "]\n");
  }
  return true;
}

bool runSettings(StepCall& call) {
  // The table allows 2 to 4 arguments, but only 2 or 4 make sense: a fourth is the tour's folder
  // and needs the word "tour" before it.
  const bool tour = call.args() == 4;
  if (call.args() == 3 || (tour && call.arg(3) != "tour")) return call.usage();
  if (!call.pluginLoaded()) return false;
  std::string path = toWindowsPath(call.arg(1));
  // Write access is checked before the dialog opens, because OK and Apply save into this file.
  if (!checkIniPath(path, true, &call.why)) return false;
  SettingsDialog dialog(call.host, path, call.arg(2));
  if (!dialog.open(&call.why)) return false;
  call.out("> settings: the settings dialog with the page\n");
  if (tour)
    dialog.runTour(toWindowsPath(call.arg(4)));
  else
    dialog.runModal();
  call.out(std::string("  closed with ") +
           (dialog.result() == SettingsDialog::CLOSED_OK ? "OK" : "Cancel") + ", " +
           std::to_string(dialog.applies()) + " saves\n");
  return true;
}

bool runAbout(StepCall& call) {
  if (!call.pluginLoaded()) return false;
  size_t before = recorders().boxes.size();
  call.out("> about\n");
  call.host.showAbout();
  const auto& boxes = recorders().boxes;
  if (boxes.size() == before) call.out("  (no message box)\n");
  for (size_t i = before; i < boxes.size(); ++i) call.out("  " + describeMessageBox(boxes[i]));
  return true;
}

bool runInfo(StepCall& call) {
  if (!call.pluginLoaded()) return false;
  PluginHost& host = call.host;
  // The plug-in may answer null for its name or version, and a std::string must not be built from
  // null, hence the "" in the output below.
  const char* name = hostCall<const char*>(host.component(), ComponentCode::GET_NAME);
  TvGuid guid = hostCall<TvGuid>(host.component(), ComponentCode::GET_GUID);
  const char* version =
      hostCall<const char*>(host.componentService(), ComponentServiceCode::GET_VERSION_STRING);
  call.out("> info: component " + showText(name ? name : "") + "  version " +
           showText(version ? version : "") + "  guid " + guidToString(guid) + "\n");
  return true;
}

// Steps that ask pluginLoaded are refused after this; history, history-file, answer and echo do
// not ask it.
bool runUnload(StepCall& call) {
  if (!call.pluginLoaded()) return false;
  call.host.stop();
  call.out("> unload: onUnloading, disconnectHost, FreeLibrary\n");
  return true;
}

// runLine checks the two counts before it calls the handler, and StepCall::arg does not check its
// index. A handler may therefore read arguments up to the minimum freely, but has to test args()
// before it reads an optional one.
const ScriptStep GENERAL_STEPS[] = {
    {"history", "[TEXT...]",
     "the clipboard history, newest first; the bare word null stands for an item without\n"
     "text; no words: empty",
     0, -1, &runHistory},
    {"history-file", "PATH", "one item: the bytes of the file", 1, 1, &runHistoryFile},
    {"hotkey", "", "WM_HOTKEY to the hidden window, pump, print the opens", 0, 0, &runHotkey},
    {"popup", "[A B]",
     "modifyPopup on a fresh menu, print the item tree; with A B modifyPopupFiltered(menu, A, B)",
     0, 2, &runPopup},
    {"choose", "N", "menuCommand(N), print the opens", 1, 1, &runChoose},
    {"load", "PATH SECTION", "loadSettings (the INI's folder must exist)", 2, 2, &runLoadOrSave},
    {"save", "PATH SECTION", "saveSettings", 2, 2, &runLoadOrSave},
    {"settings", "PATH SECTION [tour FOLDER]",
     "the host's settings dialog with the plug-in's page, until it is closed (OK / Apply save\n"
     "into PATH); with tour FOLDER shown stage by stage for screenshots (SettingsTour.cpp)",
     2, 4, &runSettings},
    {"about", "", "showAbout, print the message box", 0, 0, &runAbout},
    {"info", "", "the component's name, GUID and version", 0, 0, &runInfo},
    {"answer", "box|menu|open|save VALUE",
     "the scripted answer of MessageBoxA (a number), TrackPopupMenu (an id), or the file\n"
     "choosers (a path; \"\" cancels)",
     2, 2, &runAnswer},
    {"unload", "", "onUnloading, disconnectHost, FreeLibrary", 0, 0, &runUnload},
    {"echo", "TEXT", "prints TEXT (the rest of the line as written)", 0, -1, &runEcho},
};

}  // namespace

// Base 0 lets the prefix choose the base: "0x1F" gives 31, "31" gives 31 and "010" gives 8. *value
// is written only on success.
bool parseInt(const std::string& text, int* value) {
  if (text.empty()) return false;
  // strtol sets errno on overflow but does not clear it, so an old ERANGE would reject a good
  // number.
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 0);
  // A character left over rejects "12a". Where long has 32 bits, overflow shows only as ERANGE;
  // the range comparisons matter where it is wider.
  if (*end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  *value = int(v);
  return true;
}

// Goes through the line once, with i at the next unread character. On failure *words may hold the
// words found so far, so callers should use it only after true.
bool splitWords(const std::string& line, std::vector<ScriptWord>* words, std::string* error) {
  words->clear();
  size_t i = 0, n = line.size();
  while (i < n) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c == '#') break;  // a comment to the end of the line
    // The first character alone decides whether a word is quoted; a quote or '#' further inside a
    // bare word is plain text. A closing quote ends its word without a blank, so "a"b gives the
    // two words a and b.
    ScriptWord word{c == '"', ""};
    if (!word.quoted) {
      while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '\n')
        word.text += line[i++];
      words->push_back(word);
      continue;
    }
    ++i;  // the opening quote
    bool closed = false;
    while (i < n) {
      char q = line[i++];
      if (q == '"') {
        closed = true;
        break;
      }
      if (q != '\\') {
        word.text += q;
        continue;
      }
      // A backslash at the very end leaves closed false, so the line is reported as unterminated.
      if (i >= n) break;
      char e = line[i++];
      switch (e) {
        case 'n':
          word.text += '\n';
          break;
        case 't':
          word.text += '\t';
          break;
        case 'r':
          word.text += '\r';
          break;
        case '"':
          word.text += '"';
          break;
        case '\\':
          word.text += '\\';
          break;
        case 'x': {
          // Exactly two digits are taken: \x41 gives 4 * 16 + 1 = 65, the letter A, and in \x414
          // the last 4 is ordinary text. The bounds checks turn a missing digit into -1, which
          // fails like a wrong one.
          int hi = i < n ? hexDigitValue(line[i]) : -1;
          int lo = i + 1 < n ? hexDigitValue(line[i + 1]) : -1;
          if (hi < 0 || lo < 0) {
            *error = "\\x needs two hexadecimal digits";
            return false;
          }
          word.text += char(hi * 16 + lo);
          i += 2;
          break;
        }
        default:
          *error = std::string("unknown escape \\") + e + " (use \\n \\t \\r \\\" \\\\ \\xHH)";
          return false;
      }
    }
    if (!closed) {
      *error = "unterminated quoted text";
      return false;
    }
    words->push_back(word);
  }
  return true;
}

bool checkIniPath(const std::string& path, bool forWrite, std::string* error) {
  if (path.empty()) {
    *error = "empty settings file path";
    return false;
  }
  std::string folder = folderOf(path);
  // A bare file name has no folder part and skips this check. For "C:\a\b.ini" the folder tested
  // is "C:\a\".
  if (!folder.empty()) {
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      *error = "settings file folder does not exist: " + folder;
      return false;
    }
  }
  DWORD attributes = GetFileAttributesA(path.c_str());
  // A missing file passes for loading as well as for saving.
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;  // a new file: defaults, or created
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    *error = "settings file path is a folder: " + path;
    return false;
  }
  DWORD access = GENERIC_READ | (forWrite ? GENERIC_WRITE : 0);
  // Trying to open the file is the test itself. OPEN_EXISTING neither creates nor empties it, and
  // the handle is closed before the plug-in uses the path.
  HANDLE file = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = std::string("settings file cannot be ") + (forWrite ? "written: " : "read: ") + path;
    return false;
  }
  CloseHandle(file);
  return true;
}

// Returns false so that a handler can store its reason and leave in one statement.
bool StepCall::fail(const std::string& reason) {
  why = reason;
  return false;
}

bool StepCall::usage() { return fail("usage: " + usageLine(step)); }

bool StepCall::pluginLoaded() {
  if (host.isLoaded()) return true;
  return fail("the plug-in is unloaded");
}

// before must be the size of shellCalls when the step began: with before 2 and 4 calls now,
// records 2 and 3 are printed.
void StepCall::printNewShellCalls(size_t before) const {
  const auto& calls = recorders().shellCalls;
  if (calls.size() == before) out("  (nothing opened)\n");
  for (size_t i = before; i < calls.size(); ++i) out("  " + describeShellCall(calls[i]) + "\n");
}

const std::vector<ScriptStep>& scriptSteps() {
  // Built on the first call and kept for the whole run, so references to its steps, such as
  // StepCall::step, stay valid.
  static const std::vector<ScriptStep> steps = [] {
    std::vector<ScriptStep> all(std::begin(GENERAL_STEPS), std::end(GENERAL_STEPS));
    for (const ScriptStep& step : benchmarkSteps()) all.push_back(step);
    return all;
  }();
  return steps;
}

std::string usageLine(const ScriptStep& step) {
  return *step.arguments ? std::string(step.name) + " " + step.arguments : step.name;
}

std::string stepsHelp() {
  std::string text;
  for (const ScriptStep& step : scriptSteps()) {
    std::string usage = "  " + usageLine(step);
    std::string help = step.help;
    // Moving on by one steps past the line break just handled, which would otherwise be found
    // again. "a\nb" becomes "a", then "b" indented by four spaces, in line with the first help
    // line.
    for (size_t at = 0; (at = help.find('\n', at)) != std::string::npos; at += 1)
      help.insert(at + 1, std::string(4, ' '));
    text += usage + "\n    " + help + "\n";
  }
  return text;
}

// An empty std::function throws when it is called, so a missing printer is replaced by printOut
// here and handlers can print without a test.
ScriptRunner::ScriptRunner(PluginHost& host, Printer print)
    : host(host), print(print ? print : Printer(&printOut)) {}

bool ScriptRunner::runLine(const std::string& line, int lineNumber, std::string* error) {
  auto fail = [&](const std::string& reason) {
    *error = "line " + std::to_string(lineNumber) + ": " + reason;
    return false;
  };
  std::vector<ScriptWord> words;
  std::string why;
  if (!splitWords(line, &words, &why)) return fail(why);
  // A blank line or one with only a comment is a success, but it still counts in the line numbers.
  if (words.empty()) return true;
  if (words[0].quoted) return fail("a step name is not quoted: " + showText(words[0].text));
  const std::string& name = words[0].text;
  // The first match wins, so if two steps shared a name, the general one would hide the
  // benchmark's.
  for (const ScriptStep& step : scriptSteps()) {
    if (name != step.name) continue;
    // Holds references to this line, its words and the printer, so a handler must not keep the
    // call after it returns.
    StepCall call{host, line, words, step, print, std::string()};
    const int args = int(call.args());
    // A negative maxArgs means no upper limit. The result of usage() is not needed: it fills why,
    // and control falls to the fail below, as it does when a handler answers false.
    if (args < step.minArgs || (step.maxArgs >= 0 && args > step.maxArgs))
      call.usage();
    else if (step.run(call))
      return true;
    return fail(call.why);
  }
  std::string names;
  for (const ScriptStep& step : scriptSteps())
    names += (names.empty() ? "" : " ") + std::string(step.name);
  return fail("unknown step \"" + name + "\" (steps: " + names + ")");
}

bool ScriptRunner::runFile(std::FILE* file, std::string* error) {
  std::string line;
  int lineNumber = 0;
  // An int, because EOF must stay distinct from each byte value; 0 only lets the loop start.
  int c = 0;
  while (c != EOF) {
    line.clear();
    while ((c = std::fgetc(file)) != EOF && c != '\n') line += char(c);
    // A last line without a line break is still run, while a break at the end of the file adds no
    // empty line: "a\nb" and "a\nb\n" both run two lines.
    if (c == EOF && line.empty()) break;
    ++lineNumber;
    if (!runLine(line, lineNumber, error)) return false;
  }
  return true;
}

}  // namespace refhost
