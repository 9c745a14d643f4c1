// Automaton.cpp - the front of the engine's own matcher (Automaton.h): compile reads the
// expression and chooses the strategy, matchWhole runs the one chosen.
#include "engine/automaton/Automaton.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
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

// A counted repeat with a bound this high or higher is written out as that many copies, and
// a DFA state over them may hold every copy at once: the expression keeps its form as runs
// (when it has one) for a call whose states cost too much to build.
constexpr int LONG_COUNT = 16;
// The work of building states one call may do before the runs form answers instead (about a
// millisecond natively), and one more for every BUILD_BYTES bytes of the text.
constexpr long long DEFAULT_BUILD_BUDGET = 25000;
constexpr size_t BUILD_BYTES = 64;
long long buildBudget = DEFAULT_BUILD_BUDGET;  // setBuildBudget

bool holdsLongCount(const std::vector<Node>& nodes, int id) {
  const Node& n = nodes[size_t(id)];
  if (n.kind == Node::REPEAT && (n.min >= LONG_COUNT || n.max >= LONG_COUNT)) return true;
  for (int kid : n.kids)
    if (holdsLongCount(nodes, kid)) return true;
  return false;
}

// The expression as runs with sets of lengths (Runs.h); null when it is not of that form.
// With longOnly, only when it holds a long counted repeat.
std::shared_ptr<Program> compileRuns(const std::string& match, bool icase,
                                     const AtomBytes& bytesOfAtom, bool longOnly = false) {
  Syntax parser;
  if (!parse(match, icase, bytesOfAtom, parser) || parser.groups > MOST_GROUPS) return nullptr;
  const int root = parser.root;
  // The anchors at the edges always hold, as below; the word edges outside repeats keep the
  // places where they hold; any other assertion is declined.
  trimEdges(parser.nodes, root, true);
  trimEdges(parser.nodes, root, false);
  if (longOnly && !holdsLongCount(parser.nodes, root)) return nullptr;
  ByteSet word;
  std::memset(word.has, 0, sizeof word.has);
  const bool words = bytesOfAtom("\\w", icase, word.has);
  auto matcher =
      runs::build(parser.nodes, root, parser.sets, parser.groups, words ? &word : nullptr);
  if (!matcher) return nullptr;
  auto program = std::make_shared<Program>();
  program->strategy = Strategy::RUNS;
  program->groups = parser.groups;
  program->runs = matcher;
  return program;
}

// How an expression is written out: within the usual limit, or (after that and the runs form
// declined it) past it, as Automaton.h says.
enum class Size { USUAL, LARGE };

std::shared_ptr<Program> compileAutomaton(const std::string& match, bool icase,
                                          const AtomBytes& bytesOfAtom, Size size,
                                          size_t openUpTo = 0);
std::shared_ptr<Program> compileByLength(const std::string& match, bool icase,
                                         const AtomBytes& bytesOfAtom);
std::shared_ptr<LengthForms> lengthFormsOf(const std::string& match, bool icase,
                                           const AtomBytes& bytesOfAtom);

// The work a metered call may do (LazyDfa.h's workAllowance, the NFA nodes of the states a new
// transition steps from; a step that reuses one costs nothing): a base, a share per byte, and
// on a short text what states that grow with the place cost (a state can hold a node per
// iteration read so far, so their sum grows with the square of the text's length), up to a
// most. That is about what the plain algorithm spends on such a text, which it decides
// within some kilobytes; a long text asks for states that stay the same, as repeats whose
// counts are passed do.
constexpr std::ptrdiff_t WORK_BASE = std::ptrdiff_t(1) << 22;
constexpr std::ptrdiff_t WORK_PER_BYTE = 16;
constexpr std::ptrdiff_t WORK_MOST = std::ptrdiff_t(1) << 26;
std::ptrdiff_t workBase = WORK_BASE;  // setMeteredWorkBase

