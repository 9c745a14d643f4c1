// ini_win32.cpp - the private-profile (INI) functions of the seam, on the real Win32 API.
//
// Reads go straight to GetPrivateProfileStringA and GetPrivateProfileIntA. Writes go through
// WritePrivateProfileStringW: Wine's WritePrivateProfileStringA garbles values of 32,767 bytes
// or more (it converts through a counted string of at most 65,535 bytes). The strings are
// converted with the ANSI code page, exactly as the A function converts them itself, so the
// bytes that reach the file are the ones the A function would write; the plug-in's values are
// percent-encoded ASCII in any case.
#include <algorithm>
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

namespace {

// A list of terminated texts ended by an empty one, as the profile functions fill it; a list
// cut for room is reported as size - 2, so the buffer grows until it fits.
template <typename Fill>
std::vector<std::string> textList(Fill fill) {
  std::vector<std::string> texts;
  std::vector<char> buf(65536);
  DWORD n = 0;
  for (;;) {
    n = fill(buf.data(), DWORD(buf.size()));
    if (n + 2 < buf.size() || buf.size() >= (1u << 30)) break;
    buf.assign(buf.size() * 2, '\0');
  }
  for (const char* p = buf.data(); p < buf.data() + n && *p; p += std::strlen(p) + 1)
    texts.emplace_back(p);
  return texts;
}

// The system's text for an error code, without its line break.
std::string reasonOf(DWORD error) {
  char* text = nullptr;
  DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason(text ? text : "", text ? n : 0);
  if (text) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.'))
    reason.pop_back();
  if (reason.empty()) reason = "system error " + std::to_string(error);
  return reason;
}

bool fail(std::string& reason) {
  reason = reasonOf(GetLastError());
  return false;
}

}  // namespace

namespace os {

std::vector<ProfileLine> getPrivateProfileSection(const char* section, const char* file) {
  std::vector<ProfileLine> lines;
  if (!section || !file) return lines;
  for (const std::string& text : textList([&](char*buf, DWORD size) {
         return GetPrivateProfileSectionA(section, buf, size, file);
       })) {
    ProfileLine line;
    const size_t eq = text.find('=');
    line.name = text.substr(0, eq);
    if (eq != std::string::npos) {
      line.value = text.substr(eq + 1);
      line.hasValue = true;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> getPrivateProfileSectionNames(const char* file) {
  if (!file) return {};
  return textList(
      [&](char* buf, DWORD size) { return GetPrivateProfileSectionNamesA(buf, size, file); });
}

PathKind pathKind(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::MISSING;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::FOLDER;
  return PathKind::FILE;
}

bool readWholeFile(const char* path, std::string& bytes, std::string& reason) {
  bytes.clear();
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(reason);
  char chunk[65536];
  DWORD got = 0;
  bool ok = true;
  while ((ok = ReadFile(h, chunk, sizeof chunk, &got, nullptr) != FALSE) && got > 0)
    bytes.append(chunk, got);
  if (!ok) reason = reasonOf(GetLastError());
  CloseHandle(h);
  return ok;
}

bool fileIsWritable(const char* path, std::string& reason) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    reason = reasonOf(ERROR_ACCESS_DENIED) + " (the file is read-only)";
    return false;
  }
  // The sharing a profile write asks for: a process that holds the file without sharing it
  // for writing makes this fail.
  HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(reason);
  CloseHandle(h);
  return true;
}

bool writeNewFile(const char* path, const std::string& bytes, std::string& reason) {
  HANDLE h =
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail(reason);
  bool ok = true;
  for (size_t at = 0; ok && at < bytes.size();) {
    const DWORD part = DWORD(std::min<size_t>(bytes.size() - at, 1u << 20));
    DWORD written = 0;
    ok = WriteFile(h, bytes.data() + at, part, &written, nullptr) != FALSE && written == part;
    if (!ok && GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_DISK_FULL);
    at += written;
  }
  ok = ok && FlushFileBuffers(h) != FALSE;
  if (!ok) reason = reasonOf(GetLastError());
  if (!CloseHandle(h) && ok) ok = fail(reason);
  if (!ok) DeleteFileA(path);
  return ok;
}

bool replaceFile(const char* from, const char* to, std::string& reason) {
  const DWORD attributes = GetFileAttributesA(to);
  if (attributes != INVALID_FILE_ATTRIBUTES && attributes != FILE_ATTRIBUTE_NORMAL)
    SetFileAttributesA(from, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
  if (!MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return fail(reason);
  return true;
}

void removeFile(const char* path) {
  if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) DeleteFileA(path);
}

}  // namespace os
