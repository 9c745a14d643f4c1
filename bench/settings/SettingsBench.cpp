// SettingsBench.cpp - how long a long list takes to load and to save, natively and under Wine.
//
//   settings_bench [--entries N] [--file PATH]
//
// The file of N entries (default 10,000) is written directly, in the layout a save gives, so
// that making it costs nothing; then, each timed once:
//   load            the whole list read and put into the model
//   save unchanged  a write of what was just loaded: no key differs, nothing is written
//   save one        one entry's name changed: one key is written
//   save every      every entry's name changed: one key per entry is written
//   every key       for comparison, what a save cost when it wrote every key whatever the
//                   file held: all keys of the list written one by one, through the same
//                   profile function
// Each line gives the seconds and the file's size. Under Wine every key written rewrites the
// whole file, so "save every" takes minutes there: a figure to watch, never a test's bound.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/UrlEncode.h"
#include "engine/Patterns.h"
#include "engine/SettingsCodec.h"
#include "os/os.h"

namespace {

const char SECTION[] = "Zirrow";

std::string encoded(const char* text) {
  String s(text);
  urlEncode(s, false, URLENC_SETTINGS_FLAGS, URLENC_PERCENT);
  return s.value() ? s.value() : "";
}

std::string encodedText(const String& text) {
  return text.value() ? encoded(text.value()) : std::string();
}

// Every key of the list, written whatever the file holds.
void writeEveryKey(const std::string& file) {
  const char* f = file.c_str();
  os::writePrivateProfileString(SECTION, settingsKeys::NUM_ENTRIES,
                                std::to_string(liveSettings.count()).c_str(), f);
  for (int i = 0; i < liveSettings.count(); ++i) {
    const PatternEntry& e = *liveSettings.entry(i);
    const std::string p = settingsKeys::entryPrefix(i);
    os::writePrivateProfileString(SECTION, (p + "_name").c_str(), encodedText(e.name).c_str(), f);
    os::writePrivateProfileString(SECTION, (p + "_match").c_str(), encodedText(e.match).c_str(), f);
    os::writePrivateProfileString(SECTION, (p + "_replace").c_str(), encodedText(e.replace).c_str(),
                                  f);
    os::writePrivateProfileString(SECTION, (p + "_icase").c_str(), std::to_string(e.icase).c_str(),
                                  f);
    os::writePrivateProfileString(SECTION, (p + "_encode").c_str(),
                                  std::to_string(e.encode).c_str(), f);
  }
}

std::string entryName(int i, const char* suffix) {
  return "Issue link " + std::to_string(i) + suffix;
}

// The settings file of count entries, in the layout a save gives a new file.
bool writeList(const std::string& file, int count) {
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (!out) return false;
  std::fprintf(out, "[%s]\r\nzirrow_numentries=%d\r\n", SECTION, count);
  const std::string match = encoded("(?:bug|issue) #?([0-9]+)");
  const std::string replace = encoded("https://tracker.example/show?id=\\1");
  for (int i = 0; i < count; ++i) {
    const std::string p = settingsKeys::entryPrefix(i);
    std::fprintf(out, "%s_name=%s\r\n%s_match=%s\r\n%s_replace=%s\r\n%s_icase=1\r\n%s_encode=1\r\n",
                 p.c_str(), encoded(entryName(i, "").c_str()).c_str(), p.c_str(), match.c_str(),
                 p.c_str(), replace.c_str(), p.c_str(), p.c_str());
  }
  std::fprintf(out,
               "zirrow_default_name=Web\r\nzirrow_default_match=%%28.%%2A%%29\r\n"
               "zirrow_default_replace=http%%3A%%2F%%2Fx%%2F%%5C1\r\nzirrow_default_icase=0\r\n"
               "zirrow_default_encode=1\r\nzirrow_defaultset=1\r\nzirrow_navigatedefault=1\r\n"
               "zirrow_navigateall=1\r\nzirrow_hotkey_key=0\r\nzirrow_hotkey_mod=0\r\n");
  return std::fclose(out) == 0;
}

long fileSize(const std::string& file) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return -1;
  std::fseek(in, 0, SEEK_END);
  long size = std::ftell(in);
  std::fclose(in);
  return size;
}

// The binding's load and save without the hotkey: the codec and the model.
void load(const std::string& file) {
  applySettingsValue(readSettings(file.c_str(), SECTION, SettingsScope::WHOLE),
                     SettingsScope::WHOLE, liveSettings, defaultEntry);
}

void save(const std::string& file) {
  writeSettings(settingsValueOf(liveSettings, defaultEntry), file.c_str(), SECTION,
                SettingsScope::WHOLE);
}

template <typename Step>
void timed(const char* what, const std::string& file, Step step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-16s %10.3f s   file %ld bytes\n", what, seconds, fileSize(file));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int count = 10000;
  std::string file = "settings-bench.ini";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--entries") && i + 1 < argc) {
      count = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--file") && i + 1 < argc) {
      file = argv[++i];
    } else {
      std::fprintf(stderr, "usage: settings_bench [--entries N] [--file PATH]\n");
      return 2;
    }
  }
  if (count < 1 || count > MAX_LOADED_ENTRIES || !writeList(file, count)) {
    std::fprintf(stderr, "settings_bench: cannot write %d entries to %s\n", count, file.c_str());
    return 1;
  }
  std::printf("settings_bench: %d entries in %s\n", count, file.c_str());

  timed("load", file, [&] { load(file); });
  if (liveSettings.count() != count) {
    std::fprintf(stderr, "settings_bench: loaded %d entries, not %d\n", liveSettings.count(),
                 count);
    return 1;
  }
  timed("save unchanged", file, [&] { save(file); });
  liveSettings.entry(count / 2)->name.set(entryName(count / 2, " (edited)").c_str());
  timed("save one", file, [&] { save(file); });
  for (int i = 0; i < count; ++i)
    liveSettings.entry(i)->name.set(entryName(i, " (renamed)").c_str());
  timed("save every", file, [&] { save(file); });
  timed("every key", file, [&] { writeEveryKey(file); });

  // What was saved reads back.
  liveSettings.deleteEntries();
  load(file);
  const bool ok =
      liveSettings.count() == count && std::strcmp(liveSettings.entry(count - 1)->name.value(),
                                                   entryName(count - 1, " (renamed)").c_str()) == 0;
  liveSettings.deleteEntries();
  std::remove(file.c_str());
  if (!ok) {
    std::fprintf(stderr, "settings_bench: the saved list did not read back\n");
    return 1;
  }
  return 0;
}
