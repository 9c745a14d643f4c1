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

// One text's report; number counts the texts from 1.
std::string formatText(const TextReport& report, int number);

// The whole run as one JSON object; texts holds every text's report in order.
std::string formatJson(const SettingsSource& source, const std::vector<LintWarning>& warnings,
                       const std::vector<TextReport>& texts);

// A lint run (--lint --json): the settings and the warnings.
std::string formatLintJson(const SettingsSource& source, const std::vector<LintWarning>& warnings);
