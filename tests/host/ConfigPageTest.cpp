// ConfigPageTest.cpp - the configuration page of the real Zirrow.tvc in the host's settings
// dialog: initial state, the list commands, the menus, the radio buttons, the hotkey box and
// the working copy.
#include "UiFixture.h"

using namespace refhost;
using namespace refhost_test;

namespace {

const std::string L1 = "One - (a+) - http://one/\\1";
const std::string L2 = "Two - (b+) - http://two/\\1";
const std::string L3 = "Three - (c+) - http://three/\\1";

TEST_F(UiTest, InitialStateEmptyAndThreeEntries) {
  openPage({});
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(selected(), -1);
  EXPECT_EQ(buttons(), "0000");
  EXPECT_EQ(itemText(page, 1033), "Google Search");  // no default in the file: preset row 0
  EXPECT_TRUE(checked(1035));                        // navigate to default, live value 1
  EXPECT_TRUE(checked(1032));                        // all matches, live value 1
  EXPECT_FALSE(checked(1031));
  EXPECT_EQ(itemText(page, 1029), "None");
  dialog.reset();

  openPage(THREE, 'N', 3);
  EXPECT_EQ(lines(), (std::vector<std::string>{L1, L2, L3}));
  EXPECT_EQ(selected(), 0);
  EXPECT_EQ(buttons(), "1101");  // remove, edit, down; not up
  EXPECT_EQ(itemText(page, 1029), "Ctrl + Alt + N");
  EXPECT_EQ(changes(), 0);
}

TEST_F(UiTest, UpDownRemove) {
  openPage(THREE);
  select(1);
  EXPECT_EQ(buttons(), "1111");
  click(1016);  // Up
  EXPECT_EQ(lines(), (std::vector<std::string>{L2, L1, L3}));
  EXPECT_EQ(selected(), 0);
  EXPECT_EQ(buttons(), "1101");
  click(1016);  // Up on the first line does nothing
  EXPECT_EQ(changes(), 1);
  select(1);
  click(1017);  // Down on the next-to-last line moves to the end
  EXPECT_EQ(lines(), (std::vector<std::string>{L2, L3, L1}));
  EXPECT_EQ(selected(), 2);
  EXPECT_EQ(buttons(), "1110");
  EXPECT_EQ(changes(), 2);
  click(1015);  // Remove the last line: the new last line is selected
  EXPECT_EQ(lines(), (std::vector<std::string>{L2, L3}));
  EXPECT_EQ(selected(), 1);
  select(0);
  click(1015);
  click(1015);
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(selected(), -1);
  EXPECT_EQ(buttons(), "0000");
  EXPECT_EQ(changes(), 5);
  // Only the working copy changed.
  EXPECT_EQ(live("zirrow_numentries"), "3");
  EXPECT_EQ(live("zirrow_entry0_name"), "One");
}

TEST_F(UiTest, EditAndDoubleClickOpenTheEditor) {
  openPage(THREE);
  select(1);
  {
    ModalDriver driver({[](HWND d) {
      EXPECT_EQ(textOf(d), "Tolvo - Edit Zirrow RegEx Pattern");
      EXPECT_EQ(itemText(d, 1004), "Two");
      EXPECT_EQ(itemText(d, 1005), "(b+)");
      setItemText(d, 1004, "Zwei");
      closeWith(d, IDOK);
    }});
    click(1004);
    EXPECT_EQ(driver.dialogsSeen(), 1);
  }
  EXPECT_EQ(lines()[1], "Zwei - (b+) - http://two/\\1");
  EXPECT_EQ(selected(), 1);
  EXPECT_EQ(changes(), 1);
  {
    // A double-click edits the same way; Cancel after typing changes nothing.
    ModalDriver driver({[](HWND d) {
      EXPECT_EQ(itemText(d, 1004), "Zwei");
      setItemText(d, 1004, "typed");
      closeWith(d, IDCANCEL);
    }});
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(1014, LBN_DBLCLK),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, 1014)));
    EXPECT_EQ(driver.dialogsSeen(), 1);
  }
  EXPECT_EQ(lines()[1], "Zwei - (b+) - http://two/\\1");
  EXPECT_EQ(changes(), 1);
}

