// AutomatonDifferentialTest.cpp - the engine's own matcher (Automaton.h) against the plain
// algorithm, on expressions built from the pieces it reads, on the Fowler test data, and on
// long texts where the plain algorithm cannot go.
//
// Wherever the plain algorithm (matchWholeReference: compile afresh, POSIX match) completes,
// matchWhole must give the same outcome and the same groups, whichever way it decides. The
// expressions: a seeded generator of random expressions over a small alphabet (so that texts
// made of the same letters match in many ways), their near misses (the same expression with
// one piece the matcher declines: an anchor, a back-reference, a group inside a repeat), and
// the Fowler data files (data/), each pattern in its own form and as a search and lead form.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/MatchComparison.h"
#include "engine/Patterns.h"
#include "engine/Regex.h"
#include "engine/RegexControls.h"
#include "engine/automaton/Automaton.h"
#include "testing/RegexCorpus.h"
#include "testing/RegexReference.h"

namespace {

using matchcompare::Comparison;
using matchcompare::describe;
using matchcompare::shown;

// With groups anywhere, each group's place is sought in one pass with checks of the rest, or
// (when those cost too much) in two passes over the whole text: both ways must give the same.
// In the scope of one of these, always the two passes.
struct TwoPasses {
  std::ptrdiff_t old = automaton::setCheckBudget(0);
  ~TwoPasses() { automaton::setCheckBudget(old); }
};

// ---- A seeded generator of expressions from the supported pieces ------------------------

class ExpressionGenerator {
 public:
  // With groupsAnywhere, groups also stand inside repeats, alternatives and other groups.
  // With emptyWays, a third of the pieces are bodies that can read nothing through an
  // assertion ("(?:\\b|a)") or change the case ("(?i:b?)", "(?:(?-i)a)"), repeated or
  // optional, counted up to 40 times: where the library's rules for an iteration that reads
  // nothing and for an option inside a repeat show.
  // With longCounts, half the pieces are counted repeats of one class or of alternatives of
  // single bytes, with a bound of 16 to 40 ("\w{0,33}?", "(?:.{0,1}){1,40}", "(?:b|\d){17,}"):
  // long enough to keep the runs form beside the DFAs, short enough for the plain algorithm.
  explicit ExpressionGenerator(uint64_t seed, bool groupsAnywhere = false, bool emptyWays = false,
                               bool longCounts = false)
      : random(seed),
        groupsAnywhere(groupsAnywhere),
        emptyWays(emptyWays),
        longCounts(longCounts) {}

  // A top level of 1-5 parts, each a group or a plain piece.
  std::string top() {
    std::string out;
    size_t parts = 1 + random.below(5);
    for (size_t i = 0; i < parts; ++i) {
      if (random.below(5) < 2)
        out += "(" + alternation(1) + ")";
      else
        out += piece(1);
    }
    return out;
  }

  std::string alternation(int depth) {
    std::string out = concatenation(depth);
    while (random.below(4) == 0) out += "|" + concatenation(depth);
    return out;
  }

  // A counted repeat, its counts in the thousands (too many to write out within the usual
  // limit), of a short alternation or sequence: a group around it, the whole body a group
  // (also inside a repeat of its own), or none; greedy or lazy; as the group of a search
  // (".*(R).*", ".*?\\r(R).*") or between a lead and a tail. tokens gets what the body's
  // alternatives read (texts are made of them). With someEnter, one to all but one of the
  // body's alternatives are groups, so that only some iterations enter each, and the body is
  // repeated as it is, as the group of a search or between a lead and a tail.
  std::string countedInThousands(std::vector<std::string>& tokens, bool someEnter = false) {
    static const char* const pieces[] = {"a",   "b",  "B", "ab", "aB", "ba", "bb",
                                         "\\r", "=v", "k", "xx", "y",  "Ba", "a b"};
    static const char* const counts[] = {"{2000,6000}", "{1,5000}", "{1000,6000}", "{1,25000}",
                                         "{6000}",      "{5000,}",  "{200,6000}",  "{1,9000}",
                                         "{0,6000}",    "{0,30000}"};
    static const char* const leads[] = {"", ".*", ".*?", "x", "(.*?)", "\\r", ".*?\\r"};
    static const char* const tails[] = {
        "", ".*", "b", "a\\S", "(?:zx)*", "(b*).*", "&=[=[:blank:]&]{3,7}"};
    static const char* const searches[][2] = {
        {".*(", ").*"}, {".*?z(", ").*"}, {".*?\\r(", ").*"}, {".*(", ")"}};
    static const char* const inner[] = {"", "(?:zx)*", "a\\S", "b", "&=[=[:blank:]&]{3,7}"};
    auto pick = [&](const char* const* list, size_t size) { return list[random.below(size)]; };
    tokens.clear();
    std::string body =
        alternationOf(pieces, sizeof pieces / sizeof pieces[0], 1 + random.below(3), tokens);
    const std::string count = pick(counts, sizeof counts / sizeof counts[0]);
    const std::string lazy = random.below(3) == 0 ? "?" : "";
    if (someEnter) {
      // Two or three alternatives, a group around some: "(?:(ab)|c|(d))".
      body.clear();
      tokens.clear();
      const size_t alternatives = 2 + random.below(2);
      for (size_t i = 0; i < alternatives; ++i) {
        const std::string piece = pick(pieces, sizeof pieces / sizeof pieces[0]);
        const bool group = i == 0 || (i + 1 < alternatives && random.below(2) == 0);
        body += (i > 0 ? "|" : "") + (group ? "(" + piece + ")" : piece);
        tokens.push_back(piece == "\\r" ? "\r" : piece);
      }
      // (Counts whose copies of such a body pass the matcher's largest write-out, as
      // {0,30000} does, only go to the library's way, which answers them more slowly.)
      static const char* const written[] = {"{2000,6000}", "{1,5000}",   "{1000,6000}", "{6000}",
                                            "{5000,}",     "{200,6000}", "{1,9000}",    "{0,6000}"};
      body = "(?:" + body + ")" + pick(written, 8) + lazy;
      if (random.below(3) == 0) {
        const auto& search = searches[random.below(sizeof searches / sizeof searches[0])];
        return search[0] + body + pick(inner, sizeof inner / sizeof inner[0]) + search[1];
      }
      return pick(leads, sizeof leads / sizeof leads[0]) + body +
             pick(tails, sizeof tails / sizeof tails[0]);
    }
    switch (random.below(10)) {
      case 0:
      case 1:
      case 2: {
        // With more iterations at the least than the text has tokens, where a search of the
        // library's walk ran out.
        static const char* const many[] = {"{2000,6000}", "{3000,9000}", "{6000}", "{5000,}"};
        static const char* const two[] = {"ab", "aB", "ba", "bb", "=v", "xx", "Ba"};
        static const char* const one[] = {"a", "b", "B", "\\r", "k", "y"};
        if (random.below(2) == 0) {
          const std::string a = pick(two, 7);
          const std::string b = pick(one, 6);
          body = a + "|" + b;
          tokens = {a, b == "\\r" ? "\r" : b};
        }
        const auto& search = searches[random.below(sizeof searches / sizeof searches[0])];
        return search[0] + ("(?:" + body + ")" + pick(many, 4) + lazy) +
               pick(inner, sizeof inner / sizeof inner[0]) + search[1];
      }
      case 3:
        body = "(?:" + body + ")" + count + lazy;
        break;
      case 4:
        body = "((?:" + body + ")" + count + lazy + ")";
        break;
      case 5:
        body = "(" + body + ")" + count + lazy;
        break;
      case 6:
        body = "((?:(" + body + "){200,300}" + lazy + "){1,4})";
        break;
      case 7: {
        // Groups inside the repeated body: a sequence that enters them on every way, or a
        // group with a group inside.
        static const char* const firsts[] = {"a", "b", "x", "y", "k"};
        const std::string first = pick(firsts, 5);
        for (std::string& token : tokens) token = first + token;
        body = (random.below(2) == 0 ? "(?:(" : "((") + first + ")(?:" + body + "))" + count + lazy;
        break;
      }
      case 8:
        // A repeated group that may take no iteration.
        body = "(" + body + "){0,6000}" + lazy;
        break;
      default:
        // A body that can read nothing.
        body = "(?:(?:" + body + ")?)" + count + lazy;
        break;
    }
    return pick(leads, sizeof leads / sizeof leads[0]) + body +
           pick(tails, sizeof tails / sizeof tails[0]);
  }

  // A counted repeat, its counts in the thousands, of a body that can read nothing without
  // an assertion ("(?:ab|c)?", "x?y?", "(?:ab|)", "a*b?"): the library ends the repeat after
  // an empty iteration, which counts as its maximum, so the least count is never the bar it
  // looks like. In a search, before a tail, or as a group; greedy or lazy. tokens gets what
  // the body's ways read.
  std::string countedNullable(std::vector<std::string>& tokens) {
    static const char* const pieces[] = {"a", "b", "c", "ab", "ba", "y", "xx", "=v", "\\r", "k"};
    static const char* const counts[] = {"{1,20000}", "{1,25000}",    "{1,30000}", "{2,25000}",
                                         "{0,30000}", "{1000,25000}", "{25000}",   "{3000,}"};
    static const char* const forms[][2] = {{".*(", "b)"},  {"(", ")z"},   {"", "x"},
                                           {".*(", ").*"}, {"(.*?)", ""}, {"x(", ")"}};
    auto pick = [&](const char* const* list, size_t size) { return list[random.below(size)]; };
    auto token = [&] {
      const std::string piece = pick(pieces, sizeof pieces / sizeof pieces[0]);
      tokens.push_back(piece == "\\r" ? "\r" : piece);
      return tokens.back().size() > 1 ? "(?:" + piece + ")" : piece;
    };
    tokens.clear();
    std::string body;
    switch (random.below(4)) {
      case 0:
        body = "(?:" + token();
        for (size_t i = random.below(3); i > 0; --i) body += "|" + token();
        body += ")?";
        break;
      case 1:
        body = token() + "?";
        body += token() + "?";
        break;
      case 2:
        body = "(?:" + token() + "|" + token() + "|)";
        break;
      default:
        body = token() + "*";
        body += token() + "?";
        break;
    }
    const std::string lazy = random.below(3) == 0 ? "?" : "";
    const auto& form = forms[random.below(sizeof forms / sizeof forms[0])];
    return form[0] + ("(?:" + body + ")") + pick(counts, sizeof counts / sizeof counts[0]) + lazy +
           form[1];
  }

  // A counted repeat too large to write out even past the usual limit (tens of thousands of
  // copies of a short alternation: "(?:aB|b){1,100000}", "(?:abc|de|f){30000,90000}"), a group
  // around it or inside it, in a search or between a lead and a tail. On a text shorter than
  // its maximum's bar the maximum is never reached; on one shorter than its minimum needs
  // nothing matches. tokens gets what the body's alternatives read.
  std::string countedPastTheLargeLimit(std::vector<std::string>& tokens) {
    static const char* const pieces[] = {"a",  "b", "B",   "ab", "aB", "ba", "abc",
                                         "de", "f", "\\r", "=v", "k",  "xx", "y"};
    static const char* const counts[] = {"{1,100000}", "{1,60000}",     "{2,80000}",
                                         "{0,70000}",  "{30000,90000}", "{100,100000}"};
    static const char* const forms[][2] = {{".*(", ").*"}, {".*?z(", ").*"}, {"(", ")"},
                                           {"x(", ")b*"},  {"(.*?)", ""},    {".*(", "g)"}};
    auto pick = [&](const char* const* list, size_t size) { return list[random.below(size)]; };
    tokens.clear();
    const std::string body =
        alternationOf(pieces, sizeof pieces / sizeof pieces[0], 2 + random.below(2), tokens);
    const std::string lazy = random.below(3) == 0 ? "?" : "";
    const std::string count = pick(counts, sizeof counts / sizeof counts[0]);
    const std::string repeat =
        random.below(4) == 0 ? "(" + body + ")" + count + lazy : "(?:" + body + ")" + count + lazy;
    const auto& form = forms[random.below(sizeof forms / sizeof forms[0])];
    return form[0] + repeat + form[1];
  }

 private:
  // An alternation of count pieces picked from the list; tokens gets what each reads.
  std::string alternationOf(const char* const* pieces, size_t size, size_t count,
                            std::vector<std::string>& tokens) {
    std::string body;
    for (size_t i = 0; i < count; ++i) {
      const std::string piece = pieces[random.below(size)];
      body += (i > 0 ? "|" : "") + piece;
      tokens.push_back(piece == "\\r" ? "\r" : piece);
    }
    return body;
  }

  std::string concatenation(int depth) {
    std::string out;
    size_t pieces = random.below(4);  // empty alternatives too
    for (size_t i = 0; i < pieces; ++i) out += piece(depth);
    return out;
  }

