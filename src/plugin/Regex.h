// Regex.h - the navigation engine's regular expressions: compile a pattern, match it against
// a whole text, and read the captured groups.
//
// The expression library (Boost.Regex) is reached only from Regex.cpp, which keeps its slow
// headers out of every other unit and is the one place where the library's exceptions are
// turned into results. Nothing declared here throws.
//
//   CompiledPattern pattern = compilePattern(entry.match.value(), entry.icase);
//   if (!pattern.ok()) ...;                        // syntax error, or an empty expression
//   MatchResult match;
//   if (matchWhole(text.value(), pattern, match) == MatchOutcome::MATCHED)
//     match.appendGroup(1, out);                   // group 1's bytes
//
// Syntax: the library's Perl syntax (its "normal" option set), plus case folding of ASCII
// letters when icase is non-zero. Matching: the whole text must match; the dot matches every
// byte, CR and LF included; among several ways to match, the POSIX leftmost-longest rule
// chooses, group by group. Texts are bytes (UTF-8 in practice).
#pragma once

#include <memory>
#include <string>
#include <vector>

class MatchResult;
enum class MatchOutcome;

// An opaque handle to a compiled expression. Copies share the compiled form, so a cache of
// compiled expressions can hand out the same one again; a default-made handle is not ok().
class CompiledPattern {
 public:
  CompiledPattern();
  ~CompiledPattern();
  CompiledPattern(const CompiledPattern&);
  CompiledPattern& operator=(const CompiledPattern&);

  // True when the expression compiled.
  bool ok() const { return impl != nullptr; }
  // The number of capturing groups, not counting the whole match; 0 when not ok().
  int groupCount() const;

  struct Impl;

 private:
  friend CompiledPattern compilePattern(const char* match, int icase);
  friend MatchOutcome matchWhole(const char* text, const CompiledPattern& pattern,
                                 MatchResult& result);
  std::shared_ptr<const Impl> impl;
};

enum class MatchOutcome {
  MATCHED,        // the whole text matched; the result holds the groups
  NO_MATCH,       // it did not
  LIBRARY_ERROR,  // the library gave up (complexity, memory, stack) or the pattern is not ok()
};

// Where one group matched, in bytes from the start of the subject; start -1 when the group
// did not take part in the match.
struct MatchGroup {
  int start;
  int length;
};

// The outcome of matchWhole with a copy of the subject and the groups (index 0: the whole
// match). A result owns its copy, so it stays valid after the caller's text changes.
class MatchResult {
 public:
  MatchOutcome outcome = MatchOutcome::NO_MATCH;
  std::string subject;
  std::vector<MatchGroup> groups;

  bool matched() const { return outcome == MatchOutcome::MATCHED; }
  // Groups 0 .. groupCount(); 0 when nothing matched.
  int groupCount() const { return groups.empty() ? 0 : int(groups.size()) - 1; }
  // True when group n exists and took part in the match.
  bool groupTookPart(int n) const;
  // Appends the bytes of group n to out; nothing for a group that does not exist or did not
  // take part.
  void appendGroup(int n, std::string& out) const;
  void clear();
};

// Compiles match (icase non-zero: ignore ASCII case). The handle is not ok() when match is
// null or empty, or when the library reports any error.
CompiledPattern compilePattern(const char* match, int icase);

// Matches the whole of text (null counts as "") against pattern and fills result. Every error
// the library reports while matching is LIBRARY_ERROR, never an exception; callers that only
// care whether the entry applies treat it as no match.
MatchOutcome matchWhole(const char* text, const CompiledPattern& pattern, MatchResult& result);

// Why match does not compile: the library's own error message, "empty expression" for a null
// or empty match, and "" when it compiles. For diagnostics (the pattern tester); the engine
// itself only asks ok().
std::string patternError(const char* match, int icase);