// The allowance scales with the base (a base of 0 allows nothing).
std::ptrdiff_t workFor(size_t n) {
  const std::ptrdiff_t bytes = std::ptrdiff_t(std::min<size_t>(n, size_t(1) << 24));
  const std::ptrdiff_t square = bytes < (std::ptrdiff_t(1) << 13) ? bytes * bytes : WORK_MOST;
  const std::ptrdiff_t all = WORK_BASE + WORK_PER_BYTE * bytes + std::min(square, WORK_MOST);
  return workBase == WORK_BASE ? all : std::ptrdiff_t(double(all) * double(workBase) / WORK_BASE);
}
// A large expression's DFAs each keep a mark per NFA node: at most this many in all.
constexpr size_t LARGE_DFA_NODES = 3 * LARGE_NODE_LIMIT;

}  // namespace

std::shared_ptr<Program> compile(const std::string& match, bool icase,
                                 const AtomBytes& bytesOfAtom) {
  if (runsFirst) {
    if (auto program = compileRuns(match, icase, bytesOfAtom)) return program;
  }
  if (auto program = compileAutomaton(match, icase, bytesOfAtom, Size::USUAL)) {
    // Metered within the usual limit: a group with more copies of its marks than a word has
    // bits. The runs form, linear in the text whatever the counts, takes it first where it can.
    if (program->metered && !runsFirst) {
      if (auto asRuns = compileRuns(match, icase, bytesOfAtom)) return asRuns;
    }
    // The same expression as runs, for the calls whose states would cost too much.
    if (auto asRuns = compileRuns(match, icase, bytesOfAtom, true)) program->runs = asRuns->runs;
    return program;
  }
  // Counted repeats too large to write out may still be runs with sets of lengths.
  if (!runsFirst) {
    if (auto program = compileRuns(match, icase, bytesOfAtom)) return program;
  }
  if (auto program = compileAutomaton(match, icase, bytesOfAtom, Size::LARGE)) {
    if (program->metered) program->byLength = lengthFormsOf(match, icase, bytesOfAtom);
    return program;
  }
  return compileByLength(match, icase, bytesOfAtom);
}

std::ptrdiff_t setMeteredWorkBase(std::ptrdiff_t base) {
  const std::ptrdiff_t old = workBase;
  workBase = base;
  return old;
}

bool setRunsFirst(bool first) {
  const bool old = runsFirst;
  runsFirst = first;
  return old;
}

long long setBuildBudget(long long work) {
  const long long old = buildBudget;
  buildBudget = work < 1 ? DEFAULT_BUILD_BUDGET : work;
  return old;
}

// ---- Forms by length -----------------------------------------------------------------------
//
// A counted repeat X{c,d} whose body reads at least m bytes on every way takes at most n / m
// iterations on a text of n bytes: where n <= d * m (the repeat's bar) the maximum is never
// reached, and X{c,} has exactly the ways of X{c,d} on that text, with the same groups. An
// expression written out past the usual limit, or too large to write out in any form, may be
// small with such maximums open: it gets a form per bar (the repeats whose bar is at or past
// it open), compiled when a text first asks for it and metered like the large form. A text
// that has a form is matched by it first; where there is none, or it runs out, the large form
// answers (when there is one), else the text is declined (the library's way).

struct LengthForms {
  std::string match;
  bool icase = false;
  AtomBytes bytesOfAtom;
  std::vector<size_t> bars;                     // ascending
  std::vector<std::shared_ptr<Program>> forms;  // per bar, when tried (null: too large too)
  std::vector<bool> tried;
  bool alone = false;  // no large form beside them
};

