// Patterns.cpp - pattern entries, the live and working settings, the default entry, and the
// three copy operations between the two settings instances.
//
// The lists own their entries: every entry in a list was made with new by this unit (or handed
// to a list by its owner) and is deleted when it leaves the list. The copy operations never
// share an entry object between the two instances, and the swap moves the pointers themselves,
// so no entry is lost or left without an owner.
#include "engine/Patterns.h"

#include <utility>

NavigationSettings liveSettings{PtrList(), 0, 0, 1, 1};
NavigationSettings workingSettings{PtrList(), 0, 0, 0, 0};
PatternEntry defaultEntry;

PatternEntry::PatternEntry() : icase(0), encode(1) {}

PatternEntry::PatternEntry(const char* name, const char* match, const char* replace, int icase,
                           int encode)
    : name(name), match(match), replace(replace), icase(icase), encode(encode) {}

PatternEntry::PatternEntry(const PatternEntry& other)
    : name(other.name),
      match(other.match),
      replace(other.replace),
      icase(other.icase),
      encode(other.encode) {}

PatternEntry::~PatternEntry() {}

void PatternEntry::copyFrom(const PatternEntry& other) {
  if (&other == this) return;
  name.set(other.name.value());
  match.set(other.match.value());
  replace.set(other.replace.value());
  icase = other.icase;
  encode = other.encode;
}

void PatternEntry::swapWith(PatternEntry& other) noexcept {
  name.swapWith(other.name);
  match.swapWith(other.match);
  replace.swapWith(other.replace);
  std::swap(icase, other.icase);
  std::swap(encode, other.encode);
}

void NavigationSettings::deleteEntries() {
  for (int i = 0; i < entries.getNumItems(); ++i) delete entry(i);
  entries.removeAll();
}

void NavigationSettings::replaceEntriesWithCopies(const PtrList& source) {
  if (&source == &entries) return;  // copying a list onto itself would delete its source
  deleteEntries();
  for (int i = 0; i < source.getNumItems(); ++i) {
    const PatternEntry* e = static_cast<const PatternEntry*>(source.getItem(i));
    entries.addItem(new PatternEntry(*e), -1, PtrList::DEFAULT_INCREMENT);
  }
}

namespace {

void copyIntegers(NavigationSettings& to, const NavigationSettings& from) {
  to.hotkeyKey = from.hotkeyKey;
  to.hotkeyModifiers = from.hotkeyModifiers;
  to.navigateToDefault = from.navigateToDefault;
  to.navigateAll = from.navigateAll;
}

}  // namespace

void takeWorkingCopy() {
  workingSettings.replaceEntriesWithCopies(liveSettings.entries);
  copyIntegers(workingSettings, liveSettings);
}

void commitWorkingCopy() {
  liveSettings.replaceEntriesWithCopies(workingSettings.entries);
  copyIntegers(liveSettings, workingSettings);
}

void swapWorkingCopy() noexcept {
  // The two lists exchange their slot arrays: nothing is allocated, so the exchange cannot
  // fail halfway, and each entry is in exactly one list before and after.
  liveSettings.entries.swapWith(workingSettings.entries);

  NavigationSettings saved{PtrList(), 0, 0, 0, 0};
  copyIntegers(saved, liveSettings);
  copyIntegers(liveSettings, workingSettings);
  copyIntegers(workingSettings, saved);
}

void releaseSettingsModel() {
  liveSettings.deleteEntries();
  workingSettings.deleteEntries();
}
