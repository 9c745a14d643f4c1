// RegexDifferentialTest.cpp - the fast engine against the plain algorithm it replaces.
//
// For every expression and text on which the plain algorithm (compile afresh, POSIX match,
// matchWholeReference) completes, matchWhole must give the same outcome and the same groups.
// The corpus: all presets with icase as shipped and flipped, user-style expressions, seeded
// random texts built from the expressions' own pieces (near misses included), hand-made near
// misses, and the benchmark's prose and pathological texts at small sizes. Further tests pin
// that the fast paths are really taken, and that the state budget cuts where it should.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/AssertTrap.h"
#include "engine/MatchComparison.h"
#include "engine/Patterns.h"
#include "engine/Regex.h"
#include "engine/RegexControls.h"
#include "testing/RegexCorpus.h"
#include "testing/RegexReference.h"

namespace {

struct Expression {
  std::string match;
  int icase;
};

std::vector<Expression> allExpressions() {
  std::vector<Expression> out;
  for (int row = 0; row < PRESET_COUNT; ++row) {
    out.push_back({g_presets[row].match, g_presets[row].icase});
    out.push_back({g_presets[row].match, g_presets[row].icase ? 0 : 1});
  }
  for (const corpus::UserPattern& p : corpus::userPatterns()) {
    out.push_back({p.match, p.icase});
    out.push_back({p.match, p.icase ? 0 : 1});
  }
  for (const corpus::ModeCase& c : corpus::modeCases()) {
    out.push_back({c.match, 0});
    out.push_back({c.match, 1});
  }
  return out;
}

std::vector<std::string> allTexts() {
  std::vector<std::string> texts = corpus::randomTexts(160, 2024);
  const char* const nearMisses[] = {"",
                                    " ",
                                    "http://",
                                    "xhttp://",
                                    "see http:/x.org",
                                    "bug",
                                    "bug ",
                                    "bugs 12",
                                    "bug\t\n7",
                                    "BUG12 bug 3",
                                    "msdn",
                                    "msdn ",
                                    "MSDN\r\nx",
                                    "a@b",
                                    "a@b.c",
                                    "@x.com",
                                    "a.b@c.de",
                                    "x@y.comm",
                                    "John.Smith@EXAMPLE.COM today",
                                    "ann@a.org, bob@b.net",
                                    "abbbc",
                                    "abc abbc",
                                    "aaa",
                                    "aaaa b",
                                    "ticket # 42",
                                    "tickets",
                                    "(abc)",
                                    "\"q\" \"r\"",
                                    "abcd",
                                    "xx",
                                    "abd",
                                    "caf\xC3\xA9 bug 9",
                                    "0x",
                                    "0xfg"};
  for (const char* t : nearMisses) texts.push_back(t);
  for (const corpus::ModeCase& c : corpus::modeCases()) texts.push_back(c.text);
  for (corpus::Placement where : {corpus::Placement::START, corpus::Placement::MIDDLE,
                                  corpus::Placement::END, corpus::Placement::ABSENT})
    texts.push_back(corpus::proseWithTargets(400, where));
  for (corpus::Pathological kind :
       {corpus::Pathological::URL_LIST, corpus::Pathological::EMAIL_LIST,
        corpus::Pathological::LONG_URL, corpus::Pathological::BASE64})
    texts.push_back(corpus::pathological(kind, 300));
  return texts;
}

using matchcompare::describe;

TEST(RegexDifferentialTest, SameOutcomeAndGroupsAsThePlainAlgorithm) {
  const std::vector<Expression> expressions = allExpressions();
  const std::vector<std::string> texts = allTexts();
  int compared = 0;
  int fast = 0;
  for (const Expression& e : expressions) {
    CompiledPattern pattern = compilePattern(e.match.c_str(), e.icase);
    for (const std::string& text : texts) {
      MatchResult expected;
      if (matchWholeReference(text.c_str(), e.match.c_str(), e.icase, expected) ==
          MatchOutcome::LIBRARY_ERROR)
        continue;
      MatchResult actual;
      matchWhole(text.c_str(), pattern, actual);
      MatchPath path = lastMatchStats().path;
      fast += path == MatchPath::WHOLE_TEXT || path == MatchPath::GROUP_SEARCH ||
              path == MatchPath::LEAD_SEARCH || path == MatchPath::AUTOMATON;
      ++compared;
      if (describe(actual) != describe(expected)) {
        ADD_FAILURE() << "expression '" << e.match << "' icase " << e.icase << " on '" << text
                      << "': expected " << describe(expected) << ", got " << describe(actual);
      }
    }
  }
  // The comparison must not be vacuous: most pairs complete, many go the fast ways.
  EXPECT_GT(compared, int(expressions.size() * texts.size() * 9 / 10));
  EXPECT_GT(fast, compared / 4);
}

// Which way each preset and some user expressions go; a shape taken for the wrong kind would
// show here before it shows as a wrong group.
TEST(RegexDifferentialTest, ShapesAreRecognisedExactly) {
  struct {
    const char* match;
    MatchPath path;
  } cases[] = {
      {g_presets[0].match, MatchPath::WHOLE_TEXT},
      {g_presets[9].match, MatchPath::AUTOMATON},
      {g_presets[10].match, MatchPath::AUTOMATON},
      {g_presets[11].match, MatchPath::AUTOMATON},
      {g_presets[12].match, MatchPath::AUTOMATON},
      {".+", MatchPath::WHOLE_TEXT},
      {".*?ticket[\\s#]*(\\d+).*", MatchPath::AUTOMATON},
      {".*?at\\s+(\\S+):(\\d+).*", MatchPath::AUTOMATON},
      {".*(ab)c.*", MatchPath::AUTOMATON},
      {"(?i).*(ab).*", MatchPath::AUTOMATON},
      {".*\\b(ab).*", MatchPath::AUTOMATON},
      {"^(a\\Bb)$", MatchPath::AUTOMATON},
      {".*(^ab).*", MatchPath::AUTOMATON},  // line and word anchors anywhere
      {".*\\<(ab).*", MatchPath::AUTOMATON},
      {".*?(?<word>\\x61\\Qb\\E)(?#c).*", MatchPath::AUTOMATON},
      // Groups inside groups and repeats: the automaton's too.
      {".*((a)b).*", MatchPath::AUTOMATON},
      {".*(ab)+.*", MatchPath::AUTOMATON},
      {"(?:(\\w+)\\.)+(\\w+)", MatchPath::AUTOMATON},
      // A repeat of two patterns, which is no run of one, written out past the usual limit:
      // the automaton's (metered); too large even for that, on a text too short to reach
      // its maximum: the automaton's with the maximum open; with no maximum to open: the
      // searches.
      {".*((?:a|ba){1,30000}).*", MatchPath::AUTOMATON},
      {".*((?:a|ba){1,60000}).*", MatchPath::AUTOMATON},
      {".*((?:a|ba){70000}).*", MatchPath::GROUP_SEARCH},
      {".*?bug[\\s]*((?:\\d|x\\d){70000}).*", MatchPath::LEAD_SEARCH},
      // A run of one set with a set of lengths: the automaton's (as runs).
      {".*(a{1,30000}).*", MatchPath::AUTOMATON},
      {".*?bug[\\s]*(\\d{1,30000}).*", MatchPath::AUTOMATON},
      // Neither: a "\\Z" before the end, a back-reference, a lookahead, a possessive repeat.
      {".*(a\\Z).*", MatchPath::FULL},
      {".*(a)\\1.*", MatchPath::FULL},
      {".*(?=a)(ab).*", MatchPath::FULL},
      {".*(a++b).*", MatchPath::FULL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.match);
    MatchResult m;
    matchWhole("xx ab bug 12 msdn q http://a john@x.com ticket 7 abab", compilePattern(c.match, 1),
               m);
    MatchPath path = lastMatchStats().path;
    // The general way ends in the Perl filter when nothing matches.
    if (c.path == MatchPath::FULL && path == MatchPath::PERL_FILTER) path = MatchPath::FULL;
    EXPECT_EQ(path, c.path);
  }
}

// The required literal of a search is looked for before the library runs; its absence is a
// final "no match", even on a text where the plain algorithm gives up.
TEST(RegexDifferentialTest, AbsentRequiredBytesEndTheSearchAtOnce) {
  const std::string blob = corpus::pathological(corpus::Pathological::BASE64, 200000);
  MatchResult m;
  EXPECT_EQ(matchWhole(blob.c_str(), compilePattern(g_presets[10].match, 1), m),
            MatchOutcome::NO_MATCH);
  EXPECT_EQ(lastMatchStats().states, 0);
  EXPECT_FALSE(lastMatchStats().cut);
}

// A class that every match must read a byte of is looked for too, on every way of matching:
// a text without it is a final "no match" at once, where the library would run out (the
// back-references) or read the whole text. Where the class is there, the answer is the plain
// algorithm's.
TEST(RegexDifferentialTest, AbsentRequiredClassesEndEveryPathAtOnce) {
  const std::string words(1 << 20, 'w');
  std::string digits(1 << 20, '7');
  const struct {
    const char* expression;
    int icase;
    const std::string& text;
  } absent[] = {
      {"\\b(\\w+)\\s+\\1\\b", 0, words},  // back-reference: the general walk
      {"(\\w+)\\s+\\1", 0, words},
      {"(?:(\\w)\\1)+\\d", 1, words},
      {"(\\w*)[^w]\\1", 0, words},    // a bracket expression
      {"(\\w+)\\W(\\w+)", 0, words},  // the engine's own matcher
      {"(\\d+)\\D+", 0, digits},
      {"(?i)(\\d+)[a-f]", 0, digits},  // an inline option: the class as if icase
  };
  for (const auto& c : absent) {
    SCOPED_TRACE(c.expression);
    MatchResult m;
    EXPECT_EQ(matchWhole(c.text.c_str(), compilePattern(c.expression, c.icase), m),
              MatchOutcome::NO_MATCH);
    EXPECT_FALSE(lastMatchStats().cut);
    EXPECT_EQ(lastMatchStats().states, 0);
  }
  matchcompare::Comparison same;
  const char* present[][2] = {
      {"\\b(\\w+)\\s+\\1\\b", "bye bye"},
      {"\\b(\\w+)\\s+\\1\\b", "bye\tbyes"},
      {"(\\w*)[^w]\\1", "ab-ab"},
      {"(?i)(\\d+)[a-f]", "12C"},
      {"(\\d+)\\D*", "12"},  // the class may go missing: nothing is required
  };
  for (const auto& c : present) same.run(c[0], 0, {c[1]});
  EXPECT_EQ(same.compared, 5);
}

// The budget: an entry that needs more states is cut (an error result, one debug line), the
// states counted never pass the budget by more than one call's charge, and with the budget
// back the same entry on a small text completes as the plain algorithm does.
TEST(RegexDifferentialTest, StateBudgetCutsAndReportsOneLine) {
  const std::string text = corpus::proseWithTargets(3000, corpus::Placement::START);
  const char* expensive = "((.*) (.*) (.*))(?!x)";  // a lookahead: the library's way
  AssertTrap trap;                                  // reads the debug output in both builds
  struct Restore {
    long long budget;
    ~Restore() { setMatchStateBudget(budget); }
  } restore{setMatchStateBudget(20000)};
  MatchResult m;
  EXPECT_EQ(matchWhole(text.c_str(), compilePattern(expensive, 0), m), MatchOutcome::LIBRARY_ERROR);
  EXPECT_TRUE(lastMatchStats().cut);
  EXPECT_EQ(lastMatchStats().reason, CutReason::BUDGET);
  EXPECT_LE(lastMatchStats().states, 20000);
  ASSERT_EQ(trap.debugLines().size(), 1u);
  EXPECT_NE(trap.debugLines()[0].find("the engine's work budget ran out: "), std::string::npos);
  EXPECT_NE(trap.debugLines()[0].find(" of 20000 units ("), std::string::npos);
  EXPECT_NE(trap.debugLines()[0].find("(.*) (.*) (.*)"), std::string::npos);
  EXPECT_EQ(trap.debugLines()[0].find('\n'), trap.debugLines()[0].size() - 1);

  // The lead search makes one call per candidate; the fixed charge per call stops it too.
  // (The repeat makes the expression too large for the automaton, which has no budget, and
  // it is no run of one pattern.)
  const char* lead = ".*?bug[\\s]*((?:\\d|x\\d){70000}).*";
  std::string leads;
  for (int i = 0; i < 5000; ++i) leads += "bug ";
  EXPECT_EQ(matchWhole(leads.c_str(), compilePattern(lead, 1), m), MatchOutcome::LIBRARY_ERROR);
  EXPECT_EQ(lastMatchStats().path, MatchPath::LEAD_SEARCH);
  EXPECT_TRUE(lastMatchStats().cut);

  setMatchStateBudget(restore.budget);
  EXPECT_EQ(matchWhole(leads.c_str(), compilePattern(lead, 1), m), MatchOutcome::NO_MATCH);
}

// Back-references and \K: the Perl-mode "no match" is not final for them, so the engine
// takes the POSIX walk at once and gives its answer, both ways round.
TEST(RegexDifferentialTest, BackReferencesAndKeepOutGiveThePlainAlgorithmsAnswer) {
  for (const corpus::ModeCase& c : corpus::modeCases()) {
    for (int icase : {0, 1}) {
      SCOPED_TRACE(std::string(c.match) + " on '" + c.text + "' icase " + std::to_string(icase));
      MatchResult expected;
      ASSERT_NE(matchWholeReference(c.text, c.match, icase, expected), MatchOutcome::LIBRARY_ERROR);
      MatchResult actual;
      matchWhole(c.text, compilePattern(c.match, icase), actual);
      EXPECT_EQ(describe(actual), describe(expected));
      EXPECT_EQ(lastMatchStats().path, MatchPath::FULL);
      EXPECT_FALSE(lastMatchStats().cut);
    }
  }
  // The reported cases, pinned: the plain algorithm matches where Perl mode does not ...
  struct {
    const char* match;
    const char* text;
    MatchOutcome outcome;
  } pinned[] = {
      {"(a)?\\1b", "b", MatchOutcome::MATCHED},
      {"([\"'])?\\w+\\1", "hello", MatchOutcome::MATCHED},
      {"((?:AB)*\\1)", "ABAB", MatchOutcome::MATCHED},
      {".*(?:(a)|\\1).*", "x", MatchOutcome::MATCHED},
      {".*(?:(another)?(\\1+)test).*", "hello world test", MatchOutcome::MATCHED},
      // ... and the other way round, a plain no match rather than a cut.
      {"(?>\\1|a)b(x)?", "ab", MatchOutcome::NO_MATCH},
  };
  for (const auto& c : pinned) {
    SCOPED_TRACE(c.match);
    MatchResult m;
    EXPECT_EQ(matchWhole(c.text, compilePattern(c.match, 0), m), c.outcome);
  }
}

// A word start or end right after a repeat: the library's own walk misses ways to match with
// the short spellings \< and \> (no match at all, or a later group), and gets the lookarounds
// they stand for right. The engine gives the lookarounds' answer whichever way it decides: by
// its own matcher, or by the library (the lookahead sends the last rows there).
TEST(RegexDifferentialTest, WordStartsAndEndsAfterARepeatMatchAsTheyMean) {
  const struct {
    const char* match;
    const char* text;
    const char* expected;
  } cases[] = {
      {"(?:(\\w){1,3})+\\>", "bbbb", "matched [0,4] [3,1]"},
      {"(?:\\w{1,3})+\\>\n", "bbbb\n", "matched [0,5]"},
      {"(\\w{1,3} ?\\b|[^a]{2,}){1,3}\\>", "\n bB\nbba", "matched [0,8] [5,3]"},
      {"(?:\\W{1,3})+\\<(\\w)", "....b", "matched [0,5] [4,1]"},
      {"(?:\\B.*){2}\\<..", "\n\nbb", "matched [0,4]"},
      {"(?:(\\w){1,3})+\\>(?=$)", "bbbb", "matched [0,4] [3,1]"},
      {"(?:\\W{1,3})+\\<(\\w)(?!x)", "....b", "matched [0,5] [4,1]"},
      {"(?:(\\w){1,3})+\\>", "bbb b", "no match"},
      {"[\\<\\>]\\Q\\<\\E(?#\\>)", ">\\<", "matched [0,3]"},  // kept literal
  };
  for (const auto& c : cases) {
    for (int icase : {0, 1}) {
      SCOPED_TRACE(std::string(c.match) + " icase " + std::to_string(icase));
      MatchResult m;
      matchWhole(c.text, compilePattern(c.match, icase), m);
      EXPECT_EQ(describe(m), c.expected);
      MatchResult reference;
      matchWholeReference(c.text, c.match, icase, reference);
      EXPECT_EQ(describe(reference), c.expected);
    }
  }
}

// Seeded random expressions of the pieces whose modes may differ (back-references, \K, atomic
// groups, possessive repeats, lookaround, conditions) on short texts: the same answer as the
// plain algorithm wherever it completes. The ones without back-references or \K keep the Perl
// filter, so this also checks that its "no match" is final for them.
TEST(RegexDifferentialTest, RandomExpressionsOfModeSensitivePieces) {
  corpus::Random random(1312);
  std::function<std::string(int)> piece = [&](int depth) -> std::string {
    static const char* const atoms[] = {"a", "b", "c", "x?", "[ab]", ".", "\\w"};
    if (depth <= 0) return atoms[random.below(7)];
    switch (random.below(14)) {
      case 0:
        return piece(depth - 1) + piece(depth - 1);
      case 1:
        return "(" + piece(depth - 1) + "|" + piece(depth - 1) + ")";
      case 2:
        return "(?>" + piece(depth - 1) + "|" + piece(depth - 1) + ")";
      case 3:
        return "(?:" + piece(depth - 1) + ")*+";
      case 4:
        return "(?:" + piece(depth - 1) + ")*";
      case 5:
        return "(?=" + piece(depth - 1) + ")";
      case 6:
        return "(?!" + piece(depth - 1) + ")";
      case 7:
        return "(" + piece(depth - 1) + ")?";
      case 8:
        return piece(depth - 1) + "\\K" + piece(depth - 1);
      case 9:
        return "(?(?=a)" + piece(depth - 1) + "|" + piece(depth - 1) + ")";
      case 10:
        return "(?:" + piece(depth - 1) + "){1,2}+";
      case 11:
        return "\\1";
      case 12:
        return "(?(1)" + piece(depth - 1) + "|" + piece(depth - 1) + ")";
      default:
        return "(" + piece(depth - 1) + ")+";
    }
  };
  int compared = 0;
  int skippedFilter = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string e = piece(1 + int(random.below(4)));
    CompiledPattern pattern = compilePattern(e.c_str(), 0);
    if (!pattern.ok()) continue;
    for (int k = 0; k < 5; ++k) {
      std::string text;
      for (size_t j = random.below(6); j > 0; --j) text += "abcx"[random.below(4)];
      MatchResult expected;
      if (matchWholeReference(text.c_str(), e.c_str(), 0, expected) == MatchOutcome::LIBRARY_ERROR)
        continue;
      MatchResult actual;
      matchWhole(text.c_str(), pattern, actual);
      ++compared;
      skippedFilter += lastMatchStats().path == MatchPath::FULL &&
                       (e.find("\\1") != std::string::npos || e.find("\\K") != std::string::npos);
      if (describe(actual) != describe(expected))
        ADD_FAILURE() << "expression '" << e << "' on '" << text << "': expected "
                      << describe(expected) << ", got " << describe(actual);
    }
  }
  EXPECT_GT(compared, 8000);
  EXPECT_GT(skippedFilter, 1000);
}

