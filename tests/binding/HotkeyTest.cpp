// HotkeyTest.cpp - the hotkey window, its class and the hotkey registration.
//
// Natively the OS seam's stand-in records every window, class and hotkey call, and the window
// procedure is called directly. The same life cycle on real windows under Wine is tested in
// HotkeyWin32Test.cpp.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <string>
#include <vector>

#include "binding/FakeHost.h"
#include "binding/Hotkey.h"
#include "os/os.h"
#include "os/os_posix.h"

namespace {

class HotkeyTest : public FakeHostTest {
 protected:
  void TearDown() override {
    unregisterHotkey(true);
    FakeHostTest::TearDown();
  }

  static std::vector<std::string> whats() {
    std::vector<std::string> w;
    for (const auto& e : os::stub::hotkeyEvents()) w.push_back(e.what);
    return w;
  }

  using Events = std::vector<std::string>;
};

TEST_F(HotkeyTest, TheFirstRegistrationMakesTheWindowAndRegistersOnlyWithAKey) {
  registerHotkey();
  EXPECT_EQ(whats(), (Events{"registerClass", "create"}));
  const auto& create = os::stub::hotkeyEvents()[1];
  EXPECT_EQ(create.className, "ZIRROWCLASS");
  EXPECT_NE(hotkeyWindow, nullptr);
  EXPECT_EQ(create.window, hotkeyWindow);
  EXPECT_EQ(hotkeyClassRegistered, 1);
  EXPECT_EQ(os::stub::windowProcOf("ZIRROWCLASS"), &hotkeyWindowProc);

  // A later registration reuses the window and registers the key that is now set.
  os::WindowHandle first = hotkeyWindow;
  os::stub::hotkeyEvents().clear();
  liveSettings.hotkeyKey = 0x4E;
  liveSettings.hotkeyModifiers = 3;
  registerHotkey();
  ASSERT_EQ(whats(), (Events{"register"}));
  const auto& reg = os::stub::hotkeyEvents()[0];
  EXPECT_EQ(reg.window, first);
  EXPECT_EQ(reg.id, 0);
  EXPECT_EQ(reg.modifiers, 3u);
  EXPECT_EQ(reg.key, 0x4Eu);
  EXPECT_EQ(hotkeyWindow, first);
}

TEST_F(HotkeyTest, UnregisteringWithoutDestroyKeepsTheWindow) {
  liveSettings.hotkeyKey = 0x4E;
  registerHotkey();
  os::WindowHandle window = hotkeyWindow;
  os::stub::hotkeyEvents().clear();
  unregisterHotkey(false);
  ASSERT_EQ(whats(), (Events{"unregister"}));
  EXPECT_EQ(os::stub::hotkeyEvents()[0].window, window);
  EXPECT_EQ(os::stub::hotkeyEvents()[0].id, 0);
  EXPECT_EQ(hotkeyWindow, window);

  // Without a live key there is nothing to unregister.
  os::stub::hotkeyEvents().clear();
  liveSettings.hotkeyKey = 0;
  unregisterHotkey(false);
  EXPECT_TRUE(whats().empty());
}

TEST_F(HotkeyTest, UnloadDestroysWindowAndClassAndALaterLoadMakesThemAnew) {
  liveSettings.hotkeyKey = 0x4E;
  registerHotkey();
  os::WindowHandle old = hotkeyWindow;
  os::stub::hotkeyEvents().clear();

  unregisterHotkey(true);
  EXPECT_EQ(whats(), (Events{"unregister", "destroy", "unregisterClass"}));
  EXPECT_EQ(os::stub::hotkeyEvents()[1].window, old);
  EXPECT_EQ(hotkeyWindow, nullptr);
  EXPECT_EQ(hotkeyClassRegistered, 0);
  EXPECT_EQ(os::stub::windowProcOf("ZIRROWCLASS"), nullptr);

  // The host connects and loads again in the same library lifetime.
  os::stub::hotkeyEvents().clear();
  registerHotkey();
  EXPECT_EQ(whats(), (Events{"registerClass", "create", "register"}));
  EXPECT_NE(hotkeyWindow, nullptr);
  EXPECT_NE(hotkeyWindow, old);
  EXPECT_EQ(os::stub::hotkeyEvents()[2].window, hotkeyWindow);
}

TEST_F(HotkeyTest, WmHotkeyWithAnyIdNavigatesAndEveryMessageGoesOn) {
  tolvo.history = {"  hello  "};
  addLiveEntry("(.*)", "http://example.test/?q=\\1");
  registerHotkey();
  os::WindowProc proc = os::stub::windowProcOf("ZIRROWCLASS");
  ASSERT_NE(proc, nullptr);

  proc(hotkeyWindow, os::WM_HOTKEY_MESSAGE, 0, 0);
  proc(hotkeyWindow, os::WM_HOTKEY_MESSAGE, 7, 0x4E0003);
  ASSERT_EQ(shellCalls().size(), 2u);
  EXPECT_EQ(shellCalls()[0].file, "http://example.test/?q=hello");
  EXPECT_EQ(shellCalls()[1].file, "http://example.test/?q=hello");

  for (unsigned other : {0x0000u, 0x0100u, 0x0311u, 0x0313u}) proc(hotkeyWindow, other, 0, 0);
  EXPECT_EQ(shellCalls().size(), 2u);
}

}  // namespace

#endif
