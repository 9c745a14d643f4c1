// Navigation.cpp - the navigation engine: trimming, template expansion, target building and
// the shell hand-off.
//
// Compiled expressions come from the engine's cache (Regex.h); the template is expanded here,
// read by our own sed-style reader (Template.h) rather than the library's formatter, which reads
// "\12" as group 1 followed by "2". Every function that can allocate through the standard library
// catches what it might throw, so the engine never lets an exception out.
#include "engine/Navigation.h"

#include <algorithm>
#include <cstring>

#include "base/StdString.h"
#include "base/UrlEncode.h"
#include "engine/Template.h"

namespace {

bool isTrimmed(unsigned char c) { return c >= 1 && c <= 32; }

// The UTF-8 forms of the spaces that trimming removes besides bytes 1 to 32: no-break spaces,
// the typographic spaces, the line and paragraph separators, the ideographic space and the
// byte-order mark. Each begins with a lead byte, which is never a continuation byte, so a
// form found at either end of a text is always a whole character.
struct SpaceForm {
  unsigned char bytes[3];
  unsigned char length;
};
constexpr SpaceForm UNICODE_SPACES[] = {
    {{0xC2, 0xA0, 0}, 2},    {{0xE1, 0x9A, 0x80}, 3}, {{0xE2, 0x80, 0x80}, 3},
    {{0xE2, 0x80, 0x81}, 3}, {{0xE2, 0x80, 0x82}, 3}, {{0xE2, 0x80, 0x83}, 3},
    {{0xE2, 0x80, 0x84}, 3}, {{0xE2, 0x80, 0x85}, 3}, {{0xE2, 0x80, 0x86}, 3},
    {{0xE2, 0x80, 0x87}, 3}, {{0xE2, 0x80, 0x88}, 3}, {{0xE2, 0x80, 0x89}, 3},
    {{0xE2, 0x80, 0x8A}, 3}, {{0xE2, 0x80, 0x8B}, 3}, {{0xE2, 0x80, 0xA8}, 3},
    {{0xE2, 0x80, 0xA9}, 3}, {{0xE2, 0x80, 0xAF}, 3}, {{0xE2, 0x81, 0x9F}, 3},
    {{0xE3, 0x80, 0x80}, 3}, {{0xEF, 0xBB, 0xBF}, 3},
};

// Whether [p, end) begins with (ends with, for atEnd) the form.
bool holdsForm(const char* p, const char* end, const SpaceForm& form, bool atEnd) {
  if (size_t(end - p) < form.length) return false;
  const char* at = atEnd ? end - form.length : p;
  return std::memcmp(at, form.bytes, form.length) == 0;
}

// Whether bytes [p, end) could still grow into one of the forms (a proper beginning of one).
bool beginsSpaceForm(const char* p, const char* end) {
  const size_t n = size_t(end - p);
  for (const SpaceForm& form : UNICODE_SPACES)
    if (n < form.length && std::memcmp(p, form.bytes, n) == 0) return true;
  return false;
}

// What a template's own text, before its first group reference, already makes of the target:
// after the trimmed leading bytes (and one double quote, as the target test skips it),
// "mailto:" at the start makes a mail address, "://" before any space a URL. Groups can then
// only add to it.
enum class TemplateDocument { NONE, URL, MAILTO };

TemplateDocument templateDocument(const char* replaceTemplate) {
  if (replaceTemplate == nullptr) return TemplateDocument::NONE;
  const char* p = replaceTemplate;
  while (isTrimmed(static_cast<unsigned char>(*p))) ++p;
  if (*p == '"') ++p;
  std::string prefix;
  for (; *p && *p != '\\' && *p != '&'; ++p) prefix += *p;
  if (stringStartsWithNoCase(prefix.c_str(), "mailto:") == 0) return TemplateDocument::MAILTO;
  size_t scheme = prefix.find("://");
  return scheme != std::string::npos && prefix.find(' ') > scheme ? TemplateDocument::URL
                                                                  : TemplateDocument::NONE;
}

// The bytes of group n of the match; false for a group that does not exist or took no part.
bool groupBytes(const MatchResult& match, int n, const char*& bytes, size_t& length) {
  if (!match.groupTookPart(n)) return false;
  size_t start = size_t(match.groups[size_t(n)].start);
  size_t size = size_t(match.groups[size_t(n)].length);
  // A group is always inside the subject; a hand-made one that is not gives what is inside.
  if (start >= match.subjectLength()) return false;
  bytes = match.subject() + start;
  length = std::min(size, match.subjectLength() - start);
  return true;
}

// Walks a sed-style template (read by TemplateReader) and hands what it produces to the sink:
// each byte of the template's own (written, or made by an escape) to sink.own, each group's
// bytes to sink.group. The walk ends early once sink.full() says no more is wanted.
template <class Sink>
void expandTemplate(const char* replaceTemplate, const MatchResult& match, Sink& sink) {
  if (replaceTemplate == nullptr) return;
  TemplateReader reader(replaceTemplate);
  TemplatePiece piece;
  while (!sink.full() && reader.next(piece)) {
    if (!piece.insertsGroup()) {
      sink.own(piece.byte());
      continue;
    }
    const char* bytes = nullptr;
    size_t length = 0;
    if (groupBytes(match, piece.group(), bytes, length)) sink.group(bytes, length);
  }
}

// The plain expansion: every byte as it comes, zero bytes included.
struct PlainSink {
  std::string out;
  void own(char c) { out += c; }
  void group(const char* bytes, size_t length) { out.append(bytes, length); }
  bool full() const { return false; }
};

// The expansion as a target: trimmed at the start as it is built, ended at a zero byte (the
// target is a C text), with the group rules of buildTarget, and bounded: once the trimmed text
// is longer than the limit, it is marked too long and nothing more is taken.
class TargetSink {
 public:
  TargetSink(TemplateDocument document, bool encode, size_t limit)
      : document(document), encode(encode), limit(limit) {}

