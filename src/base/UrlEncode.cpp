// UrlEncode.cpp - percent and HTML numeric escapes of a String, and percent decoding.
//
// The encoder decides per byte, rule after rule, whether the byte passes or is escaped; the last
// rule that applies wins. Two rules depend on the form rather than the flags: the HTML forms
// always escape '&' and the percent form always escapes '%', so an escape can never be misread
// as text. The decoder leaves anything that is not a valid escape as it stands.
#include "base/UrlEncode.h"

#include <cstring>
#include <string>

#include "base/Format.h"
#include "base/Hex.h"
#include "base/StdString.h"

namespace {

bool isAsciiAlnum(unsigned c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool passes(unsigned c, int flags, int form) {
  bool pass = (flags & URLENC_KEEP_DEFAULT) != 0;
  if ((flags & URLENC_KEEP_ALNUM) && c < 0x80 &&
      (isAsciiAlnum(c) || c == '_' || c == '-' || c == '.'))
    pass = true;
  if ((flags & URLENC_KEEP_HIGH) && c >= 0x80) pass = true;
  if ((flags & URLENC_KEEP_PRINTABLE) && c >= 0x20 && c <= 0x7F) pass = true;
  if ((flags & URLENC_ESCAPE_SPACE) && c == ' ') pass = false;
  if ((flags & URLENC_ESCAPE_MARKUP) && (c == '<' || c == '>' || c == '&')) pass = false;
  if ((form == URLENC_HTML_DEC || form == URLENC_HTML_HEX) && c == '&') pass = false;
  if (form == URLENC_PERCENT && c == '%') pass = false;
  if ((flags & URLENC_KEEP_SLASH) && c == '/') pass = true;
  return pass;
}

const char* escapeFormat(int form) {
  switch (form) {
    case URLENC_PERCENT:
      return "%%%02X";
    case URLENC_HTML_DEC:
      return "&#%02d;";
    case URLENC_HTML_HEX:
      return "&#x%02X;";
    default:
      return nullptr;  // unknown form: escaped bytes are dropped
  }
}

}  // namespace

void urlEncode(String& text, bool plusForSpace, int flags, int form) {
  if (text.isEmpty()) return;
  // The rules decide per byte value, so they are asked once per value, not once per byte:
  // a 16 MB clipboard goes through here on every trigger.
  enum Action : unsigned char { PASS, PLUS, ESCAPE, DROP };
  const char* format = escapeFormat(form);
  Action action[256];
  for (unsigned c = 0; c < 256; ++c) {
    if (passes(c, flags, form))
      action[c] = PASS;
    else if (plusForSpace && c == ' ')
      action[c] = PLUS;
    else
      action[c] = format ? ESCAPE : DROP;
  }
  const char* p = text.value();
  const char* const end = p + std::strlen(p);
  std::string out;
  out.reserve(size_t(end - p) + size_t(end - p) / 8 + 16);

  if (flags & URLENC_KEEP_SCHEME) {
    if (stringStartsWithNoCase(p, "http://") == 0) {
      out += "http://";
      p += 7;
    } else if (stringStartsWithNoCase(p, "https://") == 0) {
      out += "https://";
      p += 8;
    }
  }

  static const char HEX[] = "0123456789ABCDEF";
  while (p < end) {
    const char* run = p;
    while (p < end && action[static_cast<unsigned char>(*p)] == PASS) ++p;
    out.append(run, size_t(p - run));  // a run of passing bytes in one piece
    if (p == end) break;
    unsigned c = static_cast<unsigned char>(*p++);
    if (action[c] == PLUS) {
      out += '+';
    } else if (action[c] == ESCAPE) {
      if (form == URLENC_PERCENT) {  // "%%%02X"
        const char escape[3] = {'%', HEX[c >> 4], HEX[c & 15]};
        out.append(escape, 3);
      } else {
        char escape[16];
        formatBoundedArgs(escape, sizeof escape, format, c);
        out += escape;
      }
    }
  }
  // out is a block of its own, so the text's old value may be released now.
  text.set(out.c_str());
}

void urlDecode(String& text) {
  if (text.isEmpty()) return;
  const String source(text);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(source.value());
  std::string out;
  out.reserve(static_cast<size_t>(source.length()) + 1);
  while (*p) {
    if (*p != '%') {
      out += static_cast<char>(*p++);
      continue;
    }
    if (!p[1]) {
      out += '%';
      break;
    }
    if (p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    int high = hexDigitValue(p[1]);
    int low = high >= 0 && p[2] ? hexDigitValue(p[2]) : -1;
    if (high >= 0 && low >= 0) {
      out += static_cast<char>(high * 16 + low);
      p += 3;
    } else {
      out += '%';
      p++;
    }
  }
  text.set(out.c_str());  // a decoded zero byte ends the text there
}
