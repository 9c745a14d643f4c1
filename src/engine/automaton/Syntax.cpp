// Syntax.cpp - the parser of the supported subset (Syntax.h).
#include "engine/automaton/Syntax.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace automaton {

namespace {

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

// Whether node id can match the empty text.
bool readsNothingSomeWay(const std::vector<Node>& nodes, int id) {
  const Node& n = nodes[size_t(id)];
  switch (n.kind) {
    case Node::EMPTY:
    case Node::ASSERT:
      return true;
    case Node::ATOM:
      return false;
    case Node::ALT:
      for (int kid : n.kids)
        if (readsNothingSomeWay(nodes, kid)) return true;
      return false;
    case Node::REPEAT:
      return n.min == 0 || readsNothingSomeWay(nodes, n.kids[0]);
    case Node::CONCAT:
    case Node::CAPTURE:
      for (int kid : n.kids)
        if (!readsNothingSomeWay(nodes, kid)) return false;
      return true;
  }
  return false;
}

bool holdsCapture(const std::vector<Node>& nodes, int id) {
  const Node& n = nodes[size_t(id)];
  if (n.kind == Node::CAPTURE) return true;
  for (int kid : n.kids)
    if (holdsCapture(nodes, kid)) return true;
  return false;
}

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
  bool nested = false;     // some group is not at the top level (in a repeat, alternative, group)
  bool emptyBody = false;  // some repeat's body can read nothing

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
    // Alternatives of one byte each ("(?:\w|\s)", "(?:b|\D)") read one byte of their union:
    // one atom, so that a counted repeat of them is a run of one set (Runs.h) and its written-
    // out copies are a node each.
    if (int merged = unionAtom(branches); merged >= 0) {
      out = merged;
      return true;
    }
    Node n;
    n.kind = Node::ALT;
    n.kids = branches;
    out = add(n);
    return true;
  }

  // One atom of the union of the branches' sets when each branch is one atom; else -1.
  int unionAtom(const std::vector<int>& branches) {
    ByteSet all;
    std::memset(all.has, 0, sizeof all.has);
    for (int branch : branches) {
      const Node& b = nodes[size_t(branch)];
      const Node* atom = &b;
      if (b.kind == Node::CONCAT && b.kids.size() == 1) atom = &nodes[size_t(b.kids[0])];
      if (atom->kind != Node::ATOM) return -1;
      for (int c = 0; c < 256; ++c) all.has[c] = all.has[c] || sets[size_t(atom->set)].has[c];
    }
    sets.push_back(all);
    return add(atomNode(int(sets.size()) - 1));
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
    const int caseOptionsBefore = caseOptions;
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
    // A case option inside a repeated or optional group: the library carries it past the
    // group's end where the chosen way skips an optional end inside ("(?i:b?)+C" does not
    // match "C"), which is its own reading; its walk decides such expressions.
    if (caseOptions != caseOptionsBefore && !(lo == 1 && hi == 1)) return false;
    if (canReadNothing(atomNode)) emptyBody = true;
    Node n;
    n.kind = Node::REPEAT;
    n.min = lo;
    n.max = hi;
    n.kids.push_back(atomNode);
    out = add(n);
    if (prefix >= 0) out = pair(prefix, out);
    return true;
  }

  bool canReadNothing(int id) const { return readsNothingSomeWay(nodes, id); }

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
      if (std::memchr(e.data() + pos + 2, 'i', p - (pos + 2))) ++caseOptions;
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
  int caseOptions = 0;  // the inline options read so far that name the case ("i", "-i")
};

bool isAssertion(const Node& n, std::initializer_list<int> kinds) {
  if (n.kind != Node::ASSERT) return false;
  for (int k : kinds)
    if (n.set == k) return true;
  return false;
}

}  // namespace

bool parse(const std::string& e, bool icase, const AtomBytes& bytesOfAtom, Syntax& out) {
  Parser parser(e, icase, bytesOfAtom);
  int root;
  if (!parser.parse(0, root)) return false;
  out.nodes = std::move(parser.nodes);
  out.sets = std::move(parser.sets);
  out.root = root;
  out.groups = parser.groups;
  out.nested = parser.nested;
  out.emptyBody = parser.emptyBody;
  return true;
}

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

