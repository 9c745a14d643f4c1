// OsStubTest.cpp - the OS seam: the native stand-in's recorders and scripts, and on Windows the
// real functions that are safe to call from a test (no boxes, windows, launches or breaks).
#include "os/os.h"
#include "os/os_posix.h"
#include "os/os_testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(OsSeamTest, CompareNoCaseFoldsAsciiLetters) {
  EXPECT_EQ(os::compareNoCase("ZIRROWCLASS", "zirrowclass"), 0);
  // Shows that folding comes before ordering: by raw bytes 'a' (97) is above 'A' (65) and the
  // result would be positive, but folded, the strings first differ at 'c' < 'd'.
  EXPECT_LT(os::compareNoCase("abc", "ABD"), 0);
  EXPECT_GT(os::compareNoCase("abd", "ABC"), 0);
  EXPECT_LT(os::compareNoCase("ab", "abc"), 0);
  EXPECT_GT(os::compareNoCase("b", ""), 0);
}

// No fixture cleans up here, so the two adds must be matched by two deletes. The count goes 1, 2,
// 1, 0, and the name disappears only at 0.
TEST(OsSeamTest, LocalAtomsAreCountedReferences) {
  const char* name = "ZIRROW_TEST_ATOM";
  EXPECT_FALSE(os::findAtom(name));
  uint16_t first = os::addAtom(name);
  ASSERT_NE(first, 0);
  EXPECT_EQ(os::addAtom("zirrow_test_atom"), first);  // names are case-insensitive
  EXPECT_TRUE(os::findAtom(name));
  os::deleteAtom(first);
  EXPECT_TRUE(os::findAtom(name));  // one reference left
  os::deleteAtom(first);
  EXPECT_FALSE(os::findAtom(name));
}

TEST(OsSeamTest, ModuleFileNameIsCutToTheBuffer) {
  char buf[260];
  unsigned n = os::getModuleFileName(nullptr, buf, sizeof buf);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(n, std::strlen(buf));
  std::string full = buf;
  EXPECT_NE(full.find(".exe"), std::string::npos) << full;

  // Five bytes hold four characters and the terminating NUL. A cut name returns the buffer size,
  // 5, rather than the copied length, 4, which is how a caller can tell that it was cut.
  char small[5];
  EXPECT_EQ(os::getModuleFileName(nullptr, small, sizeof small), 5u);
  EXPECT_EQ(std::string(small), full.substr(0, 4));
}

TEST(OsSeamTest, NoDebuggerDuringTests) { EXPECT_FALSE(os::isDebuggerPresent()); }

#if !defined(_WIN32)
class OsStubTest : public ::testing::Test {
 protected:
  void SetUp() override { os::stub::reset(); }
  void TearDown() override { os::stub::reset(); }
};

// Serves only as an address to compare; no test here calls it.
intptr_t OS_CALLBACK testProc(os::WindowHandle, unsigned, uintptr_t, intptr_t) { return 7; }

TEST_F(OsStubTest, RecordsShellOpensBoxesAndDebugLines) {
  os::shellExecute("https://x/", nullptr, "C:\\Tolvo", 1);
  os::shellExecute("notepad.exe", "a.txt", nullptr, 5);
  ASSERT_EQ(os::stub::shellCalls().size(), 2u);
  const os::stub::ShellCall& first = os::stub::shellCalls()[0];
  EXPECT_EQ(first.file, "https://x/");
  // The has flags keep a null argument apart from an empty string, which a std::string alone could
  // not do.
  EXPECT_FALSE(first.hasParams);
  EXPECT_TRUE(first.hasDir);
  EXPECT_EQ(first.dir, "C:\\Tolvo");
  EXPECT_EQ(first.show, 1);
  const os::stub::ShellCall& second = os::stub::shellCalls()[1];
  EXPECT_TRUE(second.hasParams);
  EXPECT_EQ(second.params, "a.txt");
  EXPECT_FALSE(second.hasDir);

  EXPECT_EQ(os::messageBox(nullptr, "text", "caption", 0x40), 1);  // IDOK by default
  os::stub::nextBoxAnswer() = 2;
  EXPECT_EQ(os::messageBox(nullptr, "again", "c", 0), 2);
  ASSERT_EQ(os::stub::boxCalls().size(), 2u);
  EXPECT_EQ(os::stub::boxCalls()[0].text, "text");
  EXPECT_EQ(os::stub::boxCalls()[0].caption, "caption");
  EXPECT_EQ(os::stub::boxCalls()[0].type, 0x40u);

  os::outputDebugString("line");
  EXPECT_EQ(os::stub::debugLines(), std::vector<std::string>{"line"});
}

