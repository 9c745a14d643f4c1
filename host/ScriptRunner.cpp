// ScriptRunner.cpp - parsing and running refhost's script steps, and the printed forms of the
// recorded calls.
#include "host/ScriptRunner.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "host/HostWindows.h"
#include "host/PopupMenu.h"
#include "host/SettingsDialog.h"
// The benchmark's texts, byte for byte (a header of generators; no plug-in code).
#include "testing/RegexCorpus.h"

namespace refhost {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool parseInt(const std::string& text, int* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 0);
  if (*end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
  *value = int(v);
  return true;
}

std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A size in bytes: digits with an optional K or M (1024, 1024 * 1024).
bool parseSize(const std::string& text, size_t* value) {
  if (text.empty() || !(text[0] >= '0' && text[0] <= '9')) return false;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  unsigned long long scale = 1;
  if (*end == 'K' || *end == 'k') scale = 1024, ++end;
  else if (*end == 'M' || *end == 'm') scale = 1024 * 1024, ++end;
  if (*end != '\0' || v > (256ull << 20) / scale) return false;  // 256 MB at most
  *value = size_t(v * scale);
  return true;
}

// The benchmark's text of that kind and size; false for an unknown kind.
bool generateText(const std::string& kind, size_t size, std::string* text) {
  for (corpus::Placement p : {corpus::Placement::START, corpus::Placement::MIDDLE,
                              corpus::Placement::END, corpus::Placement::ABSENT}) {
    if (kind == std::string("prose-") + corpus::placementName(p)) {
      *text = corpus::proseWithTargets(size, p);
      return true;
    }
  }
  for (corpus::Pathological k : {corpus::Pathological::URL_LIST,
                                 corpus::Pathological::EMAIL_LIST,
                                 corpus::Pathological::LONG_URL, corpus::Pathological::BASE64}) {
    if (kind == corpus::pathologicalName(k)) {
      *text = corpus::pathological(k, size);
      return true;
    }
  }
  return false;
}

std::string milliseconds(double ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", ms);
  return buf;
}

// Runs step `runs` times, each timed alone with QueryPerformanceCounter; the median and the
// maximum in ms.
template <class Step>
void timeRuns(int runs, Step step, double* median, double* maximum) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    LARGE_INTEGER start, stop;
    QueryPerformanceCounter(&start);
    step();
    QueryPerformanceCounter(&stop);
    ms.push_back(double(stop.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart));
  }
  std::sort(ms.begin(), ms.end());
  *median = runs % 2 ? ms[size_t(runs) / 2] : (ms[size_t(runs) / 2 - 1] + ms[size_t(runs) / 2]) / 2;
  *maximum = ms.back();
}

// The items of a menu and of its submenus, separators and "<No Match>" (id -1) left out.
int countCommands(const PopupMenu& menu) {
  int n = 0;
  for (const PopupMenu::Item& item : menu.items()) {
    if (item.submenu) n += countCommands(*item.submenu);
    else if (item.id >= 0) ++n;
  }
  return n;
}

