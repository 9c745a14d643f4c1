// TesterReport.cpp - text and JSON layouts of the pattern tester's reports.
//
// Every text goes through quoteText or quoteJson (TextEscapes.h), so control bytes, quotes and
// bytes that are not UTF-8 can never break a line or the JSON syntax.
#include "TesterReport.h"

#include "TextEscapes.h"
#include "base/Excerpt.h"
#include "engine/Patterns.h"

namespace {

// 4194304 as "4,194,304".
std::string withCommas(size_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before digit i when the digits left, i included, are a multiple of three. With
    // 123456, i = 3 leaves three and gives "123,456"; i = 0 leaves six, so the test on i prevents
    // a leading comma.
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// The first head and the last tail bytes of text, at character boundaries, around an
// ellipsis; hidden: how many bytes are left out.
std::string excerpt(const std::string& text, size_t head, size_t tail, size_t& hidden) {
  const size_t headEnd = excerptHeadLength(text.data(), text.size(), head);
  const size_t tailStart = excerptTailStart(text.data(), text.size(), tail);
  // The subtraction is unsigned, so the tail must not start before the head ends: callers ask for
  // two ends that together fit into the text.
  hidden = tailStart - headEnd;
  return text.substr(0, headEnd) + "\xE2\x80\xA6" + text.substr(tailStart);
}

// Quotes a text for the text output: whole, or its two ends and its size when it is long.
class TextQuote {
 public:
  explicit TextQuote(const ReportLayout& layout) : over(layout.excerptOver) {}
  std::string operator()(const std::string& text) const {
    // The limit itself still counts as short. With the defaults, 1000 bytes are shown whole, while
    // 1001 become two ends of 300 with 401 hidden, if both cuts fall on character boundaries.
    if (over == 0 || text.size() <= over) return quoteText(text);
    size_t hidden = 0;
    const size_t each = ReportLayout::EXCERPT_BYTES;
    // A statement of its own, because excerpt sets hidden: inside the expression below,
    // withCommas(hidden) could be evaluated first. Cutting before quoting also means that no
    // escape sequence is split and that the sizes count the text's own bytes.
    const std::string shown = excerpt(text, each, each, hidden);
    return quoteText(shown) + " (" + withCommas(text.size()) + " bytes; " + withCommas(hidden) +
           " bytes not shown)";
  }

 private:
  size_t over;
};

// Quotes a string for JSON: whole, or (with --max-bytes) its two ends.
class JsonQuote {
 public:
  explicit JsonQuote(const ReportLayout& layout) : max(layout.jsonMaxBytes) {}
  std::string operator()(const std::string& text) const {
    if (max == 0 || text.size() <= max) return quoteJson(text);
    size_t hidden = 0;
    // The head gets the odd byte: a limit of 101 gives 51 and 50. The limit applies to the raw
    // text, so the ellipsis and any escapes come on top of it. The hidden count is dropped here.
    return quoteJson(excerpt(text, max - max / 2, max / 2, hidden));
  }

 private:
  size_t max;
};

// These words appear in both outputs. jsonEntry puts them between quotes without escaping, so they
// must stay free of quotes, backslashes and control characters.
const char* verdictText(EntryVerdict verdict) {
  switch (verdict) {
    case EntryVerdict::MATCHED:
      return "matched";
    case EntryVerdict::NO_MATCH:
      return "no match";
    case EntryVerdict::INVALID_EXPRESSION:
      return "invalid expression";
    case EntryVerdict::LIBRARY_ERROR:
      return "library error";
  }
  // Reached only by a value outside the enumerators. With no default label in the switch, a
  // compiler can warn when a new verdict is not handled.
  return "library error";
}

const char TOO_LONG_TEXT[] = "not opened (target over 32767 bytes)";

// Used for an entry's own opens and for the hotkey's, so both read alike. hasParams, not the text,
// decides whether arguments are shown: an empty argument string still appears as "".
std::string openText(const ShellOpen& open, const TextQuote& quote) {
  std::string line;
  if (open.document) {
    line = "document " + quote(open.file);
  } else {
    line = "program " + quote(open.file);
    if (open.hasParams) line += " arguments " + quote(open.params);
  }
  if (open.unicode) line += " (ShellExecuteW)";
  return line;
}

// The name is quoted whole whatever the layout's limit; groups, target and opens go through quote
// and may be shortened. unused is a reason, and empty means that the entry is in use.
void appendEntry(std::string& out, const std::string& label, const EntryReport& entry,
                 const TextQuote& quote, const std::string& unused = "") {
  out += "  " + label + " " + quoteText(entry.name) + ": " + verdictText(entry.verdict);
  if (!entry.error.empty()) out += ": " + entry.error;
  if (!unused.empty()) out += " (not opened: " + unused + ")";
  out += "\n";
  // Without a match there are no groups, target or opens to show, so the verdict line is the whole
  // report.
  if (entry.verdict != EntryVerdict::MATCHED) return;
  for (size_t n = 0; n < entry.groups.size(); ++n) {
    out += "    group " + std::to_string(n) + ": ";
    // A group that matched nothing but took part shows as "", which differs from one that was
    // skipped.
    out += entry.groups[n].tookPart ? quote(entry.groups[n].text) : "(did not take part)";
    out += "\n";
  }
  if (entry.tooLong) {
    out += std::string("    ") + TOO_LONG_TEXT + "\n";
    return;
  }
  out += "    target: " + quote(entry.target) + "\n";
  if (entry.opens.empty()) out += "    opens nothing (empty target)\n";
  for (const ShellOpen& open : entry.opens) out += "    opens " + openText(open, quote) + "\n";
}

std::string jsonOpen(const ShellOpen& open, const JsonQuote& quote) {
  std::string out = "{\"kind\": ";
  out += open.document ? "\"document\"" : "\"program\"";
  out += ", \"file\": " + quote(open.file);
  out += ", \"arguments\": " + (open.hasParams ? quote(open.params) : "null");
  out += ", \"target\": " + quote(open.target());
  // The std::string is needed: without it both operands of + would be character pointers, which
  // cannot be added.
  out += std::string(", \"call\": ") + (open.unicode ? "\"ShellExecuteW\"" : "\"ShellExecuteA\"");
  out += "}";
  return out;
}

std::string jsonOpens(const std::vector<ShellOpen>& opens, const JsonQuote& quote) {
  std::string out = "[";
  for (size_t i = 0; i < opens.size(); ++i) out += (i ? ", " : "") + jsonOpen(opens[i], quote);
  return out + "]";
}

// indent is the column of the closing brace; the caller has already placed the opening one. The
// keys are the same for every verdict, with null where a value does not apply. name, match and
// replace ignore the length limit.
std::string jsonEntry(const EntryReport& entry, const std::string& indent, const JsonQuote& quote) {
  const std::string in = indent + "  ";
  std::string out = "{\n";
  out += in + "\"name\": " + quoteJson(entry.name) + ",\n";
  out += in + "\"match\": " + quoteJson(entry.match) + ",\n";
  out += in + "\"replace\": " + quoteJson(entry.replace) + ",\n";
  out += in + "\"icase\": " + std::to_string(entry.icase) + ",\n";
  out += in + "\"encode\": " + std::to_string(entry.encode) + ",\n";
  out += in + "\"outcome\": \"" + verdictText(entry.verdict) + "\",\n";
  // A match whose target is too long keeps the outcome "matched"; the notice takes the place of
  // the error, and target becomes null below.
  const std::string error = entry.tooLong ? std::string(TOO_LONG_TEXT) : entry.error;
  out += in + "\"error\": " + (error.empty() ? "null" : quoteJson(error)) + ",\n";
  const bool matched = entry.verdict == EntryVerdict::MATCHED;
  out += in + "\"groups\": ";
  // null for the whole list means no match; null inside it means a group that did not take part,
  // as in ["ab", null, ""].
  if (!matched) {
    out += "null";
  } else {
    out += "[";
    for (size_t n = 0; n < entry.groups.size(); ++n) {
      out += n ? ", " : "";
      out += entry.groups[n].tookPart ? quote(entry.groups[n].text) : "null";
    }
    out += "]";
  }
  out += ",\n";
  out += in + "\"target\": " + (matched && !entry.tooLong ? quote(entry.target) : "null") + ",\n";
  // A single object or null, taken from the first open, unlike "hotkeyOpens", which is an array.
  out +=
      in + "\"opens\": " + (entry.opens.empty() ? "null" : jsonOpen(entry.opens[0], quote)) + "\n";
  out += indent + "}";
  return out;
}

// A warning's message as it stands, but for control bytes (from a template or an expression
// that holds them), shown as \xHH so that one warning stays one line.
std::string quoteMessage(const std::string& message) {
  static const char DIGITS[] = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: as a signed char, every byte from 0x80 up would be negative, pass
  // the test for control bytes and break up UTF-8 letters.
  for (unsigned char c : message) {
    if (c < 0x20 || c == 0x7F) {
      out += "\\x";
      // High half first, then low: 0x1B becomes \x1B.
      out += DIGITS[c >> 4];
      out += DIGITS[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string warningPlace(const LintWarning& warning) {
  // Tested first because LINT_FILE_LINE is -1: the nonzero test below would print it as "entry
  // -1".
  if (warning.entry == LINT_FILE_LINE) return "line " + std::to_string(warning.line);
  return warning.entry ? "entry " + std::to_string(warning.entry) : std::string("default");
}

// The counts and flags come from the global liveSettings, not from source, so this must run while
// the settings described by source are still loaded.
std::string jsonSettings(const SettingsSource& source) {
  std::string out = "{\"file\": ";
  out += source.inlinePattern ? "null" : quoteJson(source.file);
  out += ", \"section\": ";
  out += source.inlinePattern ? "null" : quoteJson(source.section);
  out += ", \"entries\": " + std::to_string(liveSettings.count()) +
         ", \"navigateAll\": " + std::to_string(liveSettings.navigateAll) +
         ", \"navigateToDefault\": " + std::to_string(liveSettings.navigateToDefault) + "}";
  return out;
}

std::string jsonWarnings(const std::vector<LintWarning>& warnings) {
  if (warnings.empty()) return "[]";
  std::string out = "[";
  for (size_t i = 0; i < warnings.size(); ++i) {
    const LintWarning& w = warnings[i];
    out += i ? ",\n" : "\n";
    // "entry" is a number for a list entry and otherwise the string "default" or "file"; only
    // "file" is followed by a "line" key. The kind is written unescaped, so it must stay a plain
    // word.
    out += "    {\"entry\": ";
    if (w.entry == LINT_FILE_LINE)
      out += "\"file\", \"line\": " + std::to_string(w.line);
    else
      out += w.entry ? std::to_string(w.entry) : std::string("\"default\"");
    out += ", \"name\": " + quoteJson(w.name) + ", \"kind\": \"" + w.kind + "\",\n";
    out += "     \"message\": " + quoteJson(w.message) + "}";
  }
  return out + "\n  ]";
}

}  // namespace

std::string formatLint(const std::vector<LintWarning>& warnings) {
  if (warnings.empty()) return "lint: no warnings\n";
  std::string out = "lint: " + std::to_string(warnings.size()) +
                    (warnings.size() == 1 ? " warning\n" : " warnings\n");
  for (const LintWarning& w : warnings)
    out += "  " + warningPlace(w) + (w.entry == LINT_FILE_LINE ? "" : " " + quoteText(w.name)) +
           " [" + w.kind + "]: " + quoteMessage(w.message) + "\n";
  return out;
}

// Built from the same helpers as formatJson, so "settings" and "warnings" have the same shape in
// both.
std::string formatLintJson(const SettingsSource& source, const std::vector<LintWarning>& warnings) {
  return "{\n  \"settings\": " + jsonSettings(source) +
         ",\n  \"warnings\": " + jsonWarnings(warnings) + "\n}\n";
}

// Like jsonSettings, this reads liveSettings and needs it loaded from source.
std::string settingsHeading(const SettingsSource& source) {
  std::string out = "settings: ";
  if (source.inlinePattern)
    out += "--match " + quoteText(source.match) + " --replace " + quoteText(source.replace) + ", ";
  else
    out += quoteText(source.file) + " [" + source.section + "], ";
  out += std::to_string(liveSettings.count()) + (liveSettings.count() == 1 ? " entry" : " entries");
  out += ", navigateAll " + std::to_string(liveSettings.navigateAll);
  out += ", navigateToDefault " + std::to_string(liveSettings.navigateToDefault) + "\n";
  out += "hotkey: ";
  out += liveSettings.navigateAll ? "every matching entry opens" : "the first matching entry opens";
  out += liveSettings.navigateToDefault ? "; the default entry when none matched\n"
                                        : "; nothing when none matched\n";
  return out;
}

std::string formatText(const TextReport& report, int number, const ReportLayout& layout) {
  const TextQuote quote(layout);
  std::string out = "\ntext " + std::to_string(number) + ": " + quote(report.text) + "\n";
  out += "  trimmed: " + quote(report.trimmed) + "\n";
  for (size_t i = 0; i < report.entries.size(); ++i)
    appendEntry(out, "entry " + std::to_string(i + 1), report.entries[i], quote);
  // The default entry is evaluated and shown even when the hotkey ignores it; defaultUnused then
  // adds the reason to its line.
  appendEntry(out, "default", report.fallback, quote, layout.defaultUnused);
  if (report.hotkeyOpens.empty()) {
    out += "  hotkey opens nothing\n";
  } else {
    out += "  hotkey opens:\n";
    for (const ShellOpen& open : report.hotkeyOpens) out += "    " + openText(open, quote) + "\n";
  }
  return out;
}

std::string formatJson(const SettingsSource& source, const std::vector<LintWarning>& warnings,
                       const std::vector<TextReport>& texts, const ReportLayout& layout) {
  const JsonQuote quote(layout);
  std::string out = "{\n";
  out += "  \"settings\": " + jsonSettings(source) + ",\n";
  out += "  \"warnings\": " + jsonWarnings(warnings) + ",\n";
  out += "  \"texts\": [";
  for (size_t t = 0; t < texts.size(); ++t) {
    const TextReport& report = texts[t];
    out += t ? ",\n" : "\n";
    out += "    {\n";
    out += "      \"text\": " + quote(report.text) + ",\n";
    // The full size, even when the strings are shortened, so a script can tell that something was
    // cut.
    out += "      \"bytes\": " + std::to_string(report.text.size()) + ",\n";
    out += "      \"trimmed\": " + quote(report.trimmed) + ",\n";
    out += "      \"entries\": [";
    for (size_t i = 0; i < report.entries.size(); ++i)
      out += (i ? ", " : "") + jsonEntry(report.entries[i], "        ", quote);
    out += "],\n";
    out += "      \"default\": " + jsonEntry(report.fallback, "      ", quote) + ",\n";
    out += "      \"hotkeyOpens\": " + jsonOpens(report.hotkeyOpens, quote) + "\n";
    out += "    }";
  }
  // An empty list closes directly as "[]"; otherwise the bracket gets its own line after the last
  // object.
  out += texts.empty() ? "]\n" : "\n  ]\n";
  out += "}\n";
  return out;
}
