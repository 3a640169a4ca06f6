/*
 * Runs the session storage over an in-memory store whose entries and failure flags the tests set
 * directly, waiting for each asynchronous call with syncWait. A failed read is expected to look
 * like no session at all, while a failed write or removal must surface as SecureStoreError. The
 * last case puts a chunking store in between, so that a value above the inner store's limit goes
 * in and comes back through the same calls.
 */
#include "platform/secure_store/chunked_secure_store.h"
#include "platform/secure_store/memory_secure_store.h"
#include "services/secure_local_storage.h"
#include "app/startup/sync_wait.h"

#include <QTest>

using platform::MemorySecureStore;
using platform::SecureStoreError;

class TestStartupSessionStore : public QObject
{
    Q_OBJECT
private slots:
    void reading_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("failReads");
        QTest::addColumn<bool>("hasToken");
        QTest::newRow("stored session") << true << false << true;
        QTest::newRow("nothing stored") << false << false << false;
        // The entry exists here, yet the result must be that of an empty store, so no error may
        // escape from either read.
        QTest::newRow("unreadable store") << true << true << false;
    }
    void reading()
    {
        QFETCH(bool, stored);
        QFETCH(bool, failReads);
        QFETCH(bool, hasToken);
        MemorySecureStore store;
        if (stored)
            store.entries.insert("vorlind-supabase-session", "{\"access_token\":\"t\"}");
        store.failReads = failReads;
        SecureLocalStorage storage(store);
        QCOMPARE(syncWait(storage.hasAccessToken()), hasToken);
        const std::optional<QString> token = syncWait(storage.accessToken());
        QCOMPARE(token.has_value(), hasToken);
        // The token is the whole stored JSON text, not the value of its access_token field.
        if (hasToken)
            QCOMPARE(*token, QStringLiteral("{\"access_token\":\"t\"}"));
    }

    void writingAndRemoving()
    {
        MemorySecureStore store;
        SecureLocalStorage storage(store);
        syncWait(storage.persistSession("{\"s\":1}"));
        QCOMPARE(store.entries.value("vorlind-supabase-session"), QStringLiteral("{\"s\":1}"));
        syncWait(storage.removePersistedSession());
        QVERIFY(store.entries.isEmpty());
        QVERIFY(!syncWait(storage.hasAccessToken()));
    }

    void writeAndRemoveErrorsReachTheCaller()
    {
        MemorySecureStore store;
        SecureLocalStorage storage(store);
        store.failWrites = true;
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, syncWait(storage.persistSession("{}")));
        store.failRemovals = true;
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, syncWait(storage.removePersistedSession()));
    }

    // A session larger than one entry of the system store survives the round trip.
    void longSession()
    {
        MemorySecureStore inner;
        inner.maxValueBytes = 2560;
        platform::ChunkedSecureStore store(inner);
        SecureLocalStorage storage(store);
        // 6019 characters with the JSON around the token: even at one byte each that is more than
        // two entries of 2560, so at least three are needed.
        const QString session = QStringLiteral("{\"access_token\":\"%1\"}").arg(QString(6000, 'k'));
        syncWait(storage.persistSession(session));
        QCOMPARE(syncWait(storage.accessToken()), std::optional<QString>(session));
    }
};

QTEST_GUILESS_MAIN(TestStartupSessionStore)
#include "tst_startup_session_store.moc"
