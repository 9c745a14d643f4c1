// LintExpression.cpp - the linter's readers of an expression's text (see LintExpression.h).
#include "LintExpression.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "engine/Regex.h"

namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool isUnreserved(char c) { return isAsciiAlnum(c) || std::strchr("-._~", c) != nullptr; }

size_t escapeEnd(const std::string& re, size_t i);

// The end (one past the "]") of the bracket expression that opens at i; re.size() when it
// does not close.
size_t bracketEnd(const std::string& re, size_t i) {
  size_t j = i + 1;
  if (j < re.size() && re[j] == '^') ++j;
  if (j < re.size() && re[j] == ']') ++j;
  while (j < re.size() && re[j] != ']') {
    if (re[j] == '\\') {
      j = escapeEnd(re, j);
    } else if (re[j] == '[' && j + 1 < re.size() && std::strchr(":.=", re[j + 1])) {
      size_t e = re.find(std::string(1, re[j + 1]) + "]", j + 2);
      j = e == std::string::npos ? re.size() : e + 2;
    } else {
      ++j;
    }
  }
  return j < re.size() ? j + 1 : re.size();
}

// The end of the escape that starts at i ("\d", "\x{41}", "\p{L}", "\Q...\E"). "\cX" names a
// control byte by the one byte after it, whatever that is ("\c]" is 0x1D and closes no bracket).
size_t escapeEnd(const std::string& re, size_t i) {
  if (i + 1 < re.size() && re[i + 1] == 'c') return std::min(i + 3, re.size());
  if (i + 1 < re.size() && re[i + 1] == 'Q') {
    size_t e = re.find("\\E", i + 2);
    return e == std::string::npos ? re.size() : e + 2;
  }
  size_t j = i + 2;
  if (j < re.size() && re[j] == '{' && std::strchr("xpPkgN", re[j - 1])) {
    size_t e = re.find('}', j);
    return e == std::string::npos ? re.size() : e + 1;
  }
  return std::min(j, re.size());
}

// What the "(" at i opens: a capturing group, a comment, or another kind, and where its body
// starts.
enum class Paren { CAPTURING, COMMENT, OTHER };
Paren parenAt(const std::string& re, size_t i, size_t& body) {
  body = i + 1;
  if (i + 1 >= re.size() || re[i + 1] != '?') return Paren::CAPTURING;
  const char k = i + 2 < re.size() ? re[i + 2] : '\0';
  const char k2 = i + 3 < re.size() ? re[i + 3] : '\0';
  if (k == '#') return Paren::COMMENT;
  const bool named = (k == '<' && k2 != '=' && k2 != '!') || k == '\'' || (k == 'P' && k2 == '<');
  body = i + 2;
  if (named) {
    size_t e = re.find(k == '\'' ? '\'' : '>', i + 3);
    body = e == std::string::npos ? re.size() : e + 1;
    return Paren::CAPTURING;
  }
  return Paren::OTHER;
}

// The parentheses of an expression, in order: the walk skips escapes, brackets and comments,
// and tells the visitor of each "(" (with its group number, 0 if not capturing), each ")"
// that closes one (with that number), and each other byte; a visitor's answer is where the
// walk goes on (the byte after, unless the visitor read more).
struct ParenVisitor {
  virtual ~ParenVisitor() = default;
  virtual void opened(size_t /*at*/, int /*group*/) {}
  virtual void closed(size_t /*at*/, int /*group*/) {}
  virtual size_t other(size_t at) { return at + 1; }
};

