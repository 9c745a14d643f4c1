// InteractiveTest.cpp - refhost --interactive, driven from a second process as a desktop would.
//
// Each test starts `refhost --interactive --print` with the real Zirrow.tvc as a child process
// (its stdout on a pipe), waits for its window, and then acts from this process: it puts data
// on the real clipboard, presses the plug-in's hotkey with SendInput, asks for a popup choice
// through the host's WM_COPYDATA hook, and posts the window's own commands. What the host
// prints (what the plug-in hands to the shell, the menus it builds, the boxes it shows) and
// what its window holds are the evidence. Every test ends by closing the window, which must
// unload the plug-in and end the host with exit code 0. Waits are bounded polls.
#include <gtest/gtest.h>

#include <cwchar>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/HostWindows.h"
#include "host/InteractiveHost.h"
#include "host/Utf.h"

namespace {

constexpr DWORD WAIT_LIMIT_MS = 30000;  // an upper bound for every wait, never a pacing

std::string tempFolder() {
  char folder[MAX_PATH] = {0};
  GetTempPathA(sizeof folder, folder);
  return folder;
}

// A running refhost with its output collected by a reader thread.
class HostProcess {
 public:
  ~HostProcess() {
    if (process) {
      if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT) TerminateProcess(process, 99);
      WaitForSingleObject(process, WAIT_LIMIT_MS);
      CloseHandle(process);
    }
    if (reader.joinable()) reader.join();
    if (readEnd) CloseHandle(readEnd);
  }

  bool start(const std::string& arguments) {
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return false;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    std::string command = "\"" + std::string(ZIRROW_REFHOST_PATH) + "\" " + arguments;
    PROCESS_INFORMATION pi = {};
    BOOL ok =
        CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(writeEnd);
    if (!ok) return false;
    CloseHandle(pi.hThread);
    process = pi.hProcess;
    reader = std::thread([this] {
      char buffer[4096];
      DWORD n = 0;
      while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        std::lock_guard<std::mutex> lock(mutex);
        output.append(buffer, n);
      }
    });
    return true;
  }

  std::string text() {
    std::lock_guard<std::mutex> lock(mutex);
    return output;
  }

  // Polls until the output holds needle at or after from; returns its position or npos.
  size_t waitFor(const std::string& needle, size_t from = 0) {
    for (DWORD waited = 0; waited < WAIT_LIMIT_MS; waited += 20) {
      size_t at = text().find(needle, from);
      if (at != std::string::npos) return at;
      if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return text().find(needle, from);
      Sleep(20);
    }
    return std::string::npos;
  }

  // The exit code after the process ended, or -1 if it did not end within the limit.
  int waitForExit() {
    if (WaitForSingleObject(process, WAIT_LIMIT_MS) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    if (reader.joinable()) reader.join();
    return int(code);
  }

  HANDLE handle() const { return process; }

 private:
  HANDLE process = nullptr;
  HANDLE readEnd = nullptr;
  std::thread reader;
  std::mutex mutex;
  std::string output;
};

class InteractiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::string(ZIRROW_DLL_PATH), "") << "Zirrow.tvc is not built";
    // A clipboard owner of our own: SetClipboardData fails after OpenClipboard(NULL).
    owner = CreateWindowExA(0, "static", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    // Settings from the samples, copied so that the test may write them.
    ini = tempFolder() + "interactive-test-" + std::to_string(GetCurrentProcessId()) + ".ini";
    ASSERT_TRUE(CopyFileA(ZIRROW_SAMPLE_INI, ini.c_str(), FALSE));
  }

  void TearDown() override {
    if (window && IsWindow(window)) {
      PostMessageA(window, WM_CLOSE, 0, 0);
      EXPECT_EQ(host.waitForExit(), 0) << host.text();
      EXPECT_NE(host.text().find("refhost: unloaded"), std::string::npos) << host.text();
    }
    if (owner) DestroyWindow(owner);
    DeleteFileA(ini.c_str());
  }

  void startHost(const std::string& iniPath) {
    ASSERT_TRUE(
        host.start("--interactive --print --ini \"" + iniPath + "\" \"" + ZIRROW_DLL_PATH + "\""));
    ASSERT_NE(host.waitFor("interactive window ready"), std::string::npos) << host.text();
    window = FindWindowA(refhost::INTERACTIVE_WINDOW_CLASS, nullptr);
    ASSERT_NE(window, nullptr);
    list = GetDlgItem(window, refhost::CMD_HISTORY_LIST);
    ASSERT_NE(list, nullptr);
  }

  bool putOnClipboard(UINT format, const void* data, size_t bytes) {
    bool opened = false;
    for (int i = 0; i < 100 && !(opened = OpenClipboard(owner) != FALSE); ++i) Sleep(20);
    if (!opened) return false;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    memcpy(GlobalLock(block), data, bytes);
    GlobalUnlock(block);
    bool ok = SetClipboardData(format, block) != nullptr;
    CloseClipboard();
    return ok;
  }

  // Copies text and waits until the host has reported it to the plug-in.
  void copyText(const std::wstring& text, const std::string& shownAs) {
    size_t from = host.text().size();
    ASSERT_TRUE(putOnClipboard(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t)));
    ASSERT_NE(host.waitFor("clipboard: newest \"" + shownAs + "\"", from), std::string::npos)
        << host.text();
  }

  std::wstring listItem(int index) {
    LRESULT n = SendMessageW(list, LB_GETTEXTLEN, WPARAM(index), 0);
    if (n == LB_ERR) return L"<none>";
    std::wstring text(size_t(n) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(size_t(n));
    return text;
  }

  int listCount() { return int(SendMessageW(list, LB_GETCOUNT, 0, 0)); }

  // The host's popup test hook: builds the menu and chooses the item with this label.
  LRESULT pick(const std::string& label) {
    COPYDATASTRUCT data = {refhost::INTERACTIVE_PICK_DATA, DWORD(label.size()),
                           const_cast<char*>(label.data())};
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(window, WM_COPYDATA, WPARAM(owner), reinterpret_cast<LPARAM>(&data),
                        SMTO_NORMAL, WAIT_LIMIT_MS, &answer);
    return LRESULT(answer);
  }

  HostProcess host;
  HWND owner = nullptr, window = nullptr, list = nullptr;
  std::string ini;
};

TEST_F(InteractiveTest, RealClipboardTextsBecomeTheHistoryNewestFirst) {
  startHost(ini);
  int before = listCount();
  copyText(L"first text", "first text");
  copyText(L"Z\u00FCrich \u2603", "Z\u00FCrich \u2603");  // printed as UTF-8
  EXPECT_EQ(listCount(), before + 2);
  EXPECT_EQ(listItem(0), L"Z\u00FCrich \u2603");
  EXPECT_EQ(listItem(1), L"first text");
  // Every change reached the plug-in's clipboard monitor, which handled it.
  EXPECT_NE(host.text().find("\"Z\u00FCrich \u2603\" (" + std::to_string(before + 2) +
                             " items)  clipboardChanged -> 1"),
            std::string::npos)
      << host.text();
  // Copying an older text again moves it to the front instead of repeating it.
  copyText(L"first text", "first text");
  EXPECT_EQ(listCount(), before + 2);
  EXPECT_EQ(listItem(0), L"first text");
  EXPECT_EQ(listItem(1), L"Z\u00FCrich \u2603");
  // A long text is logged as its start (never half a character) and its size: "x", then
  // 99 of the 100 two-byte letters, as 200 bytes would end inside the last.
  std::string start = "x";
  for (int i = 0; i < 99; ++i) start += "\u00FC";
  copyText(L"x" + std::wstring(100, L'\u00FC') + std::wstring(5000, L'y'), start);
  EXPECT_NE(host.text().find(start + "\"... (5201 bytes) ("), std::string::npos) << host.text();
  // The list shows an item's first line, marked when more lines follow; a copy that only
  // ends in a line break is one line.
  copyText(L"line one\r\nline two", "line one\\r\\nline two");
  EXPECT_EQ(listItem(0), L"line one \u21B5");
  copyText(L"bug 351234\r\n", "bug 351234\\r\\n");
  EXPECT_EQ(listItem(0), L"bug 351234");
}

