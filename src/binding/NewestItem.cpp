// NewestItem.cpp - the newest history item through the host's TolvoApi, and the hotkey's
// navigation of it: read, plan, open.
#include "binding/NewestItem.h"

#include <new>

#include "base/ByteScan.h"
#include "binding/Launcher.h"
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
  // The plan holds copies of the targets: the shell may pump messages while it opens one, and
  // a settings commit arriving then changes nothing of what this press opens.
  openPlan(planNavigation(liveSettings, defaultEntry, text.value(), text.length()));
}
