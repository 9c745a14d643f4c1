// SettingsFaultTest.cpp - bad files and failing writes: every load has a defined outcome, and a
// failed save loses nothing.
//
// Runs natively against the private-profile stand-in and under Wine against the real
// functions (big lists natively only: every write rewrites the whole file under Wine). No case
// may raise an assertion report.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "../os/TempFolder.h"
#include "binding/FakeHost.h"
#include "binding/Hotkey.h"
#include "binding/NewestItem.h"
#include "binding/PopupSubmenu.h"
#include "binding/Settings.h"
#include "engine/Navigation.h"
#include "engine/Patterns.h"
#include "os/os.h"
#include "os/os_posix.h"

#if defined(_WIN32)
#include "os/WindowsSupport.h"  // SetFileAttributesA
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <chrono>
#include <random>
#endif

namespace {

const char SECTION[] = "Zirrow";

// Under Wine every key written rewrites the whole file, so a save costs the square of the
// list's length there (5,000 entries take minutes); the native stand-in edits in place and
// takes the full 5,000 in seconds.
#if defined(_WIN32)
constexpr int BIG_LIST = 200;
#else
constexpr int BIG_LIST = 5000;
#endif

std::string show(const String& s) { return s.value() ? s.value() : "<null>"; }

// Root writes read-only files through CAP_DAC_OVERRIDE, as a user of the plug-in cannot. While
// this object lives, the capability is out of the process's effective set (it stays permitted
// and comes back afterwards), so the test meets the refusal a user meets, also as root in CI.
// Under Wine the server opens the files: cmake/wine-run.sh starts it without the override.
class WithoutPermissionOverride {
 public:
  WithoutPermissionOverride() { set(false); }
  ~WithoutPermissionOverride() { set(true); }

 private:
  static void set(bool effective) {
#if defined(__linux__)
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) return;
    const unsigned bit = 1u << CAP_DAC_OVERRIDE;
    if ((data[0].permitted & bit) == 0) return;  // never had it
    data[0].effective = effective ? (data[0].effective | bit) : (data[0].effective & ~bit);
    syscall(SYS_capset, &header, data);
#else
    (void)effective;
#endif
  }
};

bool setReadOnly(const std::string& file, bool readOnly) {
#if defined(_WIN32)
  return SetFileAttributesA(file.c_str(),
                            readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL) != 0;
#else
  return ::chmod(file.c_str(), readOnly ? 0444 : 0644) == 0;
#endif
}

// The file's modification time in the platform's units; setOldModificationTime puts it back to
// the year 2000, so that any later write shows however quickly it follows.
long long modificationTime(const std::string& file) {
#if defined(_WIN32)
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
         data.ftLastWriteTime.dwLowDateTime;
#else
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
#endif
}

