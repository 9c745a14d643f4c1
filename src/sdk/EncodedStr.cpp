// EncodedStr.cpp - conversions through the host's TextConverterService.
//
// Every conversion finds a converter for the encoding, holds it for the length of the call and
// gives it back with releaseService on every way out. A message the converter does not handle
// counts as answering 0.
#include "sdk/EncodedStr.h"

#include <cstddef>

#include "base/Assert.h"
#include "base/Memory.h"
#include "framework/ServiceManagerApi.h"
#include "framework/SvcEnum.h"

namespace {

const char* const MALLOC_FAILED = "Malloc failed in string converter\n";

// Accepts the converters that answer CAN_CONVERT for the encoding.
class TextConverterEnum : public SvcEnum {
 public:
  explicit TextConverterEnum(uint32_t encoding)
      : SvcEnum(TEXT_CONVERTER_SERVICE_TYPE), encoding(encoding) {}

 protected:
  int testService(DispatchInterface* service) override {
    return dispatchValue<int>(service, TEXT_CONVERTER_CAN_CONVERT, encoding);
  }

 private:
  uint32_t encoding;
};

// The held converter for one conversion; released when the conversion ends.
class HeldConverter {
 public:
  explicit HeldConverter(uint32_t encoding) : service(TextConverterEnum(encoding).getNext(1)) {}
  ~HeldConverter() {
    if (service) ServiceManagerApi(TIVANE_API_SVC).releaseService(service);
  }
  HeldConverter(const HeldConverter&) = delete;
  HeldConverter& operator=(const HeldConverter&) = delete;

  DispatchInterface* get() const { return service; }

 private:
  DispatchInterface* service;
};

void* allocEncoded(int needed) {
  void* buffer = memAlloc(needed, true);
  TV_ASSERTMSG(buffer != NULL, MALLOC_FAILED);
  return buffer;
}

int boundedLength(const char* text, int limit) {
  int n = 0;
  while (n < limit && text[n] != '\0') n++;
  return n;
}

}  // namespace

EncodedStr::EncodedStr(uint32_t encoding, void* buffer, int size, bool owned)
    : encoding(encoding), buffer(buffer), size(size), owned(owned) {}

EncodedStr::~EncodedStr() {
  if (owned && buffer) memFree(buffer);
}

void EncodedStr::reset(uint32_t newEncoding, void* newBuffer, int newSize, bool newOwned) {
  if (owned && buffer && buffer != newBuffer) memFree(buffer);
  encoding = newEncoding;
  buffer = newBuffer;
  size = newSize;
  owned = newOwned;
}

int EncodedStr::convertToUtf8(String& out) const {
  HeldConverter converter(encoding);
  DispatchInterface* service = converter.get();
  if (!service) {
    out.set(nullptr);
    return NO_CONVERTER;
  }
  if (!buffer) return 0;

  int needed = dispatchValue<int>(service, TEXT_CONVERTER_TO_UTF8_SIZE, encoding, buffer, size);
  // A converter that reports no size (or does not handle the message) yields no text; that is
  // the host's answer, not an allocation failure.
  if (needed <= 0) {
    out.set(nullptr);
    return 0;
  }
  char* u8str = static_cast<char*>(memAlloc(needed, true));
  if (u8str == NULL) {
    TV_ASSERTMSG(u8str != NULL, MALLOC_FAILED);
    out.set(nullptr);
    return 0;
  }

  int r =
      dispatchValue<int>(service, TEXT_CONVERTER_TO_UTF8, encoding, buffer, size, u8str, needed);
  if (r < 0)
    out.set(nullptr);
  else
    // Never read past the block, even when the converter left no terminator in it.
    out.setN(u8str, boundedLength(u8str, needed));
  memFree(u8str);
  return r;
}

int EncodedStr::convertFromUtf8(uint32_t newEncoding, const String& source) {
  HeldConverter converter(newEncoding);
  DispatchInterface* service = converter.get();
  if (!service) {
    reset(newEncoding, nullptr, 0, true);
    return NO_CONVERTER;
  }
  if (source.isEmpty()) {
    reset(newEncoding, nullptr, 0, true);
    return 0;
  }

  const char* text = source.value();
  int sourceSize = source.length() + 1;
  int needed =
      dispatchValue<int>(service, TEXT_CONVERTER_FROM_UTF8_SIZE, newEncoding, text, sourceSize);
  if (needed <= 0) {
    reset(newEncoding, nullptr, 0, true);
    return needed;
  }
  void* out = allocEncoded(needed);
  if (!out) {
    reset(newEncoding, nullptr, 0, true);
    return 0;
  }

  int w = dispatchValue<int>(service, TEXT_CONVERTER_FROM_UTF8, newEncoding, text, sourceSize, out,
                             needed);
  if (w > 0) {
    reset(newEncoding, out, w, true);
  } else {
    memFree(out);
    reset(newEncoding, nullptr, 0, true);
  }
  return w;
}
