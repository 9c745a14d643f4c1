// Recorders.cpp - the WINAPI recorders and the import-table patch that routes the plug-in to
// them.
//
// The import table is walked by forEachImportSlot (ImportTable.h). DLL names are compared without
// regard to case ("SHELL32.dll", "shell32.dll"); a slot is recognised by its function's name
// when the module names it, else by comparing it with GetProcAddress of the real function.
#include "host/Recorders.h"

#include <cstdio>
#include <cstring>

#include "host/HostWindows.h"
#include "host/ImportTable.h"
#include "host/Utf.h"

namespace refhost {

namespace {

// The one record that every recorder appends to and takes its scripted answers from; recorders()
// hands it out by reference, so an answer changed between two calls applies from the next call on.
Recorders g_recorders;

// Spares std::string a null pointer, which it must not be built from. Null and "" become the same
// here, so callers that need the difference store a has flag or -1 beside the text.
std::string textOrEmpty(const char* s) { return s ? s : ""; }

HINSTANCE WINAPI recordShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR params,
                                     LPCSTR dir, INT show) {
  // The values are positional and must follow the field order of ShellCall. The four flags keep a
  // null argument apart from an empty one; the last three entries are the UTF-16 texts, left empty
  // for this function.
  g_recorders.shellCalls.push_back({verb != nullptr,
                                    file != nullptr,
                                    params != nullptr,
                                    dir != nullptr,
                                    textOrEmpty(verb),
                                    textOrEmpty(file),
                                    textOrEmpty(params),
                                    textOrEmpty(dir),
                                    show,
                                    false,
                                    {},
                                    {},
                                    {}});
  // The record is already stored when the real function runs. This call goes through the host's
  // own imports, and patchImports rewrites just the module it is given, so it does not come back
  // here.
  if (g_recorders.launch) return ShellExecuteA(owner, verb, file, params, dir, show);
  return reinterpret_cast<HINSTANCE>(33);  // above 32: success, as ShellExecuteA reports it
}

std::wstring wideOrEmpty(const wchar_t* s) { return s ? s : L""; }

HINSTANCE WINAPI recordShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR params,
                                     LPCWSTR dir, INT show) {
  // The UTF-16 originals are kept beside the UTF-8 texts because the conversion loses detail: an
  // unpaired surrogate turns into U+FFFD and could not be told from a real one.
  ShellCall call{verb != nullptr,
                 file != nullptr,
                 params != nullptr,
                 dir != nullptr,
                 verb ? utf16ToUtf8(verb, -1) : "",
                 file ? utf16ToUtf8(file, -1) : "",
                 params ? utf16ToUtf8(params, -1) : "",
                 dir ? utf16ToUtf8(dir, -1) : "",
                 show,
                 true,
                 wideOrEmpty(file),
                 wideOrEmpty(params),
                 wideOrEmpty(dir)};
  g_recorders.shellCalls.push_back(call);
  if (g_recorders.launch) return ShellExecuteW(owner, verb, file, params, dir, show);
  return reinterpret_cast<HINSTANCE>(33);
}

// Shows no window, so the plug-in goes on at once. The answer is stored with the record as well as
// returned, since messageBoxAnswer may be changed before the record is read.
int WINAPI recordMessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  g_recorders.boxes.push_back(
      {owner, textOrEmpty(text), textOrEmpty(caption), style, g_recorders.messageBoxAnswer});
  return g_recorders.messageBoxAnswer;
}

// The same record for the UTF-16 box, its texts as UTF-8.
int WINAPI recordMessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style) {
  g_recorders.boxes.push_back(
      {owner, utf16ToUtf8(text), utf16ToUtf8(caption), style, g_recorders.messageBoxAnswer, true});
  return g_recorders.messageBoxAnswer;
}

void WINAPI recordOutputDebugStringA(LPCSTR text) {
  // The record keeps the text with its line ending; just the echo below is trimmed.
  g_recorders.debugLines.push_back(textOrEmpty(text));
  if (g_recorders.echoDebug) {
    // Trailing line ends go because printf adds its own: "ready\r\n" is echoed as "debug: ready"
    // and a single newline.
    std::string line = textOrEmpty(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::printf("debug: %s\n", line.c_str());
    std::fflush(stdout);
  }
}

// Copies a menu by position, calling itself for submenus, so the record does not depend on the
// menu's handle staying valid.
std::vector<MenuItemRecord> menuItems(HMENU menu, int depth) {
  std::vector<MenuItemRecord> items;
  // A null menu gives no items; so does a bad handle, for which GetMenuItemCount returns -1 and
  // the loop does not start.
  int n = menu ? GetMenuItemCount(menu) : 0;
  for (int i = 0; i < n; ++i) {
    char text[256] = {0};
    MENUITEMINFOA info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    // One byte less than the buffer, so the zero at the end of text stays; longer item texts are
    // cut.
    info.cch = sizeof text - 1;
    // An item that cannot be read is left out, so the list can be shorter than the itemCount
    // stored with it.
    if (!GetMenuItemInfoA(menu, UINT(i), TRUE, &info)) continue;
    MenuItemRecord item{
        info.hSubMenu ? -1 : int(info.wID), (info.fType & MFT_SEPARATOR) != 0, text, {}};
    // The tracked menu has depth 0, so menus down to depth 4 are read. A submenu below that is
    // still listed with id -1, but with no items.
    if (info.hSubMenu && depth < 4) item.submenu = menuItems(info.hSubMenu, depth + 1);
    items.push_back(item);
  }
  return items;
}

BOOL WINAPI recordTrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                                 const RECT* rect) {
  TrackPopupCall call;
  call.flags = flags;
  call.itemCount = menu ? GetMenuItemCount(menu) : -1;
  call.answer = g_recorders.trackPopupAnswer;
  call.x = x;
  call.y = y;
  call.owner = owner;
  // The items are read before the menu is shown or answered, while the plug-in's handle is still
  // in use and its menu unchanged by the choice.
  call.items = menuItems(menu, 0);
  g_recorders.trackedMenus.push_back(call);
  if (g_recorders.realMenus) return TrackPopupMenu(menu, flags, x, y, reserved, owner, rect);
  int answer = g_recorders.trackPopupAnswer;
  // Posted rather than sent, so the owner gets the command from its message queue after this call
  // has returned. With answer 5 and no TPM_RETURNCMD, the owner gets WM_COMMAND 5 and the caller
  // gets 1; with the flag, the caller gets 5 and nothing is posted.
  if (answer != 0 && !(flags & TPM_RETURNCMD) && owner)
    PostMessageA(owner, WM_COMMAND, WPARAM(answer), 0);
  return flags & TPM_RETURNCMD ? answer : (answer != 0);
}

