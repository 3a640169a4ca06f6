// The transport's network stack: a module beside the code, loaded with the first request, and a
// clear failure when it cannot be had.
#include "platform/supabase/http_transport.h"
#include "support/stand_in/await.h"
#include "support/stand_in/stand_in_server.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <dlfcn.h>

using namespace platform::supabase;

namespace {

// Asks the dynamic loader whether a library is already in the process, without loading it:
// RTLD_NOLOAD gives a handle only for one that is resident.
bool loadedInProcess(const QString &path)
{
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    // A handle found this way still raises the library's reference count, so it is given back;
    // otherwise the question itself would keep the module loaded.
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

} // namespace

class NetworkModuleTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // First, while this process has sent nothing yet.
    void theModuleBesideTheCodeLoadsWithTheFirstRequest()
    {
        const QString path = networkModulePath();
        QCOMPARE(QFileInfo(path).absolutePath(), QCoreApplication::applicationDirPath());
        QVERIFY(QFileInfo::exists(path));
        // Holds only while nothing in this process has sent a request, which is why this test is
        // declared first: Qt Test runs the slots in that order.
        QVERIFY(!loadedInProcess(path));

        stand_in::StandInServer server;
        HttpTransport transport(server.caPem());
        // Constructing the transport must not load the module; that is left to send.
        QVERIFY(!loadedInProcess(path));
        HttpRequest request;
        request.url = server.url().resolved(QUrl(QStringLiteral("/auth/v1/settings")));
        request.setHeader("apikey", server.publishableKey().toUtf8());
        const HttpResponse response = stand_in::await(transport.send(request));
        QVERIFY2(response.answered(), qPrintable(response.transportError));
        QVERIFY(loadedInProcess(path));

        // Without the test server's authority the same request is refused by TLS.
        HttpTransport untrusting({});
        const HttpResponse refused = stand_in::await(untrusting.send(request));
        QVERIFY(!refused.answered());
        QVERIFY(!refused.transportError.isEmpty());
    }

    void aModuleThatCannotBeHadFailsWithItsReason_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("relative") << QStringLiteral("libvorlind-net.so") << QStringLiteral("no absolute path");
        QTest::newRow("missing") << QStringLiteral("/nonexistent/libvorlind-net.so") << QStringLiteral("no such file");
        // A real library, its path set by the build, that loads but lacks the entry function.
        QTest::newRow("another library") << QStringLiteral(VORLIND_LIBRARY_WITHOUT_NETWORK)
                                         << QStringLiteral("has no function vorlindNetworkModule");
        // An empty path tells the test to make a file of its own. The empty reason means that any
        // error text will do, as the wording comes from the loader.
        QTest::newRow("not a library") << QString() << QString();
    }

    void aModuleThatCannotBeHadFailsWithItsReason()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        // The file object ends with this block, which closes it and flushes the text before the
        // load; the folder lives on until the test returns.
        if (path.isEmpty()) {
            path = folder.filePath(QStringLiteral("libvorlind-net.so"));
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a library");
        }
        QString error;
        QVERIFY(!loadNetworkModule(path, &error));
        QVERIFY(!error.isEmpty());
        if (!reason.isEmpty())
            QVERIFY2(error.contains(reason), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(NetworkModuleTest)
#include "tst_network_module.moc"
