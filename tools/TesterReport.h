// TesterReport.h - the pattern tester's two output formats: a text for people and JSON for
// scripts. Both show the same facts; the layouts are described in docs/pattern-tester.md.
#pragma once

#include <string>

#include "TesterEngine.h"
#include "TesterLint.h"

// The heading of a run: where the settings came from and the flags that decide what a hotkey
// press opens.
std::string settingsHeading(const SettingsSource& source);

// The lint section: "lint: no warnings", or the count and one line per warning.
std::string formatLint(const std::vector<LintWarning>& warnings);

// How much of each text a report shows.
struct ReportLayout {
  // Text output: a text, group or target longer than this is shown as its first and last
  // EXCERPT_BYTES with its size (0: every text whole, --full).
  size_t excerptOver = EXCERPT_OVER;
  // JSON: a string longer than this is shortened alike (0: every string whole, the default).
  size_t jsonMaxBytes = 0;
  // The default entry is not used by the hotkey: why ("--no-default", "navigateToDefault 0").
  std::string defaultUnused;

  static constexpr size_t EXCERPT_BYTES = 300;  // each end: a few lines of a paragraph
  static constexpr size_t EXCERPT_OVER = 1000;  // from here on a text is cut
};

// One text's report; number counts the texts from 1.
std::string formatText(const TextReport& report, int number, const ReportLayout& layout);

// The whole run as one JSON object; texts holds every text's report in order.
std::string formatJson(const SettingsSource& source, const std::vector<LintWarning>& warnings,
                       const std::vector<TextReport>& texts, const ReportLayout& layout);

// A lint run (--lint --json): the settings and the warnings.
std::string formatLintJson(const SettingsSource& source, const std::vector<LintWarning>& warnings);
