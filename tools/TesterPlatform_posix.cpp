// TesterPlatform_posix.cpp - the pattern tester's system services on POSIX: bytes pass
// through as they are, so every function here leaves its input alone.
#include "TesterPlatform.h"

void useBinaryStdio() {}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::string profilePath(const std::string& path) { return path; }
