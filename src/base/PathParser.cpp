// PathParser.cpp - splits a path at any byte of a separator set, once, on first use.
//
// The split cuts the parser's own copy of the path in place with strtok, so runs of separators
// and separators at either end produce no empty elements. The elements point into that copy.
// strtok keeps its position between calls: a split runs to its end before anything else uses it.
#include "base/PathParser.h"

#include <cstddef>
#include <cstring>

#include "base/Assert.h"
#include "base/StdString.h"

PathParser::PathParser(const char* path, const char* sep, bool unique)
    : processed(false), path(path ? path : ""), separators(sep), unique(unique) {
  TV_ASSERT(sep != NULL);
}

PathParser::~PathParser() { elements.removeAll(); }

int PathParser::getNumStrings() {
  process();
  return elements.getNumItems();
}

const char* PathParser::enumString(int i) {
  process();
  return static_cast<const char*>(elements.getItem(i));
}

void PathParser::process() {
  if (processed) return;
  processed = true;
  preProcess(path);
  char* block = const_cast<char*>(path.value());  // the parser owns this block
  if (!block) return;
  const char* sep = separators.value() ? separators.value() : "";
  for (char* token = std::strtok(block, sep); token; token = std::strtok(nullptr, sep)) {
    postProcess(token);
    if (unique) {
      bool seen = false;
      for (int i = 0; i < elements.getNumItems() && !seen; i++) {
        seen = stringEqualNoCase(static_cast<const char*>(elements.getItem(i)), token);
      }
      if (seen) continue;
    }
    elements.addItem(token, -1, PtrList::DEFAULT_INCREMENT);
  }
}
