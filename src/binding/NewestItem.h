// NewestItem.h - the newest clipboard-history item: reading it from the host, and the hotkey's
// navigation of it through the live list.
#pragma once

#include <cstddef>
#include <string>

#include "base/String.h"

// Reads the newest clipboard-history item through g_tolvo into text, trimmed, and its length
// in bytes into *length when given. False (text untouched) when the history is empty or the
// host does not answer; a null item is "". The host's text is read once and copied once.
bool getNewestItemText(String& text, size_t* length = nullptr);

// The newest item's trimmed bytes for one trigger (the popup's walk, the hotkey's), read as
// getNewestItemText reads them. The copy goes into a block that is kept from one trigger to the
// next: a fresh block for a 16 MB item costs more than the copy itself (every page's first
// write; about 11 ms under Wine), every time. A trigger that starts while another still reads
// its text (the shell may pump messages while it opens a target) gets a block of its own. The
// kept block holds at most twice the newest item plus 1 MB, and goes when the plug-in does.
class NewestItemText {
 public:
  NewestItemText() = default;
  NewestItemText(const NewestItemText&) = delete;
  NewestItemText& operator=(const NewestItemText&) = delete;
  ~NewestItemText();

  // False when the history is empty or the host does not answer (value() is then "").
  bool read();
  // NUL-terminated; never null. Unchanged until this object goes.
  const char* value() const { return text; }
  size_t length() const { return size; }

 private:
  std::string own;         // used when the kept block is taken
  bool holdsKept = false;  // text lies in the kept block
  const char* text = "";
  size_t size = 0;
};

// The hotkey action: navigates the newest history item through liveSettings.entries, first
// match only unless navigateAll is set, and with defaultEntry when nothing matched and
// navigateToDefault is set. An empty history does nothing at all.
void navigateNewestItem();
