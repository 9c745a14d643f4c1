// RegexControls.h - the engine's controls and counters for tests, benchmarks, the fuzz targets
// and the pattern tester: how the last match was decided and what it cost, the work budget,
// and the cache of compiled expressions. The plug-in's other units use none of them.
#pragma once

#include <cstddef>
#include <string>

#include "engine/Regex.h"

// How the last matchWhole decided; for tests and benchmarks.
enum class MatchPath {
  NONE,          // not ok(), or nothing matched yet
  WHOLE_TEXT,    // "(.*)" and its kin: the whole text, no search
  GROUP_SEARCH,  // ".*(R).*": a leftmost-longest search of R
  LEAD_SEARCH,   // ".*?lit[c]*(R).*": the leading literal, its run, then R
  PERL_FILTER,   // general: the Perl-mode match said no (final)
  FULL,          // general: the POSIX walk decided (after a Perl-mode match, or at once for an
                 // expression whose Perl-mode "no" is not final: back-references, \K, ...)
  AUTOMATON,     // the engine's own matcher (Automaton.h), any text length
};

// What stopped an entry that was cut (LIBRARY_ERROR), if anything did.
enum class CutReason {
  NONE,
  BUDGET,         // the engine's work budget ran out (matchStateBudget)
  LIBRARY_LIMIT,  // the library's own limit on matching states, which the plain algorithm
                  // has too, came first
  LIBRARY_STACK,  // the library ran out of its backtracking memory
  LIBRARY_CHECK,  // one of the library's own consistency checks failed
  LIBRARY_ERROR,  // any other error the library reported (detail holds its message)
};

struct MatchStats {
  MatchPath path = MatchPath::NONE;
  long long states = 0;  // matching states the library counted, summed over its calls
  long long bytes = 0;   // bytes the matching compared or scanned (a back-reference, a repeat
                         // of one character or class, a literal, a lead's run), summed
  long long calls = 0;   // library calls made for the entry
  long long work = 0;    // what the budget was charged: states, bytes / 4, 32 per call
  bool cut = false;      // the entry was stopped; reason says by what
  CutReason reason = CutReason::NONE;
  long long limit = 0;  // the limit that stopped it: the budget, or the library's own state
                        // limit for that call
  std::string detail;   // LIBRARY_CHECK: the failed check; LIBRARY_ERROR: the message
};
const MatchStats& lastMatchStats();

// One line, no newline, on why the entry was cut, with the true figures, e.g. "the engine's
// work budget ran out: 1500012 of 1500000 units (901122 matching states, 2396000 bytes
// compared or scanned, 3 library calls)". "" when it was not cut. The debug line and the
// pattern tester both show it.
std::string describeCut(const MatchStats& stats);

// The most work one matchWhole may do, in units (default MATCH_STATE_BUDGET): a matching state
// is one unit, every 4 bytes that the matching compares or scans are one, and every library
// call costs 32. Returns the previous value; a value below 1 restores the default.
constexpr long long MATCH_STATE_BUDGET = 1500000;
long long setMatchStateBudget(long long states);
long long matchStateBudget();

// The cache of compiled expressions (bounded; the oldest half goes when it is full).
void clearPatternCache();
int patternCacheSize();

// The engine's own matcher (automaton/Automaton.h): its choices, for tests and benchmarks.
namespace automaton {

// With groups not all at the top level, each group's place is first sought in one forward
// pass with a check of the rest from each candidate; the checks may take this many steps,
// and one more per 256 bytes of the text and per place scanned (a check counts 24 steps of
// its own besides those it takes), before two passes over the whole text decide instead (the
// answer is the same). 0: always the two passes. Returns the previous value. For tests and
// benchmarks; the default is 4096.
std::ptrdiff_t setCheckBudget(std::ptrdiff_t steps);

// Counted repeats too large to write out are matched as runs with sets of lengths (Runs.h)
// when the expression is of that form. With first set, compile tries that form before all
// others (and declines what it does not take), so that tests can compare it with the plain
// algorithm on small expressions. Returns the previous value; the default is false.
bool setRunsFirst(bool first);

// The passes over long texts read several bytes a step where the byte classes are few, and
// cross a run of bytes that keeps a state by a scan. With wide false they step byte by byte
// (the plain way, the same answers), so that tests can run both against each other. Returns
// the previous value; the default is true.
bool setWideSteps(bool wide);

// The scans of a whole text for the places of a set of bytes (the runs form's maps of each
// set) compare sixteen bytes a step with SSE2 where the processor has it and the set is a few
// ranges of bytes. With on false they take the plain path, a table read per byte (the same
// places), so that tests can run both. Returns the previous value; the default is true.
bool setVectorScans(bool on);

// An expression with long counted repeats (a bound of 16 or more) that is also of the runs
// form keeps that form beside its DFAs: when one call's building of DFA states passes this
// much work (NFA nodes visited, and one more per 64 bytes of the text), the runs form answers that
// call and every later one. Returns the previous value; a value below 1 restores the default
// (25,000). Tests set it low to take that way on small expressions.
long long setBuildBudget(long long work);

// An expression written out past the usual limit (counted repeats in the thousands) is
// matched with a bounded work per call, this base and more with the text's length; a call
// that runs out declines, and the library's way matches the text. Returns the previous
// value, for tests that make the calls run out; the default is 1 << 22.
std::ptrdiff_t setMeteredWorkBase(std::ptrdiff_t base);

}  // namespace automaton
