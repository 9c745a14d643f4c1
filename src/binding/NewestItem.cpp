// NewestItem.cpp - the newest history item through the host's TolvoApi, and the hotkey's walk
// over the live list.
#include "binding/NewestItem.h"

#include <cstring>
#include <memory>
#include <vector>

#include "engine/Navigation.h"
#include "engine/Patterns.h"
#include "sdk/HostApi.h"

bool getNewestItemText(String& text, size_t* length) {
  TolvoApi tolvo(g_tolvo);
  if (tolvo.getHistoryCount() <= 0) return false;
  const char* item = tolvo.getHistoryItemText(0);
  if (item == nullptr) item = "";
  // Trimmed on the host's bytes, so that only the kept part is copied, and only once.
  const char* begin = item;
  const char* end = item + std::strlen(item);
  trimSpan(begin, end);
  text.setBytes(begin, int(end - begin));
  if (length) *length = text.value() ? size_t(end - begin) : 0;
  return true;
}

void navigateNewestItem() {
  String text;
  size_t length = 0;
  if (!getNewestItemText(text, &length)) return;
  try {
    // The walk uses copies: the shell may pump messages while it opens a target, and a
    // settings commit arriving then must not delete an entry that is still being read.
    std::vector<std::unique_ptr<PatternEntry>> entries;
    entries.reserve(size_t(liveSettings.count()));
    for (int i = 0; i < liveSettings.count(); ++i)
      entries.push_back(std::make_unique<PatternEntry>(*liveSettings.entry(i)));
    const bool all = liveSettings.navigateAll != 0;
    const bool useDefault = liveSettings.navigateToDefault != 0;
    PatternEntry fallback(defaultEntry);

    // text is not changed during the walk, so every entry's match may refer to it.
    const char* value = text.value() ? text.value() : "";
    int matched = 0;
    for (const auto& entry : entries) {
      if (navigateEntry(*entry, value, length)) {
        ++matched;
        if (!all) break;
      }
    }
    if (matched == 0 && useDefault) navigateEntry(fallback, value, length);
  } catch (...) {
    // Out of memory while copying the list: nothing more is opened.
  }
}
