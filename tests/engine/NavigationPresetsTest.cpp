// NavigationPresetsTest.cpp - what the list presets open for texts people copy: the addresses
// in sentences, the punctuation after them, the words around a bug number; and what they
// opened before their expressions were mended, which stays the same.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/Navigation.h"
#include "engine/Patterns.h"

namespace {

constexpr int EXTRACT_URL = 9;
constexpr int EMAIL = 10;
constexpr int MOZILLA_BUG = 11;
constexpr int MSDN_QUERY = 12;

struct PresetCase {
  int row;
  const char* text;    // already trimmed
  const char* target;  // null: the preset does not match
};

// The target the preset builds for text, or "(no match)".
std::string presetTarget(int row, const char* text) {
  std::unique_ptr<PatternEntry> entry(makeEntryFromPreset(row));
  String target;
  if (buildTarget(*entry, text, target) != TargetOutcome::TARGET) return "(no match)";
  return target.value() ? target.value() : "";
}

void expectTargets(const PresetCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const PresetCase& c = cases[i];
    SCOPED_TRACE(std::string(g_presets[c.row].name) + " on " + c.text);
    EXPECT_EQ(presetTarget(c.row, c.text), c.target ? c.target : "(no match)");
  }
}

TEST(PresetTargetsTest, EmailTakesTheWholeAddress) {
  const PresetCase cases[] = {
      // A "+" in the local part, a top-level domain of more than four letters.
      {EMAIL, "mail me at jane+news@example.com", "mailto:jane+news@example.com"},
      {EMAIL, "contact info@zirrow.online today", "mailto:info@zirrow.online"},
      {EMAIL, "Max.Mustermann@beispiel.museum", "mailto:Max.Mustermann@beispiel.museum"},
      // "'" inside the local part, but not a quote around the address.
      {EMAIL, "o'brien@example.ie", "mailto:o'brien@example.ie"},
      {EMAIL, "write to 'jane@example.com' now", "mailto:jane@example.com"},
      {EMAIL, "\"jane@example.com\"", "mailto:jane@example.com"},
      // Never a shorter, different address: the group does not end inside a label.
      {EMAIL, "jane@example.com-foo", nullptr},
      {EMAIL, "jane@example.co1", nullptr},
      {EMAIL, "jane@example.com.au is mine", "mailto:jane@example.com.au"},
      {EMAIL, "x@example.c", nullptr},
      // As before: the first address, the end of a sentence left out, "%" encoded.
      {EMAIL, "write to tom.jerry@example.com today", "mailto:tom.jerry@example.com"},
      {EMAIL, "jane@example.com.", "mailto:jane@example.com"},
      {EMAIL, "a@b.co.uk, b@c.de", "mailto:a@b.co.uk"},
      {EMAIL, "<Jane_Doe-1@Mail.Example-Host.COM>", "mailto:Jane_Doe-1@Mail.Example-Host.COM"},
      {EMAIL, "100%@example.org", "mailto:100%25@example.org"},
      {EMAIL, "no address here", nullptr},
      {EMAIL, "a@b", nullptr},
  };
  expectTargets(cases, sizeof cases / sizeof cases[0]);
}

TEST(PresetTargetsTest, ExtractUrlTakesHttpsAndLeavesTheSentenceOut) {
  const PresetCase cases[] = {
      {EXTRACT_URL, "see https://example.com/a?b=1&c=2#frag please",
       "https://example.com/a?b=1&c=2#frag"},
      {EXTRACT_URL, "HTTPS://EXAMPLE.COM/A", "https://EXAMPLE.COM/A"},
      // Sentence punctuation and quotes after the address stay out.
      {EXTRACT_URL, "see http://example.com/x).", "http://example.com/x"},
      {EXTRACT_URL, "Is it at http://example.com/?", "http://example.com/"},
      {EXTRACT_URL, "\"http://example.com/q\"", "http://example.com/q"},
      {EXTRACT_URL, "'http://example.com/q',", "http://example.com/q"},
      {EXTRACT_URL, "at http://example.com/a; then http://example.com/b:", "http://example.com/a"},
      {EXTRACT_URL, "wow http://example.com/!", "http://example.com/"},
      // An address with its own brackets keeps its ")".
      {EXTRACT_URL, "https://en.wikipedia.org/wiki/Foo_(bar)",
       "https://en.wikipedia.org/wiki/Foo_(bar)"},
      {EXTRACT_URL, "(see https://en.wikipedia.org/wiki/Foo_(bar)).",
       "https://en.wikipedia.org/wiki/Foo_(bar)"},
      // As before: punctuation inside stays, the first address is taken, a bare scheme.
      {EXTRACT_URL, "see http://x.org/a?a=1&b=2#top now", "http://x.org/a?a=1&b=2#top"},
      {EXTRACT_URL, "HTTP://X.ORG/A+B?C#D", "http://X.ORG/A+B?C#D"},
      {EXTRACT_URL, "http://a.b/c;d:e!f", "http://a.b/c;d:e!f"},
      {EXTRACT_URL, "go to http://example.com/a(b now", "http://example.com/a(b"},
      {EXTRACT_URL, "at http://example.com/a)b now", "http://example.com/a)b"},
      {EXTRACT_URL, "first http://a.example/1, then https://b.example/2", "http://a.example/1"},
      {EXTRACT_URL, "see http:// now", "http://"},
      {EXTRACT_URL, "https://x.example/Z\xC3\xBCrich.", "https://x.example/Z%C3%BCrich"},
      {EXTRACT_URL, "ftp://files.example/x", nullptr},
      {EXTRACT_URL, "no link", nullptr},
  };
  expectTargets(cases, sizeof cases / sizeof cases[0]);
}

TEST(PresetTargetsTest, MozillaBugIsAWord) {
  const PresetCase cases[] = {
      {MOZILLA_BUG, "debug 2 output", nullptr},
      {MOZILLA_BUG, "ladybug 3", nullptr},
      {MOZILLA_BUG, "debug 2, then bug 7", "http://bugzilla.mozilla.org/show_bug.cgi?id=7"},
      // As before.
      {MOZILLA_BUG, "see bug 4711 for C#", "http://bugzilla.mozilla.org/show_bug.cgi?id=4711"},
      {MOZILLA_BUG, "Bug 351234", "http://bugzilla.mozilla.org/show_bug.cgi?id=351234"},
      {MOZILLA_BUG, "bug123", "http://bugzilla.mozilla.org/show_bug.cgi?id=123"},
      {MOZILLA_BUG, "(bug 5) and bug 6", "http://bugzilla.mozilla.org/show_bug.cgi?id=5"},
      {MOZILLA_BUG, "BUG\t42", "http://bugzilla.mozilla.org/show_bug.cgi?id=42"},
      {MOZILLA_BUG, "bug #5", nullptr},
      // Unchanged row.
      {MSDN_QUERY, "msdn CreateFileW now",
       "http://learn.microsoft.com/search/Default.aspx?query=CreateFileW"},
  };
  expectTargets(cases, sizeof cases / sizeof cases[0]);
}

// A long text without the preset's marks is answered, not searched forever.
TEST(PresetTargetsTest, LongTextsWithoutAMatch) {
  const std::string prose(1 << 20, 'a');
  for (int row : {EXTRACT_URL, EMAIL, MOZILLA_BUG}) {
    SCOPED_TRACE(g_presets[row].name);
    EXPECT_EQ(presetTarget(row, prose.c_str()), "(no match)");
  }
  const std::string tail = prose + " jane@example.com";
  EXPECT_EQ(presetTarget(EMAIL, tail.c_str()), "mailto:jane@example.com");
}

}  // namespace
