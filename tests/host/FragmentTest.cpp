// FragmentTest.cpp - the four config fragment commands of the real page, with the file
// choosers answered at the plug-in's import table.
#include <cstdio>

#include "UiFixture.h"

using namespace refhost;
using namespace refhost_test;

namespace {

// The list rows the page shows for the entries of THREE: name, expression and replacement joined
// by " - ".
const std::string L1 = "One - (a+) - http://one/\\1";
const std::string L2 = "Two - (b+) - http://two/\\1";
const std::string L3 = "Three - (c+) - http://three/\\1";

// Adds one check to UiTest: the fragment commands may change the page's working copy, but the live
// settings must stay as they were until an apply.
class FragmentUiTest : public UiTest {
 protected:
  // Holds only in tests that open the page with THREE and hotkey 'N' and apply nothing: 3 entries,
  // the last named "Three", and key code 78, which is 'N'.
  void expectLiveUntouched() {
    EXPECT_EQ(live("zirrow_numentries"), "3");
    EXPECT_EQ(live("zirrow_entry2_name"), "Three");
    EXPECT_EQ(live("zirrow_hotkey_key"), "78");
  }
};

// Importing entries appends to the list and does not merge duplicates, so a list imported from its
// own export appears twice.
TEST_F(FragmentUiTest, ExportThenImportEntriesDoublesTheList) {
  // Modifier value 3 is MOD_ALT (1) plus MOD_CONTROL (2), shown on the page as "Ctrl + Alt + N".
  openPage(THREE, 'N', 3);
  std::string tcf = file("entries.tcf");
  // The answer has to be in place before the menu command, because the chooser is answered while
  // that command runs.
  recorders().saveFileAnswer = tcf;
  menu(1090);
  ASSERT_EQ(recorders().fileChoosers.size(), 1u);
  // A reference into the recorder's list. It is read completely before the next command records
  // another chooser, since a growing container may move its elements.
  const FileChooserCall& save = recorders().fileChoosers[0];
  EXPECT_TRUE(save.save);
  EXPECT_EQ(save.structSize, 76u);
  EXPECT_EQ(save.title, "Select Export File");
  EXPECT_EQ(save.filters, "Tolvo Config Fragment (*.tcf)|*.tcf|All Files (*.*)|*.*");
  // OFN_EXPLORER (0x80000) with OFN_HIDEREADONLY (0x4). The import chooser below adds
  // OFN_FILEMUSTEXIST (0x1000), which gives 0x81004.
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
  // An entries export carries the list only. The default entry and the hotkey belong to the
  // configuration export, command 1092.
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
  EXPECT_EQ(lines(), (std::vector<std::string>{L1, L2, L3, L1, L2, L3}));
  EXPECT_EQ(selected(), -1);
  // One import counts as one change, however many entries it adds.
  EXPECT_EQ(changes(), 1);
  expectLiveUntouched();
}

// Importing a configuration replaces the list instead of appending. What the fragment leaves out
// is treated differently by kind: the default entry falls back to preset row 0, while the hotkey
// stays.
TEST_F(FragmentUiTest, ImportConfigurationOfAnEntriesFragment) {
  openPage(THREE, 'N', 3);
  std::string tcf = file("one.tcf");
  WritePrivateProfileStringA("fragment", "zirrow_numentries", "1", tcf.c_str());
  WritePrivateProfileStringA("fragment", "zirrow_entry0_name", "Imported", tcf.c_str());
  WritePrivateProfileStringA("fragment", "zirrow_entry0_match", "x", tcf.c_str());
  {
    // The driver must exist before the command, which does not return until a step has closed the
    // modal dialog.
    ModalDriver driver({[](HWND d) { closeWith(d, IDOK); }});
    menu(3072 + 3);  // MSDN Search as the default first
  }
  recorders().openFileAnswer = tcf;
  menu(1091);
  // The fragment has no replace key, so the replacement is empty and the row ends after the second
  // separator.
  EXPECT_EQ(lines(), (std::vector<std::string>{"Imported - x - "}));
  EXPECT_EQ(selected(), 0);
  EXPECT_EQ(itemText(page, 1033), "Google Search");   // no zirrow_defaultset: preset row 0
  EXPECT_EQ(itemText(page, 1029), "Ctrl + Alt + N");  // the working hotkey stays
  // One change for choosing the preset as default and one for the import.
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
  // Two removals leave one row, so the three rows expected at the end can only come from the file.
  click(1015);
  click(1015);
  ASSERT_EQ(lines().size(), 1u);
  // Taken after the removals, so the later checks do not depend on how many changes those
  // reported.
  int before = changes();

  // Cancelled choosers change nothing and report nothing.
  recorders().openFileAnswer = "";
  menu(1089);
  menu(1091);
  EXPECT_EQ(lines().size(), 1u);
  EXPECT_EQ(changes(), before);

  recorders().openFileAnswer = tcf;
  menu(1091);
  EXPECT_EQ(lines(), (std::vector<std::string>{L1, L2, L3}));
  EXPECT_EQ(buttons(), "1101");
  EXPECT_EQ(changes(), before + 1);
  expectLiveUntouched();
}

// Each bad file goes through both import commands, and each attempt must show exactly one box and
// leave list, default, hotkey and change count alone.
TEST_F(FragmentUiTest, ImportsOfAFileThatIsNoFragmentChangeNothingAndSaySo) {
  openPage(THREE, 'N', 3);
  {
    ModalDriver driver({[](HWND d) { closeWith(d, IDOK); }});
    menu(3072 + 3);  // MSDN Search as the default first
  }
  // The default must differ from preset row 0 here. Otherwise an import that wrongly reset it to
  // "Google Search" would go unnoticed.
  ASSERT_EQ(itemText(page, 1033), "MSDN Search");
  const int before = changes();
  std::string garbage;
  // 151 is odd, so the sequence 7, 158, 53, ... takes all 256 byte values before it repeats, zero
  // bytes and line ends included; 4096 bytes hold each value 16 times.
  for (int i = 0; i < 4096; ++i) garbage += char((i * 151 + 7) % 256);
  const struct {
    const char* name;
    std::string bytes;
    const char* says;  // after the file's name
  } files[] = {
      {"garbage.tcf", garbage, " holds no Zirrow settings."},
      {"unrelated.ini", "[Paths]\r\nhome=C:\\Users\\x\r\n[fragment]\r\nsize=3\r\n",
       " holds no Zirrow settings."},
      // A count with no entries, or a negative one, would empty the list.
      {"count.tcf", "[fragment]\r\nzirrow_numentries=5000\r\n",
       " is damaged: its entry count is 5000, but it holds no entries. Nothing was changed."},
      {"negative.tcf", "[fragment]\r\nzirrow_numentries=-1\r\nzirrow_entry0_name=a\r\n",
       " is damaged: its entry count is -1. Nothing was changed."},
      // The host's own INI file, chosen by mistake.
      {"tolvo.ini",
       "[Tolvo]\r\nlang=de\r\n[Zirrow]\r\nzirrow_numentries=1\r\nzirrow_entry0_name=a\r\n",
       " has no [fragment] section; its Zirrow settings are in [Zirrow]."},
  };
  // Running total of expected boxes, raised by one per attempt: five files times two commands make
  // 10 after the loop.
  size_t boxes = 0;
  for (const auto& f : files) {
    const std::string path = file(f.name);
    // Binary mode keeps the garbage bytes and the explicit \r\n pairs exactly as given.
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
      ASSERT_EQ(recorders().boxes.size(), ++boxes);
      const MessageBoxCall& box = recorders().boxes.back();
      // The file's name without its folder.
      EXPECT_EQ(box.text, "\"" + path.substr(path.find_last_of('\\') + 1) + "\"" + f.says);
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
  // The same file through both commands: 1089 appends it as a fourth row, then 1091 replaces all
  // four with it and resets the default.
  menu(1089);
  EXPECT_EQ(lines(), (std::vector<std::string>{L1, L2, L3, "Imported - x - "}));
  menu(1091);
  EXPECT_EQ(lines(), (std::vector<std::string>{"Imported - x - "}));
  EXPECT_EQ(itemText(page, 1033), "Google Search");
  // Only the two successful imports count; the refused ones added nothing.
  EXPECT_EQ(changes(), before + 2);
  EXPECT_EQ(recorders().boxes.size(), boxes);
}

}  // namespace

namespace {

// Reads the file in binary mode, so that a comparison before and after a failed save also sees
// changed line ends. A file that cannot be opened yields a marker text.
std::string bytesOf(const std::string& path) {
  std::string bytes;
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) return "<unreadable>";
  char buf[4096];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, in)) > 0) bytes.append(buf, got);
  std::fclose(in);
  return bytes;
}

