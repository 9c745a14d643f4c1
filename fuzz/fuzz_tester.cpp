// fuzz_tester.cpp - the pattern tester's sample-test reader: check files and [zirrow-tests]
// sections.
//
// The first byte picks the form. 'L' or 'S': the rest of the input makes a list of tests
// (texts and targets of any bytes but NUL), which this target writes itself with its own
// escaping, as check-file lines ('L') or as a [zirrow-tests] section ('S'); reading it back
// must give exactly those tests, in order, none malformed. Any other first byte: the input is
// the file itself. Then: no fault; false (with a message) exactly when no test was read; every
// test says where it is; a test without an error has a text and targets free of NUL bytes and
// no empty target; and a file without a test1 key (in any case, empty or not) has one test per line
// that is not blank and does not start with '#' (a line split at LF, its CR dropped), whose text
// and targets, when the line holds a tab and no backslash, are the line's tab-separated parts as
// they stand.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "TesterCheck.h"

namespace {

struct Made {
  std::string text;
  std::vector<std::string> targets;
};

// The escapes of the check-file format, for any byte but NUL: "\\", "\t", "\n", "\r", "\"",
// "\'", a leading "#" as "\#", every other byte below 0x20, 0x7F, and a space at either end
// (an INI value loses those) as "\xHH".
std::string escaped(const std::string& field) {
  static const char HEX[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    const unsigned char c = field[i];
    const bool endSpace = c == ' ' && (i == 0 || i + 1 == field.size());
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '"')
      out += "\\\"";
    else if (c == '\'')
      out += "\\'";
    else if (c == '#' && i == 0)
      out += "\\#";
    else if (c < 0x20 || c == 0x7F || endSpace)
      out += std::string("\\x") + HEX[c >> 4] + HEX[c & 15];
    else
      out += char(c);
  }
  return out;
}

std::string expectedField(const std::vector<std::string>& targets) {
  if (targets.empty()) return "-";
  std::string out;
  for (size_t i = 0; i < targets.size(); ++i) {
    std::string e = escaped(targets[i]);
    if (e == "-") e = "\\x2D";
    out += (i ? "\t" : "") + e;
  }
  return out;
}

std::vector<std::string> splitTabs(const std::string& s) {
  std::vector<std::string> parts(1);
  for (char c : s) {
    if (c == '\t')
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

void checkMade(const std::string& file, const std::vector<Made>& made) {
  std::vector<SampleTest> tests;
  std::string error;
  const bool ok = readSampleTests(file, tests, error);
  FUZZ_CHECK(ok == !made.empty());
  FUZZ_CHECK(tests.size() == made.size());
  for (size_t i = 0; i < made.size(); ++i) {
    if (!tests[i].error.empty()) std::fprintf(stderr, "test %zu: %s\n", i, tests[i].error.c_str());
    FUZZ_CHECK(tests[i].error.empty());
    FUZZ_CHECK(tests[i].text == made[i].text);
    FUZZ_CHECK(tests[i].expected == made[i].targets);
  }
}

// What any file must give.
void checkAny(const std::string& file, const std::string& bytes) {
  std::vector<SampleTest> tests;
  std::string error;
  const bool ok = readSampleTests(file, tests, error);
  FUZZ_CHECK(ok == !tests.empty());
  if (!ok) FUZZ_CHECK(!error.empty());
  for (const SampleTest& t : tests) {
    FUZZ_CHECK(!t.where.empty());
    if (!t.error.empty()) continue;
    FUZZ_CHECK(t.text.find('\0') == std::string::npos);
    for (const std::string& target : t.expected) {
      FUZZ_CHECK(!target.empty());
      FUZZ_CHECK(target.find('\0') == std::string::npos);
    }
  }
  // The section form (or something close to it), which the tester picks when the key test1 is
  // there at all, an empty value included, its name in any case: the line rules do not apply.
  char value[4];
  const bool hasTest1 = os::getPrivateProfileString("zirrow-tests", "test1", "\x01", value,
                                                    sizeof value, file.c_str()) != 1 ||
                        value[0] != '\x01';
  std::string lower(bytes);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (hasTest1 || lower.find("test1") != std::string::npos) return;
  // An INI file without a tests section (a fragment given to --check) is refused once, as a
  // whole, rather than read line by line.
  if (!ok && error.compare(0, 15, "no tests found ") == 0) return;
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(' ') == std::string::npos || line[0] == '#') continue;
    lines.push_back(line);
  }
  FUZZ_CHECK(tests.size() == lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      FUZZ_CHECK(!tests[i].error.empty());
      continue;
    }
    if (line.find('\\') != std::string::npos || line.find('\0') != std::string::npos) continue;
    const std::string rest = line.substr(tab + 1);
    std::vector<std::string> targets;
    if (rest != "-") targets = splitTabs(rest);
    bool emptyTarget = false;
    for (const std::string& t : targets) emptyTarget = emptyTarget || t.empty();
    if (emptyTarget) {
      FUZZ_CHECK(!tests[i].error.empty());
      continue;
    }
    FUZZ_CHECK(tests[i].error.empty());
    FUZZ_CHECK(tests[i].text == line.substr(0, tab));
    FUZZ_CHECK(tests[i].expected == targets);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::resetStub();
  static const std::string file = fuzz::scratchFile("tester");
  if (size == 0) return 0;
  const char form = char(data[0]);
  if (form == 'L' || form == 'S') {
    FuzzedDataProvider in(data + 1, size - 1);
    std::vector<Made> made;
    while (in.remaining_bytes() > 0 && made.size() < 8) {
      Made m;
      m.text = in.ConsumeRandomLengthString(40).c_str();  // a text ends at a NUL byte
      const int n = in.ConsumeIntegralInRange<int>(0, 3);
      for (int i = 0; i < n; ++i) {
        std::string target = in.ConsumeRandomLengthString(40).c_str();
        if (target.empty()) target = "x";
        m.targets.push_back(target);
      }
      made.push_back(m);
    }
    std::string content;
    if (form == 'L') {
      for (const Made& m : made)
        content += escaped(m.text) + "\t" + expectedField(m.targets) + "\n";
    } else {
      content = "[zirrow-tests]\r\n";
      for (size_t i = 0; i < made.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        content += "test" + n + "=" + escaped(made[i].text) + "\r\n";
        content += "expect" + n + "=" + expectedField(made[i].targets) + "\r\n";
      }
    }
    fuzz::writeFile(file, content);
    // A section without tests is no section of tests: the file is then read as lines, which
    // the other branch covers.
    if (form == 'L' || !made.empty()) checkMade(file, made);
  } else {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::writeFile(file, bytes);
    checkAny(file, bytes);
  }
  fuzz::expectNoReport();
  return 0;
}