TEST_F(UiTest, AddMenuPresetsAndNew) {
  openPage(THREE);
  recorders().trackPopupAnswer = 5120 + 10;  // "Email" from "From &Presets"
  click(1018);
  pumpMessages();  // the menu's choice arrives as a posted WM_COMMAND
  ASSERT_EQ(recorders().trackedMenus.size(), 1u);
  const TrackPopupCall& m = recorders().trackedMenus[0];
  EXPECT_EQ(m.flags, 0u);
  EXPECT_EQ(m.owner, page);
  RECT r;
  GetWindowRect(GetDlgItem(page, 1018), &r);
  EXPECT_EQ(m.x, r.left);
  EXPECT_EQ(m.y, r.bottom);
  std::vector<std::string> texts;
  for (const MenuItemRecord& i : m.items)
    texts.push_back(i.separator ? "-" : i.text + "=" + std::to_string(i.id));
  EXPECT_EQ(texts, (std::vector<std::string>{"&New...=1088", "From &Presets=-1", "-",
                                             "&Import Entries...=1089", "&Export Entries...=1090",
                                             "-", "I&mport Configuration...=1091",
                                             "E&xport Configuration...=1092"}));
  ASSERT_EQ(m.items[1].submenu.size(), 4u);
  EXPECT_EQ(m.items[1].submenu[0].text, "Extract URL");
  EXPECT_EQ(m.items[1].submenu[0].id, 5129);
  EXPECT_EQ(m.items[1].submenu[3].text, "MSDN Query");

  ASSERT_EQ(lines().size(), 4u);
  EXPECT_EQ(lines()[3].rfind("Email - ", 0), 0u);
  EXPECT_EQ(selected(), 3);
  EXPECT_EQ(changes(), 1);

  menu(5120 + 13);  // no such row
  EXPECT_EQ(lines().size(), 4u);

  {
    ModalDriver driver({[](HWND d) {
      EXPECT_EQ(textOf(d), "Tolvo - New Zirrow RegEx Pattern");
      EXPECT_EQ(itemText(d, 1004), "");
      EXPECT_EQ(IsDlgButtonChecked(d, 1000), BST_UNCHECKED);
      EXPECT_EQ(itemText(d, 1007), "");  // nothing typed yet: nothing to preview
      setItemText(d, 1004, "Fresh");
      setItemText(d, 1005, "(.*)");
      setItemText(d, 1006, "x\\1");
      closeWith(d, IDOK);
    }});
    menu(1088);
  }
  ASSERT_EQ(lines().size(), 5u);
  EXPECT_EQ(lines()[4], "Fresh - (.*) - x\\1");
  EXPECT_EQ(selected(), -1);  // New selects nothing
  EXPECT_EQ(buttons(), "0000");
  EXPECT_EQ(changes(), 2);
}

TEST_F(UiTest, DefaultMenuPickConfirmedAndCancelled) {
  openPage(THREE);
  recorders().trackPopupAnswer = 0;  // the menu closed without a choice
  click(1033);
  ASSERT_EQ(recorders().trackedMenus.size(), 1u);
  const TrackPopupCall& m = recorders().trackedMenus[0];
  EXPECT_EQ(m.flags, unsigned(TPM_BOTTOMALIGN));
  RECT r;
  GetWindowRect(GetDlgItem(page, 1033), &r);
  EXPECT_EQ(m.x, r.left);
  EXPECT_EQ(m.y, r.top);
  ASSERT_EQ(m.items.size(), 11u);
  EXPECT_EQ(m.items[7].text, "Wikipedia Search");
  EXPECT_EQ(m.items[7].id, 3079);
  EXPECT_TRUE(m.items[9].separator);
  EXPECT_EQ(m.items[10].text, "&Edit Current...");
  EXPECT_EQ(m.items[10].id, 3081);

  {
    ModalDriver driver({[](HWND d) {
      EXPECT_EQ(itemText(d, 1004), "Wikipedia Search");
      setItemText(d, 1004, "not kept");
      closeWith(d, IDCANCEL);
    }});
    menu(3079);
  }
  EXPECT_EQ(itemText(page, 1033), "Google Search");
  EXPECT_EQ(changes(), 0);
  {
    ModalDriver driver({[](HWND d) { closeWith(d, IDOK); }});
    menu(3079);
  }
  EXPECT_EQ(itemText(page, 1033), "Wikipedia Search");
  EXPECT_EQ(changes(), 1);
  // The default has no working copy: it is live at once, and discarding the page keeps it.
  EXPECT_EQ(live("zirrow_default_name"), "Wikipedia%20Search");
  dialog->cancel();
  EXPECT_EQ(live("zirrow_default_name"), "Wikipedia%20Search");
}

