// Dispatch.h - DispatchInterface, the one entry every object crossing the module boundary has,
// and the GUID and four-character-code helpers of the service framework.
//
// dispatch(code, result, params, count): params points at an array of count pointers, one per
// argument, each pointing at that argument's value (null when there are none). It returns 1
// when the object handled the code and writes its result (one 32-bit value, or 16 bytes for a
// GUID) through result; 0 when not, and then the caller uses a default of 0 or null.
//
// Calling convention: a 32-bit host built with Microsoft's compiler calls dispatch as a
// member function, thiscall (this in ECX, arguments on the stack, callee pops). GCC's i686
// member functions use the same convention by default, and only vtable slot 0 (dispatch) is
// ever called across the boundary: GCC gives a virtual destructor two slots where Microsoft's
// compiler gives one, so no slot after a destructor may be called from the other module.
#pragma once

#include <cstdint>
#include <cstring>

struct TvGuid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];

  bool operator==(const TvGuid& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
  bool operator!=(const TvGuid& o) const { return !(*this == o); }
};
static_assert(sizeof(TvGuid) == 16, "GUID is a 16-byte record");

// 'tv01' -> 0x74763031: the first character is the most significant byte.
constexpr uint32_t fourCC(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

// {XXXXXXXX-E2A5-7845-9D03-35B8D0C1BAC7} with a four-character code in the first field.
constexpr TvGuid serviceTypeGuid(uint32_t code) {
  return TvGuid{code, 0xE2A5, 0x7845, {0x9D, 0x03, 0x35, 0xB8, 0xD0, 0xC1, 0xBA, 0xC7}};
}

class DispatchInterface {
 public:
  virtual int dispatch(int code, void* result, void** params, int count) = 0;
  virtual ~DispatchInterface() {}
};

// Caller side of the protocol: one dispatch with the given argument pointers. Returns what
// dispatch returned; 0 when obj is null. result may be null for calls without a result.
int callDispatch(DispatchInterface* obj, int code, void* result, void** params, int count);

// Calls that want one 32-bit value or a pointer: the value when the callee handled the code,
// else 0 / null.
template <class T, class... Args>
T dispatchValue(DispatchInterface* obj, int code, Args... args) {
  T result{};
  void* params[sizeof...(Args) + 1] = {static_cast<void*>(&args)...};
  if (callDispatch(obj, code, &result, sizeof...(Args) ? params : nullptr, int(sizeof...(Args))) !=
      1)
    return T{};
  return result;
}

// Calls without a result.
template <class... Args>
int dispatchCall(DispatchInterface* obj, int code, Args... args) {
  void* params[sizeof...(Args) + 1] = {static_cast<void*>(&args)...};
  return callDispatch(obj, code, nullptr, sizeof...(Args) ? params : nullptr, int(sizeof...(Args)));
}

// Callee side: reads argument i as a T (16-byte values are copied, one-byte values read as
// one byte); T{} when it is missing.
template <class T>
T dispatchArg(void** params, int count, int i) {
  if (!params || i < 0 || i >= count || !params[i]) return T{};
  T value;
  std::memcpy(&value, params[i], sizeof(T));
  return value;
}

// Callee side: writes a result through the pointer when there is one.
template <class T>
void dispatchResult(void* result, const T& value) {
  if (result) std::memcpy(result, &value, sizeof(T));
}
