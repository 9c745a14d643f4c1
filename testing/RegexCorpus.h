// RegexCorpus.h - texts and expressions shared by the engine's differential test and the
// benchmark: English prose with the presets' targets placed where asked, the pathological
// clipboards (lists of URLs or addresses, a long URL, a base64 blob), user-style expressions,
// and a seeded generator of short random texts built from the expressions' own pieces.
//
// Everything is generated from fixed seeds with our own generator, so every build and every
// machine sees the same bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace corpus {

// A small deterministic generator (64-bit LCG, high bits), the same everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
  uint32_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return uint32_t(state >> 33);
  }
  size_t below(size_t n) { return n == 0 ? 0 : size_t(next()) % n; }

 private:
  uint64_t state;
};

// Where the targets (a URL, an e-mail address, "bug 4711", "msdn CreateFileW") sit in prose.
enum class Placement { START, MIDDLE, END, ABSENT };

inline const char* placementName(Placement p) {
  switch (p) {
    case Placement::START:
      return "start";
    case Placement::MIDDLE:
      return "middle";
    case Placement::END:
      return "end";
    case Placement::ABSENT:
      return "absent";
  }
  return "?";
}

// Prose of about `size` bytes: sentences of ordinary words, with no "@", no "://", no digits
// and neither "bug" nor "msdn" anywhere except in the targets.
inline std::string prose(size_t size, uint64_t seed = 1) {
  static const char* const words[] = {"the",           "quick",     "brown",
                                      "fox",           "jumps",     "over",
                                      "lazy",          "dog",       "and",
                                      "then",          "clipboard", "history",
                                      "manager",       "keeps",     "every",
                                      "piece",         "of",        "text",
                                      "you",           "copy",      "so",
                                      "that",          "later",     "it",
                                      "can",           "be",        "pasted",
                                      "again",         "without",   "searching",
                                      "for",           "where",     "came",
                                      "from",          "a",         "plain",
                                      "sentence",      "is",        "here",
                                      "with",          "some",      "longer",
                                      "words",         "like",      "documentation",
                                      "configuration", "Windows",   "Program",
                                      "Files",         "Settings"};
  const size_t count = sizeof words / sizeof words[0];
  Random random(seed);
  std::string out;
  out.reserve(size + 16);
  size_t inSentence = 0;
  while (out.size() < size) {
    std::string word = words[random.below(count)];
    if (inSentence == 0 && word[0] >= 'a') word[0] = char(word[0] - 'a' + 'A');
    out += word;
    if (++inSentence > 8 + random.below(8)) {
      out += random.below(5) == 0 ? ".\r\n" : ". ";
      inSentence = 0;
    } else {
      out += random.below(12) == 0 ? ", " : " ";
    }
  }
  out.resize(size);
  return out;
}

// Prose of `size` bytes in which numbers are common: after about one word in six a number
// ("12", "2027", "340", ...) as a word of its own.
inline std::string proseWithNumbers(size_t size, uint64_t seed = 1) {
  static const char* const numbers[] = {"12", "2027", "340", "7", "1999", "42", "100", "3"};
  const std::string words = prose(size + size / 4 + 16, seed);
  Random random(seed + 6);
  std::string out;
  out.reserve(size + 16);
  for (size_t i = 0; out.size() < size && i < words.size();) {
    const size_t space = std::min(words.find(' ', i), words.size());
    out.append(words, i, space - i);
    if (space < words.size()) out += ' ';
    if (random.below(6) == 0) out += std::string(numbers[random.below(8)]) + " ";
    i = space + 1;
  }
  out.resize(size);
  return out;
}

// An e-mail of `size` bytes: a few header lines, then prose (lines end in "\r\n").
inline std::string mail(size_t size) {
  std::string out =
      "From: Ann Example <ann@example.org>\r\nTo: bob@example.org\r\nSubject: Re: build #42 "
      "failed, see PROJ-17\r\nDate: Thu, 24 Dec 2026 12:00:00 +0000\r\n\r\n";
  if (size > out.size()) out += prose(size - out.size());
  out.resize(size);
  return out;
}

