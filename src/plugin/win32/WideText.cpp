// WideText.cpp - EncodedStr conversions at the dialog controls.
#include "plugin/win32/WideText.h"

#include "sdk/EncodedStr.h"

namespace {

// The converted text as a UTF-16 pointer; L"" when the conversion gave nothing.
const wchar_t* wideOf(const EncodedStr& wide) {
  return wide.getBuffer() ? static_cast<const wchar_t*>(wide.getBuffer()) : L"";
}

}  // namespace

void setWideText(HWND dialog, int id, const String& text) {
  setWindowWideText(GetDlgItem(dialog, id), text);
}

void setWindowWideText(HWND window, const String& text) {
  EncodedStr wide;
  wide.convertFromUtf8(EncodedStr::ENCODING_UTF16, text);
  SetWindowTextW(window, wideOf(wide));
}

void addWideListLine(HWND list, const String& text) {
  EncodedStr wide;
  wide.convertFromUtf8(EncodedStr::ENCODING_UTF16, text);
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wideOf(wide)));
}

int wideMessageBox(HWND owner, const String& text, const String& caption, UINT style) {
  EncodedStr wideText, wideCaption;
  wideText.convertFromUtf8(EncodedStr::ENCODING_UTF16, text);
  wideCaption.convertFromUtf8(EncodedStr::ENCODING_UTF16, caption);
  return MessageBoxW(owner, wideOf(wideText), wideOf(wideCaption), style);
}

void readWideText(const wchar_t* text, String& into) {
  EncodedStr wide(EncodedStr::ENCODING_UTF16, const_cast<wchar_t*>(text), lstrlenW(text) + 1,
                  false);
  wide.convertToUtf8(into);
}
