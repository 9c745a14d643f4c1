// Automaton.cpp - the front of the engine's own matcher (Automaton.h): compile reads the
// expression and chooses the strategy, matchWhole runs the one chosen.
#include "engine/automaton/Automaton.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/RegexControls.h"
#include "engine/automaton/GroupsAnywhere.h"
#include "engine/automaton/LazyDfa.h"
#include "engine/automaton/Program.h"
#include "engine/automaton/Runs.h"
#include "engine/automaton/Syntax.h"
#include "engine/automaton/TopLevel.h"

namespace automaton {

namespace {

bool runsFirst = false;  // setRunsFirst

// The expression as runs with sets of lengths (Runs.h); null when it is not of that form.
std::shared_ptr<Program> compileRuns(const std::string& match, bool icase,
                                     const AtomBytes& bytesOfAtom) {
  Syntax parser;
  if (!parse(match, icase, bytesOfAtom, parser) || parser.groups > 31) return nullptr;
  const int root = parser.root;
  // The anchors at the edges always hold, as below; any other assertion is declined.
  trimEdges(parser.nodes, root, true);
  trimEdges(parser.nodes, root, false);
  auto matcher = runs::build(parser.nodes, root, parser.sets, parser.groups);
  if (!matcher) return nullptr;
  auto program = std::make_shared<Program>();
  program->strategy = Strategy::RUNS;
  program->groups = parser.groups;
  program->runs = matcher;
  return program;
}

std::shared_ptr<Program> compileAutomaton(const std::string& match, bool icase,
                                          const AtomBytes& bytesOfAtom);

}  // namespace

std::shared_ptr<Program> compile(const std::string& match, bool icase,
                                 const AtomBytes& bytesOfAtom) {
  if (runsFirst) {
    if (auto program = compileRuns(match, icase, bytesOfAtom)) return program;
  }
  if (auto program = compileAutomaton(match, icase, bytesOfAtom)) return program;
  // Counted repeats too large to write out may still be runs with sets of lengths.
  return runsFirst ? nullptr : compileRuns(match, icase, bytesOfAtom);
}

bool setRunsFirst(bool first) {
  const bool old = runsFirst;
  runsFirst = first;
  return old;
}

namespace {

std::shared_ptr<Program> compileAutomaton(const std::string& match, bool icase,
                                          const AtomBytes& bytesOfAtom) {
  Syntax parser;
  if (!parse(match, icase, bytesOfAtom, parser)) return nullptr;
  const int root = parser.root;
  // A "^" or "\A" that starts the expression stands at the start of the text, and a "$", "\z"
  // or "\Z" that ends it at the end of the text (so do those at the start or the end of a
  // group or an alternative there), where each always holds when the whole text is matched:
  // they are dropped. A "\Z" anywhere else is declined (whether it holds depends on all the
  // rest of the text).
  trimEdges(parser.nodes, root, true);
  trimEdges(parser.nodes, root, false);
  bool assertions = false;
  bool lineAssertions = false;
  {
    std::vector<int> stack{root};
    while (!stack.empty()) {
      const Node& n = parser.nodes[size_t(stack.back())];
      stack.pop_back();
      if (n.kind == Node::ASSERT) {
        if (n.set == SOFT_END) return nullptr;
        assertions = true;
        lineAssertions = lineAssertions || n.set == LINE_START || n.set == LINE_END;
      }
      stack.insert(stack.end(), n.kids.begin(), n.kids.end());
    }
  }
  ByteSet word;
  std::memset(word.has, 0, sizeof word.has);
  if (assertions && !bytesOfAtom("\\w", icase, word.has)) return nullptr;
  // The line separators are no word bytes; each is a side of its own.
  const unsigned char separators[3] = {'\n', '\r', '\f'};
  if (lineAssertions)
    for (unsigned char c : separators)
      if (word.has[c]) return nullptr;
  // 64 bits of marks: at most 31 groups.
  if (parser.groups > 31) return nullptr;

  auto program = std::make_shared<Program>();
  program->groups = parser.groups;
  program->sets = parser.sets;
  // The word bytes, and each line separator, are sets of their own for the classes (never a
  // node's).
  std::vector<ByteSet> withSides = program->sets;
  withSides.push_back(word);
  if (lineAssertions) {
    for (unsigned char c : separators) {
      ByteSet one;
      std::memset(one.has, 0, sizeof one.has);
      one.has[c] = true;
      withSides.push_back(one);
    }
  }
  makeClasses(withSides, program->classes);
  program->classes.inSet.resize(program->sets.size());
  program->classes.sides = lineAssertions ? SIDES : 3;
  for (int b = 0; b < 256; ++b) program->classes.side[b] = word.has[b] ? WORD : OTHER;
  if (lineAssertions) {
    program->classes.side['\n'] = LF;
    program->classes.side['\r'] = CR;
    program->classes.side['\f'] = FF;
  }
  if (parser.nested || parser.emptyBody) {
    program->strategy = Strategy::GROUPS_ANYWHERE;
    if (!compileTagged(*program, parser.nodes, root)) return nullptr;
    return program;
  }
  program->strategy = Strategy::TOP_LEVEL;
  if (!compileTopLevel(*program, parser.nodes, root)) return nullptr;
  return program;
}

}  // namespace

int groupCount(const Program& program) { return program.groups; }

Strategy strategyOf(const Program& program) { return program.strategy; }

bool matchWhole(Program& program, const unsigned char* text, size_t n, std::vector<Span>& groups) {
  groups.clear();
  switch (program.strategy) {
    case Strategy::RUNS:
      return runs::match(*program.runs, text, n, groups);
    case Strategy::GROUPS_ANYWHERE:
      return matchTagged(program, text, n, groups);
    case Strategy::TOP_LEVEL:
      break;
  }
  return matchTopLevel(program, text, n, groups);
}

}  // namespace automaton