TEST_F(InteractiveTest, ClipboardWithoutTextKeepsTheHistoryAndStillNotifiesThePlugin) {
  startHost(ini);
  copyText(L"kept text", "kept text");
  int count = listCount();
  size_t from = host.text().size();
  UINT format = RegisterClipboardFormatA("ZirrowInteractiveTestBytes");
  const char bytes[] = {1, 2, 3, 4};
  ASSERT_TRUE(putOnClipboard(format, bytes, sizeof bytes));
  EXPECT_NE(host.waitFor("clipboard: no text (" + std::to_string(count) +
                             (count == 1 ? " item)" : " items)") + "  clipboardChanged -> 1",
                         from),
            std::string::npos)
      << host.text();
  EXPECT_EQ(listCount(), count);
  EXPECT_EQ(listItem(0), L"kept text");
}

TEST_F(InteractiveTest, HotkeyPressedWithSendInputOpensTheNewestItem) {
  startHost(ini);
  copyText(L"older: bug 1", "older: bug 1");
  copyText(L"The crash is reported as Bug 351234, see there",
           "The crash is reported as Bug 351234, see there");
  size_t from = host.text().size();
  // Ctrl+Alt+Z, the hotkey of the sample settings, as keyboard input to the desktop.
  const WORD keys[] = {VK_CONTROL, VK_MENU, 'Z'};
  INPUT input[6] = {};
  for (int i = 0; i < 3; ++i) {
    input[i].type = input[5 - i].type = INPUT_KEYBOARD;
    input[i].ki.wVk = input[5 - i].ki.wVk = keys[i];
    input[5 - i].ki.dwFlags = KEYEVENTF_KEYUP;
  }
  ASSERT_EQ(SendInput(6, input, sizeof(INPUT)), 6u);
  size_t hotkey = host.waitFor("hotkey: WM_HOTKEY", from);
  ASSERT_NE(hotkey, std::string::npos) << host.text();
  EXPECT_NE(host.waitFor("  open  document \"http://bugzilla.mozilla.org/show_bug.cgi?id=351234\"",
                         hotkey),
            std::string::npos)
      << host.text();
  // The newest item only: the older one's bug number is not opened.
  EXPECT_EQ(host.text().find("id=1\"", hotkey), std::string::npos) << host.text();
}

TEST_F(InteractiveTest, PopupChoiceOpensTheChosenEntryWithThePluginsId) {
  startHost(ini);
  copyText(L"Z\u00FCrich", "Z\u00FCrich");
  size_t from = host.text().size();
  EXPECT_EQ(pick("Wikipedia Search"), 1);
  // The host has printed everything before it answered; the pipe may still be delivering it.
  host.waitFor("sourceid=tolvo-search\"", from);
  std::string out = host.text().substr(from);
  // The menu the plug-in built: nothing in the list matches, the default entry has id 4.
  EXPECT_NE(out.find("  Zirrow >\n    [-1] <No Match>  (disabled)\n    ----\n"
                     "    [4] Wikipedia Search\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("popup: chose \"Wikipedia Search\" (Zirrow id 4)\n"
                     "  open  document \"http://en.wikipedia.org/wiki/Special:Search?search="
                     "Z%C3%BCrich&fulltext=fulltext&sourceid=tolvo-search\""),
            std::string::npos)
      << out;
}

