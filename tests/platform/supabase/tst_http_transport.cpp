// The transport's network over Qt's network stack: a request answered over real HTTPS, and TLS
// refusing a server whose authority it was not given.
#include "platform/supabase/http_transport.h"
#include "support/stand_in/await.h"
#include "support/stand_in/stand_in_server.h"

#include <QtTest/QTest>

using namespace platform::supabase;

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
