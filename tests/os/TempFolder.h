// TempFolder.h - a scratch folder for tests that read and write real files, in both builds.
//
// Natively (TempFolder_posix.cpp) the folder comes from mkdtemp under $TMPDIR (or /tmp); under
// Wine (TempFolder_win32.cpp) it is a new folder in the Windows temporary folder (GetTempPathA),
// so that paths handed to the real Win32 functions are Windows paths. The folder and the files
// in it are removed at the end.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class TempFolder {
 public:
  // Makes the folder (ok() false when that fails).
  TempFolder();
  // Removes the files made through file() and write(), then the folder.
  ~TempFolder();

  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool ok() const { return !folder.empty(); }
  const std::string& path() const { return folder; }

  // The path of name inside the folder; the file is removed with the folder.
  std::string file(const std::string& name) {
    std::string p = folder + separator + name;
    made.push_back(p);
    return p;
  }

  // Writes bytes to a file of the folder (binary, so line endings stay as given).
  std::string write(const std::string& name, const std::string& bytes) {
    std::string p = file(name);
    if (FILE* out = std::fopen(p.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), out);
      std::fclose(out);
    }
    return p;
  }

  // The bytes of a file; "" when it cannot be read.
  static std::string read(const std::string& p) {
    std::string bytes;
    if (FILE* in = std::fopen(p.c_str(), "rb")) {
      char chunk[4096];
      size_t n;
      while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) bytes.append(chunk, n);
      std::fclose(in);
    }
    return bytes;
  }

  static bool exists(const std::string& p) {
    if (FILE* in = std::fopen(p.c_str(), "rb")) {
      std::fclose(in);
      return true;
    }
    return false;
  }

 private:
  std::string folder;
  std::string separator;
  std::vector<std::string> made;
};