namespace {

// A repeat whose maximum a short text may leave unreached, worth opening: a long way from
// its minimum.
constexpr int OPEN_SPAN = 64;
// The most forms an expression keeps.
constexpr size_t MOST_FORMS = 8;

// The bar of the repeat at id, 0 when it has none.
size_t barOf(const std::vector<Node>& nodes, const Node& n) {
  if (n.kind != Node::REPEAT || n.max < 0 || n.max - n.min < OPEN_SPAN) return 0;
  size_t fewest, most;
  lengthsOf(nodes, n.kids[0], fewest, most);
  if (fewest == 0) return 0;
  return fewest > UNBOUNDED_LENGTH / size_t(n.max) ? UNBOUNDED_LENGTH : fewest * size_t(n.max);
}

void collectBars(const std::vector<Node>& nodes, int id, std::vector<size_t>& bars) {
  const Node& n = nodes[size_t(id)];
  if (size_t bar = barOf(nodes, n)) bars.push_back(bar);
  for (int kid : n.kids) collectBars(nodes, kid, bars);
}

// Opens the maximum of every repeat whose bar is at least openUpTo.
void openMaximums(std::vector<Node>& nodes, int id, size_t openUpTo) {
  for (size_t k = 0; k < nodes[size_t(id)].kids.size(); ++k)
    openMaximums(nodes, nodes[size_t(id)].kids[k], openUpTo);
  const size_t bar = barOf(nodes, nodes[size_t(id)]);
  if (bar != 0 && bar >= openUpTo) nodes[size_t(id)].max = -1;
}

std::shared_ptr<LengthForms> lengthFormsOf(const std::string& match, bool icase,
                                           const AtomBytes& bytesOfAtom) {
  Syntax parser;
  if (!parse(match, icase, bytesOfAtom, parser)) return nullptr;
  const int root = parser.root;
  auto forms = std::make_shared<LengthForms>();
  collectBars(parser.nodes, root, forms->bars);
  std::sort(forms->bars.begin(), forms->bars.end());
  forms->bars.erase(std::unique(forms->bars.begin(), forms->bars.end()), forms->bars.end());
  if (forms->bars.empty()) return nullptr;
  if (forms->bars.size() > MOST_FORMS) forms->bars.resize(MOST_FORMS);
  forms->match = match;
  forms->icase = icase;
  forms->bytesOfAtom = bytesOfAtom;
  forms->forms.resize(forms->bars.size());
  forms->tried.resize(forms->bars.size());
  return forms;
}

std::shared_ptr<Program> compileByLength(const std::string& match, bool icase,
                                         const AtomBytes& bytesOfAtom) {
  Syntax parser;
  if (!parse(match, icase, bytesOfAtom, parser) || parser.groups > MOST_GROUPS) return nullptr;
  auto forms = lengthFormsOf(match, icase, bytesOfAtom);
  if (!forms) return nullptr;
  forms->alone = true;
  auto program = std::make_shared<Program>();
  program->groups = parser.groups;
  program->metered = true;
  trimEdges(parser.nodes, parser.root, true);
  trimEdges(parser.nodes, parser.root, false);
  lengthsOf(parser.nodes, parser.root, program->shortest, program->longest);
  program->byLength = forms;
  return program;
}

// The form for a text of n bytes; null when there is none (longer than every bar, or too
// large even so).
Program* formFor(LengthForms& forms, size_t n) {
  const size_t k =
      size_t(std::lower_bound(forms.bars.begin(), forms.bars.end(), n) - forms.bars.begin());
  if (k == forms.bars.size()) return nullptr;
  if (!forms.tried[k]) {
    forms.tried[k] = true;
    forms.forms[k] =
        compileAutomaton(forms.match, forms.icase, forms.bytesOfAtom, Size::USUAL, forms.bars[k]);
    if (!forms.forms[k])
      forms.forms[k] =
          compileAutomaton(forms.match, forms.icase, forms.bytesOfAtom, Size::LARGE, forms.bars[k]);
    if (forms.forms[k]) forms.forms[k]->metered = true;
  }
  return forms.forms[k].get();
}

std::shared_ptr<Program> compileAutomaton(const std::string& match, bool icase,
                                          const AtomBytes& bytesOfAtom, Size size,
                                          size_t openUpTo) {
  Syntax parser;
  if (!parse(match, icase, bytesOfAtom, parser)) return nullptr;
  const int root = parser.root;
  if (openUpTo != 0) openMaximums(parser.nodes, root, openUpTo);

  // A "^" or "\A" that starts the expression stands at the start of the text, and a "$", "\z"
  // or "\Z" that ends it at the end of the text (so do those at the start or the end of a
  // group or an alternative there), where each always holds when the whole text is matched:
  // they are dropped. A "\Z" anywhere else is declined (whether it holds depends on all the
  // rest of the text).
  trimEdges(parser.nodes, root, true);
  trimEdges(parser.nodes, root, false);
  bool tagged = parser.nested || parser.emptyBody;
  if (size == Size::LARGE && tagged) {
    // Past the usual limit: a counted body's iterations that read nothing collapsed, and the
    // earlier iterations of a repeated group as plain ones, which may leave every body reading
    // something and every group at the top level.
    collapseEmptyIterations(parser.nodes, root);
    lastIterationApart(parser.nodes, root);
    tagged =
        someRepeatReadsNothing(parser.nodes, root) || !everyGroupAtTopLevel(parser.nodes, root);
  }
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
  if (parser.groups > MOST_GROUPS) return nullptr;

  auto program = std::make_shared<Program>();
  program->groups = parser.groups;
  lengthsOf(parser.nodes, root, program->shortest, program->longest);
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
  if (tagged) {
    program->strategy = Strategy::GROUPS_ANYWHERE;
    if (!compileTagged(*program, parser.nodes, root,
                       size == Size::LARGE ? LARGE_NODE_LIMIT : NODE_LIMIT))
      return nullptr;
    program->metered = program->metered || size == Size::LARGE;
    return program;
  }
  program->strategy = Strategy::TOP_LEVEL;
  if (size == Size::LARGE) {
    program->forward.limit = LARGE_NODE_LIMIT;
    program->backward.limit = LARGE_NODE_LIMIT;
  }
  if (!compileTopLevel(*program, parser.nodes, root)) return nullptr;
  const size_t nodes = program->forward.nodes.size();
  program->metered = nodes > NODE_LIMIT;
  if (nodes * size_t(2 * program->groups + 1) > LARGE_DFA_NODES) return nullptr;
  return program;
}

}  // namespace