  std::string piece(int depth) {
    static const char* const atoms[] = {"a",     "b",    "c",           "a",   "b",   ".",
                                        "[ab]",  "[^a]", "\\d",         "\\w", "\\s", "A",
                                        "[a-c]", "\\.",  "[[:alpha:]]", " ",   "\\b", "\\B"};
    static const char* const repeats[] = {"*",  "+",  "?",  "{0,2}", "{1,3}",  "{2}",
                                          "*?", "+?", "??", "{1,}",  "{0,1}?", "{3}"};
    if (emptyWays && depth < 3 && random.below(3) == 0) return emptyWay(depth);
    if (longCounts && random.below(2) == 0) return longCount();
    std::string atom;
    if (depth < 3 && random.below(groupsAnywhere ? 3 : 6) == 0)
      atom = (groupsAnywhere && random.below(2) == 0 ? "(" : "(?:") + alternation(depth + 1) + ")";
    else
      atom = atoms[random.below(sizeof atoms / sizeof atoms[0])];
    if (random.below(2) == 0 && atom[1] != 'b' && atom[1] != 'B')
      atom += repeats[random.below(sizeof repeats / sizeof repeats[0])];
    return atom;
  }

  std::string emptyWay(int depth) {
    static const char* const readsNothing[] = {"\\b", "\\B", "\\b.?", "\\B.{0,1}", "", "a?"};
    static const char* const options[] = {"(?i:", "(?-i:", "(?:(?i)", "(?:(?-i)"};
    static const char* const repeats[] = {"{2}",   "{3}",   "?",  "+",      "*",
                                          "{0,2}", "{1,3}", "+?", "{1,40}", "{2,}"};
    std::string body;
    if (random.below(2) == 0)
      body = std::string(random.below(2) ? "(?:" : "(") +
             readsNothing[random.below(sizeof readsNothing / sizeof readsNothing[0])] + "|" +
             alternation(depth + 1) + ")";
    else
      body = std::string(options[random.below(sizeof options / sizeof options[0])]) +
             alternation(depth + 1) + ")";
    if (!groupsAnywhere && body[1] != '?') body.insert(1, "?:");
    return body + repeats[random.below(sizeof repeats / sizeof repeats[0])];
  }

  std::string longCount() {
    static const char* const classes[] = {".", "a", "b", "\\w", "\\d", "\\D", "[ab]", "\\S", "\\s"};
    auto one = [&] {
      return std::string(classes[random.below(sizeof classes / sizeof classes[0])]);
    };
    std::string body = one();
    if (random.below(4) == 0) body = "(?:" + body + "|" + one() + ")";
    const std::string bound = std::to_string(16 + random.below(25));
    const std::string low = std::to_string(random.below(3));
    std::string out;
    switch (random.below(5)) {
      case 0:
        out = body + "{" + bound + ",}";
        break;
      case 1:
        out = body + "{" + low + "," + bound + "}";
        break;
      case 2:
        out = "(?:" + body + "{0,1}){1," + bound + "}";
        break;
      case 3:
        out = "(?:" + body + "?){" + low + "," + bound + "}";
        break;
      default:
        out = body + "{" + bound + "}";
        break;
    }
    if (random.below(3) == 0) out += "?";
    if (random.below(3) == 0) out = "(" + out + ")";
    return out;
  }

  corpus::Random random;
  bool groupsAnywhere;
  bool emptyWays;
  bool longCounts;
};

std::vector<std::string> smallTexts(uint64_t seed, size_t count) {
  static const char alphabet[] = "aaabbbcA1 .x";
  corpus::Random random(seed);
  std::vector<std::string> out = {"", "a", "b", "ab", "aa", "abc", "ba", "aab", "abab"};
  while (out.size() < count) {
    std::string text;
    size_t length = random.below(11);
    for (size_t i = 0; i < length; ++i) text += alphabet[random.below(sizeof alphabet - 1)];
    out.push_back(text);
  }
  return out;
}

TEST(AutomatonDifferentialTest, RandomExpressionsOfTheSupportedPieces) {
  ExpressionGenerator generator(20261224);
  const std::vector<std::string> texts = smallTexts(99, 60);
  Comparison c;
  for (int i = 0; i < 800; ++i) {
    std::string e = generator.top();
    c.run(e, 0, texts);
    c.run(e, 1, texts);
    if (i % 8 == 0) c.run("(?i)" + e, 0, texts);              // the inline option at the start
    if (i % 8 == 1) c.run("^" + e + "$", i % 3 == 0, texts);  // anchors at both ends
    if (i % 8 == 2) c.run("\\A" + e + "\\z", 0, texts);
  }
  EXPECT_EQ(c.failures, 0);
  // Not vacuous: nearly all of it goes the automaton's way.
  EXPECT_GT(c.compared, 80000);
  EXPECT_GT(c.automaton, c.compared * 9 / 10);
}

// ---- Anchors anywhere, escapes, named groups, comments and inline options ---------------

// Expressions of the pieces above and of anchors placed anywhere ("^", "$", "\A", "\z", "\<",
// "\>" and their spellings), escapes of single bytes, quoted runs, comments, named groups and
// inline options ("(?i)" scoped to its group, "(?i:...)", "(?-s)"), over texts with line
// separators ("\n", "\r", "\r\n", "\f") at various places.
class LineExpressionGenerator {
 public:
  explicit LineExpressionGenerator(uint64_t seed) : random(seed) {}

  std::string top() {
    std::string out;
    size_t parts = 1 + random.below(5);
    for (size_t i = 0; i < parts; ++i) {
      size_t kind = random.below(10);
      if (kind < 2)
        out += "(" + alternation(1) + ")";
      else if (kind == 2)
        out += (random.below(2) ? "(?<g" : "(?'g") + std::to_string(i) +
               (out.size() % 2 ? ">" : ">") + alternation(1) + ")";
      else
        out += piece(1);
    }
    // Named with quotes: the closing quote instead of '>'.
    for (size_t at = out.find("(?'g"); at != std::string::npos; at = out.find("(?'g", at + 1))
      out[out.find('>', at)] = '\'';
    return out;
  }

  std::string alternation(int depth) {
    std::string out = concatenation(depth);
    while (random.below(4) == 0) out += "|" + concatenation(depth);
    return out;
  }

 private:
  std::string concatenation(int depth) {
    std::string out;
    size_t pieces = random.below(4);
    for (size_t i = 0; i < pieces; ++i) out += piece(depth);
    return out;
  }

  std::string piece(int depth) {
    // Zero-width pieces first: they take no repeat.
    static const char* const zeroWidth[] = {"^",     "$",    "^",      "$",     "\\A",   "\\z",
                                            "\\<",   "\\>",  "\\b",    "\\B",   "\\G",   "\\`",
                                            "\\'",   "\\Z",  "(?i)",   "(?-i)", "(?s)",  "(?-s)",
                                            "(?#c)", "(?#)", "\\Q\\E", "(?m)",  "(?-m)", "(?-m)"};
    static const char* const atoms[] = {
        "a",          "b",        "A",        ".",        "\\n",           "\\r",
        "\\f",        "\\s",      "\\S",      "[ab]",     "[^a]",          "\\w",
        "\\W",        "[\\r\\n]", "\\v",      "\\V",      "\\h",           "\\H",
        "\\x61",      "\\x{42}",  "\\x0a",    "\\x0D",    "\\012",         "\\0141",
        "\\cJ",       "\\cm",     "\\e",      "\\a",      "[\\x61-\\x63]", "[\\cJ\\cM]",
        "[\\v]",      "[\\h]",    "\\Qa.\\E", "\\Q.|\\E", "\\Q\\\\\\E",    " ",
        "\\l",        "\\u",      "\\x4",     "\\x411",   "\\01017",       "\\x{0041}",
        "\\p{digit}", "\\U",      "]",        "}"};
    static const char* const repeats[] = {"*", "+", "?", "{0,2}", "*?", "+?", "{1,}", "{2}"};
    size_t z = sizeof zeroWidth / sizeof zeroWidth[0];
    size_t a = sizeof atoms / sizeof atoms[0];
    if (random.below(4) == 0) return zeroWidth[random.below(z)];
    std::string atom;
    size_t kind = random.below(8);
    if (depth < 3 && kind == 0)
      atom = "(?:" + alternation(depth + 1) + ")";
    else if (depth < 3 && kind == 1)
      atom = std::string(random.below(2)   ? "(?i:"
                         : random.below(3) ? "(?-m:"
                         : random.below(2) ? "(?-i:"
                                           : "(?-s:") +
             alternation(depth + 1) + ")";
    else
      atom = atoms[random.below(a)];
    if (random.below(2) == 0) atom += repeats[random.below(sizeof repeats / sizeof repeats[0])];
    return atom;
  }