// The library checks its own bookkeeping; with the POSIX flag some \K expressions fail such a
// check. The check throws instead of ending the process: the entry is LIBRARY_ERROR, with one
// debug line that names it, and the next entry goes on as usual. (The reference runs the
// library the same way, so it fails alike and does not end the test either.)
TEST(RegexDifferentialTest, LibraryChecksBecomeErrorsNotExits) {
  const char* const failing[] = {".*\\K(.)*", "(?:.)*\\K(.)*", ".*\\K.*(x)?", "(.)*\\K(.)*"};
  for (const char* e : failing) {
    SCOPED_TRACE(e);
    AssertTrap trap;
    MatchResult m;
    EXPECT_EQ(matchWhole("bb", compilePattern(e, 0), m), MatchOutcome::LIBRARY_ERROR);
    EXPECT_EQ(lastMatchStats().path, MatchPath::FULL);
    EXPECT_TRUE(lastMatchStats().cut);
    EXPECT_EQ(lastMatchStats().reason, CutReason::LIBRARY_CHECK);
    EXPECT_EQ(lastMatchStats().detail, "base2 >= 0");
    ASSERT_EQ(trap.debugLines().size(), 1u);
    EXPECT_NE(trap.debugLines()[0].find("a check inside the library failed: base2 >= 0"),
              std::string::npos);
    EXPECT_TRUE(trap.reports().empty());
    EXPECT_EQ(matchWholeReference("bb", e, 0, m), MatchOutcome::LIBRARY_ERROR);
    EXPECT_EQ(matchWhole("bb", compilePattern("(b)\\Kb", 0), m), MatchOutcome::NO_MATCH);
    EXPECT_EQ(matchWhole("bb", compilePattern("(b)(b)", 0), m), MatchOutcome::MATCHED);
  }
}

