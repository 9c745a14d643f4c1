// RunsTest.cpp - counted repeats of counted repeats matched as runs with sets of lengths
// (Runs.h), against the plain algorithm, and on texts where writing the repeats out is too
// large.
//
// With the runs form tried first, every expression it takes is decided by it (the automaton
// path), and must give the plain algorithm's outcome and groups; what it declines goes the
// library's way and is compared too. The expressions: a seeded generator of nested counted
// repeats of one set or a short literal with groups at various depths, lazy and greedy, bounds
// 0 and equal bounds, and their near relatives (a group in an alternative of a repeat, a body
// that matches empty, a repeat of every third count), icase both ways, over texts of every
// length around the edges of the counts and texts with a byte outside the set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/MatchComparison.h"
#include "engine/Regex.h"
#include "engine/RegexControls.h"
#include "engine/automaton/Automaton.h"
#include "testing/RegexCorpus.h"
#include "testing/RegexReference.h"

namespace {

using matchcompare::Comparison;
using matchcompare::describe;

// In its scope compile tries the runs form first; the cache is emptied on both edges so that
// no expression compiled the other way is reused.
struct RunsFirst {
  bool old;
  RunsFirst() : old(automaton::setRunsFirst(true)) { clearPatternCache(); }
  ~RunsFirst() {
    automaton::setRunsFirst(old);
    clearPatternCache();
  }
};

// Nested counted repeats: a body of one set or a short literal, repeated, wrapped in a group
// or not, repeated again, one to three levels deep.
class NestedRepeatGenerator {
 public:
  explicit NestedRepeatGenerator(uint64_t seed) : random(seed) {}

  // One to three parts; sometimes two such as alternatives (of the whole, or in a group).
  std::string top() {
    const size_t how = random.below(6);
    if (how == 0) return parts() + "|" + parts();
    if (how == 1) return "(" + parts() + "|" + parts() + ")" + parts();
    return parts();
  }

 private:
  std::string parts() {
    std::string out;
    const size_t parts = 1 + random.below(3);
    for (size_t i = 0; i < parts; ++i) out += level(1 + int(random.below(3)));
    return out;
  }

  std::string level(int depth) {
    if (depth == 0) {
      static const char* const bodies[] = {
          "a",      "a",        "[ab]", "\\d",     "A", "(?:ab)", "ab",   "(?:a|aa)", "[a-c]",
          "(?:aA)", "(?:a|ab)", "\\w",  "(?:aab)", "b", "(a)",    "[^b]", "."};
      return bodies[random.below(sizeof bodies / sizeof bodies[0])];
    }
    std::string inner = level(depth - 1);
    const size_t wrap = random.below(3);
    if (wrap == 0) inner = "(" + inner + ")";
    if (wrap == 1) inner = "(?:" + inner + ")";
    if (wrap == 2 && inner.size() > 1 && inner[0] != '(' && inner[0] != '[' && inner[0] != '\\')
      inner = "(?:" + inner + ")";
    return inner + repeat();
  }

  std::string repeat() {
    static const char* const fixed[] = {"*", "+", "?", "{0}", "{1}", "{0,}", "{2,}"};
    std::string out;
    if (random.below(4) == 0) {
      out = fixed[random.below(sizeof fixed / sizeof fixed[0])];
    } else {
      const size_t lo = random.below(4);
      const size_t hi = lo + random.below(4);
      out = lo == hi && random.below(2) ? "{" + std::to_string(lo) + "}"
                                        : "{" + std::to_string(lo) + "," + std::to_string(hi) + "}";
    }
    if (random.below(3) == 0) out += "?";  // lazy
    return out;
  }

