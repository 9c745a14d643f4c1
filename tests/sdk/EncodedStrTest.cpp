// EncodedStrTest.cpp - EncodedStr against a scripted 'u-16' TextConverterService: round trips,
// the missing converter, the converter's failures and the release of the converter.
//
// FakeUtf16Converter answers like the reference host's converter: sizes of UTF-16 texts in
// 16-bit units with the terminator, sizes it reports and writes in bytes with the terminator.
// It converts by hand, so the tests need no platform text functions.
#include "sdk/EncodedStr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../framework/FakeServiceManager.h"
#include "os/os.h"
#include "os/os_posix.h"

namespace {

// The lead byte alone decides how many continuation bytes follow, and malformed input is not
// rejected, so the helper is meant for well-formed text. For the euro sign E2 82 AC, extra is 2
// and cp starts as 0xE2 & 0x0F = 2, then becomes 0x82 and finally 0x20AC, which is one unit.
std::u16string utf8ToUtf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    // The bound on i + k keeps a sequence cut off at the end of the string from being read past
    // it.
    for (int k = 1; k <= extra && i + size_t(k) < s.size(); k++)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
    i += size_t(extra) + 1;
    // Code points above the 16-bit range become two units. U+1F600 less 0x10000 is 0xF600; its
    // upper bits give 0x3D, so D83D, and its lower ten bits give 0x200, so DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  }
  return out;
}

// The reverse of utf8ToUtf16; the fake uses the two for opposite directions, and the round-trip
// test relies on them agreeing.
std::string utf16ToUtf8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); i++) {
    uint32_t cp = s[i];
    // A high surrogate takes the next unit with it, and ++i keeps the loop from visiting that unit
    // again. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A high surrogate that is the last
    // unit has no partner and is encoded alone as three bytes.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size())
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// A test scripts this converter through forced and unhandled before it converts. Both are looked
// up ahead of the real conversion, and unhandled wins when a code is in both.
class FakeUtf16Converter : public DispatchInterface {
 public:
  std::map<int, int> forced;  // code -> answer given instead of converting
  std::set<int> unhandled;    // codes dispatch answers 0 for
  std::vector<int> codes;     // every code received

  int dispatch(int code, void* result, void** params, int count) override {
    codes.push_back(code);
    // Leaves result unwritten, unlike a forced 0, which is a handled call with an answer. The
    // failure tests tell these two apart.
    if (unhandled.count(code)) return 0;
    auto f = forced.find(code);
    // A forced answer returns before any output is written, so a forced conversion code leaves the
    // caller's buffer as it was.
    if (f != forced.end()) {
      dispatchResult(result, f->second);
      return 1;
    }
    uint32_t encoding = dispatchArg<uint32_t>(params, count, 0);
    bool mine = encoding == EncodedStr::ENCODING_UTF16;
    int answer = 0;
    switch (code) {
      case TEXT_CONVERTER_CAN_CONVERT:
        answer = mine;
        break;
      case TEXT_CONVERTER_TO_UTF8_SIZE:
      case TEXT_CONVERTER_TO_UTF8: {
        const char16_t* text = dispatchArg<const char16_t*>(params, count, 1);
        int units = dispatchArg<int>(params, count, 2);
        // A foreign encoding, a null text or a count of 0 or less still counts as handled and
        // answers 0.
        if (!mine || !text || units <= 0) break;
        std::u16string wide(text, size_t(units));
        // The unit count includes the terminator, so the text is cut at the first null unit.
        // Without one, find gives npos and substr keeps the whole text. The 5 units of "abcd" with
        // its terminator become 4 characters and the answer 5.
        std::string narrow = utf16ToUtf8(wide.substr(0, wide.find(u'\0')));
        answer = int(narrow.size()) + 1;
        if (code == TEXT_CONVERTER_TO_UTF8) {
          char* out = dispatchArg<char*>(params, count, 3);
          // Returns before dispatchResult, so result is not written here and nothing is copied.
          if (dispatchArg<int>(params, count, 4) < answer) return 1;  // too small: 0
          std::memcpy(out, narrow.c_str(), size_t(answer));
        }
        break;
      }
      case TEXT_CONVERTER_FROM_UTF8_SIZE:
      case TEXT_CONVERTER_FROM_UTF8: {
        const char* text = dispatchArg<const char*>(params, count, 1);
        int bytes = dispatchArg<int>(params, count, 2);
        if (!mine || !text || bytes <= 0) break;
        // The byte count includes the terminator, which is dropped here and added again in the
        // answer: "abc" arrives as 4 bytes and needs (3 + 1) * 2 = 8.
        std::u16string wide = utf8ToUtf16(std::string(text, size_t(bytes - 1)));
        answer = int((wide.size() + 1) * 2);
        if (code == TEXT_CONVERTER_FROM_UTF8) {
          char* out = dispatchArg<char*>(params, count, 3);
          if (dispatchArg<int>(params, count, 4) < answer) return 1;
          // c_str() ends with a null unit, so copying answer bytes takes the terminator along and
          // stays inside the string.
          std::memcpy(out, wide.c_str(), size_t(answer));
        }
        break;
      }
      default:
        return 0;
    }
    dispatchResult(result, answer);
    return 1;
  }
};

constexpr uint32_t U16 = EncodedStr::ENCODING_UTF16;

class EncodedStrTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if !defined(_WIN32)
    os::stub::reset();
    os::stub::debuggerPresent() = true;  // an unexpected check is recorded, not fatal
#endif
    manager.addHostFactory(&factory);
  }
  void TearDown() override {
#if !defined(_WIN32)
    EXPECT_EQ(0, os::stub::debugBreaks()) << "no check may fail in a conversion";
    os::stub::reset();
#endif
  }

  // Every conversion that found the converter gives it back exactly once.
  void expectHeldAndReleased(int conversions) {
    EXPECT_EQ(conversions, manager.countCalls(ServiceManagerApi::HOLD_SERVICE));
    // Comparing the released pointers, not just their number, also catches a release of the wrong
    // object.
    std::vector<DispatchInterface*> released =
        manager.firstArgs(ServiceManagerApi::RELEASE_SERVICE);
    EXPECT_EQ(std::vector<DispatchInterface*>(size_t(conversions), &converter), released);
  }

  // Members are destroyed in reverse order, so installed goes before the manager it points to, and
  // the manager and factory go before the converter they refer to.
  FakeUtf16Converter converter;
  FakeHostFactory factory{TEXT_CONVERTER_SERVICE_TYPE, &converter};
  FakeServiceManager manager;
  ScopedServiceManager installed{&manager};
};

