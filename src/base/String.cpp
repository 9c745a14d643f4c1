// String.cpp - String, its printf-filled helpers StringPrintf and DebugString, StringBuilder.
//
// A String keeps no length: every length is measured, and every change resizes the block to
// exactly what the text needs (printf and appendN are the documented exceptions). printf first
// estimates the output length from the format, allocates for that, and formats bounded by it; a
// longer result trips "String.printf overflow" and keeps the part that fit.
#include "base/String.h"

#include <cstddef>
#include <cstdint>

#include "base/Assert.h"
#include "base/Format.h"
#include "base/Memory.h"
#include "base/StdString.h"

namespace {

// True when text points into the block that holds block's text. Resizing that block would
// leave text dangling, so such sources are copied first.
bool pointsInto(const char* block, const char* text) {
  if (!block || !text) return false;
  uintptr_t b = reinterpret_cast<uintptr_t>(block);
  uintptr_t t = reinterpret_cast<uintptr_t>(text);
  return t >= b && t <= b + static_cast<uintptr_t>(stringLength(block));
}

// The length of a printf output as the framework estimates it: fixed allowances per conversion,
// widths and precisions ignored. A conversion outside the table raises "undefined format passed
// to stringprintf!"; after one, the remaining arguments can no longer be located, so later %s
// are counted as "(null)" rather than read.
int estimateLength(const char* format, va_list argsIn) {
  va_list args;
  va_copy(args, argsIn);
  bool argumentsInStep = true;
  int length = 0;
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      length++;
      p++;
      continue;
    }
    p++;
    while ((*p >= '0' && *p <= '9') || *p == '.') p++;
    char c = *p;
    switch (c) {
      case '%':
        length += 1;
        break;
      case 'c':
        length += 1;
        if (argumentsInStep) (void)va_arg(args, int);
        break;
      case 'd':
        length += 64;
        if (argumentsInStep) (void)va_arg(args, int);
        break;
      case 'i':
      case 'u':
        length += 16;
        if (argumentsInStep) (void)va_arg(args, int);
        break;
      case 'x':
      case 'X':
        length += 32;
        if (argumentsInStep) (void)va_arg(args, int);
        break;
      case 'e':
      case 'f':
      case 'g':
        length += 64;
        if (argumentsInStep) (void)va_arg(args, double);
        break;
      case 's': {
        const char* s = argumentsInStep ? va_arg(args, const char*) : nullptr;
        length += s ? stringLength(s) : 6;
        break;
      }
      default:
        TV_ASSERTMSG(0, "undefined format passed to stringprintf!");
        argumentsInStep = false;
        break;
    }
    if (!c) break;  // a '%' at the very end
    p++;
  }
  va_end(args);
  return length;
}

}  // namespace

String::String(const char* text) : val(nullptr) { set(text); }

String::String(const String& other) : val(nullptr) { set(other.val); }

String& String::operator=(const String& other) {
  set(other.val);
  return *this;
}

String::~String() { memFree(val); }

const char* String::set(const char* text) {
  if (text == val) return val;
  if (!text) {
    memFree(val);
    val = nullptr;
    return val;
  }
  if (pointsInto(val, text)) {
    String copy(text);
    return set(copy.val);
  }
  int n = stringLength(text);
  val = static_cast<char*>(memRealloc(val, n + 1, true));
  memMove(val, text, n + 1);
  return val;
}

const char* String::setBytes(const char* text, int n) {
  if (n < 0) n = 0;
  if (pointsInto(val, text)) {
    String copy;
    copy.setBytes(text, n);
    swapWith(copy);
    return val;
  }
  // The old block goes first: it is not copied, and the new one is written whole.
  memFree(val);
  val = static_cast<char*>(memAlloc(n + 1, false));
  if (val) {
    memMove(val, text, n);
    val[n] = '\0';
  }
  return val;
}

const char* String::setN(const char* text, int n) {
  if (n < 0) n = 0;
  if (pointsInto(val, text)) {
    String copy(text);
    return setN(copy.val, n);
  }
  val = static_cast<char*>(memRealloc(val, n + 1, true));
  if (val) {
    val[n] = '\0';
    stringCopyN(val, text, n);
  }
  return val;
}

const char* String::append(const char* text) {
  if (!text || !*text) return val;
  if (!val) return set(text);
  return appendN(text, stringLength(text));
}

