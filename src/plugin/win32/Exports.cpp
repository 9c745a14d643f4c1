// Exports.cpp - the three functions the host looks up in Zirrow.tvc.
//
// C linkage and cdecl; Zirrow.def lists them so that they are exported undecorated and
// nothing else is. None of them can throw: they only read and store pointers.
#include "binding/ZirrowPlugin.h"

extern "C" {

// Forwards the library's own module handle to the component (every call; the last one wins)
// and returns what the component then holds, which is that handle.
__declspec(dllexport) void* __cdecl TVC_init(void* moduleHandle) {
  ZirrowPlugin& component = exportedComponent();
  component.setModuleHandle(moduleHandle);
  return component.getModuleHandle();
}

// The component interface version, 8, whether or not TVC_init was called.
__declspec(dllexport) int __cdecl TVC_getVersion() { return 8; }

// The one component object as its TvComponent side; never null.
__declspec(dllexport) DispatchInterface* __cdecl TVC_getTvComponent() {
  return static_cast<TvComponent*>(&exportedComponent());
}

}  // extern "C"
