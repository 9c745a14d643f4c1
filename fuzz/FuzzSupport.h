// FuzzSupport.h - what every fuzz target shares: a check that stops the run with a message,
// the "no report raised" check, and a scratch file per process.
//
// A failed FUZZ_CHECK aborts, so libFuzzer saves the input as a crash and prints the line.
// Every target also demands that no framework check failed on its input: in the native build
// a failed check ends in os::stub's message-box recorder, which the targets read after every
// input.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "os/os.h"
#include "os/os_posix.h"

#define FUZZ_CHECK(cond)                                                                  \
  do {                                                                                    \
    if (!(cond)) {                                                                        \
      std::fprintf(stderr, "FUZZ_CHECK failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)

namespace fuzz {

// Clears the recorders before an input.
inline void resetStub() { os::stub::reset(); }

// No assertion box was shown and no assertion report reached the debug output while the
// input ran. Other diagnostics (an expression that gave up, say) are allowed.
inline void expectNoReport() {
  bool report = false;
  for (const os::stub::BoxCall& box : os::stub::boxCalls()) {
    std::fprintf(stderr, "box: %s\n%s\n", box.caption.c_str(), box.text.c_str());
    report = true;
  }
  // An assertion report: "Expression: ...\nFile: ...\nLine: ..." (a line that only names a
  // pattern holding such words, as a cut report does, is not one: it has no line break).
  for (const std::string& line : os::stub::debugLines()) {
    const bool assertion = line.find("Expression: ") != std::string::npos &&
                           line.find("\nFile: ") != std::string::npos;
    if (!assertion && line.compare(0, 9, "Assertion") != 0) continue;
    std::fprintf(stderr, "debug: %s\n", line.c_str());
    report = true;
  }
  FUZZ_CHECK(!report);
}

// A file path private to this process, in $TMPDIR or /tmp; suffix tells several apart.
inline std::string scratchFile(const char* suffix) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/zirrow-fuzz-" + std::to_string(::getpid()) +
         "-" + suffix + ".ini";
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  FILE* out = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(out != nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
}

inline std::string show(const char* s) { return s ? s : "<null>"; }

}  // namespace fuzz