TEST_F(InteractiveTest, PopupHookRefusesDisabledAndUnknownItems) {
  startHost(ini);
  copyText(L"no pattern matches this", "no pattern matches this");
  size_t from = host.text().size();
  EXPECT_EQ(pick("<No Match>"), 0);
  EXPECT_EQ(pick("No Such Entry"), 0);
  ASSERT_NE(host.waitFor("no enabled item \"No Such Entry\"", from), std::string::npos);
  std::string out = host.text().substr(from);
  EXPECT_NE(out.find("popup: no enabled item \"No Such Entry\""), std::string::npos) << out;
  EXPECT_EQ(out.find("open  "), std::string::npos) << out;
  EXPECT_EQ(out.find("popup: chose"), std::string::npos) << out;
}

TEST_F(InteractiveTest, AboutIsShownWithTheHostWindowAsOwner) {
  startHost(ini);
  size_t from = host.text().size();
  PostMessageA(window, WM_COMMAND, refhost::CMD_ABOUT, 0);
  EXPECT_NE(host.waitFor("box  caption \"About This Plugin\"  style=0x40  owner=window", from),
            std::string::npos)
      << host.text();
}

TEST_F(InteractiveTest, ConfirmedSettingsAreSavedToTheHostsIni) {
  std::string fresh =
      tempFolder() + "interactive-fresh-" + std::to_string(GetCurrentProcessId()) + ".ini";
  DeleteFileA(fresh.c_str());
  startHost(fresh);
  PostMessageA(window, WM_COMMAND, refhost::CMD_SETTINGS, 0);
  ASSERT_NE(host.waitFor("settings: open"), std::string::npos) << host.text();
  HWND dialog = nullptr;
  for (DWORD waited = 0; !dialog && waited < WAIT_LIMIT_MS; waited += 20) {
    dialog = FindWindowA("ZirrowRefHostSettings", nullptr);
    if (!dialog) Sleep(20);
  }
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(IsWindowEnabled(window));  // the dialog is modal to the host window
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  ASSERT_NE(host.waitFor("settings: saved to "), std::string::npos) << host.text();
  EXPECT_TRUE(IsWindowEnabled(window));
  char value[64] = {0};
  GetPrivateProfileStringA("Zirrow", "zirrow_numentries", "missing", value, sizeof value,
                           fresh.c_str());
  EXPECT_STRNE(value, "missing");
  DeleteFileA(fresh.c_str());
}

// A settings folder named beyond ASCII: the console's settings line and the window's status
// line show its name as it is (the path arrives in the ANSI code page).
TEST_F(InteractiveTest, NonAsciiFolderNamesArePrintedAndShown) {
  const std::wstring folder = refhost::utf8ToUtf16(tempFolder()) + L"Mein Ordner \u00E4";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring wideIni = folder + L"\\tolvo.ini";
  ASSERT_TRUE(CopyFileW(refhost::utf8ToUtf16(ini).c_str(), wideIni.c_str(), FALSE));
  char ansi[MAX_PATH] = {0};
  ASSERT_GT(
      WideCharToMultiByte(CP_ACP, 0, wideIni.c_str(), -1, ansi, sizeof ansi, nullptr, nullptr), 0);
  startHost(ansi);
  const std::string shown = refhost::utf16ToUtf8(wideIni.c_str());
  EXPECT_NE(host.text().find("  settings: " + shown + " [Zirrow]\n"), std::string::npos)
      << host.text();
  std::wstring status;
  for (HWND child = nullptr; (child = FindWindowExW(window, child, L"static", nullptr));) {
    wchar_t text[512] = {0};
    GetWindowTextW(child, text, 512);
    if (std::wcsstr(text, L"Settings: ")) status = text;
  }
  EXPECT_NE(status.find(L"Mein Ordner \u00E4\\tolvo.ini [Zirrow]"), std::wstring::npos);
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(host.waitForExit(), 0) << host.text();
  window = nullptr;
  DeleteFileW(wideIni.c_str());
  RemoveDirectoryW(folder.c_str());
}

