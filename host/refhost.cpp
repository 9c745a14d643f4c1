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

// What the command line asks for.
struct CommandLine {
  refhost::HostOptions options;
  std::string iniPath, section = "Zirrow", dllPath, scriptPath;
  bool launch = false, showDebug = false, haveScript = false;
  bool interactive = false, print = false;
};

// Reads the options into line; -1 to go on, or the exit code (--help, a usage error).
int parseCommandLine(int argc, char** argv, CommandLine& line) {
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
      if (!value(&line.iniPath)) return error("--ini needs a path\n" + std::string(USAGE), 2);
    } else if (arg == "--section") {
      if (!value(&line.section) || line.section.empty())
        return error("--section needs a name\n" + std::string(USAGE), 2);
    } else if (arg == "--interactive") {
      line.interactive = true;
    } else if (arg == "--print") {
      line.print = true;
    } else if (arg == "--launch") {
      line.launch = true;
    } else if (arg == "--show-debug") {
      line.showDebug = true;
    } else if (arg == "--no-hostinfo") {
      line.options.hostInfoApi = false;
    } else if (arg == "--no-second-api") {
      line.options.secondApi = false;
    } else if (arg == "--no-converter") {
      line.options.textConverter = false;
    } else if (arg == "--no-hotkey-control") {
      line.options.hotkeyToControl = false;
    } else if (arg.size() > 1 && arg[0] == '-' && arg.compare(0, 2, "--") == 0) {
      return error("unknown option " + arg + "\n" + USAGE, 2);
    } else if (line.dllPath.empty()) {
      line.dllPath = arg;
    } else if (!line.haveScript) {
      line.scriptPath = arg;
      line.haveScript = true;
    } else {
      return error("too many arguments\n" + std::string(USAGE), 2);
    }
  }
  if (line.dllPath.empty()) return error("no plug-in given\n" + std::string(USAGE), 2);
  if (line.print && !line.interactive)
    return error("--print needs --interactive\n" + std::string(USAGE), 2);
  if (line.interactive && (line.haveScript || line.launch))
    return error("--interactive takes no script and no --launch\n" + std::string(USAGE), 2);
  return -1;
}

// Loads the plug-in, its settings, runs the script (if any) and unloads.
int runScript(CommandLine& line) {
  std::string problem;
  if (!line.iniPath.empty()) {
    line.iniPath = refhost::toProfilePath(line.iniPath);
    if (!refhost::checkIniPath(line.iniPath, false, &problem)) return error(problem, 1);
  }
  std::FILE* script = nullptr;
  if (line.haveScript) {
    if (line.scriptPath == "-") {
      script = stdin;
    } else {
      line.scriptPath = refhost::toWindowsPath(line.scriptPath);
      script = std::fopen(line.scriptPath.c_str(), "rb");
      if (!script) return error("cannot read the script " + line.scriptPath, 1);
    }
  }

  refhost::PluginHost host(line.options);
  refhost::recorders().launch = line.launch;
  refhost::recorders().echoDebug = line.showDebug;
  if (!host.start(line.dllPath, &problem)) {
    if (script && script != stdin) std::fclose(script);
    return error(problem, 1);
  }

  refhost::printOut("refhost: loaded " + refhost::ansiAsUtf8(refhost::toWindowsPath(line.dllPath)) +
                    " (component interface " + std::to_string(host.reportedVersion()) + ")\n");
  for (const auto& r : host.manager().registrations())
    refhost::printOut("  registered " + refhost::showText(r.label) + "  type " +
                      refhost::guidToString(r.typeGuid) + "\n");
  if (line.iniPath.empty()) {
    host.loadSettings(missingSettingsFile(), line.section);
    refhost::printOut("  settings: none given, the plug-in's built-in defaults\n");
  } else {
    host.loadSettings(line.iniPath, line.section);
    refhost::printOut("  settings: " + refhost::ansiAsUtf8(line.iniPath) + " [" + line.section +
                      "]\n");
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

}  // namespace

int main(int argc, char** argv) {
  // Binary stdout: "\n" stays one byte, so the output is the same under Wine and Windows.
  _setmode(_fileno(stdout), _O_BINARY);
  CommandLine line;
  const int done = parseCommandLine(argc, argv, line);
  if (done >= 0) return done;
  if (!line.interactive) return runScript(line);
  refhost::InteractiveOptions run;
  run.dllPath = line.dllPath;
  run.iniPath = line.iniPath;
  run.section = line.section;
  run.print = line.print;
  run.showDebug = line.showDebug;
  run.host = line.options;
  return refhost::runInteractive(run);
}
