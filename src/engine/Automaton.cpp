// Automaton.cpp - parser of the supported subset, Thompson NFAs, lazy DFAs, and the tag-by-tag
// choice of the groups (Automaton.h says what and why).
//
// Terms: the expression is  S0 (G1) S1 (G2) ... (Gk) Sk ; cutting it at the 2k tags (the start
// and the end of each group) gives 2k+1 segments seg[0] = S0, seg[1] = G1, seg[2] = S1, ...
// A way to match the whole text is a sequence of tag positions 0 <= t1 <= ... <= t2k <= n with
// text[t(j), t(j+1)) in seg[j]. Tag j's position is fixed in order: with t1..t(j-1) fixed
// (P = t(j-1), 0 for the first), the candidates q are those with text[P, q) in seg[j-1]
// ("pre") and text[q, n) in seg[j] seg[j+1] ... seg[2k] ("suf"); a start tag takes the least
// candidate, an end tag the greatest. Fixing the earlier tags leaves the later choice free, so
// this is exactly the comparison group by group.
#include "engine/Automaton.h"
#include "engine/Runs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/ByteScan.h"

namespace automaton {

namespace {

// ---- Syntax tree ------------------------------------------------------------------------

struct Node {
  enum Kind { EMPTY, ATOM, CONCAT, ALT, REPEAT, CAPTURE, ASSERT } kind = EMPTY;
  int set = -1;  // ATOM: index of its byte set; ASSERT: its Assertion; CAPTURE: its group
  int min = 0;   // REPEAT
  int max = -1;  // REPEAT: -1 unbounded
  std::vector<int> kids;
};

// The bytes a byte set holds.
struct ByteSet {
  bool has[256];
};

// The most NFA nodes an expression may expand to (counted repeats are written out).
constexpr size_t NODE_LIMIT = 20000;

// The zero-width assertions, each decided from the bytes on both sides of its place.
enum Assertion : int {
  NOT_BOUNDARY = 0,  // \B
  BOUNDARY = 1,      // \b
  LINE_START,        // ^
  LINE_END,          // $
  TEXT_START,        // \A \` \G (a whole-text match starts at the text's start)
  TEXT_END,          // \z \'
  WORD_START,        // \<
  WORD_END,          // \>
  SOFT_END,          // \Z: only separators follow (taken only at the very end)
};
// Added to an assertion of the reversed expression: its sides are read the other way round.
constexpr int REVERSED = 16;

const char* const LITERAL_PUNCTUATION = ".*+?()[]{}|\\/-^$@%&#~!\",:;=";
// Escapes that stand for one byte of a set (the library says which): classes, and the
// escapes of single control bytes.
const char* const CLASS_ESCAPES = "dDwWsStnrfhHvVluLUae";
// Escapes that stand for one byte inside a bracket class (\v is the vertical tab there).
const char* const CLASS_MEMBER_ESCAPES = "dDwWsStnrfhvae";

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNameByte(char c) { return isLetter(c) || isDigit(c) || c == '_'; }

class Parser {
 public:
  Parser(const std::string& e, bool icase, const AtomBytes& bytesOfAtom)
      : e(e), icase(icase), bytesOfAtom(bytesOfAtom) {}

  // Parses e[pos..]; false when anything is outside the subset.
  bool parse(size_t pos, int& root) {
    this->pos = pos;
    if (!parseAlternation(true, root)) return false;
    return this->pos == e.size();
  }

  std::vector<Node> nodes;
  std::vector<ByteSet> sets;
  int groups = 0;
  bool nested = false;  // some group is not at the top level (in a repeat, alternative, group)

 private:
  // What the dot matches: the library's default (every byte), "(?s)" (the same, said), or
  // "(?-s)" (not the line separators).
  enum DotMode { DOT_DEFAULT, DOT_ALL, DOT_NOT_SEPARATOR };

  int add(Node n) {
    nodes.push_back(std::move(n));
    return int(nodes.size()) - 1;
  }

  // The byte set of one atom's text under the options in force, asked of the library once
  // per distinct text and options.
  bool atom(const std::string& text, int& out) {
    const std::string key = text + (icase ? "\1i" : "\1c");
    auto found = known.find(key);
    if (found != known.end()) {
      out = add(atomNode(found->second));
      return true;
    }
    ByteSet s;
    std::memset(s.has, 0, sizeof s.has);
    if (!bytesOfAtom(text, icase, s.has)) return false;
    sets.push_back(s);
    int id = int(sets.size()) - 1;
    known[key] = id;
    out = add(atomNode(id));
    return true;
  }

  static Node atomNode(int set) {
    Node n;
    n.kind = Node::ATOM;
    n.set = set;
    return n;
  }

  // A zero-width assertion; one that is repeated is declined with the other repeats of
  // nothing.
  bool assertion(int kind, int& out) {
    if (pos < e.size() && std::strchr("*+?{", e[pos])) return false;
    Node n;
    n.kind = Node::ASSERT;
    n.set = kind;
    out = add(n);
    return true;
  }

  bool parseAlternation(bool top, int& out) {
    const int groupsBefore = groups;
    std::vector<int> branches;
    for (;;) {
      int branch;
      if (!parseConcatenation(top, branch)) return false;
      branches.push_back(branch);
      if (pos < e.size() && e[pos] == '|') {
        ++pos;
        continue;
      }
      break;
    }
    if (branches.size() == 1) {
      out = branches[0];
      return true;
    }
    // A group in an alternative is not at the top level.
    if (groups > groupsBefore) nested = true;
    Node n;
    n.kind = Node::ALT;
    n.kids = branches;
    out = add(n);
    return true;
  }

  bool parseConcatenation(bool top, int& out) {
    Node n;
    n.kind = Node::CONCAT;
    while (pos < e.size() && e[pos] != '|' && e[pos] != ')') {
      int piece;
      if (!parseRepeat(top, piece)) return false;
      if (piece >= 0) n.kids.push_back(piece);
    }
    out = add(n);
    return true;
  }

  bool parseRepeat(bool top, int& out) {
    size_t groupsBefore = size_t(groups);
    int atomNode;
    int prefix = -1;
    if (!parseAtom(top, atomNode, prefix)) return false;
    if (pos >= e.size()) {
      out = atomNode;
      if (prefix >= 0) out = pair(prefix, out);
      return true;
    }
    int lo = 0;
    int hi = -1;
    char c = e[pos];
    if (c == '*' || c == '+' || c == '?') {
      lo = c == '+' ? 1 : 0;
      hi = c == '?' ? 1 : -1;
      ++pos;
    } else if (c == '{') {
      size_t p = pos + 1;
      if (!readNumber(p, lo)) return false;
      if (p < e.size() && e[p] == '}') {
        hi = lo;
      } else if (p < e.size() && e[p] == ',') {
        ++p;
        if (p < e.size() && e[p] == '}') {
          hi = -1;
        } else if (!readNumber(p, hi) || hi < lo) {
          return false;
        }
        if (p >= e.size() || e[p] != '}') return false;
      } else {
        return false;
      }
      pos = p + 1;
    } else {
      out = atomNode;
      if (prefix >= 0) out = pair(prefix, out);
      return true;
    }
    // A repeat of nothing (after a comment, an option or an empty quoted run) is declined.
    if (atomNode < 0) return false;
    // A repeated group is not at the top level any more.
    if (size_t(groups) != groupsBefore) nested = true;
    if (pos < e.size() && e[pos] == '?') {
      ++pos;  // lazy: the same language, and the choice does not depend on it
    } else if (pos < e.size() && e[pos] == '+') {
      return false;  // possessive
    }
    if (pos < e.size() && std::strchr("*+?{", e[pos])) return false;
    // The library decides whether to enter a repeat from the byte that comes next, and for
    // some assertions ("$" at the end of the text: "(?:$)+" fails where "$" holds) that is not
    // what the assertion says: a repeat that holds an assertion other than \b and \B is
    // declined.
    if (holdsLineOrTextAssertion(atomNode)) return false;
    Node n;
    n.kind = Node::REPEAT;
    n.min = lo;
    n.max = hi;
    n.kids.push_back(atomNode);
    out = add(n);
    if (prefix >= 0) out = pair(prefix, out);
    return true;
  }

  bool holdsLineOrTextAssertion(int id) const {
    const Node& n = nodes[size_t(id)];
    if (n.kind == Node::ASSERT) return n.set != BOUNDARY && n.set != NOT_BOUNDARY;
    for (int kid : n.kids)
      if (holdsLineOrTextAssertion(kid)) return true;
    return false;
  }

  int pair(int first, int second) {
    Node n;
    n.kind = Node::CONCAT;
    n.kids = {first, second};
    return add(n);
  }

  bool readNumber(size_t& p, int& value) {
    value = 0;
    size_t digits = 0;
    while (p < e.size() && isDigit(e[p])) {
      value = value * 10 + (e[p] - '0');
      if (value > 100000) return false;
      ++p;
      ++digits;
    }
    return digits > 0;
  }

  // Reads the letters of an inline option, "i", "s", "-m", "is-s" and so on, up to the ')' or
  // ':' that ends it (e[p] after). False for any other letter (the x option is not read).
  bool readOptions(size_t& p, bool& caseless, DotMode& dot, bool& lines) {
    bool off = false;
    size_t letters = 0;
    for (; p < e.size() && e[p] != ')' && e[p] != ':'; ++p) {
      char c = e[p];
      if (c == '-' && !off) {
        off = true;
      } else if (c == 'i') {
        caseless = !off;
        ++letters;
      } else if (c == 's') {
        dot = off ? DOT_NOT_SEPARATOR : DOT_ALL;
        ++letters;
      } else if (c == 'm') {
        lines = !off;
        ++letters;
      } else {
        return false;
      }
    }
    return letters > 0 && p < e.size();
  }

  // One group, from its "(": its options are the enclosing ones (or those it sets) and end
  // with it; an option set inside it holds to its end, in the later alternatives too, as the
  // library scopes it.
  bool parseGroup(bool top, int& out) {
    bool capture = true;
    bool savedCase = icase;
    DotMode savedDot = dot;
    bool savedLines = multiLine;
    if (e.compare(pos, 3, "(?:") == 0) {
      capture = false;
      pos += 3;
    } else if (e.compare(pos, 3, "(?#") == 0) {
      // A comment, to the first ')': it matches nothing and leaves no piece.
      size_t close = e.find(')', pos);
      if (close == std::string::npos) return false;
      pos = close + 1;
      out = -1;
      return true;
    } else if (e.compare(pos, 3, "(?<") == 0 || e.compare(pos, 3, "(?'") == 0) {
      // A named group counts as a capturing group, numbered in order with the others.
      const char close = e[pos + 2] == '<' ? '>' : '\'';
      size_t p = pos + 3;
      while (p < e.size() && isNameByte(e[p])) ++p;
      if (p == pos + 3 || p >= e.size() || e[p] != close) return false;  // lookbehind too
      pos = p + 1;
    } else if (pos + 1 < e.size() && e[pos + 1] == '?') {
      size_t p = pos + 2;
      bool caseless = icase;
      DotMode dotMode = dot;
      bool lines = multiLine;
      if (!readOptions(p, caseless, dotMode, lines)) return false;  // lookaround, atomic, ...
      icase = caseless;
      dot = dotMode;
      multiLine = lines;
      pos = p + 1;
      if (e[p] == ')') {
        out = -1;  // holds to the end of the enclosing group
        return true;
      }
      capture = false;
    } else {
      ++pos;
    }
    int number = 0;
    if (capture) {
      if (!top) nested = true;
      number = ++groups;
    }
    int inner;
    if (!parseAlternation(false, inner)) return false;
    if (pos >= e.size() || e[pos] != ')') return false;
    ++pos;
    icase = savedCase;
    dot = savedDot;
    multiLine = savedLines;
    if (!capture) {
      out = inner;
      return true;
    }
    Node n;
    n.kind = Node::CAPTURE;
    n.set = number;
    n.kids.push_back(inner);
    out = add(n);
    return true;
  }

  // "\Q...\E": the bytes up to the first "\E" (or the end) are literals. A repeat after it
  // takes its last byte, as the library reads it; the others go to prefix.
  bool parseQuoted(int& out, int& prefix) {
    size_t p = pos + 2;
    const size_t from = p;
    size_t to;
    for (;;) {
      if (p >= e.size()) {
        to = p;
        break;
      }
      if (e[p] != '\\') {
        ++p;
        continue;
      }
      if (p + 1 >= e.size()) return false;
      if (e[p + 1] == 'E') {
        to = p;
        p += 2;
        break;
      }
      ++p;  // the byte after the backslash is looked at again
    }
    pos = p;
    out = -1;
    std::vector<int> literals;
    for (size_t i = from; i < to; ++i) {
      const std::string text =
          e[i] == '\\' ? std::string("\\\\") : std::string("\\Q") + e[i] + std::string("\\E");
      int node;
      if (!atom(text, node)) return false;
      literals.push_back(node);
    }
    if (literals.empty()) return true;
    out = literals.back();
    literals.pop_back();
    if (!literals.empty()) {
      Node n;
      n.kind = Node::CONCAT;
      n.kids = literals;
      prefix = add(n);
    }
    return true;
  }

  // An escape from e[pos] (the backslash).
  bool parseEscape(int& out, int& prefix) {
    if (pos + 1 >= e.size()) return false;
    const size_t from = pos;
    char x = e[pos + 1];
    pos += 2;
    switch (x) {
      case 'b':
        return assertion(BOUNDARY, out);
      case 'B':
        return assertion(NOT_BOUNDARY, out);
      case 'A':
      case '`':
      case 'G':
        return assertion(TEXT_START, out);
      case 'z':
      case '\'':
        return assertion(TEXT_END, out);
      case 'Z':
        return assertion(SOFT_END, out);
      case '<':
        return assertion(WORD_START, out);
      case '>':
        return assertion(WORD_END, out);
      case 'Q':
        pos = from;
        return parseQuoted(out, prefix);
      case 'x':
        if (pos < e.size() && e[pos] == '{') {
          size_t p = pos + 1;
          while (p < e.size() && isHex(e[p])) ++p;
          if (p == pos + 1 || p >= e.size() || e[p] != '}') return false;
          pos = p + 1;
        } else {
          size_t digits = 0;
          while (digits < 2 && pos < e.size() && isHex(e[pos])) ++pos, ++digits;
          if (digits == 0) return false;
        }
        return atom(e.substr(from, pos - from), out);
      case '0': {
        size_t digits = 0;
        while (digits < 3 && pos < e.size() && e[pos] >= '0' && e[pos] <= '7') ++pos, ++digits;
        return atom(e.substr(from, pos - from), out);
      }
      case 'c':
        if (pos >= e.size()) return false;
        ++pos;
        return atom(e.substr(from, 3), out);
      case 'p':
      case 'P':
        if (pos < e.size() && e[pos] == '{') {
          size_t close = e.find('}', pos);
          if (close == std::string::npos) return false;
          pos = close + 1;
        } else if (pos < e.size() && isLetter(e[pos])) {
          ++pos;
        } else {
          return false;
        }
        return atom(e.substr(from, pos - from), out);
      default:
        break;
    }
    if (std::strchr(CLASS_ESCAPES, x)) return atom(std::string("\\") + x, out);
    if (std::strchr(LITERAL_PUNCTUATION, x)) return atom(std::string("\\") + x, out);
    return false;
  }

  // One atom; out is -1 for a piece that matches nothing (a comment, an option), and prefix
  // gets the literals before the last one of a quoted run.
  bool parseAtom(bool top, int& out, int& prefix) {
    char c = e[pos];
    if (c == '(') return parseGroup(top, out);
    if (c == '[') return parseClass(out);
    if (c == '.') {
      ++pos;
      return atom(dot == DOT_DEFAULT ? "." : dot == DOT_ALL ? "(?s:.)" : "(?-s:.)", out);
    }
    if (c == '\\') return parseEscape(out, prefix);
    // "^" and "$" are line anchors; with "(?-m)" only the text's start and end.
    if (c == '^') {
      ++pos;
      return assertion(multiLine ? LINE_START : TEXT_START, out);
    }
    if (c == '$') {
      ++pos;
      return assertion(multiLine ? LINE_END : TEXT_END, out);
    }
    // A "]" or "}" that closes nothing is a literal; a "{" that starts no repeat is declined.
    if (std::strchr(")*+?{|", c)) return false;
    ++pos;
    if (std::strchr(LITERAL_PUNCTUATION, c)) return atom(std::string("\\") + c, out);
    return atom(std::string(1, c), out);
  }

  // "[...]": its end found as the library finds it; its bytes asked of the library.
  bool parseClass(int& out) {
    size_t p = pos + 1;
    if (p < e.size() && e[p] == '^') ++p;
    if (p < e.size() && e[p] == ']') ++p;  // a leading "]" is a member
    for (;;) {
      if (p >= e.size()) return false;
      char c = e[p];
      if (c == ']') break;
      if (c == '\\') {
        if (p + 1 >= e.size()) return false;
        char x = e[p + 1];
        if (x == 'c') {
          // \cX names one control byte; X a letter, so that it cannot end the class.
          if (p + 2 >= e.size() || !isLetter(e[p + 2])) return false;
          p += 3;
          continue;
        }
        // \x and \0 are followed by digits and braces, which end nothing.
        if (!std::strchr(CLASS_MEMBER_ESCAPES, x) && !std::strchr(LITERAL_PUNCTUATION, x) &&
            x != 'x' && x != '0')
          return false;
        p += 2;
      } else if (c == '[') {
        if (p + 1 < e.size() && (e[p + 1] == '.' || e[p + 1] == '=')) return false;
        if (p + 1 < e.size() && e[p + 1] == ':') {
          size_t q = p + 2;
          while (q < e.size() && isLetter(e[q])) ++q;
          if (q + 1 >= e.size() || e[q] != ':' || e[q + 1] != ']') return false;
          p = q + 2;
        } else {
          ++p;
        }
      } else {
        ++p;
      }
    }
    std::string text = e.substr(pos, p + 1 - pos);
    pos = p + 1;
    return atom(text, out);
  }

