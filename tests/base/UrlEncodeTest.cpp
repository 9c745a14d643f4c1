// UrlEncodeTest.cpp - urlEncode's rules and forms, urlDecode, and the two calls the system makes.
#include "base/UrlEncode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Runs urlEncode and urlDecode over tables of worked examples, then over the byte values 1 to 255.
// Both functions change a String in place, so encoded and decoded wrap them and hand back a
// std::string for comparison. The tests over all byte values work out the expected text by rules
// of their own instead of from the flags, and the settings test also sends the encoder's output
// back through the decoder.
constexpr int FORM_UNKNOWN = 3;

std::string encoded(const char* text, bool plusForSpace, int flags, int form) {
  String s(text);
  urlEncode(s, plusForSpace, flags, form);
  // Null becomes a visible text, since a std::string must not be built from a null pointer; this
  // also keeps null and empty results apart.
  return s.value() ? s.value() : "(null)";
}

std::string decoded(const char* text) {
  String s(text);
  urlDecode(s);
  return s.value() ? s.value() : "(null)";
}

TEST(UrlEncodeTest, Cases) {
  struct Case {
    const char* input;
    bool plusForSpace;
    int flags;
    int form;
    const char* expected;
  };
  const int nav = URLENC_NAVIGATION_FLAGS;
  const int set = URLENC_SETTINGS_FLAGS;
  const Case cases[] = {
      // The navigation call.
      {"hello world", true, nav, URLENC_PERCENT, "hello+world"},
      {"50% off", true, nav, URLENC_PERCENT, "50%25+off"},
      {"HTTPS://host/a b", true, nav, URLENC_PERCENT, "https://host/a+b"},
      {"hTtP://Host/Path", true, nav, URLENC_PERCENT, "http://Host/Path"},
      {"xhttp://a", true, nav, URLENC_PERCENT, "xhttp://a"},
      {"http:/", true, nav, URLENC_PERCENT, "http:/"},
      {"\xC3\xBC"
       "ber",
       true, nav, URLENC_PERCENT, "%C3%BCber"},
      {"a\tb\x7F", true, nav, URLENC_PERCENT, "a%09b\x7F"},
      {"a\\b?c=d&e#f", true, nav, URLENC_PERCENT, "a\\b?c=d&e#f"},
      {"mailto:x@y.z?subject=a b", true, nav, URLENC_PERCENT, "mailto:x@y.z?subject=a+b"},
      // The settings call: the scheme rule is not used, every other byte is escaped.
      {"My Search", false, set, URLENC_PERCENT, "My%20Search"},
      {"http://x/?q=\\1", false, set, URLENC_PERCENT, "http%3A%2F%2Fx%2F%3Fq%3D%5C1"},
      {"a-b.c_d~", false, set, URLENC_PERCENT, "a-b.c_d%7E"},
      {"\xE2\x82\xAC", false, set, URLENC_PERCENT, "%E2%82%AC"},
      // HTML forms.
      {"a&b", false, 0, URLENC_HTML_DEC, "&#97;&#38;&#98;"},
      {"a<b", false, URLENC_KEEP_ALNUM | URLENC_ESCAPE_MARKUP, URLENC_HTML_DEC, "a&#60;b"},
      {"&", false, URLENC_KEEP_ALNUM | URLENC_ESCAPE_MARKUP, URLENC_HTML_DEC, "&#38;"},
      {"\x05\xC8", false, 0, URLENC_HTML_DEC, "&#05;&#200;"},
      {"&", false, URLENC_KEEP_DEFAULT, URLENC_HTML_HEX, "&#x26;"},
      {"a&b%", false, URLENC_KEEP_DEFAULT, URLENC_HTML_HEX, "a&#x26;b%"},
      {"x y", true, 0, URLENC_HTML_HEX, "&#x78;+&#x79;"},
      // Flag order: later rules win, KEEP_SLASH last of all.
      {"a%/b", false, URLENC_KEEP_DEFAULT | URLENC_KEEP_SLASH, URLENC_PERCENT, "a%25/b"},
      {"/ /", false, URLENC_KEEP_PRINTABLE | URLENC_KEEP_SLASH | URLENC_ESCAPE_SPACE,
       URLENC_PERCENT, "/%20/"},
      {"<a b>", false, URLENC_KEEP_DEFAULT | URLENC_ESCAPE_MARKUP, URLENC_PERCENT, "%3Ca b%3E"},
      {"\xFF"
       "a",
       false, URLENC_KEEP_HIGH, URLENC_PERCENT, "\xFF%61"},
      {"/", false, URLENC_ESCAPE_SPACE | URLENC_KEEP_SLASH, URLENC_PERCENT, "/"},
      {" ", false, URLENC_KEEP_DEFAULT | URLENC_ESCAPE_SPACE, URLENC_PERCENT, "%20"},
      // An unknown form drops what it would escape; a fully dropped text stays non-null.
      {"abc", false, 0, FORM_UNKNOWN, ""},
      {"a b", false, URLENC_KEEP_ALNUM, FORM_UNKNOWN, "ab"},
      {"a b", true, URLENC_KEEP_ALNUM, FORM_UNKNOWN, "a+b"},
      // Empty texts are left as they are.
      {"", true, nav, URLENC_PERCENT, ""},
      {nullptr, true, nav, URLENC_PERCENT, "(null)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encoded(c.input, c.plusForSpace, c.flags, c.form), c.expected)
        << "input '" << (c.input ? c.input : "(null)") << "' flags " << c.flags << " form "
        << c.form;
  }
}

std::string percent(int b) {
  // Room for the percent sign, two hex digits and the terminator, which is enough for b from 0 to
  // 255; 200 gives "%C8".
  char buf[4];
  std::snprintf(buf, sizeof buf, "%%%02X", b);
  return buf;
}

// Every byte value through the navigation call (plus for space, flags 110, percent form).
TEST(UrlEncodeTest, NavigationCallOverEveryByte) {
  // Starts at 1 because a zero byte would end the text.
  for (int b = 1; b < 256; b++) {
    const char text[] = {'a', static_cast<char>(b), 0};
    std::string expected = "a";
    if (b == ' ') {
      expected += "+";
    } else if (b == '%') {
      // Has to come before the range test, as '%' is 0x25 and lies between 0x21 and 0x7F, where
      // bytes are kept.
      expected += "%25";
    } else if (b >= 0x21 && b <= 0x7F) {
      expected += static_cast<char>(b);
    } else {
      // Left over are the control bytes below 0x20 and everything from 0x80 up.
      expected += percent(b);
    }
    EXPECT_EQ(encoded(text, true, URLENC_NAVIGATION_FLAGS, URLENC_PERCENT), expected)
        << "byte " << b;
  }
}

// Every byte value through the settings call, and back through the decoder.
TEST(UrlEncodeTest, SettingsCallOverEveryByteRoundTrips) {
  std::string all;
  for (int b = 1; b < 256; b++) {
    const char text[] = {static_cast<char>(b), 0};
    // Keeps 62 letters and digits plus three marks, 65 of the 255 values; the other 190 become
    // escapes of three bytes.
    bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                b == '-' || b == '.' || b == '_';
    std::string expected = keep ? std::string(1, static_cast<char>(b)) : percent(b);
    String s(text);
    urlEncode(s, false, URLENC_SETTINGS_FLAGS, URLENC_PERCENT);
    EXPECT_EQ(s.value(), expected) << "byte " << b;
    // Decodes the same String that was just encoded, so the original single byte has to come back.
    urlDecode(s);
    EXPECT_EQ(s.value(), std::string(text)) << "byte " << b;
    all += static_cast<char>(b);
  }
  // All 255 bytes in one text, so that escapes stand next to each other and next to kept bytes. By
  // the rule above the encoded form is 65 + 190 * 3 = 635 bytes long.
  String s(all.c_str());
  urlEncode(s, false, URLENC_SETTINGS_FLAGS, URLENC_PERCENT);
  urlDecode(s);
  EXPECT_EQ(s.value(), all);
}

TEST(UrlDecodeTest, Cases) {
  struct Case {
    const char* input;
    const char* expected;
  };
  // "%%" gives one '%' and the result is not scanned again: "%%41" ends as "%41", not "A", while
  // "%%%41" is a pair followed by an escape and gives "%A". Incomplete or non-hex escapes stay as
  // they are. "%00" decodes to a terminator, which cuts "x%00y" to "x". A '+' is not turned back
  // into a space, so encoding with plus for space is not undone here.
  const Case cases[] = {
      {"%41%62", "Ab"}, {"%e9", "\xE9"}, {"100%", "100%"}, {"%%41", "%41"}, {"a%%", "a%"},
      {"%zz", "%zz"},   {"%4G", "%4G"},  {"%4", "%4"},     {"x%00y", "x"},  {"a+b", "a+b"},
      {"%2B%2b", "++"}, {"%%%41", "%A"}, {"%", "%"},       {"", ""},        {nullptr, "(null)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decoded(c.input), c.expected) << (c.input ? c.input : "(null)");
  }
}

}  // namespace
