// Dispatch.cpp - the caller side of the dispatch protocol.
#include "framework/Dispatch.h"

int callDispatch(DispatchInterface* obj, int code, void* result, void** params, int count) {
  if (!obj) return 0;
  return obj->dispatch(code, result, params, count);
}