  // A byte of the template's own: it also moves the place in the query.
  void own(char c) {
    if (document != TemplateDocument::NONE && encode) {
      switch (c) {
        case '?':
          if (place == Place::PATH) place = Place::NAME;
          break;
        case '=':
          if (place == Place::NAME) place = Place::VALUE;
          break;
        case '&':
          if (place != Place::PATH && place != Place::FRAGMENT) place = Place::NAME;
          break;
        case '#':
          place = Place::FRAGMENT;
          break;
        default:
          break;
      }
    }
    put(c);
  }

  // A group's bytes (the clipboard's). In a document the template opened: with encoding off a
  // double quote goes in as "%22"; with encoding on the bytes the encoder would leave as they
  // are but that would change the target's meaning are marked for a percent escape (see
  // buildTarget): a quote anywhere; '&', '#' and '+' in a query value (a mail header's value
  // too), so the text stays one value; and a space wherever a '+' does not read as a space
  // (everywhere but a web address's query value: its path and fragment, a mail address and
  // its header values).
  void group(const char* bytes, size_t length) {
    if (document == TemplateDocument::NONE) {
      for (size_t i = 0; i < length && !full(); ++i) put(bytes[i]);
      return;
    }
    const bool url = document == TemplateDocument::URL;
    const bool inValue = place == Place::VALUE;
    for (size_t i = 0; i < length && !full(); ++i) {
      const char c = bytes[i];
      if (!encode) {
        if (c == '"') {
          put('%');
          put('2');
          put('2');
        } else {
          put(c);
        }
        continue;
      }
      const bool escape = c == '"' || (inValue && (c == '&' || c == '#' || c == '+')) ||
                          (c == ' ' && !(url && inValue));
      if (escape)
        putMarked(c);
      else
        put(c);
    }
  }

  bool full() const { return tooLong || ended; }
  bool isTooLong() const { return tooLong; }
  // The target so far, trimmed at both ends.
  std::string& finish() {
    text.erase(0, lead);
    for (auto& mark : marks) mark -= lead;
    lead = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    trimSpan(begin, end);
    // No trimmed character follows lead, so only the end moves.
    text.resize(size_t(end - text.data()));
    while (!marks.empty() && marks.back() >= text.size()) marks.pop_back();
    return text;
  }
  // Where a group put a byte that the URL encoding must write as an escape (ascending).
  const std::vector<size_t>& escapes() const { return marks; }

 private:
  // Where in a document's query the template has got to (for a mail address: the address,
  // a header's name, its value).
  enum class Place { PATH, NAME, VALUE, FRAGMENT };

  // Puts c and marks it for a percent escape, when it is kept (a leading blank is trimmed, and
  // past the limit nothing is kept).
  void putMarked(char c) {
    const size_t before = text.size();
    put(c);
    if (text.size() == before + 1) marks.push_back(before);
  }

  void put(char c) {
    if (full()) return;
    if (c == '\0') {
      ended = true;
      return;
    }
    if (leadOpen) {
      putLeading(c);
      return;
    }
    if (isTrimmed(static_cast<unsigned char>(c))) {
      // Past the limit a trimmed byte is kept only in mind: any later byte that stays makes
      // the target too long, and if none comes, trimming drops it anyway.
      if (text.size() - lead >= limit) {
        blankPastLimit = true;
        return;
      }
      text += c;
      return;
    }
    if (blankPastLimit || text.size() - lead >= limit) {
      tooLong = true;
      return;
    }
    text += c;
  }

