// Format.h - the one printf-style formatter behind String::printf and the assertion report.
//
// The C runtimes of the two builds (glibc natively, mingw-w64's under Wine) disagree on corner
// cases such as a null %s or %p, so every formatted text in the framework goes through this
// formatter: it parses the conversions itself, prints a null %s as "(null)" on every platform,
// and hands only single, well-formed conversions with one argument to the C runtime.
#pragma once

#include <cstdarg>

// vsnprintf-style bounded formatting: writes at most size - 1 bytes of the formatted text and a
// terminator into buf (nothing when size <= 0), never past buf + size, and returns the length
// of the full formatted text. %n is refused (its argument is skipped, nothing is stored); a
// conversion byte it does not know is copied to the output as it stands, taking no argument.
int formatBounded(char* buf, int size, const char* format, va_list args);

// The same with the arguments inline.
int formatBoundedArgs(char* buf, int size, const char* format, ...);
