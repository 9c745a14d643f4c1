// Excerpt.h - the ends of a long text, cut at UTF-8 character boundaries, for reports that
// must stay short (a debug line naming a pattern, the pattern tester's report of a 4 MB text).
//
// A cut never falls inside a well-formed UTF-8 sequence: the head ends before a sequence that
// would not fit, the tail starts after the continuation bytes of one it would split. Bytes
// that are not UTF-8 count one by one.
#pragma once

#include <cstddef>
#include <string>

// How many of the first bytes of text[0, length) to show for at most maxBytes.
size_t excerptHeadLength(const char* text, size_t length, size_t maxBytes);
// Where the last bytes of text[0, length) to show for at most maxBytes begin.
size_t excerptTailStart(const char* text, size_t length, size_t maxBytes);

// A debug line's view of a C text (null reads as ""): at most maxBytes of its head, control
// bytes shown as '?', and "..." after it when the text goes on.
std::string printableExcerpt(const char* text, size_t maxBytes);
