// UrlEncode.h - percent and HTML escapes of a String, in place, and percent decoding.
//
// The flags say which bytes pass unchanged; later rules override earlier ones and
// URLENC_KEEP_SLASH overrides all. Whatever the flags, the percent form always escapes '%' and
// the HTML forms always escape '&'. Settings encoded with URLENC_SETTINGS_FLAGS decode back
// exactly.
#pragma once

#include "base/String.h"

enum {
  URLENC_KEEP_DEFAULT = 0x01,
  URLENC_KEEP_ALNUM = 0x02,
  URLENC_KEEP_SLASH = 0x04,
  URLENC_KEEP_SCHEME = 0x08,
  URLENC_KEEP_HIGH = 0x10,
  URLENC_KEEP_PRINTABLE = 0x20,
  URLENC_ESCAPE_SPACE = 0x40,
  URLENC_ESCAPE_MARKUP = 0x80,
};

enum {
  URLENC_PERCENT = 0,
  URLENC_HTML_DEC = 1,
  URLENC_HTML_HEX = 2,
};

// The two calls the system makes.
constexpr int URLENC_NAVIGATION_FLAGS = 110;  // ALNUM + SLASH + SCHEME + PRINTABLE + ESCAPE_SPACE
constexpr int URLENC_SETTINGS_FLAGS = URLENC_KEEP_ALNUM;

// Rewrites text; an empty text (null or "") is left as it is. A byte to be escaped with an
// unknown form is dropped.
void urlEncode(String& text, bool plusForSpace, int flags, int form);
// Undoes the percent form; never makes the text longer.
void urlDecode(String& text);
