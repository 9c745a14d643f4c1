// Preview.cpp - the pattern editor's preview, computed with the navigation engine's own steps.
//
// Nothing is cached: every call compiles and matches again, so the preview follows both the
// fields and the clipboard.
#include "page/Preview.h"

#include "binding/NewestItem.h"
#include "engine/Navigation.h"
#include "engine/Regex.h"

const char PREVIEW_INVALID_REGEXP[] = "Invalid regexp";
const char PREVIEW_NO_MATCH[] = "Clipboard does not match regexp";
const char PREVIEW_EMPTY_HISTORY[] = "Clipboard history is empty";
const char PREVIEW_TOO_LONG[] = "Target too long to open";

String previewText(const PatternEntry& entry, bool hasItem, const char* newestItem) {
  String target;
  if (entry.match.isEmpty()) return String("");
  if (!hasItem) {
    // The expression is compiled before any text is looked at, so an empty text tells
    // whether it compiles; only then does the missing item matter.
    if (buildTarget(entry, "", target) == TargetOutcome::INVALID_EXPRESSION)
      return String(PREVIEW_INVALID_REGEXP);
    return String(PREVIEW_EMPTY_HISTORY);
  }
  String text(newestItem ? newestItem : "");
  trimText(text);
  switch (buildTarget(entry, text.value() ? text.value() : "", target)) {
    case TargetOutcome::INVALID_EXPRESSION:
      return String(PREVIEW_INVALID_REGEXP);
    case TargetOutcome::NO_MATCH:
      return String(PREVIEW_NO_MATCH);
    case TargetOutcome::TOO_LONG:
      return String(PREVIEW_TOO_LONG);
    case TargetOutcome::TARGET:
      break;
  }
  return target.value() ? target : String("");
}

String previewOfNewestItem(const PatternEntry& entry) {
  String text;
  bool hasItem = getNewestItemText(text);
  return previewText(entry, hasItem, text.value());
}

String saveInvalidQuestion(const PatternEntry& entry) {
  if (compilePattern(entry.match.value(), entry.icase).ok()) return String("");
  std::string reason = compileError(entry.match.value(), entry.icase);
  if (entry.match.isEmpty()) reason = "it is empty";
  if (reason.empty()) reason = "library error";  // refused by the engine, not by the library
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
  return String(("The expression does not compile: " + reason + ". Save it anyway?").c_str());
}
