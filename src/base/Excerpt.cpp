// Excerpt.cpp - the ends of a long text at UTF-8 boundaries (see Excerpt.h).
#include "base/Excerpt.h"

#include <cstring>

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the sequence that a lead byte announces; 1 for any other byte.
size_t sequenceLength(unsigned char c) { return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1; }

}  // namespace

size_t excerptHeadLength(const char* text, size_t length, size_t maxBytes) {
  if (length <= maxBytes) return length;
  size_t cut = maxBytes;
  // Back to the lead byte of the sequence the cut falls in, if it is one.
  size_t lead = cut;
  while (lead > 0 && cut - lead < 3 && isContinuation(static_cast<unsigned char>(text[lead])))
    --lead;
  if (lead < cut && lead + sequenceLength(static_cast<unsigned char>(text[lead])) > cut) cut = lead;
  return cut;
}

size_t excerptTailStart(const char* text, size_t length, size_t maxBytes) {
  if (length <= maxBytes) return 0;
  size_t start = length - maxBytes;
  // Past the continuation bytes of a sequence that began before the start.
  size_t lead = start;
  while (lead > 0 && start - lead < 3 && isContinuation(static_cast<unsigned char>(text[lead])))
    --lead;
  if (lead < start && lead + sequenceLength(static_cast<unsigned char>(text[lead])) > start) {
    while (start < length && isContinuation(static_cast<unsigned char>(text[start]))) ++start;
  }
  return start;
}

std::string printableExcerpt(const char* text, size_t maxBytes) {
  if (text == nullptr) text = "";
  const size_t length = std::strlen(text);
  const size_t shown = excerptHeadLength(text, length, maxBytes);
  std::string out(text, shown);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32) c = '?';
  if (shown < length) out += "...";
  return out;
}
