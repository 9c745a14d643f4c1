// PatternEditorWindow.cpp - the modal pattern editor (template 105) and its live preview.
//
// The dialog procedure only moves data: the fields go into editedEntry, the preview text comes
// from previewOfNewestItem, which runs navigation's own steps, and OK's question about an
// expression that does not compile from saveInvalidQuestion. The clipboard monitor
// posts WM_REFRESHPREVIEW to editorWindow when the clipboard changes, so the preview is always
// computed here, on the dialog's own message loop.
#include <vector>

#include "page/DialogIds.h"
#include "page/EditorState.h"
#include "page/Preview.h"
#include "plugin/win32/Dialogs.h"
#include "plugin/win32/WideText.h"

namespace {

const wchar_t NEW_ENTRY_TITLE[] = L"Tolvo - New Zirrow RegEx Pattern";
const char SAVE_INVALID_CAPTION[] = "Zirrow";
// A field keeps at most FIELD_UNITS - 1 UTF-16 units; the last is always the terminator.
constexpr int FIELD_UNITS = 65534;

void readField(HWND dialog, int id, String& into, std::vector<wchar_t>& buffer) {
  buffer[0] = 0;
  GetDlgItemTextW(dialog, id, buffer.data(), FIELD_UNITS);
  buffer[FIELD_UNITS - 1] = 0;
  readWideText(buffer.data(), into);
}

void readFields(HWND dialog) {
  std::vector<wchar_t> buffer(FIELD_UNITS);
  readField(dialog, IDC_EDITOR_NAME, editedEntry.name, buffer);
  readField(dialog, IDC_EDITOR_MATCH, editedEntry.match, buffer);
  readField(dialog, IDC_EDITOR_REPLACE, editedEntry.replace, buffer);
  editedEntry.icase = IsDlgButtonChecked(dialog, IDC_EDITOR_ICASE) == BST_CHECKED ? 1 : 0;
  editedEntry.encode = IsDlgButtonChecked(dialog, IDC_EDITOR_ENCODE) == BST_CHECKED ? 1 : 0;
}

void updatePreview(HWND dialog) {
  readFields(dialog);
  setWideText(dialog, IDC_EDITOR_PREVIEW, previewOfNewestItem(editedEntry));
}

void initialise(HWND dialog) {
  editorInitialising = 1;
  editorWindow = dialog;
  if (!editedEntry.name.value()) SetWindowTextW(dialog, NEW_ENTRY_TITLE);
  setWideText(dialog, IDC_EDITOR_NAME, editedEntry.name);
  setWideText(dialog, IDC_EDITOR_MATCH, editedEntry.match);
  setWideText(dialog, IDC_EDITOR_REPLACE, editedEntry.replace);
  SetDlgItemTextW(dialog, IDC_EDITOR_PREVIEW, L"");
  if (editingDefault == 1) {
    SendDlgItemMessageW(dialog, IDC_EDITOR_MATCH, EM_SETREADONLY, 1, 0);
    EnableWindow(GetDlgItem(dialog, IDC_EDITOR_ICASE), FALSE);
  }
  CheckDlgButton(dialog, IDC_EDITOR_ICASE, editedEntry.icase ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_EDITOR_ENCODE, editedEntry.encode ? BST_CHECKED : BST_UNCHECKED);
  updatePreview(dialog);
  editorInitialising = 0;
}

// OK on an expression that does not compile (an entry that would never match) asks first; No
// goes back to the expression.
bool saveAnyway(HWND dialog) {
  const String question = saveInvalidQuestion(editedEntry);
  if (question.isEmpty()) return true;
  if (wideMessageBox(dialog, question, String(SAVE_INVALID_CAPTION),
                     MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES)
    return true;
  SetFocus(GetDlgItem(dialog, IDC_EDITOR_MATCH));
  return false;
}

void command(HWND dialog, int id, int notification) {
  switch (id) {
    case IDOK:
      readFields(dialog);
      if (!saveAnyway(dialog)) break;
      EndDialog(dialog, IDOK);
      break;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      break;
    case IDC_EDITOR_ICASE:
    case IDC_EDITOR_ENCODE:
      updatePreview(dialog);
      break;
    case IDC_EDITOR_MATCH:
    case IDC_EDITOR_REPLACE:
      if (!editorInitialising && notification == EN_CHANGE) updatePreview(dialog);
      break;
    default:
      break;
  }
}

INT_PTR CALLBACK editorProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  // Nothing may unwind into the system's dialog code.
  try {
    switch (msg) {
      case WM_INITDIALOG:
        initialise(dialog);
        return TRUE;
      case WM_DESTROY:
        editorWindow = nullptr;
        return FALSE;
      case WM_COMMAND:
        command(dialog, LOWORD(wParam), HIWORD(wParam));
        return FALSE;
      case WM_REFRESHPREVIEW:
        updatePreview(dialog);
        return FALSE;
      default:
        return FALSE;
    }
  } catch (...) {
    editorInitialising = 0;
    return FALSE;
  }
}

}  // namespace

INT_PTR runPatternEditor(HWND owner) {
  return DialogBoxParamW(pluginModule(), MAKEINTRESOURCEW(IDD_PATTERN_EDITOR), owner, &editorProc,
                         0);
}
