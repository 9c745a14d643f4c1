// BenchSteps.cpp - the script steps of the benchmark (scripts/bench.sh): one clipboard item of
// the benchmark's texts, and the popup and the hotkey timed run by run under Wine, the popup
// also entry by entry.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/HostWindows.h"
#include "host/PopupMenu.h"
#include "host/ScriptRunner.h"
// The benchmark's texts, byte for byte (a header of generators; no plug-in code).
#include "testing/RegexCorpus.h"

namespace refhost {

namespace {

// A size in bytes: digits with an optional K or M (1024, 1024 * 1024).
bool parseSize(const std::string& text, size_t* value) {
  if (text.empty() || !(text[0] >= '0' && text[0] <= '9')) return false;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  unsigned long long scale = 1;
  if (*end == 'K' || *end == 'k')
    scale = 1024, ++end;
  else if (*end == 'M' || *end == 'm')
    scale = 1024 * 1024, ++end;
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
  for (corpus::Pathological k : {corpus::Pathological::URL_LIST, corpus::Pathological::EMAIL_LIST,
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
    if (item.submenu)
      n += countCommands(*item.submenu);
    else if (item.id >= 0)
      ++n;
  }
  return n;
}

bool runHistoryGen(StepCall& call) {
  size_t size = 0;
  if (!parseSize(call.arg(2), &size))
    return call.fail("history-gen needs a size in bytes (digits, then K or M if wanted)");
  std::string text;
  if (!generateText(call.arg(1), size, &text))
    return call.fail("unknown text kind \"" + call.arg(1) +
                     "\" (prose-start prose-middle prose-end prose-absent url-list email-list"
                     " long-url base64)");
  std::vector<TolvoApi::Item> items;
  items.push_back({false, std::move(text)});
  const size_t bytes = items[0].text.size();
  call.host.manager().tolvo().setHistory(std::move(items));
  call.out("> history-gen: 1 item, newest " + call.arg(1) + " of " + std::to_string(bytes) +
           " bytes\n");
  return true;
}

// time-popup and time-hotkey: the step run N times, each timed alone.
bool runTimed(StepCall& call) {
  const std::string step = call.step.name;
  const bool popup = step == "time-popup";
  int runs = 0;
  if (!parseInt(call.arg(1), &runs) || runs < 1)
    return call.fail("usage: " + usageLine(call.step) + " (a number of runs, 1 or more)");
  if (!call.pluginLoaded()) return false;
  // What one run gave: the submenu's commands, or the targets opened (not printed: a target
  // of a long text is as long; the recorded calls are dropped after each run).
  int perRun = 0;
  bool noWindow = false;
  auto run = [&] {
    if (popup) {
      PopupMenu menu;
      call.host.modifyPopup(&menu);
      perRun = countCommands(menu);
    } else {
      size_t before = recorders().shellCalls.size();
      noWindow = noWindow || !call.host.postHotkey();
      perRun = int(recorders().shellCalls.size() - before);
      recorders().shellCalls.resize(before);
    }
  };
  double median = 0, maximum = 0;
  timeRuns(runs, run, &median, &maximum);
  if (noWindow)
    return call.fail("the plug-in has no ZIRROWCLASS window (are its settings loaded?)");
  call.out("> " + step + " x" + std::to_string(runs) + ": median " + milliseconds(median) +
           " ms, max " + milliseconds(maximum) + " ms; " + std::to_string(perRun) +
           (popup ? " commands in the menu\n" : " targets opened\n"));
  return true;
}

// The settings file's percent form read back, for printing an entry's name.
std::string unpercent(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned value = 0;
    if (text[i] == '%' && i + 2 < text.size() &&
        std::sscanf(text.c_str() + i + 1, "%2x", &value) == 1) {
      out += char(value);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// time-entries N: the popup built with no entry (its own handling of the text), then with each
// entry of the live list alone, N runs each. The list is saved to a file, each entry is loaded
// alone from a copy of that file, and the whole list is loaded back at the end.
bool runTimeEntries(StepCall& call) {
  int runs = 0;
  if (!parseInt(call.arg(1), &runs) || runs < 1)
    return call.fail("usage: " + usageLine(call.step) + " (a number of runs, 1 or more)");
  if (!call.pluginLoaded()) return false;
  char temp[MAX_PATH] = {0};
  GetTempPathA(sizeof temp, temp);
  const std::string all = std::string(temp) + "zirrow-time-entries-all.ini";
  const std::string one = std::string(temp) + "zirrow-time-entries-one.ini";
  const char* const section = "Zirrow";
  DeleteFileA(all.c_str());
  call.host.saveSettings(all, section);
  const int count = int(GetPrivateProfileIntA(section, "zirrow_numentries", 0, all.c_str()));
  auto read = [&](const std::string& key) {
    std::vector<char> value(1 << 20);
    GetPrivateProfileStringA(section, key.c_str(), "", value.data(), DWORD(value.size()),
                             all.c_str());
    return std::string(value.data());
  };
  for (int i = -1; i < count; ++i) {
    if (!CopyFileA(all.c_str(), one.c_str(), FALSE))
      return call.fail("time-entries cannot write " + one);
    WritePrivateProfileStringA(section, "zirrow_numentries", i < 0 ? "0" : "1", one.c_str());
    std::string label = "no entry";
    if (i >= 0) {
      const std::string from = "zirrow_entry" + std::to_string(i);
      for (const char* field : {"_name", "_match", "_replace", "_icase", "_encode"}) {
        const std::string value = read(from + field);
        WritePrivateProfileStringA(section, (std::string("zirrow_entry0") + field).c_str(),
                                   value.c_str(), one.c_str());
      }
      label = "entry " + std::to_string(i) + " " + unpercent(read(from + "_name"));
    }
    call.host.loadSettings(one, section);
    int commands = 0;
    auto run = [&] {
      PopupMenu menu;
      call.host.modifyPopup(&menu);
      commands = countCommands(menu);
    };
    double median = 0, maximum = 0;
    timeRuns(runs, run, &median, &maximum);
    // The default entry's command is always there; a second one is the entry, matched.
    call.out("> time-entries x" + std::to_string(runs) + ": " + label + ": median " +
             milliseconds(median) + " ms, max " + milliseconds(maximum) + " ms" +
             (i < 0          ? ""
              : commands > 1 ? "; matched"
                             : "; no match") +
             "\n");
  }
  call.host.loadSettings(all, section);
  DeleteFileA(one.c_str());
  DeleteFileA(all.c_str());
  return true;
}

}  // namespace

std::vector<ScriptStep> benchmarkSteps() {
  return {
      {"history-gen", "KIND SIZE",
       "one item: the benchmark's text of that kind (prose-start, prose-middle, prose-end,\n"
       "prose-absent, url-list, email-list, long-url, base64) and size (bytes; K, M)",
       2, 2, &runHistoryGen},
      {"time-popup", "N",
       "modifyPopup N times, each timed alone (QueryPerformanceCounter); prints the median and\n"
       "the maximum in ms and the submenu's number of commands",
       1, 1, &runTimed},
      {"time-hotkey", "N",
       "the same with WM_HOTKEY; prints how many targets one press opened (the opens themselves\n"
       "are not printed)",
       1, 1, &runTimed},
      {"time-entries", "N",
       "the popup with no entry, then with each entry of the live list alone, N runs each;\n"
       "prints each one's median and maximum in ms and whether the entry matched",
       1, 1, &runTimeEntries},
  };
}

}  // namespace refhost
