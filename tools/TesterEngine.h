// TesterEngine.h - runs the plug-in's own engine over one text and collects, for every entry,
// what happened and why, and what a hotkey press would open.
//
// Nothing here decides anything itself: loading is the real loadSettings, each entry's target
// is the real buildTarget, the document or program form is classifyTarget, and the hotkey's
// answer is the engine's own plan of the press (planNavigation, which the plug-in's
// navigateNewestItem opens). So the report is by construction what the plug-in would do.
#pragma once

#include <string>
#include <vector>

#include "engine/Patterns.h"

// Where the settings come from.
struct SettingsSource {
  std::string file;     // as the user gave it (shown in reports)
  std::string section;  // "fragment" for a config fragment
  // An inline pattern (--match, --replace) instead of a file: one entry, with the default
  // entry and the flags of a fresh start.
  bool inlinePattern = false;
  std::string match, replace;
  int icase = 0, encode = 1;
  bool noDefault = false;  // the default entry is never used (navigateToDefault 0)
};

// Why loading cannot go on (exit status 2), or empty.
// Loads the section into the live settings with the real loadSettings. The file must exist
// and the section must hold at least one of the plug-in's settings keys; otherwise the
// returned text says what is wrong and nothing is loaded.
// An inline pattern becomes the only list entry; --no-default clears navigateToDefault after
// the load.
std::string loadTesterSettings(const SettingsSource& source);

// Whether the settings define their own default entry (zirrow_defaultset not 0), rather than
// taking the built-in one of a fresh start.
bool settingsDefineDefault(const SettingsSource& source);

enum class EntryVerdict {
  MATCHED,             // the expression matched the whole text
  NO_MATCH,            // it did not
  INVALID_EXPRESSION,  // it does not compile (or is empty); error holds the library's message
  LIBRARY_ERROR,       // the library gave up while matching, or the engine's budget of
                       // matching states cut the entry (error then says so); no match
};

struct GroupReport {
  bool tookPart;
  std::string text;
};

// One opening of the shell, as the engine made it.
struct ShellOpen {
  bool document;  // document (URL, mailto:) or program with arguments
  std::string file;
  bool hasParams;
  std::string params;
  bool unicode = false;  // handed to ShellExecuteW (non-ASCII UTF-8), else ShellExecuteA

  // The finished target again: the file, and the arguments after one space.
  std::string target() const { return hasParams ? file + " " + params : file; }
};

struct EntryReport {
  std::string name, match, replace;
  int icase, encode;
  EntryVerdict verdict;
  std::string error;                // INVALID_EXPRESSION: why; LIBRARY_ERROR: the cut, if any
  std::vector<GroupReport> groups;  // MATCHED: group 0 (the whole match), 1, ...
  std::string target;               // MATCHED: the finished target, possibly empty
  bool tooLong = false;             // MATCHED: the target is longer than the shell takes, so
                                    // nothing is opened (target is then empty)
  std::vector<ShellOpen> opens;     // MATCHED: what navigating with this entry alone opens
};

struct TextReport {
  std::string text;                    // as given
  std::string trimmed;                 // what the entries see
  std::vector<EntryReport> entries;    // the live list, in priority order
  EntryReport fallback;                // the default entry
  std::vector<ShellOpen> hotkeyOpens;  // what one hotkey press opens, in order
};

// Evaluates text against the live settings and the default entry.
TextReport evaluateText(const std::string& text);

// What one hotkey press opens when text is the newest clipboard item.
std::vector<ShellOpen> hotkeyOpens(const std::string& text);
