// Regex.cpp - compiling and whole-text matching over Boost.Regex, fast and bounded.
//
// The only unit of the plug-in that includes <boost/regex.hpp> (it costs seconds per unit to
// compile). The library reports errors by throwing: syntax errors while compiling, and while
// matching its complexity, memory and stack limits. Every one of them is caught here and
// becomes a result, so no exception ever leaves the engine.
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
//    (its error is not: that is a cut). Only when it matches does the POSIX walk run.
//
// Bound: matching runs with the library's own state counting, but through an allocator type
// of our own, for which this unit specializes the library's matcher so that all calls made
// for one entry share one budget of states (and each call costs a fixed charge besides). Other
// units (the reference algorithm, tests, benchmarks) get the library unchanged.
#include "engine/Regex.h"

#include <boost/regex.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <list>
#include <map>
#include <stdexcept>
#include <cstdint>
#include <utility>

#include "base/Assert.h"
#include "engine/Automaton.h"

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

using SubMatch = boost::sub_match<const char*>;
using Match = boost::match_results<const char*, BudgetAllocator<SubMatch>>;

// Each library call costs this many states besides the ones it counts: a call's own set-up
// is far from free, and a fast path that makes a call per candidate must run out too.
constexpr std::ptrdiff_t CALL_CHARGE = 32;

long long stateBudget = MATCH_STATE_BUDGET;
std::ptrdiff_t statesLeft = 0;  // for the entry being matched
MatchStats stats;

void charge(std::ptrdiff_t states) {
  stats.states += states;
  statesLeft -= states + CALL_CHARGE;
}

// A repeat of a class runs over its bytes within one state; a search whose match is long has
// spent that time too, at about a quarter of a state per byte.
void chargeMatchLength(const Match& m) { statesLeft -= std::ptrdiff_t(m.length(0) / 4); }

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

}  // namespace

namespace boost {
namespace BOOST_REGEX_DETAIL_NS {

using BudgetMatcher = perl_matcher<const char*, BudgetAllocator<SubMatch>, regex_traits<char>>;

// The library's limit, but never more than what the entry has left: where the entry has
// enough, the call stops exactly where the plain algorithm would.
template <>
void BudgetMatcher::estimate_max_state_count(std::random_access_iterator_tag*) {
  std::ptrdiff_t own = libraryLimit(last - base, std::ptrdiff_t(re.size()));
  std::ptrdiff_t left = statesLeft > CALL_CHARGE ? statesLeft - CALL_CHARGE : 0;
  max_state_count = std::min(own, left);
}

template <>
bool BudgetMatcher::match() {
  try {
    bool found = match_imp();
    charge(state_count);
    return found;
  } catch (...) {
    charge(state_count);
    throw;
  }
}

template <>
bool BudgetMatcher::find() {
  try {
    bool found = find_imp();
    charge(state_count);
    return found;
  } catch (...) {
    charge(state_count);
    throw;
  }
}

}  // namespace BOOST_REGEX_DETAIL_NS
}  // namespace boost

// ---- The shape of an expression ---------------------------------------------------------

