// TesterPlatform.h - what the pattern tester needs from the system beyond the C library.
//
// TesterPlatform_posix.cpp and TesterPlatform_win32.cpp implement it; the build picks one.
// The Windows side keeps the standard streams byte-exact, takes texts from the wide command
// line as UTF-8, and makes file paths absolute, because the private-profile functions look
// for a bare file name in the Windows folder rather than in the current one.
#pragma once

#include <string>
#include <vector>

// Puts standard input and output in binary mode: no CR inserted before LF, none removed, no
// end at a Ctrl-Z byte. Nothing to do on POSIX.
void useBinaryStdio();

// The arguments as UTF-8 texts, argv[0] included. On POSIX argv as it stands; on Windows the
// wide command line converted, or argv when the two do not agree in number.
std::vector<std::string> utf8Arguments(int argc, char** argv);

// path as the private-profile functions should get it: unchanged on POSIX, the full path on
// Windows (path itself when it cannot be made full).
std::string profilePath(const std::string& path);
