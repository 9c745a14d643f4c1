// fuzz_regex.cpp - the engine's own matcher against the plain algorithm: random expression,
// icase and text.
//
// Properties: no fault, no exception, no report, for every expression and text; and wherever
// the engine decides by its own matcher (Automaton.h) and the plain algorithm completes, the
// two give the same outcome and the same groups. The other ways to decide are not compared
// here: the differential tests hold them.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/Regex.h"
#include "engine/RegexControls.h"
#include "testing/RegexReference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::resetStub();
  FuzzedDataProvider in(data, size);
  const int icase = in.ConsumeIntegral<uint8_t>() & 1;
  // Short pieces: the plain algorithm's walk grows fast with both.
  const std::string match(in.ConsumeRandomLengthString(40).c_str());
  const std::string text(in.ConsumeRandomLengthString(64).c_str());

  CompiledPattern pattern = compilePattern(match.c_str(), icase);
  MatchResult actual;
  MatchOutcome outcome = matchWhole(text.c_str(), text.size(), pattern, actual);
  FUZZ_CHECK(outcome == actual.outcome);
  if (lastMatchStats().path == MatchPath::AUTOMATON) {
    MatchResult expected;
    if (matchWholeReference(text.c_str(), match.c_str(), icase, expected) !=
        MatchOutcome::LIBRARY_ERROR) {
      FUZZ_CHECK(actual.outcome == expected.outcome);
      FUZZ_CHECK(actual.groups.size() == expected.groups.size());
      for (size_t i = 0; i < expected.groups.size(); ++i) {
        FUZZ_CHECK(actual.groups[i].start == expected.groups[i].start);
        FUZZ_CHECK(actual.groups[i].length == expected.groups[i].length);
      }
    }
  }
  fuzz::expectNoReport();
  return 0;
}
