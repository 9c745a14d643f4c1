// fuzz_substitute.cpp - template expansion over random templates and matches.
//
// The match is made up directly (a subject and groups inside it, some not taking part), so
// every group shape the expression library can produce is reached, many groups included.
// Properties: no fault; a template without "\" and "&" comes out unchanged; "&" alone gives
// the whole match, and "\<n>" alone gives group n or nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/Navigation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::resetStub();
  FuzzedDataProvider in(data, size);
  MatchResult match;
  match.outcome = MatchOutcome::MATCHED;
  const std::string subject = in.ConsumeRandomLengthString(256);  // outlives the match
  match.setSubject(subject.data(), subject.size());
  const int subjectLength = int(subject.size());
  const int groupCount = in.ConsumeIntegralInRange<int>(0, 40);
  match.groups.push_back({0, subjectLength});
  for (int i = 0; i < groupCount; ++i) {
    if (in.ConsumeBool()) {
      match.groups.push_back({-1, 0});
      continue;
    }
    int start = in.ConsumeIntegralInRange<int>(0, subjectLength);
    int length = in.ConsumeIntegralInRange<int>(0, subjectLength - start);
    match.groups.push_back({start, length});
  }
  const bool nullTemplate = in.ConsumeBool() && in.ConsumeBool();
  const std::string templ = in.ConsumeRemainingBytesAsString();
  const std::string replace(templ.c_str());  // a template ends at its first zero byte

  const std::string out = substitute(nullTemplate ? nullptr : replace.c_str(), match);
  if (nullTemplate) FUZZ_CHECK(out.empty());
  if (!nullTemplate && replace.find_first_of("\\&") == std::string::npos)
    FUZZ_CHECK(out == replace);

  FUZZ_CHECK(substitute("&", match) == subject);
  const int n = groupCount > 0 ? int(subject.size()) % (groupCount + 2) : 0;
  std::string expected;
  match.appendGroup(n, expected);
  FUZZ_CHECK(substitute(("\\" + std::to_string(n)).c_str(), match) == expected);

  fuzz::expectNoReport();
  return 0;
}
