// TestMain.cpp - the main of every GoogleTest executable of the project.
//
// Runs the tests as gtest_main does, with one difference: when nothing failed but a test was
// skipped, the program ends with SKIPPED_EXIT_CODE instead of 0. ctest (the tests'
// SKIP_RETURN_CODE) then reports the executable as skipped, never as passed, and scripts/test.sh
// counts it so.
#include <gtest/gtest.h>

namespace {
constexpr int SKIPPED_EXIT_CODE = 77;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  if (result == 0 && testing::UnitTest::GetInstance()->skipped_test_count() > 0)
    return SKIPPED_EXIT_CODE;
  return result;
}