inline const char* targets() {
  return "see http://example.org/path?q=1 or mail john.smith@example.com about bug 4711 "
         "and msdn CreateFileW ";
}

// Prose of `size` bytes with the targets placed as asked (they count in the size).
inline std::string proseWithTargets(size_t size, Placement where) {
  std::string t = targets();
  if (where == Placement::ABSENT || size <= t.size()) {
    std::string p = prose(size);
    return p;
  }
  std::string p = prose(size - t.size());
  size_t at = where == Placement::START    ? std::min<size_t>(40, p.size())
              : where == Placement::MIDDLE ? p.size() / 2
                                           : p.size();
  // Keep the targets between words.
  while (at > 0 && at < p.size() && p[at - 1] != ' ') --at;
  return p.substr(0, at) + t + p.substr(at);
}

// The pathological clipboards, `size` bytes each.
enum class Pathological { URL_LIST, EMAIL_LIST, LONG_URL, BASE64 };

inline const char* pathologicalName(Pathological p) {
  switch (p) {
    case Pathological::URL_LIST:
      return "url-list";
    case Pathological::EMAIL_LIST:
      return "email-list";
    case Pathological::LONG_URL:
      return "long-url";
    case Pathological::BASE64:
      return "base64";
  }
  return "?";
}

inline std::string pathological(Pathological kind, size_t size, uint64_t seed = 7) {
  Random random(seed);
  static const char alnum[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static const char b64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve(size + 64);
  auto word = [&](size_t n) {
    std::string w;
    for (size_t i = 0; i < n; ++i) w += alnum[random.below(36)];
    return w;
  };
  switch (kind) {
    case Pathological::URL_LIST:
      while (out.size() < size)
        out += "http://www." + word(6 + random.below(6)) + ".com/" + word(4) + "/" + word(8) +
               "?id=" + word(5) + "\r\n";
      break;
    case Pathological::EMAIL_LIST:
      while (out.size() < size)
        out += word(4 + random.below(6)) + "." + word(5) + "@" + word(6) + ".example.com\r\n";
      break;
    case Pathological::LONG_URL:
      out = "http://www.example.com/search?";
      while (out.size() < size) out += word(5) + "=" + word(10) + "&";
      break;
    case Pathological::BASE64:
      while (out.size() < size) {
        for (int i = 0; i < 76 && out.size() < size; ++i) out += b64[random.below(64)];
        out += "\r\n";
      }
      break;
  }
  out.resize(size);
  return out;
}

// Expressions a user might type, with their icase flag: the common shapes (".*?(R).*",
// ".*(R).*", a leading literal and run) and general ones, cheap and expensive.
struct UserPattern {
  const char* match;
  int icase;
};

inline const std::vector<UserPattern>& userPatterns() {
  static const std::vector<UserPattern> patterns = {
      {"(\\d{3})-(\\d{4})", 0},
      {".*?(https?://[^\\s]+).*", 1},
      {".*(\\d+).*", 0},
      {".*?([A-Z]{2,}-\\d+).*", 0},
      {"#(\\d+)", 0},
      {"(\\w+)@(\\w+)\\.com", 1},
      {".*\\b(\\d{5})\\b.*", 0},
      {"([a-z]+)\\s+([a-z]+)", 1},
      {".*?(0x[0-9a-f]+).*", 1},
      {"(?:ticket|issue)\\s*#?(\\d+)", 1},
      {".*?ticket[\\s#]*(\\d+).*", 1},
      {".*?(\\w+\\.(?:exe|dll|sys)).*", 1},
      {"[A-Z]:\\\\(.*)", 1},
      {"(.*)\\.(txt|log)", 0},
      {".*(ISBN[- ]?\\d{9}[\\dX]).*", 0},
      {".*?([0-9a-f]{40}).*", 0},
      {".*?(\\d{1,3}(?:\\.\\d{1,3}){3}).*", 0},
      {"(\\S+)", 0},
      {"\\s*(.+?)\\s*", 0},
      {".*?RFC\\s*(\\d+).*", 1},
      {".*?PEP\\s*(\\d+).*", 1},
      {".*?CVE-(\\d{4}-\\d+).*", 1},
      {"(.*) (.*)", 0},
      {".*?(@\\w+).*", 0},
      {".*?(\\$[A-Z]{1,5}).*", 0},
      {"([^,]*),([^,]*)", 0},
      {".*?(\\d+)\\s*(?:km|mi).*", 1},
      {"(?:.*\\s)?(\\w+\\.pdf)", 1},
      {".*?wiki[: ]*(\\w+).*", 1},
      {".*([a-z0-9.-]+\\.(?:com|org|net)).*", 1},
      {"(\\d+)(?:st|nd|rd|th)", 0},
      {".*(\\d{4}-\\d{2}-\\d{2}).*", 0},
      {".*?(\\d{2}:\\d{2}(?::\\d{2})?).*", 0},
      {".*?PR\\s*#?(\\d+).*", 1},
      {".*?commit\\s+([0-9a-f]{7,40}).*", 1},
      {"(a|ab)(c|bcd)(d*)", 0},
      {"(x*)(x*)", 0},
      {".*?(y+).*", 0},
      {".*(a+|b+).*", 0},
      {".*(ab|a).*", 0},
      {".*?\\((\\w+)\\).*", 0},
      {".*?\"([^\"]*)\".*", 0},
      {".*?at\\s+(\\S+):(\\d+).*", 0},
      {"(?i)foo(.*)", 0},
      {".*?(\\w+)=(\\w+).*", 0},
      {".*([[:upper:]][[:lower:]]+).*", 0},
      {".*?bug[\\s]+(\\d+).*", 1},
      {".*?x(.*).*", 0},
      {".*?ab*(b+c).*", 0},
      {".*?aa(a*).*", 0},
      // Anchors inside, escapes, named groups and comments, as typed over several lines.
      {".*(?:^|\\s)(#\\d+)\\b.*", 0},
      {".*^Subject:\\h*([^\\r\\n]*)$.*", 1},
      {"^\\s*(\\S+)\\s*$", 0},
      {".*?\\<(\\w+)@.*", 0},
      {".*?\\bid\\x3d(\\d+).*", 1},
      {".*?(?<key>[A-Z]+-\\d+)(?#a Jira key).*", 0},
  };
  return patterns;
}

// Short random texts made of the pieces the expressions look for, so that near misses (a
// literal present without a match: "http:/", "bug x", "a@b", "msdn" at the very end) are
// common, with some plain letters, digits, spaces and line breaks between them.
inline std::vector<std::string> randomTexts(size_t count, uint64_t seed) {
  static const char* const pieces[] = {"http://",
                                       "http:/",
                                       "https://x.org/a",
                                       "bug",
                                       "BUG ",
                                       "bugs",
                                       " 4711",
                                       "12",
                                       "msdn",
                                       "MSDN  ",
                                       "CreateFileW",
                                       "@",
                                       "a@b",
                                       "x@y.com",
                                       "john.smith",
                                       ".com",
                                       ".org",
                                       ".",
                                       " ",
                                       "  ",
                                       "\t",
                                       "\r\n",
                                       "\n",
                                       "a",
                                       "b",
                                       "c",
                                       "d",
                                       "x",
                                       "y",
                                       "ab",
                                       "bcd",
                                       "aa",
                                       "abc",
                                       "A",
                                       "Z",
                                       "-",
                                       "_",
                                       "%",
                                       "%%",
                                       "#",
                                       "ticket",
                                       "RFC",
                                       "=",
                                       ",",
                                       ":",
                                       "0x1f",
                                       "(",
                                       ")",
                                       "\"",
                                       "2024-01-31",
                                       "10:20",
                                       "foo",
                                       "wiki: ",
                                       "ISBN",
                                       "0123456789",
                                       "km",
                                       "\xC3\xA9",
                                       "\xFF",
                                       "c:\\temp\\a.txt",
                                       "e.pdf",
                                       "q.exe",
                                       "1.2.3.4"};
  const size_t n = sizeof pieces / sizeof pieces[0];
  Random random(seed);
  std::vector<std::string> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    std::string text;
    size_t parts = random.below(9);
    for (size_t j = 0; j < parts; ++j) text += pieces[random.below(n)];
    out.push_back(text);
  }
  return out;
}

