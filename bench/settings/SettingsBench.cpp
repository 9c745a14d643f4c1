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

#include <sys/stat.h>
#include <utime.h>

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

// The file's modification time, to tell an untouched file.
long long stamp(const std::string& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_mtime);
}

bool fail(const char* what) {
  std::fprintf(stderr, "settings_bench: %s\n", what);
  return false;
}

bool saved(const std::string& file) {
  const SettingsWriteResult result = writeSettings(settingsValueOf(liveSettings, defaultEntry),
                                                   file.c_str(), SECTION, SettingsScope::WHOLE);
  if (!result.ok)
    std::fprintf(stderr, "settings_bench: the save failed (%s): %s\n", result.step.c_str(),
                 result.reason.c_str());
  return result.ok;
}

// The list as the file now holds it: count entries, the last one named last.
bool readsBack(const std::string& file, int count, const std::string& last) {
  liveSettings.deleteEntries();
  load(file);
  const bool ok = liveSettings.count() == count &&
                  std::strcmp(liveSettings.entry(count - 1)->name.value(), last.c_str()) == 0;
  return ok || fail("the saved list did not read back");
}

bool run(const std::string& file, int count, bool unchangedOnly) {
  bool ok = true;
  timed("load", file, [&] { load(file); });
  if (liveSettings.count() != count) return fail("the list did not load whole");
  // Time stamps have a resolution of seconds on some file systems: an old one shows any write.
  struct utimbuf old = {946684800, 946684800};
  ::utime(file.c_str(), &old);
  timed("save unchanged", file, [&] { ok = saved(file) && ok; });
  if (stamp(file) != 946684800) return fail("an unchanged save touched the file");
  if (unchangedOnly) return ok && readsBack(file, count, entryName(count - 1, ""));

  liveSettings.entry(count / 2)->name.set(entryName(count / 2, " (edited)").c_str());
  timed("save one", file, [&] { ok = saved(file) && ok; });
  for (int i = 0; i < count; ++i)
    liveSettings.entry(i)->name.set(entryName(i, " (renamed)").c_str());
  timed("save every", file, [&] { ok = saved(file) && ok; });
  delete liveSettings.entry(0);
  liveSettings.entries.removeAt(0);
  timed("delete first", file, [&] { ok = saved(file) && ok; });
  return ok && readsBack(file, count - 1, entryName(count - 1, " (renamed)"));
}

}  // namespace

int main(int argc, char** argv) {
  int count = 10000;
  bool unchangedOnly = false;
  std::string file = "settings-bench.ini";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--entries") && i + 1 < argc) {
      count = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--file") && i + 1 < argc) {
      file = argv[++i];
    } else if (!std::strcmp(argv[i], "--unchanged-only")) {
      unchangedOnly = true;
    } else {
      std::fprintf(stderr,
                   "usage: settings_bench [--entries N] [--file PATH] [--unchanged-only]\n");
      return 2;
    }
  }
  if (count < 2 || !writeList(file, count)) {
    std::fprintf(stderr, "settings_bench: cannot write %d entries to %s\n", count, file.c_str());
    return 1;
  }
  std::printf("settings_bench: %d entries in %s\n", count, file.c_str());
  const bool ok = run(file, count, unchangedOnly);
  liveSettings.deleteEntries();
  std::remove(file.c_str());
  return ok ? 0 : 1;
}
