// PtrList.cpp - the pointer list, its snapshot iterator and MemBlock.
//
// The slot array grows by the increment the caller passes (128 throughout the program), never by
// doubling, and is never shrunk except by removeAll. Items are not owned.
#include "base/PtrList.h"

#include <cstddef>

#include "base/Assert.h"
#include "base/Memory.h"

// Keeps pointers in one contiguous array, in which the first nitems slots are in use and the rest,
// up to nslots, are null. Additions pass through reserve, which alone enlarges the array, while
// moves and removals shift neighbours so that the used slots stay gapless and in order. An
// iterator copies the used slots into its own MemBlock, so later changes to the list don't reach
// the walk. The copy holds pointers only, so the objects must outlive it.
PtrList::PtrList(int initialSlots) : nitems(0), nslots(0), items(nullptr) { reserve(initialSlots); }

PtrList::~PtrList() { removeAll(); }

void PtrList::reserve(int _nslots) {
  TV_ASSERT(_nslots >= 0);
  if (_nslots != 0 && _nslots > nslots) {
    // The new slots arrive zeroed, which keeps everything past nitems null.
    items = static_cast<void**>(memRealloc(items, _nslots * static_cast<int>(sizeof(void*)), true));
    nslots = _nslots;
  }
}

void PtrList::swapWith(PtrList& other) noexcept {
  int n = nitems, s = nslots;
  void** p = items;
  nitems = other.nitems;
  nslots = other.nslots;
  items = other.items;
  other.nitems = n;
  other.nslots = s;
  other.items = p;
}

void* PtrList::addItem(void* item, int pos, int increment) {
  TV_ASSERT(increment > 0);
  if (increment <= 0) increment = 1;  // a zero step would store past the slots
  TV_ASSERTMSG(item != NULL, "can't put NULLs into ptrlists");
  if (!item) return item;  // null items are refused even when a debugger continues
  TV_ASSERT(nitems <= nslots);
  if (!items || nslots == nitems) reserve(nslots + increment);
  items[nitems++] = item;
  if (pos != -1) moveItem(nitems - 1, pos);
  return item;
}

// Closes the gap at from, then opens one at the target. With A B C D, moving 0 to 2 gives B C D,
// lowers to to 1 and ends as B A C D: A stands before C, the old item 2.
void PtrList::moveItem(int from, int to) {
  if (to == -1 || to > nitems) to = nitems;
  if (to < 0) to = 0;
  if (from < 0 || from >= nitems || from == to) return;
  void* item = items[from];
  for (int i = from; i < nitems - 1; i++) items[i] = items[i + 1];
  // Taking the item out shifted every later one down by one, the target included.
  if (to > from) to--;
  for (int i = nitems - 1; i > to; i--) items[i] = items[i - 1];
  items[to] = item;
}

void* PtrList::getItem(int i) const {
  if (!items || i < 0 || i >= nitems) return nullptr;
  return items[i];
}

void PtrList::removeAt(int pos) {
  if (pos < 0 || pos >= nitems) return;
  for (int i = pos; i < nitems - 1; i++) items[i] = items[i + 1];
  nitems--;
  items[nitems] = nullptr;
}

// Counts all occurrences before removing one, so the result is how many remain: for A B A,
// removing A leaves B A and returns 1. A result of 0 means either absent or the only one removed.
int PtrList::removeItem(void* item) {
  if (!item || !items || nitems == 0) return 0;
  int first = -1;
  int occurrences = 0;
  for (int i = 0; i < nitems; i++) {
    if (items[i] == item) {
      if (first < 0) first = i;
      occurrences++;
    }
  }
  if (occurrences == 0) return 0;
  removeAt(first);
  return occurrences - 1;
}

int PtrList::removeAll() {
  memFree(items);
  items = nullptr;
  nitems = nslots = 0;
  return 0;
}

void PtrList::copyFrom(const PtrList* from) {
  TV_ASSERT(from != NULL);
  TV_ASSERT(from != this);
  if (!from || from == this) return;  // emptying first would lose the items
  removeAll();
  appendFrom(from);
}

void PtrList::appendFrom(const PtrList* from) {
  TV_ASSERT(from != NULL);
  TV_ASSERT(from != this);
  if (!from || from == this) return;
  int n = from->nitems;
  if (n <= 0) return;
  const void* mem = from->items;
  TV_ASSERT(mem != NULL);
  if (!mem) return;
  // Grows to the exact total, without spare slots, so the next addItem may have to grow again.
  reserve(nitems + n);
  memCopy(items + nitems, mem, n * static_cast<int>(sizeof(void*)));
  nitems += n;
}

// --- MemBlock --------------------------------------------------------------------------------

MemBlock::MemBlock(int size, const void* source) : data(nullptr), size(0) {
  setSize(size);
  // Here size is the parameter, so a negative one, which setSize stored as 0, copies nothing.
  if (source && size > 0) memMove(data, source, size);
}

MemBlock::~MemBlock() { memFree(data); }

void* MemBlock::setSize(int newsize, bool keepNew) {
  TV_ASSERT(newsize >= 0);
  if (newsize < 0) newsize = 0;
  if (newsize == 0) {
    memFree(data);
    data = nullptr;
  } else if (newsize != size) {
    // keepNew is inverted because memRealloc takes a flag that asks for clearing.
    data = memRealloc(data, newsize, !keepNew);
  }
  size = newsize;
  return data;
}

// --- PtrListIterator -------------------------------------------------------------------------

PtrListIterator::PtrListIterator(const PtrList& list)
    : snapshot(list.getNumItems() * static_cast<int>(sizeof(void*)), list.getItems()),
      count(list.getNumItems()),
      pos(0) {}

bool PtrListIterator::atEnd() const { return pos >= count; }

void* PtrListIterator::current() const {
  if (atEnd()) return nullptr;
  return static_cast<void* const*>(snapshot.getData())[pos];
}

// Steps before reading, so a walk starts with current() or next(false); next() straight after
// construction skips the first item.
void* PtrListIterator::next(bool advance) {
  if (advance) pos++;
  return current();
}
