// Template.h - the grammar of a replacement template: the one reader of it, which the expansion
// (substitute, buildTarget) and the pattern tester's linter both use, so that what the linter
// says a template does is what it does.
//
// A template is read piece by piece, left to right:
//   "&"                      the whole match (WHOLE_MATCH)
//   "\<digits>"              the group with that (multi-digit) number; "\0" is the whole match
//   "\a \f \n \r \t \v \e"   the control bytes 7, 12, 10, 13, 9, 11, 27 (CONTROL)
//   "\xH" "\xHH" "\x{H}" "\x{HH}"  the byte of that value, at most two hex digits (HEX)
//   "\cX"                    X - 64 for X in 64..127 ("\cA" is 1, "\ca" is 33, "!"); any other
//                            X gives the byte X modulo 32, as a signed byte (CONTROL_X)
//   "\<other>"               the other byte itself; also the "x" of a "\x" that no hex digit
//                            follows and the "c" of a "\c" at the very end (ESCAPED)
//   any other byte, and a backslash at the very end, stands for itself (LITERAL)
//
//   TemplateReader reader(text);
//   TemplatePiece piece;
//   while (reader.next(piece)) { ... piece.kind, piece.value, piece.start, piece.length ... }
#pragma once

#include <cstddef>
#include <vector>

enum class TemplatePieceKind {
  LITERAL,      // a byte written as itself
  WHOLE_MATCH,  // "&"
  GROUP,        // "\N"
  CONTROL,      // "\a \f \n \r \t \v \e"
  HEX,          // "\xHH" and its other forms
  CONTROL_X,    // "\cX"
  ESCAPED,      // "\X" for any other X: the byte X
};

struct TemplatePiece {
  TemplatePieceKind kind;
  size_t start;   // where the piece begins in the template
  size_t length;  // how many bytes of the template it takes
  // GROUP: the group number (INT_MAX for a number past it; no such group exists); WHOLE_MATCH:
  // 0; every other kind: the byte the piece inserts, 0..255.
  int value;

  bool insertsGroup() const {
    return kind == TemplatePieceKind::GROUP || kind == TemplatePieceKind::WHOLE_MATCH;
  }
  // The group the piece inserts (0 for the whole match); only for insertsGroup().
  int group() const { return kind == TemplatePieceKind::WHOLE_MATCH ? 0 : value; }
  char byte() const { return static_cast<char>(value); }
};

// Reads a template, a C text (null reads as empty), one piece at a time.
class TemplateReader {
 public:
  explicit TemplateReader(const char* text)
      : text(reinterpret_cast<const unsigned char*>(text ? text : "")), at(0) {}

  // Reads the next piece into piece; false at the end of the template.
  bool next(TemplatePiece& piece);

 private:
  const unsigned char* text;
  size_t at;
};

// Every piece of the template, in order.
std::vector<TemplatePiece> readTemplate(const char* text);