TEST_F(EncodedStrTest, EncodingCodes) {
  EXPECT_EQ(fourCC("u-16"), EncodedStr::ENCODING_UTF16);
  EXPECT_EQ(fourCC("utf8"), EncodedStr::ENCODING_UTF8);
  EXPECT_EQ(serviceTypeGuid(0x75746638), TEXT_CONVERTER_SERVICE_TYPE);
}

TEST_F(EncodedStrTest, RoundTripsThroughUtf16) {
  const char* cases[] = {
      "https://example.org/search?q=a+b&x=1",
      "Gr\xC3\xBC\xC3\x9F\x65 aus K\xC3\xB6ln",                         // Grüße aus Köln
      "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 \xE2\x82\xAC",  // Ελλάδα €
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",                           // 日本語
      "smile \xF0\x9F\x98\x80 ok",                                      // a surrogate pair
  };
  // Counts both directions, so the five texts end at 10 holds and 10 releases.
  int conversions = 0;
  for (const char* text : cases) {
    std::u16string expected = utf8ToUtf16(text);
    EncodedStr wide;
    int w = wide.convertFromUtf8(U16, String(text));
    conversions++;
    // Sizes from this direction are bytes with the terminator: the three Japanese characters give
    // (3 + 1) * 2 = 8, and the smile text, with 11 units, gives 24.
    EXPECT_EQ(int((expected.size() + 1) * 2), w) << text;
    EXPECT_EQ(w, wide.getSize());
    EXPECT_EQ(U16, wide.getEncoding());
    EXPECT_TRUE(wide.isOwned());
    ASSERT_NE(nullptr, wide.getBuffer());
    // The string is built up to the first null unit, so this also depends on the terminator having
    // been written.
    EXPECT_EQ(expected, std::u16string(static_cast<const char16_t*>(wide.getBuffer())));

    // Back the way a dialog hands its text over: units + 1, not owned.
    EncodedStr dialogText(U16, wide.getBuffer(), int(expected.size()) + 1, false);
    String back("stale");
    EXPECT_EQ(int(std::strlen(text)) + 1, dialogText.convertToUtf8(back)) << text;
    conversions++;
    EXPECT_STREQ(text, back.value());
  }
  expectHeldAndReleased(conversions);
}