// Expressions whose Perl-mode answer is not the POSIX walk's, each with a text that shows it.
// With the POSIX flag the library lets a back-reference to a group that has not taken part,
// or is still open, match the empty text (Perl mode fails it), and \K moves the start of the
// match so that the modes' first ways differ. The plain algorithm's answer is the POSIX walk's.
struct ModeCase {
  const char* match;
  const char* text;
};

inline const std::vector<ModeCase>& modeCases() {
  static const std::vector<ModeCase> cases = {
      {"(a)?\\1b", "b"},             // a group that took no part
      {"([\"'])?\\w+\\1", "hello"},  // an optionally quoted word
      {"((?:AB)*\\1)", "ABAB"},      // a group that is still open
      {".*(?:(a)|\\1).*", "x"},
      {".*(?:(another)?(\\1+)test).*", "hello world test"},
      {"(?>\\1|a)b(x)?", "ab"},  // Perl mode matches, POSIX does not
      {"(a)|\\1x", "x"},
      {"(a)?(?(1)b|c)\\1", "c"},
      {"(?<q>[\"'])?\\w+\\k<q>", "word"},  // named, the same rule
      {"(a*)+\\1b", "aab"},
      {"(x)?\\g1y", "y"},
      {"a\\K(b)?", "ab"},
      {"(?:a|ab)\\Kc(d)?", "abc"},
  };
  return cases;
}

