// RegexControls.cpp - the work budget and the report of a cut (RegexControls.h). The counters
// and the cache stay with the matching that fills them (Regex.cpp); the matcher's own controls
// with the units they steer (automaton/GroupsAnywhere.cpp, automaton/Automaton.cpp).
#include "engine/RegexControls.h"

#include <string>

namespace {

long long stateBudget = MATCH_STATE_BUDGET;

}  // namespace

long long setMatchStateBudget(long long states) {
  long long previous = stateBudget;
  stateBudget = states < 1 ? MATCH_STATE_BUDGET : states;
  return previous;
}

long long matchStateBudget() { return stateBudget; }

std::string describeCut(const MatchStats& s) {
  auto n = [](long long v) { return std::to_string(v); };
  std::string work = n(s.states) + " matching states, " + n(s.bytes) +
                     " bytes compared or scanned, " + n(s.calls) +
                     (s.calls == 1 ? " library call" : " library calls");
  switch (s.reason) {
    case CutReason::NONE:
      return s.cut ? "stopped (" + work + ")" : std::string();
    case CutReason::BUDGET:
      return "the engine's work budget ran out: " + n(s.work) + " of " + n(s.limit) + " units (" +
             work + ")";
    case CutReason::LIBRARY_LIMIT:
      return "the library's own limit of " + n(s.limit) +
             " matching states for one call stopped it (" + work + ")";
    case CutReason::LIBRARY_STACK:
      return "the library ran out of backtracking memory (" + work + ")";
    case CutReason::LIBRARY_CHECK:
      return "a check inside the library failed: " + s.detail + " (" + work + ")";
    case CutReason::LIBRARY_ERROR:
      return "the library failed: " + s.detail + " (" + work + ")";
  }
  return std::string();
}
