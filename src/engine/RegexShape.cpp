// RegexShape.cpp - the tokenizer and the shape facts of RegexShape.h.
#include "engine/RegexShape.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace expression {

namespace {

// After a backslash, each of these bytes stands for itself; tokenize and looseRequired both look
// an escaped byte up here. "<" and ">" are left out because "\<" and "\>" are word edges, not
// literals.
const char* const LITERAL_PUNCTUATION = ".*+?()[]{}|\\/-^$@%&#~!\",:;=";

bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

// Reads a quantifier at e[pos] into token; returns the position after it.
bool readQuantifier(const std::string& e, size_t& pos, size_t end, Token& token) {
  // The result only says whether the text could be read; the new position comes back through pos.
  // With no quantifier here the token keeps its defaults, minCount 1 and not unbounded, which mean
  // exactly once.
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
      // The cap keeps the int from overflowing on a long run of digits: lo is at most 100000
      // before each step, so the largest intermediate value is 1000009. "{999999}" is thus stored
      // as 100000, which is enough for callers that only tell 0 from 1 or more.
      lo = std::min(lo * 10 + (e[p] - '0'), 100000);
      ++p;
      any = true;
    }
    // A "{" without a lower bound, as in "{,3}", is refused rather than taken as a literal.
    if (!any) return false;
    bool unbounded = false;
    if (p < end && e[p] == ',') {
      ++p;
      unbounded = true;
      // Only the presence of an upper bound matters, so its digits are passed over: "{2,}" leaves
      // unbounded true, "{2,5}" makes it false, and both give minCount 2.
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
  // A second quantifier on top of a complete one, such as "a**" or "a{2}{3}", is refused.
  if (pos < end && (e[pos] == '*' || e[pos] == '+' || e[pos] == '?' || e[pos] == '{')) return false;
  return true;
}

// The position after the escape whose backslash is e[pos], as the library reads it: "\\cX"
// names a control byte by the one byte X after it, whatever X is ("\\c]" is 0x1D, "\\c\\"
// 0x1C, "\\c)" 0x09), so X ends nothing and escapes nothing; every other escape that can
// stand in a compiled expression reads on only through bytes that close nothing (hex digits,
// braces, names), which the callers skip alike.
size_t escapeEnd(const std::string& e, size_t pos, size_t end) {
  if (pos + 1 < end && e[pos + 1] == 'c') return std::min(pos + 3, end);
  return std::min(pos + 2, end);
}

// The end of the bracket expression that opens at e[pos], or npos.
size_t bracketEnd(const std::string& e, size_t pos, size_t end) {
  size_t p = pos + 1;
  if (p < end && e[p] == '^') ++p;
  // A "]" that comes first, or right after "^", is a member of the set and does not close it: for
  // "[]a]" the result is 4, not 2.
  if (p < end && e[p] == ']') ++p;
  while (p < end) {
    char c = e[p];
    if (c == '\\') {
      p = escapeEnd(e, p, end);
    } else if (c == '[' && p + 1 < end && e[p + 1] == ':') {
      // The name is skipped whole so that the "]" of ":]" does not end the set. find searches the
      // whole string, not just the range, hence the check of close against end.
      size_t close = e.find(":]", p + 2);
      if (close == std::string::npos || close >= end) return std::string::npos;
      p = close + 2;
    } else if (c == '[' && p + 1 < end && (e[p + 1] == '.' || e[p + 1] == '=')) {
      return std::string::npos;  // collating elements: not analysed
    } else if (c == ']') {
      // One past the "]", unlike groupEnd, which returns the position of the ")" itself.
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
      // One less than the escape's end, because the loop's ++p still follows; the jumps over
      // comments and bracket expressions allow for it too.
      p = escapeEnd(e, p, end) - 1;
    } else if (c == '(' && p + 2 < end && e[p + 1] == '?' && e[p + 2] == '#') {
      size_t close = e.find(')', p);  // a comment: nothing in it opens or closes
      if (close == std::string::npos || close >= end) return std::string::npos;
      // Depth is still 0 only when the comment itself is the group that opens at pos.
      if (depth == 0) return close;
      p = close;
    } else if (c == '[') {
      // Parentheses inside a set are plain members. In "([)])" the set spans 1 to 3, so the group
      // closes at 4 and not at 2.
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

}  // namespace

bool tokenize(const std::string& e, size_t pos, size_t end, std::vector<Token>& out) {
  while (pos < end) {
    Token token{};
    token.begin = pos;
    char c = e[pos];
    if (c == '|') {
      // An alternative bar takes no quantifier, so it skips readQuantifier; in "a|*" the "*" is
      // then met as the start of a token and refused.
      token.kind = Token::ALT;
      token.end = ++pos;
      out.push_back(token);
      continue;
    }
    if (c == '(') {
      size_t close = groupEnd(e, pos, end);
      if (close == std::string::npos) return false;
      if (pos + 1 < end && e[pos + 1] == '?') {
        // Of all the "(?" forms only "(?:" passes, which turns away lookaround, atomic and named
        // groups, inline options and comments together.
        if (pos + 2 >= end || e[pos + 2] != ':') return false;
        token.kind = Token::GROUP;
        token.innerBegin = pos + 3;
      } else {
        token.kind = Token::CAPTURE;
        token.innerBegin = pos + 1;
      }
      token.innerEnd = close;
      // The inner tokens are dropped: the recursion only proves that the nested text is of the
      // known kinds. A caller that needs them tokenizes innerBegin to innerEnd again, as
      // isPlainSubexpression does.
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
    // Set before the quantifier is read, so that begin to end covers the bare element: for "[ab]+"
    // it covers "[ab]".
    token.end = pos;
    if (!readQuantifier(e, pos, end, token)) return false;
    out.push_back(token);
  }
  return true;
}

bool isPlainSubexpression(const std::string& e, size_t begin, size_t end) {
  std::vector<Token> tokens;
  if (!tokenize(e, begin, end, tokens)) return false;
  for (const Token& t : tokens) {
    if (t.possessive || t.kind == Token::CAPTURE) return false;
    // Captures and possessive repeats inside a group are not visible in the outer tokens, so each
    // group's text is examined in turn: "(?:(a))" fails on the inner CAPTURE.
    if (t.kind == Token::GROUP && !isPlainSubexpression(e, t.innerBegin, t.innerEnd)) return false;
  }
  return true;
}

bool isDotStar(const Token& t) {
  // A lazy ".*?" passes as well, since readQuantifier leaves no trace of laziness in the token.
  return t.kind == Token::CLASS && t.dot && t.quantified && t.minCount == 0 && t.unbounded &&
         !t.possessive;
}

namespace {

// Setting bit 0x20 folds upper case onto lower: "A" (0x41) becomes 0x61. The neighbours stay
// outside the range: "@" gives 0x60 and "[" gives 0x7B.
bool isAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

}  // namespace

RequiredByte requiredByte(unsigned char byte, bool icase) {
  // Both slots hold the byte from the start, so variants[1] is never unset even when count is 1.
  RequiredByte r{{byte, byte}, 1};
  if (icase && isAsciiLetter(byte)) {
    r.variants[1] = static_cast<unsigned char>(byte ^ 0x20);
    r.count = 2;
  }
  return r;
}

std::vector<RequiredByte> requiredBytes(const std::vector<Token>& tokens, bool icase) {
  std::vector<RequiredByte> out;
  // With a top-level "|" a match may take either branch, so a byte of one branch is not required
  // of the other. This pass comes first so that nothing is collected before a later bar is seen.
  for (const Token& t : tokens)
    if (t.kind == Token::ALT) return out;
  for (const Token& t : tokens) {
    if (t.kind == Token::LITERAL && t.minCount >= 1) {
      bool seen = false;
      // variants[0] is the byte as written, so it identifies an entry whether or not a second case
      // was added.
      for (const RequiredByte& r : out) seen = seen || r.variants[0] == t.byte;
      if (!seen) out.push_back(requiredByte(t.byte, icase));
    }
  }
  return out;
}

bool perlNoMatchIsFinal(const std::string& e) {
  for (size_t i = 0; i < e.size(); ++i) {
    char c = e[i];
    char next = i + 1 < e.size() ? e[i + 1] : '\0';
    if (c == '\\') {
      if (next == 'Q') {
        size_t close = e.find("\\E", i + 2);
        // An unclosed \Q quotes the rest of the text, so nothing after it can be a construct that
        // matters here.
        if (close == std::string::npos) return true;
        // This is the "E" of "\E"; the loop's ++i then moves past it.
        i = close + 1;
        continue;
      }
      if ((next >= '1' && next <= '9') || next == 'g' || next == 'k' || next == 'K') return false;
      // Skipping the whole escape keeps an escaped parenthesis, as in "\(?1", from being read as
      // the start of a group.
      i = escapeEnd(e, i, e.size()) - 1;
    } else if (c == '(' && (next == '?' || next == '*')) {
      // Bracket expressions are not recognised in this scan, so "[(*]" gives false as well.
      if (next == '*') return false;
      char third = i + 2 < e.size() ? e[i + 2] : '\0';
      char fourth = i + 3 < e.size() ? e[i + 3] : '\0';
      if (third == '(' || third == 'R' || third == '&' || isDigitChar(third)) return false;
      // A sign followed by a digit is a relative group call, "(?-1)"; a sign followed by a letter,
      // "(?-i)", only sets options and is let through.
      if ((third == '+' || third == '-') && isDigitChar(fourth)) return false;
      if (third == 'P' && (fourth == '=' || fourth == '>')) return false;
    }
  }
  return true;
}

bool mayIgnoreCase(const std::string& e) {
  for (size_t at = e.find("(?"); at != std::string::npos; at = e.find("(?", at + 2)) {
    // Reads the run of letters and hyphens after "(?". An "i" that is switched off, "(?-i)",
    // counts too: the answer errs towards ignoring case. The cast is needed because isalpha is
    // undefined for negative char values.
    for (size_t p = at + 2; p < e.size() && (std::isalpha((unsigned char)e[p]) || e[p] == '-'); ++p)
      if (e[p] == 'i') return true;
  }
  return false;
}

namespace {

// What every match of the whole text must read, by looseRequiredBytes's reading: the literal
// bytes (with their other case when anyCase), and the texts of the classes ("[...]", "\d" and
// the other class escapes). False when nothing is known for certain.
bool looseRequired(const std::string& e, bool icase, std::vector<RequiredByte>& bytes,
                   std::vector<std::string>& classes) {
  if (e.find("\\Q") != std::string::npos) return false;
  for (size_t at = e.find("(?"); at != std::string::npos; at = e.find("(?", at + 2))
    for (size_t p = at + 2; p < e.size() && (std::isalpha((unsigned char)e[p]) || e[p] == '-'); ++p)
      if (e[p] == 'x') return false;
  // An inline "i" anywhere widens every literal to both cases, because its reach is not worked
  // out. That can only weaken a required byte, never make it wrong.
  const bool anyCase = icase || mayIgnoreCase(e);
  const size_t n = e.size();
  size_t pos = 0;
  while (pos < n) {
    char c = e[pos];
    bool literal = false;
    unsigned char byte = 0;
    size_t classBegin = std::string::npos;  // the text of a class, from here to pos
    if (c == '|') {
      return false;
    } else if (c == '(') {
      // The group is skipped whole, and its quantifier is read below like that of any other
      // element: "(ab)+c" yields only "c".
      size_t close = groupEnd(e, pos, n);
      if (close == std::string::npos) return false;
      pos = close + 1;
    } else if (c == '[') {
      size_t close = bracketEnd(e, pos, n);
      if (close == std::string::npos) return false;
      classBegin = pos;
      pos = close;
    } else if (c == '\\') {
      if (pos + 1 >= n) return false;
      char x = e[pos + 1];
      pos += 2;
      if (x == 't' || x == 'n' || x == 'r' || x == 'f') {
        literal = true;
        byte = x == 't' ? '\t' : x == 'n' ? '\n' : x == 'r' ? '\r' : '\f';
      } else if (std::strchr(LITERAL_PUNCTUATION, x)) {
        literal = true;
        byte = static_cast<unsigned char>(x);
      } else if (x >= '1' && x <= '9') {
        if (pos < n && isDigitChar(e[pos])) return false;  // \12: which group is not read here
      } else if (std::strchr("dDsSwWhH", x)) {
        // pos is already past the escape, so this steps back to its backslash.
        classBegin = pos - 2;
      } else if (!std::strchr("bBAzZGK<>`'", x)) {
        return false;  // an escape with arguments (\x41, \p{L}, \g{1}, ...) or one not known
      }
    } else if (c == '.' || c == '^' || c == '$') {
      ++pos;
    } else if (std::strchr(")*+?{}", c)) {
      return false;
    } else {
      literal = true;
      byte = static_cast<unsigned char>(c);
      ++pos;
    }
    // Kept before readQuantifier moves pos, so that "\s+" is recorded as the class "\s".
    const size_t atomEnd = pos;
    Token quantifier{};
    if (!readQuantifier(e, pos, n, quantifier)) return false;
    // An element that may be absent proves nothing: "ab?c*" yields only "a".
    if (quantifier.minCount < 1) continue;
    if (literal) {
      bool seen = false;
      for (const RequiredByte& r : bytes) seen = seen || r.variants[0] == byte;
      if (!seen) bytes.push_back(requiredByte(byte, anyCase));
    } else if (classBegin != std::string::npos) {
      const std::string text = e.substr(classBegin, atomEnd - classBegin);
      if (std::find(classes.begin(), classes.end(), text) == classes.end()) classes.push_back(text);
    }
  }
  return true;
}

}  // namespace

std::vector<RequiredByte> looseRequiredBytes(const std::string& e, bool icase) {
  std::vector<RequiredByte> bytes;
  std::vector<std::string> classes;
  // On a refusal, what was gathered so far is dropped as well: in "a|b" the "a" is already in
  // bytes when the bar is met, yet a match need not contain it.
  if (!looseRequired(e, icase, bytes, classes)) return {};
  return bytes;
}

std::vector<std::string> looseRequiredClasses(const std::string& e) {
  std::vector<RequiredByte> bytes;
  std::vector<std::string> classes;
  // icase affects only the bytes, which are discarded here, so false serves.
  if (!looseRequired(e, false, bytes, classes)) return {};
  return classes;
}

std::string spellWordEdges(const std::string& e) {
  if (e.find("\\<") == std::string::npos && e.find("\\>") == std::string::npos) return e;
  std::string out;
  // Each edge grows from 2 bytes to 17, so the spare 64 hold four of them before the string has to
  // grow.
  out.reserve(e.size() + 64);
  size_t i = 0;
  while (i < e.size()) {
    const char c = e[i];
    const char next = i + 1 < e.size() ? e[i + 1] : '\0';
    size_t keep = 1;  // bytes copied as they are
    if (c == '\\' && next == '<') {
      out += "(?:(?<!\\w)(?=\\w))";
      i += 2;
      continue;
    } else if (c == '\\' && next == '>') {
      out += "(?:(?<=\\w)(?!\\w))";
      i += 2;
      continue;
    } else if (c == '\\' && next == 'Q') {
      const size_t close = e.find("\\E", i + 2);
      keep = (close == std::string::npos ? e.size() : close + 2) - i;
    } else if (c == '\\') {
      // Copying the escape as a unit keeps an escaped backslash followed by "<" from being taken
      // for a word start.
      keep = escapeEnd(e, i, e.size()) - i;
    } else if (c == '[') {
      // When no end is found, which includes collating elements, the rest of the text is copied
      // unchanged.
      const size_t close = bracketEnd(e, i, e.size());
      keep = (close == std::string::npos ? e.size() : close) - i;
    } else if (c == '(' && next == '?' && i + 2 < e.size() && e[i + 2] == '#') {
      const size_t close = e.find(')', i);
      keep = (close == std::string::npos ? e.size() : close + 1) - i;
    }
    out.append(e, i, keep);
    i += keep;
  }
  return out;
}

}  // namespace expression