bool setOldModificationTime(const std::string& file) {
#if defined(_WIN32)
  HANDLE h = CreateFileA(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  SYSTEMTIME year2000 = {2000, 1, 6, 1, 0, 0, 0, 0};
  FILETIME old;
  bool ok = SystemTimeToFileTime(&year2000, &old) && SetFileTime(h, nullptr, nullptr, &old);
  CloseHandle(h);
  return ok;
#else
  struct timespec times[2] = {{946684800, 0}, {946684800, 0}};
  return ::utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
#endif
}

// Whether this process may open the file for writing (nothing is written).
bool mayWrite(const std::string& file) {
#if defined(_WIN32)
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
#else
  int fd = ::open(file.c_str(), O_WRONLY);
  if (fd < 0) return false;
  ::close(fd);
  return true;
#endif
}

class SettingsFaultTest : public FakeHostTest {
 protected:
  void SetUp() override {
    FakeHostTest::SetUp();
    ASSERT_TRUE(temp.ok());
    pageOpen = 0;
  }
  void TearDown() override {
    unregisterHotkey(true);
#if !defined(_WIN32)
    // No check failed on the way: a report would have gone to the box and the debug output.
    EXPECT_TRUE(os::stub::boxCalls().empty());
    for (const std::string& line : os::stub::debugLines())
      EXPECT_EQ(line.find("Expression:"), std::string::npos) << line;
#endif
    FakeHostTest::TearDown();
  }

  // A recognisable model: n entries, a default entry, flags and a hotkey.
  void fillModel(int n) {
    for (int i = 0; i < n; ++i) {
      std::string name = "entry " + std::to_string(i) + " \xC3\xA9=;[x]";
      std::string match = "(n" + std::to_string(i) + ")";
      addLiveEntry(match.c_str(), "http://x/?q=\\1&i=\\x26", i % 2, (i / 2) % 2, name.c_str());
    }
    PatternEntry fallback("fallback", "(.*)", "http://d/\\1", 1, 0);
    defaultEntry.copyFrom(fallback);
    liveSettings.navigateToDefault = 0;
    liveSettings.hotkeyKey = 0x5A;
    liveSettings.hotkeyModifiers = 3;
  }

  void expectModel(int n) {
    ASSERT_EQ(liveSettings.count(), n);
    for (int i = 0; i < n; ++i) {
      const PatternEntry& e = *liveSettings.entry(i);
      ASSERT_EQ(show(e.name), "entry " + std::to_string(i) + " \xC3\xA9=;[x]");
      ASSERT_EQ(show(e.match), "(n" + std::to_string(i) + ")");
      ASSERT_EQ(show(e.replace), "http://x/?q=\\1&i=\\x26");
      ASSERT_EQ(e.icase, i % 2);
      ASSERT_EQ(e.encode, (i / 2) % 2);
    }
    EXPECT_EQ(show(defaultEntry.name), "fallback");
    EXPECT_EQ(show(defaultEntry.replace), "http://d/\\1");
    EXPECT_EQ(defaultEntry.icase, 1);
    EXPECT_EQ(defaultEntry.encode, 0);
    EXPECT_EQ(liveSettings.navigateToDefault, 0);
    EXPECT_EQ(liveSettings.hotkeyKey, 0x5A);
    EXPECT_EQ(liveSettings.hotkeyModifiers, 3);
  }

  void reload(const std::string& file) {
    fakehost::resetNavigationModel();
    loadSettings(file.c_str(), SECTION);
  }

  TempFolder temp;
};

// --- saves that cannot write ---------------------------------------------------------------------

TEST_F(SettingsFaultTest, ASaveThatCannotWriteChangesNothingAndTheNextSaveWritesEverything) {
  struct Case {
    const char* what;
    std::string file;
  };
  std::vector<Case> cases = {
      {"a folder that does not exist", temp.path() + "/no such folder/zirrow.ini"},
      {"a path that is a folder", temp.path()},
  };
#if defined(_WIN32)
  for (Case& c : cases)
    for (char& ch : c.file)
      if (ch == '/') ch = '\\';
#endif
  fillModel(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    saveSettings(c.file.c_str(), SECTION);  // no report, no crash
    expectModel(3);
  }
  const std::string good = temp.file("good.ini");
  saveSettings(good.c_str(), SECTION);
  reload(good);
  expectModel(3);
}

TEST_F(SettingsFaultTest, AReadOnlyFileStaysAsItWasAndTheModelIntact) {
  const std::string file = temp.write("readonly.ini", "[Zirrow]\r\nzirrow_numentries=1\r\n");
  ASSERT_TRUE(setReadOnly(file, true));
  {
    WithoutPermissionOverride asAUser;
    ASSERT_FALSE(mayWrite(file))
        << "this process may write read-only files and could not give that up (under Wine as "
           "root: run it through cmake/wine-run.sh, which drops root's override)";
    fillModel(4);
    saveSettings(file.c_str(), SECTION);
    expectModel(4);
    EXPECT_EQ(TempFolder::read(file), "[Zirrow]\r\nzirrow_numentries=1\r\n");
  }
  ASSERT_TRUE(setReadOnly(file, false));
  saveSettings(file.c_str(), SECTION);
  reload(file);
  expectModel(4);
}

#if defined(__linux__)
// A host's INI file: Zirrow's section of 3 entries between two sections of the host.
const char SHARED_FILE[] =
    "[Tolvo]\r\nlang=de\r\n[Zirrow]\r\nzirrow_numentries=3\r\n"
    "zirrow_entry0_name=a\r\nzirrow_entry1_name=b\r\nzirrow_entry2_name=c\r\n"
    "zirrow_defaultset=1\r\nzirrow_default_name=d\r\nzirrow_hotkey_key=78\r\n"
    "[Other]\r\nkeep=1\r\n";

// Runs body in a child process and returns its exit status (0: every check held).
template <typename Body>
int inChild(Body body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// A save of 300 entries that cannot get the room it needs: the file stays byte for byte as it
// was (the host's sections and Zirrow's old keys included), no copy is left, the save says it
// failed, and the model is whole. The room runs out on a 64 KB tmpfs mounted in a private mount
// namespace (as root), and through a file size limit (EFBIG) for anyone.
TEST_F(SettingsFaultTest, AFullDiskLeavesTheFileAsItWas) {
  struct Case {
    const char* what;
    bool tmpfs;
  };
  for (const Case& c : {Case{"a full 64 KB tmpfs", true}, Case{"a file size limit", false}}) {
    SCOPED_TRACE(c.what);
    const std::string dir = temp.path() + (c.tmpfs ? "/tmpfs" : "/limit");
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    const int status = inChild([&] {
      if (c.tmpfs) {
        if (::unshare(CLONE_NEWNS) != 0) return 10;  // not root: the limit case still runs
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 11;
        if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0) return 12;
        // Other files take half the room.
        if (FILE* filler = std::fopen((dir + "/filler").c_str(), "wb")) {
          std::fwrite(std::string(32 * 1024, 'x').data(), 1, 32 * 1024, filler);
          std::fclose(filler);
        }
      }
      const std::string file = dir + "/tolvo.ini";
      if (FILE* out = std::fopen(file.c_str(), "wb")) {
        std::fwrite(SHARED_FILE, 1, sizeof SHARED_FILE - 1, out);
        std::fclose(out);
      }
      if (!c.tmpfs) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {32 * 1024, 32 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 13;
      }
      fillModel(300);
      if (saveSettings(file.c_str(), SECTION)) return 20;  // it reported success
      if (TempFolder::read(file) != SHARED_FILE) return 21;
      if (::access((file + ".zirrow-saving").c_str(), F_OK) == 0) return 22;
      if (liveSettings.count() != 300) return 23;
      bool logged = false;
      for (const std::string& line : os::stub::debugLines())
        logged = logged || line.find("failed (write a new copy): ") != std::string::npos;
      return logged ? 0 : 24;
    });
    if (c.tmpfs && status == 10) {
      std::printf("(not root: the tmpfs case needs a private mount namespace)\n");
      continue;
    }
    EXPECT_EQ(status, 0);
  }
}

// kill -9 at random moments of a save of 2,000 entries with 1,000 changed: every time, the file
// is the old one or the new one, byte for byte; a copy left behind is never read and the next
// save removes it.
TEST_F(SettingsFaultTest, AKillAtAnyMomentOfASaveLeavesTheOldFileOrTheNew) {
  const std::string file = temp.file("killed.ini");
  const std::string copy = file + ".zirrow-saving";
  temp.file("killed.ini.zirrow-saving");
  fillModel(2000);
  ASSERT_TRUE(saveSettings(file.c_str(), SECTION));
  const std::string oldBytes = TempFolder::read(file);
  auto change = [] {
    for (int i = 0; i < 2000; i += 2) liveSettings.entry(i)->name.set("changed");
  };
  // The new file, and how long the save takes.
  const std::string probe = temp.write("probe.ini", oldBytes);
  change();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(saveSettings(probe.c_str(), SECTION));
  const long long micros = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
  const std::string newBytes = TempFolder::read(probe);
  fakehost::resetNavigationModel();
  fillModel(2000);

  std::mt19937 random(21);
  int olds = 0, news = 0;
  for (int trial = 0; trial < 30; ++trial) {
    SCOPED_TRACE(trial);
    if (TempFolder::read(file) != oldBytes) temp.write("killed.ini", oldBytes);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      change();
      saveSettings(file.c_str(), SECTION);
      ::_exit(0);
    }
    ::usleep(useconds_t(std::uniform_int_distribution<long long>(0, micros * 3 / 2)(random)));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const std::string after = TempFolder::read(file);
    const bool isOld = after == oldBytes;
    const bool isNew = after == newBytes;
    ASSERT_TRUE(isOld || isNew) << "a mix: " << after.size() << " bytes";
    olds += isOld;
    news += isNew;
    // What a kill left, the load does not see.
    reload(file);
    ASSERT_EQ(liveSettings.count(), 2000);
    EXPECT_EQ(show(liveSettings.entry(0)->name), isNew ? "changed" : "entry 0 \xC3\xA9=;[x]");
    fakehost::resetNavigationModel();
    fillModel(2000);
  }
  std::printf("30 kills: %d left the old file, %d the new one\n", olds, news);
  // The next save removes a copy left behind.
  temp.write("killed.ini.zirrow-saving", "[Zirrow]\r\nzirrow_numentries=1\r\n");
  change();
  ASSERT_TRUE(saveSettings(file.c_str(), SECTION));
  EXPECT_NE(::access(copy.c_str(), F_OK), 0);
  EXPECT_TRUE(TempFolder::read(file) == newBytes);
}
#endif

