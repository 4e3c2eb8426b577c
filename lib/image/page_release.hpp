#pragma once
// Buffers that cost memory only where they are used.
//
//   std::vector<int> cells(count);        // zero-filled: every page touched
//   ReleasePages(cells.data(), cells.size());
//   // the same zeros; a page is had again only when it is written
//
// A buffer sized for the largest case (the projection slots of every round,
// the spare slot) is mostly never written: its pages go back to the system
// until a write needs them, and reads of them give zeros as before.
#include <cstddef>

// Gives back the pages lying wholly inside the `count` ints at `cells`.
// Where the system takes them back (Linux) they read 0 afterwards, and
// elsewhere they keep their values: call it on cells that hold 0, or whose
// values are no longer read.
void ReleasePages(int* cells, std::size_t count);

// Gives the memory freed so far back to the system: the C library keeps the
// small blocks each thread freed in heaps of its own, for later use, which a
// stage of many threads (the encoder's estimates) leaves behind it. Nothing
// is done where the C library cannot be asked (outside glibc).
void ReturnFreedMemory();