// Hostile entries: expressions whose matching states do work that grows with the text (a
// back-reference compares all its group holds, a possessive repeat rescans its run, a lead's
// run holds many leads), each with the text that makes it expensive. The "+lit" kinds add the
// literal that the expression requires (and one byte after it, so that the whole text still
// does not match): a required byte that is absent decides at once, present it does not.
struct HostileCase {
  const char* name;
  const char* match;
  int icase;
  size_t reportedSize;  // the size at which the case was first seen to hold the host
};

inline const std::vector<HostileCase>& hostileCases() {
  static const std::vector<HostileCase> cases = {
      {"backref-repeat", "(.*)\\1*X", 1, size_t(1) << 20},
      {"backref-repeat+lit", "(.*)\\1*X", 1, size_t(1) << 20},
      {"possessive-rescan", "a*[a-z]*+Y", 0, 1010000},
      {"possessive-rescan+lit", "a*[a-z]*+Y", 0, 1010000},
      {"backref-twice", "(a*)a*\\1X", 1, size_t(5) << 10},
      {"backref-twice+lit", "(a*)a*\\1X", 1, size_t(5) << 10},
      {"lead-run", ".*?/\\S*(\\d+).*", 0, 43001},
      // States alone: the library walks ".*" back a byte per state (a group inside a group
      // keeps the expression from the engine's own matcher), in prose with the targets at the
      // start.
      {"posix-walk", ".*((bug))\\b.*", 1, size_t(1) << 20},
      // A counted repeat of a counted repeat: written out too large for the engine's own
      // matcher, and the library's walk is cut on the one length it matches (10^6 'a').
      {"counted-nest", "(a{1,1000}){1,1000}", 0, 1000000},
  };
  return cases;
}

// The text of a hostile case, `size` bytes.
inline std::string hostileText(const HostileCase& c, size_t size) {
  std::string name = c.name;
  bool lit = name.size() > 4 && name.compare(name.size() - 4, 4, "+lit") == 0;
  std::string tail = lit ? std::string(name.find("possessive") == 0 ? "Ya" : "Xa") : "";
  size_t body = size > tail.size() ? size - tail.size() : 0;
  std::string out;
  out.reserve(size);
  if (name.find("possessive") == 0) {
    size_t as = std::min<size_t>(10000, body);
    out.append(as, 'a');
    out.append(body - as, 'b');
  } else if (name.find("posix-walk") == 0) {
    out = proseWithTargets(body, Placement::START);
  } else if (name.find("lead-run") == 0) {
    out = "1";
    out.append(body > 0 ? body - 1 : 0, '/');
  } else {
    out.append(body, 'a');
  }
  return out + tail;
}

}  // namespace corpus