// --- saves that change only what changed ----------------------------------------------------

// The keys whose lines differ between two files of key lines (added, removed or changed), in
// name order.
std::vector<std::string> changedKeys(const std::string& before, const std::string& after) {
  auto linesOf = [](const std::string& bytes) {
    std::map<std::string, std::string> lines;
    size_t at = 0;
    while (at < bytes.size()) {
      size_t end = bytes.find("\r\n", at);
      if (end == std::string::npos) end = bytes.size();
      const std::string line = bytes.substr(at, end - at);
      lines[line.substr(0, line.find('='))] = line;
      at = end + 2;
    }
    return lines;
  };
  const auto a = linesOf(before);
  const auto b = linesOf(after);
  std::vector<std::string> keys;
  for (const auto& kv : a)
    if (!b.count(kv.first) || b.at(kv.first) != kv.second) keys.push_back(kv.first);
  for (const auto& kv : b)
    if (!a.count(kv.first)) keys.push_back(kv.first);
  std::sort(keys.begin(), keys.end());
  return keys;
}

// A save changes the lines of the keys whose values change and no other byte; a save of
// unchanged settings does not touch the file at all, not even its modification time.
TEST_F(SettingsFaultTest, ASaveChangesOnlyTheKeysThatChange) {
  const std::string file = temp.file("changes.ini");
  fillModel(4);
  saveSettings(file.c_str(), SECTION);
  const std::string written = TempFolder::read(file);

  ASSERT_TRUE(setOldModificationTime(file));
  const long long old = modificationTime(file);
  saveSettings(file.c_str(), SECTION);
  EXPECT_EQ(modificationTime(file), old);
  EXPECT_TRUE(TempFolder::read(file) == written);
#if !defined(_WIN32)
  struct Case {
    const char* what;
    void (*change)();
    std::vector<std::string> keys;  // changed, in name order
  };
  const std::vector<Case> cases = {
      {"one name", [] { liveSettings.entry(1)->name.set("renamed"); }, {"zirrow_entry1_name"}},
      {"a null name removes its key, once",
       [] { liveSettings.entry(2)->name.set(nullptr); },
       {"zirrow_entry2_name"}},
      {"the default's flag and the hotkey",
       [] {
         defaultEntry.icase = 0;
         liveSettings.hotkeyModifiers = 6;
       },
       {"zirrow_default_icase", "zirrow_hotkey_mod"}},
      {"an entry added: its keys and the count",
       [] { liveSettings.entries.addItem(new PatternEntry("new", "(n)", "x", 0, 1)); },
       {"zirrow_entry4_encode", "zirrow_entry4_icase", "zirrow_entry4_match", "zirrow_entry4_name",
        "zirrow_entry4_replace", "zirrow_numentries"}},
      {"two entries removed: the count, the rest is unchanged",
       [] {
         for (int i = 0; i < 2; ++i) {
           delete liveSettings.entry(liveSettings.count() - 1);
           liveSettings.entries.removeAt(liveSettings.count() - 1);
         }
       },
       {"zirrow_numentries"}},
      {"nothing", [] {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    const std::string before = TempFolder::read(file);
    saveSettings(file.c_str(), SECTION);
    const std::string after = TempFolder::read(file);
    EXPECT_EQ(changedKeys(before, after), c.keys);
    ASSERT_TRUE(setOldModificationTime(file));
    const long long stamp = modificationTime(file);
    saveSettings(file.c_str(), SECTION);  // once more: now nothing differs
    EXPECT_EQ(modificationTime(file), stamp);
    EXPECT_TRUE(TempFolder::read(file) == after);
  }
  // And the file holds what was saved.
  reload(file);
  ASSERT_EQ(liveSettings.count(), 3);
  EXPECT_EQ(show(liveSettings.entry(1)->name), "renamed");
  EXPECT_EQ(show(liveSettings.entry(2)->name), "Unnamed");
  EXPECT_EQ(defaultEntry.icase, 0);
  EXPECT_EQ(liveSettings.hotkeyModifiers, 6);
#endif
}

// --- files that are not what a save writes ---------------------------------------------------

const char NUL_BYTES[] = "[Zirrow]\r\nzirrow_numentries=1\r\nzirrow_entry0_name=a\0b\r\n";

TEST_F(SettingsFaultTest, TruncatedAndGarbageFilesLoadAsTheirKeysSay) {
  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage += char((i * 151 + 7) % 256);
  struct Case {
    const char* what;
    std::string bytes;
    int entries;            // what loads
    const char* firstName;  // entry 0's name, when there is one
  };
  const std::vector<Case> cases = {
      // Entry 1 has no key at all: the count's second entry would be made up.
      {"cut inside a value", "[Zirrow]\r\nzirrow_numentries=2\r\nzirrow_entry0_name=Ab%2", 1,
       "Ab%2"},
      // "zirrow_entry0_na" is no key of an entry, so the count's one entry is not there.
      {"cut inside a key", "[Zirrow]\r\nzirrow_numentries=1\r\nzirrow_entry0_na", 0, nullptr},
      {"cut inside the header", "[Zirr", 0, nullptr},
      {"cut inside the count", "[Zirrow]\r\nzirrow_numentries=", 0, nullptr},
      {"binary garbage", garbage, 0, nullptr},
      {"garbage after the keys",
       "[Zirrow]\r\nzirrow_numentries=1\r\nzirrow_entry0_name=%41\r\n" + garbage, 1, "A"},
      {"NUL bytes", std::string(NUL_BYTES, sizeof NUL_BYTES - 1), 1, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = temp.write("bad.ini", c.bytes);
    fillModel(2);
    loadSettings(file.c_str(), SECTION);
    ASSERT_EQ(liveSettings.count(), c.entries);
    if (c.firstName) {
      EXPECT_EQ(show(liveSettings.entry(0)->name), c.firstName);
      EXPECT_EQ(show(liveSettings.entry(0)->match), "");
    }
    for (int i = 0; i < liveSettings.count(); ++i) {
      EXPECT_TRUE(liveSettings.entry(i)->match.value() != nullptr);
      EXPECT_TRUE(liveSettings.entry(i)->replace.value() != nullptr);
    }
    fakehost::resetNavigationModel();
  }
}

TEST_F(SettingsFaultTest, EveryCountHasADefinedOutcome) {
  struct Case {
    const char* value;
    const char* moreKeys;  // beyond entry 0's name and entry 2's expression
    int entries;
  };
  const std::vector<Case> cases = {
      {"-1", "", 0},
      {"0", "", 0},
      {"abc", "", 0},
      {"-2147483648", "", 0},
      {"3", "", 3},  // entry 1 has no key, yet lies inside: it loads with the defaults
      {"2", "", 2},
      // A count past the entries present loads what is there and makes up nothing.
      {"2147483647", "", 3},
      {"536870912", "", 3},
      {"4294967297", "", 1},  // wraps to 1, as GetPrivateProfileIntA reads it
      // Keys far out: every entry up to the last key is read, however many, and a save then
      // writes them all back (no load hides what it did not read).
      {"2147483647", "zirrow_entry20000_match=far\r\n", 20001},
      {"20001", "zirrow_entry20000_icase=1\r\n", 20001},
      // Names the load never forms are no entry keys.
      {"2147483647",
       "zirrow_entry05_name=x\r\nzirrow_entry9_names=x\r\nzirrow_entry8=x\r\n"
       "zirrow_entry_name=x\r\nzirrow_entry2147483647_name=x\r\n",
       3},
      // Key names compare without case.
      {"2147483647", "ZIRROW_ENTRY6_ENCODE=0\r\n", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " " + c.moreKeys);
    const std::string file = temp.write(
        "count.ini", std::string("[Zirrow]\r\nzirrow_numentries=") + c.value +
                         "\r\nzirrow_entry0_name=first\r\nzirrow_entry2_match=%28x%29\r\n" +
                         c.moreKeys + "[other]\r\nzirrow_entry30_name=elsewhere\r\n");
    loadSettings(file.c_str(), SECTION);
    ASSERT_EQ(liveSettings.count(), c.entries);
    if (c.entries > 0) {
      EXPECT_EQ(show(liveSettings.entry(0)->name), "first");
    }
    if (c.entries > 1) {
      EXPECT_EQ(show(liveSettings.entry(1)->name), "Unnamed");
    }
    if (c.entries > 2) {
      EXPECT_EQ(show(liveSettings.entry(2)->match), "(x)");
    }
    if (c.entries > 3) {
      EXPECT_EQ(show(liveSettings.entry(c.entries - 1)->name), "Unnamed");
    }
    fakehost::resetNavigationModel();
  }
}

// --- big lists, long texts, big clipboard texts --------------------------------------------------

TEST_F(SettingsFaultTest, ABigListLoadsNavigatesAndSavesUnchanged) {
  fillModel(BIG_LIST);
  const std::string first = temp.file("big1.ini");
  const std::string second = temp.file("big2.ini");
  saveSettings(first.c_str(), SECTION);
  reload(first);
  expectModel(BIG_LIST);

  // The last entry is the only one that matches.
  tolvo.history = {"n" + std::to_string(BIG_LIST - 1)};
  navigateNewestItem();
  ASSERT_EQ(shellCalls().size(), 1u);
  const std::string last = "n" + std::to_string(BIG_LIST - 1);
  EXPECT_EQ(shellCalls()[0].file, "http://x/?q=" + last + last + "i=&");  // "&" is the match
  onPopupCommand(BIG_LIST - 1);
  EXPECT_EQ(shellCalls().size(), 2u);

  saveSettings(second.c_str(), SECTION);
  reload(second);
  expectModel(BIG_LIST);
#if !defined(_WIN32)
  EXPECT_TRUE(TempFolder::read(first) == TempFolder::read(second));
#endif
}

TEST_F(SettingsFaultTest, TextsAtTheEditorsLimitSurviveAndNavigate) {
  // The editor keeps 65,533 UTF-16 units per field: as UTF-8, up to three bytes each.
  const std::string wide = "\xE2\x82\xAC";  // one unit, three bytes
  std::string name, replace;
  for (int i = 0; i < 65533; ++i) name += wide;
  replace = "http://x/?q=\\1\\x26pad=";
  while (replace.size() < 65533 * 3) replace += wide;
  std::string match = "(a+)";
  while (match.size() < 65533) match += "|b";
  liveSettings.entries.addItem(
      new PatternEntry(name.c_str(), match.c_str(), replace.c_str(), 0, 1));
  const std::string file = temp.file("long.ini");
  saveSettings(file.c_str(), SECTION);
  reload(file);
  ASSERT_EQ(liveSettings.count(), 1);
  EXPECT_TRUE(show(liveSettings.entry(0)->name) == name);
  EXPECT_TRUE(show(liveSettings.entry(0)->match) == match);
  EXPECT_TRUE(show(liveSettings.entry(0)->replace) == replace);

  // A template this long makes a target that no program can be given: it matches, and
  // nothing is opened.
  tolvo.history = {"aaa"};
  navigateNewestItem();
  EXPECT_TRUE(shellCalls().empty());
  liveSettings.entry(0)->replace.set(replace.substr(0, 40).c_str());
  navigateNewestItem();
  ASSERT_EQ(shellCalls().size(), 1u);
  EXPECT_EQ(shellCalls()[0].file.substr(0, 29), "http://x/?q=aaa&pad=%E2%82%AC");
}

TEST_F(SettingsFaultTest, ASixteenMegabyteClipboardTextMatchesButIsNotOpened) {
  std::string big(16u << 20, 'a');
  big[1000] = ' ';
  big[5000000] = '\n';
  tolvo.history = {big};
  addLiveEntry("(.*)", "http://x/?q=\\1", 0, 1);
  addLiveEntry("(a.*)", "http://y/?q=\\1", 0, 1);
  liveSettings.navigateAll = 0;
  navigateNewestItem();
  // The first entry matched (so the second is not tried), yet its target is far past what
  // the shell takes: nothing opens.
  EXPECT_TRUE(shellCalls().empty());
}

// --- a host that gives little --------------------------------------------------------------------

TEST_F(SettingsFaultTest, AHostThatAnswersNothingOrGivesANullItem) {
  addLiveEntry("(.*)", "http://x/?q=\\1", 0, 1);
  tolvo.history = {"text"};
  tolvo.nullItem = true;  // the item is answered, but null: an empty text
  navigateNewestItem();
  ASSERT_EQ(shellCalls().size(), 1u);
  EXPECT_EQ(shellCalls()[0].file, "http://x/?q=");

  tolvo.nullItem = false;
  tolvo.answerItem = false;  // the item is not answered at all
  navigateNewestItem();
  EXPECT_EQ(shellCalls().size(), 2u);

  tolvo.answerCount = false;  // no history count: nothing to navigate
  navigateNewestItem();
  onPopupCommand(0);
  EXPECT_EQ(shellCalls().size(), 2u);

  g_tolvo = nullptr;  // no host API at all
  navigateNewestItem();
  onPopupCommand(0);
  EXPECT_EQ(shellCalls().size(), 2u);
}

}  // namespace
