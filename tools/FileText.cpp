// FileText.cpp - whole files as bytes (see FileText.h).
#include "FileText.h"

bool readStream(std::FILE* in, std::string& data) {
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) data.append(buf, n);
  // fread returns 0 both at the end and on an error, so only ferror tells them apart; bytes read
  // before an error stay in data.
  return !std::ferror(in);
}

bool readWholeFile(const std::string& file, std::string& data) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) return false;
  const bool ok = readStream(in, data);
  std::fclose(in);
  return ok;
}