  const std::string& e;
  bool icase;  // the options in force
  DotMode dot = DOT_DEFAULT;
  bool multiLine = true;  // the library's default: "^" and "$" at line ends too
  const AtomBytes& bytesOfAtom;
  size_t pos = 0;
  std::map<std::string, int> known;
};

// ---- NFA --------------------------------------------------------------------------------

struct NfaNode {
  enum Type : uint8_t { BYTE, SPLIT, MARK, MATCH, ASSERT } type;
  int set = -1;   // BYTE: byte set
  int out = -1;   // BYTE, SPLIT, MARK
  int out1 = -1;  // SPLIT: the second way (-1 for a plain epsilon)
  int mark = 0;   // MARK: tag number (1..2k); ASSERT: its Assertion (+ REVERSED)
};

struct Nfa {
  std::vector<NfaNode> nodes;
  int start = -1;
  std::vector<int> markOut;  // forward NFA: markOut[j] = first node of seg[j]
  bool hasAssertions = false;

  int add(NfaNode n) {
    nodes.push_back(n);
    return int(nodes.size()) - 1;
  }
};

// How build reads a tree: forward; backward, reading concatenations the other way, for the
// NFA of the reversed language; or forward with a MARK at each entry (tag 2g - 1) and exit
// (tag 2g) of group g, for the matcher of groups anywhere.
enum class BuildWay { FORWARD, BACKWARD, TAGGED };

// Builds node's NFA in front of `next` (continuation style). False when the node limit is
// passed.
bool build(const std::vector<Node>& tree, int node, int next, BuildWay way, Nfa& nfa, int& out) {
  if (nfa.nodes.size() > NODE_LIMIT) return false;
  const Node& n = tree[size_t(node)];
  const bool reverse = way == BuildWay::BACKWARD;
  switch (n.kind) {
    case Node::EMPTY:
      out = next;
      return true;
    case Node::ASSERT: {
      NfaNode a;
      a.type = NfaNode::ASSERT;
      a.mark = n.set + (reverse ? REVERSED : 0);
      a.out = next;
      nfa.hasAssertions = true;
      out = nfa.add(a);
      return true;
    }
    case Node::ATOM: {
      NfaNode b;
      b.type = NfaNode::BYTE;
      b.set = n.set;
      b.out = next;
      out = nfa.add(b);
      return true;
    }
    case Node::CAPTURE:
      if (way == BuildWay::TAGGED) {
        NfaNode close;
        close.type = NfaNode::MARK;
        close.mark = 2 * n.set;
        close.out = next;
        int inner;
        if (!build(tree, n.kids[0], nfa.add(close), way, nfa, inner)) return false;
        NfaNode open;
        open.type = NfaNode::MARK;
        open.mark = 2 * n.set - 1;
        open.out = inner;
        out = nfa.add(open);
        return true;
      }
      [[fallthrough]];
    case Node::CONCAT: {
      int cur = next;
      if (!reverse) {
        for (size_t i = n.kids.size(); i-- > 0;)
          if (!build(tree, n.kids[i], cur, way, nfa, cur)) return false;
      } else {
        for (size_t i = 0; i < n.kids.size(); ++i)
          if (!build(tree, n.kids[i], cur, way, nfa, cur)) return false;
      }
      out = cur;
      return true;
    }
    case Node::ALT: {
      int cur;
      if (!build(tree, n.kids.back(), next, way, nfa, cur)) return false;
      for (size_t i = n.kids.size() - 1; i-- > 0;) {
        int branch;
        if (!build(tree, n.kids[i], next, way, nfa, branch)) return false;
        NfaNode s;
        s.type = NfaNode::SPLIT;
        s.out = branch;
        s.out1 = cur;
        cur = nfa.add(s);
      }
      out = cur;
      return true;
    }
    case Node::REPEAT: {
      // In a tagged tree the body never matches empty (Unfolder), so the loop has no empty
      // cycle.
      int kid = n.kids[0];
      int cur = next;
      if (n.max < 0) {
        // x* : loop = split(x -> loop, next)
        NfaNode s;
        s.type = NfaNode::SPLIT;
        s.out1 = next;
        int loop = nfa.add(s);
        int body;
        if (!build(tree, kid, loop, way, nfa, body)) return false;
        nfa.nodes[size_t(loop)].out = body;
        cur = loop;
      } else {
        for (int i = n.min; i < n.max; ++i) {
          int body;
          if (!build(tree, kid, cur, way, nfa, body)) return false;
          NfaNode s;
          s.type = NfaNode::SPLIT;
          s.out = body;
          s.out1 = next;
          cur = nfa.add(s);
        }
      }
      for (int i = 0; i < n.min; ++i)
        if (!build(tree, kid, cur, way, nfa, cur)) return false;
      out = cur;
      return true;
    }
  }
  return false;
}

// ---- Lazy DFA ---------------------------------------------------------------------------

constexpr int DEAD = 0;
constexpr size_t STATE_LIMIT = 4000;
constexpr size_t HELD_NODE_LIMIT = size_t(1) << 20;

// What lies on one side of a place in the text, for the assertions: the edge of the text, a
// word byte (as the library's \w), another byte, or one of the line separators (with line
// assertions only; the library's are "\n", "\r" and "\f", and "\r\n" is one).
enum Side : int { EDGE = 0, WORD = 1, OTHER = 2, LF = 3, CR = 4, FF = 5 };
constexpr int SIDES = 6;

// Byte classes shared by the program's DFAs: bytes that every set treats alike.
struct ByteClasses {
  uint8_t of[256];
  uint8_t side[256];  // the Side of each byte
  int sides = 3;      // the sides that occur: 3, or 6 with line assertions
  int count = 0;
  std::vector<std::vector<uint8_t>> inSet;  // inSet[set][class]
};

// Whether an assertion holds between a byte on side `before` and one on side `next`, as the
// library decides it: \b where exactly one side is a word byte (an edge is none), \B
// everywhere else; "^" at the start and after a line separator, "$" at the end and before
// one, but neither between the "\r" and the "\n" of a "\r\n"; "\<" before a word byte
// that follows none, "\>" after one that is followed by none. An assertion of the reversed
// expression reads its sides the other way round.
bool assertionHolds(int kind, int before, int next) {
  if (kind >= REVERSED) {
    kind -= REVERSED;
    std::swap(before, next);
  }
  switch (kind) {
    case NOT_BOUNDARY:
      return (before == WORD) == (next == WORD);
    case BOUNDARY:
      return (before == WORD) != (next == WORD);
    case LINE_START:
      return before == EDGE || before == LF || before == FF || (before == CR && next != LF);
    case LINE_END:
      return next == EDGE || next == CR || next == FF || (next == LF && before != CR);
    case TEXT_START:
      return before == EDGE;
    case TEXT_END:
      return next == EDGE;
    case WORD_START:
      return before != WORD && next == WORD;
    case WORD_END:
      return before == WORD && next != WORD;
    default:
      return false;
  }
}

class Dfa {
 public:
  // Runs nfa from `start`; accepts at MATCH, or, with stopMark > 0, on reaching that MARK
  // (not passing it). Marks passed on the way are recorded in each state (marks()).
  //
  // A word-boundary assertion depends on the bytes on both sides of its place. A state holds
  // the assertions still waiting (with the side of the byte before), and they are decided
  // when the next byte is read: that is why acceptance and marks are asked with the side that
  // comes next (EDGE at the end of the text). Without assertions every side gives the same.
  Dfa(const Nfa& nfa, const std::vector<ByteSet>& sets, const ByteClasses& classes, int start,
      int stopMark)
      : nfa(nfa),
        sets(sets),
        classes(classes),
        startNode(start),
        stopMark(stopMark),
        stamp(nfa.nodes.size(), 0),
        acceptAll(uint8_t((1 << classes.sides) - 1)) {
    while ((1 << rowShift) < classes.count) ++rowShift;
    // Sides before that every assertion of the expression takes alike, with any side next,
    // make one state: "^" does not tell a word byte from another, so a run of prose does not
    // change the state at every word's edge.
    uint32_t kinds = 0;
    for (const NfaNode& n : nfa.nodes)
      if (n.type == NfaNode::ASSERT) kinds |= uint32_t(1) << n.mark;
    for (int side = 0; side < SIDES; ++side) {
      sameBefore[side] = side;
      for (int other = 0; other < side && sameBefore[side] == side; ++other) {
        bool same = true;
        for (int k = 0; k < 32; ++k)
          if (kinds & (uint32_t(1) << k))
            for (int next = 0; next < classes.sides; ++next)
              same = same && assertionHolds(k, side, next) == assertionHolds(k, other, next);
        if (same) sameBefore[side] = other;
      }
    }
    reset();
  }

  // The start state with the byte before the first place on side `before`.
  int start(int before = EDGE) {
    if (!nfa.hasAssertions) before = EDGE;
    if (startState[before] < 0) {
      std::vector<int> seed{startNode};
      startState[before] = intern(seed, before);
    }
    return startState[before];
  }
  int step(int s, unsigned char b) {
    int t = trans[(size_t(s) << rowShift) + classes.of[b]];
    return t >= 0 ? t : slowStep(s, b);
  }
  // Accepting here when the next byte is on side `next`.
  bool accepting(int s, int next) const { return (flags[size_t(s)] & (ACCEPT << next)) != 0; }
  // Accepting here whatever comes next.
  bool acceptingAlways(int s) const { return (flags[size_t(s)] & acceptAll) == acceptAll; }
  bool acceptingSometimes(int s) const { return (flags[size_t(s)] & acceptAll) != 0; }
  // Accepting now and after every continuation.
  bool universal(int s) const { return (flags[size_t(s)] & UNIVERSAL) != 0; }
  // Every start state is universal: any rest matches.
  bool anything() {
    for (int side = EDGE; side < classes.sides; ++side)
      if (!universal(start(side))) return false;
    return true;
  }
  uint64_t marks(int s, int next) const { return markOf[size_t(s) * SIDES + size_t(next)]; }

  // The raw tables, for a loop over a long text; valid until the next new state.
  const uint8_t* classOf() const { return classes.of; }
  // A state's row in transitions() starts at its number shifted by this much (rows are a power
  // of two long: a shift, not a multiplication, in the loop that chains the loads).
  unsigned rowShiftOf() const { return rowShift; }
  const int* transitions() const { return trans.data(); }
  const uint64_t* markTable() const { return markOf.data(); }  // [state * SIDES + next side]

  // The bytes on which s stays s (a table of 256, then the bytes that leave when there are at
  // most two), or null when it stays on few of them: a run of them is crossed by a tight loop
  // (or a search for the leaving bytes) instead of step after step.
  // Asked at nearly every byte of a state that changes often: the answer once known costs
  // one load.
  const uint8_t* stay(int s) {
    const int index = stayOf[size_t(s)];
    if (index >= 0) return stayTables[size_t(index)].data();
    if (index == NO_STAY) return nullptr;
    return fillStay(s);
  }

  // stay(s) when not known yet.
  const uint8_t* fillStay(int s) {
    // Filling the row may add states; never so many that they are all dropped (and s with
    // them) on the way.
    if (states.size() + size_t(classes.count) >= STATE_LIMIT ||
        heldNodes + size_t(classes.count) * nfa.nodes.size() > HELD_NODE_LIMIT)
      return nullptr;
    // Entries 0-255: stays on that byte; 256: how many bytes leave (3 for "more than two");
    // 257, 258: those bytes.
    std::vector<uint8_t> table(259, 0);
    int count = 0;
    for (int b = 0; b < 256; ++b) {
      table[size_t(b)] = step(s, static_cast<unsigned char>(b)) == s;
      count += table[size_t(b)];
      if (!table[size_t(b)]) {
        if (table[256] < 2) table[size_t(257 + table[256])] = uint8_t(b);
        if (table[256] < 3) ++table[256];
      }
    }
    int& again = stayOf[size_t(s)];
    if (count < 128) {
      again = NO_STAY;
    } else {
      stayTables.push_back(table);
      again = int(stayTables.size()) - 1;
    }
    return again == NO_STAY ? nullptr : stayTables[size_t(again)].data();
  }

  // Bytes on which the start state (after a byte on side `before`) does not die.
  const bool* viableFirst(int before) {
    if (!nfa.hasAssertions) before = EDGE;
    if (!viableKnown[before]) {
      for (int b = 0; b < 256; ++b)
        viable[before][b] = step(start(before), static_cast<unsigned char>(b)) != DEAD;
      viableKnown[before] = true;
    }
    return viable[before];
  }

  // How many times the states were dropped (a state's number means nothing across that).
  size_t resetCount() const { return resets; }

  // The side of byte b.
  int sideOf(unsigned char b) const { return classes.side[b]; }

 private:
  struct State {
    std::vector<int> nodes;  // BYTE nodes and waiting ASSERT nodes, sorted
    int before = EDGE;       // the side of the byte before (with assertions only)
    bool accept = false;     // reached before any assertion
    uint64_t marks = 0;      // passed before any assertion
  };

  static constexpr uint8_t ACCEPT = 1;  // << next side
  static constexpr uint8_t UNIVERSAL = 64;
  static constexpr int UNKNOWN_STAY = -2;
  static constexpr int NO_STAY = -1;

  void reset() {
    ++resets;
    heldNodes = 0;
    stayOf.clear();
    stayTables.clear();
    flags.clear();
    markOf.clear();
    states.clear();
    trans.clear();
    index.clear();
    for (int& st : startState) st = -1;
    State dead;
    states.push_back(dead);
    stayOf.push_back(UNKNOWN_STAY);
    flags.push_back(0);
    markOf.insert(markOf.end(), SIDES, 0);
    trans.assign(size_t(1) << rowShift, DEAD);  // dead stays dead
    index[key(dead)] = DEAD;
  }

  static std::string key(const State& s) {
    std::string k(reinterpret_cast<const char*>(s.nodes.data()), s.nodes.size() * sizeof(int));
    k.push_back(char('0' + s.before));
    k.push_back(s.accept ? 'a' : 'r');
    k.append(reinterpret_cast<const char*>(&s.marks), sizeof s.marks);
    return k;
  }

  // The epsilon closure of seed. With next < 0 the assertions met wait in out.nodes; with a
  // next side they are decided (against out.before) and followed when they hold.
  void closure(const std::vector<int>& seed, State& out, int next) {
    if (++stampValue == 0) {
      std::fill(stamp.begin(), stamp.end(), 0);
      stampValue = 1;
    }
    stack.assign(seed.begin(), seed.end());
    while (!stack.empty()) {
      int id = stack.back();
      stack.pop_back();
      if (id < 0 || stamp[size_t(id)] == stampValue) continue;
      stamp[size_t(id)] = stampValue;
      const NfaNode& n = nfa.nodes[size_t(id)];
      switch (n.type) {
        case NfaNode::BYTE:
          out.nodes.push_back(id);
          break;
        case NfaNode::SPLIT:
          stack.push_back(n.out1);
          stack.push_back(n.out);
          break;
        case NfaNode::MARK:
          if (n.mark == stopMark) {
            out.accept = true;
          } else {
            out.marks |= uint64_t(1) << n.mark;
            stack.push_back(n.out);
          }
          break;
        case NfaNode::MATCH:
          if (stopMark <= 0) out.accept = true;
          break;
        case NfaNode::ASSERT:
          if (next < 0) {
            out.nodes.push_back(id);
          } else if (assertionHolds(n.mark, out.before, next)) {
            stack.push_back(n.out);
          }
          break;
      }
    }
    std::sort(out.nodes.begin(), out.nodes.end());
  }

  // The state's nodes with its waiting assertions decided for a next byte on side `next`.
  void decide(const State& s, int next, State& out) {
    out.before = s.before;
    closure(s.nodes, out, next);
  }

  // A sufficient test: a byte node that takes every byte (texts hold no NUL) loops back to
  // itself and reaches acceptance on the way, without an assertion.
  bool loopsForever(int id) {
    const NfaNode& n = nfa.nodes[size_t(id)];
    if (n.type != NfaNode::BYTE) return false;
    for (int b = 1; b < 256; ++b)
      if (!sets[size_t(n.set)].has[b]) return false;
    State after;
    std::vector<int> seed{n.out};
    closure(seed, after, -1);
    return after.accept && std::binary_search(after.nodes.begin(), after.nodes.end(), id);
  }

