// NewestItem.cpp - the newest history item through the host's TolvoApi, and the hotkey's walk
// over the live list.
#include "binding/NewestItem.h"

#include <memory>
#include <new>
#include <vector>

#include "base/ByteScan.h"
#include "engine/Navigation.h"
#include "engine/Patterns.h"
#include "sdk/HostApi.h"

namespace {

// The newest item's bytes in the host's memory, trimmed: measured once, not copied. False when
// the history is empty or the host does not answer; a null item is "".
bool newestItemSpan(const char** begin, const char** end) {
  TolvoApi tolvo(g_tolvo);
  if (tolvo.getHistoryCount() <= 0) return false;
  const char* item = tolvo.getHistoryItemText(0);
  if (item == nullptr) item = "";
  *begin = item;
  *end = item + textLength(item);
  trimSpan(*begin, *end);
  return true;
}

// The block kept from one trigger to the next, and whether a trigger reads it now.
struct KeptBlock {
  std::string bytes;
  bool taken = false;
};

KeptBlock& keptBlock() {
  static KeptBlock block;
  return block;
}

}  // namespace

bool getNewestItemText(String& text, size_t* length) {
  const char* begin = nullptr;
  const char* end = nullptr;
  if (!newestItemSpan(&begin, &end)) return false;
  // Trimmed on the host's bytes, so that only the kept part is copied, and only once.
  text.setBytes(begin, int(end - begin));
  if (length) *length = text.value() ? size_t(end - begin) : 0;
  return true;
}

NewestItemText::~NewestItemText() {
  if (holdsKept) keptBlock().taken = false;
}

bool NewestItemText::read() {
  const char* begin = nullptr;
  const char* end = nullptr;
  text = "";
  size = 0;
  if (!newestItemSpan(&begin, &end)) return false;
  const size_t n = size_t(end - begin);
  KeptBlock& kept = keptBlock();
  if (!holdsKept && !kept.taken) {
    kept.taken = true;
    holdsKept = true;
  }
  std::string& into = holdsKept ? kept.bytes : own;
  try {
    // A block much larger than this item is given back rather than kept.
    if (into.capacity() > 2 * n + (size_t(1) << 20)) std::string().swap(into);
    into.assign(begin, n);
    text = into.c_str();
    size = n;
  } catch (const std::bad_alloc&) {
    // No memory for the copy: the item reads as "", as a String that could not be set.
    into.clear();
  }
  return true;
}

void navigateNewestItem() {
  NewestItemText text;
  if (!text.read()) return;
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

    // text is not changed during the walk (a trigger that starts inside it reads a block of
    // its own), so every entry's match may refer to it.
    int matched = 0;
    for (const auto& entry : entries) {
      if (navigateEntry(*entry, text.value(), text.length())) {
        ++matched;
        if (!all) break;
      }
    }
    if (matched == 0 && useDefault) navigateEntry(fallback, text.value(), text.length());
  } catch (...) {
    // Out of memory while copying the list: nothing more is opened.
  }
}
