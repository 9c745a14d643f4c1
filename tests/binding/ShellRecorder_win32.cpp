// ShellRecorder_win32.cpp - the shell recorder under Windows: this program's import slots of
// ShellExecuteA and ShellExecuteW point at recorders.
#include "binding/ShellRecorder.h"

#include "host/HostWindows.h"
#include "host/ImportTable.h"

namespace fakehost {
namespace {

// Redirects this program's ShellExecuteA and ShellExecuteW imports to functions that store their
// arguments and report success. resetShellRecorder must run before any shell call: its first run
// patches the imports, and every run empties the record and the hook that both recorders share.
std::string narrow(const wchar_t* text, unsigned codePage) {
  // Null and empty both give ""; the recorders keep the difference in hasParams and hasDir.
  if (text == nullptr || *text == L'\0') return std::string();
  int n = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // With length -1 the count includes the terminator: "ab" gives 3, and the resize below leaves 2.
  // If the conversion fails, n is 0 and one zero byte is allocated, so the result is empty.
  std::string out(size_t(n > 0 ? n : 1), '\0');
  WideCharToMultiByte(codePage, 0, text, -1, &out[0], n, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

HINSTANCE WINAPI recordShellExecuteA(HWND, LPCSTR, LPCSTR file, LPCSTR params, LPCSTR dir,
                                     INT show) {
  shellCalls().push_back({file ? file : "", params != nullptr, params ? params : "", dir != nullptr,
                          dir ? dir : "", show, false});
  // Runs after the call is stored, so the hook can see it. An empty std::function would throw,
  // hence the test.
  if (afterShellCall()) afterShellCall()();
  return reinterpret_cast<HINSTANCE>(33);  // above 32: success
}

HINSTANCE WINAPI recordShellExecuteW(HWND, LPCWSTR, LPCWSTR file, LPCWSTR params, LPCWSTR dir,
                                     INT show) {
  shellCalls().push_back({narrow(file, CP_UTF8), params != nullptr, narrow(params, CP_UTF8),
                          dir != nullptr, narrow(dir, CP_ACP), show, true});
  if (afterShellCall()) afterShellCall()();
  return reinterpret_cast<HINSTANCE>(33);
}

void patchShellImports() {
  const struct {
    const char* name;
    const void* recorder;
  } hooks[] = {{"ShellExecuteA", reinterpret_cast<const void*>(&recordShellExecuteA)},
               {"ShellExecuteW", reinterpret_cast<const void*>(&recordShellExecuteW)}};
  int patched = 0;
  refhost::forEachImportSlot(
      GetModuleHandleA(nullptr),
      [&](const refhost::ImportSlot& slot) {
        if (lstrcmpiA(slot.dll, "shell32.dll") != 0 || slot.function == nullptr) return;
        for (const auto& hook : hooks)
          if (lstrcmpA(slot.function, hook.name) == 0 &&
              refhost::writeImportSlot(slot.slot, hook.recorder))
            ++patched;
      },
      nullptr);
  // Without both, a test could launch a real program: stop here instead.
  if (patched < 2) {
    ADD_FAILURE() << "the shell's import slots were not found; nothing may be launched";
    ExitProcess(3);
  }
}

}  // namespace

std::vector<ShellCall>& shellCalls() {
  static std::vector<ShellCall> calls;
  return calls;
}

std::function<void()>& afterShellCall() {
  static std::function<void()> hook;
  return hook;
}

void resetShellRecorder() {
  static bool patched = false;
  if (!patched) {
    patchShellImports();
    patched = true;
  }
  shellCalls().clear();
  // Drops a hook left by an earlier test, whose captured variables may be gone.
  afterShellCall() = nullptr;
}

}  // namespace fakehost