  int intern(const std::vector<int>& seed, int before) {
    State s;
    s.before = nfa.hasAssertions ? before : EDGE;
    closure(seed, s, -1);
    bool waiting = false;  // the side before matters only to a waiting assertion
    for (int id : s.nodes) waiting = waiting || nfa.nodes[size_t(id)].type == NfaNode::ASSERT;
    s.before = waiting ? sameBefore[s.before] : EDGE;
    auto found = index.find(key(s));
    if (found != index.end()) return found->second;
    // Bounded in states and in the NFA nodes they hold (a state of a large expression can
    // hold thousands).
    if (states.size() >= STATE_LIMIT || heldNodes + s.nodes.size() > HELD_NODE_LIMIT) reset();
    heldNodes += s.nodes.size();
    uint8_t f = 0;
    uint64_t m[SIDES] = {};
    for (int next = EDGE; next < classes.sides; ++next) {
      State decided;
      if (nfa.hasAssertions) decide(s, next, decided);
      bool accept = s.accept || decided.accept;
      if (accept) f |= uint8_t(ACCEPT << next);
      m[next] = s.marks | decided.marks;
    }
    if (s.accept) {
      for (int id : s.nodes) {
        if (loopsForever(id)) {
          f |= UNIVERSAL;
          break;
        }
      }
    }
    states.push_back(s);
    stayOf.push_back(UNKNOWN_STAY);
    flags.push_back(f);
    markOf.insert(markOf.end(), m, m + SIDES);
    int idx = int(states.size()) - 1;
    index[key(states.back())] = idx;
    trans.resize(states.size() << rowShift, -1);
    return idx;
  }

  int slowStep(int s, unsigned char b) {
    int c = classes.of[b];
    const int next = nfa.hasAssertions ? sideOf(b) : EDGE;
    State decided;
    const std::vector<int>* nodes = &states[size_t(s)].nodes;
    if (nfa.hasAssertions) {
      decide(states[size_t(s)], next, decided);
      nodes = &decided.nodes;
    }
    std::vector<int> seed;
    for (int id : *nodes) {
      const NfaNode& n = nfa.nodes[size_t(id)];
      if (n.type == NfaNode::BYTE && classes.inSet[size_t(n.set)][size_t(c)]) seed.push_back(n.out);
    }
    size_t before = resets;
    int t = intern(seed, next);
    // After a reset the old state s is gone; its transition is not recorded.
    if (resets == before) trans[(size_t(s) << rowShift) + size_t(c)] = t;
    return t;
  }

  const Nfa& nfa;
  const std::vector<ByteSet>& sets;
  const ByteClasses& classes;
  int startNode;
  int stopMark;
  std::vector<State> states;
  std::vector<uint8_t> flags;    // per state: ACCEPT << next side, UNIVERSAL
  std::vector<uint64_t> markOf;  // per state and next side: its marks
  std::vector<int> stayOf;       // per state: index into stayTables, or NO_STAY, UNKNOWN_STAY
  std::vector<std::vector<uint8_t>> stayTables;
  std::vector<int> trans;
  std::unordered_map<std::string, int> index;
  int startState[SIDES] = {-1, -1, -1, -1, -1, -1};
  unsigned rowShift = 0;
  size_t resets = 0;
  size_t heldNodes = 0;  // NFA nodes held by all states
  std::vector<uint32_t> stamp;
  uint32_t stampValue = 0;
  std::vector<int> stack;
  const uint8_t acceptAll;  // ACCEPT for every side that occurs
  int sameBefore[SIDES];    // the least side before that every assertion takes alike
  bool viable[SIDES][256] = {};
  bool viableKnown[SIDES] = {};
};

}  // namespace

namespace {

// Below, with the top-level matcher's other helpers.
bool requires(const Nfa& nfa, const std::vector<ByteSet>& sets, int start, const bool* wanted,
              bool* before);
bool common(int b);

// ---- Groups anywhere ----------------------------------------------------------------------
//
// With a group inside a repeat, an alternative or another group, a way to match may enter a
// group many times or never. The library's value of a group is where its last entry began and
// where its last exit ended along the chosen way (unmatched when the way never enters it), and
// the chosen way is the best by its groups in number order: the earlier start, then the
// longer; an unmatched group counts as starting at the end of the text, behind a group that
// matched empty there.
//
// The library also ends a repeat after an iteration that read nothing: such an iteration may
// happen but is the last of its repeat, and it counts as having reached the repeat's maximum
// (so it also satisfies the minimum). That rule is written into the tree first (Unfolder):
// every repeat becomes its iterations that read something, then at most one that reads
// nothing, and the NFA of that tree has exactly the library's ways to match, with no cycle
// that reads nothing.
//
// The groups are then fixed one by one. A fixed group is a constraint on the ways: the tag of
// its entry is taken at place s and at no later place, that of its exit at e and at no later
// place (or neither ever, for an unmatched group). "The least place at which tag t can be
// taken for the last time" is answered by meeting two passes: one backward over the whole
// text, with t forbidden, gives at each place the NFA nodes from which the rest matches; one
// forward, with t allowed, gives the nodes reached from the start; t's last edge is a copy of
// its MARK node whose node before is reached forward and whose node after matches the rest.
// The greatest place is found the same way round. Both passes are lazy DFAs (one per set of
// forbidden tags); a pass keeps its states only every BLOCK places and the meeting pass
// recomputes the other side's nodes block by block, so the memory does not grow with the
// text. At the few places where a fixed tag must be taken, the nodes are followed one by one
// with a bit per such tag.
//
// Fewer passes: the forward states at the blocks' first places are kept from pass to pass
// (TaggedRun's atlas). A constraint at place p only takes away ways that pass through an
// edge after p, so the forward states at or before p stay what they were, and the next
// question's forward pass starts from the last kept state that still holds. Each block also
// keeps the tags whose edges its places meet; a constraint never adds one, so a question
// skips the blocks that meet none of its tag's edges. A least place's backward pass that dies
// at place q leaves no candidate at or below q, and the forward pass starts at the first block
// where the backward one met the tag. With nothing fixed, the backward pass of the first
// group's entry also tells whether a way without that group matches, so "does the text match
// at all" costs no pass of its own. Where the byte classes are few, the passes read two bytes
// a step through a table of class pairs per state (with the tags met at both places).

constexpr int NOTHING = -1;  // the tree of no way at all

std::ptrdiff_t checkBudget = 4096;  // setCheckBudget

class Unfolder {
 public:
  explicit Unfolder(std::vector<Node>& tree)
      : tree(tree), original(tree.size()), memo(tree.size() * 3, UNKNOWN) {}

  int all(int id) { return get(id, ALL); }

 private:
  enum Which { ALL = 0, NON_EMPTY = 1, EMPTY_ONLY = 2 };
  static constexpr int UNKNOWN = -2;

  int get(int id, int which) {
    int& known = memo[size_t(id) * 3 + size_t(which)];
    if (known == UNKNOWN) {
      int value = compute(id, which);
      memo[size_t(id) * 3 + size_t(which)] = value;  // the vector did not move: sized at start
      return value;
    }
    return known;
  }

  int add(Node n) {
    tree.push_back(std::move(n));
    return int(tree.size()) - 1;
  }
  int emptyNode() { return add(Node()); }
  int concat(const std::vector<int>& kids) {
    Node n;
    n.kind = Node::CONCAT;
    for (int k : kids) {
      if (k == NOTHING) return NOTHING;
      n.kids.push_back(k);
    }
    if (n.kids.size() == 1) return n.kids[0];
    return add(n);
  }
  int alt(const std::vector<int>& kids) {
    Node n;
    n.kind = Node::ALT;
    for (int k : kids)
      if (k != NOTHING) n.kids.push_back(k);
    if (n.kids.empty()) return NOTHING;
    if (n.kids.size() == 1) return n.kids[0];
    return add(n);
  }
  int repeat(int kid, int lo, int hi) {
    if (kid == NOTHING) return NOTHING;
    if (lo == 1 && hi == 1) return kid;
    Node n;
    n.kind = Node::REPEAT;
    n.min = lo;
    n.max = hi;
    n.kids.push_back(kid);
    return add(n);
  }

  int compute(int id, int which) {
    const Node n = tree[size_t(id)];
    switch (n.kind) {
      case Node::EMPTY:
      case Node::ASSERT:
        return which == NON_EMPTY ? NOTHING : id;
      case Node::ATOM:
        return which == EMPTY_ONLY ? NOTHING : id;
      case Node::CAPTURE: {
        int inner = get(n.kids[0], which);
        if (inner == NOTHING) return NOTHING;
        if (inner == n.kids[0]) return id;
        Node c;
        c.kind = Node::CAPTURE;
        c.set = n.set;
        c.kids.push_back(inner);
        return add(c);
      }
      case Node::ALT: {
        std::vector<int> kids;
        for (int k : n.kids) kids.push_back(get(k, which));
        return alt(kids);
      }
      case Node::CONCAT: {
        if (which != NON_EMPTY) {
          std::vector<int> kids;
          for (int k : n.kids) kids.push_back(get(k, which));
          return concat(kids);
        }
        // The first byte is read in kid i; the kids before it read nothing.
        std::vector<int> terms;
        for (size_t i = 0; i < n.kids.size(); ++i) {
          std::vector<int> kids;
          for (size_t j = 0; j < n.kids.size(); ++j)
            kids.push_back(get(n.kids[j], j < i ? EMPTY_ONLY : j == i ? NON_EMPTY : ALL));
          terms.push_back(concat(kids));
          if (get(n.kids[i], EMPTY_ONLY) == NOTHING) break;
        }
        return alt(terms);
      }
      case Node::REPEAT: {
        const int x = n.kids[0];
        if (which == ALL) return alt({get(id, NON_EMPTY), get(id, EMPTY_ONLY)});
        if (which == EMPTY_ONLY)
          return alt(
              {n.min == 0 ? emptyNode() : NOTHING, n.max != 0 ? get(x, EMPTY_ONLY) : NOTHING});
        // Iterations that read something, at least one; then perhaps one that reads nothing,
        // which ends the repeat whatever the count.
        const int some = get(x, NON_EMPTY);
        if (some == NOTHING || n.max == 0) return NOTHING;
        const int none = get(x, EMPTY_ONLY);
        int counted = repeat(some, std::max(n.min, 1), n.max);
        int closed = NOTHING;
        if (none != NOTHING && (n.max < 0 || n.max >= 2))
          closed = concat({repeat(some, 1, n.max < 0 ? -1 : n.max - 1), none});
        return alt({counted, closed});
      }
    }
    return NOTHING;
  }

  std::vector<Node>& tree;
  size_t original;
  std::vector<int> memo;
};

// The tagged NFA with what both directions need.
struct TagGraph {
  Nfa nfa;
  int match = -1;
  int tags = 0;
  std::vector<ByteSet> sets;
  ByteClasses classes;
  std::vector<std::vector<int>> epsilonBefore;  // per node: the nodes with an empty edge to it
  std::vector<std::vector<int>> byteBefore;     // per node: the BYTE nodes whose edge leads to it
  std::vector<std::vector<int>> copies;         // per tag: its MARK nodes
  std::vector<int> copyBit;                     // per MARK node: its index among its tag's

  bool prepare() {
    const size_t size = nfa.nodes.size();
    epsilonBefore.assign(size, {});
    byteBefore.assign(size, {});
    copies.assign(size_t(tags) + 1, {});
    copyBit.assign(size, -1);
    for (size_t id = 0; id < size; ++id) {
      const NfaNode& x = nfa.nodes[id];
      if (x.type == NfaNode::BYTE) {
        byteBefore[size_t(x.out)].push_back(int(id));
      } else if (x.type != NfaNode::MATCH) {
        epsilonBefore[size_t(x.out)].push_back(int(id));
        if (x.type == NfaNode::SPLIT && x.out1 >= 0)
          epsilonBefore[size_t(x.out1)].push_back(int(id));
      }
      if (x.type == NfaNode::MARK) {
        std::vector<int>& c = copies[size_t(x.mark)];
        copyBit[id] = int(c.size());
        c.push_back(int(id));
        if (c.size() > 64) return false;
      }
    }
    return true;
  }
  int side(unsigned char b) const { return !nfa.hasAssertions ? int(EDGE) : int(classes.side[b]); }
};

// A lazy DFA over the tagged NFA in one direction, with a set of tags whose edges are closed.
// A state is the set of nodes at a place before (forward) or after (backward) the empty edges
// there, with the side of the byte already read; the empty edges are followed when the byte on
// the other side is known.
class TagDfa {
 public:
  TagDfa(const TagGraph& g, bool backward, uint64_t forbid)
      : g(g), backward(backward), forbid(forbid), stamp(g.nfa.nodes.size(), 0) {
    while ((1 << rowShift) < g.classes.count) ++rowShift;
    pairShift = rowShift <= 4 ? 2 * rowShift : 0;
    reset();
  }

  int intern(const std::vector<int>& seeds, int side) {
    if (seeds.empty()) return DEAD;
    key.assign(reinterpret_cast<const char*>(seeds.data()), seeds.size() * sizeof(int));
    key.push_back(char('0' + side));
    auto found = index.find(key);
    if (found != index.end()) return found->second;
    if (seedsOf.size() >= TAG_STATE_LIMIT || held + seeds.size() > HELD_NODE_LIMIT) reset();
    held += seeds.size();
    seedsOf.push_back(seeds);
    sideOf.push_back(side);
    trans.resize(seedsOf.size() << rowShift, -1);
    if (pairShift != 0 && seedsOf.size() <= PAIR_STATE_LIMIT) {
      trans2.resize(seedsOf.size() << pairShift, -1);
      tags2.resize(seedsOf.size() << pairShift, NOT_KNOWN);
      pairRows = seedsOf.size();
    }
    masks.resize(seedsOf.size() * SIDES, 0);
    maskKnown.resize(seedsOf.size() * SIDES, 0);
    ends.resize(seedsOf.size() * SIDES, -1);
    bitsOf.resize(seedsOf.size() * SIDES, NOT_KNOWN);
    reach.resize(seedsOf.size(), -1);
    universalOf.resize(seedsOf.size(), -1);
    int id = int(seedsOf.size()) - 1;
    index.emplace(key, id);
    return id;
  }

  int step(int s, unsigned char b) {
    int t = trans[(size_t(s) << rowShift) + g.classes.of[b]];
    return t >= 0 ? t : slowStep(s, b);
  }

  // Over the bytes text[from, to), forward (backward: over text[to, from), from the last).
  // Two bytes a step where the byte classes are few (a table per state of the class pairs):
  // half the dependent loads of a pass.
  int run(int s, const unsigned char* text, size_t from, size_t to) {
    if (!backward) {
      size_t q = from;
      if (pairShift != 0) {
        for (; q + 1 < to; q += 2) s = step2(s, text[q], text[q + 1]);
      }
      for (; q < to; ++q) s = step(s, text[q]);
    } else {
      size_t q = from;
      if (pairShift != 0) {
        for (; q >= to + 2; q -= 2) s = step2(s, text[q - 1], text[q - 2]);
      }
      for (; q > to; --q) s = step(s, text[q - 1]);
    }
    return s;
  }

  // The same, with the tags whose edges the places passed meet (tags() at each place before
  // its byte is read: forward text[from, to), backward from `from` down to to + 1) or'ed into
  // met.
  int runTags(int s, const unsigned char* text, size_t from, size_t to, uint64_t& met) {
    uint64_t m = 0;
    if (!backward) {
      size_t q = from;
      if (pairShift != 0) {
        for (; q + 1 < to && s != DEAD; q += 2) s = step2(s, text[q], text[q + 1], m);
      }
      for (; q < to && s != DEAD; ++q) {
        m |= tags(s, g.side(text[q]));
        s = step(s, text[q]);
      }
    } else {
      size_t q = from;
      if (pairShift != 0) {
        for (; q >= to + 2 && s != DEAD; q -= 2) s = step2(s, text[q - 1], text[q - 2], m);
      }
      for (; q > to && s != DEAD; --q) {
        m |= tags(s, g.side(text[q - 1]));
        s = step(s, text[q - 1]);
      }
    }
    met |= m;
    return s;
  }

  int step2(int s, unsigned char a, unsigned char b, uint64_t& met) {
    if (size_t(s) >= pairRows) {
      met |= tags(s, g.side(a));
      const int middle = step(s, a);
      met |= tags(middle, g.side(b));
      return step(middle, b);
    }
    const size_t at =
        (size_t(s) << pairShift) + (size_t(g.classes.of[a]) << rowShift) + g.classes.of[b];
    int t = trans2[at];
    uint64_t m = tags2[at];
    if (t < 0 || m == NOT_KNOWN) {
      const size_t before = resets;
      m = tags(s, g.side(a));
      const int middle = step(s, a);
      m |= tags(middle, g.side(b));
      t = step(middle, b);
      if (resets == before) {
        trans2[at] = t;
        tags2[at] = m;
      }
    }
    met |= m;
    return t;
  }

  int step2(int s, unsigned char a, unsigned char b) {
    if (size_t(s) >= pairRows) return step(step(s, a), b);
    const size_t pair = (size_t(g.classes.of[a]) << rowShift) + g.classes.of[b];
    int t = trans2[(size_t(s) << pairShift) + pair];
    if (t >= 0) return t;
    const size_t before = resets;
    t = step(step(s, a), b);
    if (resets == before) trans2[(size_t(s) << pairShift) + pair] = t;
    return t;
  }

