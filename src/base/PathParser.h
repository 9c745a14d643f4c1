// PathParser.h - splits a path into its elements at any byte of a separator set.
//
// The split happens once, on first use, in the parser's own copy of the path; empty elements
// never appear. With the unique flag, an element equal (ignoring case) to an earlier one is left
// out. preProcess and postProcess let a subclass adjust the path and each element.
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
