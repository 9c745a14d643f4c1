// TesterReport.h - the pattern tester's two output formats: a text for people and JSON for
// scripts. Both show the same facts; the layouts are described in docs/pattern-tester.md.
#pragma once

#include <string>

#include "TesterEngine.h"

// The heading of a run: where the settings came from and the flags that decide what a hotkey
// press opens.
std::string settingsHeading(const SettingsSource& source);

// One text's report; number counts the texts from 1.
std::string formatText(const TextReport& report, int number);

// The whole run as one JSON object; texts holds every text's report in order.
std::string formatJson(const SettingsSource& source, const std::vector<TextReport>& texts);