  int slowStep(int s, unsigned char b) {
    const int c = g.classes.of[b];
    const int side = g.side(b);
    closure(s, side);
    std::vector<int> seeds;
    for (int id : visited) {
      if (!backward) {
        const NfaNode& x = g.nfa.nodes[size_t(id)];
        if (x.type == NfaNode::BYTE && g.classes.inSet[size_t(x.set)][size_t(c)])
          seeds.push_back(x.out);
      } else {
        for (int u : g.byteBefore[size_t(id)])
          if (g.classes.inSet[size_t(g.nfa.nodes[size_t(u)].set)][size_t(c)]) seeds.push_back(u);
      }
    }
    std::sort(seeds.begin(), seeds.end());
    seeds.erase(std::unique(seeds.begin(), seeds.end()), seeds.end());
    size_t before = resets;
    int next = intern(seeds, side);
    if (resets == before) trans[(size_t(s) << rowShift) + size_t(c)] = next;
    return next;
  }

  // The copies of tag t met at this place with the other side's byte on side `other`:
  // forward, the MARK nodes reached; backward, those whose next node matches the rest.
  uint64_t mask(int s, int other, int t) {
    const size_t at = size_t(s) * SIDES + size_t(other);
    if (t == maskTag && maskKnown[at]) return masks[at];
    return slowMask(s, other, t);
  }

  // Forward: whether a copy of tag t can still be reached from s, over any bytes (the
  // assertions taken as holding, so "no" is sure).
  bool reaches(int s, int t) {
    if (s == DEAD) return false;
    retag(t);
    signed char& r = reach[size_t(s)];
    if (r < 0) {
      if (++stampValue == 0) {
        std::fill(stamp.begin(), stamp.end(), 0);
        stampValue = 1;
      }
      r = 0;
      stack = seedsOf[size_t(s)];
      while (!stack.empty() && r == 0) {
        int id = stack.back();
        stack.pop_back();
        if (id < 0 || stamp[size_t(id)] == stampValue) continue;
        stamp[size_t(id)] = stampValue;
        const NfaNode& x = g.nfa.nodes[size_t(id)];
        if (x.type == NfaNode::MARK) {
          if (x.mark == t) r = 1;
          if (forbid >> x.mark & 1) continue;
        }
        if (x.type == NfaNode::SPLIT) stack.push_back(x.out1);
        if (x.type != NfaNode::MATCH) stack.push_back(x.out);
      }
    }
    return r != 0;
  }

  // Forward: every continuation of the text matches from s (a node that takes every byte
  // loops back to itself and reaches the match, with no assertion on the way), whichever
  // side the next byte is on.
  bool universal(int s) {
    if (s == DEAD) return false;
    signed char& u = universalOf[size_t(s)];
    if (u < 0) {
      u = 1;
      for (int side = EDGE; side < (g.nfa.hasAssertions ? g.classes.sides : 1) && u == 1; ++side) {
        closure(s, side);
        bool found = false;
        for (int id : visited) found = found || loops(id);
        u = found;
      }
    }
    return u != 0;
  }

  uint64_t slowMask(int s, int other, int t) {
    retag(t);
    size_t at = size_t(s) * SIDES + size_t(other);
    if (s == DEAD) {
      masks[at] = 0;
      maskKnown[at] = 1;
      return 0;
    }
    if (!maskKnown[at]) {
      closure(s, other);
      uint64_t m = 0;
      for (int c = 0; c < int(g.copies[size_t(t)].size()); ++c) {
        int id = g.copies[size_t(t)][size_t(c)];
        int probe = backward ? g.nfa.nodes[size_t(id)].out : id;
        if (stamp[size_t(probe)] == stampValue) m |= uint64_t(1) << c;
      }
      masks[at] = m;
      maskKnown[at] = 1;
    }
    return masks[at];
  }

  // The tags whose edges are met at this place (a bit per tag), the other side's byte on side
  // `other`: forward, whose copies are reached (closed ones too); backward, whose copies'
  // next nodes match the rest (so mask(s, other, t) != 0 is bit t).
  uint64_t tags(int s, int other) {
    uint64_t& b = bitsOf[size_t(s) * SIDES + size_t(other)];
    if (b == NOT_KNOWN) {
      closure(s, other);
      uint64_t m = 0;
      if (!backward) {
        for (int id : visited)
          if (g.nfa.nodes[size_t(id)].type == NfaNode::MARK)
            m |= uint64_t(1) << g.nfa.nodes[size_t(id)].mark;
      } else {
        for (int t = 1; t <= g.tags; ++t)
          for (int id : g.copies[size_t(t)])
            if (stamp[size_t(g.nfa.nodes[size_t(id)].out)] == stampValue) m |= uint64_t(1) << t;
      }
      b = m;
    }
    return b;
  }

  // Forward: the match is reached here; backward: the start is.
  bool finished(int s, int other) {
    if (s == DEAD) return false;
    signed char& e = ends[size_t(s) * SIDES + size_t(other)];
    if (e < 0) {
      closure(s, other);
      int probe = backward ? g.nfa.start : g.match;
      e = stamp[size_t(probe)] == stampValue;
    }
    return e != 0;
  }

  const std::vector<int>& seeds(int s) const { return seedsOf[size_t(s)]; }
  int side(int s) const { return sideOf[size_t(s)]; }
  // How many times the states were dropped (a state's number means nothing across that).
  size_t resetCount() const { return resets; }

 private:
  static constexpr size_t TAG_STATE_LIMIT = 3000;
  // States with a row of pairs (up to 3 KB each): the common few; the others step byte by byte.
  static constexpr size_t PAIR_STATE_LIMIT = 256;
  static constexpr uint64_t NOT_KNOWN = 1;  // bit 0 is no tag's

  void reset() {
    ++resets;
    held = 0;
    seedsOf.assign(1, std::vector<int>());
    sideOf.assign(1, EDGE);
    trans.assign(size_t(1) << rowShift, DEAD);
    if (pairShift != 0) {
      trans2.assign(size_t(1) << pairShift, DEAD);
      tags2.assign(size_t(1) << pairShift, 0);
      pairRows = 1;
    }
    masks.assign(SIDES, 0);
    maskKnown.assign(SIDES, 1);
    ends.assign(SIDES, 0);
    bitsOf.assign(SIDES, 0);
    reach.assign(1, 0);
    universalOf.assign(1, 0);
    index.clear();
  }

  void retag(int t) {
    if (t == maskTag) return;
    std::fill(maskKnown.begin(), maskKnown.end(), 0);
    std::fill(reach.begin(), reach.end(), -1);
    reach[DEAD] = 0;
    maskTag = t;
  }

  // A BYTE node that takes every byte and, by empty edges without assertions or closed tags,
  // comes back to itself and reaches the match.
  bool loops(int id) {
    if (loopOf.empty()) loopOf.assign(g.nfa.nodes.size(), -1);
    signed char& l = loopOf[size_t(id)];
    if (l >= 0) return l != 0;
    l = 0;
    const NfaNode& n = g.nfa.nodes[size_t(id)];
    if (n.type != NfaNode::BYTE) return false;
    for (int b = 0; b < 256; ++b)
      if (!g.sets[size_t(n.set)].has[b]) return false;
    std::vector<uint8_t> seen(g.nfa.nodes.size(), 0);
    std::vector<int> todo{n.out};
    bool back = false;
    bool match = false;
    while (!todo.empty()) {
      int x = todo.back();
      todo.pop_back();
      if (x < 0 || seen[size_t(x)]) continue;
      seen[size_t(x)] = 1;
      const NfaNode& y = g.nfa.nodes[size_t(x)];
      if (x == id) back = true;
      if (y.type == NfaNode::MATCH) match = true;
      if (y.type == NfaNode::SPLIT) {
        todo.push_back(y.out);
        todo.push_back(y.out1);
      } else if (y.type == NfaNode::MARK && !(forbid >> y.mark & 1)) {
        todo.push_back(y.out);
      }
    }
    l = back && match;
    return l != 0;
  }

  // Marks (stamp) every node reached by the empty edges at the place of state s, the other
  // side's byte on side `other`; visited lists them.
  void closure(int s, int other) {
    if (++stampValue == 0) {
      std::fill(stamp.begin(), stamp.end(), 0);
      stampValue = 1;
    }
    const int before = backward ? other : sideOf[size_t(s)];
    const int after = backward ? sideOf[size_t(s)] : other;
    visited.clear();
    stack = seedsOf[size_t(s)];
    while (!stack.empty()) {
      int id = stack.back();
      stack.pop_back();
      if (id < 0 || stamp[size_t(id)] == stampValue) continue;
      stamp[size_t(id)] = stampValue;
      visited.push_back(id);
      if (!backward) {
        const NfaNode& x = g.nfa.nodes[size_t(id)];
        switch (x.type) {
          case NfaNode::SPLIT:
            stack.push_back(x.out1);
            stack.push_back(x.out);
            break;
          case NfaNode::MARK:
            if (!(forbid >> x.mark & 1)) stack.push_back(x.out);
            break;
          case NfaNode::ASSERT:
            if (assertionHolds(x.mark, before, after)) stack.push_back(x.out);
            break;
          default:
            break;
        }
      } else {
        for (int p : g.epsilonBefore[size_t(id)]) {
          const NfaNode& x = g.nfa.nodes[size_t(p)];
          if (x.type == NfaNode::MARK && (forbid >> x.mark & 1)) continue;
          if (x.type == NfaNode::ASSERT && !assertionHolds(x.mark, before, after)) continue;
          stack.push_back(p);
        }
      }
    }
  }

  const TagGraph& g;
  const bool backward;
  const uint64_t forbid;
  unsigned rowShift = 0;
  unsigned pairShift = 0;  // 0: no table of pairs
  size_t pairRows = 0;     // the states with a row of pairs (the first ones, up to a limit)
  std::vector<std::vector<int>> seedsOf;
  std::vector<int> sideOf;
  std::vector<int> trans;
  std::vector<int> trans2;      // [state << pairShift + pair of classes]: the state after both
  std::vector<uint64_t> tags2;  // the same: tags() at the pair's two places, or NOT_KNOWN
  std::vector<uint64_t> masks;
  std::vector<uint8_t> maskKnown;
  std::vector<signed char> ends;
  std::vector<uint64_t> bitsOf;          // per state and side: tags(s, side), or NOT_KNOWN
  std::vector<signed char> reach;        // per state: reaches(s, maskTag), -1 not known
  std::vector<signed char> universalOf;  // per state: universal(s), -1 not known
  std::vector<signed char> loopOf;       // per node: loops(id), -1 not known
  int maskTag = -1;
  std::unordered_map<std::string, int> index;
  std::string key;
  size_t resets = 0;
  size_t held = 0;
  std::vector<uint32_t> stamp;
  uint32_t stampValue = 0;
  std::vector<int> stack;
  std::vector<int> visited;
};

class Tagged {
 public:
  TagGraph graph;

  TagDfa& dfa(bool backward, uint64_t forbid) {
    std::unique_ptr<TagDfa>& d = dfas[std::make_pair(backward, forbid)];
    if (!d) d.reset(new TagDfa(graph, backward, forbid));
    return *d;
  }
  // Between calls: DFAs of sets of forbidden tags that came up in earlier texts go when
  // there are many (never during a call: the passes hold them).
  void trim() {
    if (dfas.size() > 24) dfas.clear();
  }

  // False when the text lacks a byte that every match reads (a rare one, with its other case
  // for a letter; found on the NFA when first asked, assertions taken as holding).
  bool mayMatch(const unsigned char* text, size_t n) {
    if (!requiredKnown) {
      requiredKnown = true;
      if (graph.nfa.nodes.size() <= 4000) {
        for (int b = 1; b < 256 && requiredCount == 0; ++b) {
          if ((b >= 'A' && b <= 'Z') || common(b)) continue;
          bool wanted[256] = {};
          wanted[b] = true;
          if (b >= 'a' && b <= 'z') wanted[b - 'a' + 'A'] = true;
          bool before[256] = {};
          if (!requires(graph.nfa, graph.sets, graph.nfa.start, wanted, before)) continue;
          requiredBytes[requiredCount++] = static_cast<unsigned char>(b);
          if (b >= 'a' && b <= 'z')
            requiredBytes[requiredCount++] = static_cast<unsigned char>(b - 'a' + 'A');
        }
      }
    }
    if (requiredCount == 0) return true;
    for (int i = 0; i < requiredCount; ++i)
      if (n > 0 && std::memchr(text, requiredBytes[i], n) != nullptr) return true;
    return false;
  }

 private:
  bool requiredKnown = false;
  int requiredCount = 0;
  unsigned char requiredBytes[2] = {0, 0};
  std::map<std::pair<bool, uint64_t>, std::unique_ptr<TagDfa>> dfas;
};

// One call of the tagged matcher: the text, the constraints of the groups fixed so far, and
// the passes that answer "least / greatest place of a tag's last edge".
class TaggedRun {
 public:
  TaggedRun(Tagged& t, const unsigned char* text, size_t n)
      : t(t),
        g(t.graph),
        text(text),
        n(n),
        fixed(size_t(g.tags) + 1, FREE),
        atlasSeeds(n / BLOCK + 1),
        atlasSide(n / BLOCK + 1, EDGE),
        atlasTags(n / BLOCK + 1, UNKNOWN_BITS) {
    atlasSeeds[0] = {g.nfa.start};
    atlasCount = 1;
  }

  bool run(std::vector<Span>& out) {
    if (!t.mayMatch(text, n)) return false;
    // Whether the text matches at all: a place found for a group's entry says it does, so
    // the pass of its own is needed only when the first group takes no part.
    bool known = false;
    const int groups = g.tags / 2;
    for (int group = 1; group <= groups; ++group) {
      const int open = 2 * group - 1;
      const int close = 2 * group;
      size_t s = search(open, true);
      if (s == NOWHERE) {
        if (!known && !(matchesWithout >= 0 ? matchesWithout != 0 : matches())) return false;
        known = true;
        fixed[size_t(open)] = NEVER;
        fixed[size_t(close)] = NEVER;
        atlasCount = 1;  // closed everywhere: every state may change
        out.push_back(Span{0, 0, false});
        continue;
      }
      known = true;
      fix(open, s);
      size_t e = search(close, false);
      if (e == NOWHERE) return false;  // cannot be: a way that enters the group leaves it
      fix(close, e);
      out.push_back(Span{s, e, true});
    }
    return true;
  }

 private:
  static constexpr size_t FREE = size_t(-1);
  static constexpr size_t NEVER = size_t(-2);
  static constexpr size_t NOWHERE = size_t(-1);
  static constexpr size_t BLOCK = 4096;
  static constexpr uint64_t UNKNOWN_BITS = ~uint64_t(0);

  struct At {
    TagDfa* dfa;
    int id;
  };

  void fix(int tag, size_t q) {
    fixed[size_t(tag)] = q;
    atlasCount = std::min(atlasCount, q / BLOCK + 1);
    if (!std::binary_search(specials.begin(), specials.end(), q))
      specials.insert(std::upper_bound(specials.begin(), specials.end(), q), q);
    if (specialBits.empty()) specialBits.assign(n / 64 + 2, 0);
    specialBits[q / 64] |= uint64_t(1) << (q % 64);
  }
  bool special(size_t q) const {
    return !specialBits.empty() && q <= n && (specialBits[q / 64] >> (q % 64) & 1) != 0;
  }

  // The tags whose edges are closed at place q (the one asked about too, backward), and those
  // that must be taken there.
  uint64_t forbidAt(size_t q, bool backward) const {
    uint64_t m = 0;
    for (int i = 1; i <= g.tags; ++i) {
      size_t f = fixed[size_t(i)];
      if (f == NEVER || (f != FREE && f < q)) m |= uint64_t(1) << i;
    }
    if ((backward || closing) && asked > 0) m |= uint64_t(1) << asked;
    return m;
  }
  uint64_t requiredAt(size_t q) const {
    uint64_t m = 0;
    for (int i = 1; i <= g.tags; ++i)
      if (fixed[size_t(i)] == q) m |= uint64_t(1) << i;
    return m;
  }
  int sideBefore(size_t q) const { return q == 0 ? EDGE : g.side(text[q - 1]); }
  int sideAfter(size_t q) const { return q >= n ? EDGE : g.side(text[q]); }

  At startForward() {
    TagDfa& d = t.dfa(false, forbidAt(0, false));
    return At{&d, d.intern({g.nfa.start}, EDGE)};
  }
  At startBackward() {
    TagDfa& d = t.dfa(true, forbidAt(n, true));
    return At{&d, d.intern({g.match}, EDGE)};
  }
  At restore(bool backward, size_t q, const std::vector<int>& seeds, int side) {
    TagDfa& d = t.dfa(backward, forbidAt(q, backward));
    return At{&d, d.intern(seeds, side)};
  }

  // The forward state kept at the first place of block b (b < atlasCount).
  At atlasAt(size_t b) { return restore(false, b * BLOCK, atlasSeeds[b], atlasSide[b]); }
  // A forward state of a pass with nothing asked closed, at the first place of a block.
  void atlasKeep(size_t q, At a) {
    const size_t b = q / BLOCK;
    if (a.id == DEAD || closing || b > atlasCount) return;
    atlasSeeds[b] = a.dfa->seeds(a.id);
    atlasSide[b] = a.dfa->side(a.id);
    if (b == atlasCount) ++atlasCount;
  }
  // Some place of block b may meet an edge of tag t (the DFA's view of a fixed tag's place
  // holds every edge met there, so such places need no exception).
  bool mayMeet(size_t b, int tag) const { return (atlasTags[b] >> tag & 1) != 0; }