void walkParens(const std::string& re, ParenVisitor& visitor) {
  std::vector<int> open;  // per open parenthesis: its group number, 0 if not capturing
  int groups = 0;
  size_t i = 0;
  while (i < re.size()) {
    const char c = re[i];
    if (c == '\\') {
      i = escapeEnd(re, i);
    } else if (c == '[') {
      i = bracketEnd(re, i);
    } else if (c == '(') {
      size_t body;
      const Paren kind = parenAt(re, i, body);
      if (kind == Paren::COMMENT) {
        size_t e = re.find(')', i);
        i = e == std::string::npos ? re.size() : e + 1;
        continue;
      }
      open.push_back(kind == Paren::CAPTURING ? ++groups : 0);
      visitor.opened(i, open.back());
      i += re[i + 1] == '?' ? 2 : 1;  // the "?" of "(?" is no quantifier
    } else if (c == ')') {
      if (!open.empty()) {
        visitor.closed(i, open.back());
        open.pop_back();
      }
      ++i;
    } else {
      i = visitor.other(i);
    }
  }
}

// Where group n opens and closes: re[open] is its "(" and re[close] its ")"; false when the
// expression has no such group (or it does not close).
bool groupSpan(const std::string& re, int n, size_t& open, size_t& close) {
  struct Span : ParenVisitor {
    int n;
    size_t open = std::string::npos, close = std::string::npos;
    void opened(size_t at, int group) override {
      if (group == n) open = at;
    }
    void closed(size_t at, int group) override {
      if (group == n && close == std::string::npos) close = at;
    }
  } span;
  span.n = n;
  walkParens(re, span);
  open = span.open;
  close = span.close;
  return open != std::string::npos && close != std::string::npos;
}

bool isInterval(const std::string& re, size_t i, size_t& end) {
  // "{m}", "{m,}" or "{m,n}" at i.
  size_t j = i + 1;
  size_t digits = 0;
  while (j < re.size() && isAsciiDigit(re[j])) ++j, ++digits;
  if (!digits) return false;
  if (j < re.size() && re[j] == ',') {
    ++j;
    while (j < re.size() && isAsciiDigit(re[j])) ++j;
  }
  if (j >= re.size() || re[j] != '}') return false;
  end = j;
  return true;
}

