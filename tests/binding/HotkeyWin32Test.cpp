// HotkeyWin32Test.cpp - the hotkey window on real Win32 windows, under Wine.
//
// The class and window must exist with the host's instance, the window must stay hidden,
// a posted WM_HOTKEY must reach navigation through the host's message loop (pumped here), and
// an unload followed by a new registration must make a working window again. Wine makes
// windows only with an X display (the win32 test run uses Xvfb); without one these tests fail.
#include <gtest/gtest.h>

#if defined(_WIN32)

#include "binding/FakeHost.h"
#include "binding/Hotkey.h"
#include "os/WindowsSupport.h"

namespace {

// Answers getHostInstance with this program's instance.
class FakeHostInfoApi : public DispatchInterface {
 public:
  int dispatch(int code, void* result, void**, int) override {
    if (code != HostInfoApi::GET_HOST_INSTANCE) return 0;
    dispatchResult(result, static_cast<void*>(GetModuleHandleA(nullptr)));
    return 1;
  }
};

class HotkeyWin32Test : public FakeHostTest {
 protected:
  void SetUp() override {
    FakeHostTest::SetUp();
    hostInfoApi = &hostInfo;
    ASSERT_TRUE(windowsCanBeMade())
        << "Wine makes no windows without an X display: run the win32 tests under xvfb-run "
           "(scripts/test.sh does), or leave them out with ctest -LE display";
  }
  void TearDown() override {
    unregisterHotkey(true);
    hostInfoApi = nullptr;
    FakeHostTest::TearDown();
  }

  // False only when no window at all can be made (Wine without a display), not when ours fails.
  static bool windowsCanBeMade() {
    HWND probe =
        CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (!probe) return false;
    DestroyWindow(probe);
    return true;
  }

  static void pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }

  static bool classExists() {
    WNDCLASSA wc;
    return GetClassInfoA(GetModuleHandleA(nullptr), "ZIRROWCLASS", &wc) != FALSE;
  }

  FakeHostInfoApi hostInfo;
};

TEST_F(HotkeyWin32Test, TheWindowIsAHiddenPopupOfTheHostsInstance) {
  registerHotkey();
  HWND window = static_cast<HWND>(hotkeyWindow);
  ASSERT_TRUE(IsWindow(window));
  char className[64] = "";
  GetClassNameA(window, className, sizeof className);
  EXPECT_STREQ(className, "ZIRROWCLASS");
  EXPECT_TRUE(classExists());
  LONG style = GetWindowLongA(window, GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(IsWindowVisible(window));
  RECT rect;
  GetWindowRect(window, &rect);
  EXPECT_EQ(rect.right - rect.left, 100);
  EXPECT_EQ(rect.bottom - rect.top, 100);

  registerHotkey();  // a second load makes no second window
  EXPECT_EQ(static_cast<HWND>(hotkeyWindow), window);
}

TEST_F(HotkeyWin32Test, APostedHotkeyNavigatesTheNewestItem) {
  tolvo.history = {"hello", "older"};
  addLiveEntry("(.*)", "http://example.test/?q=\\1");
  liveSettings.hotkeyKey = 0x4E;
  liveSettings.hotkeyModifiers = MOD_ALT | MOD_CONTROL;
  registerHotkey();
  HWND window = static_cast<HWND>(hotkeyWindow);
  ASSERT_TRUE(IsWindow(window));

  PostMessageA(window, WM_HOTKEY, 0, MAKELPARAM(MOD_ALT | MOD_CONTROL, 0x4E));
  PostMessageA(window, WM_HOTKEY, 9, 0);  // any id
  PostMessageA(window, WM_USER, 0, 0);    // not a hotkey
  pump();
  ASSERT_EQ(shellCalls().size(), 2u);
  EXPECT_EQ(shellCalls()[0].file, "http://example.test/?q=hello");
}

TEST_F(HotkeyWin32Test, UnloadDestroysWindowAndClassAndALaterLoadMakesThemAnew) {
  liveSettings.hotkeyKey = 0x4E;
  liveSettings.hotkeyModifiers = MOD_ALT | MOD_CONTROL;
  registerHotkey();
  HWND old = static_cast<HWND>(hotkeyWindow);
  ASSERT_TRUE(IsWindow(old));

  unregisterHotkey(true);
  EXPECT_FALSE(IsWindow(old));
  EXPECT_FALSE(classExists());
  EXPECT_EQ(hotkeyWindow, nullptr);

  tolvo.history = {"again"};
  addLiveEntry("(.*)", "http://example.test/\\1");
  registerHotkey();
  HWND window = static_cast<HWND>(hotkeyWindow);
  ASSERT_TRUE(IsWindow(window));
  EXPECT_TRUE(classExists());
  PostMessageA(window, WM_HOTKEY, 0, 0);
  pump();
  ASSERT_EQ(shellCalls().size(), 1u);
  EXPECT_EQ(shellCalls()[0].file, "http://example.test/again");
}

}  // namespace

#endif