  // The nodes reached by the empty edges at place q from seeds, each with the required tags
  // passed on the way (one by one: only at the places of fixed tags).
  std::vector<std::pair<int, uint64_t>> flagged(bool backward, const std::vector<int>& seeds,
                                                size_t q) const {
    std::vector<std::pair<int, uint64_t>> start;
    for (int s : seeds) start.emplace_back(s, 0);
    return flaggedFrom(start, q, backward);
  }
  std::vector<std::pair<int, uint64_t>> flaggedFrom(
      const std::vector<std::pair<int, uint64_t>>& start, size_t q, bool backward = false) const {
    const uint64_t forbid = forbidAt(q, backward);
    const uint64_t required = requiredAt(q);
    const int before = sideBefore(q);
    const int after = sideAfter(q);
    std::vector<std::pair<int, uint64_t>> out;
    std::set<std::pair<int, uint64_t>> seen;
    std::vector<std::pair<int, uint64_t>> stack = start;
    while (!stack.empty()) {
      auto item = stack.back();
      stack.pop_back();
      if (item.first < 0 || !seen.insert(item).second) continue;
      out.push_back(item);
      const int id = item.first;
      if (!backward) {
        const NfaNode& x = g.nfa.nodes[size_t(id)];
        switch (x.type) {
          case NfaNode::SPLIT:
            stack.emplace_back(x.out, item.second);
            stack.emplace_back(x.out1, item.second);
            break;
          case NfaNode::MARK:
            if (!(forbid >> x.mark & 1))
              stack.emplace_back(x.out, item.second | (required & (uint64_t(1) << x.mark)));
            break;
          case NfaNode::ASSERT:
            if (assertionHolds(x.mark, before, after)) stack.emplace_back(x.out, item.second);
            break;
          default:
            break;
        }
      } else {
        for (int p : g.epsilonBefore[size_t(id)]) {
          const NfaNode& x = g.nfa.nodes[size_t(p)];
          uint64_t flags = item.second;
          if (x.type == NfaNode::MARK) {
            if (forbid >> x.mark & 1) continue;
            flags |= required & (uint64_t(1) << x.mark);
          }
          if (x.type == NfaNode::ASSERT && !assertionHolds(x.mark, before, after)) continue;
          stack.emplace_back(p, flags);
        }
      }
    }
    return out;
  }

  // Forward from place q to q + 1.
  At forwardStep(At a, size_t q) {
    if (a.id == DEAD) return a;
    if (!special(q) && !special(q + 1)) {
      a.id = a.dfa->step(a.id, text[q]);
      return a;
    }
    const uint64_t required = requiredAt(q);
    std::vector<int> seeds;
    for (const auto& item : flagged(false, a.dfa->seeds(a.id), q)) {
      const NfaNode& x = g.nfa.nodes[size_t(item.first)];
      if (x.type == NfaNode::BYTE && (item.second & required) == required &&
          g.sets[size_t(x.set)].has[text[q]])
        seeds.push_back(x.out);
    }
    std::sort(seeds.begin(), seeds.end());
    seeds.erase(std::unique(seeds.begin(), seeds.end()), seeds.end());
    return restore(false, q + 1, seeds, g.side(text[q]));
  }

  // Backward from place q + 1 to q (over the byte at q).
  At backwardStep(At a, size_t q) {
    if (a.id == DEAD) return a;
    if (!special(q) && !special(q + 1)) {
      a.id = a.dfa->step(a.id, text[q]);
      return a;
    }
    const uint64_t required = requiredAt(q + 1);
    std::vector<int> seeds;
    for (const auto& item : flagged(true, a.dfa->seeds(a.id), q + 1)) {
      if ((item.second & required) != required) continue;
      for (int u : g.byteBefore[size_t(item.first)])
        if (g.sets[size_t(g.nfa.nodes[size_t(u)].set)].has[text[q]]) seeds.push_back(u);
    }
    std::sort(seeds.begin(), seeds.end());
    seeds.erase(std::unique(seeds.begin(), seeds.end()), seeds.end());
    return restore(true, q, seeds, g.side(text[q]));
  }

  // At the place q of a fixed tag: does some way take the asked tag's last edge there, with
  // the nodes of both sides followed one by one, with their bits?
  bool meets(const std::vector<int>& ahead, const std::vector<int>& behind, size_t q) const {
    const uint64_t required = requiredAt(q);
    const auto from = flagged(false, ahead, q);
    const auto to = flagged(true, behind, q);
    for (const auto& x : from) {
      if (g.copyBit[size_t(x.first)] < 0 || g.nfa.nodes[size_t(x.first)].mark != asked) continue;
      const int after = g.nfa.nodes[size_t(x.first)].out;
      for (const auto& y : to)
        if (y.first == after && ((x.second | y.second) & required) == required) return true;
    }
    return false;
  }

  // The step from place i to i + 1 touches a place of a fixed tag: it is taken one by one.
  bool slow(size_t i) const { return special(i) || special(i + 1); }
  // The least slow step at or after i; the greatest before i (NOWHERE when none).
  size_t firstSlowFrom(size_t i) const {
    size_t best = NOWHERE;
    for (size_t p : specials) {
      size_t at = p >= i + 1 ? p - 1 : p >= i ? p : NOWHERE;
      best = std::min(best, at);
    }
    return best;
  }
  size_t lastSlowBelow(size_t i) const {
    size_t best = NOWHERE;
    for (size_t p : specials) {
      size_t at = p < i ? p : (p >= 1 && p - 1 < i) ? p - 1 : NOWHERE;
      if (at != NOWHERE && (best == NOWHERE || at > best)) best = at;
    }
    return best;
  }

  // Forward from place `from` to place `to`, nothing asked on the way.
  At forwardRange(At f, size_t from, size_t to) {
    size_t q = from;
    while (q < to && f.id != DEAD) {
      if (slow(q)) {
        f = forwardStep(f, q++);
        continue;
      }
      size_t stop = std::min(to, firstSlowFrom(q));
      f.id = f.dfa->run(f.id, text, q, stop);
      q = stop;
    }
    return f;
  }
  // Backward from place `from` down to place `to`.
  At backwardRange(At b, size_t from, size_t to) {
    size_t q = from;
    while (q > to && b.id != DEAD) {
      if (slow(q - 1)) {
        b = backwardStep(b, --q);
        continue;
      }
      size_t below = lastSlowBelow(q - 1);
      size_t stop = below == NOWHERE ? to : std::max(to, below + 1);
      b.id = b.dfa->run(b.id, text, q, stop);
      q = stop;
    }
    return b;
  }

  // The least (or greatest) place at which the last edge of tag `tag` can be taken by a way
  // that keeps the constraints; NOWHERE when no such way takes it.
  size_t find(int tag, bool least) {
    asked = tag;
    const size_t blocks = n / BLOCK + 1;
    std::vector<std::vector<int>> kept(blocks);
    std::vector<int> keptSide(blocks, EDGE);
    std::vector<uint8_t> keptLive(blocks, 0);
    std::vector<uint8_t> hits(blocks, 0);  // some place of the block may hold the edge
    std::vector<uint64_t> masks(BLOCK);
    std::map<size_t, std::vector<int>> specialSeeds;  // the other side's nodes at fixed places
    auto keep = [&](size_t q, At a) {
      kept[q / BLOCK] = a.dfa->seeds(a.id);
      keptSide[q / BLOCK] = a.dfa->side(a.id);
      keptLive[q / BLOCK] = 1;
    };
    if (least) {
      // Backward over everything, keeping a state every BLOCK places and which blocks can
      // hold the edge.
      At b = startBackward();
      size_t lowest = 0;  // no place below this one matches the rest with the tag closed
      for (size_t q = n;;) {
        if (b.id == DEAD) {
          lowest = q;
          if (specials.empty()) matchesWithout = 0;
          break;
        }
        if (special(q) || b.dfa->mask(b.id, sideBefore(q), asked) != 0) hits[q / BLOCK] = 1;
        if (q % BLOCK == 0) keep(q, b);
        if (q == 0) {
          if (specials.empty()) matchesWithout = b.dfa->finished(b.id, EDGE);
          break;
        }
        if (slow(q - 1)) {
          b = backwardStep(b, q - 1);
          --q;
          continue;
        }
        size_t stop = ((q - 1) / BLOCK) * BLOCK;
        size_t below = lastSlowBelow(q - 1);
        if (below != NOWHERE && below + 1 > stop) stop = below + 1;
        TagDfa& d = *b.dfa;
        uint64_t any = 0;
        b.id = d.runTags(d.step(b.id, text[q - 1]), text, q - 1, stop, any);
        if ((any >> asked & 1) != 0) hits[stop / BLOCK] = 1;
        q = stop;
      }
      // Forward, block by block from the last kept state at or before the first block that
      // can hold the edge (none: no way takes it): the blocks that can hold it get their
      // backward side again from the state kept at their end.
      size_t hit = lowest / BLOCK;
      while (hit < blocks && !hits[hit]) ++hit;
      if (hit == blocks) return NOWHERE;
      const size_t first = std::min(hit, atlasCount - 1);
      At f = atlasAt(first);
      for (size_t block = first; block < blocks; ++block) {
        const size_t a = block * BLOCK;
        const size_t e = std::min(a + BLOCK, n + 1);
        if (f.id == DEAD) return NOWHERE;
        atlasKeep(a, f);
        if (!hits[block]) {
          f = forwardRange(f, a, std::min(e, n));
          continue;
        }
        At back{nullptr, DEAD};
        if (e == n + 1) {
          back = startBackward();
        } else if (keptLive[e / BLOCK]) {
          back = restore(true, e, kept[e / BLOCK], keptSide[e / BLOCK]);
          back = backwardStep(back, e - 1);
        }
        specialSeeds.clear();
        for (size_t q = e - 1;; --q) {
          masks[q - a] = 0;
          if (back.id != DEAD) {
            if (special(q))
              specialSeeds[q] = back.dfa->seeds(back.id);
            else
              masks[q - a] = back.dfa->mask(back.id, sideBefore(q), asked);
          }
          if (q == a) break;
          back = backwardStep(back, q - 1);
        }
        for (size_t q = a; q < e; ++q) {
          if (f.id == DEAD) return NOWHERE;
          if (special(q)) {
            auto found = specialSeeds.find(q);
            if (found != specialSeeds.end() && meets(f.dfa->seeds(f.id), found->second, q))
              return q;
          } else if (masks[q - a] != 0 &&
                     (f.dfa->mask(f.id, sideAfter(q), asked) & masks[q - a]) != 0) {
            return q;
          }
          if (q < n) f = forwardStep(f, q);
        }
      }
      return NOWHERE;
    }
    // Forward over everything from the last kept state, keeping a state every BLOCK places
    // and which blocks can hold the edge (before that state: the tags known of each block).
    const size_t first = atlasCount - 1;
    for (size_t block = 0; block < first; ++block) {
      kept[block] = atlasSeeds[block];
      keptSide[block] = atlasSide[block];
      keptLive[block] = 1;
      hits[block] = mayMeet(block, tag);
    }
    std::vector<uint64_t> met(blocks, 0);  // per block: the tags whose edges its places meet
    At f = atlasAt(first);
    for (size_t q = first * BLOCK;;) {
      if (f.id == DEAD) break;
      met[q / BLOCK] |= f.dfa->tags(f.id, sideAfter(q));
      if (special(q) || (met[q / BLOCK] >> asked & 1) != 0) hits[q / BLOCK] = 1;
      if (q % BLOCK == 0) {
        keep(q, f);
        atlasKeep(q, f);
      }
      if (q == n) break;
      if (slow(q)) {
        f = forwardStep(f, q);
        ++q;
        continue;
      }
      size_t stop = std::min(n, (q / BLOCK + 1) * BLOCK);
      size_t next = firstSlowFrom(q + 1);
      if (next != NOWHERE && next < stop) stop = next;
      TagDfa& d = *f.dfa;
      uint64_t any = 0;
      f.id = d.runTags(d.step(f.id, text[q]), text, q + 1, stop, any);
      met[q / BLOCK] |= any;
      if ((any >> asked & 1) != 0) hits[q / BLOCK] = 1;
      q = stop;
    }
    for (size_t block = first; block < blocks; ++block) atlasTags[block] = met[block];
    // Backward, block by block from the end.
    At b = startBackward();
    for (size_t block = blocks; block-- > 0;) {
      const size_t a = block * BLOCK;
      const size_t e = std::min(a + BLOCK, n + 1);
      if (b.id == DEAD) return NOWHERE;
      if (hits[block]) {
        At ahead{nullptr, DEAD};
        if (keptLive[block]) ahead = restore(false, a, kept[block], keptSide[block]);
        specialSeeds.clear();
        for (size_t q = a; q < e; ++q) {
          masks[q - a] = 0;
          if (ahead.id != DEAD) {
            if (special(q))
              specialSeeds[q] = ahead.dfa->seeds(ahead.id);
            else
              masks[q - a] = ahead.dfa->mask(ahead.id, sideAfter(q), asked);
          }
          if (q + 1 < e) ahead = forwardStep(ahead, q);
        }
        for (size_t q = e - 1;; --q) {
          if (b.id == DEAD) return NOWHERE;
          if (special(q)) {
            auto found = specialSeeds.find(q);
            if (found != specialSeeds.end() && meets(found->second, b.dfa->seeds(b.id), q))
              return q;
          } else if (masks[q - a] != 0 &&
                     (b.dfa->mask(b.id, sideBefore(q), asked) & masks[q - a]) != 0) {
            return q;
          }
          if (q == a) break;
          b = backwardStep(b, q - 1);
        }
      } else {
        b = backwardRange(b, e - 1, a);
      }
      if (a > 0) b = backwardStep(b, a - 1);
    }
    return NOWHERE;
  }

  // Whether the whole text matches at all (nothing is fixed yet).
  bool matches() {
    asked = 0;
    At f = startForward();
    size_t q = 0;
    while (q < n && f.id != DEAD && !f.dfa->universal(f.id)) {
      if (q % BLOCK == 0) atlasKeep(q, f);
      size_t stop = std::min(n, q + 256);
      f.id = f.dfa->run(f.id, text, q, stop);
      q = stop;
    }
    return f.id != DEAD && (f.dfa->universal(f.id) || f.dfa->finished(f.id, EDGE));
  }

  // The answer of find, most often from one forward pass: each place where the asked tag's
  // edge is reached is a candidate, and the rest of the expression is checked forward from
  // its copies with the tag closed (a check ends when it dies, or when every continuation
  // matches and no fixed tag lies ahead). The least candidate whose check holds, or the
  // greatest. The checks are paid from a budget that starts with a share of the text's length
  // and grows with the places scanned, a check costing 24 steps besides its own (for its
  // setting up); when it runs out, find's two passes decide.
  size_t search(int tag, bool least) {
    if (checkBudget <= 0) return find(tag, least);
    asked = tag;
    restStarts.clear();
    budget = checkBudget + std::ptrdiff_t(n / 256);
    // Greatest: the last candidates, in a ring (the forward nodes kept at fixed tags' places).
    struct Candidate {
      size_t q;
      int side;
      uint64_t copies;  // the asked tag's copies reached there
    };
    const size_t RING = 4096;
    std::vector<Candidate> ring(least ? 0 : RING);
    size_t ringCount = 0;  // candidates seen; the last min(ringCount, RING) are kept
    std::map<size_t, std::vector<int>> candidateSeeds;
    const bool words = g.nfa.hasAssertions;
    // From the last kept state before which no block can hold a candidate; for the greatest,
    // from the last kept state, and should no candidate after it hold, the two passes decide
    // when one before it might.
    size_t first = 0;
    while (first + 1 < atlasCount && !mayMeet(first, tag)) ++first;
    bool earlier = false;
    if (!least) {
      for (size_t b = first; b + 1 < atlasCount; ++b) earlier = earlier || mayMeet(b, tag);
      first = atlasCount - 1;
    }
    At f = atlasAt(first);
    uint64_t met = 0;                // the tags whose edges the places of this block met so far
    size_t scanned = first * BLOCK;  // where the scan came to this block from
    for (size_t q = first * BLOCK;;) {
      if (f.id == DEAD) break;
      if (q % BLOCK == 0) {
        if (q > scanned) atlasTags[q / BLOCK - 1] = met;
        met = 0;
        atlasKeep(q, f);
        // The blocks ahead that meet no edge of the tag hold no candidate: on from the kept
        // state after them.
        size_t to = q / BLOCK;
        while (to + 1 < atlasCount && !mayMeet(to, tag)) ++to;
        if (to != q / BLOCK) {
          f = atlasAt(to);
          q = scanned = to * BLOCK;
          continue;
        }
      }
      met |= f.dfa->tags(f.id, sideAfter(q));
      bool candidate = false;
      uint64_t copies = 0;
      if (special(q)) {
        for (const auto& x : flagged(false, f.dfa->seeds(f.id), q))
          candidate = candidate || (g.copyBit[size_t(x.first)] >= 0 &&
                                    g.nfa.nodes[size_t(x.first)].mark == asked);
      } else {
        copies = f.dfa->mask(f.id, sideAfter(q), asked);
        candidate = copies != 0;
      }
      if (candidate) {
        if (least) {
          int verdict = check(q, f.dfa->seeds(f.id), f.dfa->side(f.id), copies);
          if (verdict < 0) return find(tag, least);
          if (verdict > 0) return q;
        } else {
          ring[ringCount++ % RING] = Candidate{q, f.dfa->side(f.id), copies};
          if (special(q)) candidateSeeds[q] = f.dfa->seeds(f.id);
          if (ringCount > RING) return find(tag, least);  // many: the two passes are cheaper
        }
      }
      if (q == n || !f.dfa->reaches(f.id, asked)) break;
      if (slow(q)) {
        f = forwardStep(f, q++);
        budget += 1;
        continue;
      }
      // Up to the next candidate, slow step or block, the DFA alone.
      const size_t stop = std::min({n, firstSlowFrom(q + 1), (q / BLOCK + 1) * BLOCK});
      TagDfa& d = *f.dfa;
      int s = f.id;
      size_t p = q;
      if (least) {
        while (p < stop) {
          s = d.step(s, text[p++]);
          const uint64_t m = d.tags(s, words && p < n ? g.side(text[p]) : EDGE);
          met |= m;
          if ((m >> asked & 1) != 0) break;
          if ((p & 1023) == 0 && !d.reaches(s, asked)) break;
        }
      } else {
        // Candidates are only noted; the loop stops before the slow step.
        while (p + 1 < stop) {
          s = d.step(s, text[p++]);
          const int other = words ? g.side(text[p]) : EDGE;
          const uint64_t m = d.tags(s, other);
          met |= m;
          if ((m >> asked & 1) != 0) {
            ring[ringCount++ % RING] =
                Candidate{p, words ? g.side(text[p - 1]) : EDGE, d.mask(s, other, asked)};
            if (ringCount > RING) return find(tag, least);
          }
          if ((p & 1023) == 0 && !d.reaches(s, asked)) break;
        }
        s = d.step(s, text[p++]);
      }
      budget += std::ptrdiff_t(p - q);
      f.id = s;
      q = p;
    }
    for (size_t i = ringCount; i-- > 0;) {
      const Candidate& c = ring[i % RING];
      auto seeds = candidateSeeds.find(c.q);
      int verdict = check(c.q, seeds != candidateSeeds.end() ? seeds->second : std::vector<int>(),
                          c.side, c.copies);
      if (verdict < 0) return find(tag, least);
      if (verdict > 0) return c.q;
    }
    return earlier ? find(tag, least) : NOWHERE;
  }