// Whether re from i on matches only texts of one length: literals, escapes of one byte or
// class, assertions, bracket expressions, ".", "$" and closing parentheses, and no repeat,
// alternative, group or back-reference.
bool fixedLengthTail(const std::string& re, size_t i) {
  while (i < re.size()) {
    const char c = re[i];
    if (std::strchr("*+?{|(", c)) return false;
    if (c == '\\') {
      if (i + 1 >= re.size()) return false;
      const unsigned char x = re[i + 1];
      // \d \w \s \. ... stand for one byte and \b \z ... for none; a digit is a
      // back-reference; \Q..\E and the braced forms are left to the general rule.
      if (std::isdigit(x) || std::strchr("QEkgpPxN", x)) return false;
      i = escapeEnd(re, i);
      continue;
    }
    if (c == '[') {
      i = bracketEnd(re, i);
      if (i >= re.size() && re.back() != ']') return false;
      continue;
    }
    ++i;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Letters beyond ASCII.

// The code point of the UTF-8 sequence at i and its length; 0 when the bytes are no sequence.
uint32_t decodeUtf8(const std::string& s, size_t i, size_t& length) {
  const unsigned char c = s[i];
  length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
  if (!length || i + length > s.size()) return length = 0;
  uint32_t cp = c & (0x3F >> (length - 1));
  for (size_t k = 1; k < length; ++k) {
    const unsigned char d = s[i + k];
    if ((d & 0xC0) != 0x80) return length = 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  return cp;
}

std::string encodeUtf8(uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
  return out;
}

// The other case of a letter of Latin-1, Latin Extended-A, Greek or Cyrillic; 0 for none.
uint32_t otherCase(uint32_t cp) {
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
  if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;
  if (cp == 0xFF) return 0x178;
  if (cp == 0x178) return 0xFF;
  if ((cp >= 0x100 && cp <= 0x12F) || (cp >= 0x132 && cp <= 0x137) || (cp >= 0x14A && cp <= 0x177))
    return cp ^ 1;
  if ((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E))
    return (cp & 1) ? cp + 1 : cp - 1;
  if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) return cp + 0x20;
  if (cp >= 0x3B1 && cp <= 0x3C9 && cp != 0x3C2) return cp - 0x20;
  if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;
  if (cp >= 0x430 && cp <= 0x44F) return cp - 0x20;
  if (cp >= 0x400 && cp <= 0x40F) return cp + 0x50;
  if (cp >= 0x450 && cp <= 0x45F) return cp - 0x50;
  return 0;
}

// The members of a bracket: its ASCII part (as written) and each character beyond ASCII.
struct BracketMembers {
  bool negated = false;
  bool wideRange = false;  // a range with an end beyond ASCII: it compares bytes
  std::string ascii;
  std::vector<std::string> wide;
};

BracketMembers readBracket(const std::string& bracket) {
  BracketMembers m;
  size_t j = 1;
  if (j < bracket.size() && bracket[j] == '^') m.negated = true, ++j;
  const size_t last = bracket.size() - 1;  // the closing "]"
  bool first = true;
  while (j < last) {
    const unsigned char c = bracket[j];
    size_t length = 1;
    if (c == '\\') {
      length = std::min<size_t>(escapeEnd(bracket, j) - j, last - j);
      m.ascii += bracket.substr(j, length);
    } else if (c == '[' && j + 1 < last && std::strchr(":.=", bracket[j + 1])) {
      size_t e = bracket.find(std::string(1, bracket[j + 1]) + "]", j + 2);
      length = (e == std::string::npos ? last : e + 2) - j;
      m.ascii += bracket.substr(j, length);
    } else if (c >= 0x80) {
      if (!decodeUtf8(bracket, j, length)) length = 1;
      m.wide.push_back(bracket.substr(j, length));
    } else {
      m.ascii += char(c);
    }
    const bool range = !first && j + length + 1 < last && bracket[j + length] == '-';
    if (range && (c >= 0x80 || static_cast<unsigned char>(bracket[j + length + 1]) >= 0x80))
      m.wideRange = true;
    first = false;
    j += length;
  }
  return m;
}

std::string alternatives(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "|" : "") + items[i];
  return out;
}

// ---------------------------------------------------------------------------------------------
// A sample text made from the expression: each atom once (a repeat of at least m once as often
// as its least count), the first branch of each alternative, an empty lookaround.

class Sampler {
 public:
  Sampler(const std::string& re, int icase) : re(re), icase(icase) {}

  bool run() {
    alternation();
    return ok && i == re.size();
  }

  std::string out;
  std::vector<std::pair<size_t, size_t>> spans;  // per group: its bytes in out

 private:
  const std::string& re;
  int icase;
  size_t i = 0;
  int groups = 0;
  int letters = 0;
  bool ok = true;

  void alternation() {
    sequence();
    while (ok && i < re.size() && re[i] == '|') {
      ++i;
      const size_t keep = out.size();
      sequence();  // a later branch: read for its groups, written nowhere
      out.resize(keep);
    }
  }

  void sequence() {
    while (ok && i < re.size() && re[i] != '|' && re[i] != ')') {
      const size_t start = out.size();
      atom();
      repeat(start);
    }
  }

  void repeat(size_t start) {
    if (i >= re.size()) return;
    size_t times = 1, end = 0;
    if (re[i] == '*' || re[i] == '+' || re[i] == '?') {
      ++i;
    } else if (re[i] == '{' && isInterval(re, i, end)) {
      times = std::max<size_t>(1, std::strtoul(re.c_str() + i + 1, nullptr, 10));
      i = end + 1;
      if (times > 8) ok = false;
    } else {
      return;
    }
    if (i < re.size() && (re[i] == '?' || re[i] == '+')) ++i;
    const std::string once = out.substr(start);
    for (size_t k = 1; k < times; ++k) out += once;
  }

  // One byte that the single atom re[from, to) matches, from a few candidates.
  void oneByteOf(size_t from, size_t to) {
    CompiledPattern pattern = compilePattern(re.substr(from, to - from).c_str(), icase);
    MatchResult match;
    for (const char* candidate : {"a", "1", "x", "A", "-", " ", "_", ".", "#", "/", ":", "@"}) {
      if (pattern.ok() && matchWhole(candidate, pattern, match) == MatchOutcome::MATCHED) {
        out += candidate;
        return;
      }
    }
    ok = false;
  }

  void atom() {
    const char c = re[i];
    if (c == '(') return group();
    if (c == '[') {
      const size_t end = bracketEnd(re, i);
      oneByteOf(i, end);
      i = end;
    } else if (c == '\\') {
      escape();
    } else if (c == '.') {
      out += char('a' + letters++ % 26);  // "a-b-c" reads better than "a-a-a"
      ++i;
    } else if (c == '^' || c == '$') {
      ++i;
    } else if (c == '*' || c == '+' || c == '?' || c == '{') {
      ok = false;
    } else {
      out += c;
      ++i;
    }
  }

  void escape() {
    const size_t end = escapeEnd(re, i);
    const char x = i + 1 < re.size() ? re[i + 1] : '\0';
    if (x == 'Q') {
      size_t stop = re.find("\\E", i + 2);
      out += re.substr(i + 2, (stop == std::string::npos ? re.size() : stop) - (i + 2));
    } else if (isAsciiDigit(x)) {
      const size_t n = size_t(x - '0');
      if (n < spans.size()) out += out.substr(spans[n].first, spans[n].second - spans[n].first);
    } else if (!std::strchr("bBAzZG<>", x)) {
      oneByteOf(i, end);
    }
    i = end;
  }

  void group() {
    size_t body;
    const Paren kind = parenAt(re, i, body);
    if (kind == Paren::COMMENT) {
      size_t e = re.find(')', i);
      i = e == std::string::npos ? re.size() : e + 1;
      return;
    }
    bool zeroWidth = false;
    if (kind == Paren::OTHER) {
      const char k = re[i + 2];
      zeroWidth = k == '=' || k == '!' || (k == '<' && i + 3 < re.size());
      if (k == '<') body = i + 4;
      if (k == '=' || k == '!' || k == '>' || k == ':') body = i + 3;
      if (!zeroWidth && k != '>' && k != ':') {
        // Flags: "(?i)" changes nothing here; "(?i:" opens a group.
        size_t j = i + 2;
        while (j < re.size() && (std::isalpha(static_cast<unsigned char>(re[j])) || re[j] == '-'))
          ++j;
        if (j >= re.size()) return void(ok = false);
        body = j + 1;
        if (re[j] == ')') return void(i = body);
        if (re[j] != ':') return void(ok = false);
      }
    }
    const int number = kind == Paren::CAPTURING ? ++groups : 0;
    const size_t keep = out.size();
    i = body;
    alternation();
    if (i >= re.size() || re[i] != ')') return void(ok = false);
    ++i;
    if (zeroWidth) out.resize(keep);
    if (number) {
      if (spans.size() <= size_t(number)) spans.resize(size_t(number) + 1, {0, 0});
      spans[size_t(number)] = {keep, out.size()};
    }
  }
};

}  // namespace

