// Recorders.cpp - the WINAPI recorders and the import-table patch that routes the plug-in to
// them.
//
// The import table is walked as the loader left it: every IMAGE_IMPORT_DESCRIPTOR names a DLL
// (compared without regard to case: "SHELL32.dll", "shell32.dll"), and its import address table
// (FirstThunk) holds the resolved addresses. A slot is recognised by name through the import
// name table (OriginalFirstThunk) when the module has one, else by comparing it with
// GetProcAddress of the real function. Slots are made writable with VirtualProtect for the
// write and protected again afterwards.
#include "host/Recorders.h"

#include <cstdio>
#include <cstring>

#include "host/HostWindows.h"
#include "host/InteractiveHost.h"  // utf16ToUtf8

namespace refhost {

namespace {

Recorders g_recorders;

std::string textOrEmpty(const char* s) { return s ? s : ""; }

HINSTANCE WINAPI recordShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR params,
                                     LPCSTR dir, INT show) {
  g_recorders.shellCalls.push_back({verb != nullptr, file != nullptr, params != nullptr,
                                    dir != nullptr, textOrEmpty(verb), textOrEmpty(file),
                                    textOrEmpty(params), textOrEmpty(dir), show});
  if (g_recorders.launch) return ShellExecuteA(owner, verb, file, params, dir, show);
  return reinterpret_cast<HINSTANCE>(33);  // above 32: success, as ShellExecuteA reports it
}

std::wstring wideOrEmpty(const wchar_t* s) { return s ? s : L""; }

HINSTANCE WINAPI recordShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR params,
                                     LPCWSTR dir, INT show) {
  ShellCall call{verb != nullptr, file != nullptr, params != nullptr, dir != nullptr,
                 verb ? utf16ToUtf8(verb, -1) : "", file ? utf16ToUtf8(file, -1) : "",
                 params ? utf16ToUtf8(params, -1) : "", dir ? utf16ToUtf8(dir, -1) : "", show};
  call.wide = true;
  call.wideFile = wideOrEmpty(file);
  call.wideParams = wideOrEmpty(params);
  call.wideDir = wideOrEmpty(dir);
  g_recorders.shellCalls.push_back(call);
  if (g_recorders.launch) return ShellExecuteW(owner, verb, file, params, dir, show);
  return reinterpret_cast<HINSTANCE>(33);
}

int WINAPI recordMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  g_recorders.boxes.push_back({owner, textOrEmpty(text), textOrEmpty(caption), style,
                               g_recorders.messageBoxAnswer});
  return g_recorders.messageBoxAnswer;
}

void WINAPI recordOutputDebugStringA(LPCSTR text) {
  g_recorders.debugLines.push_back(textOrEmpty(text));
  if (g_recorders.echoDebug) {
    std::string line = textOrEmpty(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::printf("debug: %s\n", line.c_str());
    std::fflush(stdout);
  }
}

std::vector<MenuItemRecord> menuItems(HMENU menu, int depth) {
  std::vector<MenuItemRecord> items;
  int n = menu ? GetMenuItemCount(menu) : 0;
  for (int i = 0; i < n; ++i) {
    char text[256] = {0};
    MENUITEMINFOA info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text - 1;
    if (!GetMenuItemInfoA(menu, UINT(i), TRUE, &info)) continue;
    MenuItemRecord item{info.hSubMenu ? -1 : int(info.wID), (info.fType & MFT_SEPARATOR) != 0,
                        text, {}};
    if (info.hSubMenu && depth < 4) item.submenu = menuItems(info.hSubMenu, depth + 1);
    items.push_back(item);
  }
  return items;
}

BOOL WINAPI recordTrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved,
                                 HWND owner, const RECT* rect) {
  TrackPopupCall call;
  call.flags = flags;
  call.itemCount = menu ? GetMenuItemCount(menu) : -1;
  call.answer = g_recorders.trackPopupAnswer;
  call.x = x;
  call.y = y;
  call.owner = owner;
  call.items = menuItems(menu, 0);
  g_recorders.trackedMenus.push_back(call);
  if (g_recorders.realMenus) return TrackPopupMenu(menu, flags, x, y, reserved, owner, rect);
  int answer = g_recorders.trackPopupAnswer;
  if (answer != 0 && !(flags & TPM_RETURNCMD) && owner)
    PostMessageA(owner, WM_COMMAND, WPARAM(answer), 0);
  return flags & TPM_RETURNCMD ? answer : (answer != 0);
}

