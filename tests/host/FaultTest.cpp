// FaultTest.cpp - the real Zirrow.tvc under faults: saves that cannot write, damaged files,
// absurd counts, big lists, a huge clipboard text, a null history item, a host that offers
// nothing optional, an unusual order of the host's calls, and an unload while the page window
// still exists.
//
// Nothing may end in an assertion box (the recorder counts boxes), a crash or a hang, and a
// failed save must leave the settings in memory whole: the next save to a writable file writes
// them all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PluginFixture.h"

namespace {

// Dispatches whatever is queued for this thread; a window left with a procedure in an
// unloaded library would crash here.
void pumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

using namespace refhost;
using namespace refhost_test;

std::string tempPath(const std::string& name) {
  char temp[MAX_PATH] = {0};
  GetTempPathA(sizeof temp, temp);
  return std::string(temp) + name;
}

std::string stored(const std::string& file, const std::string& key) {
  char buf[4096];
  GetPrivateProfileStringA("Zirrow", key.c_str(), "<missing>", buf, sizeof buf, file.c_str());
  return buf;
}

std::vector<Entry> someEntries(int n) {
  std::vector<Entry> entries;
  for (int i = 0; i < n; ++i)
    entries.push_back({"entry " + std::to_string(i), "(n" + std::to_string(i) + ")",
                       "http://x/?q=\\1", i % 2, 1});
  return entries;
}

std::string readFile(const std::string& file) {
  std::string bytes;
  FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return "<unreadable>";
  char buf[4096];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, in)) > 0) bytes.append(buf, got);
  std::fclose(in);
  return bytes;
}

void expectSaved(const std::string& file, int n) {
  ASSERT_EQ(stored(file, "zirrow_numentries"), std::to_string(n));
  for (int i = 0; i < n; ++i) {
    std::string p = "zirrow_entry" + std::to_string(i);
    ASSERT_EQ(stored(file, p + "_name"), percent("entry " + std::to_string(i))) << i;
    ASSERT_EQ(stored(file, p + "_match"), percent("(n" + std::to_string(i) + ")")) << i;
    ASSERT_EQ(stored(file, p + "_icase"), std::to_string(i % 2)) << i;
  }
}

class FaultTest : public PluginTest {
 protected:
  // One debug line names the file, the step and the system's reason.
  void expectLogged(const std::string& file, const std::string& step, const std::string& reason) {
    const std::string want =
        "saving the settings to \"" + file + "\" failed (" + step + "): " + reason;
    int found = 0;
    for (const std::string& line : recorders().debugLines)
      found += line.find(want) != std::string::npos;
    EXPECT_EQ(found, 1) << want;
  }

  void TearDown() override {
    for (const auto& box : recorders().boxes)
      ADD_FAILURE() << "a box was shown: " << box.caption << "\n" << box.text;
    PluginTest::TearDown();
  }
};