std::vector<LazyRepeat> lazyRepeatsInGroups(const std::string& re) {
  struct Lazy : ParenVisitor {
    const std::string& re;
    std::vector<LazyRepeat> found;
    std::vector<int> open;         // the groups open here, innermost last (0: not capturing)
    std::vector<size_t> closedAt;  // per group number: where it closes
    explicit Lazy(const std::string& re) : re(re) {}
    void opened(size_t, int group) override {
      open.push_back(group);
      if (group) closedAt.resize(size_t(group) + 1, re.size());
    }
    void closed(size_t at, int group) override {
      if (group) closedAt[size_t(group)] = at;
      open.pop_back();
    }
    // A quantifier ends at last; a "?" after it makes it non-greedy.
    size_t quantifierEnds(size_t start, size_t last) {
      if (last + 1 >= re.size() || re[last + 1] != '?') return last + 1;
      for (size_t k = open.size(); k-- > 0;) {
        if (!open[k]) continue;
        found.push_back({re.substr(start, last + 2 - start), open[k]});
        break;
      }
      return last + 2;
    }
    size_t other(size_t at) override {
      size_t end;
      const char c = re[at];
      if (c == '*' || c == '+' || c == '?') return quantifierEnds(at, at);
      if (c == '{' && isInterval(re, at, end)) return quantifierEnds(at, end);
      return at + 1;
    }
  } lazy(re);
  walkParens(re, lazy);
  const std::vector<LazyRepeat>& found = lazy.found;
  const std::vector<size_t>& closedAt = lazy.closedAt;
  // Drop the repeats of a group whose end the text's end fixes: after it come only bytes of
  // fixed length (literals, escapes, brackets, "."), closing parentheses and "$", with no
  // repeat, alternative or group among them ("(.+?)\.pdf").
  std::vector<LazyRepeat> kept;
  for (const LazyRepeat& lazy : found) {
    size_t close = closedAt[size_t(lazy.group)];
    if (close >= re.size() || !fixedLengthTail(re, close + 1)) kept.push_back(lazy);
  }
  return kept;
}

