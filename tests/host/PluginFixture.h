// PluginFixture.h - shared set-up of the tests that load the real Zirrow.tvc.
//
// PluginTest starts a PluginHost on the built DLL (skipping when the build has none) and
// offers helpers to write a settings file, set the history and read the shell recorder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/HostWindows.h"
#include "host/PluginHost.h"
#include "host/PopupMenu.h"

namespace refhost_test {

inline const char* dllPath() { return ZIRROW_DLL_PATH; }

// The folder of this test program, with a trailing backslash: the plug-in's hostFolder.
inline std::string exeFolder() {
  char path[MAX_PATH] = {0};
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string p = path;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p.substr(0, p.find_last_of('\\') + 1);
}

// The settings file's percent form: A-Z a-z 0-9 - . _ stay, every other byte is %XX.
inline std::string percent(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_') {
      out += char(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

struct Entry {
  std::string name, match, replace;
  int icase, encode;
};

// A fresh settings file in the temp folder holding the entries (and the hotkey when key != 0),
// section "Zirrow"; no default entry, so the default is "Google Search".
inline std::string writeSettings(const std::string& fileName, const std::vector<Entry>& entries,
                                 int hotkeyKey = 0, int hotkeyModifiers = 0) {
  char temp[MAX_PATH] = {0};
  GetTempPathA(sizeof temp, temp);
  std::string path = std::string(temp) + fileName;
  DeleteFileA(path.c_str());
  auto put = [&](const std::string& key, const std::string& value) {
    WritePrivateProfileStringA("Zirrow", key.c_str(), value.c_str(), path.c_str());
  };
  put("zirrow_numentries", std::to_string(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    std::string p = "zirrow_entry" + std::to_string(i);
    put(p + "_name", percent(entries[i].name));
    put(p + "_match", percent(entries[i].match));
    put(p + "_replace", percent(entries[i].replace));
    put(p + "_icase", std::to_string(entries[i].icase));
    put(p + "_encode", std::to_string(entries[i].encode));
  }
  if (hotkeyKey) {
    put("zirrow_hotkey_key", std::to_string(hotkeyKey));
    put("zirrow_hotkey_mod", std::to_string(hotkeyModifiers));
  }
  return path;
}

// A settings path that does not exist: loading it gives the built-in defaults.
inline std::string noSettings() {
  char temp[MAX_PATH] = {0};
  GetTempPathA(sizeof temp, temp);
  std::string path = std::string(temp) + "zirrow-host-test-none.ini";
  DeleteFileA(path.c_str());
  return path;
}

class PluginTest : public ::testing::Test {
 protected:
  explicit PluginTest(const refhost::HostOptions& options = refhost::HostOptions())
      : host(options) {}

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host.start(dllPath(), &error)) << error;
  }

  void load(const std::string& iniPath) { host.loadSettings(iniPath, "Zirrow"); }
  void history(const std::vector<std::string>& items) { host.manager().tolvo().setHistory(items); }
  const std::vector<refhost::ShellCall>& shell() { return refhost::recorders().shellCalls; }

  refhost::PluginHost host;
};

}  // namespace refhost_test