namespace {

// Whether every way through node id enters each group inside it (none stands in an
// alternative or a repeat there).
bool everyGroupEntered(const std::vector<Node>& nodes, int id) {
  const Node& n = nodes[size_t(id)];
  if (n.kind != Node::CONCAT && n.kind != Node::CAPTURE) return !holdsCapture(nodes, id);
  for (int kid : n.kids)
    if (!everyGroupEntered(nodes, kid)) return false;
  return true;
}

// Node id with its groups as plain parentheses: a new tree where it holds one (sharing the
// parts that hold none), else id itself.
int withoutGroups(std::vector<Node>& nodes, int id) {
  if (!holdsCapture(nodes, id)) return id;
  if (nodes[size_t(id)].kind == Node::CAPTURE)
    return withoutGroups(nodes, nodes[size_t(id)].kids[0]);
  Node copy = nodes[size_t(id)];
  for (int& kid : copy.kids) kid = withoutGroups(nodes, kid);
  nodes.push_back(copy);
  return int(nodes.size()) - 1;
}

}  // namespace

bool lastIterationApart(std::vector<Node>& nodes, int id) {
  bool changed = false;
  for (size_t k = 0; k < nodes[size_t(id)].kids.size(); ++k)
    changed = lastIterationApart(nodes, nodes[size_t(id)].kids[k]) || changed;
  if (changed && nodes[size_t(id)].kind == Node::CONCAT) {
    // A concatenation written into one is spliced in, so a group that was the body of a
    // repeat at the top level stands at the top level.
    std::vector<int> kids;
    for (int kid : nodes[size_t(id)].kids) {
      const Node& k = nodes[size_t(kid)];
      if (k.kind == Node::CONCAT)
        kids.insert(kids.end(), k.kids.begin(), k.kids.end());
      else
        kids.push_back(kid);
    }
    nodes[size_t(id)].kids = kids;
  }
  const Node n = nodes[size_t(id)];
  if (n.kind != Node::REPEAT || n.max == 0 || n.max == 1) return changed;
  const int body = n.kids[0];
  if (!holdsCapture(nodes, body) || !everyGroupEntered(nodes, body) ||
      readsNothingSomeWay(nodes, body))
    return changed;
  // B{c,d} -> B'{c-1,d-1}B, or (?:B'{0,d-1}B)? for c = 0, where B' is B without its groups.
  Node earlier;
  earlier.kind = Node::REPEAT;
  earlier.min = n.min > 0 ? n.min - 1 : 0;
  earlier.max = n.max < 0 ? -1 : n.max - 1;
  earlier.kids.push_back(withoutGroups(nodes, body));
  nodes.push_back(earlier);
  Node both;
  both.kind = Node::CONCAT;
  both.kids = {int(nodes.size()) - 1};
  if (nodes[size_t(body)].kind == Node::CONCAT) {
    const std::vector<int> kids = nodes[size_t(body)].kids;
    both.kids.insert(both.kids.end(), kids.begin(), kids.end());
  } else {
    both.kids.push_back(body);
  }
  if (n.min > 0) {
    nodes[size_t(id)] = both;
    return true;
  }
  nodes.push_back(both);
  Node optional;
  optional.kind = Node::REPEAT;
  optional.min = 0;
  optional.max = 1;
  optional.kids.push_back(int(nodes.size()) - 1);
  nodes[size_t(id)] = optional;
  return true;
}

namespace {

constexpr int NO_WAY = -1;  // a tree of no way at all

bool holdsAssertion(const std::vector<Node>& nodes, int id) {
  const Node& n = nodes[size_t(id)];
  if (n.kind == Node::ASSERT) return true;
  for (int kid : n.kids)
    if (holdsAssertion(nodes, kid)) return true;
  return false;
}

int added(std::vector<Node>& nodes, Node n) {
  nodes.push_back(std::move(n));
  return int(nodes.size()) - 1;
}

// An alternation of the ways in kids that are some way (NO_WAY when none is).
int alternation(std::vector<Node>& nodes, const std::vector<int>& kids) {
  Node n;
  n.kind = Node::ALT;
  for (int kid : kids)
    if (kid != NO_WAY) n.kids.push_back(kid);
  if (n.kids.empty()) return NO_WAY;
  if (n.kids.size() == 1) return n.kids[0];
  return added(nodes, n);
}

// The ways of node id (no group, no assertion inside) that read something, as a tree of its
// own that shares id's parts; NO_WAY when every way reads nothing.
int readingWays(std::vector<Node>& nodes, int id) {
  const Node n = nodes[size_t(id)];
  switch (n.kind) {
    case Node::EMPTY:
    case Node::ASSERT:
      return NO_WAY;
    case Node::ATOM:
      return id;
    case Node::CAPTURE:
      return readingWays(nodes, n.kids[0]);
    case Node::ALT: {
      std::vector<int> kids;
      for (int kid : n.kids) kids.push_back(readingWays(nodes, kid));
      return alternation(nodes, kids);
    }
    case Node::CONCAT: {
      // The first byte is read in kid i, every kid before it reading nothing.
      std::vector<int> terms;
      for (size_t i = 0; i < n.kids.size(); ++i) {
        const int first = readingWays(nodes, n.kids[i]);
        if (first != NO_WAY) {
          Node term;
          term.kind = Node::CONCAT;
          term.kids.push_back(first);
          term.kids.insert(term.kids.end(), n.kids.begin() + std::ptrdiff_t(i) + 1, n.kids.end());
          terms.push_back(term.kids.size() == 1 ? first : added(nodes, term));
        }
        if (!readsNothingSomeWay(nodes, n.kids[i])) break;
      }
      return alternation(nodes, terms);
    }
    case Node::REPEAT: {
      if (n.max == 0) return NO_WAY;
      const int body = n.kids[0];
      const int some = readingWays(nodes, body);
      if (some == NO_WAY) return NO_WAY;
      // At least one iteration that reads something; where the body can read nothing, that
      // one may be all (the library's empty iteration counts as the maximum).
      Node r;
      r.kind = Node::REPEAT;
      r.min = readsNothingSomeWay(nodes, body) ? 1 : std::max(n.min, 1);
      r.max = n.max;
      r.kids.push_back(some);
      if (r.min == 1 && r.max == 1) return some;
      return added(nodes, r);
    }
  }
  return NO_WAY;
}

}  // namespace