bool expressionSetsIcase(const std::string& re) {
  for (size_t at = re.find("(?"); at != std::string::npos; at = re.find("(?", at + 1)) {
    if (at > 0 && re[at - 1] == '\\') continue;
    for (size_t j = at + 2; j < re.size() && std::isalpha(static_cast<unsigned char>(re[j])); ++j)
      if (re[j] == 'i') return true;  // before any "-": turned on
  }
  return false;
}

std::vector<std::string> caseLettersOutsideBrackets(const std::string& re, std::string& spelled) {
  std::vector<std::string> letters;
  spelled.clear();
  size_t i = 0;
  while (i < re.size()) {
    const unsigned char c = re[i];
    size_t end = i + 1, length = 0;
    if (c == '\\') {
      end = escapeEnd(re, i);
    } else if (c == '[') {
      end = bracketEnd(re, i);
    } else if (c >= 0xC0) {
      const uint32_t cp = decodeUtf8(re, i, length);
      const uint32_t other = cp ? otherCase(cp) : 0;
      // A letter whose other case the expression writes too is taken care of ("(?:ü|Ü)").
      if (other && re.find(encodeUtf8(other)) == std::string::npos) {
        const std::string letter = re.substr(i, length);
        bool seen = false;
        for (const std::string& l : letters) seen = seen || l == letter;
        if (!seen) letters.push_back(letter);
        spelled += "(?:" + letter + "|" + encodeUtf8(other) + ")";
        i += length;
        continue;
      }
      if (length) end = i + length;
    }
    spelled += re.substr(i, end - i);
    i = end;
  }
  return letters;
}

std::vector<WideBracket> bracketsWithWideLetters(const std::string& re) {
  std::vector<WideBracket> found;
  size_t i = 0;
  while (i < re.size()) {
    if (re[i] == '\\') {
      i = escapeEnd(re, i);
      continue;
    }
    if (re[i] != '[') {
      ++i;
      continue;
    }
    const size_t end = bracketEnd(re, i);
    const std::string bracket = re.substr(i, end - i);
    i = end;
    if (bracket.back() != ']') continue;
    const BracketMembers m = readBracket(bracket);
    if (m.wide.empty()) continue;
    WideBracket w{bracket, m.wide[0], ""};
    if (m.wideRange) {
      found.push_back(w);  // no spelling: the letters must be listed by hand
      continue;
    }
    std::string ascii;
    if (!m.ascii.empty())
      ascii = (m.ascii.size() == 1 && isAsciiAlnum(m.ascii[0])) ? m.ascii : "[" + m.ascii + "]";
    if (m.negated) {
      w.working = "(?:(?!" + alternatives(m.wide) + ")" +
                  (m.ascii.empty() ? std::string(".") : "[^" + m.ascii + "]") + ")";
    } else {
      std::vector<std::string> items;
      if (!ascii.empty()) items.push_back(ascii);
      items.insert(items.end(), m.wide.begin(), m.wide.end());
      w.working = "(?:" + alternatives(items) + ")";
    }
    found.push_back(w);
  }
  return found;
}

