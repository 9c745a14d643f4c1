// RegexReference.h - the plain matching algorithm and the library's compile message, for tests,
// the benchmark, the fuzz targets and the pattern tester; never linked into the plug-in.
#pragma once

#include <string>

#include "engine/Regex.h"

// Why match does not compile: the engine's compileError (Regex.h), under the name the tests,
// the benchmark and the tester have used.
std::string patternError(const char* match, int icase);

// The plain algorithm, kept as the yardstick of tests and benchmarks: compiles match afresh
// (nothing cached), matches the whole text with the library's POSIX flag and the library's
// own complexity limit; a word start \< or end \> is matched as the lookaround it stands for
// (the library's walk misses ways with the short spellings after a repeat). Same outcomes and
// groups as matchWhole wherever neither gives up.
MatchOutcome matchWholeReference(const char* text, const char* match, int icase,
                                 MatchResult& result);
