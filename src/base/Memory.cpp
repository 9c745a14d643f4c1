// Memory.cpp - the framework allocator (std_mem): blocks with a size header before the data.
//
// The header is a signed 32-bit size stored in the 4 bytes just before the pointer handed out.
// On 32-bit Windows that is the whole header. On a 64-bit native build the header is widened to
// the alignment of a pointer (the size still sits in its last 4 bytes), so that the pointer
// arrays that PtrList keeps in these blocks stay properly aligned.
#include "base/Memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/Assert.h"
#include "base/String.h"

namespace {

constexpr int HEADER = alignof(void*) > 4 ? static_cast<int>(alignof(void*)) : 4;

char* blockStart(void* p) { return static_cast<char*>(p) - HEADER; }

void writeHeader(char* start, int size) { std::memcpy(start + HEADER - 4, &size, 4); }

int readHeader(void* p) {
  int size;
  std::memcpy(&size, static_cast<char*>(p) - 4, 4);
  return size;
}

}  // namespace

void* memAlloc(int size, bool zero) {
  TV_ASSERT(size > 0);
  if (size <= 0) return nullptr;
  size_t total = static_cast<size_t>(size) + HEADER;
  char* start = static_cast<char*>(std::malloc(total));
  if (!start) return nullptr;
  if (zero) std::memset(start, 0, total);
  writeHeader(start, size);
  return start + HEADER;
}

void memFree(void* p) {
  if (!p) return;
  std::free(blockStart(p));
}

void* memRealloc(void* p, int size, bool zero) {
  if (size <= 0) {
    memFree(p);
    return nullptr;
  }
  if (!p) return memAlloc(size, zero);

  int oldSize = readHeader(p);
  char* result = nullptr;
  char* start = static_cast<char*>(std::realloc(blockStart(p), static_cast<size_t>(size) + HEADER));
  if (start) {
    writeHeader(start, size);
    result = start + HEADER;
  } else {
    result = static_cast<char*>(memAlloc(size, false));
    if (!result) {
      DebugString("Failed to realloc to %d bytes", size);
      return nullptr;
    }
    std::memcpy(result, p, static_cast<size_t>(oldSize < size ? oldSize : size));
    memFree(p);
  }
  if (zero && size > oldSize) std::memset(result + oldSize, 0, static_cast<size_t>(size - oldSize));
  return result;
}

void* memCopy(void* dest, const void* src, int n) {
  if (n == 0) return dest;
  TV_ASSERT(dest != NULL);
  TV_ASSERT(src != NULL);
  if (!dest || !src || n < 0) return dest;
  std::memcpy(dest, src, static_cast<size_t>(n));
  return dest;
}

void* memMove(void* dest, const void* src, int n) {
  TV_ASSERT(dest != NULL);
  TV_ASSERT(src != NULL);
  if (!dest || !src || n <= 0) return dest;
  std::memmove(dest, src, static_cast<size_t>(n));
  return dest;
}
