// PtrListTest.cpp - PtrList, its snapshot iterator, and MemBlock.
#include "base/PtrList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AssertTrap.h"

namespace {

// Exercises PtrList, its iterator and MemBlock. The lists hold addresses into one static array of
// letters, so an item has a stable identity, can be read as text and needs no freeing. A typical
// test builds a list with fill, changes it and compares the order through show. The tests of
// failed checks keep an AssertTrap alive, then verify both what was raised and the state left
// behind.
char letters[] = "ABCDEFGH";
// Works for 'A' to 'H' only; 'C' gives index 2. The same letter gives the same address each time,
// so filling with "ABA" stores one pointer twice.
void* item(char c) { return &letters[c - 'A']; }

// The list as its letters, e.g. "ABCD".
std::string show(const PtrList& list) {
  std::string s;
  for (int i = 0; i < list.getNumItems(); i++) s += *static_cast<char*>(list.getItem(i));
  return s;
}

void fill(PtrList& list, const char* items) {
  // Position -1 appends, and 128 is the number of slots added when the list has to grow.
  for (; *items; items++) list.addItem(item(*items), -1, 128);
}

TEST(PtrListTest, GrowsByTheIncrementNotByDoubling) {
  PtrList list;
  EXPECT_EQ(list.getNumSlots(), 0);
  EXPECT_EQ(list.getItems(), nullptr);
  list.addItem(item('A'), -1, 128);
  EXPECT_EQ(list.getNumItems(), 1);
  EXPECT_EQ(list.getNumSlots(), 128);
  // Brings the count from 1 to exactly 128, which still fits. The next item is the 129th and adds
  // one more step of 128 slots.
  for (int i = 1; i < 128; i++) list.addItem(item('B'), -1, 128);
  EXPECT_EQ(list.getNumSlots(), 128);
  list.addItem(item('C'), -1, 128);
  EXPECT_EQ(list.getNumItems(), 129);
  EXPECT_EQ(list.getNumSlots(), 256);
  EXPECT_EQ(list.getItem(0), item('A'));
  EXPECT_EQ(list.getItem(128), item('C'));
}

TEST(PtrListTest, ReserveNeverShrinks) {
  PtrList list(10);
  EXPECT_EQ(list.getNumSlots(), 10);
  list.reserve(5);
  EXPECT_EQ(list.getNumSlots(), 10);
  list.reserve(0);
  EXPECT_EQ(list.getNumSlots(), 10);
}

TEST(PtrListTest, MoveItemLandsInFrontOfTheTarget) {
  struct Case {
    int from, to;
    const char* expected;
  };
  // The target index refers to the list before the item is taken out. Moving 1 to 3 puts B in
  // front of D and gives "ACBD", although B then sits at index 2. A target equal to the source
  // changes nothing.
  const Case cases[] = {
      {0, 2, "BACD"}, {3, 0, "DABC"}, {0, -1, "BCDA"},
      {1, 1, "ABCD"}, {0, 4, "BCDA"},  // nitems means the end, like -1
      {2, 1, "ACBD"}, {1, 3, "ACBD"}, {3, 3, "ABCD"},
  };
  for (const Case& c : cases) {
    PtrList list;
    fill(list, "ABCD");
    list.moveItem(c.from, c.to);
    EXPECT_EQ(show(list), c.expected) << "moveItem(" << c.from << ", " << c.to << ")";
  }
}

TEST(PtrListTest, AddItemAtAPosition) {
  struct Case {
    int pos;
    const char* expected;
  };
  // Position 2 equals the item count, so it appends just as -1 does.
  for (Case c : {Case{0, "EAB"}, Case{1, "AEB"}, Case{2, "ABE"}, Case{-1, "ABE"}}) {
    PtrList list;
    fill(list, "AB");
    EXPECT_EQ(list.addItem(item('E'), c.pos, 128), item('E'));
    EXPECT_EQ(show(list), c.expected) << "pos " << c.pos;
  }
}

TEST(PtrListTest, RemovingItems) {
  PtrList list;
  fill(list, "ABA");
  // Only the first occurrence goes: "ABA" becomes "BA" and the result 1 counts the A that is left.
  // A result of 0 is ambiguous, since it comes back for the last occurrence, for an absent item
  // and for null.
  EXPECT_EQ(list.removeItem(item('A')), 1);  // occurrences minus one
  EXPECT_EQ(show(list), "BA");
  EXPECT_EQ(list.removeItem(item('C')), 0);
  EXPECT_EQ(list.removeItem(nullptr), 0);
  EXPECT_EQ(show(list), "BA");
  EXPECT_EQ(list.removeItem(item('A')), 0);
  EXPECT_EQ(show(list), "B");

  fill(list, "CD");
  // Indexes outside the list are ignored, and getItem answers them with null.
  list.removeAt(5);
  list.removeAt(-1);
  EXPECT_EQ(show(list), "BCD");
  list.removeAt(1);
  EXPECT_EQ(show(list), "BD");
  EXPECT_EQ(list.getItem(-1), nullptr);
  EXPECT_EQ(list.getItem(2), nullptr);

  // Releases the slot array along with the items, so the slot count returns to 0 and getItems
  // gives null. The list can still be queried afterwards.
  EXPECT_EQ(list.removeAll(), 0);
  EXPECT_EQ(list.getNumItems(), 0);
  EXPECT_EQ(list.getNumSlots(), 0);
  EXPECT_EQ(list.getItems(), nullptr);
  EXPECT_EQ(list.getItem(0), nullptr);
  EXPECT_EQ(list.removeItem(item('B')), 0);
}

TEST(PtrListTest, CopyAndAppend) {
  PtrList source, target;
  fill(source, "ABC");
  fill(target, "D");
  target.appendFrom(&source);
  EXPECT_EQ(show(target), "DABC");
  // copyFrom replaces the content where appendFrom adds to it, so copying an empty list clears the
  // target.
  target.copyFrom(&source);
  EXPECT_EQ(show(target), "ABC");
  PtrList empty;
  target.appendFrom(&empty);
  EXPECT_EQ(show(target), "ABC");
  target.copyFrom(&empty);
  EXPECT_EQ(show(target), "");
}

TEST(PtrListTest, IteratorWalksTheSnapshot) {
  PtrList list;
  fill(list, "ABCD");
  std::string seen;
  PtrListIterator it(list);
  // The iterator took its snapshot A, B, C, D at construction. Removing the current item therefore
  // skips nothing, and the E added in the first round is never visited but remains in the list.
  // atEnd is tested before p is used, because next gives null after the last item.
  for (void* p = it.current(); !it.atEnd(); p = it.next(true)) {
    seen += *static_cast<char*>(p);
    list.removeItem(p);  // the walk is not disturbed
    if (seen.size() == 1) list.addItem(item('E'), -1, 128);
  }
  EXPECT_EQ(seen, "ABCD");
  EXPECT_EQ(show(list), "E");
  EXPECT_EQ(it.current(), nullptr);
  EXPECT_EQ(it.next(false), nullptr);

  PtrList empty;
  PtrListIterator none(empty);
  EXPECT_TRUE(none.atEnd());
  EXPECT_EQ(none.current(), nullptr);
}

TEST(PtrListTest, FailedChecksLeaveTheListSound) {
  AssertTrap trap;
  PtrList list;
  fill(list, "AB");
  EXPECT_EQ(list.addItem(nullptr, -1, 128), nullptr);  // refused, not stored
  EXPECT_EQ(show(list), "AB");
  list.addItem(item('C'), -1, 0);  // a zero step still grows the full list
  list.reserve(-1);
  list.copyFrom(&list);  // must not empty the list
  list.appendFrom(nullptr);
  EXPECT_EQ(show(list), "ABC");
  // One entry for each of the five calls, in call order. Of the items offered only C is stored,
  // which makes "AB" into "ABC".
  EXPECT_EQ(trap.expressions(),
            (std::vector<std::string>{"item != NULL", "increment > 0", "_nslots >= 0",
                                      "from != this", "from != NULL"}));
  EXPECT_EQ(trap.messages()[0], "can't put NULLs into ptrlists");
}

TEST(MemBlockTest, SizesAndCopies) {
  MemBlock block(5, "abcde");
  EXPECT_EQ(block.getSize(), 5);
  EXPECT_EQ(std::memcmp(block.getData(), "abcde", 5), 0);
  // Growing from 5 to 8 keeps the old bytes and clears the 3 new ones; shrinking to 3 afterwards
  // keeps the first three.
  char* grown = static_cast<char*>(block.setSize(8));
  EXPECT_EQ(std::memcmp(grown, "abcde\0\0\0", 8), 0);
  block.setSize(3);
  EXPECT_EQ(std::memcmp(block.getData(), "abc", 3), 0);
  EXPECT_EQ(block.setSize(0), nullptr);
  EXPECT_EQ(block.getSize(), 0);

  MemBlock zeroed(4);
  EXPECT_EQ(std::memcmp(zeroed.getData(), "\0\0\0\0", 4), 0);
  MemBlock empty;
  EXPECT_EQ(empty.getData(), nullptr);
}

TEST(MemBlockTest, NegativeSizeRaisesAndEmpties) {
  AssertTrap trap;
  MemBlock block(4);
  // After the check fails, the size is treated as 0, so the 4 bytes held before are given up.
  EXPECT_EQ(block.setSize(-1), nullptr);
  EXPECT_EQ(block.getSize(), 0);
  EXPECT_EQ(trap.expressions(), std::vector<std::string>{"newsize >= 0"});
}

}  // namespace