TEST_F(EncodedStrTest, EmptySourceGivesANullBuffer) {
  for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
    EncodedStr wide;
    // Starting from a filled object shows that an empty source clears the old buffer and size too,
    // not just that a new object stays empty.
    wide.convertFromUtf8(U16, String("x"));  // an earlier owned buffer is released
    EXPECT_EQ(0, wide.convertFromUtf8(U16, String(empty)));
    EXPECT_EQ(nullptr, wide.getBuffer());
    EXPECT_EQ(0, wide.getSize());
    EXPECT_TRUE(wide.isOwned());
  }
  // Two passes with two conversions each: even an empty source obtains the converter and gives it
  // back.
  expectHeldAndReleased(4);
}

TEST_F(EncodedStrTest, NoConverterForTheEncoding) {
  struct Case {
    const char* what;
    bool converterPresent;
    uint32_t encoding;
  } cases[] = {
      {"no converter at all", false, U16},
      {"the converter refuses the encoding", true, fourCC("xxxx")},
  };
  for (const Case& c : cases) {
    // SetUp has already added the factory, so each case starts by emptying the list.
    manager.factories.clear();
    if (c.converterPresent) manager.addHostFactory(&factory);
    factory.returned.clear();

    EncodedStr encoded(c.encoding, nullptr, 0, false);
    EXPECT_EQ(-5, encoded.convertFromUtf8(c.encoding, String("text"))) << c.what;
    EXPECT_EQ(nullptr, encoded.getBuffer()) << c.what;
    EXPECT_EQ(0, encoded.getSize()) << c.what;

    char16_t text[] = u"text";
    EncodedStr wide(c.encoding, text, 5, false);
    String out("stale");
    // A missing converter sets out to null, while a null buffer, tested below, leaves it
    // untouched.
    EXPECT_EQ(-5, wide.convertToUtf8(out)) << c.what;
    EXPECT_EQ(nullptr, out.value()) << c.what;

    // A refusing converter goes back to its factory; nothing was held or released.
    EXPECT_EQ(c.converterPresent ? 2u : 0u, factory.returned.size()) << c.what;
  }
  expectHeldAndReleased(0);
}

TEST_F(EncodedStrTest, NullBufferConvertsToNothingAndLeavesOutAlone) {
  EncodedStr wide(U16, nullptr, 0, false);
  String out("kept");
  // The converter is still obtained and released, as the count of 1 below shows, although there is
  // nothing to convert.
  EXPECT_EQ(0, wide.convertToUtf8(out));
  EXPECT_STREQ("kept", out.value());
  expectHeldAndReleased(1);
}

