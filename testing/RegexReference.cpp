// RegexReference.cpp - the plain matching algorithm, kept as the yardstick of the fast one.
//
// Compile afresh, match the whole text with the library's POSIX flag, keep nothing: the
// behaviour the engine must reproduce. The one change to the expression: a word start \< or
// end \> is matched as the lookaround it stands for (spellWordEdges in engine/RegexShape.h). It
// lives in its own unit because Regex.cpp changes how the library counts and limits its matching
// states (for its own allocator type only); here the library runs exactly as it comes, with its own
// complexity limit. Only tests, the benchmark and the pattern tester (for the library's compile
// message, patternError) call it; nothing in the plug-in's DLL does.
#include <boost/regex.hpp>

#include <cstring>

#include "engine/RegexShape.h"
#include "testing/RegexReference.h"

MatchOutcome matchWholeReference(const char* text, const char* match, int icase,
                                 MatchResult& result) {
  result.clear();
  if (match == nullptr || *match == '\0') {
    result.outcome = MatchOutcome::LIBRARY_ERROR;
    return result.outcome;
  }
  try {
    boost::regex::flag_type flags = boost::regex::normal;
    if (icase != 0) flags |= boost::regex::icase;
    boost::regex expression(match, match + std::strlen(match), flags);
    // The library's walk misses ways to match after a repeat with \< and \>, and gets the
    // lookarounds they stand for right: those are what the user asked for.
    const std::string spelled = expression::spellWordEdges(match);
    if (spelled != match) expression.assign(spelled.data(), spelled.data() + spelled.size(), flags);
    result.setSubject(text, text ? std::strlen(text) : 0);
    const char* begin = result.subject();
    const char* end = begin + result.subjectLength();
    boost::cmatch found;
    if (!boost::regex_match(begin, end, found, expression, boost::match_posix)) {
      result.outcome = MatchOutcome::NO_MATCH;
      return result.outcome;
    }
    for (size_t i = 0; i < found.size(); ++i) {
      if (found[i].matched)
        result.groups.push_back({int(found[i].first - begin), int(found[i].length())});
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

// The library's own message, from a plain compile: diagnostics only (the pattern tester).
std::string patternError(const char* match, int icase) { return compileError(match, icase); }
