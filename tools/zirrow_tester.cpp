// zirrow_tester.cpp - zirrow-tester, the command-line pattern tester: shows what Zirrow makes
// of clipboard texts with a given set of patterns, and checks sample tests.
//
// The settings come from a settings INI section or a config fragment, loaded by the plug-in's
// own loadSettings; every answer comes from the plug-in's engine (TesterEngine.h). Exit status:
// 0 done (all sample tests passed; with --lint: no warnings), 1 a sample test failed (with
// --lint: warnings), 2 the input cannot be used (bad options, a missing file or section, an
// unreadable or empty check file).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FileText.h"
#include "TesterCheck.h"
#include "TesterEngine.h"
#include "TesterLint.h"
#include "TesterPlatform.h"
#include "TesterReport.h"
#include "engine/Patterns.h"

namespace {

const char USAGE[] =
    "usage: zirrow-tester SETTINGS [--no-default] [--full | --json [--max-bytes N]]\n"
    "                     [TEXT | --file FILE | --lines FILE]...\n"
    "       zirrow-tester SETTINGS [--no-default] --check FILE\n"
    "       zirrow-tester SETTINGS [--no-default] --lint [--json]\n"
    "       zirrow-tester --help | --version\n"
    "SETTINGS: --ini FILE --section NAME | --fragment FILE\n"
    "        | --match RE --replace TEMPLATE [--icase] [--no-encode]\n"
    "\n"
    "Shows, for each text and each pattern entry in priority order, whether it matches, its\n"
    "groups, its finished target and how the shell would open it, then what a hotkey press\n"
    "opens; a lint section first lists the mistakes found in the patterns. Texts come from\n"
    "the arguments, from --file (a whole file is one text), from --lines (each line is one\n"
    "text; - reads standard input), or, when none is given, from standard input as one text.\n"
    "A text, group or target over 1000 bytes is shown as its first and last 300 bytes and\n"
    "its size; --full shows every one whole. --json prints the same as one JSON object,\n"
    "with whole strings unless --max-bytes N shortens each one to N bytes.\n"
    "--match and --replace give one pattern inline (case-insensitive with --icase, not\n"
    "URL-encoded with --no-encode), with the built-in default entry of a fresh start.\n"
    "--no-default: the default entry is never used, as with navigate-to-default off.\n"
    "--check runs the sample tests of FILE (lines \"text<TAB>target\", or the section\n"
    "[zirrow-tests] of an INI file) and prints each mismatch and \"N passed, N failed\".\n"
    "--lint prints only the lint section.\n"
    "Exit status: 0 done (with --lint: no warnings), 1 a sample test failed (with --lint:\n"
    "warnings), 2 the input cannot be used.\n";

// The version of the plug-in whose engine the tester is built from (its version resource).
const char VERSION[] = "zirrow-tester " ZIRROW_VERSION "\n";

const int EXIT_MISMATCH = 1;
const int EXIT_WARNINGS = 1;
const int EXIT_BAD_INPUT = 2;

int fail(const std::string& message) {
  std::fprintf(stderr, "zirrow-tester: %s\n", message.c_str());
  return EXIT_BAD_INPUT;
}

void writeOut(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// The whole of file ("-": standard input).
bool readInput(const std::string& file, std::string& data) {
  return file == "-" ? readStream(stdin, data) : readWholeFile(file, data);
}

// One text a line: LF ends a line and one CR before it is dropped; no text follows a final LF.
void splitLines(const std::string& data, std::vector<std::string>& texts) {
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    texts.push_back(line);
    start = end + 1;
  }
}

struct Options {
  SettingsSource source;
  bool haveIni = false, haveFragment = false, haveSection = false;
  bool haveMatch = false, haveReplace = false;
  bool json = false, lint = false;
  ReportLayout layout;
  std::string checkFile;
  // The text sources in the order given: a text itself, or a --file or --lines path.
  struct Input {
    enum Kind { TEXT, FILE, LINES } kind;
    std::string value;
  };
  std::vector<Input> inputs;
};

// Reads every text source; an empty result, or the message of what cannot be read.
std::string readTexts(const Options& o, std::vector<std::string>& texts) {
  for (const Options::Input& input : o.inputs) {
    if (input.kind == Options::Input::TEXT) {
      texts.push_back(input.value);
      continue;
    }
    std::string data;
    if (!readInput(input.value, data)) return "cannot read the text file " + input.value;
    if (input.kind == Options::Input::FILE)
      texts.push_back(data);
    else
      splitLines(data, texts);
  }
  if (o.inputs.empty()) {
    std::string data;
    if (!readInput("-", data)) return "cannot read standard input";
    texts.push_back(data);
  }
  return std::string();
}

// Parses the arguments into options; an empty result, or the message of what is wrong.
std::string parseArguments(const std::vector<std::string>& args, char** argv, Options& o) {
  bool optionsEnd = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string arg = argv[i];  // options and paths in the system's own form
    if (optionsEnd || arg.empty() || arg[0] != '-' || arg == "-") {
      o.inputs.push_back({Options::Input::TEXT, args[i]});  // texts as UTF-8
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    if (arg == "--json" || arg == "--lint" || arg == "--icase" || arg == "--no-encode" ||
        arg == "--no-default" || arg == "--full") {
      if (arg == "--json") o.json = true;
      if (arg == "--full") o.layout.excerptOver = 0;
      if (arg == "--lint") o.lint = true;
      if (arg == "--icase") o.source.icase = 1;
      if (arg == "--no-encode") o.source.encode = 0;
      if (arg == "--no-default") o.source.noDefault = true;
      continue;
    }
    if (arg != "--ini" && arg != "--section" && arg != "--fragment" && arg != "--file" &&
        arg != "--lines" && arg != "--check" && arg != "--match" && arg != "--replace" &&
        arg != "--max-bytes")
      return "unknown option " + arg;
    if (i + 1 >= args.size()) return arg + " needs a value";
    const std::string value = argv[++i];
    if (arg == "--ini") {
      o.source.file = value;
      o.haveIni = true;
    } else if (arg == "--section") {
      o.source.section = args[i];
      o.haveSection = true;
    } else if (arg == "--fragment") {
      o.source.file = value;
      o.source.section = "fragment";
      o.haveFragment = true;
    } else if (arg == "--check") {
      o.checkFile = value;
    } else if (arg == "--max-bytes") {
      char* end = nullptr;
      const unsigned long n = std::strtoul(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || n < 2 || n > 1000000000UL)
        return "--max-bytes needs a number of bytes from 2 on";
      o.layout.jsonMaxBytes = size_t(n);
    } else if (arg == "--match") {
      o.source.match = args[i];  // as UTF-8, like a text
      o.haveMatch = true;
    } else if (arg == "--replace") {
      o.source.replace = args[i];
      o.haveReplace = true;
    } else {
      o.inputs.push_back({arg == "--file" ? Options::Input::FILE : Options::Input::LINES, value});
    }
  }
  o.source.inlinePattern = o.haveMatch || o.haveReplace;
  if (int(o.haveIni) + int(o.haveFragment) + int(o.source.inlinePattern) != 1)
    return "give one of --ini FILE --section NAME, --fragment FILE or --match RE --replace T";
  if (o.source.inlinePattern && !(o.haveMatch && o.haveReplace))
    return "--match and --replace go together";
  if (!o.source.inlinePattern && (o.source.icase || !o.source.encode))
    return "--icase and --no-encode belong to --match";
  if (o.haveIni && !o.haveSection) return "--ini needs --section NAME";
  if (o.haveFragment && o.haveSection)
    return "--fragment reads the section \"fragment\"; drop --section";
  if (!o.checkFile.empty() && (!o.inputs.empty() || o.json || o.lint))
    return "--check takes no texts, no --json and no --lint";
  if (o.lint && !o.inputs.empty()) return "--lint takes no texts";
  if (o.layout.jsonMaxBytes && !o.json) return "--max-bytes belongs to --json (see --full)";
  return std::string();
}

}  // namespace

