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
