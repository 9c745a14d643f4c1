// TempFolder_win32.cpp - the scratch folder under Wine, in the Windows temporary folder.
#include "os/TempFolder.h"

#include "os/WindowsSupport.h"

#include <cstdio>

// Claims a new folder under the temporary path and, on destruction, deletes the files in made
// before the folder, since RemoveDirectoryA removes only an empty one.
TempFolder::TempFolder() {
  char base[MAX_PATH];
  DWORD n = GetTempPathA(MAX_PATH, base);
  std::string prefix(base, n);
  for (unsigned i = 0; i < 1000 && folder.empty(); ++i) {
    std::string candidate = prefix + "zirrow-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                            std::to_string(GetTickCount() + i);
    // This fails if the name exists, so the next i tries another number.
    if (CreateDirectoryA(candidate.c_str(), nullptr)) folder = candidate;
  }
  separator = "\\";
}

TempFolder::~TempFolder() {
  for (const std::string& f : made) std::remove(f.c_str());
  RemoveDirectoryA(folder.c_str());
}
