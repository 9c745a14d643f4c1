// String.h - the framework's owned, zero-terminated 8-bit text (UTF-8 throughout), its
// printf-filled helpers, and StringBuilder.
//
// A String holds one pointer to a memAlloc block sized exactly to the text, or null. Null and
// "" both count as empty; value() tells them apart.
#pragma once

#include <cstdarg>

#include "base/PtrList.h"

class String {
 public:
  String(const char* text = nullptr);
  String(const String& other);
  String& operator=(const String& other);
  ~String();

  const char* value() const { return val; }
  // Text equal to value(): nothing; null releases the block. Returns value().
  const char* set(const char* text);
  const char* setN(const char* text, int n);
  // Exactly the n bytes at text (none of them NUL), terminated: one copy, no scan.
  const char* setBytes(const char* text, int n);
  const char* append(const char* text);
  const char* appendN(const char* text, int n);
  int length() const;
  bool isEmpty() const;
  bool equalsNoCase(const char* text) const;
  // -1 when empty, else the byte as a signed 8-bit value.
  int firstByte() const;
  int lastByte() const;
  int charCount() const;
  void truncateChars(int n);
  // Replaces the value by formatted text; returns the full formatted length. The output length
  // is estimated first (see String.cpp) and a conversion outside the estimate's table raises
  // "undefined format passed to stringprintf!".
  int printf(const char* format, ...);
  int vprintf(const char* format, va_list args);

  // Gives up ownership of the block (a memAlloc block or null) to the caller.
  char* stealValue();
  // Exchanges the two texts; allocates nothing, so it cannot fail.
  void swapWith(String& other) noexcept;

 protected:
  char* val;
};

class StringPrintf : public String {
 public:
  StringPrintf(const char* format, ...);
};

// Formats like StringPrintf and also sends the text to outputDebugText.
class DebugString : public String {
 public:
  DebugString(const char* format, ...);
};

class StringBuilder {
 public:
  explicit StringBuilder(const char* initial = nullptr);
  ~StringBuilder();
  StringBuilder(const StringBuilder&) = delete;
  StringBuilder& operator=(const StringBuilder&) = delete;

  void addString(const char* text);
  void addChars(const char* text, int n);
  // The joined text, valid until the next addString or the builder's destruction.
  const char* getValue();
  int getLength();

 private:
  PtrList pieces;
  char* joined;
  int joinedLength;
};
