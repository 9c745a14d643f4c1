// Regex.cpp - compiling and whole-text matching over Boost.Regex, fast and bounded.
//
// The only unit of the plug-in that includes <boost/regex.hpp> (it costs seconds per unit to
// compile). The library reports errors by throwing: syntax errors while compiling, and while
// matching its complexity, memory and stack limits, and its own failed checks (see
// RegexLibraryConfig.h). Every one of them is caught here and becomes a result, so no
// exception ever leaves the engine.
//
// Speed without a change of result (docs/performance.md has the figures and the proofs):
//  - compiled expressions are cached by expression text and icase;
//  - the POSIX choice among matches compares groups by start, then length. Every match of the
//    whole text has group 0 = the whole text, so for "(.*)" group 1 is the whole text, and for
//    ".*(R).*" (R without groups, anchors or back-references) group 1 is the leftmost start of
//    any match of R, and the longest match of R from there: one leftmost-longest search of R.
//    ".*?L[c]*(R).*", a literal L and an optional run of one class, is the same with the
//    candidate starts of R limited to the ends of "L[c]*";
//  - any other expression is matched in Perl mode first: whether some match of the whole text
//    exists does not depend on the rule that chooses among matches, so its "no match" is final
//    (its error is not: that is a cut). Only when it matches does the POSIX walk run. That
//    holds only where each way through the expression succeeds or fails alike in both modes:
//    not for a back-reference (with the POSIX flag the library lets one to a group that has
//    not taken part, or is still open, match the empty text; Perl mode fails it), nor for \K
//    (a whole-text match must keep its start, and the two modes find different first ways).
//    Such expressions go to the POSIX walk at once, and its answer is the answer.
//
// Bound: matching runs with the library's own state counting, but through an allocator type
// of our own, for which this unit specializes the library's matcher so that all calls made
// for one entry share one budget (and each call costs a fixed charge besides). A state can
// do work that grows with the text (a back-reference compares what its group holds, a repeat
// of one character or class runs over its bytes), so the expressions are compiled with
// traits of our own whose translate() - the library's step for every byte it compares or
// scans - counts the bytes too, and the budget is charged for both. Other units (the
// reference algorithm, tests, benchmarks) get the library unchanged.
#include "engine/Regex.h"

#include <boost/regex.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <list>
#include <map>
#include <new>
#include <stdexcept>
#include <utility>

#include "base/Assert.h"
#include "base/ByteScan.h"
#include "base/Excerpt.h"
#include "engine/RegexControls.h"
#include "engine/RegexShape.h"
#include "engine/automaton/Automaton.h"

// The library's failed checks throw this (RegexLibraryConfig.h), so that they unwind the
// matching call like any other error and end as LIBRARY_ERROR for the entry.
namespace {
struct LibraryCheckFailed : std::logic_error {
  using std::logic_error::logic_error;
};
// The engine's own budget ran out inside a library call or between calls.
struct BudgetExhausted : std::runtime_error {
  BudgetExhausted() : std::runtime_error("work budget") {}
};
}  // namespace

void regexLibraryCheckFailed(const char* expression, const char* file, int line) {
  (void)file;
  (void)line;
  throw LibraryCheckFailed(expression ? expression : "");
}

namespace {

// The allocator of our match results: std::allocator under its own name, so that the
// library's matcher for it is a type of its own, specialized below.
template <class T>
struct BudgetAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = BudgetAllocator<U>;
  };
  BudgetAllocator() = default;
  template <class U>
  BudgetAllocator(const BudgetAllocator<U>&) {}
};

// Each library call costs this many units besides the ones it counts: a call's own set-up
// is far from free, and a fast path that makes a call per candidate must run out too.
constexpr std::ptrdiff_t CALL_CHARGE = 32;
// Bytes compared or scanned per unit of the budget: a state costs some ns, a byte about one.
constexpr std::ptrdiff_t BYTES_PER_UNIT = 4;
// The byte meter looks at the budget once per this many bytes.
constexpr std::ptrdiff_t METER_STEP = 4096;
// A byte compared without regard to case costs the library a call of the locale's tolower:
// about four times a plain compare. Expressions that may ignore case count their bytes so.
constexpr std::ptrdiff_t ICASE_BYTE_WEIGHT = 4;

std::ptrdiff_t statesLeft = 0;  // units left for the entry being matched
MatchStats stats;

// stats = MatchStats(), field by field: no string is made at every entry.
void resetStats() {
  stats.path = MatchPath::NONE;
  stats.states = stats.bytes = stats.calls = stats.work = 0;
  stats.cut = false;
  stats.reason = CutReason::NONE;
  stats.limit = 0;
  stats.detail.clear();
}

