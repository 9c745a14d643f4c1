// FragmentChooser.cpp - the file dialogs of the config fragment commands.
//
// The record is the 76-byte OPENFILENAMEA of the version-4 common dialogs (no Windows 2000
// extension fields); the name buffer comes from GlobalAlloc and is freed whether or not a file
// was chosen. No overwrite prompt: exporting onto an existing file only replaces its keys.
#include "plugin/win32/Dialogs.h"  // the Windows gateway first: commdlg.h builds on it

#include <commdlg.h>

#include <cstring>

namespace {

const char FRAGMENT_FILTER[] = "Tolvo Config Fragment (*.tcf)\0*.tcf\0All Files (*.*)\0*.*\0";
constexpr DWORD FILE_BUFFER_SIZE = 8192;
constexpr DWORD OPENFILENAME_RECORD_SIZE = 76;  // OPENFILENAME_SIZE_VERSION_400A
static_assert(OPENFILENAME_RECORD_SIZE <= sizeof(OPENFILENAMEA), "record prefix");

}  // namespace

bool chooseFragmentFile(HWND owner, bool save, String& path) {
  char* buffer = static_cast<char*>(GlobalAlloc(GMEM_FIXED, FILE_BUFFER_SIZE));
  if (!buffer) return false;
  buffer[0] = '\0';

  OPENFILENAMEA ofn;
  std::memset(&ofn, 0, sizeof ofn);
  ofn.lStructSize = OPENFILENAME_RECORD_SIZE;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = FRAGMENT_FILTER;
  ofn.nFilterIndex = 0;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = FILE_BUFFER_SIZE;
  ofn.lpstrTitle = save ? "Select Export File" : "Select Import File";
  ofn.Flags = save ? (OFN_EXPLORER | OFN_HIDEREADONLY)
                   : (OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
  ofn.lpstrDefExt = "tcf";

  BOOL chosen = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  if (chosen) {
    buffer[FILE_BUFFER_SIZE - 1] = '\0';
    path.set(buffer);
  }
  GlobalFree(buffer);
  return chosen != FALSE;
}
