// ImportTable.cpp - walking and writing a PE32 module's import address table.
#include "host/ImportTable.h"

#include "host/HostWindows.h"

namespace refhost {

// Walks a mapped module by adding each table's relative address to the module base, and rewrites
// single slots. The walk passes the visitor a pointer to the live slot, which writeImportSlot
// accepts even during the walk, because the loop advances by index. The name strings point into
// the module, so they last only while it stays loaded.
bool forEachImportSlot(void* module, const std::function<void(const ImportSlot&)>& visit,
                       std::string* error) {
  auto* base = static_cast<unsigned char*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  if (!base || dos->e_magic != IMAGE_DOS_SIGNATURE) {
    if (error) *error = "not a PE image (no MZ header)";
    return false;
  }
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE ||
      nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
    if (error) *error = "not a PE32 image";
    return false;
  }
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return true;  // imports nothing

  int index = 0;
  for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
       desc->Name != 0; ++desc, ++index) {
    const char* dll = reinterpret_cast<const char*>(base + desc->Name);
    auto* iat = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + desc->FirstThunk);
    auto* names = desc->OriginalFirstThunk
                      ? reinterpret_cast<IMAGE_THUNK_DATA32*>(base + desc->OriginalFirstThunk)
                      : nullptr;
    // A zero entry ends the table, so a null written into a slot would hide that DLL's later slots
    // from the next walk.
    for (int i = 0; iat[i].u1.Function != 0; ++i) {
      const char* function = nullptr;
      // Both tables share the index i. A set top bit marks an ordinal: 0x80000010 is ordinal 16
      // and has no name to follow.
      if (names && !IMAGE_SNAP_BY_ORDINAL32(names[i].u1.Ordinal)) {
        auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names[i].u1.AddressOfData);
        function = reinterpret_cast<const char*>(byName->Name);
      }
      visit({index, dll, function, uintptr_t(iat[i].u1.Function), &iat[i]});
    }
  }
  return true;
}

bool writeImportSlot(void* slot, const void* address) {
  auto* thunk = static_cast<IMAGE_THUNK_DATA32*>(slot);
  DWORD old = 0;
  if (!VirtualProtect(thunk, sizeof *thunk, PAGE_READWRITE, &old)) return false;
  thunk->u1.Function = DWORD(reinterpret_cast<uintptr_t>(address));
  // VirtualProtect fails without a valid pointer for the previous protection, so old is passed
  // again.
  VirtualProtect(thunk, sizeof *thunk, old, &old);
  return true;
}

}  // namespace refhost