// The byte meter of the library call that is running, if any.
struct Meter {
  bool on = false;
  std::ptrdiff_t bytes = 0;              // counted in this call, up to the last checkpoint
  std::ptrdiff_t* stateCount = nullptr;  // the running matcher's count and limit
  std::ptrdiff_t* maxStateCount = nullptr;
  std::ptrdiff_t own = 0;        // the library's own limit for this call
  std::ptrdiff_t allowance = 0;  // units this call may spend
  std::ptrdiff_t weight = 1;     // of each byte (ICASE_BYTE_WEIGHT or 1)
};
Meter meter;
std::ptrdiff_t meterCountdown = METER_STEP;  // bytes until the next checkpoint

// Every METER_STEP bytes: the call's states and bytes so far against what the entry has left;
// the matcher's own limit comes down by the bytes' share, so that its state check sees both.
__attribute__((noinline)) void meterCheckpoint() {
  meterCountdown = METER_STEP;
  if (!meter.on) return;  // compiling, or a call of a matcher that is not ours
  meter.bytes += METER_STEP + 1;
  std::ptrdiff_t byteUnits = meter.bytes * meter.weight / BYTES_PER_UNIT;
  if (*meter.stateCount + byteUnits > meter.allowance) throw BudgetExhausted();
  *meter.maxStateCount = std::min(meter.own, meter.allowance - byteUnits);
}

// Inlined even where the build optimizes for size: it runs once per byte the matcher touches.
__attribute__((always_inline)) inline void meterTick() {
  if (--meterCountdown < 0) meterCheckpoint();
}

// The traits of our expressions: the library's own, with every byte that the matcher
// translates (compares, or tests against a class) counted.
struct MeteredTraits : boost::regex_traits<char> {
  __attribute__((always_inline)) char translate(char c) const {
    meterTick();
    return c;
  }
  __attribute__((always_inline)) char translate_nocase(char c) const {
    meterTick();
    return boost::regex_traits<char>::translate_nocase(c);
  }
  __attribute__((always_inline)) char translate(char c, bool icase) const {
    return icase ? translate_nocase(c) : translate(c);
  }
};

using Regex = boost::basic_regex<char, MeteredTraits>;
using SubMatch = boost::sub_match<const char*>;
using Match = boost::match_results<const char*, BudgetAllocator<SubMatch>>;

// After a library call (or a scan of our own): charge states and bytes, and the call.
void charge(std::ptrdiff_t states, std::ptrdiff_t bytes, bool call, std::ptrdiff_t weight = 1) {
  stats.states += states;
  stats.bytes += bytes;
  stats.calls += call;
  std::ptrdiff_t units = states + bytes * weight / BYTES_PER_UNIT + (call ? CALL_CHARGE : 0);
  stats.work += units;
  statesLeft -= units;
}

// Between calls: stop once the entry has nothing left.
void checkBudget() {
  if (statesLeft <= 0) throw BudgetExhausted();
}

// The library's own limit for a text of length dist and a machine of n states (as it
// computes it for random-access iterators): the greater of N*S^2 and min(N^2, its maximum),
// each plus 100000.
std::ptrdiff_t libraryLimit(std::ptrdiff_t dist, std::ptrdiff_t n) {
  const double k = 100000;
  double d = dist == 0 ? 1 : double(dist);
  double s = n == 0 ? 1 : double(n);
  double a = d * s * s + k;
  double b = std::min(d * d + k, double(BOOST_REGEX_MAX_STATE_COUNT));
  double limit = std::max(a, b);
  double top = double(std::numeric_limits<std::ptrdiff_t>::max() / 2);
  return std::ptrdiff_t(std::min(limit, top));
}

// Whether a failing library call was stopped by a limit, and which.
void noteLimit(const std::exception& error, std::ptrdiff_t stateCount) {
  if (stats.reason != CutReason::NONE) return;
  if (dynamic_cast<const BudgetExhausted*>(&error)) {
    stats.reason = CutReason::BUDGET;
    stats.limit = matchStateBudget();
    return;
  }
  const auto* regexError = dynamic_cast<const boost::regex_error*>(&error);
  if (!regexError) return;
  if (regexError->code() == boost::regex_constants::error_complexity) {
    // The library's state check fired; its limit was the lesser of its own and ours.
    if (stateCount > meter.own) {
      stats.reason = CutReason::LIBRARY_LIMIT;
      stats.limit = meter.own;
    } else {
      stats.reason = CutReason::BUDGET;
      stats.limit = matchStateBudget();
    }
  } else if (regexError->code() == boost::regex_constants::error_stack) {
    stats.reason = CutReason::LIBRARY_STACK;
  }
}

}  // namespace

