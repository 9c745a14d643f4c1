// MatchComparison.h - what the differential tests of the engine share: a match written as one
// line, a text written so that a failure shows it, and the comparison of matchWhole with the
// plain algorithm over a list of texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/Regex.h"
#include "engine/RegexControls.h"
#include "testing/RegexReference.h"

namespace matchcompare {

// "matched [start,length] ..." (group 0 first), "no match" or "error".
inline std::string describe(const MatchResult& m) {
  std::string out = m.outcome == MatchOutcome::MATCHED    ? "matched"
                    : m.outcome == MatchOutcome::NO_MATCH ? "no match"
                                                          : "error";
  for (const MatchGroup& g : m.groups)
    out += " [" + std::to_string(g.start) + "," + std::to_string(g.length) + "]";
  return out;
}

// The text with its control bytes escaped; a long one cut after its first 100 bytes.
inline std::string shown(const std::string& s) {
  std::string out;
  if (s.size() > 120)
    return shown(s.substr(0, 100)) + "... (" + std::to_string(s.size()) + " bytes, ending '" +
           shown(s.substr(s.size() - 10)) + "')";
  for (unsigned char c : s) {
    if (c >= 32 && c < 127) {
      out += char(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// Compares matchWhole with the plain algorithm on every text; counts what it compared and how
// much of it the engine's own matcher decided (its runs form included).
struct Comparison {
  int compared = 0;
  int automaton = 0;
  int failures = 0;

  void run(const std::string& expression, int icase, const std::vector<std::string>& texts) {
    CompiledPattern pattern = compilePattern(expression.c_str(), icase);
    if (!pattern.ok()) return;
    for (const std::string& text : texts) {
      MatchResult expected;
      if (matchWholeReference(text.c_str(), expression.c_str(), icase, expected) ==
          MatchOutcome::LIBRARY_ERROR)
        continue;
      MatchResult actual;
      matchWhole(text.c_str(), pattern, actual);
      ++compared;
      automaton += lastMatchStats().path == MatchPath::AUTOMATON;
      if (describe(actual) != describe(expected) && ++failures <= 40) {
        ADD_FAILURE() << "expression '" << shown(expression) << "' icase " << icase << " on '"
                      << shown(text) << "': expected " << describe(expected) << ", got "
                      << describe(actual);
      }
    }
  }
};

}  // namespace matchcompare