int groupCount(const Program& program) { return program.groups; }

Strategy strategyOf(const Program& program) { return program.strategy; }

bool metered(const Program& program) { return program.metered; }

namespace {

// Sets the work of building states left for one call, and takes the limit away after it.
class BuildBudget {
 public:
  explicit BuildBudget(long long work) { buildLeft = work; }
  ~BuildBudget() { buildLeft = LLONG_MAX; }
  BuildBudget(const BuildBudget&) = delete;
  BuildBudget& operator=(const BuildBudget&) = delete;
};

Answer matchChosen(Program& program, const unsigned char* text, size_t n,
                   std::vector<Span>& groups) {
  auto answer = [](bool matched) { return matched ? Answer::MATCH : Answer::NO_MATCH; };
  auto chosen = [&program, text, n, &groups] {
    switch (program.strategy) {
      case Strategy::RUNS:
        return runs::match(*program.runs, text, n, groups);
      case Strategy::GROUPS_ANYWHERE:
        return matchTagged(program, text, n, groups);
      case Strategy::TOP_LEVEL:
        break;
    }
    return matchTopLevel(program, text, n, groups);
  };
  if (!program.metered) return answer(chosen());
  // The states a DFA builds throw before they change anything, so the program stays whole.
  std::ptrdiff_t allowance = workFor(n);
  struct Metered {
    explicit Metered(std::ptrdiff_t* allowance) { workAllowance = allowance; }
    ~Metered() { workAllowance = nullptr; }
  } metering(&allowance);
  try {
    return answer(chosen());
  } catch (const WorkExhausted&) {
    groups.clear();
    return Answer::DECLINED;
  }
}

}  // namespace

Answer matchWhole(Program& program, const unsigned char* text, size_t n,
                  std::vector<Span>& groups) {
  groups.clear();
  if (n < program.shortest || n > program.longest) return Answer::NO_MATCH;
  if (program.byLength) {
    if (Program* form = formFor(*program.byLength, n)) {
      const Answer answer = matchWhole(*form, text, n, groups);
      if (answer != Answer::DECLINED) return answer;
    }
    if (program.byLength->alone) return Answer::DECLINED;
  }
  if (!program.runs || program.strategy == Strategy::RUNS)
    return matchChosen(program, text, n, groups);
  // Long counted repeats written out: where the states they make cost more to build than the
  // budget allows (each can hold a node per copy, "(?:.?){1,1000}.{1000,}" a thousand and more
  // at every new place), the runs form answers, from then on, in time that does not depend
  // on the counts. Both are exact; this call's work so far is lost, at most the budget.
  try {
    BuildBudget budget(buildBudget + static_cast<long long>(n / BUILD_BYTES));
    return matchChosen(program, text, n, groups);
  } catch (const BuildTooDear&) {
  }
  program.strategy = Strategy::RUNS;
  return runs::match(*program.runs, text, n, groups) ? Answer::MATCH : Answer::NO_MATCH;
}

}  // namespace automaton
