// FileText.h - the pattern tester reads its files (settings read by hand, check files, texts)
// whole, as bytes.
#pragma once

#include <cstdio>
#include <string>

// Appends everything in to data; false on a read error.
bool readStream(std::FILE* in, std::string& data);

// The whole of file, as bytes; false when it cannot be opened or read.
bool readWholeFile(const std::string& file, std::string& data);