  corpus::Random random;
};

std::vector<std::string> lineTexts(uint64_t seed, size_t count) {
  static const char* const bits[] = {"a", "b", "A", "B",  "ab",  " ",    "\n",   "\r", "\r\n", "\f",
                                     ".", "x", "1", "\t", "a\n", "\n\n", "\r\r", "_",  "a.b"};
  corpus::Random random(seed);
  std::vector<std::string> out = {"",    "a",   "\n",     "\r\n",   "a\n",  "\na",
                                  "a\r", "\ra", "a\r\nb", "a\n\nb", "\f",   "ab\nab",
                                  "A\n", "a b", "\r",     "\n\r",   "a\fb", "ab"};
  while (out.size() < count) {
    std::string text;
    size_t length = random.below(7);
    for (size_t i = 0; i < length; ++i) text += bits[random.below(sizeof bits / sizeof bits[0])];
    out.push_back(text);
  }
  return out;
}

TEST(AutomatonDifferentialTest, RandomExpressionsWithAnchorsEscapesAndOptions) {
  LineExpressionGenerator generator(20261225);
  const std::vector<std::string> texts = lineTexts(3, 60);
  Comparison c;
  for (int i = 0; i < 1200; ++i) {
    std::string e = generator.top();
    c.run(e, 0, texts);
    c.run(e, 1, texts);
    if (i % 4 == 0) c.run(".*(" + e + ").*", i % 8 == 0, texts);  // as a search
    if (i % 4 == 1) c.run("(?i)" + e + "(?-i)a", 0, texts);
    // At the end of every alternative of a group at the end: "\\Z" is read there too.
    if (i % 4 == 2) c.run("(?:" + e + "|\\r\\Z|b$\\Z)", i % 8 == 2, texts);
    // In groups inside alternatives and other groups.
    if (i % 4 == 3) c.run("((" + e + ")|(b\\b))(a|(" + e + "))", i % 8 == 3, texts);
  }
  EXPECT_EQ(c.failures, 0);
  EXPECT_GT(c.compared, 100000);
  EXPECT_GT(c.automaton, c.compared * 7 / 10);  // the rest: a "\\Z" before the end, ...
}

// The library's own reading of each new piece, case by case (each compared with the plain
// algorithm, on the text given and on it with a line break before and after): options scoped
// to their group and its later alternatives, "(?-m)" anchors at the text's edges only, the
// "\r\n" pair, "\Z" before final separators, quoted runs, comments, escapes, named groups.
TEST(AutomatonDifferentialTest, EachPieceAsTheLibraryReadsIt) {
  struct Case {
    const char* expression;
    const char* text;
  } cases[] = {
      {"a(?i)b|c", "C"},
      {"c|a(?i)b", "C"},
      {"(?:b(?i)a)c", "baC"},
      {"(?i:a)b", "AB"},
      {"(?i)a(?-i)b", "AB"},
      {"(?i)a(?-i:b)c", "AbC"},
      {"(?-s).", "\n"},
      {"(?-s).", "\r"},
      {"(?-s).", "\f"},
      {"(?-s).", "\v"},
      {"(?s)a.b", "a\nb"},
      {"(?-s:a.)(?s).", "a\r\n"},
      {"(?-m)a$\nb", "a\nb"},
      {"(?-m)a$\n", "a\n"},
      {"(?-m)\n^a", "\na"},
      {"(?-m)(?m)a$\nb", "a\nb"},
      {"(?-m:a$)\nb", "a\nb"},
      {"(?:(?-m)a)$\nb", "a\nb"},
      {"a(?-m)|b$\nc", "b\nc"},
      {"(a)(?m)$\n^(b)", "a\nb"},
      {"x\r^\ny", "x\r\ny"},
      {"x\r$\ny", "x\r\ny"},
      {"x\r^", "x\r"},
      {"$\r\ny", "\r\ny"},
      {"\n^\ry", "\n\ry"},
      {"x\n$\ry", "x\n\ry"},
      {"(x\\Z)", "x\n\r\f\n"},
      {"(?:x|y\\Z)", "y\r\n"},
      {"(x\\Z)\n", "x\n"},
      {"a\\>", "a"},
      {"a\\> b", "a b"},
      {"_\\>", "_"},
      {"a\\<", "a"},
      {"\\Qa.b", "a.b"},
      {"\\Qa.b\\E.", "a.bx"},
      {"\\Q\\\\E", "\\"},
      {"\\Qa\\b\\E", "a\\b"},
      {"\\Qab\\E*", "abbb"},
      {"\\Qab\\E*", "abab"},
      {"a(?#x)b", "ab"},
      {"a(?#\\)b", "ab"},
      {"a(?#x)*", "aaa"},
      {"\\x4g", "\x04g"},
      {"\\x411", "A1"},
      {"\\01017", "A7"},
      {"\\08", "8"},
      {"\\cj\\c[", "\n\x1b"},
      {"\\v\\V", "\r "},
      {"[\\v]", "\v"},
      {"[\\v]", "\n"},
      {"\\h\\H", "\tx"},
      {"a]}", "a]}"},
      {"(a)(?<n>b)(?'m'c)(d)", "abcd"},
      {"(?<n>a)|b", "b"},
  };
  Comparison c;
  for (const Case& k : cases) {
    const std::string text = k.text;
    c.run(k.expression, 0, {text, "\n" + text, text + "\n", text + "\r\n"});
    c.run(k.expression, 1, {text});
  }
  EXPECT_EQ(c.failures, 0);
  EXPECT_GT(c.automaton, c.compared * 8 / 10);
}

// What users write over several lines: a header of an e-mail, a line of a log, a word at a
// line's start, each over texts whose lines end in "\n", "\r\n", "\r" or "\f".
TEST(AutomatonDifferentialTest, LineAnchoredUserExpressions) {
  const char* const expressions[] = {
      "(?:^|\\s)(#\\d+)",    ".*(?:^|\\s)(#\\d+).*",        "^\\s*(\\S+)\\s*$",
      ".*^Subject: (.*)$.*", ".*^From:\\s*(.*?)\\s*$.*",    "(?s).*^(ERROR|WARN)\\b(.*?)$.*",
      ".*?^(\\w+)=(.*)$.*",  "(?-s).*^(\\S+)$(?s).*",       ".*\\<(\\w+)\\>$.*",
      "\\A(.*)$(?s:.*)",     ".*^(?i:subject):\\h*(.*)$.*", ".*(?<id>\\d+)\\x20items$.*",
  };
  std::vector<std::string> texts;
  for (const char* eol : {"\n", "\r\n", "\r", "\f", "\n\r"}) {
    std::string mail = std::string("From: Ann <ann@example.org>") + eol + "To: bob@example.org" +
                       eol + "Subject: Re: build #42 failed " + eol + eol + "see #7 and #13" + eol;
    texts.push_back(mail);
    texts.push_back(mail.substr(0, mail.size() - std::strlen(eol)));
    texts.push_back(std::string("ERROR disk full") + eol + "WARN retry" + eol + "key=value" + eol +
                    "  word  " + eol + "3 items");
    texts.push_back(std::string("#1") + eol + "x#2 #3");
  }
  texts.push_back("single");
  texts.push_back("  two words ");
  Comparison c;
  for (const char* e : expressions) {
    c.run(e, 0, texts);
    c.run(e, 1, texts);
  }
  EXPECT_EQ(c.failures, 0);
  EXPECT_EQ(c.automaton, c.compared);
}

// Texts long enough that the rest of a group is checked in one backward pass over the text
// (the forward checks cost too much), where each assertion reads its sides the other way
// round: "^" after the "\r" of a "\r\n" does not hold, "\>" needs a word byte before it.
TEST(AutomatonDifferentialTest, AssertionsInTheBackwardPass) {
  const char* const expressions[] = {
      "(\\w*)[\\s\\S]*^b\\z",       "(\\w*)[\\s\\S]*^b$\\s*",   "(\\w*)[\\s\\S]*\\<b\\z",
      "(\\w*)[\\s\\S]*\\sb\\>\\W*", "(\\w*)[\\s\\S]*\\r^\\n?b", "(\\w*)[\\s\\S]*$\\r\\nb\\z",
      "(\\w*)[\\s\\S]*\\Ab",        "(\\w*)[\\s\\S]*\\bb\\B",
  };
  std::vector<std::string> texts;
  for (const char* eol : {"\n", "\r\n", "\r", "\f"}) {
    std::string body;
    while (body.size() < 6000) body += std::string("line of text, a and b") + eol;
    for (const char* end : {"b", "b ", "ab", " b!", "b\n", "\nb", "\r\nb", "\rb", "x"})
      texts.push_back(body + end);
  }
  texts.push_back("b" + std::string(6000, ' '));
  Comparison c;
  for (const char* e : expressions) {
    c.run(e, 0, texts);
    c.run(e, 1, texts);
  }
  EXPECT_EQ(c.failures, 0);
  EXPECT_EQ(c.automaton, c.compared);
  EXPECT_GT(c.compared, 400);
}

// The same expressions, each with one piece the automaton does not read, so that the other
// ways decide; and with their own texts grown and cut by a byte.
TEST(AutomatonDifferentialTest, NearMissesOfTheSupportedPieces) {
  ExpressionGenerator generator(77);
  const std::vector<std::string> texts = smallTexts(5, 40);
  // Pieces it reads (anchors, options, escaped "$") and pieces it declines: a "\\Z" before the
  // end, a repeated anchor, the m and x options, "\\R" (it matches "\\r\\n"), lookbehind.
  static const char* const outside[] = {
      "^",    "$",       "\\b",    "(a)\\1", "((a))",    "(a)*",    "a*+",     "(?=a)",   "(?>a*)",
      "(?i)", "\\$",     "\\\\$",  "$a",     "\\Za",     "(?:$)+",  "(?:^a)*", "(?m)^a$", "(?x) a",
      "\\R",  "(?<=a)b", "(?<!a)", "\\K",    "\\Qa\\E*", "\\Q\\E*", "(?-m)a$b"};
  Comparison c;
  for (int i = 0; i < 300; ++i) {
    std::string e = generator.top();
    std::string inner = generator.alternation(1);
    std::string with = std::string(outside[size_t(i) % (sizeof outside / sizeof outside[0])]);
    c.run(e + with, i % 2, texts);
    c.run("(" + inner + ")+" + e, i % 2, texts);
    c.run(e + "(?:" + inner + ")", i % 2, texts);  // still supported
  }
  // Groups anywhere, with a piece the automaton does not read.
  ExpressionGenerator nested(78, true);
  for (int i = 0; i < 300; ++i) {
    std::string e = nested.top();
    std::string with = std::string(outside[size_t(i) % (sizeof outside / sizeof outside[0])]);
    c.run(e + with, i % 2, texts);
    c.run(with + e, i % 2, texts);
  }
  EXPECT_EQ(c.failures, 0);
  EXPECT_GT(c.compared, 50000);
}

// Groups inside repeats (greedy, lazy, counted), alternatives and other groups, with bodies
// that can match empty: a way may enter a group many times or never, and the library keeps
// each group's last entry and exit, ends a repeat after an iteration that read nothing, and
// leaves a group it never entered unmatched.
TEST(AutomatonDifferentialTest, RandomExpressionsWithGroupsAnywhere) {
  ExpressionGenerator generator(1313, true);
  const std::vector<std::string> texts = smallTexts(31, 60);
  Comparison c;
  for (int i = 0; i < 900; ++i) {
    std::string e = generator.top();
    c.run(e, 0, texts);
    c.run(e, 1, texts);
    if (i % 8 == 0) c.run("(?i)" + e, 0, texts);
    if (i % 8 == 1) c.run("^" + e + "$", i % 3 == 0, texts);
    if (i % 3 == 0) {
      TwoPasses twoPasses;
      c.run(e, i % 2, texts);
    }
  }
  EXPECT_EQ(c.failures, 0);
  EXPECT_GT(c.compared, 100000);
  EXPECT_GT(c.automaton, c.compared * 9 / 10);
}

// The library's values in the cases that show its rule, one by one.
TEST(AutomatonDifferentialTest, GroupsAnywhereTakeTheLibrarysValues) {
  const struct {
    const char* expression;
    const char* text;
  } cases[] = {
      {"((a)|b)*", "ab"},          // a group keeps the value of an earlier iteration
      {"((a)|(b))*", "aba"},       //
      {"(x)?y", "y"},              // never entered: unmatched
      {"(a)|(b)", "b"},            //
      {"(a{1,3}){1,3}", "aaaaa"},  // the last iteration starts as early as it can
      {"(?:(a)|(a))*", "aa"},      //
      {"(a?)*", "aa"},             // an empty iteration ends the repeat
      {"(a*?)*", "aa"},            //
      {"(?:a|(b?))*", "a"},        // a group matched empty at the end beats an unmatched one
      {"(?:a|(x*)){2}", "a"},      // an empty copy of a counted repeat ends it
      {"(a|(b?))*", "a"},          //
      {"(a*)*", ""},               //
      {"(a*)+", "b"},              // no match
      {"(a|ab)(c|bcd)(d*)", "abcd"},
      {"((a*)b)*", "abb"},
      {"(\\w+\\.)+\\w+", "www.example.com"},
      {"(?:(\\d+)-)?(\\d+)", "12-34"},
      {"(?:(\\d+)-)?(\\d+)", "1234"},
      {"(\\b(\\w+)\\b\\W*)+", "one, two three"},
      {"(a(b)?)+", "aba"},
      {"((a)|(b)|c)*", "abc"},
      {"(?:(a)|b)*?c", "abac"},
      {"(()|a)*", "aa"},
      {"((a)(b)?){2}", "aba"},
  };
  Comparison c;
  for (const auto& k : cases) {
    c.run(k.expression, 0, {k.text});
    c.run(k.expression, 1, {k.text});
    TwoPasses twoPasses;
    c.run(k.expression, 0, {k.text});
  }
  EXPECT_EQ(c.failures, 0);
  EXPECT_EQ(c.automaton, c.compared);
}

// ---- The Fowler data --------------------------------------------------------------------

// testing/data, found from this file's own path (tests/engine/ beside testing/).
std::string dataFile(const char* name) {
  std::string here = __FILE__;
  return here.substr(0, here.find_last_of("/\\") + 1) + "../../testing/data/" + name;
}

// C escapes of the "$" flag.
std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    if (c == 'n')
      out += '\n';
    else if (c == 't')
      out += '\t';
    else if (c == 'r')
      out += '\r';
    else if (c == 'x' && i + 2 < s.size()) {
      out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += '\\';
      out += c;
    }
  }
  return out;
}

struct FowlerCase {
  std::string expression;
  std::string text;
  bool icase;
};

// The extended-syntax cases, in Perl syntax as they stand (the library reads both engines'
// input alike, so what the POSIX text meant does not matter here).
std::vector<FowlerCase> fowlerCases(const char* name) {
  std::vector<FowlerCase> out;
  std::ifstream in(dataFile(name));
  std::string line;
  std::string previous;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < line.size()) {
      size_t tab = line.find('\t', i);
      if (tab == std::string::npos) tab = line.size();
      if (tab > i) fields.push_back(line.substr(i, tab - i));
      i = tab + 1;
    }
    if (fields.size() < 3) continue;
    const std::string& flags = fields[0];
    if (flags.find('E') == std::string::npos || flags.find('L') != std::string::npos) continue;
    if (flags[0] == '{' || flags[0] == '}' || flags == "NOTE") continue;
    std::string expression = fields[1] == "SAME" ? previous : fields[1];
    previous = expression;
    std::string text = fields[2] == "NULL" ? "" : fields[2];
    if (flags.find('$') != std::string::npos) {
      expression = unescape(expression);
      text = unescape(text);
    }
    if (text.find('\0') != std::string::npos) continue;
    out.push_back({expression, text, flags.find('i') != std::string::npos});
  }
  return out;
}

TEST(AutomatonDifferentialTest, FowlerDataInWholeSearchAndLeadForms) {
  Comparison c;
  size_t cases = 0;
  for (const char* file : {"fowler-basic.dat", "fowler-nullsubexpr.dat", "fowler-repetition.dat"}) {
    for (const FowlerCase& f : fowlerCases(file)) {
      ++cases;
      const std::vector<std::string> texts = {f.text, "x" + f.text, f.text + "x", f.text + f.text,
                                              f.text.substr(0, f.text.size() / 2)};
      for (const std::string& form :
           {f.expression, "(?:" + f.expression + ")", ".*(?:" + f.expression + ").*",
            ".*?(" + f.expression + ").*", "(.*)(?:" + f.expression + ")(.*)",
            "(.*?)(?:" + f.expression + ")"}) {
        c.run(form, f.icase, texts);
        c.run(form, !f.icase, texts);
      }
    }
  }
  EXPECT_GT(cases, 300u) << "the data files are missing";
  EXPECT_EQ(c.failures, 0);
  RecordProperty("compared", c.compared);
  RecordProperty("automaton", c.automaton);
  std::printf("Fowler data: %d pairs compared, %d decided by the automaton\n", c.compared,
              c.automaton);
  EXPECT_GT(c.automaton, c.compared * 8 / 10);
}

