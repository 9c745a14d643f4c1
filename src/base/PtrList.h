// PtrList.h - an ordered list of non-null pointers that does not own what they point to,
// its snapshot iterator, and MemBlock, a growable byte block.
#pragma once

class PtrList {
 public:
  // The growth step every caller in the program passes.
  static constexpr int DEFAULT_INCREMENT = 128;

  explicit PtrList(int initialSlots = 0);
  ~PtrList();
  PtrList(const PtrList&) = delete;
  PtrList& operator=(const PtrList&) = delete;

  // Grows the slot array to _nslots slots (never shrinks); a negative count raises
  // "_nslots >= 0" (the parameter's name is part of that report).
  void reserve(int _nslots);
  // Appends item, then moves it in front of the item at pos (pos -1: stays last). Returns item.
  void* addItem(void* item, int pos = -1, int increment = DEFAULT_INCREMENT);
  // Moves the item at from so that it lands in front of the item that was at to (counted
  // before the move); to -1 or nitems means the end.
  void moveItem(int from, int to);
  // Null outside 0 .. count-1.
  void* getItem(int i) const;
  int getNumItems() const { return nitems; }
  int getNumSlots() const { return nslots; }
  void* const* getItems() const { return items; }
  // Out-of-range positions do nothing.
  void removeAt(int pos);
  // Removes the first occurrence; returns the number of occurrences minus one (0 when absent).
  int removeItem(void* item);
  // Releases the slot array; returns 0.
  int removeAll();
  void copyFrom(const PtrList* from);
  void appendFrom(const PtrList* from);
  // Exchanges the two lists' items and slot arrays; allocates nothing, so it cannot fail.
  void swapWith(PtrList& other) noexcept;

 private:
  int nitems;
  int nslots;
  void** items;
};

class MemBlock {
 public:
  explicit MemBlock(int size = 0, const void* source = nullptr);
  ~MemBlock();
  MemBlock(const MemBlock&) = delete;
  MemBlock& operator=(const MemBlock&) = delete;

  // newsize < 0 raises "newsize >= 0" and counts as 0; 0 releases the block. New bytes are
  // zeroed unless keepNew is set. Returns the data.
  void* setSize(int newsize, bool keepNew = false);
  int getSize() const { return size; }
  void* getData() const { return data; }

 private:
  void* data;
  int size;
};

// Walks a snapshot of a list taken at construction; the list may change during the walk.
class PtrListIterator {
 public:
  explicit PtrListIterator(const PtrList& list);
  bool atEnd() const;
  void* current() const;
  void* next(bool advance = true);

 private:
  MemBlock snapshot;
  int count;
  int pos;
};
