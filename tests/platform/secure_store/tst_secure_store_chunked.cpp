/*
 * Checks that ChunkedSecureStore splits a value over a byte limit into several entries of an inner
 * store and gives it back whole. The tests drive its coroutines to their end through wait, then
 * look into inner.entries, where a split value shows as one entry under its own key plus its
 * chunks. Two stores derived from MemorySecureStore stand below it where a test needs trouble: one
 * stops accepting writes part-way, the other suspends in every call so that operations can
 * overlap. The header is written after the chunks, and the tests on cut-off writes rest on that
 * order.
 */
#include "platform/secure_store/chunked_secure_store.h"
#include "platform/secure_store/memory_secure_store.h"

#include "app/startup/sync_wait.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QTest>

using platform::ChunkedSecureStore;
using platform::MemorySecureStore;
using platform::SecureStoreError;

namespace {

// Counted in bytes of the encoded text, not in characters. The entry counts expected below follow
// from it: 500 ASCII characters need 3 chunks, 700 need 4 and 900 need 5.
constexpr qsizetype limit = 200;

// Refuses every write after a number of them, like a process that dies part-way.
class CutOffStore : public MemorySecureStore
{
public:
    // High enough never to run out in a test; a test lowers it once the earlier value is stored.
    int writesLeft = 1 << 30;
    QCoro::Task<void> write(QString key, QString value) override
    {
        // Compares before it decrements: with 1 left, the first write passes and leaves 0, and the
        // second throws. The throw comes before the base class is called, so a refused write
        // stores nothing.
        if (writesLeft-- <= 0)
            throw SecureStoreError("cut off");
        co_await MemorySecureStore::write(key, value);
    }
};

// Answers every call from the event loop, as the system store does.
class SlowStore : public MemorySecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // The timer suspends the coroutine and returns to the event loop, so another operation can
        // run between two steps of a write. Without it, started writes would not overlap.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return co_await MemorySecureStore::read(key);
    }
    QCoro::Task<void> write(QString key, QString value) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_await MemorySecureStore::write(key, value);
    }
    QCoro::Task<void> remove(QString key) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_await MemorySecureStore::remove(key);
    }
};

// Blocks the test until the task has ended. An exception thrown in the task comes out here, which
// the checks for SecureStoreError need.
template<typename T>
T wait(QCoro::Task<T> task)
{
    return syncWait(std::move(task));
}

