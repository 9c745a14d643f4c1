// PathParser.h - splits a path into its elements at any byte of a separator set.
#pragma once

#include "base/PtrList.h"
#include "base/String.h"

class PathParser {
 public:
  // A null path counts as ""; a null separator set raises "sep != NULL".
  PathParser(const char* path, const char* separators, bool unique = false);
  virtual ~PathParser();

  int getNumStrings();
  // Element i, or null out of range. Elements point into the parser's own copy of the path.
  const char* enumString(int i);

 protected:
  virtual void preProcess(String& /*path*/) {}
  virtual void postProcess(char* /*element*/) {}

 private:
  void process();

  bool processed;
  String path;
  String separators;
  PtrList elements;
  bool unique;
};
