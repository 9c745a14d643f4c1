// Utf.h - the host's one conversion between UTF-8 and UTF-16 (the W functions' texts).
#pragma once

#include <string>

namespace refhost {

// UTF-8 text as UTF-16; ill-formed bytes become U+FFFD (MultiByteToWideChar's rule).
std::wstring utf8ToUtf16(const std::string& text);

// UTF-16 text (count units, or up to the first 0 when count is negative) as UTF-8; unpaired
// surrogates become U+FFFD. Null gives "".
std::string utf16ToUtf8(const wchar_t* text, int count = -1);

// Text in the ANSI code page (a path from argv or an A function) as UTF-8, for showing it;
// the text itself when it does not convert.
std::string ansiAsUtf8(const std::string& text);

}  // namespace refhost