// The budget bounds work, not only states: a back-reference compares what its group holds
// and a possessive repeat rescans its run within one state, and those bytes are charged. The
// hostile entries with their literal present (so that its absence cannot decide) are cut by
// the budget after few states, their work within one meter step of the budget; without the
// literal they are decided at once.
TEST(RegexDifferentialTest, BytesComparedOrScannedAreChargedToTheBudget) {
  for (const corpus::HostileCase& c : corpus::hostileCases()) {
    SCOPED_TRACE(c.name);
    const std::string text = corpus::hostileText(c, 300000);
    MatchResult m;
    AssertTrap trap;
    MatchOutcome outcome =
        matchWhole(text.c_str(), text.size(), compilePattern(c.match, c.icase), m);
    const MatchStats& s = lastMatchStats();
    if (std::string(c.name).find("+lit") == std::string::npos) {
      EXPECT_NE(outcome, MatchOutcome::LIBRARY_ERROR);
      EXPECT_FALSE(s.cut);
      continue;
    }
    EXPECT_EQ(outcome, MatchOutcome::LIBRARY_ERROR);
    EXPECT_EQ(s.reason, CutReason::BUDGET);
    EXPECT_EQ(s.limit, matchStateBudget());
    EXPECT_GE(s.work, matchStateBudget());
    EXPECT_LE(s.work, matchStateBudget() + 4 * 4096);
    EXPECT_GT(s.bytes, 4 * s.states);  // the bytes, not the states, used the budget up
    ASSERT_EQ(trap.debugLines().size(), 1u);
    EXPECT_NE(trap.debugLines()[0].find(describeCut(s)), std::string::npos);
    EXPECT_NE(
        trap.debugLines()[0].find("the engine's work budget ran out: " + std::to_string(s.work) +
                                  " of " + std::to_string(matchStateBudget()) + " units"),
        std::string::npos);
  }
}

