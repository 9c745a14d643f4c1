// ImportTable.h - the import table of a loaded PE32 module, walked slot by slot.
//
// The table is read as the loader left it: every import descriptor names a DLL (as the module
// spells it: "SHELL32.dll", "shell32.dll"), and its import address table (FirstThunk) holds the
// resolved addresses. A slot's function name comes from the import name table
// (OriginalFirstThunk) when the module has one and the import is by name; otherwise only the
// address tells what the slot reaches.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace refhost {

struct ImportSlot {
  int descriptor;        // the index of the DLL's import descriptor, from 0, in table order
  const char* dll;       // the DLL's name as the module spells it
  const char* function;  // the function's name; null for an import by ordinal or without names
  uintptr_t address;     // what the slot holds now
  void* slot;            // the slot itself, for writeImportSlot
};

// Calls visit for every slot of every import descriptor, in table order. False with a reason
// (and no call) when the module's headers are not a valid PE32 image; a module that imports
// nothing is valid and gives no call.
bool forEachImportSlot(void* module, const std::function<void(const ImportSlot&)>& visit,
                       std::string* error);

// Writes address into the slot, making its page writable for the write and protecting it
// again afterwards. False when the page cannot be made writable (the slot is then unchanged).
bool writeImportSlot(void* slot, const void* address);

}  // namespace refhost