// A group that must hold a byte ('@' below) is looked for from the places of that byte. The
// leftmost start must still win where the first '@' leaves no match and a later one does,
// where a run of letters before an '@' is joined by dots, and where a start lies inside the
// run before an '@' but not at its first place.
TEST(AutomatonDifferentialTest, GroupsThatHoldARequiredByte) {
  std::vector<std::string> texts = {
      "",
      "@",
      "a@",
      "@b.cd",
      "a@b.cd",
      "x a@b y",
      "a@ b@c.de",
      "a@b c@d.ef",
      "first @ then x.y@z.com",
      "a.b.c@d.ef",
      ".a@b.cd",
      "-.@b.cd",
      "ab@@cd.ef",
      "a@b.c a@b.cd",
      "1@2.34 5@6.78",
      "aaaa@ bbbb@cc.dd",
      "UPPER@CASE.ORG tail",
      "a@b.cdefg",
      "a@b.cdefg x@y.zw",
      "..@..@a.bc",
      "mail me: x_%-y@host-1.example.co!",
  };
  corpus::Random random(7);
  for (int i = 0; i < 300; ++i) {
    std::string text;
    size_t length = random.below(i < 250 ? 24 : 600);
    for (size_t j = 0; j < length; ++j) text += "ab@. xA-"[random.below(8)];
    texts.push_back(text);
  }
  const char* const expressions[] = {
      g_presets[10].match,  // Email
      ".*([a-z]+@[a-z]+)(.*)",
      ".*(a+@b)x.*",
      ".*([ab.]*@[ab]+\\.[ab]{2}).*",
      ".*(a@|b@b)(.*)",
      ".*?(\\w+@\\w+)\\b.*",
      ".*(x@)",
      ".*([^@]*@@).*",
      ".*(a@b|@ )(.*)",
      ".*([a ]*@)([ab]*)(@.*)",
      "(.*)(a@)(.*)",
      // Groups inside groups and repeats: the byte every match reads is looked for first.
      ".*?((\\w+)@((\\w+)\\.)+\\w+).*",
      "(?:(a)|(@))*",
      "((a@)|b)*(@)?",
      ".*(a(@)?b).*",
      "(?:([ab]+)@)+(x|(\\.))?",
  };
  Comparison c;
  for (const char* e : expressions) {
    c.run(e, 0, texts);
    c.run(e, 1, texts);
  }
  EXPECT_EQ(c.failures, 0);
  EXPECT_GT(c.automaton, c.compared * 9 / 10);
}

// ---- Long texts -------------------------------------------------------------------------

// Over a few kilobytes, a group whose rest must read a certain byte ("#", "-", ":", "/") is
// sought only in the runs before that byte's places (or at the places of the few bytes the
// rest can start with), and a first group whose piece before must read one ("see", "fix")
// only in the runs after them, with the piece before the group
// read backwards from each: the first candidate that holds must win, also when near misses
// ("#12a", "x#y", a dash between digits) come first, a candidate sits at a run's first or
// last place or just after the first 4 KB (which the forward walk reads alone), or the piece
// before cannot be read backwards cheaply ("[^#]*").
TEST(AutomatonDifferentialTest, SearchesOverKilobytesFindTheFirstCandidate) {
  const char* const words[] = {"the ",    "fix ", "#12a ", "see #", "#4711 ", "1-2 ",
                               "ab-12 ",  "x#y ", "\n",    "a#b ",  "#",      "  ",
                               "PROJ-9 ", "foo",  "#99x",  "x"};
  corpus::Random random(11);
  std::vector<std::string> texts;
  for (int i = 0; i < 10; ++i) {
    const size_t length = 4200 + random.below(2000);
    const bool sparse = i % 3 == 0;  // plain words only, and at most one target
    std::string text;
    while (text.size() < length) {
      const char* word = words[random.below(16)];
      if (sparse && std::strpbrk(word, "#-") != nullptr) continue;
      text += word;
    }
    if (sparse && i % 2 == 0) text.insert(random.below(text.size()), " #42 ");
    texts.push_back(text);
  }
  // Many places of "#" (and "x#") where the piece before holds and the rest does not, before
  // the one where both do: reading backwards from each costs too much, so the forward walk
  // decides.
  std::string misses;
  for (int i = 0; i < 150; ++i) misses += "x#y" + std::string(37, ' ');
  texts.push_back(misses + "#5 end x#y5");
  // Plain words with a few near misses of a number of two digits ("7", "123", "a12", "1-")
  // and at most one such number, after or between them: where the rest starts with a digit,
  // the places of digits are its candidates.
  const char* const nearMisses[] = {" 7 ", " 123 ", " a12 ", " 1-", " #5x ", " 9x"};
  for (int i = 0; i < 4; ++i) {
    std::string text;
    while (text.size() < 6000) {
      text += random.below(40) == 0 ? nearMisses[random.below(6)] : words[random.below(2)];
      if (i >= 2 && text.size() > 4500 && text.size() < 4504) text += " 42 ";
    }
    if (i % 2 == 1) text.insert(4096 + random.below(1500), " 42\n");
    texts.push_back(text);
  }
  // Texts of half a kilobyte to a few, where the candidates follow the places of a byte the
  // rest lists (a set's places are not sought there), the lengths on either side of where
  // that starts.
  for (size_t length : {511, 512, 513, 1500, 3000}) {
    std::string text;
    while (text.size() < length) text += words[random.below(16)];
    text.resize(length);
    texts.push_back(text);
  }
  // A candidate just after the first few kilobytes, which the forward walk reads alone,
  // with the byte before it on either side of that edge.
  for (size_t edge = 4088; edge < 4100; edge += 3)
    texts.push_back(std::string(edge, 'x') + " see 77 PROJ-1 end" + std::string(300, 'y'));
  const char* const expressions[] = {
      ".*\\s(#\\d+)\\b.*",
      ".*(?:^|\\s)(#\\d+)\\b.*",
      ".*?([A-Z]{2,}-\\d+).*",
      ".*\\b(\\w+-\\d+)\\b.*",
      "[^#]*#(\\d*)\\b.*",
      "[^#]*(#\\w+).*",
      "[^!]*(#\\d).*",
      "(?:.*\\s)?(#\\d*)(?:\\s.*)?",
      ".*?(#\\d+)\\s+(\\w+-\\d+).*",
      ".*?(\\d+)-(\\d+)\\b.*",
      ".*(a#b)$.*",
      // The rest reads no certain byte; the piece before does.
      ".*?see\\s*#?(\\d+).*",
      ".*\\bfix\\s+(\\w+)\\b.*",
      ".*?x#(\\w*).*",
      ".*[^a]#(\\d*)(\\w).*",
      "(?:.*\\s)?fi?x?\\s*([a-z]+)\\s.*",
      "[^!]*x#(\\w)\\d.*",
      // The rest reads no certain byte but starts with one of a few (it cannot be empty
      // there), or it can match the empty text at the end.
      ".*\\b(#\\d+|x\\d*)\\b.*",
      ".*\\s(P|#)\\w*(\\d)\\b.*",
      ".*\\s(#\\d*|)",
      // The rest starts with one of more than four bytes: sought at the places of that set
      // where the first 4 KB hold few of them (the sparse texts, the digits after the run of
      // "x"), else walked as before.
      ".*\\b(\\d{2})\\b.*",
      "(?:.*\\s)?(\\d+)-(\\d+).*",
      ".*?([0-9A-F]{2,})\\s.*",
      "[^#]*(\\d+)\\b.*",
      // The same where the piece before must be read back to the start, and for a later
      // group, on texts with near misses of a number before the first.
      "[^!]*\\b(\\d\\d)\\s.*",
      "(.*?)\\s(\\d+|#x)\\b.*",
  };
  Comparison c;
  for (const char* e : expressions) c.run(e, 0, texts);
  c.run(".*?([a-z]{2,}-\\d+).*", 1, texts);
  c.run(".*\\b([0-9]+[a-z]?)\\b.*", 1, texts);
  EXPECT_EQ(c.failures, 0);
  EXPECT_EQ(c.automaton, c.compared);
}

// On texts shorter than a few kilobytes the first group's start is sought from the places of
// a rare byte that every match of the piece before it reads (a lead), each read backwards:
// near misses of the lead's word, leads the rest cannot follow, a piece before that must be
// read back to the start, and texts so full of the lead's byte that the forward walk decides.
TEST(AutomatonDifferentialTest, ShortTextsSeekTheFirstGroupFromARareLead) {
  const char* const words[] = {"the ", "debug ", "bug ", "BUG\t", "bugbug 7", "b ",   "bu g ",
                               "7 ",   "msdn ",  "msd ", "MSDN",  "qz ",      "zip ", "zip 1234 ",
                               "j@ ",  "x",      "bb",   "ab12 ", "\n",       "zz9 "};
  corpus::Random random(25);
  std::vector<std::string> texts = {"", "bug", "bug 1", "debug 1 bug 2", "a msdn  x", "msdn"};
  for (int i = 0; i < 40; ++i) {
    const size_t length = 1 + random.below(i < 30 ? 120 : 700);
    std::string text;
    while (text.size() < length) text += words[random.below(20)];
    texts.push_back(text);
  }
  for (const char* lead : {"b", "m", "z", "j@"}) {
    std::string full;
    for (int i = 0; i < 150; ++i) full += lead;
    texts.push_back(full + " bug 42 msdn x zip 12345 j@k");
    texts.push_back(full);
  }
  const char* const expressions[] = {
      ".*?\\bbug[\\s]*(\\d+).*", ".*?msdn[\\s]*([^\\s]+).*", ".*?\\bzip\\s*(\\d{4,5})\\b.*",
      "[^!]*z(\\w+).*",          "(?:.*\\s)?j@(\\S*)",       "[a-z ]*bb(\\w).*",
      ".*?b(u*)(g).*",           ".*qz(\\s*)(.*)",
  };
  Comparison c;
  for (const char* e : expressions)
    for (int icase : {0, 1}) c.run(e, icase, texts);
  EXPECT_EQ(c.failures, 0);
  EXPECT_EQ(c.automaton, c.compared);
}

// Where the plain algorithm still completes on prose of a few kilobytes, the answers agree;
// the old general way was cut here.
TEST(AutomatonDifferentialTest, TwoWordsOnProseAsThePlainAlgorithm) {
  const std::string text = corpus::proseWithTargets(3500, corpus::Placement::MIDDLE);
  Comparison c;
  c.run("(.*) (.*)", 0, {text});
  c.run("([^,]*),([^,]*)", 0, {text});
  c.run("(.*)\\.(.*)", 1, {text});
  EXPECT_EQ(c.failures, 0);
  EXPECT_EQ(c.compared, 3);
  EXPECT_EQ(c.automaton, 3);
}

// Groups anywhere on texts of several thousand bytes: the passes keep their states only every
// few thousand places and recompute the other side block by block; the places of fixed tags
// fall on every side of a block's edge.
TEST(AutomatonDifferentialTest, GroupsAnywhereOnTextsLongerThanABlock) {
  static const char* const pieces[] = {"ab.", "a.", "b", "ba.", "x ", "a"};
  corpus::Random random(4096);
  std::vector<std::string> texts;
  for (size_t length : {4095, 4096, 4097, 8191, 8192, 8193, 9000, 12289}) {
    std::string text;
    while (text.size() < length) text += pieces[random.below(6)];
    text.resize(length);
    texts.push_back(text);
    texts.push_back(std::string(length - 2, 'a') + ".b");
  }
  Comparison c;
  for (int way = 0; way < 2; ++way) {
    std::unique_ptr<TwoPasses> twoPasses(way == 1 ? new TwoPasses : nullptr);
    for (const char* e : {"(?:(a)|(b)|[. x])*", "(?:(\\w)|(\\W))*", "((a)|b|[. x])*",
                          "(?:(a)|(b)|[. x])*?(?:(x)|\\.|b|a)", "(?:(a|x)|(b)|(\\.)| )*"})
      c.run(e, way, texts);
    // A search form: the plain algorithm walks every start, so on fewer texts.
    const std::vector<std::string> some(texts.begin(), texts.begin() + 6);
    for (const char* e : {".*(a(b)?\\.).*", ".*(x (a)?).*", ".*?(a\\.|(b)\\.|(\\.b)).*"})
      c.run(e, 0, some);
  }
  EXPECT_EQ(c.failures, 0);
  EXPECT_GT(c.compared, 150);
  EXPECT_EQ(c.automaton, c.compared);
}