// Bad starts end at once with a defined exit code and a reason, without a window.
TEST(InteractiveStartTest, MissingPluginFailsWithExitCodeOne) {
  HostProcess host;
  ASSERT_TRUE(host.start("--interactive --print Z:/no/such/Zirrow.tvc"));
  EXPECT_EQ(host.waitForExit(), 1);
  EXPECT_NE(host.text().find("refhost: cannot load"), std::string::npos) << host.text();
  EXPECT_EQ(host.text().find("window ready"), std::string::npos);
}

TEST(InteractiveStartTest, PrintWithoutInteractiveAndScriptWithInteractiveAreUsageErrors) {
  {
    HostProcess host;
    ASSERT_TRUE(host.start(std::string("--print \"") + ZIRROW_DLL_PATH + "\""));
    EXPECT_EQ(host.waitForExit(), 2);
    EXPECT_NE(host.text().find("--print needs --interactive"), std::string::npos) << host.text();
  }
  {
    HostProcess host;
    ASSERT_TRUE(host.start(std::string("--interactive \"") + ZIRROW_DLL_PATH + "\" script.txt"));
    EXPECT_EQ(host.waitForExit(), 2);
    EXPECT_NE(host.text().find("--interactive takes no script"), std::string::npos) << host.text();
  }
}

// The pieces of the host that need no window.
TEST(InteractiveHelpersTest, HistoryMovesRepeatsToTheFrontAndKeepsItsLimit) {
  std::vector<std::string> history;
  EXPECT_FALSE(refhost::addToHistory(&history, "", 3));
  EXPECT_TRUE(history.empty());
  for (const char* text : {"a", "b", "c", "d"})
    EXPECT_TRUE(refhost::addToHistory(&history, text, 3));
  EXPECT_EQ(history, (std::vector<std::string>{"d", "c", "b"}));
  EXPECT_TRUE(refhost::addToHistory(&history, "b", 3));
  EXPECT_EQ(history, (std::vector<std::string>{"b", "d", "c"}));
}

TEST(InteractiveHelpersTest, Utf16BecomesUtf8AndUnpairedSurrogatesBecomeReplacements) {
  EXPECT_EQ(refhost::utf16ToUtf8(L"A\u00FC\u20AC", -1), "A\xC3\xBC\xE2\x82\xAC");
  const wchar_t pair[] = {0xD83D, 0xDE00, 0};  // U+1F600
  EXPECT_EQ(refhost::utf16ToUtf8(pair, -1), "\xF0\x9F\x98\x80");
  const wchar_t lone[] = {L'x', 0xDC00, 0xD800, 0};
  EXPECT_EQ(refhost::utf16ToUtf8(lone, -1), "x\xEF\xBF\xBD\xEF\xBF\xBD");
  const wchar_t counted[] = {L'a', 0, L'b'};
  EXPECT_EQ(refhost::utf16ToUtf8(counted, 3), std::string("a\0b", 3));
  EXPECT_EQ(refhost::utf16ToUtf8(nullptr, 5), "");
}

TEST(InteractiveHelpersTest, PluginIdsMapIntoThePrivateCommandRangeAndBack) {
  EXPECT_EQ(refhost::commandOfPluginId(0), refhost::PLUGIN_MENU_FIRST);
  EXPECT_EQ(refhost::pluginIdOfCommand(refhost::commandOfPluginId(4)), 4);
  EXPECT_EQ(refhost::commandOfPluginId(-1), 0);
  EXPECT_EQ(refhost::commandOfPluginId(refhost::PLUGIN_MENU_LAST), 0);  // past the range
  EXPECT_EQ(refhost::pluginIdOfCommand(refhost::CMD_ABOUT), -1);
  EXPECT_EQ(refhost::pluginIdOfCommand(0), -1);
}

}  // namespace