bool groupHoldsOnlyUnreserved(const std::string& re, int n) {
  size_t open = 0, close = re.size();
  if (n > 0 && !groupSpan(re, n, open, close)) return false;
  const std::string body = n > 0 ? re.substr(open, close + 1 - open) : re;
  size_t i = 0;
  while (i < body.size()) {
    const char c = body[i];
    if (c == '\\') {
      const char x = i + 1 < body.size() ? body[i + 1] : '\0';
      if (x == 'Q') {
        const size_t end = escapeEnd(body, i);
        for (size_t k = i + 2; k < end && k < body.size(); ++k)
          if (!isUnreserved(body[k]) && body.compare(k, 2, "\\E") != 0) return false;
        i = end;
        continue;
      }
      if (x != 'd' && x != 'w' && !std::strchr("-._~", x)) return false;
      i += 2;
    } else if (c == '[') {
      const size_t end = bracketEnd(body, i);
      const std::string bracket = body.substr(i, end - i);
      if (bracket.size() < 3 || bracket[1] == '^' || bracket.back() != ']') return false;
      for (size_t k = 1; k + 1 < bracket.size(); ++k) {
        const char b = bracket[k];
        if (b == '\\') {
          if (k + 2 >= bracket.size() || !std::strchr("dw-._~", bracket[k + 1])) return false;
          ++k;
        } else if (b == '[') {
          static const char* const CLASSES[] = {"[:alnum:]", "[:alpha:]", "[:digit:]",
                                                "[:upper:]", "[:lower:]", "[:xdigit:]"};
          bool known = false;
          for (const char* name : CLASSES)
            if (bracket.compare(k, std::strlen(name), name) == 0)
              known = true, k += std::strlen(name) - 1;
          if (!known) return false;
        } else if (!isUnreserved(b)) {
          return false;  // a range between unreserved bytes holds others ("+-.", "0-z")
        } else if (b == '-' && k > 1 && k + 2 < bracket.size()) {
          const char from = bracket[k - 1], to = bracket[k + 1];
          const bool sameKind = (isAsciiDigit(from) && isAsciiDigit(to)) ||
                                (std::islower(from) && std::islower(to)) ||
                                (std::isupper(from) && std::isupper(to));
          if (!sameKind) return false;
        }
      }
      i = end;
    } else if (c == '(') {
      size_t bodyStart;
      const Paren kind = parenAt(body, i, bodyStart);
      if (kind == Paren::COMMENT) return false;
      if (kind == Paren::OTHER && body.compare(i, 3, "(?:") != 0) return false;
      i = bodyStart + (kind == Paren::OTHER ? 1 : 0);
    } else if (isUnreserved(c) && c != '.') {
      ++i;
    } else if (std::strchr(")|*+?^$", c)) {
      ++i;
    } else if (c == '{') {
      size_t end;
      if (!isInterval(body, i, end)) return false;
      i = end + 1;
    } else {
      return false;
    }
  }
  return true;
}

std::string lazySampleText(const std::string& re, int icase, int group) {
  Sampler sampler(re, icase);
  if (!sampler.run() || size_t(group) >= sampler.spans.size()) return std::string();
  const std::string& s = sampler.out;
  const size_t groupEnd = sampler.spans[size_t(group)].second;
  const size_t groupLength = groupEnd - sampler.spans[size_t(group)].first;
  const std::string text = s + s.substr(groupEnd);
  CompiledPattern pattern = compilePattern(re.c_str(), icase);
  MatchResult match;
  if (!pattern.ok() || matchWhole(s.c_str(), s.size(), pattern, match) != MatchOutcome::MATCHED ||
      matchWhole(text.c_str(), text.size(), pattern, match) != MatchOutcome::MATCHED ||
      !match.groupTookPart(group) || size_t(match.groups[size_t(group)].length) <= groupLength)
    return std::string();
  return text;
}
