// TesterPlatform_win32.cpp - the pattern tester's system services on Windows.
//
// argv holds the command line in the ANSI code page, which cannot carry every UTF-8 text; the
// texts are therefore taken from the wide command line. File paths stay in argv's form, which
// is what fopen and the ...A functions expect.
#include "TesterPlatform.h"

#include "os/WindowsSupport.h"  // before shellapi.h, which needs <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

void useBinaryStdio() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  std::vector<std::string> fallback(argv, argv + argc);
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return fallback;
  std::vector<std::string> args;
  if (count == argc) {
    for (int i = 0; i < count; ++i) {
      int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
      std::string text(n > 0 ? size_t(n) : 1, '\0');
      if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, &text[0], n, nullptr, nullptr);
      text.resize(text.size() - 1);  // the terminator
      args.push_back(text);
    }
  }
  LocalFree(wide);
  return count == argc ? args : fallback;
}

std::string profilePath(const std::string& path) {
  char buf[MAX_PATH * 4];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
  if (n == 0 || n >= sizeof buf) return path;
  return std::string(buf, n);
}
