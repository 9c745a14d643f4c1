// RequiredBytes.cpp - the bytes every match must read (RequiredBytes.h).
#include "engine/automaton/RequiredBytes.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace automaton {

// Whether every way from nfa node `start` to acceptance reads a byte of `wanted`; `before`
// gets every byte some way can read before it. Assertions are taken as always holding, which
// only adds ways: the answer stays sound.
bool requires(const Nfa& nfa, const std::vector<ByteSet>& sets, int start, const bool* wanted,
              bool* before) {
  std::vector<uint8_t> seen(nfa.nodes.size(), 0);
  // Per set: whether it holds a byte that is not wanted (-1: not asked yet). A set's bytes go
  // into before once, however many nodes read it (a counted repeat written out: thousands).
  std::vector<signed char> passes(sets.size(), -1);
  std::vector<int> stack{start};
  bool accepts = false;
  while (!stack.empty()) {
    int id = stack.back();
    stack.pop_back();
    if (id < 0 || seen[size_t(id)]) continue;
    seen[size_t(id)] = 1;
    const NfaNode& node = nfa.nodes[size_t(id)];
    switch (node.type) {
      case NfaNode::BYTE: {
        signed char& any = passes[size_t(node.set)];
        if (any < 0) {
          any = 0;
          for (int b = 0; b < 256; ++b) {
            if (sets[size_t(node.set)].has[b] && !wanted[b]) {
              before[b] = true;
              any = 1;
            }
          }
        }
        if (any) stack.push_back(node.out);
        break;
      }
      case NfaNode::SPLIT:
        stack.push_back(node.out);
        stack.push_back(node.out1);
        break;
      case NfaNode::MARK:
      case NfaNode::ASSERT:
        stack.push_back(node.out);
        break;
      case NfaNode::MATCH:
        accepts = true;
        break;
    }
    if (accepts) return false;
  }
  return true;
}

// Common bytes: a required one of these would stop the search too often to help.
bool common(int b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
         std::strchr(" \t\r\n.,-_/", b) != nullptr;
}

// Each byte every way from start reads, by requires (RequiredBytes.h).
void eachRequiredByte(
    const Nfa& nfa, const std::vector<ByteSet>& sets, int start, bool rareOnly,
    const std::function<bool(int b, const bool* wanted, const bool* before)>& found) {
  if (nfa.nodes.size() > REQUIRED_SEARCH_NODE_LIMIT) return;
  for (int b = 1; b < 256; ++b) {
    if (b >= 'A' && b <= 'Z') continue;  // taken with its small letter
    if (rareOnly && common(b)) continue;
    bool wanted[256] = {};
    wanted[b] = true;
    if (b >= 'a' && b <= 'z') wanted[b - 'a' + 'A'] = true;
    bool before[256] = {};
    if (!requires(nfa, sets, start, wanted, before)) continue;
    if (!found(b, wanted, before)) return;
  }
}

// The bytes of which every match of seg[0] reads one, read backwards from its end (the
// first group's start), each with the bytes read before reaching it (Program::leads).
const std::vector<Program::Required>& leadsOf(Program& p) {
  if (p.leadsKnown) return p.leads;
  p.leadsKnown = true;
  if (p.groups == 0) return p.leads;
  eachRequiredByte(p.backward, p.sets, p.backFirst[0], false,
                   [&](int, const bool* wanted, const bool* after) {
                     p.leads.emplace_back();
                     Program::Required& r = p.leads.back();
                     r.known = r.found = true;
                     for (int c = 0; c < 256; ++c)
                       if (wanted[c]) r.bytes[r.count++] = static_cast<unsigned char>(c);
                     std::memcpy(r.wanted, wanted, 256 * sizeof(bool));
                     std::memcpy(r.before, after, 256 * sizeof(bool));
                     return true;
                   });
  return p.leads;
}

