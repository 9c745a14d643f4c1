// Launcher.cpp - the shell hand-off of finished targets.
#include "binding/Launcher.h"

#include <cstring>
#include <string>

#include "base/Assert.h"
#include "base/Excerpt.h"
#include "os/os.h"

String hostFolder;

namespace {

void reportTooLong(const std::string& entryName) {
  const std::string line = "Zirrow: pattern \"" + printableExcerpt(entryName.c_str(), 63) +
                           "\": target longer than " + std::to_string(MAX_TARGET_BYTES) +
                           " bytes not opened\n";
  outputDebugText(line.c_str());
}

}  // namespace

void openTarget(const char* result) {
  if (result == nullptr || *result == '\0') return;
  try {
    ShellTarget target = classifyTarget(result);
    const char* dir = hostFolder.isEmpty() ? nullptr : hostFolder.value();
    const char* params = target.hasParams ? target.params.c_str() : nullptr;
    if (targetNeedsUnicodeShell(result))
      os::shellExecuteUnicode(target.file.c_str(), params, dir, SHELL_SW_SHOWNORMAL);
    else
      os::shellExecute(target.file.c_str(), params, dir, SHELL_SW_SHOWNORMAL);
  } catch (...) {
    // Out of memory while splitting: nothing is opened.
  }
}

void openPlan(const NavigationPlan& plan) {
  for (const PlannedEntry& planned : plan.entries) {
    if (planned.outcome == TargetOutcome::TOO_LONG)
      reportTooLong(planned.name);
    else if (planned.opens())
      openTarget(planned.target.c_str());
  }
}

bool navigateEntry(const PatternEntry& entry, const char* text, size_t length) {
  try {
    NavigationPlan plan;
    plan.entries.push_back(planEntry(entry, text, length));
    openPlan(plan);
    return plan.entries[0].matched();
  } catch (...) {
    return false;  // out of memory before anything was planned: as buildTarget, no match
  }
}

bool navigateEntry(const PatternEntry& entry, const char* text) {
  return navigateEntry(entry, text, text ? std::strlen(text) : 0);
}
