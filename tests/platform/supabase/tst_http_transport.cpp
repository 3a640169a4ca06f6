// The transport's network over Qt's network stack: a request answered over real HTTPS, TLS
// refusing a server whose authority it was not given, and an endless answer held to its bound.
#include "platform/supabase/http_transport.h"
#include "support/peak_memory.h"
#include "support/stand_in/await.h"
#include "support/stand_in/stand_in_server.h"

#include <QtTest/QTest>

using namespace platform::supabase;

using peak_memory::resetPeak;
using peak_memory::statusBytes;

class HttpTransportTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void requestIsAnsweredOnlyWithTheServersAuthority()
    {
        stand_in::StandInServer server;
        HttpTransport transport(server.caPem());
        HttpRequest request;
        request.url = server.url().resolved(QUrl(QStringLiteral("/auth/v1/settings")));
        request.setHeader("apikey", server.publishableKey().toUtf8());
        const HttpResponse response = stand_in::await(transport.send(request));
        QVERIFY2(response.answered(), qPrintable(response.transportError));

        // Without the test server's authority the same request is refused by TLS.
        HttpTransport untrusting({});
        const HttpResponse refused = stand_in::await(untrusting.send(request));
        QVERIFY(!refused.answered());
        QVERIFY(!refused.transportError.isEmpty());
    }

    // A hostile server streams an answer without a length, far past the bound: it is refused
    // as soon as it passes it, and the memory it took at its peak is the bound and a few MiB
    // more, not what arrived meanwhile. An error answer is held to the error bound: it keeps its
    // status, and its body is dropped unread.
    void anEndlessAnswerStaysWithinItsBound_data()
    {
        QTest::addColumn<qint64>("bound");
        QTest::addColumn<int>("status");
        QTest::newRow("a table's 8 MiB") << qint64(8) * 1024 * 1024 << 200;
        QTest::newRow("a document's 30 MiB") << qint64(30) * 1024 * 1024 << 200;
        QTest::newRow("an error, for a document's 30 MiB") << qint64(30) * 1024 * 1024 << 500;
    }

    void anEndlessAnswerStaysWithinItsBound()
    {
        QFETCH(qint64, bound);
        QFETCH(int, status);
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer keeps freed blocks aside: resident memory says nothing here");
#endif
        stand_in::StandInServer server;
        HttpTransport transport(server.caPem());
        HttpRequest request;
        request.url = server.url().resolved(QUrl(QStringLiteral("/auth/v1/settings")));
        request.setHeader("apikey", server.publishableKey().toUtf8());
        // Once first, so that the connection and TLS are set up before the peak is taken.
        QVERIFY(stand_in::await(transport.send(request)).answered());

        stand_in::Fault endless = stand_in::Fault::answer(stand_in::Reply{status, {}, {}});
        endless.streamedBytes = 16 * bound;
        server.scriptFault("GET", QStringLiteral("/auth/v1/settings"), endless);
        if (!resetPeak())
            QSKIP("no /proc/self/clear_refs: the peak cannot be taken");
        const qint64 before = statusBytes("VmRSS");
        TransferLimits limits;
        limits.maxBodyBytes = bound;
        const HttpResponse response = stand_in::await(transport.send(request, limits));
        const qint64 peak = statusBytes("VmHWM");
        const bool error = status != 200;
        QCOMPARE(response.tooLarge, !error);
        QCOMPARE(response.bodyDropped, error);
        QCOMPARE(response.status, error ? status : 0);
        QVERIFY(response.body.isEmpty());
        QVERIFY(before > 0 && peak > 0);
        const qint64 grown = peak - before;
        const qint64 held = error ? limits.maxErrorBodyBytes : bound;
        QVERIFY2(grown <= held + 4 * 1024 * 1024,
                 qPrintable(QStringLiteral("grew by %1 MiB for a bound of %2 KiB")
                                .arg(double(grown) / 1048576.0, 0, 'f', 1)
                                .arg(held / 1024)));
    }

    void aDisposedTransportSendsNothing()
    {
        stand_in::StandInServer server;
        HttpTransport transport(server.caPem());
        transport.dispose();
        HttpRequest request;
        request.url = server.url().resolved(QUrl(QStringLiteral("/auth/v1/settings")));
        const HttpResponse response = stand_in::await(transport.send(request));
        QVERIFY(!response.answered());
        QCOMPARE(response.transportError, QStringLiteral("client disposed"));
    }

    // Released at quit, a transport fails the request in flight at once, not when its network
    // goes later, and sends nothing after.
    void aReleasedTransportEndsItsRequestsAndSendsNothing()
    {
        stand_in::StandInServer server;
        HttpTransport transport(server.caPem());
        HttpRequest request;
        request.url = server.url().resolved(QUrl(QStringLiteral("/auth/v1/settings")));
        request.setHeader("apikey", server.publishableKey().toUtf8());
        QVERIFY(stand_in::await(transport.send(request)).answered());
        QCoro::Task<HttpResponse> inFlight = transport.send(request);
        transport.release();
        const HttpResponse ended = stand_in::await(std::move(inFlight));
        QVERIFY(!ended.answered());
        const HttpResponse after = stand_in::await(transport.send(request));
        QCOMPARE(after.transportError, QStringLiteral("client disposed"));
    }
};

QTEST_GUILESS_MAIN(HttpTransportTest)
#include "tst_http_transport.moc"