namespace {

// One element of an expression's top level, as far as the shape analysis needs it.
struct Token {
  enum Kind {
    LITERAL,  // one byte (icase: its ASCII other case too)
    CLASS,    // ".", "[...]", "\d" and the other class escapes
    GROUP,    // "(?:...)"
    CAPTURE,  // "(...)"
    ALT,      // "|"
  } kind;
  unsigned char byte = 0;  // LITERAL
  size_t begin = 0;        // the token's text, quantifier excluded
  size_t end = 0;
  size_t innerBegin = 0;   // GROUP, CAPTURE: the text between the parentheses
  size_t innerEnd = 0;
  bool quantified = false;
  int minCount = 1;  // of the quantifier; 1 without one
  bool unbounded = false;
  bool possessive = false;
  bool dot = false;  // CLASS: "."
};

// Splits the top level of e[pos, end) into tokens. False for anything the analysis does not
// know for certain: anchors, word boundaries, back-references, lookaround, atomic groups,
// inline options, quoting, named or Unicode escapes. Nested groups are checked the same way,
// so a true result means the whole text is of the known kinds, captures aside.
bool tokenize(const std::string& e, size_t pos, size_t end, std::vector<Token>& out);

const char* const LITERAL_PUNCTUATION = ".*+?()[]{}|\\/-^$@%&#~!\",:;=";

bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

// Reads a quantifier at e[pos] into token; returns the position after it.
bool readQuantifier(const std::string& e, size_t& pos, size_t end, Token& token) {
  if (pos >= end) return true;
  char c = e[pos];
  if (c == '*' || c == '+' || c == '?') {
    token.quantified = true;
    token.minCount = c == '+' ? 1 : 0;
    token.unbounded = c != '?';
    ++pos;
  } else if (c == '{') {
    size_t p = pos + 1;
    int lo = 0;
    bool any = false;
    while (p < end && isDigitChar(e[p])) {
      lo = std::min(lo * 10 + (e[p] - '0'), 100000);
      ++p;
      any = true;
    }
    if (!any) return false;
    bool unbounded = false;
    if (p < end && e[p] == ',') {
      ++p;
      unbounded = true;
      while (p < end && isDigitChar(e[p])) {
        ++p;
        unbounded = false;
      }
    }
    if (p >= end || e[p] != '}') return false;
    token.quantified = true;
    token.minCount = lo;
    token.unbounded = unbounded;
    pos = p + 1;
  } else {
    return true;
  }
  if (pos < end && e[pos] == '?') {
    ++pos;  // lazy: the same language, and the POSIX choice ignores greediness
  } else if (pos < end && e[pos] == '+') {
    token.possessive = true;
    ++pos;
  }
  if (pos < end && (e[pos] == '*' || e[pos] == '+' || e[pos] == '?' || e[pos] == '{'))
    return false;
  return true;
}

// The end of the bracket expression that opens at e[pos], or npos.
size_t bracketEnd(const std::string& e, size_t pos, size_t end) {
  size_t p = pos + 1;
  if (p < end && e[p] == '^') ++p;
  if (p < end && e[p] == ']') ++p;
  while (p < end) {
    char c = e[p];
    if (c == '\\') {
      p += 2;
    } else if (c == '[' && p + 1 < end && e[p + 1] == ':') {
      size_t close = e.find(":]", p + 2);
      if (close == std::string::npos || close >= end) return std::string::npos;
      p = close + 2;
    } else if (c == '[' && p + 1 < end && (e[p + 1] == '.' || e[p + 1] == '=')) {
      return std::string::npos;  // collating elements: not analysed
    } else if (c == ']') {
      return p + 1;
    } else {
      ++p;
    }
  }
  return std::string::npos;
}

// The position of the ")" that closes the group opening at e[pos], or npos.
size_t groupEnd(const std::string& e, size_t pos, size_t end) {
  int depth = 0;
  for (size_t p = pos; p < end; ++p) {
    char c = e[p];
    if (c == '\\') {
      ++p;
    } else if (c == '[') {
      size_t close = bracketEnd(e, p, end);
      if (close == std::string::npos) return close;
      p = close - 1;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) return p;
    }
  }
  return std::string::npos;
}

bool tokenize(const std::string& e, size_t pos, size_t end, std::vector<Token>& out) {
  while (pos < end) {
    Token token{};
    token.begin = pos;
    char c = e[pos];
    if (c == '|') {
      token.kind = Token::ALT;
      token.end = ++pos;
      out.push_back(token);
      continue;
    }
    if (c == '(') {
      size_t close = groupEnd(e, pos, end);
      if (close == std::string::npos) return false;
      if (pos + 1 < end && e[pos + 1] == '?') {
        if (pos + 2 >= end || e[pos + 2] != ':') return false;
        token.kind = Token::GROUP;
        token.innerBegin = pos + 3;
      } else {
        token.kind = Token::CAPTURE;
        token.innerBegin = pos + 1;
      }
      token.innerEnd = close;
      std::vector<Token> inner;
      if (!tokenize(e, token.innerBegin, token.innerEnd, inner)) return false;
      pos = close + 1;
    } else if (c == '[') {
      size_t close = bracketEnd(e, pos, end);
      if (close == std::string::npos) return false;
      token.kind = Token::CLASS;
      pos = close;
    } else if (c == '.') {
      token.kind = Token::CLASS;
      token.dot = true;
      ++pos;
    } else if (c == '\\') {
      if (pos + 1 >= end) return false;
      char x = e[pos + 1];
      pos += 2;
      if (std::strchr("dDsSwW", x)) {
        token.kind = Token::CLASS;
      } else if (x == 't' || x == 'n' || x == 'r' || x == 'f') {
        token.kind = Token::LITERAL;
        token.byte = x == 't' ? '\t' : x == 'n' ? '\n' : x == 'r' ? '\r' : '\f';
      } else if (x != '\0' && std::strchr(LITERAL_PUNCTUATION, x)) {
        token.kind = Token::LITERAL;
        token.byte = static_cast<unsigned char>(x);
      } else {
        return false;
      }
    } else if (std::strchr("^$)*+?{}]", c)) {
      return false;
    } else {
      token.kind = Token::LITERAL;
      token.byte = static_cast<unsigned char>(c);
      ++pos;
    }
    token.end = pos;
    if (!readQuantifier(e, pos, end, token)) return false;
    out.push_back(token);
  }
  return true;
}

