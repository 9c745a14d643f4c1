// RegexBench.cpp - what one trigger costs: the plain algorithm, our engine and the library's
// Perl mode, over the same texts, in one process and one run.
//
// Engines:
//   reference  the plain algorithm (matchWholeReference): compile afresh, POSIX match
//   project    compilePattern (cached) + matchWhole with the text's length, as navigation
//              calls them (the length measured once per trigger, the text never copied)
//   perl       the library's Perl mode with the expressions compiled once: a speed floor for
//              this library, not our semantics
//   pcre2      PCRE2 with its JIT, and
//   re2        RE2: two other engines (the benchmark's only, never the plug-in's), each with
//              the expressions compiled once, anchored at both ends, the dot taking every byte,
//              "^" and "$" at line ends, icase as the entry says; an expression a peer refuses
//              (back-references, lookaround, \< ...) is left out of its trigger, so a peer's
//              trigger does at most the work of ours
//   floor      one read of the text per entry: the places of a byte the entry requires (or of
//              none) counted over the whole text, 16 bytes a step; what any engine that reads
//              the text once per entry pays
// Scenarios: the 13 presets as the live list on prose of 100 B to 1 MB with the targets at the
// start, middle, end or absent; the pathological clipboards at 1 KB, 12 KB, 100 KB and 1 MB; the
// user-style expressions as the list, on prose and on an e-mail, 1 KB to 16 MB; settings load and
// save with 10 to 1,000 entries. Larger texts (100 KB of the user list, 4 and 16 MB) run our
// engine, the peers and the floor only (the plain algorithm takes seconds). After the runs it
// prints the table with the ratios and the worst single entry and trigger of our engine per text
// (each entry timed alone), and writes both as CSV when asked; "with targets" is a hotkey press
// with navigateAll set, each matching entry's target built too (template, trim, URL encoding).
//
//   regex_bench [--table=FILE.csv] [--bound=FILE.csv] [--nested=FILE.csv] [benchmark options]
//   regex_bench --nested-only            the table of groups anywhere (each entry alone) only
//   regex_bench --first-only             the first match of fresh counted nullable repeats only
//                                         (--first=FILE.csv writes that table in a full run)
//   regex_bench --many-words-only        a search for any of 50 or 500 words on 1 and 16 MB only
//   regex_bench --many-words-wine=DIR     writes those entries, texts and a refhost script into
//                                         DIR, for a run through the DLL under Wine
//   regex_bench --counted-words-wine=DIR  writes the counted-words entry, 16 MB of prose and of
//                                         prose with numbers, and a refhost script into DIR
//   regex_bench --counted-only           counted repeats in the thousands only: compile, first
//                                         and steady match (--counted=FILE.csv writes it)
//   regex_bench --presets-ini=FILE       writes the 13 presets (navigateAll) as settings, for
//                                         the Wine run of scripts/bench.sh
//   regex_bench --callgrind=SIZE:ENGINE[:TEXT]  one trigger on prose of SIZE bytes (TEXT: start,
//                                         the default, middle, end, absent; user: the user-style
//                                         list), for
//                                         valgrind --tool=callgrind --toggle-collect=benchMeasured
#include <benchmark/benchmark.h>
#include <emmintrin.h>
#include <re2/re2.h>
#include <boost/regex.hpp>
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "binding/Settings.h"
#include "engine/Navigation.h"
#include "engine/Patterns.h"
#include "engine/Regex.h"
#include "engine/RegexControls.h"
#include "engine/RegexShape.h"
#include "testing/RegexCorpus.h"
#include "testing/RegexReference.h"

namespace {

struct Entry {
  std::string match;
  int icase;
};

std::vector<Entry> presetList() {
  std::vector<Entry> out;
  for (int row = 0; row < PRESET_COUNT; ++row)
    out.push_back({g_presets[row].match, g_presets[row].icase});
  return out;
}

std::vector<Entry> userList() {
  std::vector<Entry> out;
  for (const corpus::UserPattern& p : corpus::userPatterns()) out.push_back({p.match, p.icase});
  return out;
}

// One trigger as the popup builds it: every entry is tried. Returns the number that matched.
int triggerReference(const std::vector<Entry>& list, const std::string& text) {
  int matched = 0;
  MatchResult result;
  for (const Entry& e : list)
    matched += matchWholeReference(text.c_str(), e.match.c_str(), e.icase, result) ==
               MatchOutcome::MATCHED;
  return matched;
}

int triggerProject(const std::vector<Entry>& list, const std::string& text) {
  int matched = 0;
  MatchResult result;
  for (const Entry& e : list)
    matched += matchWhole(text.c_str(), text.size(), compilePattern(e.match.c_str(), e.icase),
                          result) == MatchOutcome::MATCHED;
  return matched;
}

// A hotkey press with navigateAll set: the plan of the 13 presets (match, template, trim,
// encode for each), as navigateNewestItem makes it before it opens anything.
int triggerTargets(const std::string& text) {
  static NavigationSettings presets;  // static: the flags start at 0
  if (presets.count() == 0) {
    for (int row = 0; row < PRESET_COUNT; ++row) presets.entries.addItem(makeEntryFromPreset(row));
    presets.navigateAll = 1;
  }
  static const PatternEntry noDefault;
  int matched = 0;
  for (const PlannedEntry& planned :
       planNavigation(presets, noDefault, text.c_str(), text.size()).entries)
    matched += planned.outcome == TargetOutcome::TARGET;
  return matched;
}

struct PerlList {
  std::vector<std::unique_ptr<boost::regex>> expressions;
  explicit PerlList(const std::vector<Entry>& list) {
    for (const Entry& e : list) {
      boost::regex::flag_type flags = boost::regex::normal;
      if (e.icase) flags |= boost::regex::icase;
      try {
        expressions.push_back(std::make_unique<boost::regex>(e.match, flags));
      } catch (...) {
        expressions.push_back(nullptr);
      }
    }
  }
};

int triggerPerl(const PerlList& list, const std::string& text) {
  int matched = 0;
  boost::cmatch m;
  for (const auto& re : list.expressions) {
    if (!re) continue;
    try {
      matched += boost::regex_match(text.c_str(), text.c_str() + text.size(), m, *re);
    } catch (...) {
    }
  }
  return matched;
}

// PCRE2 with its JIT: the whole text, as the plug-in matches it.
struct Pcre2List {
  std::vector<pcre2_code*> codes;
  pcre2_match_data* data = nullptr;
  pcre2_match_context* context = nullptr;
  pcre2_jit_stack* stack = nullptr;
  explicit Pcre2List(const std::vector<Entry>& list) {
    for (const Entry& e : list) {
      int error = 0;
      PCRE2_SIZE offset = 0;
      uint32_t options = PCRE2_ANCHORED | PCRE2_ENDANCHORED | PCRE2_DOTALL | PCRE2_MULTILINE;
      if (e.icase) options |= PCRE2_CASELESS;
      pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(e.match.c_str()),
                                       e.match.size(), options, &error, &offset, nullptr);
      if (code && pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0) {
        pcre2_code_free(code);  // a JIT peer only: the interpreter is not the figure
        code = nullptr;
      }
      if (code) codes.push_back(code);
    }
    data = pcre2_match_data_create(64, nullptr);
    context = pcre2_match_context_create(nullptr);
    stack = pcre2_jit_stack_create(32 << 10, 64 << 20, nullptr);
    pcre2_jit_stack_assign(context, nullptr, stack);
  }
  ~Pcre2List() {
    for (pcre2_code* code : codes) pcre2_code_free(code);
    pcre2_match_data_free(data);
    pcre2_match_context_free(context);
    pcre2_jit_stack_free(stack);
  }
  Pcre2List(const Pcre2List&) = delete;
  Pcre2List& operator=(const Pcre2List&) = delete;
};

