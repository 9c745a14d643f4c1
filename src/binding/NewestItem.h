// NewestItem.h - the newest clipboard-history item: reading it from the host, and the hotkey's
// navigation of it through the live list.
#pragma once

#include <cstddef>

#include "base/String.h"

// Reads the newest clipboard-history item through g_tolvo into text, trimmed, and its length
// in bytes into *length when given. False (text untouched) when the history is empty or the
// host does not answer; a null item is "". The host's text is read once and copied once.
bool getNewestItemText(String& text, size_t* length = nullptr);

// The hotkey action: navigates the newest history item through liveSettings.entries, first
// match only unless navigateAll is set, and with defaultEntry when nothing matched and
// navigateToDefault is set. An empty history does nothing at all.
void navigateNewestItem();