namespace boost {
namespace BOOST_REGEX_DETAIL_NS {

using BudgetMatcher = perl_matcher<const char*, BudgetAllocator<SubMatch>, MeteredTraits>;

// The library's limit, but never more than what the entry has left: where the entry has
// enough, the call stops exactly where the plain algorithm would.
template <>
void BudgetMatcher::estimate_max_state_count(std::random_access_iterator_tag*) {
  std::ptrdiff_t own = libraryLimit(last - base, std::ptrdiff_t(re.size()));
  std::ptrdiff_t left = statesLeft > CALL_CHARGE ? statesLeft - CALL_CHARGE : 0;
  max_state_count = std::min(own, left);
  meter.own = own;
  meter.allowance = left;
}

namespace {
// One library call, metered: the bytes are counted from the start of the call, states and
// bytes are charged at its end, and a limit that stops it is noted.
template <class Call>
bool meteredCall(std::ptrdiff_t& stateCount, std::ptrdiff_t& maxStateCount, Call call) {
  meter.on = true;
  meter.bytes = 0;
  meter.stateCount = &stateCount;
  meter.maxStateCount = &maxStateCount;
  meterCountdown = METER_STEP;
  auto finish = [&] {
    meter.on = false;
    std::ptrdiff_t bytes = meter.bytes + (METER_STEP - meterCountdown);
    meterCountdown = METER_STEP;
    charge(stateCount, bytes, true, meter.weight);
  };
  try {
    bool found = call();
    finish();
    return found;
  } catch (const std::exception& error) {
    finish();
    noteLimit(error, stateCount);
    throw;
  } catch (...) {
    finish();
    throw;
  }
}
}  // namespace

template <>
bool BudgetMatcher::match() {
  return meteredCall(state_count, max_state_count, [this] { return match_imp(); });
}

template <>
bool BudgetMatcher::find() {
  return meteredCall(state_count, max_state_count, [this] { return find_imp(); });
}

// The dot that does not match every byte ((?-s), \N) tests each byte without translating it.
template <>
bool BudgetMatcher::match_wild() {
  if (position == last) return false;
  meterTick();
  if (is_separator(*position) && ((match_any_mask & static_cast<const re_dot*>(pstate)->mask) == 0))
    return false;
  if ((*position == char_type(0)) && (m_match_flags & match_not_dot_null)) return false;
  pstate = pstate->next.p;
  ++position;
  return true;
}

}  // namespace BOOST_REGEX_DETAIL_NS
}  // namespace boost

// ---- The shape of an expression: the tokenizer and the shape facts of RegexShape.h ------

using expression::isDotStar;
using expression::isPlainSubexpression;
using expression::looseRequiredBytes;
using expression::looseRequiredClasses;
using expression::mayIgnoreCase;
using expression::perlNoMatchIsFinal;
using expression::RequiredByte;
using expression::requiredByte;
using expression::requiredBytes;
using expression::Token;
using expression::tokenize;

// ---- Compiled expressions ---------------------------------------------------------------

enum class Shape {
  GENERAL,
  WHOLE_TEXT,    // "(.*)", ".*", "(.+)", ...: nonEmpty tells the "+" forms
  GROUP_SEARCH,  // ".*(R).*"
  LEAD_SEARCH,   // ".*L[c]*(R).*", L a non-empty literal
};

// How an expression is matched, chosen once when it is compiled; matchWhole follows it.
enum class Strategy {
  WHOLE_TEXT,    // Shape::WHOLE_TEXT: no matching at all
  AUTOMATON,     // the engine's own matcher (which has its own strategies, Automaton.h)
  GROUP_SEARCH,  // Shape::GROUP_SEARCH
  LEAD_SEARCH,   // Shape::LEAD_SEARCH
  GENERAL,       // the Perl-mode filter, then the POSIX walk
};

struct CompiledPattern::Impl {
  Regex expression;
  Strategy strategy = Strategy::GENERAL;
  // False when a Perl-mode "no match" is not final for the expression (back-references, \K
  // and their kin): it goes to the POSIX walk at once.
  bool perlNoIsFinal = true;
  std::ptrdiff_t byteWeight = 1;  // of each byte the matching compares (the meter)
  Shape shape = Shape::GENERAL;
  bool nonEmpty = false;               // WHOLE_TEXT
  Regex inner;                         // R, for the searches
  std::vector<RequiredByte> required;  // the searches: bytes every match must contain
  std::vector<RequiredByte> lead;      // L, byte by byte
  // Byte classes of which every match must read a byte (as the library reads each), fewest
  // members first: a text without any of one's bytes has no match.
  struct RequiredClass {
    bool in[256];
    int members;
  };
  std::vector<RequiredClass> requiredClasses;
  bool hasRun = false;  // the run [c]* or [c]+ after L
  bool runPlus = false;
  bool runBytes[256] = {};  // the bytes that [c] matches
  // The engine's own matcher, for the expressions it reads (Automaton.h); null otherwise.
  std::shared_ptr<automaton::Program> automaton;
  // The way taken when a metered automaton declines a text: the one without the automaton.
  Strategy fallback = Strategy::GENERAL;
};