TEST_F(FaultTest, ASaveThatCannotWriteLosesNothing) {
  load(writeSettings("zirrow-fault-source.ini", someEntries(3)));

  const std::string readOnly = tempPath("zirrow-fault-readonly.ini");
  DeleteFileA(readOnly.c_str());
  WritePrivateProfileStringA("Zirrow", "zirrow_numentries", "1", readOnly.c_str());
  ASSERT_TRUE(SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  // Wine run by root keeps root's override of file permissions; cmake/wine-run.sh drops it.
  const bool refused = !WritePrivateProfileStringA("probe", "k", "v", readOnly.c_str());
  if (refused) {
    const std::string before = readFile(readOnly);
    host.saveSettings(readOnly, "Zirrow");
    EXPECT_TRUE(readFile(readOnly) == before);
    expectLogged(readOnly, "open for writing", "Access denied (the file is read-only)");
  }
  SetFileAttributesA(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(refused) << "this Wine writes read-only files (run by root with the permission "
                          "override): run it through cmake/wine-run.sh";
  DeleteFileA(readOnly.c_str());

  const std::string nowhere = tempPath("zirrow no such folder\\settings.ini");
  host.saveSettings(nowhere, "Zirrow");
  expectLogged(nowhere, "write a new copy", "");

  // Locked by another process: opened without any sharing.
  const std::string locked = tempPath("zirrow-fault-locked.ini");
  DeleteFileA(locked.c_str());
  WritePrivateProfileStringA("Zirrow", "zirrow_numentries", "1", locked.c_str());
  const std::string lockedBytes = readFile(locked);
  HANDLE lock = CreateFileA(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  host.saveSettings(locked, "Zirrow");
  CloseHandle(lock);
  EXPECT_TRUE(readFile(locked) == lockedBytes);
  expectLogged(locked, "read", "");
  EXPECT_EQ(GetFileAttributesA((locked + ".zirrow-saving").c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileA(locked.c_str());

  // The model is whole: the next save writes everything, and it still navigates.
  const std::string good = tempPath("zirrow-fault-good.ini");
  DeleteFileA(good.c_str());
  host.saveSettings(good, "Zirrow");
  expectSaved(good, 3);
  history({"n2"});
  host.menuCommand(2);
  ASSERT_EQ(shell().size(), 1u);
  EXPECT_EQ(shell()[0].file, "http://x/?q=n2");
  DeleteFileA(good.c_str());
}

TEST_F(FaultTest, DamagedFilesAndAbsurdCountsLoadDefinedLists) {
  std::string garbage;
  for (int i = 0; i < 4096; ++i) garbage += char((i * 151 + 7) % 256);
  struct Case {
    const char* what;
    std::string bytes;
    int entries;            // what the list holds afterwards (a save shows it)
    const char* firstName;  // entry 0's name as saved, when there is one
  };
  const std::vector<Case> cases = {
      {"binary garbage", garbage, 0, nullptr},
      // The count says 2, but entry 1 has no key: only entry 0 is there.
      {"truncated", "[Zirrow]\r\nzirrow_numentries=2\r\nzirrow_entry0_name=Ab%2", 1, "Ab%252"},
      {"count -1", "[Zirrow]\r\nzirrow_numentries=-1\r\n", 0, nullptr},
      {"count 0", "[Zirrow]\r\nzirrow_numentries=0\r\n", 0, nullptr},
      {"count abc", "[Zirrow]\r\nzirrow_numentries=abc\r\n", 0, nullptr},
  };
  const std::string file = tempPath("zirrow-fault-damaged.ini");
  const std::string saved = tempPath("zirrow-fault-damaged-saved.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_TRUE(out);
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), out);
    std::fclose(out);
    load(file);
    DeleteFileA(saved.c_str());
    host.saveSettings(saved, "Zirrow");
    EXPECT_EQ(stored(saved, "zirrow_numentries"), std::to_string(c.entries));
    if (c.firstName) {
      EXPECT_EQ(stored(saved, "zirrow_entry0_name"), c.firstName);
      EXPECT_EQ(stored(saved, "zirrow_entry0_match"), "");
    }
    // No entry has an expression, so the hotkey and the default's menu item open the
    // default entry, preset row 0.
    history({"text"});
    recorders().shellCalls.clear();
    host.postHotkey();
    host.menuCommand(c.entries);
    ASSERT_EQ(shell().size(), 2u);
    for (const auto& call : shell())
      EXPECT_EQ(call.file.find("http://www.google.com/search?q=text"), 0u) << call.file;
  }
  DeleteFileA(file.c_str());
  DeleteFileA(saved.c_str());
}

TEST_F(FaultTest, TheLargestCountLoadsABoundedList) {
  // The list goes as far as the last entry with a key: entry 9,999, so id 10,000 is the
  // default entry.
  const std::string file = tempPath("zirrow-fault-count.ini");
  DeleteFileA(file.c_str());
  WritePrivateProfileStringA("Zirrow", "zirrow_numentries", "2147483647", file.c_str());
  WritePrivateProfileStringA("Zirrow", "zirrow_entry9999_match", "%28.%2A%29", file.c_str());
  WritePrivateProfileStringA("Zirrow", "zirrow_entry9999_replace", "http%3A%2F%2Flast%2F%5C1",
                             file.c_str());
  load(file);  // how long it takes: scripts/bench-settings.sh
  history({"t"});
  host.menuCommand(9999);
  ASSERT_EQ(shell().size(), 1u);
  EXPECT_EQ(shell()[0].file, "http://last/t");
  host.menuCommand(10000);  // the default entry, Google Search
  ASSERT_EQ(shell().size(), 2u);
  EXPECT_EQ(shell()[1].file.find("http://www.google.com/search?q=t"), 0u) << shell()[1].file;
  DeleteFileA(file.c_str());
}

TEST_F(FaultTest, ABigListLoadsNavigatesAndSavesUnchanged) {
  const int n = 200;  // Wine rewrites the whole file on every write
  load(writeSettings("zirrow-fault-big.ini", someEntries(n)));
  // Only the last entry matches: the hotkey, its menu item and the popup all reach it.
  const std::string last = "n" + std::to_string(n - 1);
  history({last});
  host.postHotkey();
  host.menuCommand(n - 1);
  ASSERT_EQ(shell().size(), 2u);
  EXPECT_EQ(shell()[0].file, "http://x/?q=" + last);
  EXPECT_EQ(shell()[1].file, "http://x/?q=" + last);
  PopupMenu menu;
  host.modifyPopup(&menu);
  const PopupMenu* sub = menu.submenu("Zirrow");
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->items().size(), 3u);  // the entry, a separator, the default
  EXPECT_EQ(sub->items()[0].id, n - 1);
  EXPECT_EQ(sub->items()[0].text, "entry " + std::to_string(n - 1));

  const std::string first = tempPath("zirrow-fault-big1.ini");
  const std::string second = tempPath("zirrow-fault-big2.ini");
  DeleteFileA(first.c_str());
  DeleteFileA(second.c_str());
  host.saveSettings(first, "Zirrow");
  load(first);
  host.saveSettings(second, "Zirrow");
  expectSaved(second, n);
  EXPECT_TRUE(readFile(first) == readFile(second)) << "a save, a load and a save changed the file";
  DeleteFileA(first.c_str());
  DeleteFileA(second.c_str());
}

TEST_F(FaultTest, AHugeClipboardTextAndANullItem) {
  load(writeSettings("zirrow-fault-huge.ini", {{"all", "(.*)", "http://x/?q=\\1", 0, 1}}));
  host.manager().tolvo().setHistory(
      std::vector<TolvoApi::Item>{{false, std::string(16u << 20, 'a')}});
  host.menuCommand(0);
  EXPECT_TRUE(shell().empty());  // matched, but no program takes a target that long

  host.manager().tolvo().setHistory(std::vector<TolvoApi::Item>{{true, ""}});
  host.menuCommand(0);
  host.postHotkey();
  ASSERT_GE(shell().size(), 1u);
  EXPECT_EQ(shell()[0].file, "http://x/?q=");
}

TEST_F(FaultTest, UnusualOrdersOfTheHostsCalls) {
  load(writeSettings("zirrow-fault-order.ini", someEntries(2), 'Z', MOD_CONTROL | MOD_ALT));
  host.connectHost();  // a second connect
  history({"n1"});
  host.menuCommand(1);
  EXPECT_EQ(shell().size(), 1u);
  ASSERT_NE(FindWindowA("ZIRROWCLASS", nullptr), nullptr);
  host.returnServices();
  host.disconnectHost();  // without onUnloading first
  // The library may be unloaded next: a hidden window (and a registered hotkey) left behind
  // would then send WM_HOTKEY into code that is gone.
  EXPECT_EQ(FindWindowA("ZIRROWCLASS", nullptr), nullptr)
      << "disconnectHost without onUnloading left the hotkey window";
  host.onUnloading();  // whatever the outcome, leave nothing behind for the next test
  host.freeLibrary();
  EXPECT_EQ(FindWindowA("ZIRROWCLASS", nullptr), nullptr);
}

TEST_F(FaultTest, UnloadingWithThePageOpenDestroysIt) {
  load(writeSettings("zirrow-fault-page.ini", someEntries(2), 'Q', MOD_CONTROL | MOD_ALT));
  HWND parent = CreateWindowExW(0, L"STATIC", L"settings", WS_POPUP, 0, 0, 400, 300, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(parent, nullptr);
  DispatchInterface* pageService = host.configPage();
  hostCallNoResult(pageService, 30);  // the working copy, as the settings dialog takes it
  HWND page = static_cast<HWND>(hostCall<void*>(pageService, 20, static_cast<void*>(parent)));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(IsWindow(page));
  EXPECT_EQ(GetParent(page), parent);
  pumpMessages();

  // The host's own order, with its settings dialog still up.
  host.returnServices();
  host.onUnloading();
  EXPECT_FALSE(IsWindow(page)) << "onUnloading left the page window";
  host.disconnectHost();
  host.freeLibrary();

  EXPECT_FALSE(IsWindow(page));
  EXPECT_EQ(FindWindowA("ZIRROWCLASS", nullptr), nullptr);
  // The page's WM_DESTROY registered the hotkey again; the teardown took it down after that.
  ASSERT_TRUE(RegisterHotKey(nullptr, 7, MOD_CONTROL | MOD_ALT, 'Q'))
      << "the plug-in's hotkey is still registered";
  UnregisterHotKey(nullptr, 7);
  // The parent goes on living and dying as usual, with nothing of the plug-in left in it.
  EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr);
  pumpMessages();
  DestroyWindow(parent);
  pumpMessages();
}

}  // namespace
