// MemoryTest.cpp - the framework allocator: size header, clearing, resizing, copies.
#include "base/Memory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "AssertTrap.h"

namespace {

// Checks the allocator by looking at raw memory as well as at the returned pointers: the requested
// size is read back from the four bytes in front of a block, and clearing is verified byte by
// byte. The blocks obtained are released within their own test, by memFree or by a resize to zero.
// The last test holds an AssertTrap, which records failed checks so that the calls can return and
// the next one can run.
int headerOf(void* p) {
  int size;
  std::memcpy(&size, static_cast<char*>(p) - 4, 4);
  return size;
}

bool allZero(const void* p, int n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (int i = 0; i < n; i++) {
    if (b[i]) return false;
  }
  return true;
}

TEST(MemoryTest, AllocWritesTheSizeHeaderAndClearsOnRequest) {
  void* p = memAlloc(37, true);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(headerOf(p), 37);
  EXPECT_TRUE(allZero(p, 37));
  memFree(p);
  memFree(nullptr);  // does nothing
}

TEST(MemoryTest, ReallocKeepsContentAndClearsOnlyNewBytes) {
  char* p = static_cast<char*>(memAlloc(4, false));
  std::memcpy(p, "abcd", 4);
  p = static_cast<char*>(memRealloc(p, 4000, true));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(headerOf(p), 4000);
  EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
  // The 4 kept bytes and 3996 new ones make up 4000. The first block was requested uncleared, so
  // these zeros have to come from the resize.
  EXPECT_TRUE(allZero(p + 4, 3996));

  p = static_cast<char*>(memRealloc(p, 2, true));  // shrinking keeps the first bytes
  EXPECT_EQ(headerOf(p), 2);
  EXPECT_EQ(std::memcmp(p, "ab", 2), 0);
  // Index 2 held 'c' before the shrink, so a zero here shows that clearing starts at the stored
  // size of 2.
  p = static_cast<char*>(memRealloc(p, 3, true));  // regrowing clears the byte given back
  EXPECT_EQ(p[2], 0);

  EXPECT_EQ(memRealloc(p, 0, true), nullptr);  // releases p (the leak checker would say)
}

TEST(MemoryTest, ReallocOfNullIsAlloc) {
  void* p = memRealloc(nullptr, 16, true);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(headerOf(p), 16);
  EXPECT_TRUE(allZero(p, 16));
  memFree(p);
  EXPECT_EQ(memRealloc(nullptr, 0, true), nullptr);
}

TEST(MemoryTest, MoveHandlesOverlapAndCopyOfNothingSkipsChecks) {
  char text[] = "abcdef";
  memMove(text + 2, text, 4);
  EXPECT_STREQ(text, "ababcd");
  char dest[4] = "xyz";
  EXPECT_EQ(memCopy(dest, "12", 2), dest);
  EXPECT_STREQ(dest, "12z");
  EXPECT_EQ(memCopy(nullptr, nullptr, 0), nullptr);  // n 0: no checks at all
}

TEST(MemoryTest, FailedChecks) {
  AssertTrap trap;
  EXPECT_EQ(memAlloc(0, true), nullptr);
  char buf[1];
  memMove(nullptr, buf, 0);  // checked even when nothing is moved
  memMove(buf, nullptr, 0);
  memCopy(nullptr, buf, 1);
  EXPECT_EQ(trap.expressions(),
            (std::vector<std::string>{"size > 0", "dest != NULL", "src != NULL", "dest != NULL"}));
  EXPECT_EQ(trap.breaks(), 4);
}

}  // namespace
