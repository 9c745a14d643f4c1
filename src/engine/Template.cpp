// Template.cpp - the reader of replacement templates (see Template.h).
#include "engine/Template.h"

#include <climits>

#include "base/Hex.h"

namespace {

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Reads the hex digits of a "\x" escape: p points just after the "x". Returns how many bytes
// they take (0 when they do not form an escape) and sets value.
size_t readHexDigits(const unsigned char* p, int& value) {
  if (*p == '{') {
    int hi = hexDigitValue(p[1]);
    if (hi < 0) return 0;
    if (p[2] == '}') {
      value = hi;
      return 3;
    }
    int lo = hexDigitValue(p[2]);
    if (lo < 0 || p[3] != '}') return 0;
    value = hi * 16 + lo;
    return 4;
  }
  int hi = hexDigitValue(p[0]);
  if (hi < 0) return 0;
  int lo = hexDigitValue(p[1]);
  if (lo < 0) {
    value = hi;
    return 1;
  }
  value = hi * 16 + lo;
  return 2;
}

// The byte "\c" makes of x: x - 64 in 64..127; elsewhere, as the library's sed formatter
// has it, the byte modulo 32 taken as a signed byte.
int controlOf(unsigned char x) {
  if (x >= 64 && x <= 127) return x - 64;
  return static_cast<unsigned char>(static_cast<char>(static_cast<signed char>(x) % 32));
}

int namedControl(unsigned char c) {
  switch (c) {
    case 'a':
      return '\a';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'v':
      return '\v';
    case 'e':
      return 0x1B;
    default:
      return -1;
  }
}

}  // namespace

bool TemplateReader::next(TemplatePiece& piece) {
  const unsigned char* p = text + at;
  if (*p == '\0') return false;
  piece.start = at;
  piece.length = 1;
  piece.value = *p;
  if (*p == '&') {
    piece.kind = TemplatePieceKind::WHOLE_MATCH;
    piece.value = 0;
  } else if (*p != '\\' || p[1] == '\0') {  // a backslash at the very end stays
    piece.kind = TemplatePieceKind::LITERAL;
  } else {
    const unsigned char x = p[1];
    piece.length = 2;
    piece.value = x;
    piece.kind = TemplatePieceKind::ESCAPED;
    int value = 0;
    if (isDigit(x)) {
      // All the digits form the group number; past INT_MAX no group can exist anyway.
      int n = 0;
      size_t i = 1;
      for (; isDigit(p[i]); ++i) {
        int digit = p[i] - '0';
        n = (n > (INT_MAX - digit) / 10) ? INT_MAX : n * 10 + digit;
      }
      piece.kind = TemplatePieceKind::GROUP;
      piece.value = n;
      piece.length = i;
    } else if ((value = namedControl(x)) >= 0) {
      piece.kind = TemplatePieceKind::CONTROL;
      piece.value = value;
    } else if (x == 'x') {
      if (size_t digits = readHexDigits(p + 2, value)) {
        piece.kind = TemplatePieceKind::HEX;
        piece.value = value;
        piece.length = 2 + digits;
      }                                     // else the "x" alone, and reading goes on after it
    } else if (x == 'c' && p[2] != '\0') {  // "\c" at the end is the "c" alone
      piece.kind = TemplatePieceKind::CONTROL_X;
      piece.value = controlOf(p[2]);
      piece.length = 3;
    }
  }
  at += piece.length;
  return true;
}

std::vector<TemplatePiece> readTemplate(const char* text) {
  std::vector<TemplatePiece> pieces;
  TemplateReader reader(text);
  TemplatePiece piece;
  while (reader.next(piece)) pieces.push_back(piece);
  return pieces;
}