  // Does the rest match from the asked tag's copies reached at q (forward nodes `seeds`, the
  // byte before on `side`), the tag never taken after them? 1 yes, 0 no, -1 out of budget.
  int check(size_t q, const std::vector<int>& seeds, int side, uint64_t copies) {
    budget -= 24;  // a check's own cost, whatever its length
    struct Closing {
      bool& flag;
      explicit Closing(bool& f) : flag(f) { flag = true; }
      ~Closing() { flag = false; }
    } closed(closing);
    const size_t lastSpecial = specials.empty() ? NOWHERE : specials.back();
    At v{nullptr, DEAD};
    if (!special(q)) {
      // The rest's first state, kept for each set of copies and side in this run of places
      // (the closed tags change only at fixed tags' places).
      TagDfa& d = t.dfa(false, forbidAt(q, false));
      const uint64_t key = copies * SIDES + uint64_t(side);
      auto known = restStarts.find(key);
      if (known != restStarts.end() && known->second.dfa == &d &&
          known->second.resets == d.resetCount()) {
        v = At{&d, known->second.id};
      } else {
        std::vector<int> reached;  // the nodes after the copies reached at q
        const std::vector<int>& all = g.copies[size_t(asked)];
        for (size_t c = 0; c < all.size(); ++c)
          if (copies >> c & 1) reached.push_back(g.nfa.nodes[size_t(all[c])].out);
        std::sort(reached.begin(), reached.end());
        reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
        v = At{&d, d.intern(reached, side)};
        restStarts[key] = RestStart{&d, v.id, d.resetCount()};
      }
    } else {
      // At a fixed tag's place: the bits of the way up to the copy and of the rest together.
      const uint64_t required = requiredAt(q);
      std::vector<std::pair<int, uint64_t>> from;
      closing = false;
      for (const auto& x : flagged(false, seeds, q))
        if (g.copyBit[size_t(x.first)] >= 0 && g.nfa.nodes[size_t(x.first)].mark == asked)
          from.emplace_back(g.nfa.nodes[size_t(x.first)].out, x.second);
      closing = true;
      std::vector<int> next;
      bool ends = false;
      for (const auto& y : flaggedFrom(from, q)) {
        if ((y.second & required) != required) continue;
        const NfaNode& x = g.nfa.nodes[size_t(y.first)];
        if (q == n && x.type == NfaNode::MATCH) ends = true;
        if (q < n && x.type == NfaNode::BYTE && g.sets[size_t(x.set)].has[text[q]])
          next.push_back(x.out);
      }
      if (q == n) return ends;
      std::sort(next.begin(), next.end());
      next.erase(std::unique(next.begin(), next.end()), next.end());
      v = restore(false, q + 1, next, g.side(text[q]));
      ++q;
    }
    for (;;) {
      if (v.id == DEAD) return 0;
      if ((lastSpecial == NOWHERE || q > lastSpecial) && v.dfa->universal(v.id)) return 1;
      if (q < n && !slow(q)) {
        // Up to the next slow step, the DFA alone.
        const size_t stop = std::min(n, firstSlowFrom(q));
        TagDfa& d = *v.dfa;
        int s = v.id;
        const bool last = lastSpecial == NOWHERE || q > lastSpecial;
        while (q < stop) {
          s = d.step(s, text[q++]);
          if (s == DEAD) return 0;
          if (last && d.universal(s)) return 1;
          if (--budget < 0) return -1;
        }
        v.id = s;
        continue;
      }
      if (q == n) {
        if (!special(n)) return v.dfa->finished(v.id, EDGE);
        const uint64_t required = requiredAt(n);
        for (const auto& y : flagged(false, v.dfa->seeds(v.id), n))
          if (g.nfa.nodes[size_t(y.first)].type == NfaNode::MATCH &&
              (y.second & required) == required)
            return 1;
        return 0;
      }
      if (--budget < 0) return -1;
      v = forwardStep(v, q);
      ++q;
    }
  }

  Tagged& t;
  const TagGraph& g;
  const unsigned char* text;
  size_t n;
  std::vector<size_t> fixed;          // per tag: FREE, NEVER, or the place of its last edge
  std::vector<size_t> specials;       // the places of fixed tags, in order
  std::vector<uint64_t> specialBits;  // the same, a bit per place
  int asked = 0;                      // the tag asked about
  struct RestStart {
    TagDfa* dfa;
    int id;
    size_t resets;
  };
  std::unordered_map<uint64_t, RestStart> restStarts;  // check's first states
  // Nothing fixed yet: whether a way that never takes the asked tag matches, from the
  // backward pass of a least place when it came to the text's start (-1: not known).
  int matchesWithout = -1;
  bool closing = false;       // forward with the asked tag's edges closed (a check of a rest)
  std::ptrdiff_t budget = 0;  // steps the checks of the rest may still take

  // The forward states at the blocks' first places, from the passes so far (nothing asked
  // closed): a constraint at place p changes no state at or before p, so those of the blocks
  // up to the least place fixed since they were taken still hold, and a later pass starts
  // from the last of them that does instead of from the text's start. Per block also the
  // tags whose edges its places meet (UNKNOWN_BITS: not known): a constraint only takes
  // ways away, so these stay true supersets whatever is fixed later.
  std::vector<std::vector<int>> atlasSeeds;
  std::vector<int> atlasSide;
  size_t atlasCount = 0;  // the blocks [0, atlasCount) have their state
  std::vector<uint64_t> atlasTags;
};

}  // namespace

// ---- Program ----------------------------------------------------------------------------

class Program {
 public:
  int groups = 0;
  std::vector<ByteSet> sets;
  ByteClasses classes;
  Nfa forward;
  Nfa backward;
  std::vector<std::unique_ptr<Dfa>> pre;  // pre[j]: seg[j-1], accepting at tag j (j = 1..2k)
  std::vector<std::unique_ptr<Dfa>> suf;  // suf[j]: seg[j] .. seg[2k] (j = 0..2k)
  std::unique_ptr<Dfa> reverse;           // the reversed expression, with the tags as marks
  // preBack[j]: seg[j-1] read backwards from tag j, accepting where it began (j = 1..2k).
  std::vector<std::unique_ptr<Dfa>> preBack;

  // A byte that every match of the rest of tag j must read (with its other case, for a
  // letter), and the bytes such a match can read before the first of them: a place q can
  // start the rest only inside the run of those bytes that ends at the next required byte.
  struct Required {
    bool known = false;
    bool found = false;
    bool wanted[256] = {};                  // the required byte (and its other case)
    bool before[256] = {};                  // the bytes a match can read before it
    unsigned char bytes[4] = {0, 0, 0, 0};  // the wanted bytes, one to four
    int count = 0;
  };
  std::vector<Required> required;  // per tag, computed when first asked
  // Else the bytes (at most four) the rest of tag j can start with, when it cannot match
  // the empty text: a candidate is a place of one of them (before: none). Per tag.
  std::vector<Required> startBytes;
  // Every byte (with its other case) that each match of the whole expression reads.
  std::vector<Required> everyRequired;
  // Bytes of which every match of seg[0] reads one, each with the bytes such a match can
  // read after the last of them ("before", read backwards): the first group's start lies in
  // the run of those bytes right after a place of the byte. Computed when first asked.
  bool leadsKnown = false;
  std::vector<Required> leads;
  std::vector<int> backFirst;  // backward: the first node of seg[j]'

  // Else a set of bytes (the smallest of the expression's own sets that is so) of which every
  // match reads one, computed when first asked.
  bool setKnown = false;
  bool setFound = false;
  bool set[256] = {};

  // Groups not all at the top level: the tagged matcher instead of the segments above.
  std::unique_ptr<Tagged> tagged;

