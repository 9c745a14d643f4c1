// Presets.cpp - the 13 built-in presets from which pattern entries and the default entry are
// made, and the helpers that turn a row into an entry.
//
// The texts are used exactly as they stand (C++ doubles each backslash below): \1 is the
// template's reference to group 1, \x26 its escape for "&" (a plain "&" would insert the whole
// match), and the "%%" of the Email expression is two percent signs, which name the same
// bracket member twice; no formatting pass ever runs over these texts. Rows 0-8 are web
// searches offered for the default entry, rows 9-12 are offered as new list entries.
#include "engine/Patterns.h"

const PresetRecord g_presets[PRESET_COUNT] = {
    {"Google Search", "(.*)", "http://www.google.com/search?q=\\1\\x26ie=utf-8\\x26sourceid=tolvo",
     0, 1},
    {"Yahoo Search", "(.*)", "http://search.yahoo.com/search?p=\\1\\x26ei=UTF-8\\x26fr=tolvo", 0,
     1},
    {"Live Search", "(.*)", "http://www.bing.com/results.aspx?q=\\1\\x26sourceid=Tolvo-search", 0,
     1},
    {"MSDN Search", "(.*)", "http://learn.microsoft.com/search/Default.aspx?query=\\1", 0, 1},
    {"Amazon Search", "(.*)",
     "http://www.amazon.com/s?ie=UTF8\\x26index=blended\\x26link_code=qs"
     "\\x26field-keywords=\\1\\x26sourceid=Tolvo-search",
     0, 1},
    {"BBC News Search", "(.*)",
     "http://search.bbc.co.uk/cgi-bin/search/results.pl?tab=news\\x26q=\\1"
     "\\x26sourceid=Tolvo-search",
     0, 1},
    {"Pinboard Search", "(.*)", "http://pinboard.in/search/?p=\\1\\x26type=all", 0, 1},
    {"Wikipedia Search", "(.*)",
     "http://en.wikipedia.org/wiki/Special:Search?search=\\1\\x26fulltext=fulltext"
     "\\x26sourceid=tolvo-search",
     0, 1},
    {"Yahoo Answers", "(.*)",
     "http://answers.search.yahoo.com/search/search_result?p=\\1\\x26ei=UTF-8", 0, 1},
    // An http or https address up to the next space, without the end of a sentence after it:
    // it never ends in . , ; : ! ? a quote or a ")" that it did not open ("Foo_(bar)" keeps
    // its own).
    {"Extract URL", ".*?(https?://(?:[^\\s]*(?:[^\\s.,;:!?\"')]|\\([^\\s()]*\\)))?).*", "\\1", 1,
     1},
    // The local part as addresses write it ("+" included, and "'" only between its
    // characters, so a quote around the address stays out), and a top-level domain of 2 to
    // 63 letters that the group never ends inside of.
    {"Email", ".*([A-Z0-9._%%+-]+(?:'[A-Z0-9._%%+-]+)*@[A-Z0-9.-]+\\.[A-Z]{2,63})(?:[^A-Z0-9-].*)?",
     "mailto:\\1", 1, 1},
    // "bug" as a word: "debug 2" is no bug.
    {"Mozilla Bug", ".*?\\bbug[\\s]*(\\d+).*", "http://bugzilla.mozilla.org/show_bug.cgi?id=\\1", 1,
     1},
    {"MSDN Query", ".*?msdn[\\s]*([^\\s]+).*",
     "http://learn.microsoft.com/search/Default.aspx?query=\\1", 1, 1},
};

const PresetRecord* presetRow(int row) {
  if (row < 0 || row >= PRESET_COUNT) return nullptr;
  return &g_presets[row];
}

PatternEntry* makeEntryFromPreset(int row) {
  const PresetRecord* preset = presetRow(row);
  if (preset == nullptr) return nullptr;
  return new PatternEntry(preset->name, preset->match, preset->replace, preset->icase,
                          preset->encode);
}

bool setEntryFromPreset(PatternEntry& entry, int row) {
  const PresetRecord* preset = presetRow(row);
  if (preset == nullptr) return false;
  entry.name.set(preset->name);
  entry.match.set(preset->match);
  entry.replace.set(preset->replace);
  entry.icase = preset->icase;
  entry.encode = preset->encode;
  return true;
}