// The rest of tag j's required byte when it has one, else the bytes it can start with
// (Program::startBytes) when they are few and it cannot match the empty text.
const Program::Required& requiredOf(Program& p, int j);
const Program::Required& requiredOrStartOf(Program& p, int j) {
  const Program::Required& required = requiredOf(p, j);
  if (required.found) return required;
  if (p.startBytes.empty()) p.startBytes.resize(size_t(2 * p.groups) + 1);
  Program::Required& r = p.startBytes[size_t(j)];
  if (r.known) return r;
  r.known = true;
  Dfa& rest = *p.suf[size_t(j)];
  bool any[256] = {};
  for (int side = EDGE; side < p.classes.sides; ++side) {
    if (rest.accepting(rest.start(side), EDGE)) return r;  // it matches the empty text
    const bool* viable = rest.viableFirst(side);
    for (int b = 0; b < 256; ++b) any[b] = any[b] || viable[b];
  }
  int count = 0;
  for (int b = 0; b < 256; ++b) count += any[b];
  if (count == 0 || count > START_SET_MOST) return r;
  r.found = true;
  if (count <= 4)
    for (int b = 0; b < 256; ++b)
      if (any[b]) r.bytes[r.count++] = static_cast<unsigned char>(b);
  std::memcpy(r.wanted, any, sizeof any);
  return r;
}

// Whether every match of the whole expression reads a byte of one of the expression's own
// sets (the smallest such set goes to p.set), for expressions without a single required byte.
bool requiredSetOf(Program& p) {
  if (p.setKnown) return p.setFound;
  p.setKnown = true;
  if (p.forward.nodes.size() > REQUIRED_SEARCH_NODE_LIMIT) return false;
  int best = 129;  // at most half the bytes
  for (const ByteSet& candidate : p.sets) {
    int members = 0;
    for (int b = 1; b < 256; ++b) members += candidate.has[b];
    if (members == 0 || members >= best) continue;
    bool wanted[256] = {};
    for (int b = 1; b < 256; ++b) wanted[b] = candidate.has[b];
    bool before[256] = {};
    if (!requires(p.forward, p.sets, p.forward.markOut[0], wanted, before)) continue;
    best = members;
    p.setFound = true;
    std::memcpy(p.set, wanted, sizeof wanted);
  }
  return p.setFound;
}

// A common byte's score against a rare one's (the count of the bytes that can stand before
// it, at most 256): any rare byte wins over every common one.
constexpr int COMMON_BYTE_SCORE = 1000;

// The required byte of the rest of tag j, if any: a rare one first, then the one before
// which the fewest bytes can stand.
const Program::Required& requiredOf(Program& p, int j) {
  if (p.required.empty()) p.required.resize(size_t(2 * p.groups) + 1);
  Program::Required& r = p.required[size_t(j)];
  if (r.known) return r;
  r.known = true;
  int bestScore = 1 << 30;
  eachRequiredByte(p.forward, p.sets, p.forward.markOut[size_t(j)], false,
                   [&](int b, const bool* wanted, const bool* before) {
                     if (j == 0) {
                       p.everyRequired.emplace_back();
                       Program::Required& every = p.everyRequired.back();
                       for (int c = 0; c < 256; ++c)
                         if (wanted[c]) every.bytes[every.count++] = static_cast<unsigned char>(c);
                     }
                     int score = common(b) ? COMMON_BYTE_SCORE : 0;
                     for (int c = 0; c < 256; ++c) score += before[c];
                     if (score < bestScore) {
                       bestScore = score;
                       r.found = true;
                       r.count = 0;
                       for (int c = 0; c < 256; ++c)
                         if (wanted[c]) r.bytes[r.count++] = static_cast<unsigned char>(c);
                       std::memcpy(r.wanted, wanted, 256 * sizeof(bool));
                       std::memcpy(r.before, before, 256 * sizeof(bool));
                     }
                     return true;
                   });
  return r;
}

}  // namespace automaton
