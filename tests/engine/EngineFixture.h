// EngineFixture.h - a fixture that resets the model between tests.
#pragma once

#include <gtest/gtest.h>

#include "engine/Navigation.h"
#include "engine/Patterns.h"

namespace fakehost {

// The model as it is at start-up: both lists empty, live 0/0/1/1, working 0/0/0/0, the
// default entry with null texts, icase 0 and encode 1.
inline void resetNavigationModel() {
  releaseSettingsModel();
  liveSettings.hotkeyKey = 0;
  liveSettings.hotkeyModifiers = 0;
  liveSettings.navigateToDefault = 1;
  liveSettings.navigateAll = 1;
  workingSettings.hotkeyKey = 0;
  workingSettings.hotkeyModifiers = 0;
  workingSettings.navigateToDefault = 0;
  workingSettings.navigateAll = 0;
  PatternEntry blank;
  defaultEntry.copyFrom(blank);
}

}  // namespace fakehost

// Starts every test from the start-up model; afterwards the lists are released.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { fakehost::resetNavigationModel(); }

  void TearDown() override { fakehost::resetNavigationModel(); }

  // Appends a new entry to the live list; returns it (the list owns it).
  PatternEntry* addLiveEntry(const char* match, const char* replace, int icase = 0, int encode = 1,
                             const char* name = "entry") {
    PatternEntry* entry = new PatternEntry(name, match, replace, icase, encode);
    liveSettings.entries.addItem(entry);
    return entry;
  }
};
