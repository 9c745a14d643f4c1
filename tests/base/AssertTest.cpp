// AssertTest.cpp - the assertion handler's report, box, exits and breaks, and outputDebugText.
#include "base/Assert.h"

#include <gtest/gtest.h>

#include <string>

#include "AssertTrap.h"

namespace {

#if ZIRROW_HAS_ASSERT_TRAP
// Each test starts from a clean stand-in with no debugger attached.
class AssertTest : public ::testing::Test {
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

TEST_F(AssertTest, OkInTheBoxEndsTheProcessWithCodeZero) {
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

TEST_F(AssertTest, AnyAnswerButCancelExits) {
  for (int answer : {0, 1, 3, 6, 7}) {
    os::stub::reset();
    g_inAssert = 0;
    os::stub::nextBoxAnswer() = answer;
    EXPECT_THROW(assertFailed("x", "f", 1), os::stub::ExitCalled) << "answer " << answer;
  }
}

TEST_F(AssertTest, CancelBreaksAndTheCallerGoesOn) {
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

TEST_F(AssertTest, WithADebuggerNoBoxIsShown) {
  os::stub::debuggerPresent() = true;
  assertFailedMsg("m", nullptr, "f.cpp", 3);  // a null expression reads as ""
  EXPECT_TRUE(os::stub::boxCalls().empty());
  EXPECT_EQ(os::stub::debugBreaks(), 1);
  EXPECT_EQ(os::stub::debugLines(),
            std::vector<std::string>{"\"m\"\nExpression: \nFile: f.cpp\nLine: 3\n"});
  EXPECT_EQ(g_inAssert, 0);
  EXPECT_FALSE(os::findAtom("BYPASS_DEACTIVATE_MGR"));
}

TEST_F(AssertTest, TheMacrosReportTheConditionsSourceText) {
  os::stub::debuggerPresent() = true;
  int continued = 0;
  const char* p = nullptr;
  TV_ASSERT(p != NULL);
  continued++;
  TV_ASSERTMSG(1 + 1 == 3, "arithmetic");
  continued++;
  TV_ASSERT(continued == 2);  // holds: no report
  EXPECT_EQ(continued, 2);
  const std::vector<std::string>& lines = os::stub::debugLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("Expression: p != NULL\nFile: ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("AssertTest.cpp\nLine: "), std::string::npos);
  EXPECT_EQ(lines[1].rfind("\"arithmetic\"\nExpression: 1 + 1 == 3\n", 0), 0u) << lines[1];
}

TEST_F(AssertTest, ASecondFailureDuringTheFirstBreaksAtOnce) {
  os::stub::debuggerPresent() = true;
  g_inAssert = 1;  // as if the box of a first failure were up
  assertFailed("second", "f", 1);
  EXPECT_EQ(os::stub::debugBreaks(), 2);  // the immediate break, then the debugger's
  EXPECT_EQ(g_inAssert, 0);
}

TEST_F(AssertTest, LongReportsAreCutLikeWsprintf) {
  os::stub::debuggerPresent() = true;
  std::string expression(2000, 'e');
  assertFailed(expression.c_str(), "f", 1);
  ASSERT_EQ(os::stub::debugLines().size(), 2u);  // cut before its line feed, so one is added
  const std::string& report = os::stub::debugLines()[0];
  EXPECT_EQ(report.size(), 1023u);
  EXPECT_EQ(report, "Expression: " + expression.substr(0, 1011));
  EXPECT_EQ(os::stub::debugLines()[1], "\n");
}

TEST_F(AssertTest, OutputDebugTextEndsEveryLine) {
  outputDebugText("complete\n");
  EXPECT_EQ(os::stub::debugLines(), std::vector<std::string>{"complete\n"});
  os::stub::reset();
  outputDebugText("partial");
  EXPECT_EQ(os::stub::debugLines(), (std::vector<std::string>{"partial", "\n"}));
  os::stub::reset();
  outputDebugText("");
  outputDebugText(nullptr);
  EXPECT_TRUE(os::stub::debugLines().empty());
}

TEST_F(AssertTest, DebuggerCheckFollowsThePlatform) {
  EXPECT_FALSE(isDebuggerAttached());
  os::stub::debuggerPresent() = true;
  EXPECT_TRUE(isDebuggerAttached());
}
#endif

// Under Wine: no debugger is attached to a test run, and nothing here may show a box.
TEST(AssertPlatformTest, NoDebuggerDuringTests) { EXPECT_FALSE(isDebuggerAttached()); }

}  // namespace
