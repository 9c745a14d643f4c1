// NavigationPlanTest.cpp - the plan of a hotkey press: which entries are tried, in what order,
// what each gives, and when the default entry comes in; nothing is opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineFixture.h"
#include "engine/Navigation.h"
#include "engine/Patterns.h"

namespace {

// Gives planNavigation a list of entries, a default entry and a text, and checks the plan it
// returns row by row. The entries and both flags are set on the shared liveSettings, and the
// default on the shared defaultEntry, so the fixture resets them around each test. Expected rows
// name entries by their place in the live list, and the checks use that place to find the source
// entry again. A second test removes the sources before it reads the plan.
struct Planned {
  int index;  // -1: the default entry
  TargetOutcome outcome;
  const char* target;
};

// text is a bare pointer, so the string behind it must outlive the table.
struct PlanCase {
  const char* what;
  std::vector<PatternEntry*> entries;  // owned by the live list once the case runs
  int navigateAll;
  int navigateToDefault;
  const char* text;
  std::vector<Planned> plan;
};

// Case-sensitive with encoding on, which is why the text "x y" comes back as "x+y" in a query
// value.
PatternEntry* entry(const char* match, const char* replace, const char* name = "e") {
  return new PatternEntry(name, match, replace, 0, 1);
}

class NavigationPlanTest : public EngineTest {};

TEST_F(NavigationPlanTest, EntriesInOrderFirstOrAllThenTheDefault) {
  const std::string big(40000, 'x');
  // "(.*)" matches any of the texts here, so a plan without a -1 row shows that the default was
  // not tried, not that it failed to match.
  defaultEntry.copyFrom(PatternEntry("Web", "(.*)", "http://web/?q=\\1", 0, 1));
  const TargetOutcome T = TargetOutcome::TARGET, N = TargetOutcome::NO_MATCH,
                      I = TargetOutcome::INVALID_EXPRESSION, L = TargetOutcome::TOO_LONG;
  PlanCase cases[] = {
      {"first only: the walk stops at the first match",
       {entry("no", "http://n/"), entry("(.*)", "http://a/?q=\\1"), entry("(.*)", "http://b/")},
       0,
       1,
       "x y",
       {{0, N, ""}, {1, T, "http://a/?q=x+y"}}},
      {"all: every entry, in order",
       {entry("(.*)", "http://a/"), entry("(", "http://bad/"), entry("(.*)", "http://b/")},
       1,
       1,
       "x",
       {{0, T, "http://a/"}, {1, I, ""}, {2, T, "http://b/"}}},
      {"no match: the default entry last",
       {entry("abc", "http://a/")},
       1,
       1,
       "x",
       {{0, N, ""}, {-1, T, "http://web/?q=x"}}},
      {"no match, no default", {entry("abc", "http://a/")}, 1, 0, "x", {{0, N, ""}}},
      {"an empty list: the default alone", {}, 0, 1, "q", {{-1, T, "http://web/?q=q"}}},
      {"an empty target counts as matched: first only stops, no default",
       {entry("(a)", "\\12"), entry("(.*)", "http://b/")},
       0,
       1,
       "a",
       {{0, T, ""}}},
      {"a too long target counts as matched too",
       {entry("(.*)", "http://a/?q=\\1", "Long")},
       0,
       1,
       big.c_str(),
       {{0, L, ""}}},
  };
  for (PlanCase& c : cases) {
    SCOPED_TRACE(c.what);
    liveSettings.deleteEntries();
    for (PatternEntry* e : c.entries) liveSettings.entries.addItem(e);
    liveSettings.navigateAll = c.navigateAll;
    liveSettings.navigateToDefault = c.navigateToDefault;
    const NavigationPlan plan =
        planNavigation(liveSettings, defaultEntry, c.text, std::string(c.text).size());
    // Must stop the test on a mismatch, because the loop indexes plan.entries by the expected
    // size.
    ASSERT_EQ(plan.entries.size(), c.plan.size());
    for (size_t i = 0; i < c.plan.size(); ++i) {
      SCOPED_TRACE(i);
      const PlannedEntry& got = plan.entries[i];
      EXPECT_EQ(got.index, c.plan[i].index);
      EXPECT_EQ(got.outcome, c.plan[i].outcome);
      EXPECT_EQ(got.target, c.plan[i].target);
      // An empty target counts as a match but opens nothing: "\12" on "(a)" is planned as TARGET
      // with opens() false.
      EXPECT_EQ(got.opens(), c.plan[i].outcome == T && *c.plan[i].target != '\0');
      const PatternEntry& source = got.index < 0 ? defaultEntry : *liveSettings.entry(got.index);
      EXPECT_EQ(got.name, source.name.value());
    }
  }
}

// The plan is a value: it holds its own targets, and the settings it came from may change or
// go once it is made.
TEST_F(NavigationPlanTest, ThePlanHoldsCopies) {
  addLiveEntry("(.*)", "http://a/\\1");
  std::string text = "first";
  const NavigationPlan plan = planNavigation(liveSettings, defaultEntry, text.c_str(), text.size());
  // The entry and the text are both changed before the plan is read, so a plan that only pointed
  // at them would fail the checks below.
  liveSettings.deleteEntries();
  text = "changed";
  ASSERT_EQ(plan.entries.size(), 1u);
  EXPECT_EQ(plan.entries[0].target, "http://a/first");
  EXPECT_EQ(plan.entries[0].name, "entry");
}

}  // namespace