  corpus::Random random;
};

// Every text of a's up to 26 bytes, each with one byte changed to another letter of the
// expressions, a digit or a byte outside every set, and random ones over the same letters.
std::vector<std::string> familyTexts(uint64_t seed) {
  std::vector<std::string> out;
  for (size_t n = 0; n <= 26; ++n) {
    out.push_back(std::string(n, 'a'));
    if (n > 0) {
      static const char others[] = "bA1x";
      for (size_t k = 0; k < 4; ++k) {
        std::string t(n, 'a');
        t[(n * 7 + k * 3) % n] = others[k];
        out.push_back(t);
      }
    }
  }
  static const char alphabet[] = "aaaabbA1";
  corpus::Random random(seed);
  for (int i = 0; i < 40; ++i) {
    std::string t;
    const size_t n = random.below(16);
    for (size_t k = 0; k < n; ++k) t += alphabet[random.below(sizeof alphabet - 1)];
    out.push_back(t);
  }
  for (const char* s : {"ab", "abab", "ababab", "aba", "abb", "aab", "aabaab", "aabaa", "aaab"})
    out.push_back(s);
  return out;
}

TEST(RunsTest, NestedCountedRepeatsAsThePlainAlgorithm) {
  RunsFirst first;
  NestedRepeatGenerator generator(20261224);
  const std::vector<std::string> texts = familyTexts(7);
  Comparison c;
  for (int i = 0; i < 200; ++i) {
    const std::string e = generator.top();
    c.run(e, 0, texts);
    c.run(e, 1, texts);
    if (i % 5 == 0) c.run("^" + e + "$", 0, texts);
  }
  EXPECT_EQ(c.failures, 0);
  // Not vacuous: most of the family is decided by the runs form.
  EXPECT_GT(c.automaton, c.compared / 2) << c.automaton << " of " << c.compared;
}

// The family's edges and near relatives, named: each either decided exactly or declined.
TEST(RunsTest, EdgesAndNearRelativesAsThePlainAlgorithm) {
  RunsFirst first;
  const std::vector<std::string> texts = familyTexts(11);
  const char* const expressions[] = {
      "(a{1,3}){1,3}",
      "(a{1,3}?){1,3}?",
      "(a{2}){2,3}",
      "(a{2,3}){0,2}",
      "(a{0,2}){1,3}",
      "((a){1,2}){2,3}",
      "(((a){1,2}){1,2}){1,2}",
      "((a{1,2}){2}){0,2}",
      "(?:(a){2}){1,2}",
      "(a{1,3})*",
      "(a{1,3})+",
      "(a{3})*",
      "(?:a{3})+",
      "(a{1,3}){0}",
      "(ab){1,3}",
      "((?:ab){1,2}){1,3}",
      "((ab){1,2}){1,2}",
      "(a|aa){1,4}",
      "((a)|b){1,3}",
      "((a)|(aa)){1,3}",
      "(a*){1,3}",
      "(a?){2,4}",
      "(a+){2,}",
      "(a{2,}){2,}",
      "(\\d{1,3}){1,4}",
      "(\\d{1,3}){2}",
      "(a{1,3}){1,3}(b{1,2})",
      "(a{1,3}){1,3}b?",
      "(a{1,3}){2}(a{1,2}){1,2}",
      "a{1,3}(a{1,3}){1,2}a",
      "(a{1,3}|b){1,3}",
      "(?:(a{1,3})|(b)){1,3}",
      "(A{1,3}){1,3}",
      "([ab]{1,3}){1,2}(b)",
      "(a{1,2}b){1,3}",
      "(a{3,5}){1,2}(a{0,2})",
      // Alternatives with groups: the best of the alternatives by the groups.
      "(a{1,2})|(a{2,3})",
      "(a{1,3}){1,2}|(a{2})(a{1,4})",
      "((a{1,2})|(a{2,3}))((a)|(aa))",
      "(a)(a{1,3})|(a{1,2})(a)",
      "(a{0,2})(a{1,2})|(a{2,4})",
      "((a{1,2}){1,2}|(a{2,4}))(a*)",
      "(?:a|ab)(b{0,3})",
      "(?:ab|a)(b{1,2}){1,2}",
      "(?:a|ab)(b*)(b*)",
      "(?:aa|a)(a{1,2}){1,3}",
      // Sets of every byte, of all but one, of one: the text's runs found by memchr.
      "([^b]{1,3}){1,3}",
      "(.{1,3}){1,3}(b?)",
      "(b{1,2}){0,2}([^b]{0,3})",
      "(.{0,2})([^1]{1,3}){1,2}",
  };
  Comparison c;
  for (const char* e : expressions) {
    c.run(e, 0, texts);
    c.run(e, 1, texts);
  }
  EXPECT_EQ(c.failures, 0);
  EXPECT_GT(c.automaton, 0);
}

// Word edges between the runs (\b, \B, \<, \>) keep the places where they hold; in a
// repeated body or an alternative without a group they are declined (and compared too).
TEST(RunsTest, WordEdgesBetweenRunsAsThePlainAlgorithm) {
  RunsFirst first;
  const std::vector<std::string> texts = {
      "",      " ",      "a",       "ab",     "a b",   "aa b",   "ab  12", "b a1 ", ".a.",
      "a.b",   "aaa aa", "12 ab",   "xa a",   "a-",    " aab",   "ab.ab",  "a1 1a", "aa  ",
      "a a a", "..a",    "b1b.b11", "a ab.1", "ba  a", "1.2 ab", "a\r\na"};
  const char* const expressions[] = {
      "\\b(a{1,3})\\b",        "(\\w{1,4})\\b\\s*(\\d{1,3})",
      ".{0,6}\\B(a{1,3})(.*)", "\\<(\\w{2,5})\\>.*",
      "(a{1,3})\\b|(a{2,4})",  "(?:\\b|x)(a+)",
      "(\\b)(a{1,2})(.*)",     "([ab]{1,3}\\b){1,2}.*",
      "\\b\\b(a{1,3}).*",      "(\\S{1,4})\\B(\\S*)",
      "\\w{0,3}\\>(.{1,3})",   "(.{0,3})\\b(\\W{1,2}).*",
      "(a|ab)\\b(b?)(.*)",     "((?:\\s?){0,20})\\b(\\w{1,20})(.*)",
  };
  Comparison c;
  for (const char* e : expressions) {
    c.run(e, 0, texts);
    c.run(e, 1, texts);
  }
  EXPECT_EQ(c.failures, 0);
  EXPECT_GT(c.automaton, 500);
}

// Prose in which numbers are common, and the same with the scans of the sets' places taken
// byte by byte (the plain path of setVectorScans): pieces whose places mostly lie where the
// piece reads nothing (a space between two words for a run of digits) are stepped past to
// the next byte of the set, and the sets' maps are read 64 bytes a word either way.
TEST(RunsTest, ProseWithNumbersAsThePlainAlgorithmWithEitherScan) {
  RunsFirst first;
  std::vector<std::string> texts;
  for (size_t size : {40, 63, 64, 65, 129, 300, 700})
    for (uint64_t seed : {1, 2, 3}) texts.push_back(corpus::proseWithNumbers(size, seed));
  texts.push_back("Fixed 12 of 340 in 2027. " + std::string(70, 'x') + " 7 ab");
  texts.push_back(std::string(64, ' ') + "1 2 " + std::string(60, 'a') + " 33");
  const char* const expressions[] = {
      "(.*?) (\\d{1,20}){1,20} (.*)",
      "(.*) (\\d{2,4}){1,3} (.*)",
      ".*?(\\d{1,9}){1,9}.*",
      "(.*?)([0-9]{3,30}){1,2}([^0-9]*)",
      "(.*?) ([a-z]{1,30}){1,30}(.*)",
      "(.*?)(\\d{1,3}) (\\w{1,20}){1,20}(.*)",
      // A forward step of the digits from every place after a space (most before a letter).
      ".*? \\d{1,20}(\\d{0,2}) (.*)",
      ".*? (?:\\d{1,9}){1,9}(\\d) (.*)",
  };
  Comparison c;
  for (bool vector : {true, false}) {
    const bool old = automaton::setVectorScans(vector);
    for (const char* e : expressions) {
      c.run(e, 0, texts);
      c.run(e, 1, texts);
    }
    automaton::setVectorScans(old);
  }
  EXPECT_EQ(c.failures, 0);
  EXPECT_GT(c.automaton, c.compared / 2) << c.automaton << " of " << c.compared;
}

// On long texts, where the plain algorithm gives up: the runs form and the automaton's own
// ways (these are small enough to write out) decide alike.
TEST(RunsTest, LongTextsAsTheAutomatonsOtherWays) {
  const std::string prose = corpus::proseWithTargets(200000, corpus::Placement::MIDDLE);
  std::string numbers;
  for (int i = 0; numbers.size() < 200000; ++i) numbers += std::to_string(i * 7919 % 100003) + " ";
  const std::string letters = std::string(100000, 'a') + "b" + std::string(99999, 'a');
  const std::string withNumbers = corpus::proseWithNumbers(200000);
  const char* const expressions[] = {
      ".*?(\\d{1,3}).*",         ".*(\\d{1,3}){1,3}.*",        "(.*?) (\\d{1,5}){1,2} (.*)",
      "(.*) (\\d{2,4}){2} (.*)", ".*?([a-z]{3,9}){1,3}.*",     "(\\S{1,9} ){1,4}.*",
      "(a{1,30}){1,30}b(a*)",    "(?:a{1,40}){1,20}(a{5})b.*", ".*?((?:ab){1,3})(b?).*",
      ".*?([^ ]{3,9}){1,3}.*",   "(.{1,40}){1,9}( .*)",        "(?:[^a]{1,30}){1,30}(a{3}).*",
  };
  for (const std::string* text :
       std::vector<const std::string*>{&prose, &numbers, &letters, &withNumbers}) {
    for (const char* e : expressions) {
      SCOPED_TRACE(e);
      MatchResult usual, runs;
      clearPatternCache();
      matchWhole(text->c_str(), text->size(), compilePattern(e, 0), usual);
      const MatchPath usualPath = lastMatchStats().path;
      {
        RunsFirst first;
        matchWhole(text->c_str(), text->size(), compilePattern(e, 0), runs);
        EXPECT_EQ(lastMatchStats().path, MatchPath::AUTOMATON);
        MatchResult plainScans;
        const bool old = automaton::setVectorScans(false);
        matchWhole(text->c_str(), text->size(), compilePattern(e, 0), plainScans);
        automaton::setVectorScans(old);
        EXPECT_EQ(describe(plainScans), describe(runs));
      }
      EXPECT_EQ(usualPath, MatchPath::AUTOMATON);
      EXPECT_EQ(describe(runs), describe(usual));
    }
  }
}

// Writing these out passes the automaton's limit on its size: the runs form decides them on
// long texts, with the plain algorithm's groups (the last iteration of each repeat).
TEST(RunsTest, RepeatsTooLargeToWriteOutAreDecidedNotCut) {
  const std::string million(1000000, 'a');
  const std::string digits = std::string(299999, '7') + "12345678";
  const struct {
    std::string text;
    const char* expression;
    int icase;
    const char* expected;
  } cases[] = {
      {million, "(a{1,1000}){1,1000}", 0, "matched [0,1000000] [999000,1000]"},
      {million, "(A{1,1000}){1,1000}", 1, "matched [0,1000000] [999000,1000]"},
      {million + "a", "(a{1,1000}){1,1000}", 0, "no match"},
      {million.substr(1) + "b", "(a{1,1000}){1,1000}", 0, "no match"},
      {million, "((a{1,1000}){1,1000})", 0, "matched [0,1000000] [0,1000000] [999000,1000]"},
      {million, "(?:(a{1,100}){1,100}){1,100}", 0, "matched [0,1000000] [999900,100]"},
      {million, "(a{1,1000}?){1,1000}?", 0, "matched [0,1000000] [999000,1000]"},
      {million, "(a{1,1000}){1,1000}(a*)", 0, "matched [0,1000000] [0,1000] [1000,999000]"},
      {digits, "(\\d{1,1000}){1,1000}(\\d{3})", 0, "matched [0,300007] [299004,1000] [300004,3]"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.expression);
    MatchResult m;
    matchWhole(k.text.c_str(), k.text.size(), compilePattern(k.expression, k.icase), m);
    EXPECT_EQ(describe(m), k.expected);
    EXPECT_EQ(lastMatchStats().path, MatchPath::AUTOMATON);
    EXPECT_FALSE(lastMatchStats().cut);
  }
}

}  // namespace