// A later group's question starts its forward pass from a state kept by an earlier pass (the
// last one at or before the places fixed since) and skips the blocks that meet none of its
// edges; a least place's question stops where the backward pass dies. Texts of runs whose
// edges sit on every side of a block's edge, with groups whose places come in either order
// (the later group's place before the earlier's, in the first block, in the last), and groups
// that never take part: a state reused past a constraint, or a stop one place too early,
// changes a group.
TEST(AutomatonDifferentialTest, GroupsAnywhereFromKeptStates) {
  std::vector<std::string> texts;
  for (size_t edge : {4095, 4096, 4097, 8191, 8192, 8193}) {
    const std::string before = std::string(edge, 'a');
    texts.push_back(before + std::string(3000, 'b'));                  // b from the edge on
    texts.push_back(std::string(edge, 'b') + std::string(4100, 'a'));  // the last b at the edge
    texts.push_back("b" + before + "b" + std::string(5000, 'a'));      // a b in the first block
    texts.push_back(std::string(edge - 1, 'b') + "ca" + std::string(4200, 'b'));
    texts.push_back("a" + std::string(edge, 'x') + "y" + std::string(2000, 'c') + "b" +
                    std::string(3000, 'c') + "d");
    texts.push_back(before + "b" + before);
    texts.push_back(std::string(edge + 4096, 'a') + "baaa");
  }
  texts.push_back(std::string(12288, 'a'));
  texts.push_back(std::string(12288, 'b') + "a");
  texts.push_back("c" + std::string(12288, 'b'));
  Comparison c;
  for (int way = 0; way < 2; ++way) {
    std::unique_ptr<TwoPasses> twoPasses(way == 1 ? new TwoPasses : nullptr);
    for (const char* e :
         {"(?:(a)|(b))*", "(?:(b)|(a))*", "(?:(a)|(b)|(c))*", "((a)|(b)|(c))*", "(?:(x)|(a)|b|c)*",
          "((a)|(b)|c)*", "(?:(a)|(c)|b)*", "(?:(b)|(c)|a)*", "(?:(c)|(b)|a)*(a?)",
          "(ax*y(?:(b)|c)*)c*d", "(?:(a+)b)?(a+)", "(?:(a+)b)*(a+)"})
      c.run(e, 0, texts);
  }
  EXPECT_EQ(c.failures, 0);
  EXPECT_GT(c.compared, 900);
  EXPECT_EQ(c.automaton, c.compared);
}

// Expressions whose DFAs need more states than are kept: the states are dropped and made
// again on the way, and the answers stay those of the plain algorithm.
TEST(AutomatonDifferentialTest, DfasLargerThanTheirStateLimit) {
  corpus::Random random(42);
  std::vector<std::string> texts;
  for (int i = 0; i < 12; ++i) {
    std::string text;
    for (int j = 0; j < 600; ++j) text += random.below(2) ? 'a' : 'b';
    texts.push_back(text);
  }
  Comparison c;
  c.run("([ab]*a[ab]{12})(b*)", 0, texts);
  c.run("(.*)a[ab]{13}", 0, texts);
  c.run("[ab]*(a[ab]{12}b)[ab]*", 1, texts);
  // Groups inside groups and repeats: the tagged matcher's DFAs, both ways of answering.
  for (int way = 0; way < 2; ++way) {
    std::unique_ptr<TwoPasses> twoPasses(way == 1 ? new TwoPasses : nullptr);
    c.run("(([ab]*a[ab]{12})(b*))", 0, texts);
    c.run("(?:(a)|b)*a[ab]{13}", way, texts);
  }
  EXPECT_EQ(c.failures, 0);
  EXPECT_EQ(c.compared, 84);
  EXPECT_EQ(c.automaton, 84);
}

// Where the plain algorithm gives up (too many ways to try), the automaton still answers by
// the rule: group 1 starts first and is longest, the later groups are empty at the end.
TEST(AutomatonDifferentialTest, AnswersWhereThePlainAlgorithmGivesUp) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += (i % 3 == 0) ? 'a' : char('0' + i % 10);
  MatchResult reference;
  ASSERT_EQ(matchWholeReference(text.c_str(), ".*(.*)(.*)(.*).*", 0, reference),
            MatchOutcome::LIBRARY_ERROR);
  MatchResult m;
  ASSERT_EQ(matchWhole(text.c_str(), compilePattern(".*(.*)(.*)(.*).*", 0), m),
            MatchOutcome::MATCHED);
  EXPECT_EQ(describe(m), "matched [0,200] [0,200] [200,0] [200,0]");
  // Groups inside groups and repeats, where the library gives up too.
  const std::string tail = text + "x0";
  const struct {
    const char* expression;
    const char* expected;
  } nested[] = {
      {"(.*)*x", "no match"},
      {"(\\w+\\s?)*$", "matched [0,202] [0,202]"},
      {".*((.*)(.*)(.*)).*", "matched [0,202] [0,202] [0,202] [202,0] [202,0]"},
  };
  for (const auto& k : nested) {
    SCOPED_TRACE(k.expression);
    ASSERT_EQ(matchWholeReference(tail.c_str(), k.expression, 0, reference),
              MatchOutcome::LIBRARY_ERROR);
    matchWhole(tail.c_str(), compilePattern(k.expression, 0), m);
    EXPECT_EQ(lastMatchStats().path, MatchPath::AUTOMATON);
    EXPECT_EQ(describe(m), k.expected);
  }
}

// No length cliff: on a 5 MB text that starts with the targets, the lead searches and the
// presets find them, and a match that needs the whole text is found at its end.
TEST(AutomatonDifferentialTest, LongTextsAreDecidedNotCut) {
  std::string text = "see ABC-99 at http://example.org/a?b=1 now " + corpus::prose(5 << 20);
  struct Case {
    const char* expression;
    int icase;
    int start;
    int length;
  } cases[] = {
      {".*?([A-Z]+-\\d+).*", 0, 4, 6},
      {g_presets[9].match, 1, 14, 24},  // Extract URL
      {".*?\\s([A-Z]{3}-\\d+)\\s.*", 0, 4, 6},
      {".*\\b([A-Z]+-\\d+)\\b.*", 0, 4, 6},       // word boundaries
      {"^.*?\\b(http://\\S+)\\s.*$", 1, 14, 24},  // anchors at both ends
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expression);
    MatchResult m;
    CompiledPattern pattern = compilePattern(k.expression, k.icase);
    ASSERT_EQ(matchWhole(text.c_str(), text.size(), pattern, m), MatchOutcome::MATCHED);
    EXPECT_EQ(lastMatchStats().path, MatchPath::AUTOMATON);
    EXPECT_FALSE(lastMatchStats().cut);
    ASSERT_EQ(m.groupCount(), 1);
    EXPECT_EQ(m.groups[1].start, k.start);
    EXPECT_EQ(m.groups[1].length, k.length);
  }
  MatchResult m;
  ASSERT_EQ(matchWhole(text.c_str(), text.size(), compilePattern("(.*) (.*)", 0), m),
            MatchOutcome::MATCHED);
  size_t lastSpace = text.rfind(' ');
  EXPECT_EQ(m.groups[1].length, int(lastSpace));
  EXPECT_EQ(m.groups[2].start, int(lastSpace + 1));
  text += "!";
  EXPECT_EQ(matchWhole(text.c_str(), text.size(), compilePattern("(.*\\w)", 0), m),
            MatchOutcome::NO_MATCH);
  EXPECT_FALSE(lastMatchStats().cut);
}

// Groups inside repeats, alternatives and groups on megabytes that match: decided, not cut.
TEST(AutomatonDifferentialTest, GroupsAnywhereOnLongTextsAreDecidedNotCut) {
  const size_t n = size_t(3) << 20;
  std::string labels;  // "ab.ab.ab. ... ab.com"
  while (labels.size() < n) labels += "ab.";
  labels += "com";
  const std::string digits = std::string(n, '1') + "-" + std::string(n, '2');
  std::string letters;
  while (letters.size() < n) letters += "ab";
  std::string words = "see http://a.example.org/x first " + corpus::prose(n);
  words += " end";
  const std::string run = std::string(100000, 'a') + "c";
  const struct {
    const std::string& text;
    const char* expression;
    const char* expected;
  } cases[] = {
      {labels, "(\\w+\\.)+\\w+", "[3145725,3]"},
      {labels, "(?:(\\w+)\\.)+(\\w+)", "[3145725,2] [3145728,3]"},
      {digits, "(?:(\\d+)-)?(\\d+)", "[0,3145728] [3145729,3145728]"},
      {letters, "((a)|b)*", "[3145727,1] [3145726,1]"},
      {words, ".*?(https?://((\\w+)\\.)+\\w+)\\S*\\s.*", "[4,20] [13,8] [13,7]"},
      {words, "(?:(\\S+)\\s+)*(\\S+)", nullptr},  // the last two words
      {run, "(?:(a)|[ab])*c", "[0,1]"},           // a check of the rest as long as the text
  };
  for (int way = 0; way < 2; ++way) {
    std::unique_ptr<TwoPasses> twoPasses(way == 1 ? new TwoPasses : nullptr);
    for (const auto& k : cases) {
      SCOPED_TRACE(k.expression);
      SCOPED_TRACE(way);
      MatchResult m;
      CompiledPattern pattern = compilePattern(k.expression, 0);
      ASSERT_EQ(matchWhole(k.text.c_str(), k.text.size(), pattern, m), MatchOutcome::MATCHED);
      EXPECT_EQ(lastMatchStats().path, MatchPath::AUTOMATON);
      EXPECT_FALSE(lastMatchStats().cut);
      std::string groups;
      for (int g = 1; g <= m.groupCount(); ++g)
        groups += (g > 1 ? " [" : "[") + std::to_string(m.groups[size_t(g)].start) + "," +
                  std::to_string(m.groups[size_t(g)].length) + "]";
      if (k.expected != nullptr) {
        EXPECT_EQ(groups, k.expected);
      } else {
        const char* space = " \t\r\n\f\v";
        size_t last = k.text.find_last_of(space) + 1;  // the last word
        size_t end = k.text.find_last_not_of(space, last - 1) + 1;
        size_t start = k.text.find_last_of(space, end - 1) + 1;  // the word before it
        EXPECT_EQ(groups, "[" + std::to_string(start) + "," + std::to_string(end - start) + "] [" +
                              std::to_string(last) + "," + std::to_string(k.text.size() - last) +
                              "]");
      }
    }
  }
}

// Anchors, escapes, named groups and inline options on a 5 MB log whose lines end in "\n" or
// "\r\n": each expression is decided by the automaton, not cut, with the groups of the rule.
TEST(AutomatonDifferentialTest, LongMultiLineTextsAreDecidedNotCut) {
  std::string text;
  for (int i = 0; text.size() < (5u << 20); ++i)
    text += std::string("12:00:0") + char('0' + i % 10) + " INFO served #" +
            std::to_string(i % 1000) + " in 5 ms" + (i % 3 ? "\n" : "\r\n");
  const size_t subject = text.size();
  text += "Subject: Build 4711 failed\r\n";
  const size_t error = text.size();
  text += "ERROR [disk] full\n  last line  ";
  struct Case {
    const char* expression;
    int icase;
    int start;
    int length;
  } cases[] = {
      // Line anchors; the dot takes line ends too, so the longest group runs to the last "$".
      {".*^Subject: (.*)$.*", 0, int(subject + 9), int(text.size() - subject - 9)},
      {"(?s).*^Subject: (?-s)(.*)$(?s).*", 0, int(subject + 9), 17},
      {".*^(?i:subject):\\h*(\\S+ \\d+).*", 0, int(subject + 9), 10},        // option group
      {".*(?:^|\\s)(#\\d+)\\s+in.*", 0, 21, 2},                              // "^" or a space
      {".*?\\<(ERROR)\\>.*", 1, int(error), 5},                              // word start and end
      {".*?\\x{5B}(?<what>\\w+)\\Q]\\E\\x20full$.*", 0, int(error + 7), 4},  // escapes, named
      {"\\A(?s:.*)^\\s*(\\S+ \\S+)\\s*\\z", 0, int(text.size() - 11), 9},    // the last line
      {"(?-s).*?(\\d+ ms)$(?s).*", 0, 27, 4},  // "(?-s)": the first line's end
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.expression);
    MatchResult m;
    CompiledPattern pattern = compilePattern(k.expression, k.icase);
    ASSERT_EQ(matchWhole(text.c_str(), text.size(), pattern, m), MatchOutcome::MATCHED);
    EXPECT_EQ(lastMatchStats().path, MatchPath::AUTOMATON);
    EXPECT_FALSE(lastMatchStats().cut);
    ASSERT_GE(m.groupCount(), 1);
    EXPECT_EQ(m.groups[1].start, k.start);
    EXPECT_EQ(m.groups[1].length, k.length);
  }
  // Whole-text forms that do not match: decided, not cut.
  // (The last two need a byte the text lacks: "=", "@".)
  for (const char* e : {"^\\s*(\\S+)\\s*$", "(?-s)(.*)", "(.*)^Subject: \\d+$(.*)",
                        ".*?\\bid\\x3d(\\d+).*", "\\w+@\\S+\\s.*"}) {
    SCOPED_TRACE(e);
    MatchResult m;
    EXPECT_EQ(matchWhole(text.c_str(), text.size(), compilePattern(e, 0), m),
              MatchOutcome::NO_MATCH);
    EXPECT_EQ(lastMatchStats().path, MatchPath::AUTOMATON);
    EXPECT_FALSE(lastMatchStats().cut);
  }
}

