// Memory.h - the framework allocator: every block carries a 4-byte size header.
//
// Every block a framework class owns (String text, PtrList slots, MemBlock data, EncodedStr
// buffers) comes from memAlloc and goes back only through memFree.
#pragma once

// Allocates size bytes after a 4-byte header holding size. size 0 raises "size > 0" and returns
// null. With zero set the whole block is cleared. Null when the heap is exhausted.
void* memAlloc(int size, bool zero);
// Releases a block from memAlloc; null does nothing.
void memFree(void* p);
// Resizes a block. size 0 releases p and returns null; p null is memAlloc. On failure sends
// "Failed to realloc to %d bytes" to the debug output and returns null, leaving p intact.
// With zero set, bytes beyond the old size are cleared.
void* memRealloc(void* p, int size, bool zero);
// Copies n non-overlapping bytes; n 0 returns dest without checks.
void* memCopy(void* dest, const void* src, int n);
// Overlap-safe copy; checks both pointers even when n is 0.
void* memMove(void* dest, const void* src, int n);