const char* String::appendN(const char* text, int n) {
  if (n <= 0 || !text || !*text) return val;
  if (!val) return setN(text, n);
  if (pointsInto(val, text)) {
    String copy(text);
    return appendN(copy.val, n);
  }
  int l = length();
  val = static_cast<char*>(memRealloc(val, l + n + 1, true));
  if (val) {
    val[l + n] = '\0';
    stringCopyN(val + l, text, n);
  }
  return val;
}

int String::length() const { return val ? stringLength(val) : 0; }

bool String::isEmpty() const { return !val || !*val; }

bool String::equalsNoCase(const char* text) const {
  return stringCompareNoCaseOr(val, text, "", "") == 0;
}

int String::firstByte() const {
  if (isEmpty()) return -1;
  return static_cast<signed char>(val[0]);
}

int String::lastByte() const {
  if (isEmpty()) return -1;
  return static_cast<signed char>(val[length() - 1]);
}

namespace {

// Steps over one character by the framework's UTF-8 rule: a byte below 0x80 alone; a higher
// byte with the byte after it (unless that ends the text) and every following 10xxxxxx byte.
const unsigned char* nextChar(const unsigned char* p) {
  if (*p++ < 0x80) return p;
  if (!*p) return p;
  p++;
  while ((*p & 0xC0) == 0x80) p++;
  return p;
}

}  // namespace

int String::charCount() const {
  if (isEmpty()) return 0;
  int count = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(val); *p; p = nextChar(p)) {
    count++;
  }
  return count;
}

void String::truncateChars(int n) {
  if (!val) return;
  int c = charCount();
  if (n < 0) {
    n += c;
    if (n < 0) n = 0;
  }
  if (n >= c) return;
  unsigned char* p = reinterpret_cast<unsigned char*>(val);
  for (int i = 0; i < n; i++) p = const_cast<unsigned char*>(nextChar(p));
  *p = '\0';
}

int String::printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vprintf(format, args);
  va_end(args);
  return n;
}

int String::vprintf(const char* format, va_list args) {
  if (!format) return 0;
  int length = estimateLength(format, args);

  int capacity;
  if (!val) {
    val = static_cast<char*>(memAlloc(length + 1, true));
    capacity = length + 1;
  } else {
    int current = stringLength(val);
    if (current < length) {
      val = static_cast<char*>(memRealloc(val, length + 1, true));
      capacity = length + 1;
    } else {
      capacity = current + 1;
    }
  }
  int real_len = formatBounded(val, val ? capacity : 0, format, args);
  TV_ASSERTMSG(real_len <= length, "String.printf overflow");
  return real_len;
}

char* String::stealValue() {
  char* v = val;
  val = nullptr;
  return v;
}

void String::swapWith(String& other) noexcept {
  char* v = val;
  val = other.val;
  other.val = v;
}

StringPrintf::StringPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
}

DebugString::DebugString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  outputDebugText(val);
}

// --- StringBuilder ---------------------------------------------------------------------------

StringBuilder::StringBuilder(const char* initial) : joined(nullptr), joinedLength(0) {
  addString(initial);
}

StringBuilder::~StringBuilder() {
  memFree(joined);
  for (int i = 0; i < pieces.getNumItems(); i++) delete static_cast<String*>(pieces.getItem(i));
  pieces.removeAll();
}

void StringBuilder::addString(const char* text) {
  if (!text || !*text) return;
  memFree(joined);
  joined = nullptr;
  pieces.addItem(new String(text), -1, PtrList::DEFAULT_INCREMENT);
}

void StringBuilder::addChars(const char* text, int n) {
  String* piece = new String;
  piece->appendN(text, n);
  if (piece->isEmpty()) {
    delete piece;
    return;
  }
  memFree(joined);
  joined = nullptr;
  pieces.addItem(piece, -1, PtrList::DEFAULT_INCREMENT);
}

const char* StringBuilder::getValue() {
  if (joined) return joined;
  int total = 0;
  for (int i = 0; i < pieces.getNumItems(); i++) {
    total += static_cast<String*>(pieces.getItem(i))->length();
  }
  joined = static_cast<char*>(memAlloc(total + 1, true));
  if (!joined) return nullptr;
  int at = 0;
  for (int i = 0; i < pieces.getNumItems(); i++) {
    const String* piece = static_cast<String*>(pieces.getItem(i));
    int n = piece->length();
    memCopy(joined + at, piece->value(), n);
    at += n;
  }
  joined[at] = '\0';
  joinedLength = at;
  return joined;
}

int StringBuilder::getLength() {
  getValue();
  return joinedLength;
}
