// LauncherTest.cpp - the shell hand-off: the calls a finished target makes, in hostFolder, and
// single navigations (plan and open) against the shell recorder.
#include "binding/Launcher.h"

#include <gtest/gtest.h>

#include <string>

#include "binding/ShellRecorder.h"
#include "os/os_posix.h"

namespace {

class OpenTargetTest : public ShellTest {};

// The first open runs while hostFolder is still unset, so it must come before the set call for
// hasDir to be false.
TEST_F(OpenTargetTest, PassesHostFolderAndShowNormal) {
  openTarget("notepad C:\\a.txt");
  hostFolder.set("C:\\Program Files\\Tolvo");
  openTarget("http://x/");
  // An empty target makes no shell call, which is why three opens leave two records.
  openTarget("");
  ASSERT_EQ(shellCalls().size(), 2u);
  const auto& first = shellCalls()[0];
  EXPECT_EQ(first.file, "notepad");
  EXPECT_TRUE(first.hasParams);
  EXPECT_EQ(first.params, "C:\\a.txt");
  EXPECT_FALSE(first.hasDir);
  EXPECT_EQ(first.show, 1);
  const auto& second = shellCalls()[1];
  EXPECT_EQ(second.file, "http://x/");
  EXPECT_FALSE(second.hasParams);
  EXPECT_TRUE(second.hasDir);
  EXPECT_EQ(second.dir, "C:\\Program Files\\Tolvo");
  EXPECT_EQ(second.show, 1);
}

class NavigateEntryTest : public ShellTest {};

TEST_F(NavigateEntryTest, TrueWhenMatchedEvenWithoutOpening) {
  // The text matches, so the result is true, yet no call is recorded. Reading \12 as group 1
  // followed by a 2 would open "a2" and fail the check below.
  EXPECT_TRUE(navigateEntry(PatternEntry("n", "(a)", "\\12", 0, 1), "a"));
  // An empty pattern counts as no match, even against empty text.
  EXPECT_FALSE(navigateEntry(PatternEntry("n", "", "http://x/", 0, 1), ""));
  EXPECT_FALSE(navigateEntry(PatternEntry("n", "b", "http://x/", 0, 1), "a"));
  // Must stay ahead of the next navigation, because the recorder accumulates calls within a test.
  EXPECT_TRUE(shellCalls().empty());
  EXPECT_TRUE(navigateEntry(PatternEntry("n", "(a)", "http://x/\\1", 0, 1), "a"));
  ASSERT_EQ(shellCalls().size(), 1u);
  EXPECT_EQ(shellCalls()[0].file, "http://x/a");
}

TEST_F(OpenTargetTest, NonAsciiUtf8GoesToTheUnicodeShellSplitAsBefore) {
  hostFolder.set("C:\\Tolvo");
  openTarget("argdump.exe Jos\xC3\xA9 Z\xC3\xBCrich");
  openTarget("http://de.wikipedia.org/wiki/Z\xC3\xBCrich");
  // FC followed by an ASCII letter is not valid UTF-8, so this target takes the non-Unicode call
  // with its bytes unchanged.
  openTarget("argdump.exe Z\xFCrich");
  openTarget("argdump.exe plain");
  ASSERT_EQ(shellCalls().size(), 4u);
  EXPECT_TRUE(shellCalls()[0].unicode);
  EXPECT_EQ(shellCalls()[0].file, "argdump.exe");
  EXPECT_EQ(shellCalls()[0].params, "Jos\xC3\xA9 Z\xC3\xBCrich");
  EXPECT_EQ(shellCalls()[0].dir, "C:\\Tolvo");
  EXPECT_TRUE(shellCalls()[1].unicode);
  EXPECT_FALSE(shellCalls()[1].hasParams);
  EXPECT_FALSE(shellCalls()[2].unicode);
  EXPECT_EQ(shellCalls()[2].params, "Z\xFCrich");
  EXPECT_FALSE(shellCalls()[3].unicode);
}

TEST_F(NavigateEntryTest, ATooLongTargetCountsAsMatchedAndOpensNothing) {
  const std::string big(40000, 'x');
  EXPECT_TRUE(navigateEntry(PatternEntry("Search", "(.*)", "http://x/?q=\\1", 0, 1), big.c_str()));
  EXPECT_TRUE(shellCalls().empty());
#if !defined(_WIN32)
  ASSERT_EQ(os::stub::debugLines().size(), 1u);
  EXPECT_EQ(os::stub::debugLines()[0],
            "Zirrow: pattern \"Search\": target longer than 32767 bytes not opened\n");
#endif
}

}  // namespace
