// fuzz_url.cpp - urlEncode and urlDecode over any bytes.
//
// Properties: decoding never makes a text longer and keeps an empty text as it is; the
// settings encoding writes only A-Z, a-z, 0-9, "-", "." "_" and well-formed "%XX" escapes, and
// decoding it gives back the text exactly (any text without a zero byte); the navigation
// encoding leaves no space, control byte or byte above 0x7F and only well-formed escapes of
// "%"; any flag word and form value is handled without a fault, and an unknown form never
// makes the text longer.
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "base/UrlEncode.h"

namespace {

bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool isSettingsByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

// Every '%' starts "%XX" with upper-case hexadecimal digits.
bool escapesWellFormed(const char* s) {
  for (; *s; ++s) {
    if (*s != '%') continue;
    if (!isUpperHex(s[1]) || !isUpperHex(s[2])) return false;
    s += 2;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::resetStub();
  // The texts these routines see are zero-terminated: the input up to its first zero byte.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string text(bytes.c_str());

  {  // Decoding never grows; "" stays "".
    String s(text.c_str());
    urlDecode(s);
    FUZZ_CHECK(s.value() != nullptr);
    FUZZ_CHECK(std::strlen(s.value()) <= text.size());
  }
  {  // Settings encoding, then decoding: the identity.
    String s(text.c_str());
    urlEncode(s, false, URLENC_SETTINGS_FLAGS, URLENC_PERCENT);
    FUZZ_CHECK(s.value() != nullptr);
    for (const char* p = s.value(); *p; ++p) FUZZ_CHECK(isSettingsByte(*p) || *p == '%');
    FUZZ_CHECK(escapesWellFormed(s.value()));
    urlDecode(s);
    FUZZ_CHECK(text == s.value());
  }
  {  // The navigation encoding.
    String s(text.c_str());
    urlEncode(s, true, URLENC_NAVIGATION_FLAGS, URLENC_PERCENT);
    FUZZ_CHECK(s.value() != nullptr);
    for (const char* p = s.value(); *p; ++p) {
      unsigned char c = static_cast<unsigned char>(*p);
      FUZZ_CHECK(c > 0x20 && c < 0x80);
    }
    FUZZ_CHECK(escapesWellFormed(s.value()));
  }
  if (size >= 2) {  // Any flags and form: no fault; unknown forms only drop bytes.
    const int flags = data[0];
    const int form = data[1] % 5;
    const std::string rest(bytes.c_str() + (bytes.size() > 2 && bytes[0] && bytes[1] ? 2 : 0));
    String s(rest.c_str());
    urlEncode(s, (flags & 1) != 0, flags, form);
    if (form > URLENC_HTML_HEX && s.value()) {
      // A '+' for a space is the only byte an unknown form adds.
      FUZZ_CHECK(std::strlen(s.value()) <= rest.size());
    }
  }
  fuzz::expectNoReport();
  return 0;
}
