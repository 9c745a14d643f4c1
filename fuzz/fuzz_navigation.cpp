// fuzz_navigation.cpp - the whole navigation of one entry: random expression, template,
// flags and text.
//
// Properties: no fault, no exception, no report; buildTarget's outcome is one of its three
// values, with a null target unless it is TARGET; a TARGET is trimmed and, with the encode
// flag, holds only bytes 0x21-0x7F; navigateEntry agrees with buildTarget and hands the shell
// exactly that target (one call when it is not empty, none when it is), as a document or split
// into program and arguments by the shell rules written out below (not through the engine's
// own classifier), in hostFolder. And the text cannot change the kind of target the template
// names: a template whose literal head has "://" before any space always opens a document, and
// one whose head is "program " always opens that program.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "binding/Launcher.h"
#include "engine/Navigation.h"
#include "engine/Patterns.h"

namespace {

// The template's bytes before its first "\" or "&": they reach the target unchanged.
std::string literalHead(const std::string& templ) {
  return templ.substr(0, templ.find_first_of("\\&"));
}

// How the shell gets the target, from the rules alone: a document when the probe (the target
// without one leading double quote) has "://" before its first space or starts with
// "mailto:" in any case; else a program that ends at the first space outside quotes after
// some text, the rest being the arguments as they stand.
struct Expected {
  bool document;
  std::string file;
  bool hasParams;
  std::string params;
};

bool startsWithNoCase(const std::string& s, const char* prefix);

Expected expectedLaunch(const std::string& t) {
  const std::string probe = !t.empty() && t[0] == '"' ? t.substr(1) : t;
  const size_t space = probe.find(' ');
  const size_t scheme = probe.find("://");
  if ((scheme != std::string::npos && (space == std::string::npos || scheme < space)) ||
      startsWithNoCase(probe, "mailto:"))
    return {true, t, false, std::string()};
  bool inQuotes = false, seenText = false;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '"') {
      inQuotes = !inQuotes;
    } else if (t[i] == ' ' && seenText && !inQuotes) {
      return {false, t.substr(0, i), true, t.substr(i + 1)};
    } else {
      seenText = true;
    }
  }
  return {false, t, false, std::string()};
}

bool startsWithNoCase(const std::string& s, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::resetStub();
  hostFolder.set("C:\\Tolvo");
  FuzzedDataProvider in(data, size);
  const uint8_t flags = in.ConsumeIntegral<uint8_t>();
  const std::string match(in.ConsumeRandomLengthString(48).c_str());
  const std::string replace(in.ConsumeRandomLengthString(64).c_str());
  const std::string raw(in.ConsumeRemainingBytesAsString().c_str());
  const bool nullMatch = (flags & 4) != 0 && (flags & 8) != 0;
  const bool nullReplace = (flags & 16) != 0 && (flags & 32) != 0;
  PatternEntry entry("fuzz", nullMatch ? nullptr : match.c_str(),
                     nullReplace ? nullptr : replace.c_str(), flags & 1, (flags >> 1) & 1);

  // The callers hand over a trimmed text; an untrimmed one must be safe too.
  String text(raw.c_str());
  if ((flags & 64) == 0) trimText(text);

  String target("stale");
  TargetOutcome outcome = buildTarget(entry, text.value(), target);
  FUZZ_CHECK(outcome == TargetOutcome::INVALID_EXPRESSION || outcome == TargetOutcome::NO_MATCH ||
             outcome == TargetOutcome::TARGET || outcome == TargetOutcome::TOO_LONG);
  if (nullMatch || match.empty()) FUZZ_CHECK(outcome == TargetOutcome::INVALID_EXPRESSION);
  if (outcome != TargetOutcome::TARGET) {
    FUZZ_CHECK(target.value() == nullptr);
  } else {
    const std::string t = target.value() ? target.value() : "";
    if (nullReplace) FUZZ_CHECK(t.empty());
    if (!t.empty()) {
      FUZZ_CHECK(trimmedLengthAt(t.data(), t.data() + t.size()) == 0);
      FUZZ_CHECK(trimmedLengthBefore(t.data(), t.data() + t.size()) == 0);
    }
    if (entry.encode)
      for (unsigned char c : t) FUZZ_CHECK(c > 0x20 && c < 0x80);
    FUZZ_CHECK(t.size() <= MAX_TARGET_BYTES);
  }

  os::stub::shellCalls().clear();
  const bool navigated = navigateEntry(entry, text.value());
  FUZZ_CHECK(navigated == (outcome == TargetOutcome::TARGET || outcome == TargetOutcome::TOO_LONG));
  const auto& calls = os::stub::shellCalls();
  if (!navigated || target.isEmpty()) {
    FUZZ_CHECK(calls.empty());
  } else {
    FUZZ_CHECK(calls.size() == 1);
    const os::stub::ShellCall& call = calls[0];
    const std::string t = target.value();
    FUZZ_CHECK(call.hasDir && call.dir == "C:\\Tolvo");
    FUZZ_CHECK(call.show == SHELL_SW_SHOWNORMAL);
    FUZZ_CHECK(call.unicode == targetNeedsUnicodeShell(t.c_str()));
    const Expected kind = expectedLaunch(t);
    FUZZ_CHECK(call.file == kind.file);
    FUZZ_CHECK(call.hasParams == kind.hasParams);
    FUZZ_CHECK(call.params == kind.params);
    // Nothing lost or added: the program and its arguments are the target split at one space.
    FUZZ_CHECK(call.hasParams ? call.file + " " + call.params == t : call.file == t);

    // What the template fixes, the text cannot change.
    const std::string head = literalHead(nullReplace ? std::string() : replace);
    if (!head.empty() && trimmedLengthAt(head.data(), head.data() + head.size()) == 0 &&
        head[0] != '"') {
      size_t scheme = head.find("://");
      size_t space = head.find(' ');
      if (scheme != std::string::npos && (space == std::string::npos || scheme < space))
        FUZZ_CHECK(kind.document);
      if (!entry.encode && space != std::string::npos && space > 0 && scheme == std::string::npos &&
          head.find('"') == std::string::npos && !startsWithNoCase(head, "mailto:")) {
        FUZZ_CHECK(!kind.document);
        // When nothing but trimmed bytes follows the space, the target ends with the program,
        // and trimming may also take control bytes and Unicode spaces from the program's own end.
        std::string program = head.substr(0, space);
        if (call.hasParams) {
          FUZZ_CHECK(call.file == program);
        } else {
          while (size_t n = trimmedLengthBefore(program.data(), program.data() + program.size()))
            program.resize(program.size() - n);
          FUZZ_CHECK(call.file == program);
        }
      }
    }
  }
  hostFolder.set(nullptr);
  fuzz::expectNoReport();
  return 0;
}
