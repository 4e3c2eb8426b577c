#pragma once
// Zero-filled buffers that cost memory only where they are used.
//
//   std::vector<int> cells(count);        // zero-filled: every page touched
//   ReleaseZeroPages(cells.data(), cells.size());
//   // the same zeros; a page is had again only when it is written
//
// A buffer sized for the largest case (the projection slots of every round,
// the spare slot) is mostly never written: its pages go back to the system
// until a write needs them, and reads of them give zeros as before.
#include <cstddef>

// Gives back the pages lying wholly inside the `count` ints at `cells`,
// which must all hold 0: afterwards they read 0 as before. Nothing is done
// where the system cannot give the pages back that way (outside Linux).
void ReleaseZeroPages(int* cells, std::size_t count);
