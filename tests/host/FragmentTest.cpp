// FragmentTest.cpp - the four config fragment commands of the real page, with the file
// choosers answered at the plug-in's import table.
#include <cstdio>

#include "UiFixture.h"

using namespace refhost;
using namespace refhost_test;

namespace {

// A list line reads name, match and replace joined by " - ". The "\\1" is a single backslash and a
// 1 in the running text. An entry without a replace part still gets the second " - ", as "Imported
// - x - " shows further down.
const std::string L1 = "One - (a+) - http://one/\\1";
const std::string L2 = "Two - (b+) - http://two/\\1";
const std::string L3 = "Three - (c+) - http://three/\\1";

class FragmentUiTest : public UiTest {
 protected:
  // The tests here open the page with openPage(THREE, 'N', 3), and these are the values that puts
  // in place; 'N' is character 78, stored in decimal. Call this after each import: the list on the
  // page may have changed, but these values must not.
  void expectLiveUntouched() {
    EXPECT_EQ(live("zirrow_numentries"), "3");
    EXPECT_EQ(live("zirrow_entry2_name"), "Three");
    EXPECT_EQ(live("zirrow_hotkey_key"), "78");
  }
};

TEST_F(FragmentUiTest, ExportThenImportEntriesDoublesTheList) {
  openPage(THREE, 'N', 3);
  std::string tcf = file("entries.tcf");
  // The answer has to be in place before menu(), because the chooser is asked for while the
  // command runs.
  recorders().saveFileAnswer = tcf;
  menu(1090);
  ASSERT_EQ(recorders().fileChoosers.size(), 1u);
  const FileChooserCall& save = recorders().fileChoosers[0];
  EXPECT_TRUE(save.save);
  EXPECT_EQ(save.structSize, 76u);
  EXPECT_EQ(save.title, "Select Export File");
  EXPECT_EQ(save.filters, "Tolvo Config Fragment (*.tcf)|*.tcf|All Files (*.*)|*.*");
  EXPECT_EQ(save.flags, 0x80004u);
  EXPECT_EQ(save.defExt, "tcf");
  EXPECT_EQ(save.filterIndex, 0u);
  EXPECT_EQ(save.maxFile, 8192u);
  EXPECT_EQ(save.firstByte, 0);
  EXPECT_EQ(save.owner, page);
  EXPECT_EQ(changes(), 0);  // an export tells the host nothing
  EXPECT_EQ(iniValue(tcf, "fragment", "zirrow_numentries"), "3");
  EXPECT_EQ(iniValue(tcf, "fragment", "zirrow_entry0_replace"), "http%3A%2F%2Fone%2F%5C1");
  EXPECT_EQ(iniValue(tcf, "fragment", "zirrow_entry2_icase"), "1");
  // Command 1090 writes the entries alone. The default entry and the hotkey are written by command
  // 1092, which the round trip test checks.
  EXPECT_EQ(iniValue(tcf, "fragment", "zirrow_defaultset"), "<missing>");
  EXPECT_EQ(iniValue(tcf, "fragment", "zirrow_hotkey_key"), "<missing>");
  expectLiveUntouched();

  recorders().openFileAnswer = tcf;
  menu(1089);
  ASSERT_EQ(recorders().fileChoosers.size(), 2u);
  const FileChooserCall& open = recorders().fileChoosers[1];
  EXPECT_FALSE(open.save);
  EXPECT_EQ(open.title, "Select Import File");
  EXPECT_EQ(open.flags, 0x81004u);
  // Command 1089 appends and does not drop duplicates: the three exported entries land after the
  // same three, which gives six lines, and no line stays selected.
  EXPECT_EQ(lines(), (std::vector<std::string>{L1, L2, L3, L1, L2, L3}));
  EXPECT_EQ(selected(), -1);
  EXPECT_EQ(changes(), 1);
  expectLiveUntouched();
}

TEST_F(FragmentUiTest, ImportConfigurationOfAnEntriesFragment) {
  openPage(THREE, 'N', 3);
  std::string tcf = file("one.tcf");
  // The fragment has a name and a match but no zirrow_entry0_replace, so the replace part comes in
  // empty. It has no default and no hotkey either, which is what the checks after the import rely
  // on.
  WritePrivateProfileStringA("fragment", "zirrow_numentries", "1", tcf.c_str());
  WritePrivateProfileStringA("fragment", "zirrow_entry0_name", "Imported", tcf.c_str());
  WritePrivateProfileStringA("fragment", "zirrow_entry0_match", "x", tcf.c_str());
  {
    // The driver must exist before menu() runs: the command opens a modal dialog and would not
    // return until something closes it. The inner block ends the driver before the next command.
    ModalDriver driver({[](HWND d) { closeWith(d, IDOK); }});
    menu(3072 + 3);  // MSDN Search as the default first
  }
  recorders().openFileAnswer = tcf;
  menu(1091);
  // Command 1091 replaces the list where 1089 appends to it: three entries go in and the single
  // imported one is left.
  EXPECT_EQ(lines(), (std::vector<std::string>{"Imported - x - "}));
  EXPECT_EQ(selected(), 0);
  EXPECT_EQ(itemText(page, 1033), "Google Search");   // no zirrow_defaultset: preset row 0
  EXPECT_EQ(itemText(page, 1029), "Ctrl + Alt + N");  // the working hotkey stays
  // One change for choosing the default through the dialog and one for the import.
  EXPECT_EQ(changes(), 2);
  expectLiveUntouched();
}

TEST_F(FragmentUiTest, ConfigurationRoundTripAndCancelledChoosers) {
  openPage(THREE, 'N', 3);
  std::string tcf = file("config.tcf");
  recorders().saveFileAnswer = tcf;
  menu(1092);
  EXPECT_EQ(iniValue(tcf, "fragment", "zirrow_defaultset"), "1");
  EXPECT_EQ(iniValue(tcf, "fragment", "zirrow_default_name"), "Google%20Search");
  EXPECT_EQ(iniValue(tcf, "fragment", "zirrow_hotkey_key"), "78");
  EXPECT_EQ(iniValue(tcf, "fragment", "zirrow_navigatedefault"), "1");
  // Two clicks take the list from three entries to one, so the import below has something to
  // restore. Without them a command that did nothing would pass.
  click(1015);
  click(1015);
  ASSERT_EQ(lines().size(), 1u);
  int before = changes();

  // Cancelled choosers change nothing and report nothing.
  recorders().openFileAnswer = "";
  menu(1089);
  menu(1091);
  EXPECT_EQ(lines().size(), 1u);
  EXPECT_EQ(changes(), before);

  recorders().openFileAnswer = tcf;
  menu(1091);
  // Three lines and not four: the entry that was still in the list is replaced along with the
  // rest.
  EXPECT_EQ(lines(), (std::vector<std::string>{L1, L2, L3}));
  EXPECT_EQ(buttons(), "1101");
  EXPECT_EQ(changes(), before + 1);
  expectLiveUntouched();
}

TEST_F(FragmentUiTest, ImportsOfAFileThatIsNoFragmentChangeNothingAndSaySo) {
  openPage(THREE, 'N', 3);
  {
    // The default is moved away from Google Search on purpose. An import that wrongly went ahead
    // would reset it to preset row 0, and that would go unnoticed if it were already there.
    ModalDriver driver({[](HWND d) { closeWith(d, IDOK); }});
    menu(3072 + 3);  // MSDN Search as the default first
  }
  ASSERT_EQ(itemText(page, 1033), "MSDN Search");
  const int before = changes();
  std::string garbage;
  // A fixed sequence, so a failure can be repeated: 7, 158, 53 and so on. As 151 is odd, each byte
  // value turns up 16 times in the 4096 bytes, zero bytes included.
  for (int i = 0; i < 4096; ++i) garbage += char((i * 151 + 7) % 256);
  // The second file does have a [fragment] section, but no zirrow key in it. The section name
  // alone must not make a file count as a fragment.
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"garbage.tcf", garbage},
      {"unrelated.ini", "[Paths]\r\nhome=C:\\Users\\x\r\n[fragment]\r\nsize=3\r\n"},
  };
  size_t boxes = 0;
  for (const auto& f : files) {
    const std::string path = file(f.name);
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(out);
    std::fwrite(f.bytes.data(), 1, f.bytes.size(), out);
    std::fclose(out);
    for (int command : {1089, 1091}) {
      SCOPED_TRACE(std::string(f.name) + " " + std::to_string(command));
      recorders().openFileAnswer = path;
      menu(command);
      EXPECT_EQ(lines(), (std::vector<std::string>{L1, L2, L3}));
      EXPECT_EQ(itemText(page, 1033), "MSDN Search");
      EXPECT_EQ(itemText(page, 1029), "Ctrl + Alt + N");
      EXPECT_EQ(changes(), before);
      // The counter runs on across both files and both commands, one box for each refused import,
      // so it ends at 4.
      ASSERT_EQ(recorders().boxes.size(), ++boxes);
      const MessageBoxCall& box = recorders().boxes.back();
      // The file's name without its folder.
      EXPECT_EQ(box.text,
                "\"" + path.substr(path.find_last_of('\\') + 1) + "\" holds no Zirrow settings.");
      EXPECT_EQ(box.caption, "Zirrow");
      EXPECT_EQ(box.style, unsigned(MB_OK | MB_ICONWARNING));
      EXPECT_EQ(box.owner, page);
      expectLiveUntouched();
    }
  }
  // A real fragment still imports, default keys or not.
  const std::string tcf = file("real.tcf");
  WritePrivateProfileStringA("fragment", "zirrow_numentries", "1", tcf.c_str());
  WritePrivateProfileStringA("fragment", "zirrow_entry0_name", "Imported", tcf.c_str());
  WritePrivateProfileStringA("fragment", "zirrow_entry0_match", "x", tcf.c_str());
  recorders().openFileAnswer = tcf;
  menu(1089);
  EXPECT_EQ(lines(), (std::vector<std::string>{L1, L2, L3, "Imported - x - "}));
  menu(1091);
  EXPECT_EQ(lines(), (std::vector<std::string>{"Imported - x - "}));
  EXPECT_EQ(itemText(page, 1033), "Google Search");
  // Both imports of the real fragment count as a change, while the four refused ones before them
  // added nothing to the count.
  EXPECT_EQ(changes(), before + 2);
  EXPECT_EQ(recorders().boxes.size(), boxes);
}

}  // namespace
