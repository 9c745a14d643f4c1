// SettingsDialog.cpp - a top-level window with the plug-in's page and OK / Apply / Cancel.
//
// The frame is a plain window with WS_EX_CONTROLPARENT, so that IsDialogMessage moves the focus
// through the page's controls and the frame's buttons alike. The frame's size follows the
// page's, which the plug-in's template fixes in dialog units.
#include "host/SettingsDialog.h"

#include "host/DispatchCodes.h"
#include "host/HostWindows.h"

namespace refhost {

namespace {

// Puts the plug-in's configuration page in a frame window with three buttons and turns the
// buttons' commands into calls on that page. open() takes a working copy, builds the frame around
// the page and stores the object in the window's user data, where frameProc finds it. Commands
// then lead to ok(), apply() or cancel(); ok() and cancel() end in close(). A non-null frame means
// the dialog is open, and both runModal() and frameProc depend on that. The host must outlive the
// dialog, since the destructor may still call cancel().
const wchar_t FRAME_CLASS[] = L"ZirrowRefHostSettings";
constexpr int MARGIN = 8, BUTTON_W = 75, BUTTON_H = 23;

bool registerFrameClass(WNDPROC proc) {
  WNDCLASSW wc = {};
  // Registering the same class name twice fails, so a later dialog in this process reuses the
  // first registration.
  if (GetClassInfoW(GetModuleHandleW(nullptr), FRAME_CLASS, &wc)) return true;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = FRAME_CLASS;
  return RegisterClassW(&wc) != 0;
}

}  // namespace

SettingsDialog::SettingsDialog(PluginHost& host, std::string iniPath, std::string section)
    : host(host), iniPath(std::move(iniPath)), section(std::move(section)) {}

SettingsDialog::~SettingsDialog() {
  if (frame) cancel();
}

bool SettingsDialog::open(std::string* error) {
  if (frame) return true;
  DispatchInterface* configPage = host.configPage();
  if (!configPage) {
    if (error) *error = "the plug-in has no configuration page service";
    return false;
  }
  if (!registerFrameClass(reinterpret_cast<WNDPROC>(&frameProc))) {
    if (error) *error = "cannot register the settings window class";
    return false;
  }
  hostCallNoResult(configPage,
                   ConfigPageCode::TAKE_WORKING_COPY);  // takeWorkingCopy, before the page reads it
  const char* name = hostCall<const char*>(configPage, ConfigPageCode::GET_NAME);
  std::string title = std::string("Tolvo Settings - ") + (name ? name : "?");
  HWND w = CreateWindowExA(WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME, "ZirrowRefHostSettings",
                           title.c_str(), WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, 40, 40, 400,
                           400, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!w) {
    if (error) *error = "cannot create the settings window";
    return false;
  }
  frame = w;
  closedWith = OPEN;
  // Messages sent during CreateWindowExA find no object here yet, so frameProc gives them default
  // handling.
  SetWindowLongPtrW(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  pageWindow = hostCall<void*>(configPage, ConfigPageCode::CREATE_PAGE, static_cast<void*>(w));
  if (!pageWindow) {
    DestroyWindow(w);
    frame = nullptr;
    if (error) *error = "the plug-in did not create its page";
    return false;
  }
  HWND page = static_cast<HWND>(pageWindow);
  RECT pr;
  GetWindowRect(page, &pr);
  int pageW = pr.right - pr.left, pageH = pr.bottom - pr.top;
  SetWindowPos(page, nullptr, MARGIN, MARGIN, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(page, SW_SHOW);
  int buttonsY = MARGIN + pageH + MARGIN;
  // A 400 by 300 page puts the buttons at y 316 and gives a client area of 416 by 347.
  int clientW = MARGIN + pageW + MARGIN, clientH = buttonsY + BUTTON_H + MARGIN;
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(page, WM_GETFONT, 0, 0));
  struct Button {
    const wchar_t* text;
    int id;
    DWORD style;
  } buttons[] = {{L"OK", IDOK, BS_DEFPUSHBUTTON},
                 {L"Cancel", IDCANCEL, BS_PUSHBUTTON},
                 {L"&Apply", ID_APPLY, BS_PUSHBUTTON}};
  // Right-aligns the three buttons with 6-pixel gaps: a client width of 416 starts them at 171,
  // and the last ends at 408, one margin from the edge.
  int x = clientW - MARGIN - 3 * BUTTON_W - 2 * 6;
  for (const Button& b : buttons) {
    HWND bw = CreateWindowW(L"button", b.text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | b.style, x,
                            buttonsY, BUTTON_W, BUTTON_H, w, reinterpret_cast<HMENU>(INT_PTR(b.id)),
                            GetModuleHandleW(nullptr), nullptr);
    if (font) SendMessageW(bw, WM_SETFONT, WPARAM(font), TRUE);
    x += BUTTON_W + 6;
  }
  RECT r = {0, 0, clientW, clientH};
  // Grows the client size to the outer size; the styles must match those given at creation, or the
  // page area comes out wrong.
  AdjustWindowRectEx(&r, WS_CAPTION | WS_SYSMENU, FALSE, WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME);
  SetWindowPos(w, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
  ShowWindow(w, SW_SHOW);
  UpdateWindow(w);
  return true;
}

SettingsDialog::Result SettingsDialog::runModal() {
  MSG msg;
  // close() clears frame while a message is being dispatched, so frame is tested before
  // GetMessageW could block again. If WM_QUIT ends the loop first, the result is still OPEN.
  while (frame && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(static_cast<HWND>(frame), &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return closedWith;
}

void SettingsDialog::apply() {
  // The commit must come first, so that the save includes the page's changes.
  hostCallNoResult(host.configPage(), ConfigPageCode::COMMIT_WORKING_COPY);
  host.saveSettings(iniPath, section);
  ++applyCount;
}

void SettingsDialog::ok() {
  apply();
  close(CLOSED_OK);
}

void SettingsDialog::cancel() {
  // Only changes made since the last commit are dropped; what an earlier Apply saved stays.
  hostCallNoResult(host.configPage(), ConfigPageCode::TAKE_WORKING_COPY);
  close(CLOSED_CANCEL);
}

void SettingsDialog::close(Result result) {
  closedWith = result;
  HWND w = static_cast<HWND>(frame);
  // Cleared before DestroyWindow, which sends its messages to frameProc synchronously: they then
  // fail the frame test and get default handling.
  frame = nullptr;
  pageWindow = nullptr;
  if (w) DestroyWindow(w);  // destroys the page with it
}

intptr_t __stdcall SettingsDialog::frameProc(void* window, unsigned msg, uintptr_t wParam,
                                             intptr_t lParam) {
  HWND w = static_cast<HWND>(window);
  auto* self = reinterpret_cast<SettingsDialog*>(GetWindowLongPtrW(w, GWLP_USERDATA));
  if (self && self->frame == w) {
    if (msg == WM_COMMAND) {
      switch (LOWORD(wParam)) {
        case IDOK:
          self->ok();
          return 0;
        case IDCANCEL:
          self->cancel();
          return 0;
        case ID_APPLY:
          self->apply();
          return 0;
        default:
          break;
      }
    } else if (msg == WM_CLOSE) {
      self->cancel();
      // Returning here keeps DefWindowProcW from destroying a window that cancel() has already
      // destroyed.
      return 0;
    }
  }
  return DefWindowProcW(w, msg, wParam, lParam);
}

}  // namespace refhost