void collapseEmptyIterations(std::vector<Node>& nodes, int id) {
  for (size_t k = 0; k < nodes[size_t(id)].kids.size(); ++k)
    collapseEmptyIterations(nodes, nodes[size_t(id)].kids[k]);
  const Node n = nodes[size_t(id)];
  if (n.kind != Node::REPEAT || n.max == 0) return;
  const int body = n.kids[0];
  if (!readsNothingSomeWay(nodes, body) || holdsCapture(nodes, body) || holdsAssertion(nodes, body))
    return;
  const int some = readingWays(nodes, body);
  Node collapsed;
  if (some != NO_WAY) {
    collapsed.kind = Node::REPEAT;
    collapsed.min = 0;
    collapsed.max = n.max;
    collapsed.kids.push_back(some);
    // (?:Y+){0,d} reads what Y* reads: one loop instead of d copies of one.
    const Node& ways = nodes[size_t(some)];
    if (ways.kind == Node::REPEAT && ways.min == 1 && ways.max < 0) {
      collapsed.max = -1;
      collapsed.kids[0] = ways.kids[0];
    }
  }
  nodes[size_t(id)] = collapsed;
}

bool someRepeatReadsNothing(const std::vector<Node>& nodes, int id) {
  const Node& n = nodes[size_t(id)];
  if (n.kind == Node::REPEAT && readsNothingSomeWay(nodes, n.kids[0])) return true;
  for (int kid : n.kids)
    if (someRepeatReadsNothing(nodes, kid)) return true;
  return false;
}

void lengthsOf(const std::vector<Node>& nodes, int id, size_t& fewest, size_t& most) {
  const Node& n = nodes[size_t(id)];
  auto sum = [](size_t a, size_t b) { return std::min(a + b, UNBOUNDED_LENGTH); };
  auto times = [](size_t a, size_t count) {
    return count != 0 && a > UNBOUNDED_LENGTH / count ? UNBOUNDED_LENGTH : a * count;
  };
  fewest = 0;
  most = 0;
  switch (n.kind) {
    case Node::EMPTY:
    case Node::ASSERT:
      return;
    case Node::ATOM:
      fewest = most = 1;
      return;
    case Node::ALT:
      fewest = UNBOUNDED_LENGTH;
      for (int kid : n.kids) {
        size_t lo, hi;
        lengthsOf(nodes, kid, lo, hi);
        fewest = std::min(fewest, lo);
        most = std::max(most, hi);
      }
      return;
    case Node::CONCAT:
    case Node::CAPTURE:
      for (int kid : n.kids) {
        size_t lo, hi;
        lengthsOf(nodes, kid, lo, hi);
        fewest = sum(fewest, lo);
        most = sum(most, hi);
      }
      return;
    case Node::REPEAT: {
      size_t lo, hi;
      lengthsOf(nodes, n.kids[0], lo, hi);
      fewest = times(lo, size_t(n.min));
      most = hi == 0 ? 0 : n.max < 0 ? UNBOUNDED_LENGTH : times(hi, size_t(n.max));
      return;
    }
  }
}

bool everyGroupAtTopLevel(const std::vector<Node>& nodes, int root) {
  const Node& r = nodes[size_t(root)];
  const std::vector<int> top = r.kind == Node::CONCAT ? r.kids : std::vector<int>{root};
  for (int id : top) {
    const Node& n = nodes[size_t(id)];
    if (holdsCapture(nodes, n.kind == Node::CAPTURE ? n.kids[0] : id)) return false;
  }
  return true;
}

}  // namespace automaton
