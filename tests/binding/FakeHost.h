// FakeHost.h - a scripted TolvoApi for the plug-in's tests, and a fixture that installs it
// beside the shell recorder and resets the model between tests.
//
// FakeTolvoApi answers getHistoryCount (20) and getHistoryItemText (40) from a vector of
// texts, index 0 the newest, and can be told to leave either code unanswered or to hand out a
// null item. It records every code it receives, with the integer arguments of 40, 160 and 170.
// Shell opens are read through fakehost::shellCalls() (binding/ShellRecorder.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "binding/ShellRecorder.h"
#include "engine/Patterns.h"
#include "framework/Dispatch.h"
#include "os/os.h"
#include "sdk/ExitSignal.h"
#include "sdk/HostApi.h"

class FakeTolvoApi : public DispatchInterface {
 public:
  struct Call {
    int code;
    std::vector<int> args;  // 40: index; 160: key, modifiers; 170: hotkey-box value
  };

  std::vector<std::string> history;  // index 0 is the newest item
  bool answerCount = true;           // false: code 20 is not handled
  bool answerItem = true;            // false: code 40 is not handled
  bool nullItem = false;             // true: code 40 is handled but gives null
  int hotkeyControlValue = 0;        // what code 160 answers
  int controlKey = 0;                // what code 170 writes through its first pointer
  int controlModifiers = 0;          // ... and through its second
  std::vector<Call> calls;

  int dispatch(int code, void* result, void** params, int count) override {
    Call call{code, {}};
    switch (code) {
      case TolvoApi::GET_HISTORY_COUNT:
        calls.push_back(call);
        if (!answerCount) return 0;
        dispatchResult(result, int(history.size()));
        return 1;
      case TolvoApi::GET_HISTORY_ITEM_TEXT: {
        int index = dispatchArg<int>(params, count, 0);
        call.args.push_back(index);
        calls.push_back(call);
        if (!answerItem) return 0;
        const char* text = nullptr;
        if (!nullItem && index >= 0 && index < int(history.size()))
          text = history[size_t(index)].c_str();
        dispatchResult(result, text);
        return 1;
      }
      case TolvoApi::SETTINGS_CHANGED:
        calls.push_back(call);
        return 1;
      case TolvoApi::HOTKEY_TO_CONTROL:
        call.args = {dispatchArg<int>(params, count, 0), dispatchArg<int>(params, count, 1)};
        calls.push_back(call);
        dispatchResult(result, hotkeyControlValue);
        return 1;
      case TolvoApi::CONTROL_TO_HOTKEY: {
        int* key = dispatchArg<int*>(params, count, 0);
        int* modifiers = dispatchArg<int*>(params, count, 1);
        call.args = {dispatchArg<int>(params, count, 2)};
        calls.push_back(call);
        if (key) *key = controlKey;
        if (modifiers) *modifiers = controlModifiers;
        return 1;
      }
      default:
        calls.push_back(call);
        return 0;
    }
  }

  // How many times code was received.
  int callCount(int code) const {
    int n = 0;
    for (const Call& c : calls) n += c.code == code;
    return n;
  }
};

// Installs a FakeTolvoApi as g_tolvo and starts every test from the start-up model with an
// empty shell recorder; afterwards g_tolvo is null again and the lists are released.
class FakeHostTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    g_tolvo = &tolvo;
  }

  void TearDown() override {
    g_tolvo = nullptr;
    ShellTest::TearDown();
  }

  FakeTolvoApi tolvo;
  PassExitSignal exitSignal;  // a failed check inside a dispatch ends the test
};
