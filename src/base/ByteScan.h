// ByteScan.h - the two whole-text scans of the navigation path: the length of a text and the
// next place of a byte, as strlen and memchr, fast in the 32-bit DLL too.
//
// The 32-bit build gets both from the C runtime of the system it runs on, and some of those
// (Wine's among them) walk byte by byte: on a 16 MB clipboard item that is 10-13 ms per scan,
// against about 1.5 ms with 16 bytes compared at a time. So on 32-bit x86 these use SSE2 when
// the processor has it; elsewhere they are the C library's own, which already are fast.
#pragma once

#include <cstddef>

// The first place in [p, p + n) holding the byte c (as unsigned char), or null: std::memchr.
const void* findByte(const void* p, int c, size_t n);

// The number of bytes before the terminating NUL: std::strlen.
size_t textLength(const char* text);

namespace bytescan {
// The SSE2 forms, built on every x86 target so that the native tests check them against the
// C library; false from available() where they are not built or the processor lacks SSE2.
bool available();
const void* findByteSse2(const void* p, int c, size_t n);
size_t textLengthSse2(const char* text);
}  // namespace bytescan
