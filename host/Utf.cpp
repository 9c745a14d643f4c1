// Utf.cpp - UTF-8 to UTF-16 through MultiByteToWideChar, and back by the encoding's rules.
#include "host/Utf.h"

#include <cwchar>

#include "host/HostWindows.h"

namespace refhost {

// The first conversion call measures, the second fills. The length is passed explicitly, so zeros
// inside the text survive and no terminator is counted.
std::wstring utf8ToUtf16(const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring out(size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), &out[0], n);
  return out;
}

std::string utf16ToUtf8(const wchar_t* text, int count) {
  std::string out;
  if (!text) return out;
  size_t n = count < 0 ? wcslen(text) : size_t(count);
  for (size_t i = 0; i < n; ++i) {
    unsigned c = static_cast<unsigned short>(text[i]);
    // A high surrogate joins the low one after it, if that lies within count: D83D DE00 gives
    // 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra ++i skips the low half.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
      unsigned low = static_cast<unsigned short>(text[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;  // an unpaired surrogate
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Goes through UTF-16, as Windows has no direct conversion between two code pages.
std::string ansiAsUtf8(const std::string& text) {
  if (text.empty()) return text;
  int units = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
  if (units <= 0) return text;
  std::wstring wide(size_t(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), &wide[0], units);
  // Passing units instead of relying on the terminator keeps text after an embedded zero.
  return utf16ToUtf8(wide.c_str(), units);
}

}  // namespace refhost