// A lead's run is scanned once however many leads it holds: on "1" and 20,000 slashes every
// slash is a lead whose run goes to the end, and the bytes scanned stay linear in the text.
// (The bounded repeat of two patterns keeps the expression from the automaton, so the lead
// search runs.)
TEST(RegexDifferentialTest, LeadRunsAreScannedOnce) {
  const std::string text = "1" + std::string(20000, '/');
  MatchResult m;
  EXPECT_EQ(matchWhole(text.c_str(), compilePattern(".*?/\\S*((?:\\d|x\\d){70000}).*", 0), m),
            MatchOutcome::NO_MATCH);
  EXPECT_EQ(lastMatchStats().path, MatchPath::LEAD_SEARCH);
  EXPECT_FALSE(lastMatchStats().cut);
  EXPECT_LT(lastMatchStats().bytes, 3 * (long long)text.size());
}

// Which limit stopped an entry, with true figures: here the library's own limit for the call,
// which the plain algorithm has too, came long before the engine's budget.
TEST(RegexDifferentialTest, CutReportsNameTheLimitThatStoppedTheEntry) {
  const std::string text = std::string(50, 'a') + "b";
  const char* e = "(a|aa)*(?=[cd])";  // lookahead: the library's way
  MatchResult m;
  AssertTrap trap;
  EXPECT_EQ(matchWhole(text.c_str(), compilePattern(e, 0), m), MatchOutcome::LIBRARY_ERROR);
  const MatchStats& s = lastMatchStats();
  EXPECT_EQ(s.reason, CutReason::LIBRARY_LIMIT);
  EXPECT_GT(s.limit, 0);
  EXPECT_LT(s.limit, matchStateBudget());
  EXPECT_GT(s.states, s.limit);
  EXPECT_LT(s.work, matchStateBudget());
  EXPECT_EQ(describeCut(s), "the library's own limit of " + std::to_string(s.limit) +
                                " matching states for one call stopped it (" +
                                std::to_string(s.states) + " matching states, " +
                                std::to_string(s.bytes) +
                                " bytes compared or scanned, 1 library call)");
  ASSERT_EQ(trap.debugLines().size(), 1u);
  EXPECT_EQ(trap.debugLines()[0],
            "Zirrow: pattern \"(a|aa)*(?=[cd])\" on 51 bytes: " + describeCut(s) + "; no match\n");
  EXPECT_EQ(matchWholeReference(text.c_str(), e, 0, m), MatchOutcome::LIBRARY_ERROR);
  // Nothing cut, nothing to say.
  EXPECT_EQ(matchWhole("ab", compilePattern(e, 0), m), MatchOutcome::NO_MATCH);
  EXPECT_EQ(describeCut(lastMatchStats()), "");
}

