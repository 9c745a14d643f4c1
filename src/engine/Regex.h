// Regex.h - the navigation engine's regular expressions: compile a pattern, match it against
// a whole text, and read the captured groups.
//
// In the plug-in the expression library (Boost.Regex) is reached only from Regex.cpp, which
// keeps its slow headers out of every other unit and is the one place where the library's
// exceptions are turned into results (the reference matcher of testing/ is the other unit that
// includes it). The expression's text is read without the library in RegexShape.h. Nothing
// declared here throws.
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
//
// Speed (docs/performance.md): compiled expressions are kept in a small cache keyed by the
// expression text and icase, so a trigger compiles only what it has not seen; "(.*)" and its
// kin take the whole text; expressions of plain pieces with their groups at the top level go
// to the engine's own matcher (Automaton.h), linear in the text and without a budget; the
// searches ".*(R).*" and ".*?lit[c]*(R).*" that it cannot take reduce to a leftmost-longest
// search of R, and everything else is first tried in the library's Perl mode, whose "no
// match" is final (without back-references). The results are those of the
// plain algorithm (compile afresh, match with the POSIX flag), which matchWholeReference keeps.
// A result refers to the matched text rather than copying it (MatchResult).
//
// Bound: every entry has a budget of work (matchStateBudget, RegexControls.h): the library's
// matching states, and the bytes that one state can compare or scan (a back-reference, a repeat, a
// literal). An entry that needs more is cut: LIBRARY_ERROR, as when the library gives up by itself
// or reports any other error (its own failed checks included), and one line goes to the debug
// output, saying which limit stopped it. The budget keeps one entry well below 50 ms on the
// user-interface thread.
#pragma once

#include <cstddef>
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
  friend MatchOutcome matchWhole(const char* text, size_t length, const CompiledPattern& pattern,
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

// The outcome of matchWhole and the groups (index 0: the whole match), as places in the
// subject. The result refers to the caller's text and holds no copy of it (a copy per entry of
// a 16 MB clipboard costs more than the matching): the text must outlive the result, unchanged,
// for as long as appendGroup reads through it. matchWhole points it at its text; a result made
// by hand (a test, a fuzz target) points it at a text of its own with setSubject.
class MatchResult {
 public:
  MatchOutcome outcome = MatchOutcome::NO_MATCH;
  std::vector<MatchGroup> groups;

  // The subject's bytes; "" (length 0) until a match or setSubject sets them.
  const char* subject() const { return subjectText; }
  size_t subjectLength() const { return subjectSize; }
  // Refers to text[0, length) from now on; text must outlive the result. Null counts as "".
  void setSubject(const char* text, size_t length);

  bool matched() const { return outcome == MatchOutcome::MATCHED; }
  // Groups 0 .. groupCount(); 0 when nothing matched.
  int groupCount() const { return groups.empty() ? 0 : int(groups.size()) - 1; }
  // True when group n exists and took part in the match.
  bool groupTookPart(int n) const;
  // Appends the bytes of group n to out; nothing for a group that does not exist or did not
  // take part.
  void appendGroup(int n, std::string& out) const;
  // No match, no groups, subject "".
  void clear();

 private:
  const char* subjectText = "";
  size_t subjectSize = 0;
};

// Compiles match (icase non-zero: ignore ASCII case). The handle is not ok() when match is
// null or empty, or when the library reports any error.
CompiledPattern compilePattern(const char* match, int icase);

// Why match does not compile, in the library's own words ("empty expression" for a null or
// empty match); "" when the library compiles it. For messages to the user (the pattern
// editor's question, the pattern tester); the engine itself only asks ok().
std::string compileError(const char* match, int icase);

// Matches the whole of text (null counts as "") against pattern and fills result, which then
// refers to text (see MatchResult). Every error the library reports while matching is
// LIBRARY_ERROR, never an exception; callers that only care whether the entry applies treat it
// as no match. The second form takes the text's length (the bytes text[0, length), with no NUL
// among them), so that a trigger over many entries measures a long text once.
MatchOutcome matchWhole(const char* text, const CompiledPattern& pattern, MatchResult& result);
MatchOutcome matchWhole(const char* text, size_t length, const CompiledPattern& pattern,
                        MatchResult& result);