// A walk that goes far without a match asks once whether the text holds a byte (or a byte of
// a set: any digit) that every match reads. Without one there is no match; with one far
// behind the place where it asked, the match is still found.
TEST(AutomatonDifferentialTest, AFarWalkAsksForTheBytesEveryMatchReads) {
  const std::string prose = corpus::prose(1 << 20);  // no digit, no "="
  struct Case {
    const char* expression;
    const char* tail;
    int length;  // group 1's length in the tail, 0: no match
  } cases[] = {
      {".*\\b(\\d{5})\\b.*", "", 0},
      {".*\\b(\\d{5})\\b.*", " 12345 end", 5},
      {".*?\\bid\\x3d(\\d+).*", "", 0},
      {".*?\\bid\\x3d(\\d+).*", " id=42", 2},
      {"(?:\\w|\\s|[.,])*(\\d)", "7", 1},
      {"(?:;|\\w|\\s|[.,])*(\\d)", "7", 1},  // ";" is absent, and no match needs it
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.expression) + " + '" + k.tail + "'");
    const std::string text = prose + k.tail;
    MatchResult m;
    MatchOutcome outcome =
        matchWhole(text.c_str(), text.size(), compilePattern(k.expression, 0), m);
    EXPECT_EQ(lastMatchStats().path, MatchPath::AUTOMATON);
    EXPECT_FALSE(lastMatchStats().cut);
    if (k.length == 0) {
      EXPECT_EQ(outcome, MatchOutcome::NO_MATCH);
    } else {
      ASSERT_EQ(outcome, MatchOutcome::MATCHED);
      EXPECT_EQ(m.groups[1].length, k.length);
      EXPECT_EQ(m.groups[1].start, int(text.size() - k.length - (k.tail[1] == '1' ? 4 : 0)));
    }
  }
}

}  // namespace

// Bodies that can read nothing through "\\b" or "\\B", and case options, inside repeats and
// optional groups, with their groups at the top level and anywhere, icase both ways and both
// ways of answering: the library ends a repeat after an iteration that read nothing (so
// "(?:\\b|a){2}b" does not match "ab"), and its reading of an option inside a repeat is its
// own (the matcher leaves those to the library's walk). A cut where the plain algorithm
// answers counts as a difference.
TEST(AutomatonDifferentialTest, RepeatsOfBodiesThatReadNothingOrChangeTheCase) {
  const char* const cases[][2] = {
      {"(?:\\b|a){2}b", "ab"},
      {"x(?:\\B|a){2}", "xa"},
      {"(?:\\b|a){3}b", "aab"},
      {"(?:\\b|.){3}", "A."},
      {".(?:&|\\b){2}", "a&"},
      {"((?:\\b|d){2}).{0,2}", "da"},
      {"((?:\\b.{0,1}){2})b*", "bb"},
      {"(\\b|a){2}b", "ab"},
      {"(?i:b?)+C", "C"},
      {"(?-i:b?)+c", "C"},
      {"(?:(?i)b?)+C", "C"},
      {"x(?i:bc?)?C", "xbC"},
      {"(?i:a.?){0,1}BbA", "ABbA"},
      {"(a)?(?i:a?)+C", "aC"},
  };
  Comparison c;
  for (const auto& k : cases) {
    for (int icase : {0, 1}) {
      c.run(k[0], icase, {k[1], std::string(k[1]) + "b", std::string("a") + k[1]});
      TwoPasses twoPasses;
      c.run(k[0], icase, {k[1]});
    }
  }
  static const char alphabet[] = "aabbcABC .&";
  corpus::Random random(25);
  std::vector<std::string> texts = {"", "a", "b", "ab", "aa", "C", "aC", "bC", "ABbA", "a&", "b b"};
  while (texts.size() < 40) {
    std::string text;
    for (size_t i = random.below(8); i > 0; --i)
      text += alphabet[random.below(sizeof alphabet - 1)];
    texts.push_back(text);
  }
  for (bool groupsAnywhere : {false, true}) {
    ExpressionGenerator generator(groupsAnywhere ? 2025 : 2026, groupsAnywhere, true);
    for (int i = 0; i < 160; ++i) {
      const std::string e = generator.top();
      c.run(e, i % 2, texts);
      if (i % 3 == 0) {
        TwoPasses twoPasses;
        c.run(e, 1 - i % 2, texts);
      }
    }
  }
  EXPECT_EQ(c.failures, 0);
  EXPECT_GT(c.compared, 8000);
}

// Long counted repeats written out make DFA states of a node per copy; an expression that is
// also of the runs form keeps it, and a call whose states cost more than the build budget to
// make is answered by it, and every later call too. Both must give the plain algorithm's
// answer: with the budget at its default, and so small that the runs form takes over at the
// first state or in the middle of a pass (the first text of each expression; its later texts
// find the runs form chosen). The forms: counted repeats of one class, of a body that can read
// nothing, of alternatives of single bytes (one atom), lazy and greedy, in groups, beside
// pieces the runs form does not take (\b: the DFAs alone decide).
TEST(AutomatonDifferentialTest, LongCountedRepeatsAsRunsWhenTheirStatesCostTooMuch) {
  struct Case {
    std::string match;
    int icase;
    std::vector<std::string> texts;
  };
  std::vector<Case> cases = {
      {"((?:.{0,1}){1,1000}).{1000,}?b{1}?", 1, {std::string(1001, 'a') + "b"}},
      {"((?:.{0,1}){1,1000})(0{1000,}?0)\\D",
       0,
       {std::string(1002, '0') + "x", std::string(1002, '0')}},
      {"(?:\\w|\\s){0,100}(\\S{1,50})", 0, {std::string(60, 'a') + " " + std::string(30, 'b')}},
  };
  static const char alphabet[] = "aaaabbb00 x";
  corpus::Random random(33);
  std::vector<std::string> texts = {"", "a", "0", std::string(40, 'a'), std::string(45, '0') + "b"};
  while (texts.size() < 11) {
    std::string text;
    for (size_t i = 16 + random.below(48); i > 0; --i)
      text += alphabet[random.below(sizeof alphabet - 1)];
    texts.push_back(text);
  }
  for (bool groupsAnywhere : {false, true}) {
    ExpressionGenerator generator(groupsAnywhere ? 34 : 35, groupsAnywhere, false, true);
    for (int i = 0; i < 40; ++i) cases.push_back({generator.top(), i % 2, texts});
  }
  int compared = 0;
  int failures = 0;
  for (const Case& k : cases) {
    std::vector<MatchResult> expected(k.texts.size());
    for (size_t t = 0; t < k.texts.size(); ++t)
      matchWholeReference(k.texts[t].c_str(), k.match.c_str(), k.icase, expected[t]);
    // A fresh program for each budget: its first text takes the way the budget says.
    for (long long budget : {0LL, 1LL, 300LL}) {
      const long long old = automaton::setBuildBudget(budget);
      clearPatternCache();
      CompiledPattern pattern = compilePattern(k.match.c_str(), k.icase);
      for (size_t t = 0; t < k.texts.size() && pattern.ok(); ++t) {
        if (expected[t].outcome == MatchOutcome::LIBRARY_ERROR) continue;
        MatchResult actual;
        matchWhole(k.texts[t].c_str(), k.texts[t].size(), pattern, actual);
        ++compared;
        if (describe(actual) != describe(expected[t]) && ++failures <= 40)
          ADD_FAILURE() << "expression '" << shown(k.match) << "' icase " << k.icase << " budget "
                        << budget << " on '" << shown(k.texts[t]) << "': expected "
                        << describe(expected[t]) << ", got " << describe(actual);
      }
      automaton::setBuildBudget(old);
    }
  }
  clearPatternCache();
  EXPECT_EQ(failures, 0);
  EXPECT_GT(compared, 2300);
}

// A piece before a group whose state is that of the last byte read alone (".*\b": the side
// of that byte) lets the walk skip, after its first kilobytes, every place whose pair of bytes
// around it cannot start the group there; the candidates found must be the walk's own. Texts
// of a few kilobytes (base64 and prose) with the group's words before and after that point,
// at the very end, twice, inside a longer word, after a byte that ends the piece ("#", a
// capital), near misses of their first three bytes ("abe" for "abd"), and nowhere.
TEST(AutomatonDifferentialTest, APieceThatKeepsOnlyItsLastByteSkipsPlacesThatCannotStart) {
  // The words start with more than four bytes (with fewer, the places of those bytes are
  // sought instead).
  const char* const expressions[] = {
      ".*\\b(ab|cd|ef|gh|xyz)\\b.*",
      ".*?\\b(ab|cd|ef|gh|xyz)\\b(.*)",
      "[^#]*\\b(ab|cd|ef|gh|xyz)\\b(.*)",
      ".*\\B(ab|cd|ef|gh|xyz)(.*)",
      ".*[^a-z](ab|abc|cd|ef|gh|xyz)(\\d*)",
      "[a-z0-9+/\\r\\n ]*\\b(cd|ab|ef|gh|xyz)\\b.*",
      ".*\\b(\\w+)x",
      ".*\\b(ab|cd|ef|gh|xyz)",
      ".*\\b(\\d*)",  // at the end of a text that ends in a letter: empty, at the end
      // Words that share their first two bytes, shorter and longer than three.
      ".*\\b(abc|abd|abx|cd|efgh|gh)\\b(.*)",
      // A rest that starts with an edge: its beginnings depend on the byte before.
      "[^#]*(\\Bcd\\b|\\bab\\b|\\Bef|gh\\b|xyz)(.*)",
  };
  const std::string base = corpus::pathological(corpus::Pathological::BASE64, 6000, 11);
  const std::string prose = corpus::prose(6000);
  std::vector<std::string> texts = {base,          prose,         base + "/ab",  base + "ab",
                                    prose + " cd", base + "/abd", prose + " gh", base + "+abx+"};
  for (size_t at : {size_t(100), size_t(4090), size_t(4096), size_t(4100), size_t(5000)}) {
    texts.push_back(base.substr(0, at) + "+ab+" + base.substr(at));
    texts.push_back(base.substr(0, at) + "+abc+cd " + base.substr(at));
    texts.push_back(base.substr(0, at) + "xyzab+#+cd/" + base.substr(at));
    texts.push_back(prose.substr(0, at) + " Ab cd 12x " + prose.substr(at));
    texts.push_back(prose.substr(0, at) + " abe abcd efg abd, " + prose.substr(at));
  }
  // Words that begin as the group's words do and then differ, a few bytes apart: after the
  // first checks the walk also asks for the three bytes from each place.
  std::string nearMisses;
  while (nearMisses.size() < 5500) nearMisses += "abz cdy efx ghw xyq Abz-cDy ";
  texts.push_back(nearMisses);
  texts.push_back(nearMisses + "gh");
  texts.push_back(nearMisses.substr(0, 4500) + " cd " + nearMisses.substr(4500));
  texts.push_back(nearMisses.substr(0, 5003) + "#xyz abc " + nearMisses.substr(5003));
  Comparison c;
  for (const char* e : expressions)
    for (int icase : {0, 1}) c.run(e, icase, texts);
  EXPECT_EQ(c.failures, 0);
  EXPECT_GT(c.compared, 300);
}

// On a long text, a group whose rest can begin only near the end ("(?:.*\\s)?(\\S+)", the last
// word) is found by reading the rest backwards from the end and the piece before it backwards
// from each candidate. The same expression with "(?:x?){0}" after it (it matches the empty
// text, and takes it to the tagged strategy) is decided the other way: both must agree (the
// plain algorithm is cut on most of these texts; the shorter ones of the other tests hold the
// tagged strategy to it). Texts: the candidates at the edges of the
// 4 KB the backward read may take, pieces before the group that fail there or must be read
// far back, assertions at the group's edge, and no candidate at all.
TEST(AutomatonDifferentialTest, GroupsNearTheEndOfALongTextAreFoundFromTheEnd) {
  const char* const expressions[] = {
      "(?:.*\\s)?(\\S+)",
      "(?:.*\\s)?(\\S+)\\s*",
      ".*\\b(\\w+)\\W*",
      "(?:.*,)?([^,]*)",
      "[a-z ]*(\\S+)",
      "(.*\\s)?(\\S+)",
      "(?:.*\\s)?(\\d+|x\\S*)",
      // Rests that can start at every place from some place down: the forward walk decides.
      "(?:.*\\s)?(.*\\S)",
      ".*?\\s(.*)",
  };
  const std::string body = corpus::prose(70000);
  std::vector<std::string> texts;
  for (const char* tail : {" last", " last ", "", " 4711", " x", ",a,b", ",", " a"})
    texts.push_back(body + tail);
  texts.push_back(body + " " + std::string(4095, 'w'));  // the rest just within the 4 KB
  texts.push_back(body + " " + std::string(4097, 'w'));  // just beyond
  texts.push_back(std::string(70000, 'w'));              // no space: from the start
  texts.push_back(std::string(70000, 'a') + " b");       // "[a-z ]*" read back to the start
  texts.push_back(std::string(70000, 'A') + " b");       // fails at once
  for (const char* e : expressions) {
    for (int icase : {0, 1}) {
      for (const std::string& text : texts) {
        MatchResult fromTheEnd;
        MatchResult tagged;
        matchWhole(text.c_str(), compilePattern(e, icase), fromTheEnd);
        matchWhole(text.c_str(), compilePattern((std::string(e) + "(?:x?){0}").c_str(), icase),
                   tagged);
        EXPECT_EQ(describe(fromTheEnd), describe(tagged))
            << e << " icase " << icase << " on " << shown(text);
        EXPECT_EQ(lastMatchStats().path, MatchPath::AUTOMATON);
      }
    }
  }
}

