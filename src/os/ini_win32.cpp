// ini_win32.cpp - the private-profile (INI) functions of the seam, on the real Win32 API.
//
// Reads go straight to GetPrivateProfileStringA and GetPrivateProfileIntA. Writes go through
// WritePrivateProfileStringW: Wine's WritePrivateProfileStringA garbles values of 32,767 bytes
// or more (it converts through a counted string of at most 65,535 bytes). The strings are
// converted with the ANSI code page, exactly as the A function converts them itself, so the
// bytes that reach the file are the ones the A function would write; the plug-in's values are
// percent-encoded ASCII in any case.
#include <cstring>
#include <string>
#include <vector>

#include "os/WindowsSupport.h"
#include "os/os.h"

namespace {

// The text in UTF-16 as the A functions see it; false for a text the code page rejects.
bool toWide(const char* text, std::wstring& wide) {
  wide.clear();
  if (!text[0]) return true;
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) return false;
  wide.resize(size_t(n));
  if (MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], n) != n) return false;
  wide.resize(size_t(n - 1));  // without the terminator
  return true;
}

}  // namespace

namespace os {

unsigned getPrivateProfileString(const char* section, const char* key, const char* def, char* buf,
                                 unsigned size, const char* file) {
  return GetPrivateProfileStringA(section, key, def, buf, size, file);
}

std::vector<std::string> getPrivateProfileKeyNames(const char* section, const char* file) {
  std::vector<std::string> names;
  if (!section || !file) return names;
  // The names come back as a list of terminated texts ended by an empty one; a list cut for
  // room is reported as size - 2, so the buffer grows until the list fits.
  std::vector<char> buf(4096);
  DWORD n = 0;
  for (;;) {
    n = GetPrivateProfileStringA(section, nullptr, "", buf.data(), DWORD(buf.size()), file);
    if (n + 2 < buf.size() || buf.size() >= (1u << 30)) break;
    buf.assign(buf.size() * 2, '\0');
  }
  for (const char* p = buf.data(); p < buf.data() + n && *p; p += std::strlen(p) + 1)
    names.emplace_back(p);
  return names;
}

int getPrivateProfileInt(const char* section, const char* key, int def, const char* file) {
  return int(GetPrivateProfileIntA(section, key, def, file));
}

bool writePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* file) {
  std::wstring wideSection, wideKey, wideValue, wideFile;
  if (!section || !file || !toWide(section, wideSection) || !toWide(file, wideFile)) return false;
  if (key && !toWide(key, wideKey)) return false;
  if (value && !toWide(value, wideValue)) return false;
  return WritePrivateProfileStringW(wideSection.c_str(), key ? wideKey.c_str() : nullptr,
                                    value ? wideValue.c_str() : nullptr, wideFile.c_str()) != FALSE;
}

}  // namespace os
