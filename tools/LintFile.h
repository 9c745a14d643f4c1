// LintFile.h - the linter's look at a settings file as written by hand: what the file reader
// and the loader do to a value that its author did not mean, and lines that are read other
// than they look.
//
// The file is read line by line with the reading rules of the private-profile functions
// (section and key names compared without case, blanks around names and values dropped, one
// pair of outer quotes removed, the first of two sections or keys of one name wins, a line
// without "=" is no key), and the loader's rule for texts ("%XX" and "%%" decoded). Nothing is
// loaded here; each warning names its line.
#pragma once

#include <string>
#include <vector>

struct FileWarning {
  int line;          // 1 ..
  std::string key;   // the key of that line, "" for a line that is no key
  std::string kind;  // percent-in-value, quoted-value, no-equals, duplicate-key,
                     // duplicate-section
  std::string message;
};

// The warnings about section in file, in the order of the lines; none when the file cannot be
// read (the load reports that).
std::vector<FileWarning> lintSettingsFile(const std::string& file, const std::string& section);
