// EditorTest.cpp - the pattern editor of the real Zirrow.tvc: titles, the live preview against
// the newest clipboard item, its refresh on a clipboard change, OK and Cancel, OK's question
// about an expression that does not compile, and an unload while it is open.
#include "UiFixture.h"

using namespace refhost;
using namespace refhost_test;

namespace {

const std::vector<Entry> ONE = {{"Search", "(.*)", "http://s/?q=\\1", 0, 1}};

TEST_F(UiTest, PreviewFollowsPatternFlagsAndClipboard) {
  history({"  Hello World  "});
  openPage(ONE);
  DispatchInterface* monitor = host.clipboardMonitor();
  auto& tolvo = host.manager().tolvo();
  ModalDriver driver({
      [](HWND d) {
        EXPECT_EQ(itemText(d, 1007), "http://s/?q=Hello+World");
        clickIn(d, 1001);  // encoding off
        EXPECT_EQ(itemText(d, 1007), "http://s/?q=Hello World");
        clickIn(d, 1001);  // and on again
        EXPECT_EQ(itemText(d, 1007), "http://s/?q=Hello+World");
        setItemText(d, 1005, "(");
        EXPECT_EQ(itemText(d, 1007), "Invalid regexp");
        setItemText(d, 1005, "HELLO (\\w+)");
        EXPECT_EQ(itemText(d, 1007), "Clipboard does not match regexp");
        clickIn(d, 1000);  // case-insensitive: now it matches
        EXPECT_EQ(itemText(d, 1007), "http://s/?q=World");
        setItemText(d, 1004, "renamed");  // the name does not touch the preview
        EXPECT_EQ(itemText(d, 1007), "http://s/?q=World");
      },
      [&tolvo, monitor](HWND d) {
        tolvo.setHistory({"hello there"});
        void* unused = nullptr;
        EXPECT_EQ(hostCall<int>(monitor, 10, unused), 1);   // clipboardChanged posts a refresh
        EXPECT_EQ(itemText(d, 1007), "http://s/?q=World");  // not yet: it is posted
      },
      [](HWND d) {
        EXPECT_EQ(itemText(d, 1007), "http://s/?q=there");
        closeWith(d, IDOK);
      },
  });
  click(1004);
  EXPECT_EQ(driver.stepsRun(), 3u);
  EXPECT_EQ(lines()[0], "renamed - HELLO (\\w+) - http://s/?q=\\1");
  // OK stored exactly what was shown: icase on, encode on.
  dialog->apply();
  EXPECT_EQ(live("zirrow_entry0_icase"), "1");
  EXPECT_EQ(live("zirrow_entry0_encode"), "1");
}

TEST_F(UiTest, PreviewWithAnEmptyHistory) {
  history({});
  openPage(ONE);
  ModalDriver driver({[](HWND d) {
    EXPECT_EQ(itemText(d, 1007), "Clipboard history is empty");
    setItemText(d, 1005, "(");  // the compile check still comes first
    EXPECT_EQ(itemText(d, 1007), "Invalid regexp");
    closeWith(d, IDCANCEL);
  }});
  click(1004);
  EXPECT_EQ(driver.dialogsSeen(), 1);
  EXPECT_EQ(lines()[0], "Search - (.*) - http://s/?q=\\1");  // Cancel kept the entry
  EXPECT_EQ(changes(), 0);
}

// OK on an expression that does not compile asks, in a box of the editor's own: No goes back
// to the editor with everything as typed, Yes stores the entry as typed. A valid one asks
// nothing.
TEST_F(UiTest, OkOnAnExpressionThatDoesNotCompileAsksFirst) {
  history({"bug 7"});
  openPage(ONE);
  HWND editor = nullptr;
  ModalDriver driver({
      [&editor](HWND d) {
        editor = d;
        setItemText(d, 1005, "bug (\\d+");
        EXPECT_EQ(itemText(d, 1007), "Invalid regexp");
        recorders().messageBoxAnswer = IDNO;
        closeWith(d, IDOK);
      },
      [](HWND d) {
        ASSERT_EQ(recorders().boxes.size(), 1u);
        const MessageBoxCall& box = recorders().boxes[0];
        EXPECT_EQ(box.owner, static_cast<void*>(d));
        EXPECT_TRUE(box.wide);
        EXPECT_EQ(box.caption, "Zirrow");
        EXPECT_EQ(box.style, unsigned(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
        EXPECT_EQ(
            box.text.rfind("The expression does not compile: Unmatched marking parenthesis", 0), 0u)
            << box.text;
        EXPECT_EQ(box.text.substr(box.text.size() - 17), ". Save it anyway?") << box.text;
        EXPECT_TRUE(IsWindowVisible(d)) << "No closed the editor";
        EXPECT_EQ(itemText(d, 1005), "bug (\\d+");
        recorders().messageBoxAnswer = IDYES;
        closeWith(d, IDOK);
      },
  });
  click(1004);
  EXPECT_EQ(driver.stepsRun(), 2u);
  EXPECT_FALSE(IsWindow(editor));
  EXPECT_EQ(recorders().boxes.size(), 2u);
  EXPECT_EQ(lines()[0], "Search - bug (\\d+ - http://s/?q=\\1");  // Yes stored it as typed

  ModalDriver valid({[](HWND d) {
    setItemText(d, 1005, "bug (\\d+)");
    closeWith(d, IDOK);
  }});
  click(1004);
  EXPECT_EQ(valid.stepsRun(), 1u);
  EXPECT_EQ(recorders().boxes.size(), 2u);  // no question for a valid expression
  EXPECT_EQ(lines()[0], "Search - bug (\\d+) - http://s/?q=\\1");
}

TEST_F(UiTest, UnicodeTextsRoundTripThroughTheControls) {
  history({"caf\xC3\xA9"});
  openPage({{"Caf\xC3\xA9 \xE2\x82\xAC", "(.*)", "http://s/\\1", 0, 0}});
  EXPECT_EQ(lines()[0], "Caf\xC3\xA9 \xE2\x82\xAC - (.*) - http://s/\\1");
  ModalDriver driver({[](HWND d) {
    EXPECT_EQ(itemText(d, 1004), "Caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(itemText(d, 1007), "http://s/caf\xC3\xA9");
    closeWith(d, IDOK);
  }});
  click(1004);
  dialog->apply();
  EXPECT_EQ(live("zirrow_entry0_name"), "Caf%C3%A9%20%E2%82%AC");
}

TEST_F(UiTest, UnloadingWithTheEditorOpenEndsItAndDestroysThePage) {
  openPage(THREE, 'Q', MOD_CONTROL | MOD_ALT);
  select(1);
  HWND editor = nullptr;
  ModalDriver driver({
      [&editor](HWND d) {
        editor = d;
        setItemText(d, 1004, "Zwei");  // an edit that Cancel must drop
      },
      [this](HWND d) {
        // From inside the editor's loop: the host tears the plug-in down. Its code is still
        // on this stack, so FreeLibrary comes once the loop has returned.
        host.returnServices();
        host.onUnloading();
        EXPECT_FALSE(IsWindow(page)) << "onUnloading left the page window";
        EXPECT_FALSE(IsWindowVisible(d)) << "onUnloading left the editor open";
        host.disconnectHost();
      },
  });
  click(1004);
  EXPECT_EQ(driver.stepsRun(), 2u);
  EXPECT_FALSE(IsWindow(editor));
  EXPECT_FALSE(IsWindow(page));
  EXPECT_EQ(changes(), 0);  // ended with Cancel: the page kept its entry
  host.freeLibrary();
  EXPECT_EQ(FindWindowA("ZIRROWCLASS", nullptr), nullptr);
  ASSERT_TRUE(RegisterHotKey(nullptr, 7, MOD_CONTROL | MOD_ALT, 'Q'))
      << "the plug-in's hotkey is still registered";
  UnregisterHotKey(nullptr, 7);
  // The host's settings dialog closes afterwards, with nothing of the plug-in left in it.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  dialog.reset();
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

}  // namespace
