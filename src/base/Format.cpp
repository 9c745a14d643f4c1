// Format.cpp - a platform-independent printf-style formatter over the C runtime's snprintf.
//
// The format is split into literal runs and conversions. Each conversion is parsed completely
// (flags, width, precision, length modifier), its argument is taken with the type the C rules
// give it, and then it is printed on its own by snprintf with a rebuilt, normalised
// directive: integers always as long long, floating point as double. Strings and pointers
// are printed here, so the builds agree on null texts and on pointer notation.
#include "base/Format.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Directive {
  std::string flags;
  int width = -1;      // -1: none
  int precision = -1;  // -1: none
  std::string length;  // "", "hh", "h", "l", "ll", "j", "z", "t", "L"
  char conversion = 0;
};

bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Pads text to the directive's width, honouring the '-' flag.
void appendPadded(std::string& out, const Directive& directive, const char* text, size_t n) {
  size_t width = directive.width > 0 ? static_cast<size_t>(directive.width) : 0;
  bool left = directive.flags.find('-') != std::string::npos;
  if (!left && width > n) out.append(width - n, ' ');
  out.append(text, n);
  if (left && width > n) out.append(width - n, ' ');
}

// "%<flags><width>.<precision>" followed by tail, for snprintf.
std::string rebuild(const Directive& directive, const char* tail) {
  std::string f = "%" + directive.flags;
  if (directive.width >= 0) f += std::to_string(directive.width);
  if (directive.precision >= 0) f += "." + std::to_string(directive.precision);
  f += tail;
  return f;
}

void appendSnprintf(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  char small[128];
  int n = std::vsnprintf(small, sizeof small, format, args);
  if (n > 0 && n < static_cast<int>(sizeof small)) {
    out.append(small, static_cast<size_t>(n));
  } else if (n > 0) {
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&big[0], big.size(), format, again);
    out.append(big.data(), static_cast<size_t>(n));
  }
  va_end(again);
  va_end(args);
}

long long takeSigned(const Directive& directive, va_list& args) {
  const std::string& l = directive.length;
  if (l == "ll" || l == "j") return va_arg(args, long long);
  if (l == "l") return va_arg(args, long);
  if (l == "z" || l == "t") return static_cast<long long>(va_arg(args, intptr_t));
  int v = va_arg(args, int);
  if (l == "h") return static_cast<short>(v);
  if (l == "hh") return static_cast<signed char>(v);
  return v;
}

unsigned long long takeUnsigned(const Directive& directive, va_list& args) {
  const std::string& l = directive.length;
  if (l == "ll" || l == "j") return va_arg(args, unsigned long long);
  if (l == "l") return va_arg(args, unsigned long);
  if (l == "z" || l == "t") return static_cast<unsigned long long>(va_arg(args, uintptr_t));
  unsigned v = va_arg(args, unsigned);
  if (l == "h") return static_cast<unsigned short>(v);
  if (l == "hh") return static_cast<unsigned char>(v);
  return v;
}

// Formats one parsed conversion; returns false when the conversion byte is unknown.
bool formatOne(std::string& out, const Directive& directive, va_list& args) {
  switch (directive.conversion) {
    case 'd':
    case 'i': {
      long long v = takeSigned(directive, args);
      appendSnprintf(out, rebuild(directive, "lld").c_str(), v);
      return true;
    }
    case 'o':
    case 'u':
    case 'x':
    case 'X': {
      unsigned long long v = takeUnsigned(directive, args);
      char tail[4] = {'l', 'l', directive.conversion, 0};
      appendSnprintf(out, rebuild(directive, tail).c_str(), v);
      return true;
    }
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A': {
      double v = directive.length == "L" ? static_cast<double>(va_arg(args, long double))
                                         : va_arg(args, double);
      char tail[2] = {directive.conversion, 0};
      appendSnprintf(out, rebuild(directive, tail).c_str(), v);
      return true;
    }
    case 'c': {
      if (directive.length == "l") {  // a wide character: not an 8-bit text, printed as nothing
        (void)va_arg(args, unsigned);
        return true;
      }
      char c = static_cast<char>(va_arg(args, int));
      appendPadded(out, directive, &c, 1);
      return true;
    }
    case 's': {
      if (directive.length == "l") {  // a wide text: not an 8-bit text, printed as nothing
        (void)va_arg(args, const void*);
        return true;
      }
      const char* s = va_arg(args, const char*);
      if (!s) s = "(null)";
      size_t n = std::strlen(s);
      if (directive.precision >= 0 && static_cast<size_t>(directive.precision) < n) {
        n = static_cast<size_t>(directive.precision);
      }
      appendPadded(out, directive, s, n);
      return true;
    }
    case 'p': {
      uintptr_t v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
      char text[2 + 2 * sizeof v + 1];
      std::snprintf(text, sizeof text, "0x%" PRIxPTR, v);
      appendPadded(out, directive, text, std::strlen(text));
      return true;
    }
    case '%':  // "%5%" and the like: a percent sign, as the C runtimes print it
      out += '%';
      return true;
    case 'n':
      (void)va_arg(args, void*);  // refused: a format must not write into the caller's memory
      return true;
    default:
      return false;
  }
}

}  // namespace

int formatBounded(char* buf, int size, const char* format, va_list argsIn) {
  std::string out;
  va_list args;
  va_copy(args, argsIn);
  const char* p = format ? format : "";
  while (*p) {
    if (*p != '%') {
      const char* run = p;
      while (*p && *p != '%') ++p;
      out.append(run, static_cast<size_t>(p - run));
      continue;
    }
    const char* start = p++;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    Directive directive;
    while (isFlag(*p)) directive.flags += *p++;
    if (*p == '*') {
      int w = va_arg(args, int);
      if (w < 0) {
        directive.flags += '-';
        w = -w;
      }
      directive.width = w;
      ++p;
    } else if (isDigit(*p)) {
      directive.width = 0;
      while (isDigit(*p)) directive.width = directive.width * 10 + (*p++ - '0');
    }
    if (*p == '.') {
      ++p;
      directive.precision = 0;
      if (*p == '*') {
        int prec = va_arg(args, int);
        directive.precision = prec < 0 ? -1 : prec;
        ++p;
      } else {
        while (isDigit(*p)) directive.precision = directive.precision * 10 + (*p++ - '0');
      }
    }
    if ((p[0] == 'h' && p[1] == 'h') || (p[0] == 'l' && p[1] == 'l')) {
      directive.length.assign(p, 2);
      p += 2;
    } else if (std::strchr("hljztL", *p) && *p) {
      directive.length.assign(p, 1);
      ++p;
    } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {  // the Microsoft spelling of ll
      directive.length = "ll";
      p += 3;
    }
    directive.conversion = *p;
    if (*p) ++p;
    if (!formatOne(out, directive, args)) {
      out.append(start, static_cast<size_t>(p - start));  // unknown: copied as it stands
    }
  }
  va_end(args);

  if (buf && size > 0) {
    size_t n = out.size() < static_cast<size_t>(size) ? out.size() : static_cast<size_t>(size) - 1;
    std::memcpy(buf, out.data(), n);
    buf[n] = '\0';
  }
  return static_cast<int>(out.size());
}

int formatBoundedArgs(char* buf, int size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = formatBounded(buf, size, format, args);
  va_end(args);
  return n;
}
