// AssertTest.cpp - the assertion handler's report, box, exits and breaks, and outputDebugText.
//
// With a debugger "attached" (AssertTrap) the tests run in both builds, under Wine through the
// real seam. The box paths need the stand-in's scripted answers, so they are native only: the
// real MessageBoxA would wait for a user.
#include "base/Assert.h"

#include <gtest/gtest.h>

#include <string>

#include "AssertTrap.h"
#include "base/PtrList.h"
#include "os/os.h"
#include "os/os_posix.h"
#include "os/os_testing.h"

namespace {

TEST(AssertTest, WithADebuggerTheHandlerBreaksAndReturns) {
  AssertTrap trap;
  assertFailedMsg("m", nullptr, "f.cpp", 3);  // a null expression reads as ""
  EXPECT_EQ(trap.breaks(), 1);
  EXPECT_EQ(trap.debugLines(),
            std::vector<std::string>{"\"m\"\nExpression: \nFile: f.cpp\nLine: 3\n"});
  EXPECT_EQ(g_inAssert, 0);
  EXPECT_FALSE(os::findAtom("BYPASS_DEACTIVATE_MGR"));
#if !defined(_WIN32)
  EXPECT_TRUE(os::stub::boxCalls().empty());
#endif
}

TEST(AssertTest, TheMacrosReportTheConditionsSourceText) {
  AssertTrap trap;
  int continued = 0;
  const char* p = nullptr;
  TV_ASSERT(p != NULL);
  continued++;
  TV_ASSERTMSG(1 + 1 == 3, "arithmetic");
  continued++;
  TV_ASSERT(continued == 2);  // holds: no report
  EXPECT_EQ(continued, 2);
  std::vector<std::string> lines = trap.debugLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("Expression: p != NULL\nFile: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("AssertTest.cpp\nLine: "), std::string::npos);
  EXPECT_EQ(lines[1].rfind("\"arithmetic\"\nExpression: 1 + 1 == 3\n", 0), 0u) << lines[1];
  EXPECT_EQ(trap.breaks(), 2);
}

TEST(AssertTest, ASecondFailureDuringTheFirstBreaksAtOnce) {
  AssertTrap trap;
  g_inAssert = 1;  // as if the box of a first failure were up
  assertFailed("second", "f", 1);
  EXPECT_EQ(trap.breaks(), 2);  // the immediate break, then the debugger's
  EXPECT_EQ(g_inAssert, 0);
}

TEST(AssertTest, LongReportsAreCutLikeWsprintf) {
  AssertTrap trap;
  std::string expression(2000, 'e');
  assertFailed(expression.c_str(), "f", 1);
  std::vector<std::string> lines = trap.debugLines();
  ASSERT_EQ(lines.size(), 2u);  // cut before its line feed, so one is added
  EXPECT_EQ(lines[0].size(), 1023u);
  EXPECT_EQ(lines[0], "Expression: " + expression.substr(0, 1011));
  EXPECT_EQ(lines[1], "\n");
}

TEST(AssertTest, OutputDebugTextEndsEveryLine) {
  {
    AssertTrap trap;
    outputDebugText("complete\n");
    EXPECT_EQ(trap.debugLines(), std::vector<std::string>{"complete\n"});
  }
  {
    AssertTrap trap;
    outputDebugText("partial");
    EXPECT_EQ(trap.debugLines(), (std::vector<std::string>{"partial", "\n"}));
  }
  {
    AssertTrap trap;
    outputDebugText("");
    outputDebugText(nullptr);
    EXPECT_TRUE(trap.debugLines().empty());
  }
}

TEST(AssertTest, DebuggerCheckFollowsThePlatform) {
  EXPECT_FALSE(isDebuggerAttached());  // no debugger during a test run
  AssertTrap trap;
  EXPECT_TRUE(isDebuggerAttached());
}

#if !defined(_WIN32)
// The box paths, with scripted answers from the stand-in and no debugger attached.
class AssertBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    os::stub::reset();
    g_inAssert = 0;
  }
  void TearDown() override {
    os::stub::reset();
    g_inAssert = 0;
  }
};

const char* const REPORT = "Expression: a == b\nFile: src/x.cpp\nLine: 42\n";

TEST_F(AssertBoxTest, OkEndsTheProcessWithCodeZero) {
  os::stub::nextBoxAnswer() = 1;  // IDOK
  try {
    assertFailed("a == b", "src/x.cpp", 42);
    FAIL() << "assertFailed returned after OK";
  } catch (const os::stub::ExitCalled& exit) {
    EXPECT_EQ(exit.code, 0u);
  }
  ASSERT_EQ(os::stub::boxCalls().size(), 1u);
  const os::stub::BoxCall& box = os::stub::boxCalls()[0];
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.text, REPORT);
  EXPECT_EQ(box.caption, "Assertion failed");
  EXPECT_EQ(box.type, 0x2001u);  // MB_OKCANCEL | MB_TASKMODAL
  // The same report went to the debug output first, as one complete line.
  EXPECT_EQ(os::stub::debugLines(), std::vector<std::string>{REPORT});
  // The process ended inside the handler: the flag and the atom are still there.
  EXPECT_EQ(g_inAssert, 1);
  EXPECT_TRUE(os::findAtom("BYPASS_DEACTIVATE_MGR"));
  EXPECT_EQ(os::stub::debugBreaks(), 0);
}

TEST_F(AssertBoxTest, AnyAnswerButCancelExits) {
  for (int answer : {0, 1, 3, 6, 7}) {
    os::stub::reset();
    g_inAssert = 0;
    os::stub::nextBoxAnswer() = answer;
    EXPECT_THROW(assertFailed("x", "f", 1), os::stub::ExitCalled) << "answer " << answer;
  }
}

TEST_F(AssertBoxTest, CancelBreaksAndTheCallerGoesOn) {
  os::stub::nextBoxAnswer() = 2;  // IDCANCEL
  assertFailedMsg("can't put NULLs into ptrlists", "item != NULL", "PtrList.cpp", 7);
  EXPECT_EQ(os::stub::debugBreaks(), 1);
  ASSERT_EQ(os::stub::boxCalls().size(), 1u);
  EXPECT_EQ(os::stub::boxCalls()[0].text,
            "\"can't put NULLs into ptrlists\"\nExpression: item != NULL\nFile: PtrList.cpp\n"
            "Line: 7\n");
  EXPECT_EQ(g_inAssert, 0);
  EXPECT_FALSE(os::findAtom("BYPASS_DEACTIVATE_MGR"));
}

TEST_F(AssertBoxTest, AFailingCheckInLibraryCodeExitsThroughTheBox) {
  try {
    PtrList list;
    list.addItem(nullptr, -1, 128);
    FAIL() << "the check returned without a debugger";
  } catch (const os::stub::ExitCalled& exit) {
    EXPECT_EQ(exit.code, 0u);
  }
  ASSERT_EQ(os::stub::boxCalls().size(), 1u);
  EXPECT_EQ(os::stub::boxCalls()[0].text.rfind(
                "\"can't put NULLs into ptrlists\"\nExpression: item != NULL\nFile: ", 0),
            0u);
}
#endif

}  // namespace
