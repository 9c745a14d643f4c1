// TextEscapes.cpp - quoting for the text and JSON outputs, and check-file escapes.
//
// Well-formed UTF-8 is a lead byte C2..F4 followed by the right number of continuation bytes,
// without overlong forms, surrogates or code points past U+10FFFF; everything else of 0x80 or
// more counts as a single stray byte.
#include "TextEscapes.h"

#include <cstdio>

#include "base/Hex.h"

namespace {

// The length of the well-formed UTF-8 sequence starting at text[i], or 0.
size_t utf8Length(const std::string& text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  size_t n;
  unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const unsigned char d = static_cast<unsigned char>(text[i + k]);
    if (d < (k == 1 ? low : 0x80) || d > (k == 1 ? high : 0xBF)) return 0;
  }
  return n;
}

std::string hexEscape(const char* format, unsigned char c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, format, unsigned(c));
  return buf;
}

// Shared by both quoting styles: named holds the escapes of one style, stray its format for
// one byte.
template <class NamedEscape>
std::string quote(const std::string& text, NamedEscape named, const char* stray) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      size_t n = utf8Length(text, i);
      if (n > 0) {
        out.append(text, i, n);
        i += n;
      } else {
        out += hexEscape(stray, c);
        ++i;
      }
      continue;
    }
    const char* name = named(c);
    if (name) {
      out += name;
    } else if (c < 0x20 || c == 0x7F) {
      out += hexEscape(stray, c);
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  out += '"';
  return out;
}

}  // namespace

std::string quoteText(const std::string& text) {
  auto named = [](unsigned char c) -> const char* {
    switch (c) {
      case '\\':
        return "\\\\";
      case '"':
        return "\\\"";
      case '\a':
        return "\\a";
      case '\b':
        return "\\b";
      case '\t':
        return "\\t";
      case '\n':
        return "\\n";
      case '\v':
        return "\\v";
      case '\f':
        return "\\f";
      case '\r':
        return "\\r";
      case 0x1B:
        return "\\e";
      default:
        return nullptr;
    }
  };
  return quote(text, named, "\\x%02X");
}

std::string quoteJson(const std::string& text) {
  auto named = [](unsigned char c) -> const char* {
    switch (c) {
      case '\\':
        return "\\\\";
      case '"':
        return "\\\"";
      case '\b':
        return "\\b";
      case '\f':
        return "\\f";
      case '\n':
        return "\\n";
      case '\r':
        return "\\r";
      case '\t':
        return "\\t";
      default:
        return nullptr;
    }
  };
  return quote(text, named, "\\u%04X");
}

bool unescapeText(const std::string& field, std::string& out, std::string& error) {
  out.clear();
  for (size_t i = 0; i < field.size(); ++i) {
    char c = field[i];
    if (c == '\0') {
      // Not cut silently: the rest of the line would never be tested.
      error =
          "a NUL byte cannot be part of a text (the host hands texts over up to their "
          "first NUL)";
      return false;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == field.size()) {
      error = "a backslash at the end (write \\\\ for a backslash)";
      return false;
    }
    c = field[i];
    switch (c) {
      case '\\':
      case '"':
      case '\'':
      case '#':
        out += c;
        break;
      case 'a':
        out += '\a';
        break;
      case 'b':
        out += '\b';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'v':
        out += '\v';
        break;
      case 'f':
        out += '\f';
        break;
      case 'r':
        out += '\r';
        break;
      case 'e':
        out += '\x1B';
        break;
      case 'x': {
        int hi = i + 1 < field.size() ? hexDigitValue(field[i + 1]) : -1;
        if (hi < 0) {
          error = "\\x without a hexadecimal digit";
          return false;
        }
        ++i;
        int lo = i + 1 < field.size() ? hexDigitValue(field[i + 1]) : -1;
        int value = hi;
        if (lo >= 0) {
          ++i;
          value = hi * 16 + lo;
        }
        if (value == 0) {
          error = "\\x0 (a NUL byte) cannot be part of a text";
          return false;
        }
        out += static_cast<char>(value);
        break;
      }
      default:
        error = std::string("unknown escape \\") + c + " (write \\\\ for a backslash)";
        return false;
    }
  }
  return true;
}
