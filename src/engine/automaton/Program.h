// Program.h - a compiled expression: what every strategy needs, and the state of the one it
// takes (the top-level groups, groups anywhere, or runs).
#pragma once

#include <memory>
#include <vector>

#include "engine/automaton/LazyDfa.h"
#include "engine/automaton/Nfa.h"
#include "engine/automaton/Runs.h"
#include "engine/automaton/Syntax.h"

namespace automaton {

class Tagged;        // GroupsAnywhere.cpp
struct LengthForms;  // Automaton.cpp

class Program {
 public:
  Strategy strategy = Strategy::TOP_LEVEL;  // compile's choice; matchWhole follows it
  // Written out past NODE_LIMIT: each call may build states for a bounded work (LazyDfa.h's
  // workAllowance) and declines beyond it.
  bool metered = false;
  int groups = 0;
  // The fewest and the most bytes a match reads (UNBOUNDED_LENGTH: no most): a text shorter or
  // longer is no match, whatever its bytes.
  size_t shortest = 0;
  size_t longest = UNBOUNDED_LENGTH;
  std::vector<ByteSet> sets;
  ByteClasses classes;
  Nfa forward;
  Nfa backward;
  std::vector<std::unique_ptr<Dfa>> pre;  // pre[j]: seg[j-1], accepting at tag j (j = 1..2k)
  std::vector<std::unique_ptr<Dfa>> suf;  // suf[j]: seg[j] .. seg[2k] (j = 0..2k)
  std::unique_ptr<Dfa> reverse;           // the reversed expression, with the tags as marks
  // preBack[j]: seg[j-1] read backwards from tag j, accepting where it began (j = 1..2k).
  std::vector<std::unique_ptr<Dfa>> preBack;
  // restBack[j]: seg[2k] .. seg[j] read backwards from the end, accepting where tag j can
  // stand (odd j: the start tags; null for the others).
  std::vector<std::unique_ptr<Dfa>> restBack;
  // Per tag j, once asked (TopLevel.cpp, restBeginnings): the three-byte beginnings the rest
  // of tag j can read without dying, hashed into a bitmap of RestBeginnings::BITS bits; empty
  // when they are too many to narrow the candidates (or the rest may match after fewer).
  std::vector<std::vector<uint32_t>> restBeginnings;
  std::vector<bool> restBeginningsKnown;

  // A byte that every match of the rest of tag j must read (with its other case, for a
  // letter), and the bytes such a match can read before the first of them: a place q can
  // start the rest only inside the run of those bytes that ends at the next required byte.
  struct Required {
    bool known = false;
    bool found = false;
    bool wanted[256] = {};                  // the required byte (and its other case)
    bool before[256] = {};                  // the bytes a match can read before it
    unsigned char bytes[4] = {0, 0, 0, 0};  // the wanted bytes, one to four
    int count = 0;
  };
  std::vector<Required> required;  // per tag, computed when first asked
  // Else the bytes the rest of tag j can start with (listed when at most four, else a set in
  // wanted with count 0), when it cannot match the empty text: a candidate is a place of one
  // of them (before: none). Per tag.
  std::vector<Required> startBytes;
  // Every byte (with its other case) that each match of the whole expression reads.
  std::vector<Required> everyRequired;
  // Bytes of which every match of seg[0] reads one, each with the bytes such a match can
  // read after the last of them ("before", read backwards): the first group's start lies in
  // the run of those bytes right after a place of the byte. Computed when first asked.
  bool leadsKnown = false;
  std::vector<Required> leads;
  // The lead sought on short texts (TopLevel's leadForShortText), -1 for none.
  bool shortLeadKnown = false;
  int shortLead = -1;
  std::vector<int> backFirst;  // backward: the first node of seg[j]'

  // Else a set of bytes (the smallest of the expression's own sets that is so) of which every
  // match reads one, computed when first asked.
  bool setKnown = false;
  bool setFound = false;
  bool set[256] = {};

  // Groups not all at the top level: the tagged matcher instead of the segments above.
  std::shared_ptr<Tagged> tagged;

  // Runs with sets of lengths (Runs.h), for counted repeats too large to write out: instead
  // of all the above (strategy RUNS). Beside them, for long counted repeats written out: the
  // form a call takes when their states cost too much to build (Automaton.cpp), which then
  // becomes the strategy.
  std::shared_ptr<const runs::Matcher> runs;

  // Too large to write out in any form: none of the above, only the forms of the expression
  // for texts too short to reach some of its counted repeats' maximums, each as a program of
  // its own (Automaton.cpp); a longer text is declined.
  std::shared_ptr<LengthForms> byLength;
};

}  // namespace automaton
