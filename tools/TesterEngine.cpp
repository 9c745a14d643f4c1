// TesterEngine.cpp - the pattern tester's use of the engine: loading, per-entry reports, and
// the plan of a hotkey press.
//
// The per-entry verdict needs more than buildTarget tells (it folds "the library gave up" into
// "no match" and has no error text), so the expression is also compiled and matched here
// through Regex.h; the target itself is always buildTarget's, exactly the text a navigation
// would open.
#include "TesterEngine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TesterPlatform.h"
#include "engine/Navigation.h"
#include "engine/Regex.h"
#include "engine/RegexControls.h"
#include "engine/SettingsCodec.h"
#include "os/os.h"
#include "testing/RegexReference.h"

namespace {

EntryReport evaluateEntry(const PatternEntry& entry, const std::string& trimmed) {
  EntryReport report{};
  report.name = entry.name.value() ? entry.name.value() : "";
  report.match = entry.match.value() ? entry.match.value() : "";
  report.replace = entry.replace.value() ? entry.replace.value() : "";
  report.icase = entry.icase;
  report.encode = entry.encode;

  CompiledPattern pattern = compilePattern(entry.match.value(), entry.icase);
  if (!pattern.ok()) {
    report.verdict = EntryVerdict::INVALID_EXPRESSION;
    report.error = patternError(entry.match.value(), entry.icase);
    if (report.error.empty()) report.error = "library error";
    return report;
  }
  MatchResult match;
  switch (matchWhole(trimmed.c_str(), pattern, match)) {
    case MatchOutcome::MATCHED:
      report.verdict = EntryVerdict::MATCHED;
      break;
    case MatchOutcome::NO_MATCH:
      report.verdict = EntryVerdict::NO_MATCH;
      return report;
    default:  // the library gave up, or the engine's budget of matching states cut the entry
      report.verdict = EntryVerdict::LIBRARY_ERROR;
      // The engine says which limit stopped the entry, with its figures.
      if (lastMatchStats().cut) report.error = describeCut(lastMatchStats());
      return report;
  }
  for (int n = 0; n <= match.groupCount(); ++n) {
    GroupReport group{match.groupTookPart(n), std::string()};
    match.appendGroup(n, group.text);
    report.groups.push_back(group);
  }

  String target;
  const TargetOutcome outcome = buildTarget(entry, trimmed.c_str(), target);
  if (outcome == TargetOutcome::TOO_LONG) {
    report.tooLong = true;
    return report;
  }
  if (outcome != TargetOutcome::TARGET) {
    // Matched a moment ago, yet the engine gave up this time: what the plug-in would see.
    report.verdict = EntryVerdict::LIBRARY_ERROR;
    report.groups.clear();
    return report;
  }
  report.target = target.value() ? target.value() : "";
  if (!report.target.empty()) {
    ShellTarget split = classifyTarget(report.target.c_str());
    report.opens.push_back({split.document, split.file, split.hasParams, split.params,
                            targetNeedsUnicodeShell(report.target.c_str())});
  }
  return report;
}

}  // namespace

std::string loadTesterSettings(const SettingsSource& source) {
  if (source.inlinePattern) {
    // As a fresh start: the built-in default entry, and the flags' start values.
    liveSettings.deleteEntries();
    liveSettings.entries.addItem(new PatternEntry("inline pattern", source.match.c_str(),
                                                  source.replace.c_str(), source.icase,
                                                  source.encode));
    setEntryFromPreset(defaultEntry, 0);
    if (source.noDefault) liveSettings.navigateToDefault = 0;
    return std::string();
  }
  // A folder opens for reading on some systems, and the profile functions read it as an
  // empty file: say what it is.
  if (os::pathKind(source.file.c_str()) == os::PathKind::FOLDER)
    return "cannot read the settings file " + source.file + ": it is a folder";
  std::FILE* probe = std::fopen(source.file.c_str(), "rb");
  if (probe == nullptr) return "cannot read the settings file " + source.file;
  std::fclose(probe);

  const std::string file = profilePath(source.file);
  if (!sectionHoldsSettings(file.c_str(), source.section.c_str()))
    return "no section [" + source.section + "] with Zirrow settings in " + source.file;

  // The codec alone: no hotkey is taken down or put up, so the tester stays a plain console
  // program.
  applySettingsValue(readSettings(file.c_str(), source.section.c_str(), SettingsScope::WHOLE),
                     SettingsScope::WHOLE, liveSettings, defaultEntry);
  if (source.noDefault) liveSettings.navigateToDefault = 0;
  return std::string();
}

bool settingsDefineDefault(const SettingsSource& source) {
  if (source.inlinePattern) return false;
  return sectionDefinesDefault(profilePath(source.file).c_str(), source.section.c_str());
}

std::vector<ShellOpen> hotkeyOpens(const std::string& text) {
  // What the hotkey does with the newest item: trim it, plan the live list, open the plan.
  String trimmed(text.c_str());
  trimText(trimmed);
  const char* value = trimmed.value() ? trimmed.value() : "";
  const NavigationPlan plan = planNavigation(liveSettings, defaultEntry, value, std::strlen(value));
  std::vector<ShellOpen> opens;
  for (const PlannedEntry& planned : plan.entries) {
    if (!planned.opens()) continue;
    const ShellTarget split = classifyTarget(planned.target.c_str());
    opens.push_back({split.document, split.file, split.hasParams, split.params,
                     targetNeedsUnicodeShell(planned.target.c_str())});
  }
  return opens;
}

TextReport evaluateText(const std::string& text) {
  TextReport report;
  report.text = text;
  String trimmed(text.c_str());
  trimText(trimmed);
  report.trimmed = trimmed.value() ? trimmed.value() : "";
  for (int i = 0; i < liveSettings.count(); ++i)
    report.entries.push_back(evaluateEntry(*liveSettings.entry(i), report.trimmed));
  report.fallback = evaluateEntry(defaultEntry, report.trimmed);
  report.hotkeyOpens = hotkeyOpens(text);
  return report;
}
