// IniText.h - key writes applied to the bytes of an INI file, as the private-profile
// functions would apply them one after the other, in one pass.
//
// The layout rules are those of WritePrivateProfileStringA (and of the native stand-in): a
// key's first line in the first section of that name (names compared without regard to ASCII
// case, trimmed) is replaced in place and keeps its line ending; a removed key's line goes,
// and a later line of the same name in that section is the one that reads after it; a new key
// goes after the last key line of its section; a new section goes at the end of the file; new
// lines end in CRLF. Every other byte of the file stays as it was. A UTF-8 byte-order mark at
// the start stays and is not part of the first line.
#pragma once

#include <string>
#include <vector>

namespace ini {

// What one line of an INI file says, by Windows' reading rules: a section header ("[name]",
// the name ending at the first ']' or the line's end), a key line inside a section ("name",
// "name=value"; not one starting with ';'), or anything else (blank, comment, text before any
// section). Names and values are trimmed of spaces and tabs; names are lower case (ASCII).
struct LineMeaning {
  enum Kind { OTHER, SECTION, KEY };
  Kind kind = OTHER;
  std::string name;       // SECTION and KEY
  std::string value;      // KEY: quotes still on; empty when there is no '='
  bool hasValue = false;  // KEY: the line has a '='
};
// inSection: a section header is above the line; first: the file's first line, whose UTF-8
// byte-order mark is no part of what it says.
void readLine(const std::string& text, bool inSection, bool first, LineMeaning& meaning);

// [begin, end) without the spaces and tabs at either end.
void trimBlanks(const char*& begin, const char*& end);
// The text with A-Z made a-z.
std::string lowerAscii(const char* begin, const char* end);

struct KeyWrite {
  std::string key;
  bool remove = false;  // true: the key's line goes (a null value)
  std::string value;
};

// Applies the writes, in order, to the section of bytes. A write whose key already reads as
// its value (the line's value trimmed, one pair of outer quotes removed), or removes a key that
// is not there, changes nothing. Returns false, with bytes unchanged, for text this editor does
// not lay out as Windows does: a UTF-16 file (a byte-order mark FF FE or FE FF), or a section,
// key or value that holds a line break or would not read back as itself.
bool applyWrites(std::string& bytes, const std::string& section,
                 const std::vector<KeyWrite>& writes);

}  // namespace ini