BOOL chooseFile(LPOPENFILENAMEA ofn, bool save) {
  const std::string& answer = save ? g_recorders.saveFileAnswer : g_recorders.openFileAnswer;
  FileChooserCall call;
  call.save = save;
  if (ofn) {
    call.title = textOrEmpty(ofn->lpstrTitle);
    call.filter = textOrEmpty(ofn->lpstrFilter);
    call.structSize = ofn->lStructSize;
    call.flags = ofn->Flags;
    call.owner = ofn->hwndOwner;
    call.defExt = textOrEmpty(ofn->lpstrDefExt);
    for (const char* f = ofn->lpstrFilter; f && *f; f += std::strlen(f) + 1)
      call.filters += (call.filters.empty() ? "" : "|") + std::string(f);
    call.filterIndex = ofn->nFilterIndex;
    call.maxFile = ofn->nMaxFile;
    call.firstByte = ofn->lpstrFile ? static_cast<unsigned char>(ofn->lpstrFile[0]) : -1;
  }
  bool ok = ofn && ofn->lpstrFile && !answer.empty() && answer.size() < ofn->nMaxFile;
  if (ok) {
    std::memcpy(ofn->lpstrFile, answer.c_str(), answer.size() + 1);
    call.answer = answer;
  }
  g_recorders.fileChoosers.push_back(call);
  return ok ? TRUE : FALSE;
}

BOOL WINAPI recordGetOpenFileNameA(LPOPENFILENAMEA ofn) { return chooseFile(ofn, false); }
BOOL WINAPI recordGetSaveFileNameA(LPOPENFILENAMEA ofn) { return chooseFile(ofn, true); }

struct Hook {
  const char* dll;
  const char* function;
  void* replacement;
};

const Hook HOOKS[] = {
    {"shell32.dll", "ShellExecuteA", reinterpret_cast<void*>(&recordShellExecuteA)},
    {"shell32.dll", "ShellExecuteW", reinterpret_cast<void*>(&recordShellExecuteW)},
    {"user32.dll", "MessageBoxA", reinterpret_cast<void*>(&recordMessageBoxA)},
    {"kernel32.dll", "OutputDebugStringA", reinterpret_cast<void*>(&recordOutputDebugStringA)},
    {"user32.dll", "TrackPopupMenu", reinterpret_cast<void*>(&recordTrackPopupMenu)},
    {"comdlg32.dll", "GetOpenFileNameA", reinterpret_cast<void*>(&recordGetOpenFileNameA)},
    {"comdlg32.dll", "GetSaveFileNameA", reinterpret_cast<void*>(&recordGetSaveFileNameA)},
};

void writeSlot(IMAGE_THUNK_DATA32* slot, void* value) {
  DWORD old = 0;
  if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old)) return;
  slot->u1.Function = DWORD(reinterpret_cast<uintptr_t>(value));
  VirtualProtect(slot, sizeof *slot, old, &old);
}

}  // namespace

Recorders& recorders() { return g_recorders; }

void resetRecorders() { g_recorders = Recorders(); }

std::vector<PatchedImport> patchImports(void* module, std::string* error) {
  std::vector<PatchedImport> patched;
  auto* base = static_cast<unsigned char*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  if (!base || dos->e_magic != IMAGE_DOS_SIGNATURE) {
    if (error) *error = "not a PE image (no MZ header)";
    return patched;
  }
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE ||
      nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
    if (error) *error = "not a PE32 image";
    return patched;
  }
  const IMAGE_DATA_DIRECTORY& dir =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (dir.VirtualAddress == 0) return patched;  // imports nothing

  for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
       desc->Name != 0; ++desc) {
    const char* dllName = reinterpret_cast<const char*>(base + desc->Name);
    HMODULE real = GetModuleHandleA(dllName);
    auto* iat = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + desc->FirstThunk);
    auto* names = desc->OriginalFirstThunk
                      ? reinterpret_cast<IMAGE_THUNK_DATA32*>(base + desc->OriginalFirstThunk)
                      : nullptr;
    for (const Hook& hook : HOOKS) {
      if (lstrcmpiA(dllName, hook.dll) != 0) continue;
      FARPROC realAddress = real ? GetProcAddress(real, hook.function) : nullptr;
      int slots = 0;
      for (int i = 0; iat[i].u1.Function != 0; ++i) {
        bool match = false;
        if (names && !IMAGE_SNAP_BY_ORDINAL32(names[i].u1.Ordinal)) {
          auto* byName =
              reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names[i].u1.AddressOfData);
          match = std::strcmp(reinterpret_cast<const char*>(byName->Name), hook.function) == 0;
        } else if (realAddress) {
          match = iat[i].u1.Function == DWORD(reinterpret_cast<uintptr_t>(realAddress));
        }
        if (match) {
          writeSlot(&iat[i], hook.replacement);
          ++slots;
        }
      }
      if (slots) patched.push_back({dllName, hook.function, slots});
    }
  }
  return patched;
}

}  // namespace refhost
