#pragma once

#include <cstddef>

// Readies the heap that the window's thread allocates from for the start, before anything else
// allocates much: call it first in main. Where there is nothing to ready, it does nothing.
void prepareStartupHeap();

// Populates the next bytes of the prepared heap's free top, so that the blocks the start carves
// from it next find their huge pages there already: the first touch of a fresh huge page clears
// 2 MiB, about a millisecond on the thread that makes it. Called while the window's thread would
// otherwise wait. Does nothing where the heap was not prepared or the system cannot populate.
void warmStartupHeap(std::size_t bytes = std::size_t(4) << 20);