  // Runs with sets of lengths (Runs.h), for counted repeats too large to write out: instead
  // of all the above.
  std::shared_ptr<const runs::Matcher> runs;
};

namespace {

void makeClasses(const std::vector<ByteSet>& sets, ByteClasses& classes) {
  std::map<std::vector<bool>, int> seen;
  for (int b = 0; b < 256; ++b) {
    std::vector<bool> signature(sets.size());
    for (size_t s = 0; s < sets.size(); ++s) signature[s] = sets[s].has[b];
    auto found = seen.find(signature);
    if (found == seen.end()) found = seen.emplace(signature, int(seen.size())).first;
    classes.of[b] = uint8_t(found->second);
  }
  classes.count = int(seen.size());
  classes.inSet.assign(sets.size(), std::vector<uint8_t>(size_t(classes.count), 0));
  for (int b = 0; b < 256; ++b)
    for (size_t s = 0; s < sets.size(); ++s)
      if (sets[s].has[b]) classes.inSet[s][classes.of[b]] = 1;
}

}  // namespace

namespace {

bool isAssertion(const Node& n, std::initializer_list<int> kinds) {
  if (n.kind != Node::ASSERT) return false;
  for (int k : kinds)
    if (n.set == k) return true;
  return false;
}

// Drops the start assertions ("^", "\A") that stand first in node (start) or the end ones
// ("$", "\z", "\Z") that stand last, into its groups and alternatives; not into a repeat,
// whose turns stand elsewhere too.
void trimEdges(std::vector<Node>& nodes, int id, bool start) {
  Node& n = nodes[size_t(id)];
  if (n.kind == Node::CONCAT) {
    std::vector<int>& kids = n.kids;
    if (start) {
      size_t first = 0;
      while (first < kids.size() &&
             isAssertion(nodes[size_t(kids[first])], {LINE_START, TEXT_START}))
        ++first;
      kids.erase(kids.begin(), kids.begin() + std::ptrdiff_t(first));
    } else {
      while (!kids.empty() &&
             isAssertion(nodes[size_t(kids.back())], {LINE_END, TEXT_END, SOFT_END}))
        kids.pop_back();
    }
    if (!kids.empty()) trimEdges(nodes, start ? kids.front() : kids.back(), start);
  } else if (n.kind == Node::CAPTURE || n.kind == Node::ALT) {
    const std::vector<int> kids = n.kids;
    for (int kid : kids) trimEdges(nodes, kid, start);
  }
}

}  // namespace

namespace {

bool runsFirst = false;  // setRunsFirst

// The expression as runs with sets of lengths (Runs.h); null when it is not of that form.
std::shared_ptr<Program> compileRuns(const std::string& match, bool icase,
                                     const AtomBytes& bytesOfAtom) {
  Parser parser(match, icase, bytesOfAtom);
  int root;
  if (!parser.parse(0, root) || parser.groups > 31) return nullptr;
  // The anchors at the edges always hold, as below; any other assertion is declined.
  trimEdges(parser.nodes, root, true);
  trimEdges(parser.nodes, root, false);
  std::vector<runs::Term> terms(parser.nodes.size());
  for (size_t i = 0; i < parser.nodes.size(); ++i) {
    const Node& n = parser.nodes[i];
    runs::Term& t = terms[i];
    switch (n.kind) {
      case Node::EMPTY:
        t.kind = runs::Term::EMPTY;
        break;
      case Node::ATOM:
        t.kind = runs::Term::ATOM;
        break;
      case Node::CONCAT:
        t.kind = runs::Term::CONCAT;
        break;
      case Node::ALT:
        t.kind = runs::Term::ALT;
        break;
      case Node::REPEAT:
        t.kind = runs::Term::REPEAT;
        break;
      case Node::CAPTURE:
        t.kind = runs::Term::CAPTURE;
        break;
      case Node::ASSERT:
        t.kind = runs::Term::OTHER;
        break;
    }
    t.value = n.set;
    t.min = n.min;
    t.max = n.max;
    t.kids = n.kids;
  }
  std::vector<runs::ByteTable> sets(parser.sets.size());
  for (size_t i = 0; i < sets.size(); ++i)
    std::memcpy(sets[i].has, parser.sets[i].has, sizeof sets[i].has);
  auto matcher = runs::build(terms, root, sets, parser.groups);
  if (!matcher) return nullptr;
  auto program = std::make_shared<Program>();
  program->groups = parser.groups;
  program->runs = matcher;
  return program;
}

std::shared_ptr<Program> compileAutomaton(const std::string& match, bool icase,
                                          const AtomBytes& bytesOfAtom);

}  // namespace

std::shared_ptr<Program> compile(const std::string& match, bool icase,
                                 const AtomBytes& bytesOfAtom) {
  if (runsFirst) {
    if (auto program = compileRuns(match, icase, bytesOfAtom)) return program;
  }
  if (auto program = compileAutomaton(match, icase, bytesOfAtom)) return program;
  // Counted repeats too large to write out may still be runs with sets of lengths.
  return runsFirst ? nullptr : compileRuns(match, icase, bytesOfAtom);
}

bool setRunsFirst(bool first) {
  const bool old = runsFirst;
  runsFirst = first;
  return old;
}

namespace {

std::shared_ptr<Program> compileAutomaton(const std::string& match, bool icase,
                                          const AtomBytes& bytesOfAtom) {
  Parser parser(match, icase, bytesOfAtom);
  int root;
  if (!parser.parse(0, root)) return nullptr;
  // A "^" or "\A" that starts the expression stands at the start of the text, and a "$", "\z"
  // or "\Z" that ends it at the end of the text (so do those at the start or the end of a
  // group or an alternative there), where each always holds when the whole text is matched:
  // they are dropped. A "\Z" anywhere else is declined (whether it holds depends on all the
  // rest of the text).
  trimEdges(parser.nodes, root, true);
  trimEdges(parser.nodes, root, false);
  bool assertions = false;
  bool lineAssertions = false;
  {
    std::vector<int> stack{root};
    while (!stack.empty()) {
      const Node& n = parser.nodes[size_t(stack.back())];
      stack.pop_back();
      if (n.kind == Node::ASSERT) {
        if (n.set == SOFT_END) return nullptr;
        assertions = true;
        lineAssertions = lineAssertions || n.set == LINE_START || n.set == LINE_END;
      }
      stack.insert(stack.end(), n.kids.begin(), n.kids.end());
    }
  }
  ByteSet word;
  std::memset(word.has, 0, sizeof word.has);
  if (assertions && !bytesOfAtom("\\w", icase, word.has)) return nullptr;
  // The line separators are no word bytes; each is a side of its own.
  const unsigned char separators[3] = {'\n', '\r', '\f'};
  if (lineAssertions)
    for (unsigned char c : separators)
      if (word.has[c]) return nullptr;
  // 64 bits of marks: at most 31 groups.
  if (parser.groups > 31) return nullptr;

  // The segments between the tags.
  std::vector<int> top;
  const Node& r = parser.nodes[size_t(root)];
  if (r.kind == Node::CONCAT) {
    top = r.kids;
  } else {
    top.push_back(root);
  }
  std::vector<Node> tree = parser.nodes;
  std::vector<int> segments;
  Node current;
  current.kind = Node::CONCAT;
  for (int id : top) {
    const Node& n = tree[size_t(id)];
    if (n.kind == Node::CAPTURE) {
      int inner = n.kids[0];
      tree.push_back(current);
      segments.push_back(int(tree.size()) - 1);
      segments.push_back(inner);
      current = Node();
      current.kind = Node::CONCAT;
    } else {
      current.kids.push_back(id);
    }
  }
  tree.push_back(current);
  segments.push_back(int(tree.size()) - 1);
  const int tags = 2 * parser.groups;

  auto program = std::make_shared<Program>();
  program->groups = parser.groups;
  program->sets = parser.sets;
  // The word bytes, and each line separator, are sets of their own for the classes (never a
  // node's).
  std::vector<ByteSet> withSides = program->sets;
  withSides.push_back(word);
  if (lineAssertions) {
    for (unsigned char c : separators) {
      ByteSet one;
      std::memset(one.has, 0, sizeof one.has);
      one.has[c] = true;
      withSides.push_back(one);
    }
  }
  makeClasses(withSides, program->classes);
  program->classes.inSet.resize(program->sets.size());
  program->classes.sides = lineAssertions ? SIDES : 3;
  for (int b = 0; b < 256; ++b) program->classes.side[b] = word.has[b] ? WORD : OTHER;
  if (lineAssertions) {
    program->classes.side['\n'] = LF;
    program->classes.side['\r'] = CR;
    program->classes.side['\f'] = FF;
  }
  if (parser.nested) {
    // Groups anywhere: the library's ways to match as a tree, then its tagged NFA.
    std::vector<Node> unfolded = parser.nodes;
    const int all = Unfolder(unfolded).all(root);
    if (all == NOTHING || unfolded.size() > 4 * NODE_LIMIT) return nullptr;
    auto tagged = std::unique_ptr<Tagged>(new Tagged());
    TagGraph& g = tagged->graph;
    g.tags = 2 * parser.groups;
    g.sets = program->sets;
    g.classes = program->classes;
    NfaNode accept;
    accept.type = NfaNode::MATCH;
    g.match = g.nfa.add(accept);
    if (!build(unfolded, all, g.match, BuildWay::TAGGED, g.nfa, g.nfa.start)) return nullptr;
    if (!g.prepare()) return nullptr;
    program->tagged = std::move(tagged);
    return program;
  }

  // Forward: seg[0] M1 seg[1] M2 ... M2k seg[2k] MATCH.
  Nfa& f = program->forward;
  NfaNode accept;
  accept.type = NfaNode::MATCH;
  int next = f.add(accept);
  f.markOut.assign(size_t(tags) + 1, -1);
  for (int j = tags; j >= 0; --j) {
    if (!build(tree, segments[size_t(j)], next, BuildWay::FORWARD, f, next)) return nullptr;
    f.markOut[size_t(j)] = next;
    if (j > 0) {
      NfaNode m;
      m.type = NfaNode::MARK;
      m.mark = j;
      m.out = next;
      next = f.add(m);
    }
  }
  f.start = next;

  // Backward: seg[2k]' M2k ... M1 seg[0]' MATCH, each segment reversed.
  Nfa& b = program->backward;
  next = b.add(accept);
  std::vector<int> backFirst(size_t(tags) + 1, -1);  // the first node of seg[j]'
  for (int j = 0; j <= tags; ++j) {
    if (j > 0) {
      NfaNode m;
      m.type = NfaNode::MARK;
      m.mark = j;
      m.out = next;
      next = b.add(m);
    }
    if (!build(tree, segments[size_t(j)], next, BuildWay::BACKWARD, b, next)) return nullptr;
    backFirst[size_t(j)] = next;
  }
  b.start = next;
  program->backFirst = backFirst;

  const ByteClasses& c = program->classes;
  program->pre.resize(size_t(tags) + 1);
  program->preBack.resize(size_t(tags) + 1);
  program->suf.resize(size_t(tags) + 1);
  for (int j = 0; j <= tags; ++j) {
    program->suf[size_t(j)].reset(new Dfa(f, program->sets, c, f.markOut[size_t(j)], 0));
    if (j > 0) {
      program->pre[size_t(j)].reset(new Dfa(f, program->sets, c, f.markOut[size_t(j - 1)], j));
      program->preBack[size_t(j)].reset(
          new Dfa(b, program->sets, c, backFirst[size_t(j - 1)], j - 1));
    }
  }
  program->reverse.reset(new Dfa(b, program->sets, c, b.start, 0));
  return program;
}

}  // namespace

int groupCount(const Program& program) { return program.groups; }

std::ptrdiff_t setCheckBudget(std::ptrdiff_t steps) {
  std::ptrdiff_t old = checkBudget;
  checkBudget = steps;
  return old;
}

namespace {

// Whether every way from nfa node `start` to acceptance reads a byte of `wanted`; `before`
// gets every byte some way can read before it. Assertions are taken as always holding, which
// only adds ways: the answer stays sound.
bool requires(const Nfa& nfa, const std::vector<ByteSet>& sets, int start, const bool* wanted,
              bool* before) {
  std::vector<uint8_t> seen(nfa.nodes.size(), 0);
  std::vector<int> stack{start};
  bool accepts = false;
  while (!stack.empty()) {
    int id = stack.back();
    stack.pop_back();
    if (id < 0 || seen[size_t(id)]) continue;
    seen[size_t(id)] = 1;
    const NfaNode& node = nfa.nodes[size_t(id)];
    switch (node.type) {
      case NfaNode::BYTE: {
        bool any = false;
        for (int b = 0; b < 256; ++b) {
          if (sets[size_t(node.set)].has[b] && !wanted[b]) {
            before[b] = true;
            any = true;
          }
        }
        if (any) stack.push_back(node.out);
        break;
      }
      case NfaNode::SPLIT:
        stack.push_back(node.out);
        stack.push_back(node.out1);
        break;
      case NfaNode::MARK:
      case NfaNode::ASSERT:
        stack.push_back(node.out);
        break;
      case NfaNode::MATCH:
        accepts = true;
        break;
    }
    if (accepts) return false;
  }
  return true;
}

// The bytes of which every match of seg[0] reads one, read backwards from its end (the
// first group's start), each with the bytes read before reaching it (Program::leads).
const std::vector<Program::Required>& leadsOf(Program& p) {
  if (p.leadsKnown) return p.leads;
  p.leadsKnown = true;
  if (p.backward.nodes.size() > 4000 || p.groups == 0) return p.leads;
  for (int b = 1; b < 256; ++b) {
    if (b >= 'A' && b <= 'Z') continue;  // taken with its small letter
    bool wanted[256] = {};
    wanted[b] = true;
    if (b >= 'a' && b <= 'z') wanted[b - 'a' + 'A'] = true;
    bool after[256] = {};
    if (!requires(p.backward, p.sets, p.backFirst[0], wanted, after)) continue;
    p.leads.emplace_back();
    Program::Required& r = p.leads.back();
    r.known = r.found = true;
    for (int c = 0; c < 256; ++c)
      if (wanted[c]) r.bytes[r.count++] = static_cast<unsigned char>(c);
    std::memcpy(r.wanted, wanted, sizeof wanted);
    std::memcpy(r.before, after, sizeof after);
  }
  return p.leads;
}

// The rest of tag j's required byte when it has one, else the bytes it can start with
// (Program::startBytes) when they are few and it cannot match the empty text.
const Program::Required& requiredOf(Program& p, int j);
const Program::Required& requiredOrStartOf(Program& p, int j) {
  const Program::Required& required = requiredOf(p, j);
  if (required.found) return required;
  if (p.startBytes.empty()) p.startBytes.resize(size_t(2 * p.groups) + 1);
  Program::Required& r = p.startBytes[size_t(j)];
  if (r.known) return r;
  r.known = true;
  Dfa& rest = *p.suf[size_t(j)];
  bool any[256] = {};
  for (int side = EDGE; side < p.classes.sides; ++side) {
    if (rest.accepting(rest.start(side), EDGE)) return r;  // it matches the empty text
    const bool* viable = rest.viableFirst(side);
    for (int b = 0; b < 256; ++b) any[b] = any[b] || viable[b];
  }
  int count = 0;
  for (int b = 0; b < 256; ++b) count += any[b];
  if (count == 0 || count > 4) return r;
  r.found = true;
  for (int b = 0; b < 256; ++b)
    if (any[b]) r.bytes[r.count++] = static_cast<unsigned char>(b);
  std::memcpy(r.wanted, any, sizeof any);
  return r;
}

// Common bytes: a required one of these would stop the search too often to help.
bool common(int b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
         std::strchr(" \t\r\n.,-_/", b) != nullptr;
}

// Whether every match of the whole expression reads a byte of one of the expression's own
// sets (the smallest such set goes to p.set), for expressions without a single required byte.
bool requiredSetOf(Program& p) {
  if (p.setKnown) return p.setFound;
  p.setKnown = true;
  if (p.forward.nodes.size() > 4000) return false;
  int best = 129;  // at most half the bytes
  for (const ByteSet& candidate : p.sets) {
    int members = 0;
    for (int b = 1; b < 256; ++b) members += candidate.has[b];
    if (members == 0 || members >= best) continue;
    bool wanted[256] = {};
    for (int b = 1; b < 256; ++b) wanted[b] = candidate.has[b];
    bool before[256] = {};
    if (!requires(p.forward, p.sets, p.forward.markOut[0], wanted, before)) continue;
    best = members;
    p.setFound = true;
    std::memcpy(p.set, wanted, sizeof wanted);
  }
  return p.setFound;
}

// The required byte of the rest of tag j, if any: a rare one first, then the one before
// which the fewest bytes can stand.
const Program::Required& requiredOf(Program& p, int j) {
  if (p.required.empty()) p.required.resize(size_t(2 * p.groups) + 1);
  Program::Required& r = p.required[size_t(j)];
  if (r.known) return r;
  r.known = true;
  if (p.forward.nodes.size() > 4000) return r;
  int bestScore = 1 << 30;
  for (int b = 1; b < 256; ++b) {
    if (b >= 'A' && b <= 'Z') continue;  // taken with its small letter
    bool wanted[256] = {};
    wanted[b] = true;
    if (b >= 'a' && b <= 'z') wanted[b - 'a' + 'A'] = true;
    bool before[256] = {};
    if (!requires(p.forward, p.sets, p.forward.markOut[size_t(j)], wanted, before)) continue;
    if (j == 0) {
      p.everyRequired.emplace_back();
      Program::Required& every = p.everyRequired.back();
      for (int c = 0; c < 256; ++c)
        if (wanted[c]) every.bytes[every.count++] = static_cast<unsigned char>(c);
    }
    int score = common(b) ? 1000 : 0;
    for (int c = 0; c < 256; ++c) score += before[c];
    if (score < bestScore) {
      bestScore = score;
      r.found = true;
      r.count = 0;
      for (int c = 0; c < 256; ++c)
        if (wanted[c]) r.bytes[r.count++] = static_cast<unsigned char>(c);
      std::memcpy(r.wanted, wanted, sizeof wanted);
      std::memcpy(r.before, before, sizeof before);
    }
  }
  return r;
}

}  // namespace

namespace {

constexpr size_t NONE = size_t(-1);

// Finds the next place of one of at most two bytes, each remembered until it is passed, so
// that a rare byte is not searched for again at every place of a common one.
class ByteFinder {
 public:
  ByteFinder(const unsigned char* text, size_t n) : text(text), n(n) {}
  void look(const bool* wanted) {
    count = 0;
    for (int b = 0; b < 256; ++b) {
      if (!wanted[b]) continue;
      if (count == 2) {
        count = -1;  // too many to look for this way
        return;
      }
      bytes[count++] = static_cast<unsigned char>(b);
    }
  }
  // The same from a list of one to four bytes.
  void look(const unsigned char* list, int listed) {
    count = std::min(listed, 4);
    for (int i = 0; i < count; ++i) bytes[i] = list[i];
  }
  bool usable() const { return count >= 0; }
  // The first place at or after from holding a wanted byte; n when there is none.
  size_t next(size_t from) {
    size_t best = n;
    for (int i = 0; i < count; ++i) {
      if (known[i] == NOT_YET || (known[i] < from && known[i] != n)) {
        const void* hit = from < n ? findByte(text + from, bytes[i], n - from) : nullptr;
        known[i] = hit ? size_t(static_cast<const unsigned char*>(hit) - text) : n;
      }
      best = std::min(best, known[i]);
    }
    return best;
  }

 private:
  static constexpr size_t NOT_YET = size_t(-1);
  const unsigned char* text;
  size_t n;
  int count = 0;
  unsigned char bytes[4] = {0, 0, 0, 0};
  size_t known[4] = {NOT_YET, NOT_YET, NOT_YET, NOT_YET};
};

// One call of matchWhole: the text, the tags fixed so far, and the suffix bitmaps once the
// forward checks of the rest have cost too much. Every check of the rest is paid for from a
// budget that grows with the places scanned, so the checks together cost at most a few steps
// per byte before the one backward pass replaces them: the whole call is linear in the text.
class Run {
 public:
  Run(Program& p, const unsigned char* text, size_t n)
      : p(p), text(text), n(n), assertions(p.forward.hasAssertions) {}

  bool whole() {
    const size_t askAt = n > FAR ? FAR : NONE;
    Dfa& d = *p.suf[0];
    int s = d.start(EDGE);
    for (size_t i = 0; i < n; ++i) {
      if (d.universal(s)) return true;
      i = cross(d, s, i);
      if (i == n) break;
      if (i >= askAt && noRequiredByte()) return false;
      s = d.step(s, text[i]);
      if (s == DEAD) return false;
    }
    return d.accepting(s, EDGE);
  }

  // The place of start tag j (the least candidate), the tags before it fixed, the last of
  // them at P; NONE when there is no candidate.
  size_t least(int j, size_t P) {
    fixedAt = P;
    Dfa& d = *p.pre[size_t(j)];
    int s = d.start(before(P));
    // Where the rest must read a certain byte, a candidate q lies in the run of the bytes it
    // can read before it that ends at the next such byte (as in firstSuffix); with none left
    // after q there is no candidate. (Not on a short text, where the checks cost less.)
    static const Program::Required none;
    const Program::Required& required = n - P >= SHORT ? requiredOrStartOf(p, j) : none;
    ByteFinder requiredFinder(text, n);
    if (required.found) requiredFinder.look(required.bytes, required.count);
    const bool useRequired = required.found;
    size_t runAt = NONE;    // the required byte whose run is known
    size_t runFrom = NONE;  // the first place of that run
    auto inRun = [&](size_t q) {
      if (!useRequired) return true;
      const size_t at = q < n ? requiredFinder.next(q) : n;
      if (at == n) return false;
      if (at != runAt) {
        const size_t start = runStart(at, q, required.before);
        budget += std::ptrdiff_t(at - start);
        runAt = at;
        runFrom = start;
      }
      return q >= runFrom;
    };
    // After the first SHORT places (where most whole-text forms are decided or die), the
    // candidates from q on are sought from the places of a byte the rest or the piece before
    // must read, the piece before read backwards from each (leastInRuns, leastAfterLeads);
    // FORWARD when that got dear, and the walk below goes on from q.
    bool backwardTried = n - P < SHORT || (!useRequired && j != 1);
    auto backward = [&](size_t q) {
      backwardTried = true;
      if (useRequired) {
        // A copy: what it finds ahead is kept for the search, the walk may go on from q.
        ByteFinder runFinder = requiredFinder;
        return leastInRuns(j, P, q, required, runFinder);
      }
      const Program::Required* lead = rareLead(q);
      return lead != nullptr ? leastAfterLeads(*lead, q) : FORWARD;
    };
    // The piece before the tag read over text[q, to) in a tight loop; false when it dies.
    auto walk = [&](size_t& q, size_t to) {
      budget += std::ptrdiff_t(2 * (to - q));
      for (; q < to; ++q) {
        s = d.step(s, text[q]);
        if (s == DEAD) return false;
      }
      return true;
    };
    const size_t askAt = j == 1 && n > FAR ? FAR : NONE;
    for (size_t q = P;; ++q) {
      if (d.universal(s)) return firstSuffix(j, q);
      if (!backwardTried && q - P >= SHORT) {
        const size_t found = backward(q);
        if (found != FORWARD) return found;
      }
      if (useRequired && q < n) {
        // The places before the run that ends at the next required byte hold no candidate:
        // the piece before the tag is read over them in a tight loop, with no check at each.
        if (requiredFinder.next(q) == n) return NONE;
        inRun(q);
        if (q < runFrom) {
          if (!backwardTried && runFrom - P > SHORT) {
            if (!walk(q, std::max(q, P + SHORT))) return NONE;
            const size_t found = backward(q);
            if (found != FORWARD) return found;
          }
          if (!walk(q, runFrom)) return NONE;
        }
      }
      if (q >= askAt && noRequiredByte()) return NONE;
      if (d.universal(s)) return firstSuffix(j, q);
      if (d.acceptingSometimes(s)) {
        if (d.accepting(s, next(q)) && canStart(j, q)) {
          if (useRequired && (q >= n || requiredFinder.next(q) == n)) return NONE;
          if (inRun(q) && suffix(j, q)) return q;
        }
        const uint8_t* stay = assertions || !d.acceptingAlways(s) ? nullptr : d.stay(s);
        if (stay != nullptr) {
          // A run that keeps s, at whose places the rest cannot start, holds no candidate.
          const bool* viable = p.suf[size_t(j)]->viableFirst(EDGE);
          size_t from = q;
          while (q + 1 < n && stay[text[q]] && !viable[text[q + 1]]) ++q;
          budget += std::ptrdiff_t(2 * (q - from));
        }
      } else {
        q = cross(d, s, q);  // no candidate in a run of a state that does not accept
      }
      if (q == n) return NONE;
      s = d.step(s, text[q]);
      if (s == DEAD) return NONE;
      budget += 2;
    }
  }

