// TesterCheck.h - sample tests that pattern authors keep with their patterns: texts with the
// targets a hotkey press must open, checked against the loaded settings.
//
// Two forms, both described in docs/pattern-tester.md:
//   a check file, one test a line:  text<TAB>target[<TAB>target...]   ("-": nothing opens)
//   a section [zirrow-tests] in an INI file (a fragment can carry its own tests; the plug-in
//   reads only its own section), keys test1, expect1, test2, expect2, ... up to the first
//   missing testN.
// Fields use the C-style escapes of TextEscapes.h; several targets are separated by tabs.
#pragma once

#include <string>
#include <vector>

struct SampleTest {
  std::string where;  // "file:line" or "file [zirrow-tests] testN"
  std::string text;
  std::vector<std::string> expected;  // in opening order; empty: nothing opens
  std::string error;                  // not empty: the test is malformed and fails
  std::string note;  // not empty: something the author likely did not mean (the test runs)
};

// Reads the tests of file: its [zirrow-tests] section when it has one (a test1 key), else its
// lines. False, with a message in error, when the file cannot be read or holds no test (an
// INI file without that section holds none: its lines are not read as tests).
bool readSampleTests(const std::string& file, std::vector<SampleTest>& tests, std::string& error);

// Runs every test against the live settings; writes each mismatch and the line
// "N passed, N failed" to out. Returns the number of failed tests.
int runSampleTests(const std::vector<SampleTest>& tests, std::string& out);