TEST_F(OsStubTest, ScriptedAnswersAndProcessControl) {
  EXPECT_FALSE(os::isDebuggerPresent());
  os::stub::debuggerPresent() = true;
  EXPECT_TRUE(os::isDebuggerPresent());
  os::debugBreak();
  os::debugBreak();
  EXPECT_EQ(os::stub::debugBreaks(), 2);
  try {
    os::exitProcess(3);
    FAIL();
  } catch (const os::stub::ExitCalled& exit) {
    EXPECT_EQ(exit.code, 3u);
  }
  os::stub::moduleFileName() = "D:\\Apps\\Tolvo\\Tolvo.exe";
  char buf[64];
  // The length leaves out the NUL: 3 for the drive, 5 for "Apps\", 6 for "Tolvo\" and 9 for the
  // file name make 23.
  EXPECT_EQ(os::getModuleFileName(nullptr, buf, sizeof buf), 23u);
  EXPECT_STREQ(buf, "D:\\Apps\\Tolvo\\Tolvo.exe");
  EXPECT_EQ(os::getModuleFileName(nullptr, buf, 0), 0u);
}

TEST_F(OsStubTest, HotkeyWindowLifecycle) {
  EXPECT_EQ(os::createHiddenWindow("ZIRROWCLASS", nullptr), nullptr);  // no such class yet
  EXPECT_TRUE(os::registerWindowClass("ZIRROWCLASS", nullptr, &testProc));
  EXPECT_FALSE(os::registerWindowClass("zirrowclass", nullptr, &testProc));  // already there
  EXPECT_EQ(os::stub::lastWindowProc(), &testProc);
  EXPECT_EQ(os::stub::windowProcOf("ZirrowClass"), &testProc);
  os::WindowHandle window = os::createHiddenWindow("ZIRROWCLASS", nullptr);
  ASSERT_NE(window, nullptr);
  os::WindowHandle other = os::createHiddenWindow("ZIRROWCLASS", nullptr);
  EXPECT_NE(other, window);
  EXPECT_TRUE(os::registerHotKey(window, 0, 3, 'Z'));
  os::unregisterHotKey(window, 0);
  os::destroyWindow(window);
  os::unregisterWindowClass("ZIRROWCLASS", nullptr);
  EXPECT_EQ(os::stub::windowProcOf("ZIRROWCLASS"), nullptr);
  EXPECT_EQ(os::defWindowProc(window, 0x10, 0, 0), 0);

  const std::vector<os::stub::HotkeyEvent>& events = os::stub::hotkeyEvents();
  std::vector<std::string> whats;
  for (const os::stub::HotkeyEvent& e : events) whats.push_back(e.what);
  // Failed calls are recorded too: the first "create" had no class and the second "registerClass"
  // was a duplicate. The indexes below count them, so 3 is the first create that succeeded, 5 the
  // hotkey registration and 7 the destroy.
  EXPECT_EQ(whats, (std::vector<std::string>{"create", "registerClass", "registerClass", "create",
                                             "create", "register", "unregister", "destroy",
                                             "unregisterClass"}));
  EXPECT_EQ(events[5].window, window);
  EXPECT_EQ(events[5].id, 0);
  EXPECT_EQ(events[5].modifiers, 3u);
  EXPECT_EQ(events[5].key, unsigned('Z'));
  EXPECT_EQ(events[7].window, window);
  EXPECT_EQ(events[3].className, "ZIRROWCLASS");
}

TEST_F(OsStubTest, ResetRestoresTheDefaults) {
  os::stub::nextBoxAnswer() = 2;
  os::stub::debuggerPresent() = true;
  os::stub::moduleFileName() = "x";
  os::addAtom("LEFT_OVER");
  // Also leaves an event behind, which gives the hotkeyEvents() check below something to find if
  // the reset misses it.
  os::registerWindowClass("C", nullptr, &testProc);
  os::outputDebugString("d");
  os::stub::reset();
  EXPECT_EQ(os::stub::nextBoxAnswer(), 1);
  EXPECT_FALSE(os::stub::debuggerPresent());
  // The default has to contain ".exe", because the module file name test looks for it natively
  // without scripting a name.
  EXPECT_EQ(os::stub::moduleFileName(), "C:\\Tolvo\\host.exe");
  EXPECT_FALSE(os::findAtom("LEFT_OVER"));
  EXPECT_EQ(os::stub::windowProcOf("C"), nullptr);
  EXPECT_EQ(os::stub::lastWindowProc(), nullptr);
  EXPECT_TRUE(os::stub::debugLines().empty());
  EXPECT_TRUE(os::stub::hotkeyEvents().empty());
  EXPECT_EQ(os::stub::debugBreaks(), 0);
}
#endif

}  // namespace
