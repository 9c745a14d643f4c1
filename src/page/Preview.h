// Preview.h - what the pattern editor's preview field shows for an entry.
//
// The preview is the complete target that navigating the newest clipboard-history text with
// the entry would hand to the launcher, or the reason it would open nothing. It runs the very
// steps navigation runs (buildTarget), so what the editor shows is what gets opened.
#pragma once

#include "base/String.h"
#include "engine/Patterns.h"

extern const char PREVIEW_INVALID_REGEXP[];  // "Invalid regexp"
extern const char PREVIEW_NO_MATCH[];        // "Clipboard does not match regexp"
extern const char PREVIEW_EMPTY_HISTORY[];   // "Clipboard history is empty"
extern const char PREVIEW_TOO_LONG[];        // "Target too long to open"

// The preview of entry against the newest item: "" while the expression is empty (a new entry
// before anything is typed: there is nothing to preview yet). hasItem false means the history is
// empty (or the host does not answer), so navigation would open nothing: the text is then
// PREVIEW_EMPTY_HISTORY, unless the expression does not compile, which is reported first as
// PREVIEW_INVALID_REGEXP. With an item, newestItem (null counts as "") is trimmed as navigation
// trims it; the result is PREVIEW_INVALID_REGEXP, PREVIEW_NO_MATCH, PREVIEW_TOO_LONG (a target
// that navigation would not open, whose building stopped at the limit) or the finished target
// (an empty target gives an empty text). Never throws.
String previewText(const PatternEntry& entry, bool hasItem, const char* newestItem);

// previewText against the host's newest history item, read through g_tolvo as navigation reads
// it (getNewestItemText).
String previewOfNewestItem(const PatternEntry& entry);

// What OK asks before it stores an entry whose expression does not compile (it would never
// match): "The expression does not compile: REASON. Save it anyway?", REASON in the library's
// words; "" when the expression compiles.
String saveInvalidQuestion(const PatternEntry& entry);