// A save that cannot write, with the page open: one box owned by the page says so, the file
// and the settings in memory stay as they are; a fragment export onto a read-only file the
// same.
TEST_F(FragmentUiTest, ASaveThatFailsWhileThePageIsOpenSaysSoAndKeepsEverything) {
  openPage(THREE, 'N', 3);
  select(0);
  click(1015);  // remove "One"
  ASSERT_EQ(lines(), (std::vector<std::string>{L2, L3}));
  // Still the file with three entries: the removal has so far changed only the page's working
  // list.
  const std::string before = bytesOf(settingsPath);
  ASSERT_TRUE(SetFileAttributesA(settingsPath.c_str(), FILE_ATTRIBUTE_READONLY));
  dialog->apply();
  // Made writable again at once, because the second apply below has to succeed on the same file.
  SetFileAttributesA(settingsPath.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(bytesOf(settingsPath) == before);
  ASSERT_EQ(recorders().boxes.size(), 1u);
  const MessageBoxCall& box = recorders().boxes[0];
  EXPECT_EQ(box.text, "Zirrow could not save its settings to \"" + settingsPath +
                          "\": Access denied (the file is read-only). Nothing was changed.");
  EXPECT_EQ(box.caption, "Zirrow");
  EXPECT_EQ(box.style, unsigned(MB_OK | MB_ICONERROR));
  EXPECT_EQ(box.owner, page);
  bool logged = false;
  for (const std::string& line : recorders().debugLines)
    logged =
        logged || line.find("saving the settings to \"" + settingsPath +
                            "\" failed (open for writing): Access denied") != std::string::npos;
  EXPECT_TRUE(logged);
  // The committed list is still the live one, and the next save writes it.
  EXPECT_EQ(live("zirrow_numentries"), "2");
  // Nothing is edited in between, so this save can only write the list that the failed one left in
  // memory. The box count stays at 1 because a successful save shows none.
  dialog->apply();
  EXPECT_EQ(iniValue(settingsPath, "Zirrow", "zirrow_numentries"), "2");
  EXPECT_EQ(recorders().boxes.size(), 1u);

  // An export onto a read-only fragment.
  const std::string tcf = file("kept.tcf");
  // Gives the export an existing file with known content, so an overwritten or truncated fragment
  // would show in the byte comparison.
  WritePrivateProfileStringA("fragment", "zirrow_numentries", "0", tcf.c_str());
  const std::string kept = bytesOf(tcf);
  ASSERT_TRUE(SetFileAttributesA(tcf.c_str(), FILE_ATTRIBUTE_READONLY));
  recorders().saveFileAnswer = tcf;
  menu(1090);
  SetFileAttributesA(tcf.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(bytesOf(tcf) == kept);
  ASSERT_EQ(recorders().boxes.size(), 2u);
  EXPECT_EQ(recorders().boxes[1].owner, page);
  // Position 0 means that the text starts with this message and the full path; the reason after it
  // is not compared.
  EXPECT_EQ(recorders().boxes[1].text.find("Zirrow could not save its settings to \"" + tcf), 0u);
}

}  // namespace
