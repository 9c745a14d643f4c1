// EncodedStr.h - a text in some other encoding than UTF-8, converted by the host.
//
// The dialogs show and read their texts as UTF-16: every text put into a control is converted
// from UTF-8 with convertFromUtf8('u-16', ...), every text read back with convertToUtf8. The
// conversion is done by the host's TextConverterService (service type 'utf8'), found with a
// SvcEnum and given back with releaseService within each conversion.
//
//   EncodedStr wide;
//   wide.convertFromUtf8(EncodedStr::ENCODING_UTF16, String("Zirrow"));  // owned UTF-16 buffer
//   EncodedStr read(EncodedStr::ENCODING_UTF16, text, units + 1, false);  // a dialog's text
//   String utf8;
//   read.convertToUtf8(utf8);
#pragma once

#include <cstdint>

#include "base/String.h"
#include "framework/Dispatch.h"

// The host's TextConverterService: its service type and its messages. Arguments are listed in
// order; every size is an int, every text a pointer.
constexpr TvGuid TEXT_CONVERTER_SERVICE_TYPE = serviceTypeGuid(fourCC("utf8"));
enum {
  TEXT_CONVERTER_CAN_CONVERT = 0,     // (encoding) -> non-zero when it converts that encoding
  TEXT_CONVERTER_TO_UTF8 = 1,         // (encoding, text, size, out, outSize) -> < 0 on failure
  TEXT_CONVERTER_TO_UTF8_SIZE = 2,    // (encoding, text, size) -> bytes the UTF-8 text needs,
                                      // terminator included
  TEXT_CONVERTER_FROM_UTF8 = 3,       // (encoding, utf8, length + 1, out, outSize) -> the
                                      // size written
  TEXT_CONVERTER_FROM_UTF8_SIZE = 4,  // (encoding, utf8, length + 1) -> bytes needed
};

class EncodedStr {
 public:
  enum : uint32_t {
    ENCODING_UTF16 = 0x752D3136,  // 'u-16'; size in 16-bit units, terminator included
    ENCODING_UTF8 = 0x75746638,   // 'utf8'
  };
  // Both conversions answer this when no TextConverterService takes the encoding.
  static constexpr int NO_CONVERTER = -5;

  // Takes the four values as they are; an owned buffer must come from memAlloc.
  explicit EncodedStr(uint32_t encoding = 0, void* buffer = nullptr, int size = 0,
                      bool owned = false);
  // Releases the buffer when owned.
  ~EncodedStr();
  EncodedStr(const EncodedStr&) = delete;
  EncodedStr& operator=(const EncodedStr&) = delete;

  // Releases the current buffer when owned, then takes the new values.
  void reset(uint32_t encoding, void* buffer, int size, bool owned);

  // Converts the held text to UTF-8 into out and returns the converter's result:
  // NO_CONVERTER (out set to null) when no converter takes the encoding; 0 with out untouched
  // when there is no buffer; 0 with out null when the converter reports no size or the output
  // block cannot be allocated; a negative converter result with out null; otherwise the
  // converter's result with out holding the text.
  int convertToUtf8(String& out) const;
  // Converts source into encoding and holds the result as an owned buffer with the size the
  // converter wrote. Returns NO_CONVERTER, 0 for an empty source or a failed allocation, or the
  // converter's answer; whenever that answer is not positive the buffer is null.
  int convertFromUtf8(uint32_t encoding, const String& source);

  uint32_t getEncoding() const { return encoding; }
  void* getBuffer() const { return buffer; }
  int getSize() const { return size; }
  bool isOwned() const { return owned; }

 private:
  uint32_t encoding;
  void* buffer;
  int size;
  bool owned;
};