int triggerPcre2(const Pcre2List& list, const std::string& text) {
  int matched = 0;
  for (pcre2_code* code : list.codes)
    matched += pcre2_jit_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                               list.data, list.context) > 0;
  return matched;
}

// RE2, with the groups asked for as our engine fills them.
struct Re2List {
  std::vector<std::unique_ptr<re2::RE2>> expressions;
  explicit Re2List(const std::vector<Entry>& list) {
    for (const Entry& e : list) {
      re2::RE2::Options options;
      options.set_dot_nl(true);
      options.set_case_sensitive(!e.icase);
      options.set_log_errors(false);
      options.set_max_mem(int64_t(64) << 20);
      auto re = std::make_unique<re2::RE2>("(?m)" + e.match, options);
      if (re->ok()) expressions.push_back(std::move(re));
    }
  }
};

int triggerRe2(const Re2List& list, const std::string& text) {
  int matched = 0;
  re2::StringPiece groups[64];
  for (const auto& re : list.expressions) {
    int n = std::min(re->NumberOfCapturingGroups() + 1, 64);
    matched += re->Match(text, 0, text.size(), re2::RE2::ANCHOR_BOTH, groups, n);
  }
  return matched;
}

// The floor: per entry, the places of a byte it requires counted over the whole text.
struct FloorList {
  std::vector<unsigned char> bytes;
  explicit FloorList(const std::vector<Entry>& list) {
    for (const Entry& e : list) {
      std::vector<expression::RequiredByte> required =
          expression::looseRequiredBytes(e.match, e.icase != 0);
      bytes.push_back(required.empty() ? 0 : required[0].variants[0]);
    }
  }
};

size_t countByte(const std::string& text, unsigned char byte) {
  const char* p = text.data();
  const size_t n = text.size();
  size_t count = 0;
  size_t i = 0;
  const __m128i wanted = _mm_set1_epi8(char(byte));
  for (; i + 16 <= n; i += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    count += __builtin_popcount(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted))));
  }
  for (; i < n; ++i) count += static_cast<unsigned char>(p[i]) == byte;
  return count;
}

int triggerFloor(const FloorList& list, const std::string& text) {
  int found = 0;
  for (unsigned char byte : list.bytes) found += countByte(text, byte) > 0;
  return found;
}

// Texts are made once and kept: the 16 MB ones take a while to build.
const std::string& textFor(const std::string& key, size_t size) {
  static std::map<std::string, std::string> texts;
  auto found = texts.find(key);
  if (found != texts.end()) return found->second;
  std::string text;
  for (corpus::Placement p : {corpus::Placement::START, corpus::Placement::MIDDLE,
                              corpus::Placement::END, corpus::Placement::ABSENT})
    if (key.find(std::string("prose-") + corpus::placementName(p) + "/") != std::string::npos)
      text = corpus::proseWithTargets(size, p);
  for (corpus::Pathological k : {corpus::Pathological::URL_LIST, corpus::Pathological::EMAIL_LIST,
                                 corpus::Pathological::LONG_URL, corpus::Pathological::BASE64})
    if (key.find(std::string(corpus::pathologicalName(k)) + "/") != std::string::npos)
      text = corpus::pathological(k, size);
  if (key.rfind("user-mail/", 0) == 0) text = corpus::mail(size);
  return texts.emplace(key, std::move(text)).first->second;
}

enum Engine { REFERENCE, PROJECT, PERL, PCRE2, RE2, FLOOR, ENGINE_COUNT };
const char* const ENGINE_NAMES[] = {"reference", "project", "perl", "pcre2-jit", "re2", "floor"};

// allEngines: the plain algorithm and the library's Perl mode too (too slow beyond a megabyte);
// the project, the peers and the floor always.
void registerTrigger(const std::string& scenario, size_t size, const std::vector<Entry>& list,
                     bool allEngines) {
  std::string key = scenario + "/" + std::to_string(size);
  for (int engine = REFERENCE; engine < ENGINE_COUNT; ++engine) {
    if (!allEngines && (engine == REFERENCE || engine == PERL)) continue;
    std::string name = key + "/" + ENGINE_NAMES[engine];
    benchmark::RegisterBenchmark(
        name.c_str(),
        [key, size, list, engine](benchmark::State& st) {
          const std::string& text = textFor(key, size);
          PerlList perl(engine == PERL ? list : std::vector<Entry>());
          Pcre2List pcre2(engine == PCRE2 ? list : std::vector<Entry>());
          Re2List re2(engine == RE2 ? list : std::vector<Entry>());
          FloorList floor(list);
          triggerProject(list, text);  // the cache is warm, as from the second trigger on
          for (auto _ : st) {
            int matched = engine == REFERENCE ? triggerReference(list, text)
                          : engine == PROJECT ? triggerProject(list, text)
                          : engine == PERL    ? triggerPerl(perl, text)
                          : engine == PCRE2   ? triggerPcre2(pcre2, text)
                          : engine == RE2     ? triggerRe2(re2, text)
                                              : triggerFloor(floor, text);
            benchmark::DoNotOptimize(matched);
          }
          if (engine == PCRE2) st.counters["entries"] = double(pcre2.codes.size());
          if (engine == RE2) st.counters["entries"] = double(re2.expressions.size());
          st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(text.size()));
        })
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.2);
  }
}

void registerSettings(int count) {
  for (const char* what : {"save", "load"}) {
    std::string name = std::string("settings-") + what + "/" + std::to_string(count) + "/project";
    bool save = what[0] == 's';
    benchmark::RegisterBenchmark(
        name.c_str(),
        [count, save](benchmark::State& st) {
          std::string file = "/tmp/zirrow-bench-" + std::to_string(count) + ".ini";
          std::remove(file.c_str());
          liveSettings.deleteEntries();
          for (int i = 0; i < count; ++i)
            liveSettings.entries.addItem(makeEntryFromPreset(i % PRESET_COUNT), -1);
          saveSettings(file.c_str(), "Tolvo");
          for (auto _ : st) {
            if (save)
              saveSettings(file.c_str(), "Tolvo");
            else
              loadSettings(file.c_str(), "Tolvo");
          }
          liveSettings.deleteEntries();
          std::remove(file.c_str());
        })
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.2);
  }
}