// The default budget on the benchmark's worst texts: every preset decides or is cut, and
// nothing is cut on ordinary prose.
TEST(RegexDifferentialTest, DefaultBudgetDecidesThePresetsOnProse) {
  for (corpus::Placement where :
       {corpus::Placement::START, corpus::Placement::END, corpus::Placement::ABSENT}) {
    const std::string text = corpus::proseWithTargets(100000, where);
    for (int row = 9; row < PRESET_COUNT; ++row) {
      SCOPED_TRACE(row);
      MatchResult m;
      MatchOutcome outcome = matchWhole(text.c_str(), compilePattern(g_presets[row].match, 1), m);
      EXPECT_EQ(outcome, where == corpus::Placement::ABSENT ? MatchOutcome::NO_MATCH
                                                            : MatchOutcome::MATCHED);
      EXPECT_FALSE(lastMatchStats().cut);
    }
  }
}

// No length cliff: on a text of megabytes the whole-text shapes and the presets decide, and
// the library's ways are bounded by their budget only.
TEST(RegexDifferentialTest, LongTextsAreDecidedNotCut) {
  const std::string text =
      corpus::proseWithTargets((size_t(5) << 20) + 1, corpus::Placement::START);
  AssertTrap trap;
  MatchResult m;
  EXPECT_EQ(matchWhole(text.c_str(), compilePattern(g_presets[0].match, 0), m),
            MatchOutcome::MATCHED);
  EXPECT_EQ(m.groups[1].length, int(text.size()));
  for (int row = 9; row < PRESET_COUNT; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(matchWhole(text.c_str(), compilePattern(g_presets[row].match, 1), m),
              MatchOutcome::MATCHED);
    EXPECT_FALSE(lastMatchStats().cut);
  }
  // The library's ways (a lookahead is not the automaton's) decide where their work fits in
  // the budget, and where it does not the budget, not the length, stops them: "(.*)"
  // followed by more is walked back byte by byte, a state each.
  EXPECT_EQ(matchWhole(text.c_str(), compilePattern("((bug))(?!x)\\b.*", 1), m),
            MatchOutcome::NO_MATCH);
  EXPECT_FALSE(lastMatchStats().cut);
  EXPECT_TRUE(trap.debugLines().empty());
  EXPECT_EQ(matchWhole(text.c_str(), compilePattern(".*((bug))(?!x)\\b.*", 1), m),
            MatchOutcome::LIBRARY_ERROR);
  EXPECT_EQ(lastMatchStats().reason, CutReason::BUDGET);
  EXPECT_EQ(trap.debugLines().size(), 1u);
}