// Both file choosers end here and differ just in the answer used and the save flag. A cancelled
// call, or one with a null ofn, is recorded too.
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
    // lpstrFilter is a run of zero-terminated strings closed by an empty one, so each step skips a
    // string and its zero: "Text\0*.txt\0\0" becomes "Text|*.txt".
    for (const char* f = ofn->lpstrFilter; f && *f; f += std::strlen(f) + 1)
      call.filters += (call.filters.empty() ? "" : "|") + std::string(f);
    call.filterIndex = ofn->nFilterIndex;
    call.maxFile = ofn->nMaxFile;
    // The cast keeps bytes from 0x80 up positive, so 0xFF reads as 255 and not as the -1 that
    // marks a null buffer.
    call.firstByte = ofn->lpstrFile ? static_cast<unsigned char>(ofn->lpstrFile[0]) : -1;
  }
  // The strict comparison leaves room for the final zero: with nMaxFile 260, a path of up to 259
  // bytes is handed back, and a longer one counts as a cancel.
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

// The cast to void* hides the signatures from the compiler, so each replacement must match its
// function's parameters and WINAPI convention exactly. The row order is also the order of
// patchImports' report.
const Hook HOOKS[] = {
    {"shell32.dll", "ShellExecuteA", reinterpret_cast<void*>(&recordShellExecuteA)},
    {"shell32.dll", "ShellExecuteW", reinterpret_cast<void*>(&recordShellExecuteW)},
    {"user32.dll", "MessageBoxA", reinterpret_cast<void*>(&recordMessageBoxA)},
    {"user32.dll", "MessageBoxW", reinterpret_cast<void*>(&recordMessageBoxW)},
    {"kernel32.dll", "OutputDebugStringA", reinterpret_cast<void*>(&recordOutputDebugStringA)},
    {"user32.dll", "TrackPopupMenu", reinterpret_cast<void*>(&recordTrackPopupMenu)},
    {"comdlg32.dll", "GetOpenFileNameA", reinterpret_cast<void*>(&recordGetOpenFileNameA)},
    {"comdlg32.dll", "GetSaveFileNameA", reinterpret_cast<void*>(&recordGetSaveFileNameA)},
};

}  // namespace

Recorders& recorders() { return g_recorders; }

// Besides the records, this turns launch, echoDebug and realMenus off again, so set them after a
// reset.
void resetRecorders() { g_recorders = Recorders(); }

std::vector<PatchedImport> patchImports(void* module, std::string* error) {
  // Slots replaced per descriptor and hook, reported in table order, then hook order.
  const int hookCount = int(sizeof HOOKS / sizeof HOOKS[0]);
  std::vector<std::vector<int>> slots;
  std::vector<std::string> dlls;
  bool valid = forEachImportSlot(
      module,
      [&](const ImportSlot& s) {
        // Rows are made as descriptors turn up: if the first slot seen has descriptor 2, rows 0 to
        // 2 appear, and those without a replaced slot stay at zero and are not reported.
        if (size_t(s.descriptor) >= slots.size()) {
          slots.resize(size_t(s.descriptor) + 1, std::vector<int>(size_t(hookCount), 0));
          dlls.resize(slots.size());
        }
        dlls[size_t(s.descriptor)] = s.dll;
        for (int h = 0; h < hookCount; ++h) {
          const Hook& hook = HOOKS[h];
          if (lstrcmpiA(s.dll, hook.dll) != 0) continue;
          bool match;
          if (s.function) {
            match = std::strcmp(s.function, hook.function) == 0;
          } else {
            // A slot without a name is matched by the address it holds, which must equal the real
            // function's. GetModuleHandleA finds the DLL if it is loaded, without loading it.
            HMODULE real = GetModuleHandleA(s.dll);
            FARPROC address = real ? GetProcAddress(real, hook.function) : nullptr;
            match = address && s.address == uintptr_t(reinterpret_cast<void*>(address));
          }
          // Counts a slot just when the write succeeded, so the report lists what really reaches a
          // recorder.
          if (match && writeImportSlot(s.slot, hook.replacement))
            ++slots[size_t(s.descriptor)][size_t(h)];
        }
      },
      error);
  std::vector<PatchedImport> patched;
  if (!valid) return patched;
  for (size_t d = 0; d < slots.size(); ++d)
    for (int h = 0; h < hookCount; ++h)
      if (slots[d][size_t(h)]) patched.push_back({dlls[d], HOOKS[h].function, slots[d][size_t(h)]});
  return patched;
}

}  // namespace refhost