void defaultPrint(const std::string& text) {
  std::printf("%s", text.c_str());
  std::fflush(stdout);
}

}  // namespace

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
      if (i >= n) break;
      char e = line[i++];
      switch (e) {
        case 'n': word.text += '\n'; break;
        case 't': word.text += '\t'; break;
        case 'r': word.text += '\r'; break;
        case '"': word.text += '"'; break;
        case '\\': word.text += '\\'; break;
        case 'x': {
          int hi = i < n ? hexDigit(line[i]) : -1;
          int lo = i + 1 < n ? hexDigit(line[i + 1]) : -1;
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

std::string showText(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 32 || c == 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

std::string describeShellCall(const ShellCall& call) {
  std::string line;
  if (call.hasParams)
    line = "run  program " + showText(call.file) + "  args " + showText(call.params);
  else
    line = "open  document " + (call.hasFile ? showText(call.file) : std::string("null"));
  line += "  dir=" + (call.hasDir ? showText(call.dir) : std::string("null"));
  if (call.hasVerb) line += "  verb=" + showText(call.verb);
  if (call.show != SW_SHOWNORMAL) line += "  show=" + std::to_string(call.show);
  if (call.wide) line += "  (ShellExecuteW)";
  return line;
}

std::string describeMessageBox(const MessageBoxCall& box) {
  char head[160];
  std::snprintf(head, sizeof head, "box  caption %s  style=0x%X  owner=%s  -> %d\n",
                showText(box.caption).c_str(), box.style, box.owner ? "window" : "none",
                box.answer);
  std::string out = head;
  size_t start = 0;
  while (start <= box.text.size()) {
    size_t end = box.text.find('\n', start);
    if (end == std::string::npos) end = box.text.size();
    out += "  | " + box.text.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return out;
}

bool checkIniPath(const std::string& path, bool forWrite, std::string* error) {
  if (path.empty()) {
    *error = "empty settings file path";
    return false;
  }
  std::string folder = folderOf(path);
  if (!folder.empty()) {
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      *error = "settings file folder does not exist: " + folder;
      return false;
    }
  }
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;  // a new file: defaults, or created
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    *error = "settings file path is a folder: " + path;
    return false;
  }
  DWORD access = GENERIC_READ | (forWrite ? GENERIC_WRITE : 0);
  HANDLE file = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = std::string("settings file cannot be ") + (forWrite ? "written: " : "read: ") + path;
    return false;
  }
  CloseHandle(file);
  return true;
}

ScriptRunner::ScriptRunner(PluginHost& host, Printer print)
    : host(host), print(print ? print : Printer(&defaultPrint)) {}

void ScriptRunner::out(const std::string& text) { print(text); }

void ScriptRunner::printNewShellCalls(size_t before) {
  const auto& calls = recorders().shellCalls;
  if (calls.size() == before) out("  (nothing opened)\n");
  for (size_t i = before; i < calls.size(); ++i) out("  " + describeShellCall(calls[i]) + "\n");
}

bool ScriptRunner::needPlugin(std::string* why) {
  if (host.isLoaded()) return true;
  *why = "the plug-in is unloaded";
  return false;
}

bool ScriptRunner::runLine(const std::string& line, int lineNumber, std::string* error) {
  std::string why;
  auto fail = [&](const std::string& reason) {
    *error = "line " + std::to_string(lineNumber) + ": " + reason;
    return false;
  };
  std::vector<ScriptWord> words;
  if (!splitWords(line, &words, &why)) return fail(why);
  if (words.empty()) return true;
  if (words[0].quoted) return fail("a step name is not quoted: " + showText(words[0].text));
  const std::string& step = words[0].text;
  const size_t args = words.size() - 1;
  auto arity = [&](size_t want, const char* usage) {
    if (args == want) return true;
    why = std::string("usage: ") + usage;
    return false;
  };

  if (step == "echo") {
    // The rest of the line as written, up to a comment.
    size_t start = line.find("echo") + 4;
    if (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    std::string text = line.substr(start);
    for (size_t i = 0; i < text.size(); ++i)
      if (text[i] == '#' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t')) {
        text.resize(i);
        break;
      }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
      text.pop_back();
    out(text + "\n");
    return true;
  }

  if (step == "history") {
    std::vector<TolvoApi::Item> items;
    for (size_t i = 1; i < words.size(); ++i) {
      bool isNull = !words[i].quoted && words[i].text == "null";
      items.push_back({isNull, isNull ? std::string() : words[i].text});
    }
    host.manager().tolvo().setHistory(items);
    out("> history: " + std::to_string(items.size()) + (items.size() == 1 ? " item" : " items"));
    if (!items.empty())
      out(", newest " + (items[0].isNull ? std::string("null") : showText(items[0].text)));
    out("\n");
    return true;
  }

  if (step == "history-gen" || step == "history-file") {
    const bool gen = step == "history-gen";
    if (!arity(gen ? 2 : 1, gen ? "history-gen KIND SIZE" : "history-file PATH")) return fail(why);
    std::string text;
    std::string what;
    if (gen) {
      size_t size = 0;
      if (!parseSize(words[2].text, &size))
        return fail("history-gen needs a size in bytes (digits, then K or M if wanted)");
      if (!generateText(words[1].text, size, &text))
        return fail("unknown text kind \"" + words[1].text +
                    "\" (prose-start prose-middle prose-end prose-absent url-list email-list"
                    " long-url base64)");
      what = words[1].text;
    } else {
      std::string path = toWindowsPath(words[1].text);
      std::FILE* file = std::fopen(path.c_str(), "rb");
      if (!file) return fail("cannot read " + path);
      char buffer[65536];
      size_t got = 0;
      while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
      std::fclose(file);
      what = path;
    }
    std::vector<TolvoApi::Item> items;
    items.push_back({false, std::move(text)});
    const size_t bytes = items[0].text.size();
    host.manager().tolvo().setHistory(std::move(items));
    out("> " + step + ": 1 item, newest " + what + " of " + std::to_string(bytes) + " bytes\n");
    return true;
  }

  if (step == "time-popup" || step == "time-hotkey") {
    const bool popup = step == "time-popup";
    int runs = 0;
    if (!arity(1, popup ? "time-popup N" : "time-hotkey N") || !parseInt(words[1].text, &runs) ||
        runs < 1)
      return fail(std::string("usage: ") + step + " N (a number of runs, 1 or more)");
    if (!needPlugin(&why)) return fail(why);
    // What one run gave: the submenu's commands, or the targets opened (not printed: a target
    // of a long text is as long; the recorded calls are dropped after each run).
    int perRun = 0;
    bool noWindow = false;
    auto run = [&] {
      if (popup) {
        PopupMenu menu;
        host.modifyPopup(&menu);
        perRun = countCommands(menu);
      } else {
        size_t before = recorders().shellCalls.size();
        noWindow = noWindow || !host.postHotkey();
        perRun = int(recorders().shellCalls.size() - before);
        recorders().shellCalls.resize(before);
      }
    };
    double median = 0, maximum = 0;
    timeRuns(runs, run, &median, &maximum);
    if (noWindow) return fail("the plug-in has no ZIRROWCLASS window (are its settings loaded?)");
    out("> " + step + " x" + std::to_string(runs) + ": median " + milliseconds(median) +
        " ms, max " + milliseconds(maximum) + " ms; " + std::to_string(perRun) +
        (popup ? " commands in the menu\n" : " targets opened\n"));
    return true;
  }

  if (step == "answer") {
    if (!arity(2, "answer box|menu|open|save VALUE")) return fail(why);
    const std::string& what = words[1].text;
    const std::string& value = words[2].text;
    int number = 0;
    if (what == "box" || what == "menu") {
      if (!parseInt(value, &number)) return fail("answer " + what + " needs a number");
      (what == "box" ? recorders().messageBoxAnswer : recorders().trackPopupAnswer) = number;
    } else if (what == "open") {
      recorders().openFileAnswer = toWindowsPath(value);
    } else if (what == "save") {
      recorders().saveFileAnswer = toWindowsPath(value);
    } else {
      return fail("usage: answer box|menu|open|save VALUE");
    }
    return true;
  }

  if (step == "hotkey") {
    if (!arity(0, "hotkey")) return fail(why);
    if (!needPlugin(&why)) return fail(why);
    size_t before = recorders().shellCalls.size();
    out("> hotkey: WM_HOTKEY to the ZIRROWCLASS window\n");
    if (!host.postHotkey())
      return fail("the plug-in has no ZIRROWCLASS window (are its settings loaded?)");
    printNewShellCalls(before);
    return true;
  }

  if (step == "popup") {
    if (args != 0 && args != 2) return fail("usage: popup [A B]");
    if (!needPlugin(&why)) return fail(why);
    PopupMenu menu;
    if (args == 0) {
      out("> popup: modifyPopup\n");
      host.modifyPopup(&menu);
    } else {
      int a = 0, b = 0;
      if (!parseInt(words[1].text, &a) || !parseInt(words[2].text, &b))
        return fail("popup A B needs two numbers");
      out("> popup: modifyPopupFiltered(" + words[1].text + ", " + words[2].text + ")\n");
      host.modifyPopupFiltered(&menu, a, b);
    }
    std::string tree = menu.describe(1);
    out(tree.empty() ? "  (nothing added)\n" : tree);
    return true;
  }

  if (step == "choose") {
    int id = 0;
    if (!arity(1, "choose N") || !parseInt(words[1].text, &id))
      return fail("usage: choose N (a menu item id)");
    if (!needPlugin(&why)) return fail(why);
    size_t before = recorders().shellCalls.size();
    out("> choose: menuCommand(" + std::to_string(id) + ")\n");
    host.menuCommand(id);
    printNewShellCalls(before);
    return true;
  }

  if (step == "load" || step == "save") {
    if (!arity(2, step == "load" ? "load PATH SECTION" : "save PATH SECTION")) return fail(why);
    if (!needPlugin(&why)) return fail(why);
    std::string path = toWindowsPath(words[1].text);
    if (!checkIniPath(path, step == "save", &why)) return fail(why);
    if (step == "load") {
      host.loadSettings(path, words[2].text);
      out("> load: settings read from " + path + " [" + words[2].text + "]\n");
    } else {
      host.saveSettings(path, words[2].text);
      out("> save: settings written to " + path + " [" + words[2].text + "]\n");
    }
    return true;
  }

  if (step == "settings") {
    if (args != 2 && args != 4) return fail("usage: settings PATH SECTION [tour FOLDER]");
    if (args == 4 && words[3].text != "tour") return fail("usage: settings PATH SECTION [tour FOLDER]");
    if (!needPlugin(&why)) return fail(why);
    std::string path = toWindowsPath(words[1].text);
    if (!checkIniPath(path, true, &why)) return fail(why);
    SettingsDialog dialog(host, path, words[2].text);
    if (!dialog.open(&why)) return fail(why);
    out("> settings: the settings dialog with the page\n");
    if (args == 4) {
      dialog.runTour(toWindowsPath(words[4].text));
    } else {
      dialog.runModal();
    }
    out(std::string("  closed with ") + (dialog.result() == SettingsDialog::CLOSED_OK ? "OK" : "Cancel") +
        ", " + std::to_string(dialog.applies()) + " saves\n");
    return true;
  }

  if (step == "about") {
    if (!arity(0, "about")) return fail(why);
    if (!needPlugin(&why)) return fail(why);
    size_t before = recorders().boxes.size();
    out("> about\n");
    host.showAbout();
    const auto& boxes = recorders().boxes;
    if (boxes.size() == before) out("  (no message box)\n");
    for (size_t i = before; i < boxes.size(); ++i) out("  " + describeMessageBox(boxes[i]));
    return true;
  }

  if (step == "info") {
    if (!arity(0, "info")) return fail(why);
    if (!needPlugin(&why)) return fail(why);
    const char* name = hostCall<const char*>(host.component(), 100);
    TvGuid guid = hostCall<TvGuid>(host.component(), 120);
    const char* version = hostCall<const char*>(host.componentService(), 40);
    out("> info: component " + showText(name ? name : "") + "  version " +
        showText(version ? version : "") + "  guid " + guidToString(guid) + "\n");
    return true;
  }

  if (step == "unload") {
    if (!arity(0, "unload")) return fail(why);
    if (!needPlugin(&why)) return fail(why);
    host.stop();
    out("> unload: onUnloading, disconnectHost, FreeLibrary\n");
    return true;
  }

  return fail("unknown step \"" + step +
              "\" (steps: history history-gen history-file hotkey popup choose load save "
              "time-popup time-hotkey about info answer unload echo)");
}

bool ScriptRunner::runFile(std::FILE* file, std::string* error) {
  std::string line;
  int lineNumber = 0;
  int c = 0;
  while (c != EOF) {
    line.clear();
    while ((c = std::fgetc(file)) != EOF && c != '\n') line += char(c);
    if (c == EOF && line.empty()) break;
    ++lineNumber;
    if (!runLine(line, lineNumber, error)) return false;
  }
  return true;
}

}  // namespace refhost
