// StdString.cpp - the checking functions over zero-terminated texts (std_string).
//
// Each checks its pointer arguments with TV_ASSERT; the conditions are written exactly as the
// assertion reports name them. When a debugger lets a failed check continue, the function
// returns a harmless result instead of dereferencing the null pointer.
#include "base/StdString.h"

#include <cstddef>
#include <cstring>

#include "base/Assert.h"
#include "os/os.h"

namespace {

int upperAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

}  // namespace

int stringLength(const char* str) {
  TV_ASSERT(str != NULL);
  if (!str) return 0;
  return static_cast<int>(std::strlen(str));
}

// A check's condition is its report's text, spacing included ("str1!=NULL"): no reformatting.
// clang-format off
int stringCompareNoCase(const char* str1, const char* str2) {
  TV_ASSERT(str1!=NULL);
  TV_ASSERT(str2!=NULL);
  return os::compareNoCase(str1 ? str1 : "", str2 ? str2 : "");
}

int stringCompareNoCaseOr(const char* str1, const char* str2, const char* fallback1,
                          const char* fallback2) {
  return stringCompareNoCase(str1 ? str1 : fallback1, str2 ? str2 : fallback2);
}

int stringCompareNoCaseN(const char* str1, const char* str2, int l) {
  TV_ASSERT(str1!=NULL);
  TV_ASSERT(str2!=NULL);
  TV_ASSERT(l>=0);
  if (!str1 || !str2 || l <= 0) return 0;
  const unsigned char* a = reinterpret_cast<const unsigned char*>(str1);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(str2);
  for (int i = 0; i < l; i++) {
    int d = upperAscii(a[i]) - upperAscii(b[i]);
    if (d != 0) return d;
    if (!a[i]) break;  // both ended here
  }
  return 0;
}

int stringStartsWithNoCase(const char* str1, const char* str2) {
  TV_ASSERT(str1!=NULL);
  TV_ASSERT(str2!=NULL);
  if (!str1 || !str2) return 0;
  return stringCompareNoCaseN(str1, str2, stringLength(str2));
}

bool stringEqualNoCase(const char* str1, const char* str2) {
  TV_ASSERT(str1!=NULL);
  TV_ASSERT(str2!=NULL);
  return os::compareNoCase(str1 ? str1 : "", str2 ? str2 : "") == 0;
}

const char* stringFind(const char* haystack, const char* needle) {
  TV_ASSERT(haystack!=NULL);
  TV_ASSERT(needle!=NULL);
  TV_ASSERT(haystack != needle);
  if (!haystack || !needle) return nullptr;
  return std::strstr(haystack, needle);
}
// clang-format on

char* stringCopyN(char* dest, const char* src, int n) {
  TV_ASSERT(dest != NULL);
  TV_ASSERT(src != NULL);
  if (!dest || !src || n <= 0) return dest;
  return std::strncpy(dest, src, static_cast<size_t>(n));
}

const char* stringFindChar(const char* str, int c) {
  TV_ASSERT(str != NULL);
  if (!str) return nullptr;
  return std::strchr(str, c);
}

int wideStringLength(const uint16_t* text) {
  if (!text) return 0;
  int n = 0;
  while (text[n]) n++;
  return n;
}
