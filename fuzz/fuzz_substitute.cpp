// fuzz_substitute.cpp - template expansion over random templates and matches.
//
// The match is made up directly (a subject and groups inside it, some not taking part), so
// every group shape the expression library can produce is reached, many groups included.
// Properties: no fault, and the expansion is exactly what the template rules below give, written
// here from the rules alone (groups are cut from the subject by their own start and length,
// not through the match's helpers): a template without "\" and "&" comes out unchanged, "&"
// gives the whole match, "\<n>" group n or nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "engine/Navigation.h"

namespace {

using Groups = std::vector<std::pair<int, int>>;  // start (-1: did not take part), length

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

int hexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The sed-style rules: "&" the whole match; "\" and digits (all of them) a group; "\a \f \n
// \r \t \v \e" control bytes; "\x" with one or two hex digits, or "\x{" with one or two and
// "}", a byte, else "x"; "\c" and a byte X from 64 to 127 the byte X - 64 (outside that range
// the library's rule: X as a signed byte, modulo 32); "\" and any other byte that byte; a "\"
// at the end stays.
std::string expand(const std::string& t, const std::string& subject, const Groups& groups) {
  std::string out;
  auto group = [&](size_t n) {
    if (n < groups.size() && groups[n].first >= 0)
      out.append(subject, size_t(groups[n].first), size_t(groups[n].second));
  };
  for (size_t i = 0; i < t.size(); ++i) {
    const unsigned char c = t[i];
    if (c == '&') {
      group(0);
      continue;
    }
    if (c != '\\') {
      out += char(c);
      continue;
    }
    if (i + 1 == t.size()) {
      out += '\\';
      break;
    }
    const unsigned char e = t[++i];
    if (isDigit(e)) {
      size_t n = 0;
      for (; i < t.size() && isDigit(t[i]); ++i)
        if (n < 100000) n = n * 10 + size_t(t[i] - '0');
      --i;
      group(n);
      continue;
    }
    switch (e) {
      case 'a':
        out += '\a';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'v':
        out += '\v';
        break;
      case 'e':
        out += '\x1B';
        break;
      case 'x': {
        size_t j = i + 1;
        const bool brace = j < t.size() && t[j] == '{';
        if (brace) ++j;
        int value = 0, digits = 0;
        for (; digits < 2 && j < t.size() && hexDigit(t[j]) >= 0; ++j, ++digits)
          value = value * 16 + hexDigit(t[j]);
        if (digits > 0 && (!brace || (j < t.size() && t[j] == '}'))) {
          out += char(value);
          i = brace ? j : j - 1;
        } else {
          out += 'x';
        }
        break;
      }
      case 'c':
        if (i + 1 == t.size()) {
          out += 'c';
        } else {
          const unsigned char x = t[++i];
          out += x >= 64 && x <= 127 ? char(x - 64) : char(static_cast<signed char>(x) % 32);
        }
        break;
      default:
        out += char(e);
        break;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::resetStub();
  FuzzedDataProvider in(data, size);
  MatchResult match;
  match.outcome = MatchOutcome::MATCHED;
  const std::string subject = in.ConsumeRandomLengthString(256);  // outlives the match
  match.setSubject(subject.data(), subject.size());
  const int subjectLength = int(subject.size());
  const int groupCount = in.ConsumeIntegralInRange<int>(0, 40);
  Groups groups = {{0, subjectLength}};
  match.groups.push_back({0, subjectLength});
  for (int i = 0; i < groupCount; ++i) {
    if (in.ConsumeBool()) {
      match.groups.push_back({-1, 0});
      groups.push_back({-1, 0});
      continue;
    }
    int start = in.ConsumeIntegralInRange<int>(0, subjectLength);
    int length = in.ConsumeIntegralInRange<int>(0, subjectLength - start);
    match.groups.push_back({start, length});
    groups.push_back({start, length});
  }
  const bool nullTemplate = in.ConsumeBool() && in.ConsumeBool();
  const std::string templ = in.ConsumeRemainingBytesAsString();
  const std::string replace(templ.c_str());  // a template ends at its first zero byte

  const std::string out = substitute(nullTemplate ? nullptr : replace.c_str(), match);
  if (nullTemplate) {
    FUZZ_CHECK(out.empty());
  } else if (out != expand(replace, subject, groups)) {
    std::fprintf(stderr, "template \"%s\": got \"%s\", the rules give \"%s\"\n", replace.c_str(),
                 out.c_str(), expand(replace, subject, groups).c_str());
    FUZZ_CHECK(!"the expansion follows the rules");
  }
  FUZZ_CHECK(substitute("&", match) == subject);
  const int n = groupCount > 0 ? int(subject.size()) % (groupCount + 2) : 0;
  const std::string groupN = size_t(n) < groups.size() && groups[n].first >= 0
                                 ? subject.substr(size_t(groups[n].first), size_t(groups[n].second))
                                 : std::string();
  FUZZ_CHECK(substitute(("\\" + std::to_string(n)).c_str(), match) == groupN);

  fuzz::expectNoReport();
  return 0;
}
