// The system's store on a desktop without a Secret Service (a session bus nobody listens on):
// every operation fails as a SecureStoreError, and the program's output says once what is missing.
#include "platform/secure_store/keychain_secure_store.h"

#include "app/startup/sync_wait.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using platform::KeychainSecureStore;
using platform::SecureStoreError;

class TestSecureStoreKeychain : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        // No bus answers at this address, and none can be launched for the display.
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                "unix:path=" + QFile::encodeName(folder.filePath(QStringLiteral("no-bus"))));
        qunsetenv("DISPLAY");
        qunsetenv("XDG_CURRENT_DESKTOP");
    }

    void withoutASecretServiceEveryOperationFailsAndSaysWhyOnce()
    {
        KeychainSecureStore store(QStringLiteral("Vorlind-test"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^Vorlind: the system's secure store failed \\(.+\\)\\..*"
                                               "needs a Secret Service on the session bus")));
        try {
            syncWait(store.read(QStringLiteral("vorlind-supabase-session")));
            QFAIL("the read did not fail");
        } catch (const SecureStoreError &error) {
            QVERIFY2(QByteArray(error.what()).startsWith("secure store: read failed: "), error.what());
        }
        // Once is enough: the later failures add nothing to the output.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("secure store")));
        QVERIFY_THROWS_EXCEPTION(SecureStoreError,
                                 syncWait(store.write(QStringLiteral("k"), QStringLiteral("v"))));
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, syncWait(store.remove(QStringLiteral("k"))));
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, syncWait(store.read(QStringLiteral("k"))));
    }
};

QTEST_MAIN(TestSecureStoreKeychain)
#include "tst_secure_store_keychain.moc"
