// TesterCheck.cpp - reading and running sample tests.
//
// A test passes when the hotkey press (TesterEngine's hotkeyOpens, the real
// navigateNewestItem) opens exactly the expected targets, in order. A malformed test is
// reported with its place and counts as failed; the others still run.
#include "TesterCheck.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "FileText.h"
#include "TesterEngine.h"
#include "TesterPlatform.h"
#include "TextEscapes.h"
#include "os/os.h"

namespace {

const char TESTS_SECTION[] = "zirrow-tests";

// The line breaks, tabs and other control bytes that escapes in a test's text make where a
// Windows path's backslashes were meant ("edit C:\new\file.txt"): an escape before a letter, in
// a text that names a drive. A note for the author, "" when there is nothing to say.
std::string pathEscapeNote(const std::string& raw) {
  if (raw.find(":\\") == std::string::npos) return "";
  static const char LETTERS[] = "nrftvabe";
  static const char* const NAMES[] = {"a line break", "a line break",   "a form feed",
                                      "a tab",        "a vertical tab", "a bell byte",
                                      "a backspace",  "an escape byte"};
  std::vector<std::string> found;
  for (size_t i = 0; i + 2 < raw.size(); ++i) {
    if (raw[i] != '\\') continue;
    const char* at = std::strchr(LETTERS, raw[i + 1]);
    const bool beforeLetter = std::isalpha(static_cast<unsigned char>(raw[i + 2])) != 0;
    if (raw[i + 1] != '\0' && at && beforeLetter) {
      const std::string item = std::string(NAMES[at - LETTERS]) + " (\\" + raw[i + 1] + ")";
      bool seen = false;
      for (const std::string& f : found) seen = seen || f == item;
      if (!seen) found.push_back(item);
    }
    ++i;  // the escaped byte
  }
  if (found.empty()) return "";
  std::string list;
  for (size_t i = 0; i < found.size(); ++i)
    list += (i ? (i + 1 == found.size() ? " and " : ", ") : "") + found[i];
  return "the text holds " + list + "; a backslash of a path is written \\\\";
}

// Gives one field more than there are tabs, so never an empty list: "a", two tabs and "b" give
// "a", "" and "b", and an empty text gives one empty field.
std::vector<std::string> splitTabs(const std::string& text) {
  std::vector<std::string> fields(1);
  for (char c : text) {
    if (c == '\t')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

// Fills test.expected from the raw (still escaped) expected part.
void parseExpected(const std::string& raw, SampleTest& test) {
  if (raw == "-") return;
  // Splitting comes before unescaping, so a tab written as an escape stays inside its target.
  // Targets read before an error remain in the list, but runSampleTests looks at error first.
  for (const std::string& field : splitTabs(raw)) {
    std::string target, error;
    if (field.empty()) {
      test.error = "an empty expected target (write - when nothing opens)";
      return;
    }
    if (!unescapeText(field, target, error)) {
      test.error = "expected target: " + error;
      return;
    }
    test.expected.push_back(target);
  }
}

// The value of key in the tests section; false when the key is missing.
bool readValue(const std::string& file, const std::string& key, std::string& value) {
  // Begins with a control character so that a real value is not mistaken for the default, and an
  // existing but empty key still counts as found.
  static const char MISSING[] = "\x01<missing>";
  std::vector<char> buf(4096);
  for (;;) {
    unsigned size = unsigned(buf.size());
    unsigned n = os::getPrivateProfileString(TESTS_SECTION, key.c_str(), MISSING, buf.data(), size,
                                             file.c_str());
    // A value that does not fit is cut to size - 1 characters, so that length may mean truncation.
    // With 4096 bytes, 4094 is accepted, while 4095 doubles the buffer and reads again.
    if (n + 1 < size) break;
    buf.assign(size_t(size) * 2, '\0');
  }
  value = buf.data();
  return value != MISSING;
}

void readSectionTests(const std::string& shownFile, const std::string& file,
                      std::vector<SampleTest>& tests) {
  for (int n = 1;; ++n) {
    const std::string number = std::to_string(n);
    std::string text, expected;
    if (!readValue(file, "test" + number, text)) break;
    SampleTest test;
    test.where = shownFile + " [" + TESTS_SECTION + "] test" + number;
    std::string error;
    if (!readValue(file, "expect" + number, expected))
      test.error = "no key expect" + number;
    else if (!unescapeText(text, test.text, error))
      test.error = "text: " + error;
    else
      parseExpected(expected, test);
    test.note = pathEscapeNote(text);
    tests.push_back(test);
  }
}

void readLineTests(const std::string& file, const std::string& data,
                   std::vector<SampleTest>& tests) {
  size_t start = 0;
  for (int lineNumber = 1; start < data.size(); ++lineNumber) {
    size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(' ') == std::string::npos || line[0] == '#') continue;

    SampleTest test;
    test.where = file + ":" + std::to_string(lineNumber);
    size_t tab = line.find('\t');
    std::string error;
    if (tab == std::string::npos)
      test.error = "no tab between the text and the expected target";
    else if (!unescapeText(line.substr(0, tab), test.text, error))
      test.error = "text: " + error;
    else
      parseExpected(line.substr(tab + 1), test);
    if (tab != std::string::npos) test.note = pathEscapeNote(line.substr(0, tab));
    tests.push_back(test);
  }
}

// Whether the file reads as an INI file: a line (before any tab) that is a section header.
bool looksLikeIni(const std::string& data) {
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    const std::string line = data.substr(start, end - start);
    start = end + 1;
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] == '[' && line.find(']') != std::string::npos &&
        line.find('\t') == std::string::npos)
      return true;
  }
  return false;
}

std::string targetList(const std::vector<std::string>& targets) {
  if (targets.empty()) return "nothing";
  std::string out;
  for (size_t i = 0; i < targets.size(); ++i) out += (i ? ", " : "") + quoteText(targets[i]);
  return out;
}

}  // namespace

bool readSampleTests(const std::string& file, std::vector<SampleTest>& tests, std::string& error) {
  std::string data;
  if (!readWholeFile(file, data)) {
    error = "cannot read the check file " + file;
    return false;
  }
  const std::string profile = profilePath(file);
  std::string first;
  if (readValue(profile, "test1", first)) {
    readSectionTests(file, profile, tests);
  } else if (looksLikeIni(data)) {
    // A fragment without tests: its lines are settings, not tests that failed one by one.
    error = "no tests found in " + file + ": it has no [" + TESTS_SECTION +
            "] section with keys test1, expect1, ...";
    return false;
  } else {
    readLineTests(file, data, tests);
  }
  if (tests.empty()) {
    error = "no sample tests in " + file;
    return false;
  }
  return true;
}

int runSampleTests(const std::vector<SampleTest>& tests, std::string& out) {
  int passed = 0, failed = 0;
  for (const SampleTest& test : tests) {
    if (!test.note.empty()) out += test.where + ": note: " + test.note + "\n";
    if (!test.error.empty()) {
      out += test.where + ": " + test.error + "\n";
      ++failed;
      continue;
    }
    std::vector<std::string> got;
    for (const ShellOpen& open : hotkeyOpens(test.text)) got.push_back(open.target());
    if (got == test.expected) {
      ++passed;
      continue;
    }
    ++failed;
    out += test.where + ": " + quoteText(test.text) + "\n";
    out += "  expected: " + targetList(test.expected) + "\n";
    out += "  got:      " + targetList(got) + "\n";
  }
  out += std::to_string(passed) + " passed, " + std::to_string(failed) + " failed\n";
  return failed;
}