  // least(j, P) where the rest of tag j must read a required byte: only the places in the
  // run before each of its places can be candidates, found with memchr, and for each the piece
  // before the tag is read backwards from it (a piece that begins with ".*" is decided after
  // a few bytes). FORWARD when those backward reads get dear: then the one forward walk of
  // least decides, and the reads cost at most about two steps per place skipped.
  static constexpr size_t FORWARD = size_t(-2);
  size_t leastInRuns(int j, size_t P, size_t from0, const Program::Required& required,
                     ByteFinder& finder) {
    Dfa& back = *p.preBack[size_t(j)];
    std::ptrdiff_t allowance = std::ptrdiff_t(SHORT);
    for (size_t q = from0;;) {
      if (q >= n) return NONE;  // the empty rest reads no required byte
      const size_t at = finder.next(q);
      if (at == n) return NONE;
      const size_t from = runStart(at, q, required.before);
      allowance += std::ptrdiff_t(2 * (from - q));
      budget += std::ptrdiff_t(2 * (from - q));  // as if the forward walk had crossed them
      for (size_t c = from; c <= at; ++c) {
        if (!canStart(j, c)) continue;
        const int holds = heldBefore(back, P, c, allowance);
        if (holds < 0) return FORWARD;
        if (holds > 0 && suffix(j, c)) return c;
      }
      q = at + 1;
    }
  }

  // Of the bytes every match of seg[0] reads last (leadsOf), the one the text holds least
  // often in the 4 KB from q, when that is rarer than one byte in 32; else null. Counted by
  // hopping from place to place of each (memchr), never more hops than that limit; one the
  // sample lacks is taken at once.
  const Program::Required* rareLead(size_t q) {
    const std::vector<Program::Required>& leads = leadsOf(p);
    const size_t end = std::min(n, q + SHORT);
    const Program::Required* best = nullptr;
    size_t least = (end - q) / 32;
    for (const Program::Required& lead : leads) {
      size_t count = 0;
      for (int i = 0; i < lead.count && count < least; ++i) {
        for (size_t at = q; at < end && count < least; ++at) {
          const void* hit = findByte(text + at, lead.bytes[i], end - at);
          if (hit == nullptr) break;
          at = size_t(static_cast<const unsigned char*>(hit) - text);
          ++count;
        }
      }
      if (count < least) {
        least = count;
        best = &lead;
        if (count == 0) break;
      }
    }
    return best;
  }

  // least(1, 0) where the rest reads no required byte but every match of seg[0] reads the
  // lead's byte and then only bytes of lead.before: the candidates lie in the runs of those
  // bytes right after each place of the lead's byte (memchr), and seg[0] is read backwards
  // from each. FORWARD when those reads get dear, as in leastInRuns.
  size_t leastAfterLeads(const Program::Required& lead, size_t from0) {
    Dfa& back = *p.preBack[1];
    ByteFinder finder(text, n);
    finder.look(lead.bytes, lead.count);
    std::ptrdiff_t allowance = std::ptrdiff_t(SHORT);
    size_t tried = from0;  // the places below this one were tried
    // A run that goes on at from0 began after the last place of the lead's byte before it.
    size_t from = runStart(from0, 0, lead.before);
    from = from > 0 && lead.wanted[text[from - 1]] ? from - 1 : from0;
    for (;;) {
      const size_t x = from < n ? finder.next(from) : n;
      if (x == n) return NONE;  // every candidate lies after a place of the lead's byte
      allowance += std::ptrdiff_t(2 * (x + 1 - from));
      budget += std::ptrdiff_t(2 * (x + 1 - from));
      // Candidates q = x + 1, x + 2, ... while text(x, q) holds only bytes of lead.before.
      for (size_t q = std::max(x + 1, tried);; ++q) {
        if (canStart(1, q)) {
          const int holds = heldBefore(back, 0, q, allowance);
          if (holds < 0) return FORWARD;
          if (holds > 0 && suffix(1, q)) return q;
        }
        if (q == n || !lead.before[text[q]]) {
          tried = q + 1;
          break;
        }
      }
      from = x + 1;
    }
  }

  // The first place of the run of bytes of `before` that ends at `at`, not below `floor`.
  size_t runStart(size_t at, size_t floor, const bool* before) const {
    while (at > floor && before[text[at - 1]]) --at;
    return at;
  }

  // Whether text[P, q) is in seg[j-1], read backwards from q by back (1 yes, 0 no), or -1 when
  // the allowance ran out first.
  int heldBefore(Dfa& back, size_t P, size_t q, std::ptrdiff_t& allowance) {
    // Read backwards, the byte before a place is the one after it in the text.
    int s = back.start(next(q));
    for (size_t i = q;; --i) {
      if (back.universal(s)) return 1;
      if (i == P) return back.accepting(s, before(P)) ? 1 : 0;
      s = back.step(s, text[i - 1]);
      if (s == DEAD) return 0;
      if (--allowance < 0) return -1;
    }
  }

  // The place of end tag j: the greatest candidate.
  size_t greatest(int j, size_t P) {
    fixedAt = P;
    Dfa& d = *p.pre[size_t(j)];
    Dfa& rest = *p.suf[size_t(j)];
    const bool anyRest = rest.anything();  // every rest matches
    int s = d.start(before(P));
    size_t universalFrom = NONE;
    size_t last = NONE;
    std::vector<uint64_t> accepted;  // candidates below universalFrom, bit q - P
    if (!anyRest) accepted.assign((n - P) / 64 + 1, 0);
    for (size_t q = P;; ++q) {
      if (d.universal(s)) {
        universalFrom = q;
        break;
      }
      if (d.acceptingSometimes(s)) {
        if (anyRest && d.acceptingAlways(s)) q = cross(d, s, q);  // only the last one counts
        if (d.accepting(s, next(q))) {
          last = q;
          if (!anyRest) accepted[(q - P) / 64] |= uint64_t(1) << ((q - P) % 64);
        }
      } else {
        q = cross(d, s, q);
      }
      if (q == n) break;
      s = d.step(s, text[q]);
      if (s == DEAD) break;
      budget += 2;
    }
    if (anyRest) return universalFrom != NONE ? n : last;
    if (universalFrom != NONE) {
      size_t q = lastSuffix(j, universalFrom);
      if (q != NONE) return q;
    }
    for (size_t w = accepted.size(); w-- > 0;) {
      for (uint64_t word = accepted[w]; word != 0;) {
        int top = 63 - __builtin_clzll(word);
        word &= ~(uint64_t(1) << top);
        size_t q = P + w * 64 + size_t(top);
        budget += 2;
        if (canStart(j, q) && suffix(j, q)) return q;
      }
    }
    return NONE;
  }

 private:
  // How far the first walk goes before it asks whether the text holds a byte that every
  // match must read: a match found earlier never pays for the search.
  static constexpr size_t FAR = 65536;
  static constexpr size_t SHORT = 4096;

  // True when the text lacks a byte (a letter in either case) that every match reads: then
  // there is no match, however long the walk would take to find that out. Searched once:
  // the rare byte first, then every other such byte ("ticket" in a text without a "k").
  bool noRequiredByte() {
    if (requiredKnown) return requiredMissing;
    requiredKnown = true;
    const Program::Required& r = requiredOf(p, 0);
    bool present = true;
    auto holds = [&](const Program::Required& each) {
      for (int i = 0; i < each.count; ++i)
        if (findByte(text, each.bytes[i], n) != nullptr) return true;
      return false;
    };
    if (r.found) {
      present = holds(r);
      for (size_t e = 0; e < p.everyRequired.size() && present; ++e)
        present = holds(p.everyRequired[e]);
    } else if (requiredSetOf(p)) {
      // Eight bytes a step, one table each: no branch per byte.
      const bool* in = p.set;
      size_t i = 0;
      present = false;
      for (; i + 8 <= n && !present; i += 8)
        present = in[text[i]] | in[text[i + 1]] | in[text[i + 2]] | in[text[i + 3]] |
                  in[text[i + 4]] | in[text[i + 5]] | in[text[i + 6]] | in[text[i + 7]];
      for (; i < n && !present; ++i) present = in[text[i]];
    }
    requiredMissing = !present;
    return requiredMissing;
  }

  // The first place from q on whose byte takes d out of state s (n when none does): the run
  // in between stays in s.
  size_t cross(Dfa& d, int s, size_t q) {
    const uint8_t* stay = d.stay(s);
    if (stay == nullptr) return q;
    size_t from = q;
    if (stay[256] <= 2) {
      q = leaving(stay, q);
    } else {
      while (q < n && stay[text[q]]) ++q;
    }
    budget += std::ptrdiff_t(2 * (q - from));
    return q;
  }

  // The first place from q on that holds one of the (at most two) bytes that leave a state:
  // memchr, each byte's answer kept while it is ahead, so that a rare byte is not searched for
  // again at every place of a common one.
  size_t leaving(const uint8_t* stay, size_t q) {
    size_t best = n;
    for (int i = 0; i < stay[256]; ++i) {
      unsigned char b = stay[257 + i];
      Seen& seen = seenByte[b];
      if (!(seen.from <= q && q <= seen.at)) {
        const void* hit = q < n ? findByte(text + q, b, n - q) : nullptr;
        seen.from = q;
        seen.at = hit ? size_t(static_cast<const unsigned char*>(hit) - text) : n;
      }
      best = std::min(best, seen.at);
    }
    return best;
  }

  // False when the rest of tag j cannot start at q, as its first byte tells (a check of the
  // rest that would die at its first step).
  bool canStart(int j, size_t q) {
    return q >= n || p.suf[size_t(j)]->viableFirst(before(q))[text[q]];
  }

  // text[q, n) in seg[j] .. seg[2k]?
  bool suffix(int j, size_t q) {
    Dfa& d = *p.suf[size_t(j)];
    int s = d.start(before(q));
    if (d.universal(s)) return true;
    if (!bits.empty()) return bit(j, q);
    budget -= 2;  // a check's own cost, whatever its length
    for (size_t i = q;; ++i) {
      if (d.universal(s)) return true;
      if (i == n) return d.accepting(s, EDGE);
      s = d.step(s, text[i]);
      if (s == DEAD) return false;
      if (--budget <= 0) {
        buildBits(j);
        return bit(j, q);
      }
    }
  }

  size_t firstSuffix(int j, size_t from) {
    Dfa& d = *p.suf[size_t(j)];
    if (d.anything()) return from;
    const bool* viable = d.viableFirst(EDGE);
    ByteFinder finder(text, n);
    finder.look(viable);
    const Program::Required& required = requiredOf(p, j);
    ByteFinder requiredFinder(text, n);
    if (required.found) requiredFinder.look(required.wanted);
    size_t runAt = NONE;    // the required byte whose run is known
    size_t runFrom = NONE;  // the first place of that run
    for (size_t q = from; q <= n; ++q) {
      if (!bits.empty()) return firstBit(j, q);
      if (required.found && requiredFinder.usable()) {
        // Every match from q reads the next required byte, and only bytes of `before` up to
        // it: q lies in the run of those bytes that ends there, or no match starts at q.
        size_t at = q < n ? requiredFinder.next(q) : n;
        if (at == n) return NONE;
        if (at != runAt) {
          const size_t start = runStart(at, q, required.before);
          budget += std::ptrdiff_t(at - start);
          runAt = at;
          runFrom = start;
        }
        if (q < runFrom) {
          budget += std::ptrdiff_t(runFrom - q);
          q = runFrom;
        }
      }
      if (assertions) {
        // Which bytes can start the rest depends on the byte before.
        if (q < n && !d.viableFirst(before(q))[text[q]]) continue;
      } else if (q < n && !viable[text[q]]) {
        if (!finder.usable()) continue;
        size_t next = finder.next(q);  // the places between cannot start the rest
        budget += std::ptrdiff_t(next - q);
        q = next;
      }
      budget += 2;
      if (suffix(j, q)) return q;
    }
    return NONE;
  }

  size_t lastSuffix(int j, size_t from) {
    Dfa& d = *p.suf[size_t(j)];
    if (d.anything()) return n;
    for (size_t q = n + 1; q-- > from;) {
      if (!bits.empty()) return lastBit(j, from, q);
      if (q < n && !d.viableFirst(before(q))[text[q]]) continue;
      budget += 2;
      if (suffix(j, q)) return q;
    }
    return NONE;
  }

  // One backward pass over text[fixedAt, n) (no later question asks about an earlier place):
  // bit q of bits[i] says text[q, n) is in seg[i] .. seg[2k], for tag j and every later tag
  // whose rest is not simply anything.
  void buildBits(int j) {
    const int tags = 2 * p.groups;
    const size_t from = fixedAt;
    base = from;
    const size_t words = (n - from) / 64 + 1;
    bits.assign(size_t(tags) + 1, std::vector<uint64_t>());
    uint64_t wanted = 0;
    for (int i = j; i <= tags; ++i) {
      Dfa& rest = *p.suf[size_t(i)];
      if (rest.anything()) continue;
      wanted |= uint64_t(1) << i;
      bits[size_t(i)].assign(words, 0);
    }
    // The DFA's tables are held in locals, reloaded only after a new state was made: this
    // loop is the one that runs over the whole text.
    Dfa& d = *p.reverse;
    const uint8_t* classOf = d.classOf();
    const unsigned rowShift = d.rowShiftOf();
    // Read backwards, the byte before a place is the one after it in the text (the assertions
    // are the same both ways round), and the next side is the byte before it.
    int s = d.start(EDGE);
    const int* trans = d.transitions();
    const uint64_t* marks = d.markTable();
    for (size_t q = n;; --q) {
      const size_t next = assertions && q > 0 ? size_t(side(text[q - 1])) : size_t(EDGE);
      uint64_t m = marks[size_t(s) * SIDES + next] & wanted;
      while (m != 0) {
        int i = __builtin_ctzll(m);
        m &= m - 1;
        bits[size_t(i)][(q - base) / 64] |= uint64_t(1) << ((q - base) % 64);
      }
      if (q == from) break;
      const unsigned char b = text[q - 1];
      int t = trans[(size_t(s) << rowShift) + classOf[b]];
      if (t < 0) {
        t = d.step(s, b);
        trans = d.transitions();
        marks = d.markTable();
      }
      s = t;
      if (s == DEAD) break;
    }
  }

  bool bit(int j, size_t q) const {
    const std::vector<uint64_t>& v = bits[size_t(j)];
    return (v[(q - base) / 64] >> ((q - base) % 64)) & 1;
  }

  size_t firstBit(int j, size_t from) const {
    const std::vector<uint64_t>& v = bits[size_t(j)];
    size_t i = from - base;
    size_t w = i / 64;
    uint64_t word = v[w] & (~uint64_t(0) << (i % 64));
    for (;;) {
      if (word != 0) {
        size_t q = base + w * 64 + size_t(__builtin_ctzll(word));
        return q <= n ? q : NONE;
      }
      if (++w >= v.size()) return NONE;
      word = v[w];
    }
  }

  size_t lastBit(int j, size_t from, size_t to) const {
    const std::vector<uint64_t>& v = bits[size_t(j)];
    size_t i = to - base;
    size_t w = i / 64;
    uint64_t word = v[w] & (i % 64 == 63 ? ~uint64_t(0) : ((uint64_t(1) << (i % 64 + 1)) - 1));
    for (;;) {
      if (word != 0) {
        size_t q = base + w * 64 + size_t(63 - __builtin_clzll(word));
        return q >= from ? q : NONE;
      }
      if (w == 0) return NONE;
      word = v[--w];
    }
  }

  // The side of a byte; of the byte before place q; of the byte at place q (EDGE past the
  // ends, and always EDGE without assertions, as the DFAs then expect).
  int side(unsigned char b) const { return p.classes.side[b]; }
  int before(size_t q) const { return !assertions || q == 0 ? EDGE : side(text[q - 1]); }
  int next(size_t q) const { return !assertions || q >= n ? EDGE : side(text[q]); }

  Program& p;
  const unsigned char* text;
  size_t n;
  const bool assertions;
  std::ptrdiff_t budget = 4096;  // steps the forward checks of the rest may still take
  size_t fixedAt = 0;            // the last fixed tag's place
  size_t base = 0;               // bits[j] bit 0 is this place
  std::vector<std::vector<uint64_t>> bits;
  struct Seen {
    size_t from = 1;  // the first place of byte b at or after `from` is `at`
    size_t at = 0;
  };
  Seen seenByte[256];
  bool requiredKnown = false;
  bool requiredMissing = false;
};

}  // namespace

bool matchWhole(Program& program, const unsigned char* text, size_t n, std::vector<Span>& groups) {
  groups.clear();
  if (program.runs) return runs::match(*program.runs, text, n, groups);
  if (program.tagged) {
    program.tagged->trim();
    return TaggedRun(*program.tagged, text, n).run(groups);
  }
  Run run(program, text, n);
  if (program.groups == 0) return run.whole();
  const int tags = 2 * program.groups;
  std::vector<size_t> at(size_t(tags) + 1, 0);
  size_t P = 0;
  for (int j = 1; j <= tags; ++j) {
    size_t q = j % 2 == 1 ? run.least(j, P) : run.greatest(j, P);
    if (q == NONE) return false;  // only the first tag can find none
    at[size_t(j)] = q;
    P = q;
  }
  for (int g = 1; g <= program.groups; ++g)
    groups.push_back(Span{at[size_t(2 * g - 1)], at[size_t(2 * g)]});
  return true;
}

}  // namespace automaton