TEST(RegexCacheTest, KeyedByTextAndIcaseAndBounded) {
  clearPatternCache();
  CompiledPattern a = compilePattern("(a)", 0);
  CompiledPattern b = compilePattern("(a)", 1);
  CompiledPattern again = compilePattern("(a)", 0);
  EXPECT_EQ(patternCacheSize(), 2);
  MatchResult m;
  EXPECT_EQ(matchWhole("A", a, m), MatchOutcome::NO_MATCH);
  EXPECT_EQ(matchWhole("A", b, m), MatchOutcome::MATCHED);
  EXPECT_EQ(matchWhole("A", again, m), MatchOutcome::NO_MATCH);
  // A failed compile is remembered too, and stays a failure.
  EXPECT_FALSE(compilePattern("(", 0).ok());
  EXPECT_FALSE(compilePattern("(", 0).ok());
  EXPECT_EQ(patternCacheSize(), 3);
  for (int i = 0; i < 500; ++i) compilePattern(("x" + std::to_string(i)).c_str(), 0);
  EXPECT_LE(patternCacheSize(), 64);
  // Handles outlive their eviction.
  EXPECT_EQ(matchWhole("a", a, m), MatchOutcome::MATCHED);
  clearPatternCache();
}

}  // namespace

// Every escape the syntax has, each printable byte after "\" and after "\c", in each place a
// reader of the expression's text looks at it: outside a class, inside one (also just before
// its "]", where "\c]" names 0x1D and does not end it), inside a group, before a
// back-reference and before a word start, and as the group of a search. Whatever reads the
// text without the library (the required bytes, the Perl filter's guard, the word edges' long
// spelling, the shapes, the engine's own matcher) must read it as the library does: the same
// answer as the plain algorithm on texts that hold each byte an escape can name.
TEST(RegexDifferentialTest, EveryEscapeInsideAndOutsideClassesAsTheLibraryReadsIt) {
  std::vector<std::string> escapes;
  for (int ch = 0x21; ch < 0x7F; ++ch) {
    escapes.push_back(std::string("\\") + char(ch));
    escapes.push_back(std::string("\\c") + char(ch));
  }
  for (const char* e : {"\\x5D", "\\x{29}", "\\0135", "\\x5", "\\p{digit}", "\\N{left-parenthesis}",
                        "\\Q]\\E", "\\Q)\\E", "\\Q\\\\E"})
    escapes.push_back(e);
  const char* const contexts[] = {"a@b",       "a[@]b", "a[@]]b",  "a[^@x]b", "(a@)b)?",
                                  "(a)?@\\1b", "@\\<b", ".*(@).*", "a[x@-~]b"};
  std::vector<std::string> texts = {"ab", "a]b", "a)b", "a]]b", "a)", "b"};
  for (int byte = 1; byte < 0x80; ++byte) {
    // The bytes an escape can name: the control bytes, punctuation, and some of each class.
    if (std::isalnum(byte) && !std::strchr("abcdefnrtvxzABNQSWZ059_", byte)) continue;
    texts.push_back(std::string("a") + char(byte) + "b");
    if (byte >= 0x20) continue;  // the bytes "\cX" names
    texts.push_back(std::string("a") + char(byte) + "]b");
    texts.push_back(std::string(1, char(byte)) + "b");
  }
  matchcompare::Comparison c;
  for (const std::string& escape : escapes) {
    for (const char* context : contexts) {
      std::string e = context;
      e.replace(e.find('@'), 1, escape);
      c.run(e, 0, texts);
    }
  }
  EXPECT_EQ(c.failures, 0);
  EXPECT_GT(c.compared, 30000);
}