// The passes over a long text read two, four or eight bytes a step (as many as the classes of
// one fit in eight bits) and cross a run of bytes that keeps a state by a scan; with
// setWideSteps(false) they step byte by byte. Both ways must give the plain algorithm's
// answer: expressions of two to six byte classes, with word edges and line ends (where the
// tags met inside a run depend on the side of its bytes), groups whose places fall inside long
// runs, on texts of runs of the expression's own pieces (so that most match and the passes
// read them whole): texts up to 800 bytes against the plain algorithm (on longer ones it
// gives up on half of these), texts of several blocks against the byte-by-byte passes.
TEST(AutomatonDifferentialTest, PassesThatReadSeveralBytesAStepAsByteByByte) {
  struct ByteByByte {
    bool old = automaton::setWideSteps(false);
    ~ByteByByte() { automaton::setWideSteps(old); }
  };
  const char* const between = "BETWEEN";  // a tail: "b", 300 "a", "c"
  const std::string xs(100, 'x');
  const struct {
    const char* expression;
    const char* head;
    std::vector<std::string> pieces;
    const char* tail;
  } cases[] = {
      {"(?:(a+)|b)*", "", {"a", "b"}, ""},
      {"(?:(\\w+)\\s?)+", "", {"a", "b1", " a"}, ""},
      {"(.*a){3}", "", {"a", "b", " ", "x"}, "a"},
      {"(?:(\\S+)\\s+)*(\\S+)", "", {"a", "b", " ", "\n", "1"}, "b"},
      {"(?:(\\d+)-)?(\\d+)", "", {"1", "2", "1-2"}, ""},
      {"(?:.*?\\b(a+)\\b)*.*", "", {"a", "b", " ", "-"}, ""},
      {"(\\w+\\s?)+$", "", {"a", "1", " a"}, "b"},
      {"(?:(b)|a|\\s|1|-)*", "", {"a", "b", " ", "1", "-", "\n"}, ""},
      {"((?:ab|ba|a)+)(b*)", "", {"a", "ab", "ba"}, "b"},
      {"(?:(\\w)|\\W)*\\b", "", {"a", "b", " ", "-", "1"}, "a"},
      {"(?:(\\w+)|\\W)*?$\\n?([^\\n]*)", "", {"a", " ", "\n", "b"}, ""},
      {"(?:(x)|[a-d 1-])*?(-?)", "", {"a", "b", " ", "1", "-", "x", "c"}, ""},
      // Every group at the top level: the backward pass of the rests, two or four bytes a
      // step; the last target near the end, only at the start, or only at the end.
      {"(.*)(ab|ba)(.*)", "", {"a", "b", "x", " ", "c", "d", "e"}, ""},
      {"(.*)(ab|ba)(.*)", "ba", {"a", "x", " ", "c", "d", "e"}, ""},
      {"(.*)(ab|ba)(.*)", "", {"a", "x", " ", "c", "d", "e"}, "ab"},  // a rest from everywhere
      {"(.*x)(.*)(ab|ba)(.*)", "", {"a", "x", " ", "c", "xa", "d"}, "ab"},   // read at the last x
      {"(x*)(.*)(ab|ba)(.*)", xs.c_str(), {"a", "x", " ", "c", "d"}, "ab"},  // read after the x
      {"(.*)\\b(ab|b)\\b(.*)", "", {"a", "b", "x", " ", "-"}, ""},
      {"(.*)\\b(ab|b)\\b(.*)", "b ", {"a", "x", " ", "-"}, ""},
      {"(a*)(.*)(x+)(\\S*)", "", {"a", "x", "b", " "}, "x"},
      // A run crossed one byte too far changes the outcome: the "b" between two runs.
      {"(?:(x+)|a)*b(?:(c)|a)*", "", {"a", "x"}, between},
  };
  corpus::Random random(2027);
  Comparison c;
  int compared = 0;
  int matched = 0;
  for (const auto& k : cases) {
    const std::string tail = k.tail == between ? "b" + std::string(300, 'a') + "c" : k.tail;
    auto textOf = [&](size_t length) {
      std::string text = k.head;
      while (text.size() < length) {
        // Runs of one piece, most short, some long (on the long texts across a block's edge).
        const size_t longest = length < 4096 ? 400 : 5000;
        const size_t runs = random.below(6) == 0 ? 1 + random.below(longest) : 1 + random.below(12);
        const std::string& piece = k.pieces[random.below(k.pieces.size())];
        for (size_t i = 0; i < runs && text.size() < length; ++i) text += piece;
      }
      return text + tail;
    };
    std::vector<std::string> small = {textOf(1), textOf(40), textOf(300), textOf(800)};
    small.push_back(k.head + std::string(700, k.pieces[0][0]) + tail);
    for (int way = 0; way < 4; ++way) {
      std::unique_ptr<TwoPasses> twoPasses(way % 2 == 1 ? new TwoPasses : nullptr);
      std::unique_ptr<ByteByByte> byteByByte(way >= 2 ? new ByteByByte : nullptr);
      c.run(k.expression, 0, small);
    }
    std::vector<std::string> large = {textOf(30000), textOf(70001),
                                      std::string(20000, k.pieces[1][0]) + small.back()};
    // Texts of a few blocks, where the place a later question reads falls anywhere in a span.
    for (size_t length = 5000; length < 9000; length += 501) large.push_back(textOf(length));
    CompiledPattern pattern = compilePattern(k.expression, 0);
    for (const std::string& text : large) {
      for (int way = 0; way < 2; ++way) {
        std::unique_ptr<TwoPasses> twoPasses(way == 1 ? new TwoPasses : nullptr);
        MatchResult wide;
        MatchResult byteByByte;
        matchWhole(text.c_str(), text.size(), pattern, wide);
        {
          ByteByByte plain;
          matchWhole(text.c_str(), text.size(), pattern, byteByByte);
        }
        EXPECT_EQ(describe(wide), describe(byteByByte)) << k.expression << " on " << shown(text);
        EXPECT_FALSE(lastMatchStats().cut);
        ++compared;
        matched += wide.matched();
      }
    }
  }
  EXPECT_EQ(c.failures, 0);
  EXPECT_EQ(c.automaton, c.compared);
  EXPECT_GT(c.compared, 250);
  EXPECT_EQ(compared, 462);
  EXPECT_GT(matched, 320);
}

namespace {

// A counted repeat seen on texts of its tokens, about `bytes` of them between a lead and a tail.
struct TokenCase {
  const char* match;
  int icase;
  std::vector<std::string> tokens;
  size_t bytes;
  const char* lead;
  const char* tail;
};

// With mixCase, each token is spelled in the other case at random.
std::string tokenText(corpus::Random& random, const std::vector<std::string>& tokens, size_t n,
                      const std::string& lead, const std::string& tail, bool mixCase = false) {
  std::string text = lead;
  while (text.size() < n) {
    std::string token = tokens[random.below(tokens.size())];
    if (mixCase && random.below(2) == 0)
      for (char& c : token) c = char(c ^ (std::isalpha(static_cast<unsigned char>(c)) ? 32 : 0));
    text += token;
  }
  return text + tail;
}

// Each seen case on two texts; then `count` expressions made by `make` (icase every other one),
// each on a text of about each of `sizes(i)` bytes of its tokens with a lead and a tail.
void compareTokenTexts(Comparison& c, corpus::Random& random, const std::vector<TokenCase>& seen,
                       int count, const std::function<std::string(std::vector<std::string>&)>& make,
                       const std::function<std::vector<size_t>(int)>& sizes,
                       const std::vector<std::string>& leads,
                       const std::vector<std::string>& tails) {
  for (const TokenCase& k : seen) {
    std::vector<std::string> texts;
    for (int i = 0; i < 2; ++i)
      texts.push_back(tokenText(random, k.tokens, k.bytes + random.below(20), k.lead, k.tail));
    c.run(k.match, k.icase, texts);
  }
  std::vector<std::string> tokens;
  for (int i = 0; i < count; ++i) {
    const std::string e = make(tokens);
    std::vector<std::string> texts;
    for (size_t n : sizes(i))
      texts.push_back(tokenText(random, tokens, n + random.below(30),
                                leads[random.below(leads.size())],
                                tails[random.below(tails.size())]));
    c.run(e, i % 2, texts);
  }
}

}  // namespace

// Counted repeats of short alternations and sequences too large to write out within the usual
// limit (the cases seen cut and the generator's family, groups around, inside and outside,
// lazy and greedy, icase both ways), on texts of their bodies' tokens of a few kilobytes where
// the plain algorithm answers: the matcher writes them out further and decides, and where its
// metered work runs out the library's way still answers. A cut where the plain algorithm
// answers counts as a difference.
TEST(AutomatonDifferentialTest, CountedRepeatsInTheThousandsAreDecidedNotCut) {
  corpus::Random random(4);
  // Texts of tokens in their other case too with icase.
  const TokenCase seen[] = {
      {".*((?:xx|y){2000,6000}(?:zx)*).*", 0, {"xx", "y"}, 600, "", ""},
      {".*((?:xx|y){1,6000}(?:zx)*).*", 0, {"xx", "y"}, 600, "", "zx"},
      {".*?((?:aB|b){2000,6000}a\\S).*", 0, {"aB", "b"}, 600, "z", "ax"},
      {".*?\\r((?:bb|\\r){2000,6000}a).*", 0, {"bb", "\r"}, 1000, "z\r", "ab"},
      {".*?\\r((?:bb|\\r){200,6000}a).*", 0, {"bb", "\r"}, 1000, "z\r", "ab"},
      {".*((?:Ba|a){1,25000}b)", 1, {"ba", "a"}, 300, "", "b"},
      {"((?:(a|ab){200,300}?){1,4})", 0, {"a", "ab"}, 600, "", ""},
      {".*((?:=v|k){2000,6000}&=[=[:blank:]&]{3,7})", 1, {"=V", "k"}, 1000, "", "&= = &"},
      {".*((?:=v|k){200,6000}&=[=[:blank:]&]{3,7})", 1, {"=V", "k"}, 1000, "", "&= = &"},
      // A repeated group that may take no iteration, inside a repeat of its own.
      {"x((?:(a|ab){0,300}b?){1,4})", 0, {"a", "ab"}, 20, "x", ""},
      {"x((?:(a|ab){0,300}b?){1,4})", 0, {"a", "ab", "bb"}, 100, "x", ""},
      // A repeated group that may take no iteration; groups inside a repeated sequence, and
      // a group inside a repeated group; a body that can read nothing.
      {"(.*?)(?:(x)(?:y|yy)){1,6000}", 0, {"xy", "xyy"}, 1000, "", ""},
      {".*(((x)(?:y|yy)){1,6000}(?:zx)*).*", 0, {"xy", "xyy"}, 600, "", "zx"},
      {"(?:(a)b){300,3000}", 0, {"ab"}, 600, "", ""},
      {".*((?:(x)x|y){2000,6000}(?:zx)*).*", 0, {"xx", "y"}, 600, "", ""},
      {".*?\\r(((?:bb|\\r)b){0,6000}a).*", 0, {"bbb", "\rb"}, 1000, "z\r", "ab"},
      {".*((?:xx|y?){2000,6000}(?:zx)*).*", 0, {"xx", "y"}, 600, "", ""},
  };
  Comparison c;
  for (const auto& k : seen) {
    std::vector<std::string> texts;
    for (int i = 0; i < 2; ++i)
      texts.push_back(
          tokenText(random, k.tokens, k.bytes + random.below(20), k.lead, k.tail, k.icase));
    c.run(k.match, k.icase, texts);
  }
  // Where the library's walk ran out on a repeated group that may take no iteration (one text:
  // its states grow with the place, the dearest case here).
  c.run("(.*?)(ba|=v){0,6000}", 0, {tokenText(random, {"ba", "=v"}, 1300, "", "")});
  // A repeated group whose earlier iterations are written as plain ones: exactly the least
  // and the most iterations, one fewer and one more, and outer iterations without any.
  const std::string a200(200, 'a');
  const std::string a3000(3000, 'a');
  c.run("((?:(a|ab){200,300}?){1,4})", 0, {a200, a200.substr(1), a200 + "b", "b" + a200});
  c.run("(ab|a){3000,6000}", 1, {a3000, a3000.substr(1), a3000 + "B", "b" + a3000});
  c.run("x((?:(a|ab){0,300}b?){1,4})", 0,
        {"x", "xb", "xbbbb", "xbbbbb", "xabb", "xaabbb", "xbab", "xabbab", "xa" + a200});
  // The same with groups inside the repeated body, and with none of its iterations.
  std::string xy299;
  for (int i = 0; i < 299; ++i) xy299 += i % 7 == 3 ? "xyy" : "xy";
  c.run("((x)(y|yy)){300,6000}", 0,
        {xy299 + "xy", xy299, xy299 + "xyy", xy299 + "xyx", "xyy" + xy299 + "xy"});
  c.run("(?:(x)(y|yy)){300,6000}", 1, {xy299 + "XY", xy299, "xyy" + xy299});
  c.run("z((x)(y|yy)){0,3000}(.*)", 0,
        {"z", "zxy", "zxyyxy", "zx", "zxyq", "z" + xy299 + xy299 + xy299});
  c.run("(.*?)((x)(y|yy)){0,3000}", 0, {"", "xy", "qxyy", "xyq", "qxyxyy", xy299});
  // A group that only some iterations enter keeps the last of those, not the last iteration.
  std::string xyOrY;
  for (int i = 0; i < 300; ++i) xyOrY += i % 5 == 0 ? "xy" : "y";
  c.run("(?:(x)y|y){300,6000}", 0, {xyOrY, xyOrY + "xy", xyOrY.substr(2), "xy" + xyOrY});
  ExpressionGenerator generator(4711);
  std::vector<std::string> tokens;
  for (int i = 0; i < 40; ++i) {
    const std::string e = generator.countedInThousands(tokens);
    const int icase = i % 2;
    std::vector<std::string> texts;
    for (size_t n = 400; n <= 700; n += 100) {
      const char* const leads[] = {"", "x", "z\r", "\r", "z"};
      const char* const tails[] = {"", "b", "ax", "zx", "&= &", "bb"};
      texts.push_back(tokenText(random, tokens, n + random.below(30), leads[random.below(5)],
                                tails[random.below(6)], icase));
    }
    c.run(e, icase, texts);
  }
  EXPECT_EQ(c.failures, 0);
  EXPECT_GT(c.automaton, c.compared * 3 / 4);
}

