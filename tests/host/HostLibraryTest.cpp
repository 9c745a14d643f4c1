// HostLibraryTest.cpp - the reference host's own pieces, without a plug-in: the service
// manager's registry, TolvoApi's hotkey-control format, the 'u-16' converter, the recorded
// popup menu, the import-table walker, and the script syntax.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/HostApis.h"
#include "host/HostWindows.h"
#include "host/ImportTable.h"
#include "host/PluginHost.h"
#include "host/PopupMenu.h"
#include "host/ScriptRunner.h"

using namespace refhost;

namespace {

// Method 50 of the manager finds a factory by its GUID. Each case builds its own manager, so the
// counts of acquired and returned objects start at zero every time.
TEST(ServiceManagerTest, GetFactoryByGuidOffersOnlyTheEnabledApis) {
  struct Case {
    const char* what;
    HostOptions options;
    bool hostInfo, second;
  };
  HostOptions noInfo, noSecond;
  noInfo.hostInfoApi = false;
  noSecond.secondApi = false;
  const Case cases[] = {
      {"all", HostOptions(), true, true},
      {"no HostInfoApi", noInfo, false, true},
      {"no second API", noSecond, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServiceManager manager(c.options);
    auto* info = hostCall<DispatchInterface*>(&manager, 50, HOST_INFO_API_GUID);
    auto* second = hostCall<DispatchInterface*>(&manager, 50, SECOND_API_GUID);
    auto* tolvo = hostCall<DispatchInterface*>(&manager, 50, TOLVO_API_GUID);
    EXPECT_EQ(info != nullptr, c.hostInfo);
    EXPECT_EQ(second != nullptr, c.second);
    ASSERT_NE(tolvo, nullptr);
    // Method 300 of the factory hands out the API object and method 310 takes it back. The two
    // counters below must both be 1 after this single pair, so another acquire added here has to
    // be matched by a return.
    EXPECT_EQ(hostCall<DispatchInterface*>(tolvo, 300, 1), &manager.tolvo());
    EXPECT_EQ(hostCall<int>(tolvo, 301), 1);
    EXPECT_EQ(hostCall<int>(tolvo, 310, &manager.tolvo()), 1);
    EXPECT_EQ(manager.hostFactory(TOLVO_API_GUID)->acquired, 1);
    EXPECT_EQ(manager.hostFactory(TOLVO_API_GUID)->returned, 1);
    // An unknown GUID: handled, no factory.
    EXPECT_EQ(hostCall<DispatchInterface*>(&manager, 50, serviceTypeGuid(fourCC("none"))), nullptr);
  }
}

TEST(ServiceManagerTest, EnumFactoryWalksRegisteredFactoriesOfOneType) {
  ServiceManager manager;
  // A and C share the type "tv01" and B sits between them with another one, so a walk that ignored
  // the type would return B for index 1.
  HostFactory a(TvGuid{}, serviceTypeGuid(fourCC("tv01")), "A", nullptr);
  HostFactory b(TvGuid{}, serviceTypeGuid(fourCC("tv02")), "B", nullptr);
  HostFactory c(TvGuid{}, serviceTypeGuid(fourCC("tv01")), "C", nullptr);
  // The casts give the list one element type and pass each factory as the interface pointer that
  // the manager stores and later returns.
  for (DispatchInterface* f :
       {static_cast<DispatchInterface*>(&a), static_cast<DispatchInterface*>(&b),
        static_cast<DispatchInterface*>(&c)})
    hostCallNoResult(&manager, 10, f);
  const TvGuid tv01 = serviceTypeGuid(fourCC("tv01"));
  EXPECT_EQ(hostCall<DispatchInterface*>(&manager, 41, tv01, 0), &a);
  // The index counts factories of the asked type, not registrations: C was registered third but is
  // number 1 of its type. An index past the end or below zero gives null, which is how a caller
  // knows the walk is over.
  EXPECT_EQ(hostCall<DispatchInterface*>(&manager, 41, tv01, 1), &c);
  EXPECT_EQ(hostCall<DispatchInterface*>(&manager, 41, tv01, 2), nullptr);
  EXPECT_EQ(hostCall<DispatchInterface*>(&manager, 41, tv01, -1), nullptr);

  hostCallNoResult(&manager, 20, static_cast<DispatchInterface*>(&a));
  // Removing A moves C up to index 0. A caller that deregisters during a walk would therefore skip
  // a factory if it went on to the next index.
  EXPECT_EQ(hostCall<DispatchInterface*>(&manager, 41, tv01, 0), &c);
  // The registrations are a log and not the current list: A is still in it after its removal,
  // which is logged separately. The assertion also guards the index on the next line.
  ASSERT_EQ(manager.registrations().size(), 3u);
  EXPECT_EQ(manager.registrations()[1].label, "B");
  EXPECT_EQ(manager.deregistrations().size(), 1u);

  // The converter is the host's own registration, found under its type.
  auto* converter = hostCall<DispatchInterface*>(&manager, 41, TEXT_CONVERTER_TYPE, 0);
  ASSERT_NE(converter, nullptr);
  EXPECT_EQ(hostCall<DispatchInterface*>(converter, 300, 0), &manager.converter());
  EXPECT_EQ(hostCall<DispatchInterface*>(&manager, 41, TEXT_CONVERTER_TYPE, 1), nullptr);

  HostOptions noConverter;
  noConverter.textConverter = false;
  ServiceManager without(noConverter);
  EXPECT_EQ(hostCall<DispatchInterface*>(&without, 41, TEXT_CONVERTER_TYPE, 0), nullptr);

  // A method the manager does not know returns 0 from dispatch and must not write the result. The
  // 77 would show a stray write that a zero could hide.
  int untouched = 77;
  EXPECT_EQ(manager.dispatch(0, &untouched, nullptr, 0), 0);
  EXPECT_EQ(manager.dispatch(42, &untouched, nullptr, 0), 0);
  EXPECT_EQ(untouched, 77);
}

TEST(TolvoApiTest, HotkeyControlValues) {
  struct Case {
    int key, modifiers, value;
  };
  // The two forms order the modifier bits differently: MOD_ALT is 1 and MOD_SHIFT is 4, while
  // HOTKEYF_SHIFT is 1 and HOTKEYF_ALT is 4. Ctrl + Alt + N is 0x4E with modifiers 3, and becomes
  // 0x064E. Copying the bits unchanged would swap Shift and Alt.
  const Case cases[] = {
      {0x4E, MOD_ALT | MOD_CONTROL, MAKEWORD(0x4E, HOTKEYF_ALT | HOTKEYF_CONTROL)},
      {0x41, MOD_SHIFT, MAKEWORD(0x41, HOTKEYF_SHIFT)},
      {VK_F5, 0, MAKEWORD(VK_F5, 0)},
      {0x5A, MOD_SHIFT | MOD_CONTROL | MOD_ALT, MAKEWORD(0x5A, 7)},
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    TolvoApi api{HostOptions()};
    EXPECT_EQ(hostCall<int>(&api, 160, c.key, c.modifiers), c.value);
    // Starting at -1 proves that both values are written, also in the last case, where the right
    // answer is zero for each.
    int key = -1, modifiers = -1;
    EXPECT_EQ(hostCallNoResult(&api, 170, &key, &modifiers, c.value), 1);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(modifiers, c.modifiers);
  }
  // MOD_WIN and HOTKEYF_EXT have no counterpart in the other form.
  EXPECT_EQ(TolvoApi::hotkeyToControl(0x41, MOD_WIN), MAKEWORD(0x41, 0));
  int key = 0, modifiers = 0;
  TolvoApi::controlToHotkey(MAKEWORD(0x41, HOTKEYF_EXT | HOTKEYF_SHIFT), &key, &modifiers);
  EXPECT_EQ(modifiers, MOD_SHIFT);

  HostOptions unanswered;
  // With the option off the method counts as not handled: dispatch returns 0 and the 5 in result
  // stays. The test calls dispatch directly to see both the return value and the untouched result.
  unanswered.hotkeyToControl = false;
  TolvoApi silent(unanswered);
  int result = 5;
  void* args[] = {&key, &modifiers};
  EXPECT_EQ(silent.dispatch(160, &result, args, 2), 0);
  EXPECT_EQ(result, 5);
}

TEST(TolvoApiTest, HistoryItemsAndSettingsChanged) {
  TolvoApi api{HostOptions()};
  EXPECT_EQ(hostCall<int>(&api, 20), 0);
  // Index 0 is the newest text. The second item is null and the third is empty, and the two must
  // stay distinct for the caller.
  api.setHistory({{false, "newest"}, {true, ""}, {false, ""}});
  EXPECT_EQ(hostCall<int>(&api, 20), 3);
  EXPECT_STREQ(hostCall<const char*>(&api, 40, 0), "newest");
  EXPECT_EQ(hostCall<const char*>(&api, 40, 1), nullptr);  // a null item
  EXPECT_STREQ(hostCall<const char*>(&api, 40, 2), "");
  // An index outside the history gives the same null pointer as a null item, so a caller has to
  // take the count from method 20 to tell them apart.
  EXPECT_EQ(hostCall<const char*>(&api, 40, 3), nullptr);  // outside the history
  EXPECT_EQ(hostCall<const char*>(&api, 40, -1), nullptr);
  hostCallNoResult(&api, 120);
  hostCallNoResult(&api, 120);
  EXPECT_EQ(api.settingsChangedCount, 2);
}

TEST(TextConverterTest, RoundTripsThroughUtf16) {
  TextConverterService converter;
  const uint32_t u16 = ENCODING_UTF16;
  EXPECT_EQ(hostCall<int>(&converter, 0, u16), 1);
  EXPECT_EQ(hostCall<int>(&converter, 0, uint32_t(0x75746638)), 0);

  const char* texts[] = {"", "plain", "caf\xC3\xA9", "\xE2\x82\xAC \xF0\x9F\x98\x80 end"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    // The sizes include the terminating zero, so even the empty text is one byte long. The last
    // text has 13 bytes in UTF-8 and 9 units, or 18 bytes, in UTF-16, since the emoji takes 4
    // bytes in one form and two units in the other.
    int bytes = int(std::strlen(text)) + 1;
    // Each direction takes two calls: method 4 gives the size that method 3 then writes, and
    // method 2 gives the size for method 1. The size asked for and the size written must agree, or
    // a caller's buffer would be wrong.
    int need16 = hostCall<int>(&converter, 4, u16, text, bytes);
    ASSERT_GT(need16, 0);
    EXPECT_EQ(need16 % 2, 0);
    // Four spare units and a '#' fill make a missing terminator visible: the last unit written
    // would still be '#'.
    std::vector<wchar_t> wide(need16 / 2 + 4, L'#');
    int wrote16 =
        hostCall<int>(&converter, 3, u16, text, bytes, static_cast<void*>(wide.data()), need16);
    EXPECT_EQ(wrote16, need16);
    EXPECT_EQ(wide[need16 / 2 - 1], L'\0');

    // The way back takes its input length in UTF-16 units, while the way there reported bytes.
    // Passing need16 here would make the converter read past the text.
    int units = need16 / 2;
    int need8 = hostCall<int>(&converter, 2, u16, static_cast<const void*>(wide.data()), units);
    EXPECT_EQ(need8, bytes);
    // There is no spare room here, so the string comparison below depends on the converter writing
    // the final zero into the last byte.
    std::vector<char> back(need8, '#');
    int wrote8 = hostCall<int>(&converter, 1, u16, static_cast<const void*>(wide.data()), units,
                               static_cast<void*>(back.data()), need8);
    EXPECT_EQ(wrote8, need8);
    EXPECT_STREQ(back.data(), text);
  }
  // Bad input: another encoding, a null buffer or no size gives 0.
  EXPECT_EQ(hostCall<int>(&converter, 4, uint32_t(0x75746638), "x", 2), 0);
  EXPECT_EQ(hostCall<int>(&converter, 4, u16, static_cast<const char*>(nullptr), 2), 0);
  EXPECT_EQ(hostCall<int>(&converter, 2, u16, static_cast<const void*>(L"x"), 0), 0);
  EXPECT_EQ(converter.dispatch(5, nullptr, nullptr, 0), 0);
}

TEST(PopupMenuTest, RecordsTheTreeAndBuildsARealMenu) {
  PopupMenu root;
  // Method 30 adds an item from flags, an id and a text, and method 40 adds a submenu and returns
  // it. From the description below, 0x800 with a null text gives a separator, 3 gives a disabled
  // item and 0x803 gives both.
  hostCallNoResult(&root, 30, 0x800, -1, static_cast<const char*>(nullptr));
  auto* sub = hostCall<DispatchInterface*>(&root, 40, "Zirrow");
  ASSERT_NE(sub, nullptr);
  hostCallNoResult(sub, 30, 0, 1, "Email");
  hostCallNoResult(sub, 30, 3, -1, "<No Match>");
  hostCallNoResult(sub, 30, 0x803, -1, static_cast<const char*>(nullptr));
  hostCallNoResult(sub, 30, 3, 2, "Google Search");
  EXPECT_EQ(root.describe(),
            "----\n"
            "Zirrow >\n"
            "  [1] Email\n"
            "  [-1] <No Match>  (disabled)\n"
            "  ----  (disabled)\n"
            "  [2] Google Search  (disabled)\n");
  ASSERT_NE(root.submenu("Zirrow"), nullptr);
  EXPECT_EQ(root.submenu("Zirrow")->items().size(), 4u);
  // A null text is recorded as no text at all, which keeps a separator apart from an item whose
  // text is empty.
  EXPECT_FALSE(root.submenu("Zirrow")->items()[2].hasText);

  HMENU menu = static_cast<HMENU>(root.buildMenu());
  ASSERT_NE(menu, nullptr);
  // Two items at the top: the separator and the submenu. The separator takes up a position of its
  // own, which is why the submenu is fetched from position 1.
  EXPECT_EQ(GetMenuItemCount(menu), 2);
  HMENU child = GetSubMenu(menu, 1);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetMenuItemCount(child), 4);
  EXPECT_EQ(int(GetMenuItemID(child, 0)), 1);
  EXPECT_TRUE(GetMenuState(child, 3, MF_BYPOSITION) & MF_GRAYED);
  // Destroying the menu also destroys its submenus, so child must not be destroyed separately or
  // used after this.
  DestroyMenu(menu);
}

TEST(ScriptTest, SplitWords) {
  struct Case {
    const char* line;
    std::vector<std::string> words;  // quoted words are marked with a leading '='
  };
  // A '#' starts a comment at the start of a word but not inside one, so "a#b" stays whole.
  // Escapes are read in quoted words, where \x26 gives '&', while a bare word such as C:\x.ini
  // keeps its backslash. An empty quoted word still counts, and the carriage return at the end of
  // a line is dropped.
  const Case cases[] = {
      {"", {}},
      {"   # only a comment", {}},
      {"hotkey", {"hotkey"}},
      {"history \"first text\" \"older\"  # note", {"history", "=first text", "=older"}},
      {"history \"a\\nb\\t\\\"q\\\"\\\\\" \"\"", {"history", "=a\nb\t\"q\"\\", "="}},
      {"history \"\\x26\" null", {"history", "=&", "null"}},
      {"load C:\\x.ini Zirrow\r", {"load", "C:\\x.ini", "Zirrow"}},
      {"echo a#b", {"echo", "a#b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<ScriptWord> words;
    std::string error;
    ASSERT_TRUE(splitWords(c.line, &words, &error)) << error;
    std::vector<std::string> got;
    for (const ScriptWord& w : words) got.push_back((w.quoted ? "=" : "") + w.text);
    EXPECT_EQ(got, c.words);
  }
  // In order: no closing quote, an unknown escape, \x with one hex digit before the quote, and a
  // backslash that ends the line with nothing left to escape.
  const char* bad[] = {"history \"open", "history \"bad \\q escape\"", "history \"\\x2\"",
                       "history \"ends in \\"};
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    std::vector<ScriptWord> words;
    std::string error;
    EXPECT_FALSE(splitWords(line, &words, &error));
    EXPECT_FALSE(error.empty());
  }
}

// The walker both the import patch and the interactive host's restore use: it finds this
// program's own imports by DLL and name, with the address the loader wrote, and refuses a
// block that is not a PE32 image without calling back.
TEST(ImportTableTest, WalksTheProgramsImportsAndRefusesWhatIsNotAnImage) {
  std::string error;
  // Counted for the failure message alone: it tells a walk that found no imports from one that
  // missed this particular function.
  int slots = 0;
  bool found = false;
  ASSERT_TRUE(forEachImportSlot(
      GetModuleHandleA(nullptr),
      [&](const ImportSlot& s) {
        ++slots;
        EXPECT_NE(s.address, 0u);
        // An import by ordinal has no name, so the pointer is checked before the comparison. DLL
        // names are compared without regard to case, function names exactly.
        if (s.function && lstrcmpiA(s.dll, "kernel32.dll") == 0 &&
            std::strcmp(s.function, "GetModuleHandleA") == 0) {
          found = true;
          // The slot is read as 32 bits, which fits the PE32 images that the walker accepts. It
          // must hold the same address that was reported, as a patch is written to that slot.
          EXPECT_EQ(*static_cast<const uint32_t*>(s.slot), uint32_t(s.address));
        }
      },
      &error))
      << error;
  EXPECT_TRUE(found) << slots << " slots walked";

  // The block is zeroed, so the first call fails on the missing "MZ". The array is aligned because
  // header structures are read from it in place.
  alignas(8) unsigned char block[512] = {};
  int calls = 0;
  auto count = [&](const ImportSlot&) { ++calls; };
  EXPECT_FALSE(forEachImportSlot(block, count, &error));
  EXPECT_EQ(error, "not a PE image (no MZ header)");
  block[0] = 'M';
  block[1] = 'Z';
  // The field is a little-endian 32-bit value at offset 60, so setting its lowest byte is enough.
  // Offset 64 lies well inside the 512 bytes, which keeps the walker's reads within the block.
  block[60] = 64;  // e_lfanew: the NT headers at offset 64, all zero
  EXPECT_FALSE(forEachImportSlot(block, count, &error));
  EXPECT_EQ(error, "not a PE32 image");
  EXPECT_EQ(calls, 0);
}

TEST(ScriptTest, BadLinesNameTheLineAndStepsAfterUnloadFail) {
  PluginHost host;  // nothing loaded
  std::string printed;
  ScriptRunner runner(host, [&](const std::string& s) { printed += s; });
  struct Case {
    const char* line;
    const char* error;  // expected start of the message
  };
  // The order of the checks shows here: "hotkey now" answers with its usage although no plug-in is
  // loaded, and a plain "hotkey" gets as far as the unloaded message. Arguments are checked first.
  const Case cases[] = {
      {"frobnicate", "line 7: unknown step \"frobnicate\""},
      {"hotkey now", "line 7: usage: hotkey"},
      {"choose x", "line 7: usage: choose N"},
      {"popup 1", "line 7: usage: popup [A B]"},
      {"answer box yes", "line 7: answer box needs a number"},
      {"answer colour 1", "line 7: usage: answer"},
      {"\"history\"", "line 7: a step name is not quoted"},
      {"history \"open", "line 7: unterminated quoted text"},
      {"hotkey", "line 7: the plug-in is unloaded"},
      {"about", "line 7: the plug-in is unloaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string error;
    EXPECT_FALSE(runner.runLine(c.line, 7, &error));
    // Searching backwards from position 0 can match at the start and nowhere else, so this asks
    // whether the message begins with the expected text.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  std::string error;
  // The output is compared in full below, so anything printed by the failing lines has to go
  // first.
  printed.clear();
  // echo keeps the two spaces between its words but drops those before the comment, so its text
  // cannot be put together again from the split words.
  EXPECT_TRUE(runner.runLine("echo Two  words   # and a comment", 1, &error));
  EXPECT_TRUE(runner.runLine("history \"new\" null \"old\"", 2, &error));
  EXPECT_EQ(printed, "Two  words\n> history: 3 items, newest \"new\"\n");
  // The bare null becomes a null item and still counts as one of the three.
  ASSERT_EQ(host.manager().tolvo().getHistory().size(), 3u);
  EXPECT_TRUE(host.manager().tolvo().getHistory()[1].isNull);
}

// The step table is the language: every step is found by its name, the unknown-step message
// lists every name, and the help shows every usage line; a step given too many arguments
// answers with its own usage line.
TEST(ScriptTest, TheStepTableNamesEveryStepInTheMessagesAndTheHelp) {
  PluginHost host;  // nothing loaded
  ScriptRunner runner(host, [](const std::string&) {});
  std::string unknown;
  EXPECT_FALSE(runner.runLine("frobnicate", 1, &unknown));
  const std::string help = stepsHelp();
  // A lower bound keeps the loop from passing on an empty table. New steps can be added without
  // changing it.
  ASSERT_GE(scriptSteps().size(), 16u);
  for (const ScriptStep& step : scriptSteps()) {
    SCOPED_TRACE(step.name);
    // The name is looked for with a space before it and a space or a closing bracket after it.
    // Otherwise "history" would be found inside "history-gen" and its own absence would go
    // unnoticed.
    const std::string name = std::string(" ") + step.name;
    EXPECT_TRUE(unknown.find(name + " ") != std::string::npos ||
                unknown.find(name + ")") != std::string::npos)
        << unknown;
    EXPECT_NE(help.find("  " + usageLine(step) + "\n"), std::string::npos);
    // A negative maxArgs means there is no upper limit, so there is no such thing as too many
    // arguments to test.
    if (step.maxArgs < 0) continue;
    std::string line = step.name;
    // The loop runs up to and including maxArgs, which adds one argument too many: a limit of 1
    // gives " x x".
    for (int i = 0; i <= step.maxArgs; ++i) line += " x";
    std::string error;
    EXPECT_FALSE(runner.runLine(line, 2, &error));
    EXPECT_EQ(error, "line 2: usage: " + usageLine(step));
  }
  EXPECT_NE(unknown.find(" settings "), std::string::npos) << unknown;
}

// The benchmark steps: history-gen makes the benchmark's text of the size asked (K and M
// suffixes), history-file reads one; the timing steps check their arguments and need a plug-in.
TEST(ScriptTest, HistoryGenAndTimingStepsCheckTheirArguments) {
  PluginHost host;  // nothing loaded
  std::string printed;
  ScriptRunner runner(host, [&](const std::string& s) { printed += s; });
  std::string error;
  ASSERT_TRUE(runner.runLine("history-gen base64 2K", 1, &error)) << error;
  EXPECT_EQ(printed, "> history-gen: 1 item, newest base64 of 2048 bytes\n");
  ASSERT_EQ(host.manager().tolvo().getHistory().size(), 1u);
  // A copy, because the next history-gen replaces the whole history.
  const std::string text = host.manager().tolvo().getHistory()[0].text;
  EXPECT_EQ(text.size(), 2048u);
  // The base64 alphabet with its padding sign, plus the line breaks that the generated text may
  // contain. No other character may turn up.
  EXPECT_EQ(text.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\r\n"),
            std::string::npos);
  ASSERT_TRUE(runner.runLine("history-gen prose-end 1M", 2, &error)) << error;
  EXPECT_EQ(host.manager().tolvo().getHistory()[0].text.size(), size_t(1) << 20);
  // The kind has to match in full: "prose" is refused although "prose-end" worked above. The
  // timing steps check their number before they look for a plug-in, so 0 gives the usage line and
  // 3 gives the unloaded message.
  const struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"history-gen prose 1K", "line 3: unknown text kind \"prose\""},
      {"history-gen base64 lots", "line 3: history-gen needs a size"},
      {"history-gen base64", "line 3: usage: history-gen KIND SIZE"},
      {"history-file Z:\\no\\such\\file.txt", "line 3: cannot read"},
      {"time-popup 0", "line 3: usage: time-popup N"},
      {"time-hotkey", "line 3: usage: time-hotkey N"},
      {"time-popup 3", "line 3: the plug-in is unloaded"},
      {"time-entries 0", "line 3: usage: time-entries N"},
      {"time-entries 3", "line 3: the plug-in is unloaded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_FALSE(runner.runLine(c.line, 3, &error));
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

TEST(ScriptTest, ShellCallsAndBoxesPrintInAStableForm) {
  // The three records differ in the parts that change the printed line: the third flag chooses
  // between program and document, and a false fourth flag prints dir=null. The verb appears when
  // the first flag is set, and the show value when it is 0 but not when it is 1.
  ShellCall document{false, true, false, true, "", "http://x/?q=a b", "", "C:\\Tolvo\\", 1};
  ShellCall program{false, true, true, true, "", "notepad", "C:\\a.txt", "C:\\Tolvo\\", 1};
  ShellCall odd{true, true, false, false, "open", "line\nbreak", "", "", 0};
  EXPECT_EQ(describeShellCall(document), "open  document \"http://x/?q=a b\"  dir=\"C:\\Tolvo\\\"");
  EXPECT_EQ(describeShellCall(program),
            "run  program \"notepad\"  args \"C:\\a.txt\"  dir=\"C:\\Tolvo\\\"");
  // The line break in the target is printed as a backslash and an n, so one call stays on one line
  // of output.
  EXPECT_EQ(describeShellCall(odd),
            "open  document \"line\\nbreak\"  dir=null  verb=\"open\"  show=0");
  // The folder of an ANSI call is in the ANSI code page (it comes from GetModuleFileNameA);
  // it is printed as UTF-8, as the folder of a wide call is.
  char ansi[64] = {0};
  // The length of -1 converts the terminator too. A failed conversion would leave the folder
  // empty, so it stops the test here.
  ASSERT_GT(
      WideCharToMultiByte(CP_ACP, 0, L"C:\\J\u00FCrgen\\", -1, ansi, sizeof ansi, nullptr, nullptr),
      0);
  ShellCall ansiFolder{false, true, false, true, "", "http://x/", "", ansi, 1};
  EXPECT_EQ(describeShellCall(ansiFolder),
            "open  document \"http://x/\"  dir=\"C:\\J\xC3\xBCrgen\\\"");
  ShellCall wide = ansiFolder;
  // A wide call holds its folder in UTF-8 already, so it must be printed without another
  // conversion, or the letter would be encoded twice. Apart from the ending that names
  // ShellExecuteW, both lines are the same.
  wide.wide = true;
  wide.dir = "C:\\J\xC3\xBCrgen\\";
  EXPECT_EQ(describeShellCall(wide),
            "open  document \"http://x/\"  dir=\"C:\\J\xC3\xBCrgen\\\"  (ShellExecuteW)");
  MessageBoxCall box{nullptr, "first\nsecond", "About", 0x40, 1};
  // The text of a box may have several lines, and each gets its own "  | " prefix, unlike the
  // escaped break in a shell call. A null owner prints as "none".
  EXPECT_EQ(describeMessageBox(box),
            "box  caption \"About\"  style=0x40  owner=none  -> 1\n  | first\n  | second\n");
}

TEST(ScriptTest, IniPathChecks) {
  char temp[MAX_PATH] = {0};
  GetTempPathA(sizeof temp, temp);
  std::string folder = temp;
  std::string existing = folder + "refhost-check.ini";
  HANDLE f = CreateFileA(existing.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  // The file is created empty, so the first case shows that a path is accepted without any
  // settings in the file.
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  CloseHandle(f);

  struct Case {
    std::string path;
    bool ok;
  };
  const Case cases[] = {
      {existing, true},
      {folder + "refhost-not-there.ini", true},  // a new file in an existing folder
      {folder + "no-such-folder\\x.ini", false},
      {folder, false},  // a folder, not a file
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_EQ(checkIniPath(c.path, false, &error), c.ok) << error;
    // The message must be filled exactly when the path is refused, so a caller can show it without
    // further checks.
    EXPECT_EQ(error.empty(), c.ok);
  }
  DeleteFileA(existing.c_str());
}

TEST(LoaderTest, ALibraryWithoutTheExportsIsRefused) {
  PluginHost host;
  std::string error;
  // version.dll is a system library that does load, so this reaches the check for the exports. The
  // path further down fails one step earlier, at loading, and must give a different message.
  EXPECT_FALSE(host.start("version.dll", &error));
  EXPECT_EQ(error.find("does not export TVC_init") != std::string::npos, true) << error;
  EXPECT_FALSE(host.isLoaded());
  // The same host is used again: a refused library must not keep it from trying another.
  EXPECT_FALSE(host.start("Z:/no/such/Zirrow.tvc", &error));
  EXPECT_EQ(error.rfind("cannot load Z:/no/such/Zirrow.tvc", 0), 0u) << error;
  // A path that starts with a slash gets the drive Z: in front and keeps its slashes. One that
  // already names a drive is returned unchanged.
  EXPECT_EQ(toWindowsPath("/work/x.tvc"), "Z:/work/x.tvc");
  EXPECT_EQ(toWindowsPath("C:\\x.tvc"), "C:\\x.tvc");
}

}  // namespace