int main(int argc, char** argv) {
  // The loaded entries live in the plug-in's process-wide model; give them back on every way
  // out, as the plug-in does at unload.
  struct ModelRelease {
    ~ModelRelease() { releaseSettingsModel(); }
  } modelRelease;
  useBinaryStdio();
  const std::vector<std::string> args = utf8Arguments(argc, argv);
  for (size_t i = 1; i < args.size(); ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      writeOut(USAGE);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      writeOut(VERSION);
      return 0;
    }
    if (std::strcmp(argv[i], "--") == 0) break;
  }

  Options options;
  std::string problem = parseArguments(args, argv, options);
  if (!problem.empty()) return fail(problem + " (see zirrow-tester --help)");
  problem = loadTesterSettings(options.source);
  if (!problem.empty()) return fail(problem);
  LintScope scope{liveSettings.navigateToDefault != 0, settingsDefineDefault(options.source),
                  options.source.inlinePattern ? "" : options.source.file, options.source.section};
  const std::vector<LintWarning> warnings = lintSettings(scope);
  if (options.lint) {
    writeOut(options.json ? formatLintJson(options.source, warnings)
                          : settingsHeading(options.source) + formatLint(warnings));
    std::fflush(stdout);
    return warnings.empty() ? 0 : EXIT_WARNINGS;
  }

  if (!options.checkFile.empty()) {
    std::vector<SampleTest> tests;
    if (!readSampleTests(options.checkFile, tests, problem)) return fail(problem);
    std::string out;
    int failed = runSampleTests(tests, out);
    writeOut(out);
    return failed ? EXIT_MISMATCH : 0;
  }

  std::vector<std::string> texts;
  problem = readTexts(options, texts);
  if (!problem.empty()) return fail(problem);
  for (size_t i = 0; i < texts.size(); ++i) {
    std::string& text = texts[i];
    size_t nul = text.find('\0');
    if (nul != std::string::npos) {
      // The host hands texts over as C strings; the engine sees what comes before the NUL.
      std::fprintf(stderr, "zirrow-tester: text %zu holds a NUL byte; it is cut there\n", i + 1);
      text.resize(nul);
    }
  }

  ReportLayout& layout = options.layout;
  if (!liveSettings.navigateToDefault)
    layout.defaultUnused = options.source.noDefault ? "--no-default" : "navigateToDefault 0";
  // Report by report: a run over many big texts never holds more than one report at a time.
  if (options.json) {
    std::vector<TextReport> reports;
    for (const std::string& text : texts) reports.push_back(evaluateText(text));
    writeOut(formatJson(options.source, warnings, reports, layout));
  } else {
    writeOut(settingsHeading(options.source) + formatLint(warnings));
    for (size_t i = 0; i < texts.size(); ++i)
      writeOut(formatText(evaluateText(texts[i]), int(i) + 1, layout));
  }
  std::fflush(stdout);
  return 0;
}
