// StdString.h - checking functions over zero-terminated texts.
//
// Each checks its pointer arguments with the framework assertion; the expression texts are
// part of the contract ("str != NULL", "str1!=NULL", ...).
#pragma once

#include <cstdint>

// The byte length; 0 (after the check) for null.
int stringLength(const char* str);
// lstrcmpiA: negative, 0 or positive.
int stringCompareNoCase(const char* str1, const char* str2);
// stringCompareNoCase with each null argument replaced by its fallback.
int stringCompareNoCaseOr(const char* str1, const char* str2, const char* fallback1,
                          const char* fallback2);
// 0 when the first l bytes agree after ASCII upper-casing; l 0 gives 0.
int stringCompareNoCaseN(const char* str1, const char* str2, int l);
// 0 when str1 begins with str2, ignoring ASCII case.
int stringStartsWithNoCase(const char* str1, const char* str2);
// True when lstrcmpiA finds the texts equal.
bool stringEqualNoCase(const char* str1, const char* str2);
// strstr: the first occurrence of needle, or null. The two must be different pointers.
const char* stringFind(const char* haystack, const char* needle);
// strncpy: copies at most n bytes and pads a shorter src with zeros up to n. Returns dest.
char* stringCopyN(char* dest, const char* src, int n);
// strchr: the first occurrence of the byte c, or null.
const char* stringFindChar(const char* str, int c);
// 0 for null, else the number of 16-bit units.
int wideStringLength(const uint16_t* text);
