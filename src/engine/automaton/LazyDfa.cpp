// LazyDfa.cpp - the byte classes (LazyDfa.h), and the switches of the wide steps and of the
// vector scans.
#include "engine/automaton/LazyDfa.h"

#include <climits>
#include <map>
#include <vector>

#include "engine/RegexControls.h"

namespace automaton {

// The switches and the build budget are plain globals that all DFAs share, while makeClasses works
// only on its arguments.
bool wideSteps = true;

bool setWideSteps(bool wide) {
  const bool old = wideSteps;
  wideSteps = wide;
  return old;
}

bool vectorScans = true;

bool setVectorScans(bool on) {
  const bool old = vectorScans;
  vectorScans = on;
  return old;
}

long long buildLeft = LLONG_MAX;

void makeClasses(const std::vector<ByteSet>& sets, ByteClasses& classes) {
  std::map<std::vector<bool>, int> seen;
  for (int b = 0; b < 256; ++b) {
    // With sets {a,b} and {b}, 'a' signs 10, 'b' 11 and other bytes 00, giving classes 1, 2 and 0
    // in order of first appearance.
    std::vector<bool> signature(sets.size());
    for (size_t s = 0; s < sets.size(); ++s) signature[s] = sets[s].has[b];
    auto found = seen.find(signature);
    if (found == seen.end()) found = seen.emplace(signature, int(seen.size())).first;
    // At most 256 classes exist, so the highest number, 255, still fits.
    classes.of[b] = uint8_t(found->second);
  }
  classes.count = int(seen.size());
  classes.inSet.assign(sets.size(), std::vector<uint8_t>(size_t(classes.count), 0));
  // Bytes of one class agree on every set, so repeated writes cannot conflict.
  for (int b = 0; b < 256; ++b)
    for (size_t s = 0; s < sets.size(); ++s)
      if (sets[s].has[b]) classes.inSet[s][classes.of[b]] = 1;
}

}  // namespace automaton
