// fuzz_ini.cpp - the native private-profile stand-in over random INI bytes.
//
// The input is split into a file, a section, a key and a value. Properties: reading any key
// of any file never faults and returns a terminated value of at most size - 1 bytes; reading
// agrees with writing: after a write of a value the stand-in can store (no line break, no
// blanks at its ends, not wrapped in one pair of quotes), that value reads back, and every
// other key of the file (each key and section name found in the file's lines is probed)
// reads as before; a second identical write leaves the file byte for byte as it was; removing
// a key that has no duplicate makes it read as missing, and other keys stay. A UTF-16 file
// refuses every write and keeps its bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"

namespace {

const std::string& file() {
  static const std::string path = fuzz::scratchFile("ini");
  return path;
}

std::string readBack(const std::string& section, const std::string& key, unsigned size = 4096) {
  std::vector<char> buf(size + 1, '\x7F');
  unsigned n = os::getPrivateProfileString(section.c_str(), key.c_str(), "<missing>", buf.data(),
                                           size, file().c_str());
  FUZZ_CHECK(n < size);
  FUZZ_CHECK(buf[n] == '\0');
  return std::string(buf.data(), n);
}

std::string fileBytes() {
  std::string bytes;
  if (FILE* in = std::fopen(file().c_str(), "rb")) {
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) bytes.append(chunk, n);
    std::fclose(in);
  }
  return bytes;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Every (section, key) the file's lines name, as a reader would probe them.
std::vector<std::pair<std::string, std::string>> probes(const std::string& content) {
  std::vector<std::pair<std::string, std::string>> found;
  std::string section;
  size_t pos = 0;
  while (pos < content.size() && found.size() < 64) {
    size_t end = content.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = content.size();
    std::string line = trimmed(content.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty()) continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      section = trimmed(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    } else {
      std::string key = trimmed(line.substr(0, line.find('=')));
      if (!key.empty() && std::strlen(key.c_str()) == key.size() &&
          std::strlen(section.c_str()) == section.size())
        found.emplace_back(section, key);
    }
  }
  return found;
}

// A name the stand-in can store and find again: no line break, '=', ']' or zero, no blanks
// at its ends, not starting with '[' or ';'.
bool storableName(const std::string& s, const char* forbidden) {
  if (s.empty() || s.find_first_of(forbidden) != std::string::npos) return false;
  if (std::strlen(s.c_str()) != s.size()) return false;
  if (isBlank(s.front()) || isBlank(s.back()) || s[0] == '[' || s[0] == ';') return false;
  return true;
}

bool storableValue(const std::string& s) {
  if (s.find_first_of("\r\n") != std::string::npos) return false;
  if (std::strlen(s.c_str()) != s.size()) return false;
  if (!s.empty() && (isBlank(s.front()) || isBlank(s.back()))) return false;
  if (s.size() >= 2 && (s[0] == '"' || s[0] == '\'') && s.back() == s[0]) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::resetStub();
  FuzzedDataProvider in(data, size);
  const std::string section = in.ConsumeRandomLengthString(16);
  const std::string key = in.ConsumeRandomLengthString(16);
  const std::string value = in.ConsumeRandomLengthString(64);
  const unsigned small = in.ConsumeIntegralInRange<unsigned>(1, 8);
  const bool remove = in.ConsumeBool();
  const std::string content = in.ConsumeRemainingBytesAsString();
  fuzz::writeFile(file(), content);

  // Reading never faults, whatever is asked, and respects the buffer.
  auto before = probes(content);
  std::vector<std::string> values;
  for (const auto& [s, k] : before) {
    values.push_back(readBack(s, k));
    readBack(s, k, small);
    (void)os::getPrivateProfileInt(s.c_str(), k.c_str(), 7, file().c_str());
  }
  readBack(section.c_str(), key.c_str(), small);

  const bool storable =
      storableName(section, "\r\n]") && storableName(key, "\r\n=") && storableValue(value);
  // A UTF-16 file (by its byte-order mark) is read as its text, and refuses writes whole.
  const bool utf16 = content.size() >= 2 && ((content[0] == '\xFF' && content[1] == '\xFE') ||
                                             (content[0] == '\xFE' && content[1] == '\xFF'));
  if (utf16) {
    FUZZ_CHECK(!os::writePrivateProfileString(section.c_str(), key.c_str(),
                                              remove ? nullptr : value.c_str(), file().c_str()));
    FUZZ_CHECK(fileBytes() == content);
  } else if (storable && !remove) {
    FUZZ_CHECK(
        os::writePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), file().c_str()));
    FUZZ_CHECK(readBack(section, key, unsigned(value.size()) + 2) == value);
    const std::string once = fileBytes();
    FUZZ_CHECK(
        os::writePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), file().c_str()));
    FUZZ_CHECK(fileBytes() == once);
  } else if (storable) {
    // Only a key without a duplicate in its section reads as missing once removed.
    int copies = 0;
    for (const auto& [s, k] : before)
      if (lower(s) == lower(section) && lower(k) == lower(key)) ++copies;
    FUZZ_CHECK(
        os::writePrivateProfileString(section.c_str(), key.c_str(), nullptr, file().c_str()));
    if (copies <= 1) FUZZ_CHECK(readBack(section, key) == "<missing>");
  }
  if (storable) {
    for (size_t i = 0; i < before.size(); ++i) {
      const auto& [s, k] = before[i];
      if (lower(s) == lower(section) && lower(k) == lower(key)) continue;
      FUZZ_CHECK(readBack(s, k) == values[i]);
    }
  }
  fuzz::expectNoReport();
  return 0;
}