TEST_F(UiTest, EditCurrentDefaultHasReadOnlyPattern) {
  openPage(THREE);
  ModalDriver driver({[](HWND d) {
    EXPECT_EQ(textOf(d), "Tolvo - Edit Zirrow RegEx Pattern");
    EXPECT_EQ(itemText(d, 1004), "Google Search");
    EXPECT_TRUE(GetWindowLongW(GetDlgItem(d, 1005), GWL_STYLE) & ES_READONLY);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 1000)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 1001)));
    EXPECT_FALSE(GetWindowLongW(GetDlgItem(d, 1004), GWL_STYLE) & ES_READONLY);
    setItemText(d, 1004, "My Google");
    closeWith(d, IDOK);
  }});
  menu(3081);
  EXPECT_EQ(driver.dialogsSeen(), 1);
  EXPECT_EQ(itemText(page, 1033), "My Google");
}

TEST_F(UiTest, RadioButtonsAndHotkeyChangeOnlyTheWorkingCopy) {
  openPage(THREE, 'N', 3);
  EXPECT_EQ(live("zirrow_navigatedefault"), "1");
  CheckDlgButton(page, 1034, BST_CHECKED);  // "Do &nothing", as the auto radio button does
  CheckDlgButton(page, 1035, BST_UNCHECKED);
  click(1034);
  EXPECT_EQ(changes(), 1);
  EXPECT_EQ(live("zirrow_navigatedefault"), "1");

  select(1);
  // Ctrl+Shift+F5 typed into the hotkey box.
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  SendDlgItemMessageW(page, 1029, WM_KEYDOWN, VK_F5, 0);
  keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(itemText(page, 1029), "Ctrl + Shift + F5");
  EXPECT_EQ(changes(), 2);
  EXPECT_EQ(selected(), 1);  // no list entry moved
  EXPECT_EQ(lines()[1], L2);
  EXPECT_EQ(live("zirrow_hotkey_key"), "78");

  dialog->apply();  // commit and save: now the live settings have both
  EXPECT_EQ(live("zirrow_navigatedefault"), "0");
  EXPECT_EQ(live("zirrow_hotkey_key"), std::to_string(VK_F5));
  EXPECT_EQ(live("zirrow_hotkey_mod"), "6");  // MOD_CONTROL | MOD_SHIFT
  EXPECT_EQ(iniValue(settingsPath, "Zirrow", "zirrow_hotkey_key"), std::to_string(VK_F5));
}

TEST_F(UiTest, TakeWorkingCopyDiscardsPageChangesButNotTheDefault) {
  openPage(THREE);
  click(1015);
  {
    ModalDriver driver({[](HWND d) { closeWith(d, IDOK); }});
    menu(3072 + 1);  // Yahoo Search as the default
  }
  dialog->cancel();  // the host takes the working copy again
  dialog.reset(new SettingsDialog(host, settingsPath, "Zirrow"));
  std::string error;
  ASSERT_TRUE(dialog->open(&error)) << error;
  page = static_cast<HWND>(dialog->page());
  EXPECT_EQ(lines(), (std::vector<std::string>{L1, L2, L3}));
  EXPECT_EQ(itemText(page, 1033), "Yahoo Search");
}

TEST_F(UiTest, HotkeyIsDownWhileThePageExists) {
  history({"hello"});
  openPage(THREE, 'N', 3);
  // The plug-in can register the same combination again only while its own is down.
  HWND probe =
      CreateWindowA("static", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(RegisterHotKey(probe, 7, 3, 'N'));
  UnregisterHotKey(probe, 7);
  dialog->ok();
  EXPECT_FALSE(RegisterHotKey(probe, 7, 3, 'N'));  // up again after the page went
  UnregisterHotKey(probe, 7);
  DestroyWindow(probe);
}

}  // namespace