struct Row {
  double us[ENGINE_COUNT] = {-1, -1, -1, -1, -1, -1};
};

// Collects every run's time per iteration, keyed by scenario (the name without the engine).
class TableReporter : public benchmark::ConsoleReporter {
 public:
  std::vector<std::string> order;
  std::map<std::string, Row> rows;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      std::string name = run.benchmark_name();
      size_t option = name.find("/min_time:");
      if (option != std::string::npos) name.erase(option);
      size_t slash = name.rfind('/');
      std::string scenario = name.substr(0, slash);
      std::string engine = name.substr(slash + 1);
      if (engine.find("/") != std::string::npos) continue;
      for (int e = REFERENCE; e < ENGINE_COUNT; ++e) {
        if (engine == ENGINE_NAMES[e]) {
          if (!rows.count(scenario)) order.push_back(scenario);
          rows[scenario].us[e] = run.GetAdjustedRealTime();
        }
      }
    }
  }
};

std::string cell(double v, const char* format) {
  if (v < 0) return "";
  char buf[32];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// One row per scenario: each engine's µs per trigger and the ratios (the plain algorithm over
// ours, ours over the library's Perl mode, over PCRE2-JIT and over the floor).
void writeTable(const TableReporter& r, FILE* out, bool csv) {
  const char* sep = csv ? "," : " | ";
  if (csv)
    std::fprintf(out,
                 "scenario,reference_us,project_us,perl_us,pcre2_jit_us,re2_us,floor_us,"
                 "speedup_vs_reference,project_over_perl,project_over_pcre2,project_over_floor\n");
  else
    std::fprintf(out,
                 "| scenario | reference µs | project µs | perl floor µs | pcre2-jit µs | re2 µs | "
                 "scan floor µs | reference/project | project/perl | project/pcre2 | "
                 "project/floor |\n|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  auto ratio = [](double a, double b) { return a > 0 && b > 0 ? a / b : -1; };
  for (const std::string& scenario : r.order) {
    const Row& row = r.rows.at(scenario);
    std::string line = std::string(csv ? "" : "| ") + scenario;
    for (int e : {REFERENCE, PROJECT, PERL, PCRE2, RE2, FLOOR})
      line += sep + cell(row.us[e], e == REFERENCE ? "%.1f" : "%.2f");
    line += sep + cell(ratio(row.us[REFERENCE], row.us[PROJECT]), "%.0fx");
    line += sep + cell(ratio(row.us[PROJECT], row.us[PERL]), "%.2f");
    line += sep + cell(ratio(row.us[PROJECT], row.us[PCRE2]), "%.2f");
    line += sep + cell(ratio(row.us[PROJECT], row.us[FLOOR]), "%.2f");
    std::fprintf(out, "%s%s\n", line.c_str(), csv ? "" : " |");
  }
}

double millisecondsOf(const std::function<void()>& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Our engine on every text up to 16 MB: the slowest single entry and the whole trigger.
void writeBound(FILE* out, bool csv) {
  const std::vector<Entry> list = presetList();
  if (csv)
    std::fprintf(out, "text,bytes,worst_entry_ms,worst_entry,trigger_ms,targets_ms,cut_entries\n");
  else
    std::fprintf(out,
                 "| text | bytes | worst entry ms | worst entry | trigger ms | with targets ms | "
                 "cut |\n|---|---:|---:|---|---:|---:|---:|\n");
  std::vector<std::string> scenarios = {"prose-start", "prose-middle", "prose-end", "prose-absent",
                                        "url-list",    "email-list",   "long-url",  "base64"};
  for (const std::string& scenario : scenarios) {
    for (size_t size : {size_t(12) << 10, size_t(1) << 20, size_t(4) << 20, size_t(16) << 20}) {
      const std::string& text = textFor(scenario + "/" + std::to_string(size), size);
      triggerProject(list, text);
      double worst = 0;
      int worstRow = 0;
      int cut = 0;
      MatchResult result;
      double whole = millisecondsOf([&] { triggerProject(list, text); });
      // A hotkey press with navigateAll: each matching entry's target built too.
      double targets = millisecondsOf([&] { triggerTargets(text); });
      for (size_t i = 0; i < list.size(); ++i) {
        CompiledPattern p = compilePattern(list[i].match.c_str(), list[i].icase);
        double ms = millisecondsOf([&] { matchWhole(text.c_str(), text.size(), p, result); });
        cut += lastMatchStats().cut;
        if (ms > worst) {
          worst = ms;
          worstRow = int(i);
        }
      }
      std::fprintf(
          out,
          csv ? "%s,%zu,%.2f,%s,%.2f,%.2f,%d\n" : "| %s | %zu | %.2f | %s | %.2f | %.2f | %d |\n",
          scenario.c_str(), size, worst, g_presets[worstRow].name, whole, targets, cut);
    }
  }
}

// The hostile entries (corpus::hostileCases), each alone on its own text at the size where it
// was found to hold the host and at 1 and 16 MB: ms of one matchWhole (the least of three),
// the outcome and what stopped it. No entry may take more than 50 ms.
void writeHostile(FILE* out, bool csv) {
  if (csv)
    std::fprintf(out, "case,expression,icase,bytes,ms,outcome,states,bytes_scanned,cut\n");
  else
    std::fprintf(out,
                 "| case | expression | icase | bytes | ms | outcome | cut "
                 "|\n|---|---|---:|---:|---:|---|---|\n");
  for (const corpus::HostileCase& c : corpus::hostileCases()) {
    std::vector<size_t> sizes = {c.reportedSize, size_t(1) << 20, size_t(16) << 20};
    if (c.reportedSize == sizes[1]) sizes.erase(sizes.begin());
    for (size_t size : sizes) {
      const std::string text = corpus::hostileText(c, size);
      CompiledPattern p = compilePattern(c.match, c.icase);
      MatchResult result;
      double best = -1;
      MatchOutcome outcome = MatchOutcome::NO_MATCH;
      for (int run = 0; run < 3; ++run) {
        double ms =
            millisecondsOf([&] { outcome = matchWhole(text.c_str(), text.size(), p, result); });
        if (best < 0 || ms < best) best = ms;
      }
      const MatchStats& s = lastMatchStats();
      const char* verdict = outcome == MatchOutcome::MATCHED    ? "matched"
                            : outcome == MatchOutcome::NO_MATCH ? "no match"
                                                                : "cut";
      std::string why = describeCut(s);
      for (char& ch : why)
        if (ch == ',') ch = ';';
      if (csv)
        std::fprintf(out, "%s,\"%s\",%d,%zu,%.2f,%s,%lld,%lld,\"%s\"\n", c.name, c.match, c.icase,
                     size, best, verdict, s.states, s.bytes, why.c_str());
      else
        std::fprintf(out, "| %s | `%s` | %d | %zu | %.2f | %s | %s |\n", c.name, c.match, c.icase,
                     size, best, verdict, why.c_str());
    }
  }
}

// Expressions with groups inside repeats, alternatives and other groups, as users write them,
// each alone on a text it matches (or prose with the targets at the start; labels-no-dot: a
// text it does not) of 1 KB, 1 MB and 16 MB: ms of one matchWhole (the least of three), the
// outcome and the way it was decided.
struct NestedCase {
  const char* name;
  const char* match;
  int icase;
  const char* text;  // a piece repeated to the size, then `tail`; "prose" for prose with targets,
                     // "numbers" for prose with numbers among the words
  const char* tail;
};

const NestedCase NESTED_CASES[] = {
    {"host-labels", "(\\w+\\.)+\\w+", 0, "ab.", "com"},
    {"optional-prefix", "(?:(\\d+)-)?(\\d+)", 0, "1", "-42"},
    {"alternative-in-repeat", "((a)|b)*", 0, "ab", ""},
    {"query-pairs", "(?:(\\w+)=(\\w*)&)*(\\w+)=(\\w*)", 0, "key=value&", "last=1"},
    {"query-prose-words", "(?:(\\w+)=(\\w*)&)*(\\w+)=(\\w*)", 0, "query", "last="},
    {"words", "(?:(\\S+)\\s+)*(\\S+)", 0, "prose", ""},
    // The same on one long word (group 1 takes no part), and labels without a dot (no match).
    {"words-one-word", "(?:(\\S+)\\s+)*(\\S+)", 0, "ab.", "com"},
    {"labels-no-dot", "(\\w+\\.)+\\w+", 0, "ab", ""},
    {"url-host-labels", ".*?(https?://((\\w+)\\.)+\\w+)\\S*\\s.*", 1, "prose", ""},
    {"mail-parts", ".*?((\\w+(?:\\.\\w+)*)@((\\w+)\\.)+\\w+).*", 1, "prose", ""},
    {"optional-version", ".*?bug\\s+(\\d+)(\\.(\\d+))?.*", 1, "prose", ""},
    // Counted repeats of counted repeats, too large to write out: runs with sets of lengths.
    {"counted-nest", "(a{1,5000}){1,5000}", 0, "a", ""},
    {"counted-digits", ".*?(\\d{1,1000}){1,1000}.*", 1, "prose", ""},
    {"counted-words", "(.*?) (\\d{1,1000}){1,1000} (.*)", 0, "prose", ""},
    // The same on prose in which numbers are common (after about one word in six).
    {"counted-words-numbers", "(.*?) (\\d{1,1000}){1,1000} (.*)", 0, "numbers", ""},
    // Ordinary expressions users write, each to stay within 50 ms on 16 MB under Wine.
    {"last-word", "(?:.*\\s)?(\\S+)", 0, "prose", ""},
    {"twenty-a", "(.*a){20}", 0, "abc ", "a"},
    {"words-to-end", "(\\w+\\s?)+$", 0, "word ", "end"},
    {"about-other", "(.*)(about|other)(.*)", 1, "prose", ""},
    {"words-and-digits", "(?:[a-z]+\\d*)+!", 0, "a", "!"},
};

std::string nestedText(const NestedCase& c, size_t size) {
  if (std::strcmp(c.text, "prose") == 0)
    return corpus::proseWithTargets(size, corpus::Placement::START);
  if (std::strcmp(c.text, "numbers") == 0) return corpus::proseWithNumbers(size);
  if (std::strcmp(c.text, "query") == 0) {
    // "word=word&word=&..." from the words of prose (every third value empty), then `tail`.
    const std::string words = corpus::prose(2 * size);
    std::string out;
    std::string word;
    int count = 0;
    for (char ch : words + " ") {
      if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_') {
        word += ch;
      } else if (!word.empty()) {
        if (count % 2 == 0)
          out += word + "=";
        else
          out += (count % 6 == 5 ? "" : word) + "&";
        ++count;
        word.clear();
      }
      if (out.size() >= size) break;
    }
    if (count % 2 == 1) out += "&";
    return out + c.tail;
  }
  std::string out;
  const size_t piece = std::strlen(c.text);
  out.reserve(size + piece + std::strlen(c.tail));
  while (out.size() + piece <= size) out += c.text;
  return out + c.tail;
}

// One entry's matchWhole on a text, the least of three runs: ms, the outcome, the way.
struct TimedMatch {
  double ms;
  const char* verdict;
  const char* path;
};

TimedMatch leastOfThree(const std::string& text, const CompiledPattern& p) {
  MatchResult result;
  double best = -1;
  MatchOutcome outcome = MatchOutcome::NO_MATCH;
  for (int run = 0; run < 3; ++run) {
    double ms = millisecondsOf([&] { outcome = matchWhole(text.c_str(), text.size(), p, result); });
    if (best < 0 || ms < best) best = ms;
  }
  const char* verdict = outcome == MatchOutcome::MATCHED    ? "matched"
                        : outcome == MatchOutcome::NO_MATCH ? "no match"
                                                            : "cut";
  return {best, verdict, lastMatchStats().path == MatchPath::AUTOMATON ? "automaton" : "library"};
}

void writeNested(FILE* out, bool csv) {
  if (csv)
    std::fprintf(out, "case,expression,icase,bytes,ms,outcome,path\n");
  else
    std::fprintf(out,
                 "| case | expression | icase | bytes | ms | outcome | path "
                 "|\n|---|---|---:|---:|---:|---|---|\n");
  for (const NestedCase& c : NESTED_CASES) {
    for (size_t size : {size_t(1) << 10, size_t(1) << 20, size_t(16) << 20}) {
      const std::string text = nestedText(c, size);
      const TimedMatch m = leastOfThree(text, compilePattern(c.match, c.icase));
      const double best = m.ms;
      const char* verdict = m.verdict;
      const char* path = m.path;
      if (csv)
        std::fprintf(out, "%s,\"%s\",%d,%zu,%.2f,%s,%s\n", c.name, c.match, c.icase, text.size(),
                     best, verdict, path);
      else
        std::fprintf(out, "| %s | `%s` | %d | %zu | %.2f | %s | %s |\n", c.name, c.match, c.icase,
                     text.size(), best, verdict, path);
    }
  }
}

// Counted repeats of bodies that can read nothing, each compiled afresh and matched once (the
// first match builds the matcher's states): ms of the compile, of the first match, of a second
// one, and of the plain algorithm, on texts of the sizes where they were found slow.
struct FirstMatchCase {
  const char* name;
  const char* match;
  int icase;
  const char* piece;  // repeated to `size` bytes, then `tail`
  size_t size;
  const char* tail;
};

const FirstMatchCase FIRST_MATCH_CASES[] = {
    {"optional-dots", "((?:.?){1,1000})", 0, "a", 1000, ""},
    {"optional-dots-100", "((?:.?){1,1000})", 0, "a", 100, ""},
    {"optional-dots-lazy-rest", "((?:.{0,1}){1,1000}).{1000,}?b{1}?", 1, "a", 1001, "b"},
    {"optional-dots-zeros", "((?:.{0,1}){1,1000})(0{1000,}?0)\\D", 0, "0", 1002, "x"},
    {"optional-dots-between",
     "\\S(?:9[[:lower:]A-F]{2,})((?:.{0,1}){1,1000}?)_{1,4097}?(?:9.{254,258}?)", 0, "a", 20,
     "9ab_______________________________9"},
    // Long counted repeats of one class (or of alternatives of single bytes) that overlap, so
    // that a DFA state holds a node per copy: found by a random search of such forms.
    {"long-words-rest", "x?(\\w{856,})([^x]{2,1948})", 0, "aaaa0", 1837, ""},
    {"either-class-then-dots", "(?:\\S|\\s){0,1000}[^x]{1,1}?.{2,3100}?", 1, "a", 1001, "b"},
    {"dots-after-optional-spaces", "((?:\\s?){0,1000})(?:.?){1,1070}((?:.?){1,859}?)", 0, "00000a",
     1425, ""},
    {"long-dots-then-b", "(.{1000,})b", 0, "a", 1000000, "b"},
    // A word boundary among them: the runs form keeps the places where it holds.
    {"boundary-then-long-classes", "\\b(?:.|\\d){1,1551}(?:.|\\D){0,130}(?:\\w|\\S){1,866}", 0,
     "a0 b", 1500, ""},
};

std::string firstMatchText(const FirstMatchCase& c) {
  std::string out;
  while (out.size() + std::strlen(c.piece) <= c.size) out += c.piece;
  out += c.tail;
  if (std::strcmp(c.name, "optional-dots-between") == 0) {
    // "x9ab" then underscores, then "9" and 255 bytes: 308 bytes in all.
    out = "x9ab" + std::string(48, '_') + "9" + std::string(255, 'z');
  }
  return out;
}

void writeFirstMatch(FILE* out, bool csv) {
  if (csv)
    std::fprintf(out,
                 "case,expression,icase,bytes,compile_ms,first_ms,again_ms,reference_ms,outcome,"
                 "path\n");
  else
    std::fprintf(
        out,
        "| case | expression | icase | bytes | compile ms | first match ms | again ms | "
        "plain algorithm ms | outcome | path |\n|---|---|---:|---:|---:|---:|---:|---:|---|"
        "---|\n");
  for (const FirstMatchCase& c : FIRST_MATCH_CASES) {
    const std::string text = firstMatchText(c);
    clearPatternCache();
    MatchResult result;
    MatchOutcome outcome = MatchOutcome::NO_MATCH;
    CompiledPattern pattern;
    double compile = millisecondsOf([&] { pattern = compilePattern(c.match, c.icase); });
    double first =
        millisecondsOf([&] { outcome = matchWhole(text.c_str(), text.size(), pattern, result); });
    const char* path = lastMatchStats().path == MatchPath::AUTOMATON ? "automaton" : "library";
    double again = millisecondsOf(
        [&] { matchWhole(text.c_str(), text.size(), compilePattern(c.match, c.icase), result); });
    MatchResult expected;
    double reference =
        millisecondsOf([&] { matchWholeReference(text.c_str(), c.match, c.icase, expected); });
    const char* verdict = outcome == MatchOutcome::MATCHED    ? "matched"
                          : outcome == MatchOutcome::NO_MATCH ? "no match"
                                                              : "cut";
    std::fprintf(out,
                 csv ? "%s,\"%s\",%d,%zu,%.3f,%.3f,%.3f,%.3f,%s,%s\n"
                     : "| %s | `%s` | %d | %zu | %.3f | %.3f | %.3f | %.3f | %s | %s |\n",
                 c.name, c.match, c.icase, text.size(), compile, first, again, reference, verdict,
                 path);
  }
}

// Counted repeats of short alternations and sequences in the thousands (written out past the
// usual limit, their calls metered), each compiled afresh, on a text of its body's tokens
// (random, seeded) at the size where it was found cut and at 1 MB: ms of the compile, of the
// first match, the steady match (the least of three more) and the plain algorithm (on the
// short text only: it is cut on the long one).
struct CountedCase {
  const char* name;
  const char* match;
  int icase;
  const char* tokens[2];
  const char* lead;
  const char* tail;
  size_t size;
};

const CountedCase COUNTED_CASES[] = {
    {"xx-or-y", ".*((?:xx|y){2000,6000}(?:zx)*).*", 0, {"xx", "y"}, "", "", 600},
    {"aB-or-b-lazy", ".*?((?:aB|b){2000,6000}a\\S).*", 0, {"aB", "b"}, "z", "ax", 600},
    {"bb-or-cr", ".*?\\r((?:bb|\\r){2000,6000}a).*", 0, {"bb", "\r"}, "z\r", "ab", 1000},
    {"Ba-or-a-icase", ".*((?:Ba|a){1,25000}b)", 1, {"ba", "a"}, "", "b", 300},
    {"a-or-ab-nested", "((?:(a|ab){200,300}?){1,4})", 0, {"a", "ab"}, "", "", 600},
    {"eq-v-or-k-icase",
     ".*((?:=v|k){2000,6000}&=[=[:blank:]&]{3,7})",
     1,
     {"=V", "k"},
     "",
     "&= = &",
     1000},
    // Groups that stay inside the repeat or in an optional part after its earlier iterations
    // are written as plain ones: the tagged matcher, metered.
    {"ba-or-eq-v-from-none", "(.*?)(ba|=v){0,6000}", 0, {"ba", "=v"}, "", "", 1600},
    {"group-in-sequence", "(.*?)(?:(x)(?:y|yy)){1,6000}", 0, {"xy", "xyy"}, "", "", 1000},
    {"group-in-group", ".*(((x)(?:y|yy)){1,6000}(?:zx)*).*", 0, {"xy", "xyy"}, "", "", 600},
    {"nullable-body", ".*((?:xx|y?){2000,6000}(?:zx)*).*", 0, {"xx", "y"}, "", "", 600},
    // Nullable bodies with large counts (their empty iterations collapsed when compiled) and
    // written-out forms past the large limit.
    {"nullable-ba-or-y", ".*((?:(?:ba|y)?){1,25000}b)", 0, {"ba", "y"}, "", "b", 600},
    {"nullable-ab-or-c", "(?:(?:ab|c)?){1,30000}x", 0, {"ab", "c"}, "", "x", 600},
    {"nullable-x-y", "((?:x?y?){1,20000})z", 0, {"x", "y"}, "", "z", 600},
    {"abc-de-f-past-large", ".*((?:abc|de|f){30000,90000}g).*", 0, {"abc", "de"}, "", "g", 600},
    {"aB-or-b-past-large-icase", "((?:aB|b){1,100000})", 1, {"ab", "B"}, "", "", 600},
    // Groups that only some iterations enter (more copies of their marks than a word's bits):
    // the tagged matcher with the copies met kept as runs of their numbers, metered.
    {"a-group-or-b", "(?:(a)|b){3000}", 0, {"a", "b"}, "", "", 3000},
    {"a-group-or-b-search", ".*((?:(a)|b){3000}).*", 0, {"a", "b"}, "", "", 3200},
    {"ab-group-or-c-or-d-group",
     ".*?z((?:(ab)|c|(d)){500,4000}).*",
     0,
     {"ab", "c"},
     "zd",
     "",
     1000},
    {"x-group-x-or-y", "((?:(x)x|(y)){1,6000})(zx)*", 0, {"xx", "y"}, "", "zx", 600},
    {"x-group-x-or-y-search", ".*((?:(x)x|y){200,6000}(?:zx)*).*", 0, {"xx", "y"}, "", "", 600},
    {"x-group-x-or-y-2000", ".*((?:(x)x|y){2000,6000}(?:zx)*).*", 0, {"xx", "y"}, "", "zx", 5000},
};

std::string countedText(const CountedCase& c, size_t size) {
  corpus::Random random(size);
  std::string out = c.lead;
  while (out.size() < size) out += c.tokens[random.below(2)];
  return out + c.tail;
}

void writeCounted(FILE* out, bool csv) {
  if (csv)
    std::fprintf(out,
                 "case,expression,icase,bytes,compile_ms,first_ms,steady_ms,reference_ms,outcome,"
                 "path\n");
  else
    std::fprintf(out,
                 "| case | expression | icase | bytes | compile ms | first match ms | steady ms | "
                 "plain algorithm ms | outcome | path |\n|---|---|---:|---:|---:|---:|---:|---:|"
                 "---|---|\n");
  for (const CountedCase& c : COUNTED_CASES) {
    for (size_t size : {c.size, size_t(1) << 20}) {
      const std::string text = countedText(c, size);
      clearPatternCache();
      MatchResult result;
      MatchOutcome outcome = MatchOutcome::NO_MATCH;
      CompiledPattern pattern;
      const double compile = millisecondsOf([&] { pattern = compilePattern(c.match, c.icase); });
      const double first =
          millisecondsOf([&] { outcome = matchWhole(text.c_str(), text.size(), pattern, result); });
      const char* path = lastMatchStats().path == MatchPath::AUTOMATON ? "automaton" : "library";
      double steady = -1;
      for (int run = 0; run < 3; ++run) {
        const double ms =
            millisecondsOf([&] { matchWhole(text.c_str(), text.size(), pattern, result); });
        if (steady < 0 || ms < steady) steady = ms;
      }
      double reference = -1;
      if (size == c.size) {
        MatchResult expected;
        reference =
            millisecondsOf([&] { matchWholeReference(text.c_str(), c.match, c.icase, expected); });
      }
      const char* verdict = outcome == MatchOutcome::MATCHED    ? "matched"
                            : outcome == MatchOutcome::NO_MATCH ? "no match"
                                                                : "cut";
      char plain[32] = "-";
      if (reference >= 0) std::snprintf(plain, sizeof plain, "%.3f", reference);
      std::fprintf(out,
                   csv ? "%s,\"%s\",%d,%zu,%.3f,%.3f,%.3f,%s,%s,%s\n"
                       : "| %s | `%s` | %d | %zu | %.3f | %.3f | %.3f | %s | %s | %s |\n",
                   c.name, c.match, c.icase, text.size(), compile, first, steady, plain, verdict,
                   path);
    }
  }
}

// A search for any of many words: ".*\\b(w1|w2|...)\\b.*" with `count` distinct made-up words
// of 4 to 9 small letters, each entry alone on base64 and on prose of 1 MB and 16 MB: ms of
// one matchWhole (the least of three), the outcome and the way it was decided.
std::string manyWordsExpression(size_t count) {
  corpus::Random random(500);
  std::vector<std::string> words;
  std::string out = ".*\\b(";
  while (words.size() < count) {
    std::string word;
    for (size_t i = 4 + random.below(6); i > 0; --i) word += char('a' + random.below(26));
    if (std::find(words.begin(), words.end(), word) != words.end()) continue;
    out += (words.empty() ? "" : "|") + word;
    words.push_back(word);
  }
  return out + ")\\b.*";
}

std::string manyWordsText(bool base64, size_t size) {
  return base64 ? corpus::pathological(corpus::Pathological::BASE64, size)
                : corpus::proseWithTargets(size, corpus::Placement::ABSENT);
}

void writeManyWords(FILE* out, bool csv) {
  if (csv)
    std::fprintf(out, "words,text,bytes,ms,outcome,path\n");
  else
    std::fprintf(out,
                 "| words | text | bytes | ms | outcome | path |\n|---:|---|---:|---:|---|---|\n");
  for (size_t count : {size_t(50), size_t(500)}) {
    const std::string match = manyWordsExpression(count);
    CompiledPattern p = compilePattern(match.c_str(), 0);
    for (bool base64 : {true, false}) {
      for (size_t size : {size_t(1) << 20, size_t(16) << 20}) {
        const std::string text = manyWordsText(base64, size);
        const TimedMatch m = leastOfThree(text, p);
        std::fprintf(out, csv ? "%zu,%s,%zu,%.2f,%s,%s\n" : "| %zu | %s | %zu | %.2f | %s | %s |\n",
                     count, base64 ? "base64" : "prose", text.size(), m.ms, m.verdict, m.path);
      }
    }
  }
}

// Saves one entry (template "\\1") as the whole list into section `name` of ini, with neither
// navigateAll nor the default (the entry's own cost, not the default's target), for a Wine run.
void saveEntryAlone(const std::string& ini, const char* name, const char* match, int icase) {
  liveSettings.deleteEntries();
  liveSettings.entries.addItem(new PatternEntry(name, match, "\\1", icase, 1), -1);
  liveSettings.navigateAll = 0;
  liveSettings.navigateToDefault = 0;
  saveSettings(ini.c_str(), name);
}

// --many-words-wine=DIR: the same entries through the DLL: DIR/words.ini (a section per entry),
// the texts, and DIR/words-triggers.txt, the refhost script that times the popup and the
// hotkey on each.
int writeManyWordsWine(const std::string& dir) {
  const std::string ini = dir + "/words.ini";
  std::remove(ini.c_str());
  FILE* script = std::fopen((dir + "/words-triggers.txt").c_str(), "w");
  if (!script) return 1;
  std::fprintf(script, "# Generated by regex_bench --many-words-wine: each entry alone.\n");
  for (bool base64 : {true, false}) {
    const std::string file = dir + "/" + (base64 ? "base64" : "prose") + "-16m.txt";
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return 1;
    const std::string text = manyWordsText(base64, size_t(16) << 20);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  for (size_t count : {size_t(50), size_t(500)}) {
    const std::string name = "words" + std::to_string(count);
    saveEntryAlone(ini, name.c_str(), manyWordsExpression(count).c_str(), 0);
    std::fprintf(script, "load %s %s\n", ini.c_str(), name.c_str());
    for (const char* kind : {"base64", "prose"}) {
      std::fprintf(script, "echo == %zu words on %s, 16 MB\nhistory-file %s/%s-16m.txt\n", count,
                   kind, dir.c_str(), kind);
      std::fprintf(script, "time-popup 5\ntime-hotkey 5\n");
    }
  }
  std::fclose(script);
  liveSettings.deleteEntries();
  return 0;
}

// --counted-words-wine=DIR: the counted-words entry of the nested table through the DLL, on
// 16 MB of prose (the targets at the start) and of prose with numbers among the words:
// DIR/counted-words.ini, the texts, and DIR/counted-words-triggers.txt, the refhost script
// that times the popup and the hotkey on each.
int writeCountedWordsWine(const std::string& dir) {
  const std::string ini = dir + "/counted-words.ini";
  std::remove(ini.c_str());
  FILE* script = std::fopen((dir + "/counted-words-triggers.txt").c_str(), "w");
  if (!script) return 1;
  std::fprintf(script, "# Generated by regex_bench --counted-words-wine: the entry alone.\n");
  saveEntryAlone(ini, "counted-words", "(.*?) (\\d{1,1000}){1,1000} (.*)", 0);
  std::fprintf(script, "load %s counted-words\n", ini.c_str());
  for (const char* kind : {"prose", "numbers"}) {
    const std::string file = dir + "/counted-" + kind + "-16m.txt";
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return 1;
    const size_t size = size_t(16) << 20;
    const std::string text = std::strcmp(kind, "prose") == 0
                                 ? corpus::proseWithTargets(size, corpus::Placement::START)
                                 : corpus::proseWithNumbers(size);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    std::fprintf(script, "echo == counted-words on %s, 16 MB\nhistory-file %s\n", kind,
                 file.c_str());
    std::fprintf(script, "time-popup 5\ntime-hotkey 5\n");
  }
  std::fclose(script);
  liveSettings.deleteEntries();
  return 0;
}

// Writes a table as CSV into file with write, when file is named.
void writeCsv(const std::string& file, const std::function<void(FILE*)>& write) {
  if (file.empty()) return;
  FILE* f = std::fopen(file.c_str(), "w");
  if (!f) return;
  write(f);
  std::fclose(f);
}

}  // namespace

// The one call that callgrind counts (--toggle-collect=benchMeasured).
extern "C" __attribute__((noinline)) int benchMeasured(int engine, const std::string* text,
                                                       const std::vector<Entry>* list,
                                                       const PerlList* perl) {
  return engine == REFERENCE ? triggerReference(*list, *text)
         : engine == PROJECT ? triggerProject(*list, *text)
                             : triggerPerl(*perl, *text);
}

// --hostile-wine=DIR: writes the Wine run of the hostile entries.
int writeHostileWine(const std::string& dir) {
  // The Wine run of the hostile entries: DIR/hostile.ini with one section per case (the
  // entry alone), DIR/<case>-<size>.txt with its texts, and DIR/hostile-triggers.txt, the
  // refhost script that loads each section, puts each text into the history and times
  // the popup and the hotkey.
  std::string ini = dir + "/hostile.ini";
  std::remove(ini.c_str());
  FILE* script = std::fopen((dir + "/hostile-triggers.txt").c_str(), "w");
  if (!script) return 1;
  std::fprintf(script, "# Generated by regex_bench --hostile-wine: each hostile entry alone.\n");
  for (const corpus::HostileCase& c : corpus::hostileCases()) {
    saveEntryAlone(ini, c.name, c.match, c.icase);
    std::fprintf(script, "load %s %s\n", ini.c_str(), c.name);
    std::vector<size_t> sizes = {c.reportedSize, size_t(1) << 20, size_t(16) << 20};
    if (c.reportedSize == sizes[1]) sizes.erase(sizes.begin());
    for (size_t size : sizes) {
      std::string file = dir + "/" + c.name + "-" + std::to_string(size) + ".txt";
      FILE* f = std::fopen(file.c_str(), "wb");
      if (!f) return 1;
      std::string text = corpus::hostileText(c, size);
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
      std::fprintf(script, "echo == %s `%s` icase %d, %zu bytes\nhistory-file %s\n", c.name,
                   c.match, c.icase, size, file.c_str());
      std::fprintf(script, "time-popup 3\ntime-hotkey 3\n");
    }
  }
  // An entry decided at once: the trigger's own cost of a text of that size.
  liveSettings.deleteEntries();
  liveSettings.entries.addItem(new PatternEntry("baseline", "\\A[x]", "\\1", 0, 1), -1);
  saveSettings(ini.c_str(), "baseline");
  std::fprintf(script, "load %s baseline\n", ini.c_str());
  for (size_t size : {size_t(1) << 20, size_t(16) << 20}) {
    std::fprintf(script, "echo == baseline `\\A[x]` icase 0, %zu bytes\n", size);
    std::fprintf(script, "history-file %s/backref-repeat-%zu.txt\ntime-popup 3\ntime-hotkey 3\n",
                 dir.c_str(), size);
  }
  std::fclose(script);
  liveSettings.deleteEntries();
  return 0;
}

// --presets-ini=FILE: writes the settings of the Wine run.
int writePresetsIni(const char* file) {
  // The settings of the Wine run (bench/wine-triggers.txt): the 13 presets as the live
  // list, every entry tried (navigateAll), section "Zirrow".
  liveSettings.deleteEntries();
  for (int row = 0; row < PRESET_COUNT; ++row)
    liveSettings.entries.addItem(makeEntryFromPreset(row), -1);
  liveSettings.navigateAll = 1;
  std::remove(file);
  saveSettings(file, "Zirrow");
  liveSettings.deleteEntries();
  return 0;
}

// --callgrind=SIZE[:ENGINE[:TEXT]]: one counted trigger of the 13 presets on prose of SIZE
// bytes (TEXT start, middle, end or absent: where the targets are; start when not given), or
// of the user-style list on prose with the targets at the start (TEXT user), for callgrind.
int runCallgrind(const char* arg) {
  size_t size = std::strtoul(arg, nullptr, 10);
  const char* engineName = std::strchr(arg, ':');
  const char* textName = engineName ? std::strchr(engineName + 1, ':') : nullptr;
  const std::string engineText =
      engineName
          ? std::string(engineName + 1, textName ? textName : engineName + std::strlen(engineName))
          : std::string();
  int engine = PROJECT;
  for (int e = REFERENCE; e <= PERL; ++e)
    if (engineText == ENGINE_NAMES[e]) engine = e;
  corpus::Placement placement = corpus::Placement::START;
  for (corpus::Placement p : {corpus::Placement::START, corpus::Placement::MIDDLE,
                              corpus::Placement::END, corpus::Placement::ABSENT})
    if (textName && std::strcmp(textName + 1, corpus::placementName(p)) == 0) placement = p;
  const bool user = textName && std::strcmp(textName + 1, "user") == 0;
  std::string text = corpus::proseWithTargets(size, placement);
  const std::vector<Entry> list = user ? userList() : presetList();
  const PerlList perl(list);
  // Warm, outside the counted call: the cache, the library's static tables.
  triggerReference(list, text);
  triggerProject(list, text);
  triggerPerl(perl, text);
  return benchMeasured(engine, &text, &list, &perl) < 0;
}

// Every benchmark of the table: the presets and the user-style list over the texts, and the
// settings loads.
void registerBenchmarks() {
  const std::vector<Entry> presets = presetList();
  for (corpus::Placement p : {corpus::Placement::START, corpus::Placement::MIDDLE,
                              corpus::Placement::END, corpus::Placement::ABSENT})
    for (size_t size : {100, 1 << 10, 10 << 10, 100 << 10, 1 << 20})
      registerTrigger(std::string("prose-") + corpus::placementName(p), size, presets, true);
  for (corpus::Pathological k : {corpus::Pathological::URL_LIST, corpus::Pathological::EMAIL_LIST,
                                 corpus::Pathological::LONG_URL, corpus::Pathological::BASE64})
    for (size_t size : {1 << 10, 12 << 10, 100 << 10, 1 << 20})
      registerTrigger(corpus::pathologicalName(k), size, presets, true);
  for (size_t size : {size_t(4) << 20, size_t(16) << 20}) {
    registerTrigger("prose-start", size, presets, false);
    registerTrigger("base64", size, presets, false);
  }
  for (const char* scenario : {"prose-absent", "prose-end", "url-list", "email-list", "long-url"})
    registerTrigger(scenario, size_t(16) << 20, presets, false);
  for (size_t size : {1 << 10, 10 << 10})
    registerTrigger("user-prose-start", size, userList(), true);
  for (size_t size : {1 << 10, 10 << 10}) registerTrigger("user-mail", size, userList(), true);
  for (size_t size : {size_t(100) << 10, size_t(1) << 20, size_t(16) << 20}) {
    registerTrigger("user-prose-start", size, userList(), false);
    registerTrigger("user-mail", size, userList(), false);
  }
  for (int count : {10, 100, 1000}) registerSettings(count);
}

// The command line: the tables asked for alone, the files the tables go to, and what is left
// for Google Benchmark.
struct Options {
  std::string tableFile, boundFile, hostileFile, firstFile, nestedFile, countedFile;
  bool hostileOnly = false, firstOnly = false, nestedOnly = false, manyWordsOnly = false,
       countedOnly = false;
  std::vector<char*> rest;
};

// Reads argv into options; an exit code when a one-shot mode (a Wine script, the presets'
// settings, the callgrind trigger) ran instead, -1 to go on.
int readOptions(int argc, char** argv, Options& o) {
  auto value = [&](int i, const char* name, std::string& to) {
    const size_t length = std::strlen(name);
    if (std::strncmp(argv[i], name, length) != 0) return false;
    to = argv[i] + length;
    return true;
  };
  for (int i = 0; i < argc; ++i) {
    const char* a = argv[i];
    if (value(i, "--table=", o.tableFile) || value(i, "--bound=", o.boundFile) ||
        value(i, "--hostile=", o.hostileFile) || value(i, "--first=", o.firstFile) ||
        value(i, "--nested=", o.nestedFile) || value(i, "--counted=", o.countedFile))
      continue;
    if (std::strcmp(a, "--hostile-only") == 0) {
      o.hostileOnly = true;
    } else if (std::strcmp(a, "--first-only") == 0) {
      o.firstOnly = true;
    } else if (std::strcmp(a, "--nested-only") == 0) {
      o.nestedOnly = true;
    } else if (std::strcmp(a, "--many-words-only") == 0) {
      o.manyWordsOnly = true;
    } else if (std::strcmp(a, "--counted-only") == 0) {
      o.countedOnly = true;
    } else if (std::strncmp(a, "--many-words-wine=", 18) == 0) {
      return writeManyWordsWine(a + 18);
    } else if (std::strncmp(a, "--counted-words-wine=", 21) == 0) {
      return writeCountedWordsWine(a + 21);
    } else if (std::strncmp(a, "--hostile-wine=", 15) == 0) {
      return writeHostileWine(a + 15);
    } else if (std::strncmp(a, "--presets-ini=", 14) == 0) {
      return writePresetsIni(a + 14);
    } else if (std::strncmp(a, "--callgrind=", 12) == 0) {
      return runCallgrind(a + 12);
    } else {
      o.rest.push_back(argv[i]);
    }
  }
  return -1;
}

// One table asked for alone (--nested-only, ...); false when none was.
bool writeOneTable(const Options& o) {
  if (o.nestedOnly) {
    writeNested(stdout, false);
    writeCsv(o.nestedFile, [&](FILE* f) { writeNested(f, true); });
  } else if (o.firstOnly) {
    writeFirstMatch(stdout, false);
  } else if (o.manyWordsOnly) {
    writeManyWords(stdout, false);
  } else if (o.countedOnly) {
    writeCounted(stdout, false);
    writeCsv(o.countedFile, [&](FILE* f) { writeCounted(f, true); });
  } else if (o.hostileOnly) {
    if (std::getenv("BOUND")) writeBound(stdout, false);
    writeHostile(stdout, false);
    writeCsv(o.hostileFile, [&](FILE* f) { writeHostile(f, true); });
  } else {
    return false;
  }
  return true;
}

// The whole run: Google Benchmark's table, then every table of its own.
void writeEveryTable(Options& o) {
  int restCount = int(o.rest.size());
  benchmark::Initialize(&restCount, o.rest.data());
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n");
  writeTable(reporter, stdout, false);
  std::printf("\nWorst single entry and whole trigger of the project engine (13 presets):\n\n");
  writeBound(stdout, false);
  writeCsv(o.tableFile, [&](FILE* f) { writeTable(reporter, f, true); });
  std::printf("\nGroups anywhere, each entry alone (the least of three runs):\n\n");
  writeNested(stdout, false);
  writeCsv(o.nestedFile, [&](FILE* f) { writeNested(f, true); });
  std::printf("\nFirst match of a freshly compiled expression (counted nullable bodies):\n\n");
  writeFirstMatch(stdout, false);
  writeCsv(o.firstFile, [&](FILE* f) { writeFirstMatch(f, true); });
  std::printf("\nCounted repeats in the thousands, each compiled afresh:\n\n");
  writeCounted(stdout, false);
  writeCsv(o.countedFile, [&](FILE* f) { writeCounted(f, true); });
  std::printf("\nA search for any of many words, each entry alone (the least of three runs):\n\n");
  writeManyWords(stdout, false);
  std::printf("\nHostile entries, each alone (the least of three runs):\n\n");
  writeHostile(stdout, false);
  writeCsv(o.hostileFile, [&](FILE* f) { writeHostile(f, true); });
  writeCsv(o.boundFile, [&](FILE* f) { writeBound(f, true); });
  benchmark::Shutdown();
}

int main(int argc, char** argv) {
  Options options;
  const int exitCode = readOptions(argc, argv, options);
  if (exitCode >= 0) return exitCode;
  registerBenchmarks();
  if (!writeOneTable(options)) writeEveryTable(options);
  return 0;
}