TEST_F(EncodedStrTest, ConverterFailuresGiveNullResults) {
  // To UTF-8: the converter's size (2) or conversion (1) answer is scripted.
  struct ToCase {
    const char* what;
    int code;
    bool unhandled;
    int answer;
    int expected;
  } toCases[] = {
      {"size not handled", TEXT_CONVERTER_TO_UTF8_SIZE, true, 0, 0},
      {"size 0", TEXT_CONVERTER_TO_UTF8_SIZE, false, 0, 0},
      {"negative size", TEXT_CONVERTER_TO_UTF8_SIZE, false, -3, 0},
      {"conversion fails", TEXT_CONVERTER_TO_UTF8, false, -2, -2},
  };
  int conversions = 0;
  for (const ToCase& c : toCases) {
    // Scripts of the previous case have to go, or its failure would hit this one first.
    converter.forced.clear();
    converter.unhandled.clear();
    if (c.unhandled)
      converter.unhandled.insert(c.code);
    else
      converter.forced[c.code] = c.answer;
    char16_t text[] = u"abc";
    EncodedStr wide(U16, text, 4, false);
    String out("stale");
    EXPECT_EQ(c.expected, wide.convertToUtf8(out)) << c.what;
    conversions++;
    EXPECT_EQ(nullptr, out.value()) << c.what;
  }

  // From UTF-8: a size (4) or written size (3) of 0 or less leaves no buffer.
  struct FromCase {
    const char* what;
    int code;
    bool unhandled;
    int answer;
    int expected;
  } fromCases[] = {
      {"size not handled", TEXT_CONVERTER_FROM_UTF8_SIZE, true, 0, 0},
      {"negative size", TEXT_CONVERTER_FROM_UTF8_SIZE, false, -4, -4},
      {"conversion not handled", TEXT_CONVERTER_FROM_UTF8, true, 0, 0},
      {"conversion fails", TEXT_CONVERTER_FROM_UTF8, false, -1, -1},
  };
  for (const FromCase& c : fromCases) {
    converter.forced.clear();
    converter.unhandled.clear();
    if (c.unhandled)
      converter.unhandled.insert(c.code);
    else
      converter.forced[c.code] = c.answer;
    EncodedStr wide;
    EXPECT_EQ(c.expected, wide.convertFromUtf8(U16, String("abc"))) << c.what;
    conversions++;
    EXPECT_EQ(nullptr, wide.getBuffer()) << c.what;
    EXPECT_EQ(0, wide.getSize()) << c.what;
  }
  expectHeldAndReleased(conversions);
}

TEST_F(EncodedStrTest, UnterminatedConverterOutputIsNotReadPastItsBlock) {
  // The converter claims 4 bytes and fills all of them without a terminator.
  class Unterminated : public DispatchInterface {
   public:
    int dispatch(int code, void* result, void** params, int count) override {
      if (code == TEXT_CONVERTER_TO_UTF8)
        std::memcpy(dispatchArg<char*>(params, count, 3), "abcd", 4);
      // Only the size query answers 4. Every other code gets 1, so the check for the encoding
      // succeeds and the conversion reports 1, the value convertToUtf8 returns below.
      dispatchResult(result, code == TEXT_CONVERTER_TO_UTF8_SIZE ? 4 : 1);
      return 1;
    }
  } unterminated;
  FakeHostFactory other(TEXT_CONVERTER_SERVICE_TYPE, &unterminated);
  manager.factories.clear();
  manager.addHostFactory(&other);

  char16_t text[] = u"abcd";
  EncodedStr wide(U16, text, 5, false);
  String out;
  EXPECT_EQ(1, wide.convertToUtf8(out));
  // The result must end after the four claimed bytes although the converter wrote no terminator;
  // otherwise whatever follows the block would show up in the text.
  EXPECT_STREQ("abcd", out.value());
}

TEST_F(EncodedStrTest, ResetReleasesOnlyOwnedBuffers) {
  EncodedStr wide;
  ASSERT_GT(wide.convertFromUtf8(U16, String("owned")), 0);
  char16_t local[] = u"local";
  wide.reset(U16, local, 6, false);  // the owned block goes (the leak checker would tell)
  EXPECT_EQ(local, wide.getBuffer());
  EXPECT_FALSE(wide.isOwned());
  // The flag kept from the previous reset decides about the old buffer, not the true passed here,
  // which applies to the new one. Freeing local, an array on the stack, would be an error.
  wide.reset(U16, nullptr, 0, true);  // a buffer not owned is left alone
  EXPECT_EQ(u"local", std::u16string(local));
}

}  // namespace