// Groups that only some iterations of a counted repeat in the thousands enter: each reports
// the last iteration that entered it, and iterations after it that did not keep it. Exactly
// the counts' edges, the last entering iteration first, in the middle and last, none at all,
// icase both ways, and the generator's family of such bodies; the plain algorithm is the
// oracle, and a cut where it answers counts as a difference.
TEST(AutomatonDifferentialTest, GroupsThatOnlySomeIterationsEnterKeepTheLastThatDid) {
  corpus::Random random(25);
  auto tokenText = [&](const std::vector<std::string>& tokens, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += tokens[random.below(tokens.size())];
    return text;
  };
  const std::string b2999(2999, 'b');
  const std::string b1500(1500, 'b');
  Comparison c;
  c.run("(?:(a)|b){3000}", 0,
        {"a" + b2999, b1500 + "a" + b1500.substr(1), b2999 + "a", "b" + b2999, b2999});
  c.run("(?:(A)|b){3000}", 1, {b1500 + "a" + b1500.substr(1)});
  c.run("x(?:(a)|b|(c)){0,3000}y", 0,
        {"xy", "xay", "xcy", "xacby", "x" + b1500 + "y",
         "x" + tokenText({"a", "b", "c"}, 1000) + "y"});
  std::vector<std::string> abcd;
  for (size_t tokens : {size_t(499), size_t(500)})
    abcd.push_back(tokenText({"ab", "c", "d", "c"}, tokens));
  abcd.push_back("d" + std::string(499, 'c'));
  abcd.push_back("ab" + std::string(600, 'c'));
  c.run("(?:(ab)|c|(d)){500,4000}", 0, abcd);
  c.run("((?:(ab)|c|(d)){500,4000}?)(c*)", 0, {abcd[1]});
  std::vector<std::string> xxy;
  for (size_t tokens : {size_t(199), size_t(200), size_t(400)})
    xxy.push_back(tokenText({"xx", "y"}, tokens) + "zx");
  xxy.push_back("xx" + std::string(300, 'y'));
  xxy.push_back(std::string(300, 'y') + "zxzx");
  // (On 400 tokens the library's search ran out where the plain algorithm answers.)
  c.run(".*((?:(x)x|y){200,6000}(?:zx)*).*", 0, {xxy[1], xxy[2], xxy[3]});
  c.run(".*((?:(x)x|y){2000,6000}(?:zx)*).*", 0, {xxy[2], xxy[3]});
  c.run("((?:(x)x|(y)){1,6000})(zx)*", 0, {xxy[0], xxy[1]});
  // Where the library's search and walk ran out on 2,500 bytes and the plain algorithm answers.
  c.run(".*?z((?:(ab)|c|(d)){500,4000}).*", 0, {"zd" + tokenText({"ab", "c"}, 1660)});
  c.run("x(?:(a)|b){300,3000}.*", 0, {"x" + tokenText({"a", "b"}, 2500)});
  ExpressionGenerator generator(2501);
  std::vector<std::string> tokens;
  for (int i = 0; i < 12; ++i) {
    const std::string e = generator.countedInThousands(tokens, true);
    const int icase = i % 2;
    std::vector<std::string> texts;
    for (size_t n : {150, 300}) {
      const char* const leads[] = {"", "x", "z\r", "\r", "z"};
      const char* const tails[] = {"", "b", "ax", "zx", "&= &", "bb"};
      std::string text = leads[random.below(5)] + tokenText(tokens, n + random.below(30));
      if (icase)
        for (char& ch : text)
          if (random.below(2) == 0 && std::isalpha(static_cast<unsigned char>(ch))) ch ^= 32;
      texts.push_back(text + tails[random.below(6)]);
    }
    c.run(e, icase, texts);
  }
  EXPECT_EQ(c.failures, 0);
  EXPECT_EQ(c.automaton, c.compared);
}

// A counted body that can read nothing without an assertion, its counts in the thousands: its
// empty iterations are collapsed when the expression is compiled (an empty iteration ends the
// repeat as if at its maximum), so the least count is no bar, and the matcher decides it.
TEST(AutomatonDifferentialTest, CountedNullableBodiesInTheThousandsAreDecidedNotCut) {
  corpus::Random random(25);
  Comparison c;
  // Nothing, one iteration, and the empty iteration after some that read something.
  c.run("((?:x?y?){2,20000})(z?)", 0, {"", "z", "x", "yz", "xyxz", "xyxyyx"});
  c.run("a((?:(?:bc|d)?){3000}?)(d*)", 0, {"a", "ad", "abcd", "addd", "abcbcdd", "abc"});
  ExpressionGenerator generator(2501);
  compareTokenTexts(
      c, random,
      {
          {".*((?:(?:ba|y)?){1,25000}b)", 0, {"ba", "y"}, 600, "", "b"},
          {"(?:(?:ab|c)?){1,30000}x", 0, {"ab", "c"}, 600, "", "x"},
          {"((?:x?y?){1,20000})z", 0, {"x", "y"}, 600, "", "z"},
          {"((?:x?y?){1,20000})z", 0, {"x", "y"}, 600, "", "zz"},
          {".*((?:(?:Ba|a)?){2,25000}?b)", 1, {"bA", "a"}, 300, "", "b"},
          {"(.*?)((?:ab|){1000,30000})", 0, {"ab", "b"}, 500, "", "ab"},
      },
      24, [&](std::vector<std::string>& tokens) { return generator.countedNullable(tokens); },
      [](int) {
        return std::vector<size_t>{0, 300, 600};
      },
      {"", "x", "q"}, {"", "b", "z", "x", "zb"});
  EXPECT_EQ(c.failures, 0);
  EXPECT_GT(c.automaton, c.compared * 3 / 4);
}

// A counted repeat too large to write out in any form: on a text too short to reach its
// maximum the maximum is opened (the same ways), and on one shorter or longer than any match
// nothing matches, so the matcher decides the texts the plain algorithm answers.
TEST(AutomatonDifferentialTest, CountedRepeatsPastTheLargeLimitAreDecidedOnShorterTexts) {
  corpus::Random random(2025);
  Comparison c;
  // The least count met exactly, missed by one, and nothing at all.
  const std::string a300(300, 'a');
  c.run("((?:a|bc){300,100000})(c*)", 0, {a300, a300.substr(1), a300 + "c", "bc" + a300, ""});
  // Written out past the usual limit, with a bar of 600 bytes: up to it the maximum is open,
  // past it the maximum binds (group 1 takes 600 "b" at most).
  const std::string b600(600, 'b');
  c.run("((?:b|" + std::string(40, 'a') + "){1,600})(b*)", 0,
        {b600, b600 + "b", b600 + b600, std::string(40, 'a') + b600, b600.substr(1) + "a"});
  ExpressionGenerator generator(100000);
  compareTokenTexts(
      c, random,
      {
          {".*((?:abc|de|f){30000,90000}g).*", 0, {"abc", "de"}, 2000, "", "g"},
          {"((?:aB|b){1,100000})", 1, {"ab", "B"}, 600, "", ""},
          {"((?:aB|b){1,100000})", 1, {"ab", "B"}, 600, "", "a"},
          {".*?z((?:ba|=v|k){2,90000}?)(.*)", 0, {"ba", "=v", "k"}, 2000, "z", "k"},
          {"(.*?)((ab|b){1,100000})", 0, {"ab", "b"}, 300, "", ""},
          {"x((?:\\r|xx){1,80000})b*", 0, {"\r", "xx"}, 500, "x", "bb"},
      },
      16,
      [&](std::vector<std::string>& tokens) { return generator.countedPastTheLargeLimit(tokens); },
      // Some kilobytes, where the library's searches ran out, for every fourth.
      [](int i) {
        return std::vector<size_t>{0, 300, i % 4 == 0 ? size_t(2000) : size_t(600)};
      },
      {"", "x", "z"}, {"", "b", "g", "zg"});
  EXPECT_EQ(c.failures, 0);
  EXPECT_GT(c.automaton, c.compared * 3 / 4);
}

// A metered call that runs out of its work declines the text: the library's way answers it as
// the plain algorithm does, and the program, left whole (also when it ran out part way, in
// the middle of a pass), decides the next texts itself. Every group at the top level, and
// groups anywhere.
TEST(AutomatonDifferentialTest, AMeteredCallThatRunsOutHandsTheTextToTheLibrary) {
  const struct {
    const char* expression;
    const char* tokens[2];
    const char* lead;
    const char* tails[3];
  } cases[] = {
      {"x((?:xx|y){1,6000}(?:zx)*)", {"xx", "y"}, "x", {"zx", "zxq", "x"}},
      {"z((x)(y|yy)){0,3000}(.*)", {"xy", "xyy"}, "z", {"", "x", "xyq"}},
  };
  const std::ptrdiff_t full = std::ptrdiff_t(1) << 22;
  for (const auto& k : cases) {
    corpus::Random random(9);
    std::string tokens;
    while (tokens.size() < 600) tokens += k.tokens[random.below(2)];
    std::vector<std::string> texts{tokens};
    for (const char* tail : k.tails) texts.push_back(k.lead + tokens + tail);
    clearPatternCache();
    const CompiledPattern pattern = compilePattern(k.expression, 0);
    for (const std::string& text : texts) {
      SCOPED_TRACE(std::string(k.expression) + " on " + text);
      MatchResult expected;
      ASSERT_NE(matchWholeReference(text.c_str(), k.expression, 0, expected),
                MatchOutcome::LIBRARY_ERROR);
      for (std::ptrdiff_t base : {std::ptrdiff_t(0), full >> 9, full >> 5, full}) {
        const std::ptrdiff_t old = automaton::setMeteredWorkBase(base);
        MatchResult actual;
        matchWhole(text.c_str(), pattern, actual);
        automaton::setMeteredWorkBase(old);
        EXPECT_EQ(describe(actual), describe(expected)) << "work base " << base;
        // (A text without a byte every match reads needs no call at all.)
        if ((base == 0 || base == full) && describe(expected) != "no match") {
          EXPECT_EQ(lastMatchStats().path == MatchPath::AUTOMATON, base != 0);
        }
      }
    }
  }
}
