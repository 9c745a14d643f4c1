// refhost.cpp - the reference host: loads Zirrow.tvc as Tolvo does and plays a script at it.
//
//   refhost [options] <Zirrow.tvc> [script-file | -]
//   refhost --interactive [--print] [--ini PATH] <Zirrow.tvc>
//
// Start-up is Tolvo's: load the library, connect it, report it loaded, acquire its services
// and have its configuration page load the settings (from --ini, or from a file that does not
// exist, which gives the built-in defaults). Then the script runs (from a file, from stdin
// with "-", or none), and the plug-in is unloaded. Every call the plug-in makes to the shell or
// to a message box is recorded and printed; nothing is launched unless --launch is given.
// Paths that start with "/" are taken as Unix paths under Wine's Z: drive. --interactive runs
// a small clipboard-history program around the plug-in instead (host/InteractiveHost.h).
//
// Exit codes: 0 success, 1 a failed load or script step, 2 a usage error.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/HostWindows.h"
#include "host/InteractiveHost.h"
#include "host/PluginHost.h"
#include "host/Printing.h"
#include "host/ScriptRunner.h"
#include "host/Utf.h"

namespace {

const char USAGE[] =
    "usage: refhost [options] <Zirrow.tvc> [script-file | -]\n"
    "       refhost --interactive [--print] [--ini PATH] [--section NAME] <Zirrow.tvc>\n"
    "  --interactive       a window around the plug-in: watches the real clipboard, keeps its\n"
    "                      settings in --ini (default: refhost.ini beside refhost.exe)\n"
    "  --print             with --interactive: print what the plug-in opens instead, and\n"
    "                      its message boxes (printed, not shown; while the settings dialog\n"
    "                      is open, printed when it closes)\n"
    "  --ini PATH          settings file to load after connecting (default: none, built-in\n"
    "                      defaults)\n"
    "  --section NAME      section of the settings file (default: Zirrow)\n"
    "  --launch            really open what the plug-in asks the shell to open\n"
    "  --show-debug        print the plug-in's debug output as it arrives\n"
    "  --no-hostinfo       offer no HostInfoApi factory\n"
    "  --no-second-api     offer no factory for the second host API\n"
    "  --no-converter      register no 'u-16' text converter\n"
    "  --no-hotkey-control leave TolvoApi's hotkeyToControl (code 160) unanswered\n";

int error(const std::string& message, int code) {
  std::fprintf(stderr, "refhost: %s\n", refhost::ansiAsUtf8(message).c_str());
  std::fflush(stderr);
  return code;
}

// A settings file that does not exist, so that a load gives the plug-in's built-in defaults.
std::string missingSettingsFile() {
  char folder[MAX_PATH] = {0};
  GetTempPathA(sizeof folder, folder);
  char name[MAX_PATH + 64];
  std::snprintf(name, sizeof name, "%srefhost-defaults-%lu.ini", folder,
                static_cast<unsigned long>(GetCurrentProcessId()));
  DeleteFileA(name);
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  // Binary stdout: "\n" stays one byte, so the output is the same under Wine and Windows.
  _setmode(_fileno(stdout), _O_BINARY);
  // Every text the host prints is UTF-8 (folder names beyond ASCII included): so it shows in a
  // Windows console, as it does in a Unix terminal under Wine.
  SetConsoleOutputCP(CP_UTF8);
  refhost::HostOptions options;
  std::string iniPath, section = "Zirrow", dllPath, scriptPath;
  bool launch = false, showDebug = false, haveScript = false;
  bool interactive = false, print = false;

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](std::string* into) {
      if (i + 1 >= argc) return false;
      *into = argv[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      refhost::printOut(USAGE + std::string("script steps (one per line of the script file):\n") +
                        refhost::stepsHelp());
      return 0;
    } else if (arg == "--ini") {
      if (!value(&iniPath)) return error("--ini needs a path\n" + std::string(USAGE), 2);
    } else if (arg == "--section") {
      if (!value(&section) || section.empty())
        return error("--section needs a name\n" + std::string(USAGE), 2);
    } else if (arg == "--interactive") {
      interactive = true;
    } else if (arg == "--print") {
      print = true;
    } else if (arg == "--launch") {
      launch = true;
    } else if (arg == "--show-debug") {
      showDebug = true;
    } else if (arg == "--no-hostinfo") {
      options.hostInfoApi = false;
    } else if (arg == "--no-second-api") {
      options.secondApi = false;
    } else if (arg == "--no-converter") {
      options.textConverter = false;
    } else if (arg == "--no-hotkey-control") {
      options.hotkeyToControl = false;
    } else if (arg.size() > 1 && arg[0] == '-' && arg.compare(0, 2, "--") == 0) {
      return error("unknown option " + arg + "\n" + USAGE, 2);
    } else if (dllPath.empty()) {
      dllPath = arg;
    } else if (!haveScript) {
      scriptPath = arg;
      haveScript = true;
    } else {
      return error("too many arguments\n" + std::string(USAGE), 2);
    }
  }
  if (dllPath.empty()) return error("no plug-in given\n" + std::string(USAGE), 2);
  if (print && !interactive) return error("--print needs --interactive\n" + std::string(USAGE), 2);
  if (interactive) {
    if (haveScript || launch)
      return error("--interactive takes no script and no --launch\n" + std::string(USAGE), 2);
    refhost::InteractiveOptions run;
    run.dllPath = dllPath;
    run.iniPath = iniPath;
    run.section = section;
    run.print = print;
    run.showDebug = showDebug;
    run.host = options;
    return refhost::runInteractive(run);
  }

  std::string problem;
  if (!iniPath.empty()) {
    iniPath = refhost::toProfilePath(iniPath);
    if (!refhost::checkIniPath(iniPath, false, &problem)) return error(problem, 1);
  }
  std::FILE* script = nullptr;
  if (haveScript) {
    if (scriptPath == "-") {
      script = stdin;
    } else {
      scriptPath = refhost::toWindowsPath(scriptPath);
      script = std::fopen(scriptPath.c_str(), "rb");
      if (!script) return error("cannot read the script " + scriptPath, 1);
    }
  }

  refhost::PluginHost host(options);
  refhost::recorders().launch = launch;
  refhost::recorders().echoDebug = showDebug;
  if (!host.start(dllPath, &problem)) {
    if (script && script != stdin) std::fclose(script);
    return error(problem, 1);
  }

  refhost::printOut("refhost: loaded " + refhost::ansiAsUtf8(refhost::toWindowsPath(dllPath)) +
                    " (component interface " + std::to_string(host.reportedVersion()) + ")\n");
  for (const auto& r : host.manager().registrations())
    refhost::printOut("  registered " + refhost::showText(r.label) + "  type " +
                      refhost::guidToString(r.typeGuid) + "\n");
  if (iniPath.empty()) {
    host.loadSettings(missingSettingsFile(), section);
    refhost::printOut("  settings: none given, the plug-in's built-in defaults\n");
  } else {
    host.loadSettings(iniPath, section);
    refhost::printOut("  settings: " + iniPath + " [" + section + "]\n");
  }

  bool ok = true;
  if (script) {
    refhost::ScriptRunner runner(host);
    ok = runner.runFile(script, &problem);
    if (script != stdin) std::fclose(script);
  }
  bool wasLoaded = host.isLoaded();
  host.stop();
  if (wasLoaded) refhost::printOut("refhost: unloaded\n");
  if (!ok) return error(problem, 1);
  return 0;
}