// True when the expression e[begin, end) has no capture, and no possessive repeat, anywhere.
bool isPlainSubexpression(const std::string& e, size_t begin, size_t end) {
  std::vector<Token> tokens;
  if (!tokenize(e, begin, end, tokens)) return false;
  for (const Token& t : tokens) {
    if (t.possessive || t.kind == Token::CAPTURE) return false;
    if (t.kind == Token::GROUP && !isPlainSubexpression(e, t.innerBegin, t.innerEnd))
      return false;
  }
  return true;
}

bool isDotStar(const Token& t) {
  return t.kind == Token::CLASS && t.dot && t.quantified && t.minCount == 0 && t.unbounded &&
         !t.possessive;
}

bool isAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// A byte that every match must contain, as the set of its case variants.
struct RequiredByte {
  unsigned char variants[2];
  int count;
};

RequiredByte requiredByte(unsigned char byte, bool icase) {
  RequiredByte r{{byte, byte}, 1};
  if (icase && isAsciiLetter(byte)) {
    r.variants[1] = static_cast<unsigned char>(byte ^ 0x20);
    r.count = 2;
  }
  return r;
}

// The literal bytes that every match of the token list must contain: those of its top level
// that no quantifier lets go missing, when there is no top-level alternative.
std::vector<RequiredByte> requiredBytes(const std::vector<Token>& tokens, bool icase) {
  std::vector<RequiredByte> out;
  for (const Token& t : tokens)
    if (t.kind == Token::ALT) return out;
  for (const Token& t : tokens) {
    if (t.kind == Token::LITERAL && t.minCount >= 1) {
      bool seen = false;
      for (const RequiredByte& r : out) seen = seen || r.variants[0] == t.byte;
      if (!seen) out.push_back(requiredByte(t.byte, icase));
    }
  }
  return out;
}

}  // namespace

// ---- Compiled expressions ---------------------------------------------------------------

enum class Shape {
  GENERAL,
  WHOLE_TEXT,    // "(.*)", ".*", "(.+)", ...: nonEmpty tells the "+" forms
  GROUP_SEARCH,  // ".*(R).*"
  LEAD_SEARCH,   // ".*L[c]*(R).*", L a non-empty literal
};