namespace {

void analyse(CompiledPattern::Impl& impl, const std::string& e, bool icase) {
  static const char* const wholeText[] = {"(.*)", "(.*?)", ".*", ".*?"};
  static const char* const wholeNonEmpty[] = {"(.+)", "(.+?)", ".+", ".+?"};
  for (const char* w : wholeText)
    if (e == w) impl.shape = Shape::WHOLE_TEXT;
  for (const char* w : wholeNonEmpty) {
    if (e == w) {
      impl.shape = Shape::WHOLE_TEXT;
      impl.nonEmpty = true;
    }
  }
  if (impl.shape != Shape::GENERAL) return;

  std::vector<Token> tokens;
  if (!tokenize(e, 0, e.size(), tokens)) return;

  // .*  L  [c]*  (R)  .*
  size_t n = tokens.size();
  if (n < 3 || !isDotStar(tokens[0]) || !isDotStar(tokens[n - 1])) return;
  const Token& group = tokens[n - 2];
  if (group.kind != Token::CAPTURE || group.quantified) return;
  if (!isPlainSubexpression(e, group.innerBegin, group.innerEnd)) return;
  std::vector<RequiredByte> lead;
  size_t i = 1;
  for (; i < n - 2 && tokens[i].kind == Token::LITERAL && !tokens[i].quantified; ++i)
    lead.push_back(requiredByte(tokens[i].byte, icase));
  bool hasRun = false;
  bool runPlus = false;
  std::string runText;
  if (i == n - 3) {
    const Token& run = tokens[i];
    bool atom = run.kind == Token::LITERAL || run.kind == Token::CLASS;
    if (!atom || !run.quantified || !run.unbounded || run.possessive || run.minCount > 1) return;
    hasRun = true;
    runPlus = run.minCount == 1;
    runText = e.substr(run.begin, run.end - run.begin);
    ++i;
  }
  if (i != n - 2) return;
  if (lead.empty() && hasRun) {
    // "[c]*" alone can be empty before every start of R: the same as no lead at all.
    if (runPlus) return;
    hasRun = false;
  }

  boost::regex::flag_type flags = boost::regex::normal;
  if (icase) flags |= boost::regex::icase;
  std::string inner = e.substr(group.innerBegin, group.innerEnd - group.innerBegin);
  if (inner.empty()) return;
  try {
    impl.inner.assign(inner, flags);
    if (hasRun) {
      // The run's bytes, as the library itself reads the atom.
      boost::regex atom(runText, flags);
      for (int b = 1; b < 256; ++b) {
        char c = static_cast<char>(b);
        impl.runBytes[b] = boost::regex_match(&c, &c + 1, atom);
      }
    }
  } catch (...) {
    return;
  }
  std::vector<Token> innerTokens;
  tokenize(e, group.innerBegin, group.innerEnd, innerTokens);
  std::vector<RequiredByte> innerRequired = requiredBytes(innerTokens, icase);
  impl.required = requiredBytes(tokens, icase);
  impl.required.insert(impl.required.end(), innerRequired.begin(), innerRequired.end());
  impl.lead = lead;
  impl.hasRun = hasRun;
  impl.runPlus = runPlus;
  impl.shape = lead.empty() ? Shape::GROUP_SEARCH : Shape::LEAD_SEARCH;
}

// The cache: expression text and icase to the compiled form (a failed compile is kept too).
constexpr size_t CACHE_LIMIT = 64;
using CacheKey = std::pair<std::string, bool>;
// A key as compilePattern gets it: looked up without making a string of it (a trigger asks for
// every entry's expression, and a string of more than a few bytes is a heap block).
struct KeyView {
  const char* text;
  size_t length;
  bool icase;
};
// Keys ordered by length, then icase, then bytes: most lookups decide on the length.
struct KeyOrder {
  using is_transparent = void;
  static constexpr size_t SHORT_KEY = 16;
  static int compare(const char* a, size_t an, bool ai, const char* b, size_t bn, bool bi) {
    if (an != bn) return an < bn ? -1 : 1;
    if (ai != bi) return ai ? 1 : -1;
    if (an > SHORT_KEY) return std::memcmp(a, b, an);
    // "(.*)" and its kin: a loop costs less than the call.
    for (size_t i = 0; i < an; ++i)
      if (a[i] != b[i])
        return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
    return 0;
  }
  bool operator()(const CacheKey& a, const CacheKey& b) const {
    return compare(a.first.data(), a.first.size(), a.second, b.first.data(), b.first.size(),
                   b.second) < 0;
  }
  bool operator()(const CacheKey& a, const KeyView& b) const {
    return compare(a.first.data(), a.first.size(), a.second, b.text, b.length, b.icase) < 0;
  }
  bool operator()(const KeyView& a, const CacheKey& b) const {
    return compare(a.text, a.length, a.icase, b.first.data(), b.first.size(), b.second) < 0;
  }
};
std::map<CacheKey, std::shared_ptr<const CompiledPattern::Impl>, KeyOrder> cache;
std::list<CacheKey> cacheOrder;  // oldest first

// What one atom matches, as the library reads it with the same options: for the automaton.
// The answers are kept (they never change), so a list of expressions asks about "\d" once.
bool atomBytes(const std::string& atom, bool icase, bool bytes[256]) {
  using Bytes = std::vector<bool>;
  static std::map<std::pair<std::string, bool>, Bytes> known;
  try {
    auto found = known.find({atom, icase});
    if (found == known.end()) {
      boost::regex::flag_type flags = boost::regex::normal;
      if (icase) flags |= boost::regex::icase;
      boost::regex expression(atom, flags);
      if (expression.mark_count() != 0) return false;
      Bytes set(256);
      for (int b = 0; b < 256; ++b) {
        char c = static_cast<char>(b);
        set[size_t(b)] = boost::regex_match(&c, &c + 1, expression);
      }
      if (known.size() >= 4096) known.clear();
      found = known.emplace(std::make_pair(atom, icase), set).first;
    }
    for (int b = 0; b < 256; ++b) bytes[b] = found->second[size_t(b)];
    return true;
  } catch (...) {
    return false;
  }
}

// Once match has compiled as it stands: the same expression with its word starts and ends
// written as lookarounds, which the library's walk gets right (spellWordEdges).
void assignWordEdgesSpelledOut(Regex& expression, const char* match,
                               boost::regex::flag_type flags) {
  const std::string spelled = expression::spellWordEdges(match);
  if (spelled == match) return;
  try {
    Regex longer(spelled.data(), spelled.data() + spelled.size(), flags);
    if (longer.mark_count() == expression.mark_count()) expression.swap(longer);
  } catch (const boost::regex_error&) {
    // kept as written
  }
}

// The classes every match of match must read a byte of (looseRequiredClasses), as the library
// reads each under the entry's options (with an inline "i" anywhere, as if icase: that only
// adds bytes, so a class found absent still is).
void readRequiredClasses(CompiledPattern::Impl& impl, const char* match, bool icase) {
  const bool anyCase = icase || mayIgnoreCase(match);
  for (const std::string& text : looseRequiredClasses(match)) {
    CompiledPattern::Impl::RequiredClass c;
    if (!atomBytes(text, anyCase, c.in)) continue;
    c.members = 0;
    for (bool b : c.in) c.members += b;
    impl.requiredClasses.push_back(c);
  }
  std::sort(impl.requiredClasses.begin(), impl.requiredClasses.end(),
            [](const CompiledPattern::Impl::RequiredClass& a,
               const CompiledPattern::Impl::RequiredClass& b) { return a.members < b.members; });
}

Strategy strategyOf(const CompiledPattern::Impl& impl, bool withAutomaton = true) {
  if (impl.shape == Shape::WHOLE_TEXT) return Strategy::WHOLE_TEXT;
  if (impl.automaton && withAutomaton) return Strategy::AUTOMATON;
  if (impl.shape == Shape::GROUP_SEARCH) return Strategy::GROUP_SEARCH;
  if (impl.shape == Shape::LEAD_SEARCH) return Strategy::LEAD_SEARCH;
  return Strategy::GENERAL;
}

std::shared_ptr<const CompiledPattern::Impl> compileUncached(const char* match, bool icase) {
  try {
    boost::regex::flag_type flags = boost::regex::normal;
    if (icase) flags |= boost::regex::icase;
    auto impl = std::make_shared<CompiledPattern::Impl>();
    impl->expression.assign(match, match + std::strlen(match), flags);
    assignWordEdgesSpelledOut(impl->expression, match, flags);
    impl->perlNoIsFinal = perlNoMatchIsFinal(match);
    impl->byteWeight = icase || mayIgnoreCase(match) ? ICASE_BYTE_WEIGHT : 1;
    analyse(*impl, match, icase);
    if (impl->shape != Shape::WHOLE_TEXT) {
      impl->automaton = automaton::compile(match, icase, atomBytes);
      if (impl->automaton &&
          automaton::groupCount(*impl->automaton) != int(impl->expression.mark_count()))
        impl->automaton = nullptr;
    }
    if (impl->shape == Shape::GENERAL) impl->required = looseRequiredBytes(match, icase);
    if (impl->shape != Shape::WHOLE_TEXT) readRequiredClasses(*impl, match, icase);
    impl->strategy = strategyOf(*impl);
    impl->fallback = strategyOf(*impl, false);
    return impl;
  } catch (const LibraryCheckFailed& error) {
    // Not a syntax error the user can read from the library: say so, once per compile.
    std::string line = std::string(
                           "Zirrow: a check inside the library failed while compiling "
                           "a pattern: ") +
                       error.what() + "; the entry does not apply\n";
    outputDebugText(line.c_str());
    return nullptr;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

CompiledPattern::CompiledPattern() = default;
CompiledPattern::~CompiledPattern() = default;
CompiledPattern::CompiledPattern(const CompiledPattern&) = default;
CompiledPattern& CompiledPattern::operator=(const CompiledPattern&) = default;

int CompiledPattern::groupCount() const { return impl ? int(impl->expression.mark_count()) : 0; }

bool MatchResult::groupTookPart(int n) const {
  return n >= 0 && n < int(groups.size()) && groups[n].start >= 0;
}

void MatchResult::setSubject(const char* text, size_t length) {
  subjectText = text ? text : "";
  subjectSize = text ? length : 0;
}

void MatchResult::appendGroup(int n, std::string& out) const {
  if (!groupTookPart(n)) return;
  size_t start = size_t(groups[n].start);
  size_t length = size_t(groups[n].length);
  // A group is always inside the subject; a hand-made one that is not gives what is inside.
  if (start >= subjectSize) return;
  out.append(subjectText + start, std::min(length, subjectSize - start));
}

void MatchResult::clear() {
  outcome = MatchOutcome::NO_MATCH;
  subjectText = "";
  subjectSize = 0;
  groups.clear();
}

CompiledPattern compilePattern(const char* match, int icase) {
  CompiledPattern pattern;
  // The library accepts an empty expression (it matches the empty text); an entry without an
  // expression must never apply, so it is refused before the library sees it.
  if (match == nullptr || *match == '\0') return pattern;
  try {
    auto found = cache.find(KeyView{match, std::strlen(match), icase != 0});
    if (found != cache.end()) {
      pattern.impl = found->second;
      return pattern;
    }
    CacheKey key(match, icase != 0);
    pattern.impl = compileUncached(match, icase != 0);
    if (cache.size() >= CACHE_LIMIT) {
      // Drop the older half: a list longer than the cache still gets half of its hits.
      for (size_t i = 0; i < CACHE_LIMIT / 2; ++i) {
        cache.erase(cacheOrder.front());
        cacheOrder.pop_front();
      }
    }
    cache.emplace(key, pattern.impl);
    cacheOrder.push_back(key);
  } catch (...) {
    // Out of memory in the cache: the compiled form, if any, is still good.
  }
  return pattern;
}

void clearPatternCache() {
  cache.clear();
  cacheOrder.clear();
}

int patternCacheSize() { return int(cache.size()); }

const MatchStats& lastMatchStats() { return stats; }

// ---- Matching ---------------------------------------------------------------------------

namespace {

// The most memchr passes over the text that the required-byte test makes for one entry: a
// pass over 16 MB takes about 1.5 ms in the 32-bit build under Wine.
constexpr int REQUIRED_PASSES = 4;
// The most byte classes that every match must read that are looked for in the text.
constexpr size_t REQUIRED_CLASS_SCANS = 2;
// A text shorter than this goes to the automaton without the test of the required bytes.
constexpr size_t AUTOMATON_ASKS_BELOW = 4096;

bool containsAny(const char* begin, size_t n, const RequiredByte& r) {
  for (int i = 0; i < r.count; ++i)
    if (findByte(begin, r.variants[i], n) != nullptr) return true;
  return false;
}

bool leadAt(const std::vector<RequiredByte>& lead, const unsigned char* p) {
  for (size_t i = 0; i < lead.size(); ++i) {
    const RequiredByte& r = lead[i];
    if (p[i] != r.variants[0] && p[i] != r.variants[1]) return false;
  }
  return true;
}

// The groups are written member by member (a vector's assign reads its value back from memory
// in one load, just after two stores of its halves: a stall that cost more than the match).
void setGroups(MatchResult& result, int groupCount, size_t n, size_t start, size_t end) {
  result.groups.resize(size_t(groupCount) + 1);
  for (MatchGroup& group : result.groups) {
    group.start = int(start);
    group.length = int(end - start);
  }
  result.groups[0].start = 0;
  result.groups[0].length = int(n);
}

// ".*(R).*" and ".*L[c]*(R).*": group 1 is the leftmost start s of R among the candidates
// (every position; or the ends of L[c]*), then the longest match of R at s.
MatchOutcome matchSearch(const CompiledPattern::Impl& p, const char* begin, size_t n,
                         MatchResult& result) {
  const char* end = begin + n;
  Match m;
  size_t start = 0;
  if (p.shape == Shape::GROUP_SEARCH) {
    if (!boost::regex_search(begin, end, m, p.inner, boost::match_posix))
      return MatchOutcome::NO_MATCH;
    setGroups(result, int(p.expression.mark_count()), n, size_t(m[0].first - begin),
              size_t(m[0].second - begin));
    return MatchOutcome::MATCHED;
  }
  const unsigned char* text = reinterpret_cast<const unsigned char*>(begin);
  const size_t leadLength = p.lead.size();
  bool found = false;
  size_t tested = 0;  // positions below this were tried (or could not start R)
  size_t runEnd = 0;  // the end of the last run scanned: a lead inside it ends there too
  // The next place of the lead's first byte (either case) at or after a place.
  ByteFinder finder(text, n >= leadLength ? n - leadLength + 1 : 0);
  finder.look(p.lead[0].variants, p.lead[0].count);
  const unsigned char* startMap = p.inner.get_map();
  const bool nullable = p.inner.can_be_null();
  for (size_t at = 0; n >= leadLength && at <= n - leadLength; ++at) {
    at = finder.next(at);
    if (at > n - leadLength) break;
    if (!leadAt(p.lead, text + at)) continue;
    size_t lo = at + leadLength;
    size_t hi = lo;
    if (p.hasRun) {
      // The run's bytes from lo on are those of the run scanned before, up to its end: scan
      // only past it, so that every byte is scanned once however many leads the run holds.
      hi = std::max(lo, runEnd);
      size_t from = hi;
      while (hi < n && p.runBytes[text[hi]]) ++hi;
      charge(0, std::ptrdiff_t(hi - from), false);
      runEnd = hi;
      if (p.runPlus) ++lo;
    }
    if (found && lo >= start) break;
    for (size_t s = std::max(lo, tested); s <= hi && !(found && s >= start); ++s) {
      tested = s + 1;
      // A byte that cannot start R (the library's own start map, as its searches use it)
      // needs no call.
      if (!nullable && (s == n || !(startMap[text[s]] & boost::BOOST_REGEX_DETAIL_NS::mask_any)))
        continue;
      if (boost::regex_search(begin + s, end, m, p.inner, boost::match_continuous)) {
        found = true;
        start = s;
        break;
      }
      checkBudget();
    }
    if (found) break;  // later leads start later; every earlier end was tried
    checkBudget();
  }
  if (!found) return MatchOutcome::NO_MATCH;
  if (!boost::regex_search(begin + start, end, m, p.inner,
                           boost::match_posix | boost::match_continuous))
    throw std::logic_error("no longest match where a match was found");
  setGroups(result, int(p.expression.mark_count()), n, start, size_t(m[0].second - begin));
  return MatchOutcome::MATCHED;
}

MatchOutcome matchGeneral(const CompiledPattern::Impl& p, const char* begin, size_t n,
                          MatchResult& result) {
  const char* end = begin + n;
  Match m;
  if (p.perlNoIsFinal) {
    // Perl mode first: a "no match" there is final.
    if (!boost::regex_match(begin, end, m, p.expression)) {
      stats.path = MatchPath::PERL_FILTER;
      return MatchOutcome::NO_MATCH;
    }
    stats.path = MatchPath::FULL;
    // Without groups every match is the whole text: nothing to choose.
    if (p.expression.mark_count() == 0) {
      result.groups.push_back({0, int(n)});
      return MatchOutcome::MATCHED;
    }
    checkBudget();
  }
  stats.path = MatchPath::FULL;
  // The POSIX walk is the plain algorithm itself: its "no match" is the answer, even after a
  // Perl-mode match (a back-reference inside an atomic group can succeed in one mode only).
  if (!boost::regex_match(begin, end, m, p.expression, boost::match_posix))
    return MatchOutcome::NO_MATCH;
  result.groups.reserve(m.size());
  for (size_t i = 0; i < m.size(); ++i) {
    if (m[i].matched)
      result.groups.push_back({int(m[i].first - begin), int(m[i].length())});
    else
      result.groups.push_back({-1, 0});
  }
  return MatchOutcome::MATCHED;
}

// What stopped the entry, from the exception that ended it (the library's limits were noted
// as the call failed).
void noteCut() {
  stats.cut = true;
  if (stats.reason != CutReason::NONE) return;
  try {
    throw;
  } catch (const BudgetExhausted&) {
    stats.reason = CutReason::BUDGET;
    stats.limit = matchStateBudget();
  } catch (const LibraryCheckFailed& error) {
    stats.reason = CutReason::LIBRARY_CHECK;
    stats.detail = error.what();
  } catch (const std::bad_alloc&) {
    stats.reason = CutReason::LIBRARY_ERROR;
    stats.detail = "out of memory";
  } catch (const std::exception& error) {
    stats.reason = CutReason::LIBRARY_ERROR;
    stats.detail = error.what();
  } catch (...) {
    stats.reason = CutReason::LIBRARY_ERROR;
    stats.detail = "unknown error";
  }
}

// The groups of the engine's own matcher, kept from call to call (matching runs on one thread,
// as the budget above does): no heap block per entry.
std::vector<automaton::Span> spans;

// The automaton's answer; false when it declined the text (a metered program ran out of the
// work its call may do), and the fallback strategy decides.
bool matchAutomaton(const CompiledPattern::Impl& p, const char* begin, size_t n,
                    MatchResult& result, MatchOutcome& outcome) {
  const automaton::Answer answer =
      automaton::matchWhole(*p.automaton, reinterpret_cast<const unsigned char*>(begin), n, spans);
  outcome = answer == automaton::Answer::MATCH ? MatchOutcome::MATCHED : MatchOutcome::NO_MATCH;
  if (answer == automaton::Answer::DECLINED) return false;
  if (answer == automaton::Answer::NO_MATCH) return true;
  // Member by member, in place: a group made on the stack and pushed is read back in one
  // load right after the two stores that made it (a store-forwarding stall at every group).
  result.groups.resize(spans.size() + 1);
  MatchGroup* group = result.groups.data();
  group[0].start = 0;
  group[0].length = int(n);
  for (size_t i = 0; i < spans.size(); ++i) {
    const automaton::Span& s = spans[i];
    group[i + 1].start = s.matched ? int(s.start) : -1;
    group[i + 1].length = s.matched ? int(s.end - s.start) : 0;
  }
  return true;
}

void reportCut(const char* expression, size_t textLength) {
  std::string line = "Zirrow: pattern \"" + printableExcerpt(expression, 63) + "\" on " +
                     std::to_string(textLength) + " bytes: " + describeCut(stats) + "; no match\n";
  outputDebugText(line.c_str());
}

}  // namespace

MatchOutcome matchWhole(const char* text, const CompiledPattern& pattern, MatchResult& result) {
  return matchWhole(text, text ? std::strlen(text) : 0, pattern, result);
}

MatchOutcome matchWhole(const char* text, size_t length, const CompiledPattern& pattern,
                        MatchResult& result) {
  // A whole-text match and the automaton's write their groups in place, so they are kept for
  // them: an entry asks for the same number of groups at every trigger.
  result.outcome = MatchOutcome::NO_MATCH;
  if (!pattern.ok() || (pattern.impl->strategy != Strategy::WHOLE_TEXT &&
                        pattern.impl->strategy != Strategy::AUTOMATON))
    result.groups.clear();
  resetStats();
  if (!pattern.ok()) {
    result.clear();
    result.outcome = MatchOutcome::LIBRARY_ERROR;
    return result.outcome;
  }
  const CompiledPattern::Impl& p = *pattern.impl;
  statesLeft = std::ptrdiff_t(std::min<long long>(matchStateBudget(), PTRDIFF_MAX / 2));
  meter.weight = p.byteWeight;
  try {
    // No copy: the result refers to the caller's text, which outlives it (Regex.h).
    result.setSubject(text, length);
    const char* begin = result.subject();
    const size_t n = result.subjectLength();
    MatchOutcome outcome = MatchOutcome::NO_MATCH;
    // Only for a text that is matched at all: each case variant may scan the whole text, so
    // at most REQUIRED_PASSES of them are looked for (the test only saves work; a byte not
    // looked for is left to the matching).
    auto absent = [&] {
      int passes = 0;
      for (const RequiredByte& r : p.required) {
        passes += r.count;
        if (passes > REQUIRED_PASSES) break;
        if (!containsAny(begin, n, r)) return true;
      }
      // A class scan ends at the first byte of the class, so it costs a pass only where the
      // class is rare; the rarest classes are looked for.
      const unsigned char* text = reinterpret_cast<const unsigned char*>(begin);
      for (size_t c = 0; c < p.requiredClasses.size() && c < REQUIRED_CLASS_SCANS; ++c)
        if (!holdsByteOf(text, n, p.requiredClasses[c].in)) return true;
      return false;
    };
    // A metered automaton that declines the text hands it to the way without the automaton.
    Strategy strategy = p.strategy;
    for (bool decided = false; !decided;) {
      decided = true;
      switch (strategy) {
        case Strategy::WHOLE_TEXT:
          stats.path = MatchPath::WHOLE_TEXT;
          if (!(p.nonEmpty && n == 0)) {
            setGroups(result, int(p.expression.mark_count()), n, 0, n);
            outcome = MatchOutcome::MATCHED;
          }
          break;
        case Strategy::AUTOMATON:
          stats.path = MatchPath::AUTOMATON;
          // On a short text the matcher's walks cost little, and its top level asks for the
          // bytes every match reads itself (TopLevel.cpp): asked here too, they cost a trigger
          // of short texts more than the walks they save.
          if (!(n >= AUTOMATON_ASKS_BELOW && absent()) &&
              !matchAutomaton(p, begin, n, result, outcome)) {
            result.groups.clear();
            strategy = p.fallback;
            decided = false;
          }
          break;
        case Strategy::GENERAL:
          if (absent())
            stats.path = MatchPath::PERL_FILTER;
          else
            outcome = matchGeneral(p, begin, n, result);
          break;
        case Strategy::GROUP_SEARCH:
        case Strategy::LEAD_SEARCH:
          if (absent()) {
            stats.path = MatchPath::PERL_FILTER;
            break;
          }
          stats.path =
              strategy == Strategy::GROUP_SEARCH ? MatchPath::GROUP_SEARCH : MatchPath::LEAD_SEARCH;
          outcome = matchSearch(p, begin, n, result);
          break;
      }
    }
    result.outcome = outcome;
    if (outcome != MatchOutcome::MATCHED) result.groups.clear();
  } catch (...) {
    result.groups.clear();
    result.outcome = MatchOutcome::LIBRARY_ERROR;
    noteCut();
    reportCut(p.expression.str().c_str(), result.subjectLength());
  }
  return result.outcome;
}

std::string compileError(const char* match, int icase) {
  if (match == nullptr || *match == '\0') return "empty expression";
  try {
    boost::regex::flag_type flags = boost::regex::normal;
    if (icase != 0) flags |= boost::regex::icase;
    boost::regex expression(match, match + std::strlen(match), flags);
    return std::string();
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "library error";
  }
}
