// TempFolder_posix.cpp - the scratch folder of the native build, from mkdtemp.
#include "os/TempFolder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

TempFolder::TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zirrow-test-XXXXXX";
  if (::mkdtemp(&pattern[0])) folder = pattern;
  separator = "/";
}

TempFolder::~TempFolder() {
  for (const std::string& f : made) std::remove(f.c_str());
  ::rmdir(folder.c_str());
}
