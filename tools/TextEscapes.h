// TextEscapes.h - the pattern tester's quoting of texts for its two output formats, and the
// C-style escapes of its check files.
//
// Texts are bytes, UTF-8 in practice. Both quoting functions pass well-formed UTF-8 sequences
// through unchanged and show any other byte of 0x80 or more escaped, so a text that is not
// UTF-8 is still shown whole and the JSON output always stays valid.
#pragma once

#include <string>

// "..." with \\ \" \a \b \t \n \v \f \r \e, \xHH for the other bytes below 0x20 and 0x7F, and
// \xHH for a byte of 0x80 or more that is not part of a well-formed UTF-8 sequence.
std::string quoteText(const std::string& text);

// A JSON string literal: \\ \" \b \f \n \r \t, \u00XX for the other control bytes and 0x7F,
// and \u00XX (the byte's value) for a byte of 0x80 or more that is not part of a well-formed
// UTF-8 sequence.
std::string quoteJson(const std::string& text);

// Reads the C-style escapes of a check-file field: \\ \" \' \# \a \b \t \n \v \f \r \e and
// \xH or \xHH (one or two hexadecimal digits). Every other byte stands for itself. Returns
// false, with a message in error, for an unknown escape, a "\x" without a digit, a NUL byte,
// raw or as \x0 (the engine takes texts up to their first NUL), or a "\" at the end.
bool unescapeText(const std::string& field, std::string& out, std::string& error);