struct CompiledPattern::Impl {
  boost::regex expression;
  Shape shape = Shape::GENERAL;
  bool nonEmpty = false;                // WHOLE_TEXT
  boost::regex inner;                   // R, for the searches
  std::vector<RequiredByte> required;   // the searches: bytes every match must contain
  std::vector<RequiredByte> lead;       // L, byte by byte
  bool hasRun = false;                  // the run [c]* or [c]+ after L
  bool runPlus = false;
  bool runBytes[256] = {};              // the bytes that [c] matches
  // The engine's own matcher, for the expressions it reads (Automaton.h); null otherwise.
  std::shared_ptr<automaton::Program> automaton;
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
    if (!atom || !run.quantified || !run.unbounded || run.possessive || run.minCount > 1)
      return;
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
std::map<CacheKey, std::shared_ptr<const CompiledPattern::Impl>> cache;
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

std::shared_ptr<const CompiledPattern::Impl> compileUncached(const char* match, bool icase) {
  try {
    boost::regex::flag_type flags = boost::regex::normal;
    if (icase) flags |= boost::regex::icase;
    auto impl = std::make_shared<CompiledPattern::Impl>();
    impl->expression.assign(match, match + std::strlen(match), flags);
    analyse(*impl, match, icase);
    if (impl->shape != Shape::WHOLE_TEXT) {
      impl->automaton = automaton::compile(match, icase, atomBytes);
      if (impl->automaton &&
          automaton::groupCount(*impl->automaton) != int(impl->expression.mark_count()))
        impl->automaton = nullptr;
    }
    return impl;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

CompiledPattern::CompiledPattern() = default;
CompiledPattern::~CompiledPattern() = default;
CompiledPattern::CompiledPattern(const CompiledPattern&) = default;
CompiledPattern& CompiledPattern::operator=(const CompiledPattern&) = default;

int CompiledPattern::groupCount() const {
  return impl ? int(impl->expression.mark_count()) : 0;
}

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
    CacheKey key(match, icase != 0);
    auto found = cache.find(key);
    if (found != cache.end()) {
      pattern.impl = found->second;
      return pattern;
    }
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

long long setMatchStateBudget(long long states) {
  long long previous = stateBudget;
  stateBudget = states < 1 ? MATCH_STATE_BUDGET : states;
  return previous;
}

long long matchStateBudget() { return stateBudget; }

// ---- Matching ---------------------------------------------------------------------------

namespace {

bool containsAny(const char* begin, size_t n, const RequiredByte& r) {
  for (int i = 0; i < r.count; ++i)
    if (std::memchr(begin, r.variants[i], n) != nullptr) return true;
  return false;
}

bool leadAt(const std::vector<RequiredByte>& lead, const unsigned char* p) {
  for (size_t i = 0; i < lead.size(); ++i) {
    const RequiredByte& r = lead[i];
    if (p[i] != r.variants[0] && p[i] != r.variants[1]) return false;
  }
  return true;
}

// Finds the next position from `from` where the first byte of the lead occurs (n when there
// is none), one memchr per case variant, each remembered until it is passed: a rare variant
// is not searched for again at every hit of the common one.
class LeadFinder {
 public:
  LeadFinder(const unsigned char* text, size_t n, const RequiredByte& r)
      : text(text), n(n), r(r) {}
  size_t next(size_t from) {
    size_t best = n;
    for (int i = 0; i < r.count; ++i) {
      if (known[i] < from || known[i] == NONE) {
        const void* hit = from < n ? std::memchr(text + from, r.variants[i], n - from) : nullptr;
        known[i] = hit ? size_t(static_cast<const unsigned char*>(hit) - text) : n;
      }
      best = std::min(best, known[i]);
    }
    return best;
  }

 private:
  static constexpr size_t NONE = size_t(-1);
  const unsigned char* text;
  size_t n;
  const RequiredByte& r;
  size_t known[2] = {NONE, NONE};
};

void setGroups(MatchResult& result, int groupCount, size_t n, size_t start, size_t end) {
  result.groups.assign(size_t(groupCount) + 1, MatchGroup{int(start), int(end - start)});
  result.groups[0] = MatchGroup{0, int(n)};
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
    chargeMatchLength(m);
    if (statesLeft <= 0) throw std::runtime_error("state budget");
    setGroups(result, int(p.expression.mark_count()), n, size_t(m[0].first - begin),
              size_t(m[0].second - begin));
    return MatchOutcome::MATCHED;
  }
  const unsigned char* text = reinterpret_cast<const unsigned char*>(begin);
  const size_t leadLength = p.lead.size();
  bool found = false;
  size_t tested = 0;  // positions below this were tried (or could not start R)
  LeadFinder finder(text, n >= leadLength ? n - leadLength + 1 : 0, p.lead[0]);
  for (size_t at = 0; n >= leadLength && at <= n - leadLength; ++at) {
    at = finder.next(at);
    if (at > n - leadLength) break;
    if (!leadAt(p.lead, text + at)) continue;
    size_t lo = at + leadLength;
    size_t hi = lo;
    if (p.hasRun) {
      while (hi < n && p.runBytes[text[hi]]) ++hi;
      if (p.runPlus) ++lo;
    }
    if (found && lo >= start) break;
    for (size_t s = std::max(lo, tested); s <= hi && !(found && s >= start); ++s) {
      tested = s + 1;
      if (boost::regex_search(begin + s, end, m, p.inner, boost::match_continuous)) {
        chargeMatchLength(m);
        found = true;
        start = s;
        break;
      }
    }
    if (found) break;  // later leads start later; every earlier end was tried
    if (statesLeft <= 0) throw std::runtime_error("state budget");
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
  // Perl mode first: a "no match" there is final.
  if (!boost::regex_match(begin, end, m, p.expression)) {
    stats.path = MatchPath::PERL_FILTER;
    return MatchOutcome::NO_MATCH;
  }
  stats.path = MatchPath::FULL;
  // Without groups every match is the whole text: nothing to choose.
  if (p.expression.mark_count() > 0 &&
      !boost::regex_match(begin, end, m, p.expression, boost::match_posix))
    throw std::logic_error("no POSIX match where a Perl match was found");
  result.groups.reserve(m.size());
  for (size_t i = 0; i < m.size(); ++i) {
    if (m[i].matched)
      result.groups.push_back({int(m[i].first - begin), int(m[i].length())});
    else
      result.groups.push_back({-1, 0});
  }
  return MatchOutcome::MATCHED;
}

MatchOutcome matchAutomaton(const CompiledPattern::Impl& p, const char* begin, size_t n,
                            MatchResult& result) {
  std::vector<automaton::Span> spans;
  if (!automaton::matchWhole(*p.automaton, reinterpret_cast<const unsigned char*>(begin), n,
                             spans))
    return MatchOutcome::NO_MATCH;
  result.groups.assign(1, MatchGroup{0, int(n)});
  for (const automaton::Span& s : spans)
    result.groups.push_back(MatchGroup{int(s.start), int(s.end - s.start)});
  return MatchOutcome::MATCHED;
}

void reportCut(const char* expression, size_t textLength) {
  char line[200];
  char shown[64];
  size_t i = 0;
  for (; expression[i] && i + 1 < sizeof shown; ++i) {
    unsigned char c = static_cast<unsigned char>(expression[i]);
    shown[i] = c < 32 ? '?' : char(c);
  }
  shown[i] = '\0';
  std::snprintf(line, sizeof line,
                "Zirrow: pattern \"%s%s\" gave up after %lld states on %lu bytes; no match\n",
                shown, expression[i] ? "..." : "", stats.states,
                static_cast<unsigned long>(textLength));
  outputDebugText(line);
}

}  // namespace

MatchOutcome matchWhole(const char* text, const CompiledPattern& pattern, MatchResult& result) {
  return matchWhole(text, text ? std::strlen(text) : 0, pattern, result);
}

MatchOutcome matchWhole(const char* text, size_t length, const CompiledPattern& pattern,
                        MatchResult& result) {
  result.clear();
  stats = MatchStats();
  if (!pattern.ok()) {
    result.outcome = MatchOutcome::LIBRARY_ERROR;
    return result.outcome;
  }
  const CompiledPattern::Impl& p = *pattern.impl;
  statesLeft = std::ptrdiff_t(std::min<long long>(stateBudget, PTRDIFF_MAX / 2));
  try {
    // No copy: the result refers to the caller's text, which outlives it (Regex.h).
    result.setSubject(text, length);
    const char* begin = result.subject();
    const size_t n = result.subjectLength();
    MatchOutcome outcome = MatchOutcome::NO_MATCH;
    auto absent = [&] {  // only for a text that is matched at all: a scan of the whole text
      for (const RequiredByte& r : p.required)
        if (!containsAny(begin, n, r)) return true;
      return false;
    };
    if (p.shape == Shape::WHOLE_TEXT) {
      stats.path = MatchPath::WHOLE_TEXT;
      if (!(p.nonEmpty && n == 0)) {
        setGroups(result, int(p.expression.mark_count()), n, 0, n);
        outcome = MatchOutcome::MATCHED;
      }
    } else if (p.automaton) {
      stats.path = MatchPath::AUTOMATON;
      if (!absent()) outcome = matchAutomaton(p, begin, n, result);
    } else if (n > MATCH_TEXT_LIMIT) {
      throw std::length_error("text too long to match in time");
    } else if (absent()) {
      stats.path = MatchPath::PERL_FILTER;
    } else if (p.shape == Shape::GENERAL) {
      outcome = matchGeneral(p, begin, n, result);
    } else {
      stats.path = p.shape == Shape::GROUP_SEARCH ? MatchPath::GROUP_SEARCH
                                                  : MatchPath::LEAD_SEARCH;
      outcome = matchSearch(p, begin, n, result);
    }
    result.outcome = outcome;
    if (outcome != MatchOutcome::MATCHED) result.groups.clear();
  } catch (...) {
    result.groups.clear();
    result.outcome = MatchOutcome::LIBRARY_ERROR;
    stats.cut = true;
    reportCut(p.expression.str().c_str(), result.subjectLength());
  }
  return result.outcome;
}
