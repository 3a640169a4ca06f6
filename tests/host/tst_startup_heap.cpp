#include "host/startup_heap.h"

#include <QFile>
#include <QTest>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>

namespace {

struct Mapping
{
    QByteArray name;
    qint64 anonHugeKilobytes = -1;
};

// The mapping of this process that holds address, as /proc/self/smaps describes it.
Mapping mappingOf(const void *address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    Mapping found;
    bool inside = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const int dash = line.indexOf('-');
        const int space = line.indexOf(' ');
        if (dash > 0 && space > dash && line.left(dash).toULongLong(nullptr, 16) != 0) {
            if (inside)
                break;
            const std::uintptr_t from = line.left(dash).toULongLong(nullptr, 16);
            const std::uintptr_t to = line.mid(dash + 1, space - dash - 1).toULongLong(nullptr, 16);
            inside = at >= from && at < to;
            if (inside)
                found.name = line.split(' ').last();
            continue;
        }
        if (inside && line.startsWith("AnonHugePages:"))
            found.anonHugeKilobytes = line.mid(14).trimmed().split(' ').value(0).toLongLong();
    }
    return found;
}

// Page faults this process has taken so far that needed no reading from disk.
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Whether the system gives huge pages to memory that asks for them.
bool hugePagesOnRequest()
{
    QFile mode(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!mode.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = mode.readAll();
    return text.contains("[always]") || text.contains("[madvise]");
}

} // namespace

class TestStartupHeap : public QObject
{
    Q_OBJECT
private slots:
    // First, while the heap's top is still untouched: the next 8 MiB, warmed, serve the blocks
    // carved from them without a page fault, where untouched they cost one for each huge page
    // (three or more).
    void warmedHeapServesTheNextBlocksWithoutPageFaults()
    {
#if !defined(Q_OS_LINUX) || !defined(__GLIBC__)
        QSKIP("the heap is prepared only with glibc on Linux");
#else
        if (!hugePagesOnRequest())
            QSKIP("this system gives no huge pages on request");
        constexpr std::size_t blockSize = 64 * 1024;
        constexpr int count = 96; // 6 MiB
        void *blocks[count] = {};
        warmStartupHeap(std::size_t(8) << 20);
        const long before = minorFaults();
        for (void *&block : blocks) {
            block = std::malloc(blockSize);
            if (block)
                std::memset(block, 3, blockSize);
        }
        const long faults = minorFaults() - before;
        for (void *block : blocks) {
            QVERIFY(block);
            std::free(block);
        }
        QVERIFY2(faults < 2, qPrintable(QStringLiteral("%1 page faults").arg(faults)));
#endif
    }

    // A window's backing store (1280 × 800 × 4 bytes) allocated after the start's preparation, made
    // first in main as the program makes it,
    // lies in the heap, in huge pages: filling it costs a handful of page faults, not the
    // thousand of a mapping of its own in 4 KiB pages.
    void backingStoreSizedBlockLiesInHugePages()
    {
#if !defined(Q_OS_LINUX) || !defined(__GLIBC__)
        QSKIP("the heap is prepared only with glibc on Linux");
#else
        if (!hugePagesOnRequest())
            QSKIP("this system gives no huge pages on request");
        constexpr std::size_t size = 1280 * 800 * 4;
        auto *block = static_cast<char *>(std::malloc(size));
        QVERIFY(block);
        const long before = minorFaults();
        std::memset(block, 1, size);
        const long faults = minorFaults() - before;
        QVERIFY2(faults < 32, qPrintable(QStringLiteral("%1 page faults").arg(faults)));
        const Mapping mapping = mappingOf(block + size / 2);
        QCOMPARE(mapping.name, QByteArray("[heap]"));
        QVERIFY(mapping.anonHugeKilobytes >= 2048);

        // The heap goes on serving blocks of every size, and a freed block is used again.
        for (std::size_t small = 1; small <= (std::size_t(1) << 24); small *= 4) {
            void *other = std::malloc(small);
            QVERIFY(other);
            std::memset(other, 2, small);
            std::free(other);
        }
        std::free(block);
        auto *again = static_cast<char *>(std::malloc(size));
        QVERIFY(again);
        QCOMPARE(mappingOf(again).name, QByteArray("[heap]"));
        std::free(again);
#endif
    }
};

int main(int argc, char **argv)
{
    prepareStartupHeap();
    TestStartupHeap test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup_heap.moc"