  // A byte while the target may still begin with trimmed characters: bytes 1 to 32 are
  // dropped, the Unicode spaces are set apart in the first lead bytes (the limit is far
  // away), and the first byte that can begin neither ends this state.
  void putLeading(char c) {
    if (text.size() == lead && isTrimmed(static_cast<unsigned char>(c))) return;
    text += c;
    const char* start = text.data() + lead;
    const char* end = text.data() + text.size();
    if (size_t n = trimmedLengthAt(start, end)) {
      lead += n;
    } else if (!beginsSpaceForm(start, end)) {
      leadOpen = false;
    }
  }

  const TemplateDocument document;
  const bool encode;
  const size_t limit;
  Place place = Place::PATH;
  std::string text;
  size_t lead = 0;       // the first bytes of text are Unicode spaces, trimmed at the end
  bool leadOpen = true;  // text may still begin with a trimmed character after lead
  std::vector<size_t> marks;
  bool blankPastLimit = false;
  bool tooLong = false;
  bool ended = false;
};

// The URL-encoded form of plain (encoded by urlEncode) with the bytes at the marked offsets
// written as percent escapes. The encoder writes each byte either as itself (or '+' for a
// space) or as a three-byte escape that begins with '%', and a byte that passes is never '%',
// so the encoded text can be walked byte for byte beside the plain one. The scheme rule only
// changes the letter case of the first bytes.
std::string escapeMarkedBytes(const char* encoded, const std::string& plain,
                              const std::vector<size_t>& marks) {
  static const char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(std::strlen(encoded) + 2 * marks.size());
  size_t at = 0;    // in encoded
  size_t next = 0;  // in marks
  for (size_t i = 0; i < plain.size() && encoded[at]; ++i) {
    const size_t width = encoded[at] == '%' ? 3 : 1;
    if (next < marks.size() && marks[next] == i) {
      const unsigned char c = static_cast<unsigned char>(plain[i]);
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 15];
      ++next;
    } else {
      out.append(encoded + at, width);
    }
    at += width;
  }
  return out;
}

TargetOutcome buildTargetUnguarded(const PatternEntry& entry, const char* text, size_t length,
                                   String& target) {
  CompiledPattern pattern = compilePattern(entry.match.value(), entry.icase);
  if (!pattern.ok()) return TargetOutcome::INVALID_EXPRESSION;
  // The match refers to text (no copy); it is read only within this call.
  MatchResult match;
  if (matchWhole(text, length, pattern, match) != MatchOutcome::MATCHED)
    return TargetOutcome::NO_MATCH;
  // A template that itself opens a document (its own text has the scheme) keeps the clipboard
  // from changing the document's form or meaning; the sink marks what a group inserts there
  // (TargetSink::group), and the template's own bytes are never marked.
  TargetSink sink(templateDocument(entry.replace.value()), entry.encode != 0, MAX_TARGET_BYTES);
  expandTemplate(entry.replace.value(), match, sink);
  if (sink.isTooLong()) return TargetOutcome::TOO_LONG;
  const std::string& expanded = sink.finish();
  target.set(expanded.c_str());
  if (entry.encode != 0) {
    // Encoding never shortens, so the plain text's bound holds; the escapes make at most
    // three bytes of one.
    urlEncode(target, true, URLENC_NAVIGATION_FLAGS, URLENC_PERCENT);
    if (!sink.escapes().empty() && target.value())
      target.set(escapeMarkedBytes(target.value(), expanded, sink.escapes()).c_str());
  }
  if (target.value() && std::strlen(target.value()) > MAX_TARGET_BYTES)
    return TargetOutcome::TOO_LONG;
  return TargetOutcome::TARGET;
}

}  // namespace

size_t trimmedLengthAt(const char* p, const char* end) {
  if (p >= end) return 0;
  if (isTrimmed(static_cast<unsigned char>(*p))) return 1;
  for (const SpaceForm& form : UNICODE_SPACES)
    if (holdsForm(p, end, form, false)) return form.length;
  return 0;
}

size_t trimmedLengthBefore(const char* begin, const char* end) {
  if (end <= begin) return 0;
  if (isTrimmed(static_cast<unsigned char>(end[-1]))) return 1;
  for (const SpaceForm& form : UNICODE_SPACES)
    if (holdsForm(begin, end, form, true)) return form.length;
  return 0;
}

