// Printing.cpp - the printed forms of texts and of the recorded calls.
#include "host/Printing.h"

#include <cstdio>

#include "host/HostWindows.h"
#include "host/Utf.h"

namespace refhost {

void printOut(const std::string& text) {
  // A console window (try-zirrow.cmd starts the host in one) is given UTF-16, which it shows
  // whatever its code page; a pipe or a file gets the UTF-8 bytes.
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode)) {
    std::fflush(stdout);
    const std::wstring wide = utf8ToUtf16(text);
    DWORD written = 0;
    WriteConsoleW(out, wide.c_str(), DWORD(wide.size()), &written, nullptr);
    return;
  }
  std::printf("%s", text.c_str());
  std::fflush(stdout);
}

std::string showText(const std::string& text) {
  std::string out = "\"";
  // The unsigned type matters: as negative char values, UTF-8 bytes from 0x80 up would pass the
  // test below 32 and be escaped.
  for (unsigned char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (c < 32 || c == 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

std::string describeShellCall(const ShellCall& call) {
  std::string line;
  // The presence of parameters decides the form, so an empty but non-null parameter string still
  // prints as a run.
  if (call.hasParams)
    line = "run  program " + showText(call.file) + "  args " + showText(call.params);
  else
    line = "open  document " + (call.hasFile ? showText(call.file) : std::string("null"));
  // ShellExecuteA's folder is in the ANSI code page (the plug-in has it from
  // GetModuleFileNameA); shown, like every other text, as UTF-8.
  const std::string dir = call.wide ? call.dir : ansiAsUtf8(call.dir);
  line += "  dir=" + (call.hasDir ? showText(dir) : std::string("null"));
  if (call.hasVerb) line += "  verb=" + showText(call.verb);
  if (call.show != SW_SHOWNORMAL) line += "  show=" + std::to_string(call.show);
  if (call.wide) line += "  (ShellExecuteW)";
  return line;
}

std::string describeMessageBox(const MessageBoxCall& box) {
  char head[160];
  std::snprintf(head, sizeof head, "box  caption %s  style=0x%X  owner=%s  -> %d\n",
                showText(box.caption).c_str(), box.style, box.owner ? "window" : "none",
                box.answer);
  std::string out = head;
  size_t start = 0;
  // The <= gives an empty text one blank "  | " line and keeps the blank line after a final
  // newline: for "a\n", start goes 0, 2, 3 and two lines come out.
  while (start <= box.text.size()) {
    size_t end = box.text.find('\n', start);
    if (end == std::string::npos) end = box.text.size();
    out += "  | " + box.text.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return out;
}

}  // namespace refhost
