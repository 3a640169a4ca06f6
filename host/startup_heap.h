#pragma once

// Readies the heap that the window's thread allocates from for the start, before anything else
// allocates much: call it first in main. Where there is nothing to ready, it does nothing.
void prepareStartupHeap();
