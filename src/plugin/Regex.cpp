// Regex.cpp - compiling and whole-text matching over Boost.Regex.
//
// The only unit that includes <boost/regex.hpp> (it costs seconds per unit to compile). The
// library reports errors by throwing: syntax errors while compiling, and while matching its
// complexity limit ("eternal" backtracking), its memory and stack limits. Every one of them is
// caught here and becomes a result, so no exception ever leaves the engine. A cache of compiled
// expressions or fast paths for common patterns would also live here, behind the same API.
#include "plugin/Regex.h"

#include <boost/regex.hpp>

#include <cstring>

struct CompiledPattern::Impl {
  boost::regex expression;
};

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

void MatchResult::appendGroup(int n, std::string& out) const {
  if (!groupTookPart(n)) return;
  out.append(subject, size_t(groups[n].start), size_t(groups[n].length));
}

void MatchResult::clear() {
  outcome = MatchOutcome::NO_MATCH;
  subject.clear();
  groups.clear();
}

CompiledPattern compilePattern(const char* match, int icase) {
  CompiledPattern pattern;
  // The library accepts an empty expression (it matches the empty text); an entry without an
  // expression must never apply, so it is refused before the library sees it.
  if (match == nullptr || *match == '\0') return pattern;
  try {
    boost::regex::flag_type flags = boost::regex::normal;
    if (icase != 0) flags |= boost::regex::icase;
    auto impl = std::make_shared<CompiledPattern::Impl>();
    impl->expression.assign(match, match + std::strlen(match), flags);
    pattern.impl = std::move(impl);
  } catch (...) {
    pattern.impl.reset();
  }
  return pattern;
}

MatchOutcome matchWhole(const char* text, const CompiledPattern& pattern, MatchResult& result) {
  result.clear();
  if (!pattern.ok()) {
    result.outcome = MatchOutcome::LIBRARY_ERROR;
    return result.outcome;
  }
  try {
    result.subject = text ? text : "";
    const char* begin = result.subject.c_str();
    const char* end = begin + result.subject.size();
    boost::cmatch match;
    // match_posix: choose among the possible matches by the leftmost-longest rule, group by
    // group, rather than by Perl's first-alternative rule.
    if (!boost::regex_match(begin, end, match, pattern.impl->expression, boost::match_posix)) {
      result.outcome = MatchOutcome::NO_MATCH;
      return result.outcome;
    }
    result.groups.reserve(match.size());
    for (size_t i = 0; i < match.size(); ++i) {
      if (match[i].matched)
        result.groups.push_back({int(match[i].first - begin), int(match[i].length())});
      else
        result.groups.push_back({-1, 0});
    }
    result.outcome = MatchOutcome::MATCHED;
  } catch (...) {
    result.groups.clear();
    result.outcome = MatchOutcome::LIBRARY_ERROR;
  }
  return result.outcome;
}

std::string patternError(const char* match, int icase) {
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