QString repeated(const QString &piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

class TestSecureStoreChunked : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("chunked");
        // An empty value must come back as a present empty string, not as nullopt, which means
        // that there is no entry.
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("short") << "{\"access_token\":\"abc\"}" << false;
        // The limit is inclusive: 200 bytes stay in one entry, 201 are split.
        QTest::newRow("exactly the limit") << QString(limit, 'x') << false;
        QTest::newRow("one byte over") << QString(limit + 1, 'x') << true;
        // Two-byte characters straddling every chunk boundary.
        QTest::newRow("umlauts") << QString(QStringLiteral("a") + repeated(QStringLiteral("ä"), 400)) << true;
        // Four-byte characters (surrogate pairs in UTF-16).
        QTest::newRow("emoji") << repeated(QStringLiteral("x\U0001F600"), 150) << true;
        // 21 characters 300 times make 6300 bytes, which is 32 chunks.
        QTest::newRow("session-sized") << repeated(QStringLiteral("eyJhbGciOiJIUzI1NiJ9."), 300) << true;
        // Far below the limit, yet expected to be split: stored as it is under its own key, it
        // could not be told from a real header when read.
        QTest::newRow("looks like a header")
            << QStringLiteral("\u0001vorlind-chunks\u0001v1;1;1;0000") << true;
    }
    void roundTrip()
    {
        QFETCH(QString, value);
        QFETCH(bool, chunked);
        MemorySecureStore inner;
        inner.maxValueBytes = limit;
        ChunkedSecureStore store(inner, limit);
        wait(store.write("session", value));
        QCOMPARE(wait(store.read("session")), std::optional<QString>(value));
        QCOMPARE(inner.entries.size() > 1, chunked);
        // A value that fits must lie unchanged under its own key, readable without the chunked
        // store.
        if (!chunked)
            QCOMPARE(inner.entries.value("session"), value);
    }

    void readsWholeValueWrittenBefore()
    {
        MemorySecureStore inner;
        // Put straight into the inner store, past the chunked one, like an entry saved before
        // values were split.
        inner.entries.insert("session", "{\"old\":true}");
        ChunkedSecureStore store(inner, limit);
        QCOMPARE(wait(store.read("session")), std::optional<QString>("{\"old\":true}"));
        QCOMPARE(wait(store.read("missing")), std::nullopt);
    }

    void overwriteAndRemoveLeaveNoChunks_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("long then short") << QString(900, 'a') << "short";
        QTest::newRow("long then long") << QString(900, 'a') << QString(450, 'b');
        QTest::newRow("short then long") << "short" << QString(700, 'c');
    }
    void overwriteAndRemoveLeaveNoChunks()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        MemorySecureStore inner;
        inner.maxValueBytes = limit;
        // An unrelated entry that must survive both the overwrite and the removal; it is the first
        // 1 in the expected count.
        inner.entries.insert("other", "kept");
        ChunkedSecureStore store(inner, limit);
        wait(store.write("session", first));
        wait(store.write("session", second));
        QCOMPARE(wait(store.read("session")), std::optional<QString>(second));
        // The other entry, the one under "session" and the chunks, rounded up. For 450 characters:
        // (450 + 199) / 200 = 3 chunks, so 5 entries; a short second value leaves 2. Chunks left
        // over from the first value would raise the count.
        const qsizetype expectedEntries =
            1 + 1 + (second.size() > limit ? (second.size() + limit - 1) / limit : 0);
        QCOMPARE(inner.entries.size(), expectedEntries);

        wait(store.remove("session"));
        QCOMPARE(wait(store.read("session")), std::nullopt);
        QCOMPARE(inner.entries.keys(), QStringList{"other"});
    }

    void cutOffWriteKeepsPreviousValue_data()
    {
        // The new value takes four writes, three chunks and then the header, so 1 cuts after the
        // first chunk and 3 just before the header.
        QTest::addColumn<QString>("previous");
        QTest::addColumn<int>("writesBeforeCut");
        QTest::newRow("long over long, after first chunk") << QString(900, 'a') << 1;
        QTest::newRow("long over long, before header") << QString(900, 'a') << 3;
        QTest::newRow("long over short, before header") << QString("short") << 3;
    }
    void cutOffWriteKeepsPreviousValue()
    {
        QFETCH(QString, previous);
        QFETCH(int, writesBeforeCut);
        CutOffStore inner;
        inner.maxValueBytes = limit;
        ChunkedSecureStore store(inner, limit);
        wait(store.write("session", previous));
        // Set after the previous value is stored, since 900 characters alone take six writes.
        inner.writesLeft = writesBeforeCut;
        // Three chunks and a header: the cut comes before the header.
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, wait(store.write("session", QString(550, 'b'))));
        // For a long previous value this holds only if the new chunks were put beside the old
        // ones, not over them.
        QCOMPARE(wait(store.read("session")), std::optional<QString>(previous));

        // Chunks left behind by the cut write must not disturb the next one.
        inner.writesLeft = 1 << 30;
        wait(store.write("session", QString(550, 'c')));
        QCOMPARE(wait(store.read("session")), std::optional<QString>(QString(550, 'c')));
    }

    // Writes started together end as the last one left them, with no chunks of the others.
    void overlappingWrites()
    {
        SlowStore inner;
        inner.maxValueBytes = limit;
        ChunkedSecureStore store(inner, limit);
        int done = 0;
        const QString values[] = {QString(900, 'a'), QString(700, 'b'), QString(500, 'c')};
        // A QCoro task starts running when it is called, so all three writes are under way before
        // the event loop turns; connect merely reports their end.
        for (const QString &value : values)
            QCoro::connect(store.write("session", value), this, [&done] { ++done; });
        // Asked for while the writes are pending, the read must still give the value of the last
        // write requested before it.
        std::optional<QString> readMeanwhile;
        QCoro::connect(store.read("session"), this, [&](std::optional<QString> v) {
            readMeanwhile = v;
            ++done;
        });
        // Turns the event loop, which the timers in SlowStore need, until three writes and one
        // read have reported.
        QTRY_COMPARE(done, 4);
        QCOMPARE(readMeanwhile, std::optional<QString>(values[2]));
        QCOMPARE(wait(store.read("session")), std::optional<QString>(values[2]));
        // One header and the three chunks of 500 characters; any leftover of the 900 or 700 would
        // show here.
        QCOMPARE(inner.entries.size(), 1 + 3);
    }

    void damagedChunksAreAnError_data()
    {
        QTest::addColumn<bool>("dropChunk");
        QTest::newRow("chunk missing") << true;
        QTest::newRow("chunk altered") << false;
    }
    void damagedChunksAreAnError()
    {
        QFETCH(bool, dropChunk);
        MemorySecureStore inner;
        ChunkedSecureStore store(inner, limit);
        wait(store.write("session", QString(500, 'a')));
        const QString chunk = ChunkedSecureStore::chunkKey("session", 1, 1);
        // Guards the test itself: with a wrong key, the removal would do nothing and the
        // assignment would add an unrelated entry, so no chunk would be damaged.
        QVERIFY(inner.entries.contains(chunk));
        // The altered chunk has the length of a full one, so a check of lengths alone would not
        // notice it.
        if (dropChunk)
            inner.entries.remove(chunk);
        else
            inner.entries[chunk] = QString(limit, 'b');
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, wait(store.read("session")));
    }

    void storeErrorsPassOn()
    {
        MemorySecureStore inner;
        ChunkedSecureStore store(inner, limit);
        inner.failReads = true;
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, wait(store.read("session")));
        // Reads work again, so the second half meets failing writes alone.
        inner.failReads = false;
        inner.failWrites = true;
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, wait(store.write("session", QString(500, 'a'))));
        QVERIFY(inner.entries.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSecureStoreChunked)
#include "tst_secure_store_chunked.moc"