void trimSpan(const char*& begin, const char*& end) {
  while (size_t n = trimmedLengthAt(begin, end)) begin += n;
  while (size_t n = trimmedLengthBefore(begin, end)) end -= n;
}

void trimText(String& text) {
  const char* value = text.value();
  if (value == nullptr) return;
  const char* begin = value;
  const char* end = value + std::strlen(value);
  trimSpan(begin, end);
  if (begin == value && *end == '\0') return;
  // Copied out first: the new value is a part of the block that set replaces.
  std::string kept(begin, end);
  text.set(kept.c_str());
}

std::string substitute(const char* replaceTemplate, const MatchResult& match) {
  PlainSink sink;
  expandTemplate(replaceTemplate, match, sink);
  return sink.out;
}

ShellTarget classifyTarget(const char* result) {
  ShellTarget target{false, std::string(), false, std::string()};
  if (result == nullptr) return target;
  const char* probe = result[0] == '"' ? result + 1 : result;
  const char* space = std::strchr(probe, ' ');
  const char* scheme = std::strstr(probe, "://");
  target.document = (scheme != nullptr && (space == nullptr || scheme < space)) ||
                    stringStartsWithNoCase(probe, "mailto:") == 0;
  if (target.document) {
    target.file = result;
    return target;
  }
  bool inQuotes = false;
  bool seenText = false;
  for (const char* p = result; *p; ++p) {
    if (*p == '"') {
      inQuotes = !inQuotes;
    } else if (*p == ' ') {
      if (seenText && !inQuotes) {
        target.file.assign(result, p);
        target.params = p + 1;
        target.hasParams = !target.params.empty();
        return target;
      }
      seenText = true;
    } else {
      seenText = true;
    }
  }
  target.file = result;
  return target;
}

bool targetNeedsUnicodeShell(const char* target) {
  if (target == nullptr) return false;
  bool high = false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(target);
  while (*p) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    high = true;
    // The lead byte gives the length and the range the first continuation byte may take
    // (which rules out overlong forms, surrogates and values above U+10FFFF).
    int length;
    unsigned char low = 0x80, top = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) top = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) top = 0x8F;
    } else {
      return false;
    }
    if (p[1] < low || p[1] > top) return false;
    for (int i = 2; i < length; ++i)
      if (p[i] < 0x80 || p[i] > 0xBF) return false;
    p += length;
  }
  return high;
}

TargetOutcome buildTarget(const PatternEntry& entry, const char* text, String& target) {
  return buildTarget(entry, text, text ? std::strlen(text) : 0, target);
}

TargetOutcome buildTarget(const PatternEntry& entry, const char* text, size_t length,
                          String& target) {
  target.set(nullptr);
  try {
    TargetOutcome outcome = buildTargetUnguarded(entry, text, length, target);
    if (outcome != TargetOutcome::TARGET) target.set(nullptr);
    return outcome;
  } catch (...) {
    target.set(nullptr);
    return TargetOutcome::NO_MATCH;
  }
}

bool entryApplies(const PatternEntry& entry, const char* text, size_t length) {
  try {
    CompiledPattern pattern = compilePattern(entry.match.value(), entry.icase);
    if (!pattern.ok()) return false;
    MatchResult match;  // refers to text, only within this call
    return matchWhole(text, length, pattern, match) == MatchOutcome::MATCHED;
  } catch (...) {
    return false;  // as buildTarget: out of memory is no match
  }
}

PlannedEntry planEntry(const PatternEntry& entry, const char* text, size_t length) {
  PlannedEntry planned{-1, entry.name.value() ? entry.name.value() : "", TargetOutcome::NO_MATCH,
                       std::string()};
  String target;
  planned.outcome = buildTarget(entry, text, length, target);
  if (planned.outcome == TargetOutcome::TARGET && target.value()) planned.target = target.value();
  return planned;
}

NavigationPlan planNavigation(const NavigationSettings& settings, const PatternEntry& fallback,
                              const char* text, size_t length) {
  NavigationPlan plan;
  try {
    bool matched = false;
    for (int i = 0; i < settings.count(); ++i) {
      const PatternEntry* entry = settings.entry(i);
      if (entry == nullptr) continue;
      plan.entries.push_back(planEntry(*entry, text, length));
      plan.entries.back().index = i;
      if (plan.entries.back().matched()) {
        matched = true;
        if (settings.navigateAll == 0) break;
      }
    }
    if (!matched && settings.navigateToDefault != 0)
      plan.entries.push_back(planEntry(fallback, text, length));
  } catch (...) {
    // Out of memory: the entries planned so far are the plan.
  }
  return plan;
}
