// TesterEngine.cpp - the pattern tester's use of the engine: loading, per-entry reports, and
// the hotkey press played against a stand-in host.
//
// The per-entry verdict needs more than buildTarget tells (it folds "the library gave up" into
// "no match" and has no error text), so the expression is also compiled and matched here
// through Regex.h; the target itself is always buildTarget's, exactly the text navigateEntry
// would open.
#include "TesterEngine.h"

#include <cstdio>
#include <cstdlib>

#include "TesterPlatform.h"
#include "binding/NewestItem.h"
#include "engine/Navigation.h"
#include "engine/Regex.h"
#include "engine/RegexControls.h"
#include "engine/SettingsCodec.h"
#include "framework/Dispatch.h"
#include "os/os.h"
#include "sdk/HostApi.h"
#include "testing/RegexReference.h"

namespace {

// A TolvoApi whose history holds one item.
class OneItemHistory : public DispatchInterface {
 public:
  explicit OneItemHistory(const std::string& text) : text(text) {}
  int dispatch(int code, void* result, void** params, int count) override {
    switch (code) {
      case TolvoApi::GET_HISTORY_COUNT:
        dispatchResult(result, 1);
        return 1;
      case TolvoApi::GET_HISTORY_ITEM_TEXT:
        dispatchResult(result, dispatchArg<int>(params, count, 0) == 0 ? text.c_str() : nullptr);
        return 1;
      default:
        return 0;
    }
  }

 private:
  std::string text;
};

std::vector<ShellOpen>* recording = nullptr;

void recordShellOpen(const char* file, const char* params, const char* /*dir*/, int /*show*/,
                     bool unicode) {
  if (recording == nullptr) return;
  ShellOpen open{false, file ? file : "", params != nullptr, params ? params : "", unicode};
  // The engine split the finished target at one space; joined again, it tells the form.
  open.document = classifyTarget(open.target().c_str()).document;
  recording->push_back(open);
}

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
  std::vector<ShellOpen> opens;
  OneItemHistory history(text);
  DispatchInterface* savedTolvo = g_tolvo;
  g_tolvo = &history;
  recording = &opens;
  ShellOpenFunction savedShell = setShellOpenFunction(&recordShellOpen);
  navigateNewestItem();
  setShellOpenFunction(savedShell);
  recording = nullptr;
  g_tolvo = savedTolvo;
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
