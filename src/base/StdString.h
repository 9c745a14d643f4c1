// StdString.h - checking functions over zero-terminated texts.
//
// Each checks its pointer arguments with the framework assertion; the expression texts are
// part of the contract ("str != NULL", "str1!=NULL", ...).
#pragma once

#include <cstdint>

int stringLength(const char* str);
// lstrcmpiA: negative, 0 or positive.
int stringCompareNoCase(const char* str1, const char* str2);
int stringCompareNoCaseOr(const char* str1, const char* str2, const char* fallback1,
                          const char* fallback2);
// 0 when the first n bytes agree after ASCII upper-casing; n 0 gives 0.
int stringCompareNoCaseN(const char* str1, const char* str2, int l);
// 0 when str1 begins with str2, ignoring ASCII case.
int stringStartsWithNoCase(const char* str1, const char* str2);
bool stringEqualNoCase(const char* str1, const char* str2);
const char* stringFind(const char* haystack, const char* needle);
char* stringCopyN(char* dest, const char* src, int n);
const char* stringFindChar(const char* str, int c);
// 0 for null, else the number of 16-bit units.
int wideStringLength(const uint16_t* text);
