#include "host/startup_heap.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#endif

namespace {

// Whether the heap's free top asks for huge pages.
bool prepared = false;

} // namespace

void prepareStartupHeap()
{
#if defined(Q_OS_LINUX) && defined(__GLIBC__)
    // Every fresh 4 KiB page the start touches costs a page fault: the window's backing store
    // alone is a thousand of them, and on a virtual machine with shadow page tables each costs
    // about 10 µs and holds up the faults of the other threads (the library's load among them).
    // The heap the window's thread allocates from is therefore in huge pages, a fault for every
    // 2 MiB.
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    constexpr std::size_t stretch = std::size_t(32) << 20;
    // Blocks up to the stretch's size (the backing store) come from the heap rather than a
    // mapping of their own, and the heap keeps what is freed at its top: glibc's own choice once
    // the first large block is freed, made from the start.
    mallopt(M_MMAP_THRESHOLD, int(stretch));
    // One heap for all threads: the loading thread and the pool's then allocate in huge pages
    // too, rather than each in an arena of its own in small ones.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TRIM_THRESHOLD, int(2 * stretch));
    // The heap grows by the whole stretch at once, then by glibc's default steps again: a block
    // just larger than the free top makes it grow. Splitting it off writes the new top's header
    // at its end, the only page of the stretch touched before the advice below.
    mallopt(M_TOP_PAD, int(stretch));
    void *volatile grow = std::malloc(mallinfo2().keepcost + 4096);
    const auto touched = reinterpret_cast<std::uintptr_t>(sbrk(0)) - mallinfo2().keepcost;
    std::free(grow);
    mallopt(M_TOP_PAD, 128 * 1024);

    // The free top of the heap, from its first untouched huge page's boundary on, asks for huge
    // pages.
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::size_t topSize = mallinfo2().keepcost;
    if (end == std::uintptr_t(-1) || topSize < stretch || topSize > end)
        return;
    const std::uintptr_t top = end - topSize;
    const std::uintptr_t boundary = (std::max(top, touched + 1) + hugePage - 1) & ~(hugePage - 1);
    // Advice only: where the system has no huge pages to give, the heap stays as it was.
    if (boundary >= end || madvise(reinterpret_cast<void *>(boundary), end - boundary, MADV_HUGEPAGE) != 0)
        return;
    prepared = true;
    // Blocks are carved from the free top in order, so the top is made to start on that boundary:
    // the room before it is taken by a block that stays, a few KiB of the process's memory and
    // nothing more, as its pages are never touched.
    if (boundary - top < 64 * 1024)
        return;
    void *room = std::malloc(boundary - top - 2 * sizeof(std::size_t));
    if (room && end - mallinfo2().keepcost != boundary)
        std::free(room); // Served from elsewhere: nothing gained, nothing kept.
#endif
}

void warmStartupHeap(std::size_t bytes)
{
#if defined(Q_OS_LINUX) && defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    if (!prepared || bytes == 0)
        return;
    // The free top itself, not a block (which could come from a freed one elsewhere). Its pages
    // are populated, not written: other threads may be carving blocks from it meanwhile. Older
    // systems refuse the advice, and nothing happens.
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::size_t topSize = mallinfo2().keepcost;
    if (end == std::uintptr_t(-1) || topSize > end)
        return;
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = (end - topSize) & ~(page - 1);
    const std::uintptr_t to = std::min(end, from + bytes);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)bytes;
#endif
}
