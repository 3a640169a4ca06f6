// Also built with the address sanitizer (target sanitized_rest_client_lifetime): it stands on the
// REST client alone and a server that accepts connections and never answers.
#include "services/backend/api_client.h"
#include "services/clock.h"

#include <QCoroTask>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest/QTest>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

// What became of a request: nothing yet, a value, or the failure's code.
struct Outcome
{
    bool done = false;
    QString failureCode;
};

QCoro::Task<void> run(QCoro::Task<nlohmann::json> request, std::shared_ptr<Outcome> outcome)
{
    try {
        co_await std::move(request);
    } catch (const ApiFailure &failure) {
        outcome->failureCode = failure.code();
    } catch (...) {
        outcome->failureCode = QStringLiteral("other");
    }
    outcome->done = true;
}

} // namespace

class BackendRestClientLifetimeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The client goes away with requests in flight, then their time-outs fall due: the callers
    // resume with a failure, and nothing touches the freed client or its replies.
    void destroyedWithRequestInFlight_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("get") << QByteArray("GET");
        QTest::newRow("post") << QByteArray("POST");
        QTest::newRow("delete") << QByteArray("DELETE");
    }
    void destroyedWithRequestInFlight()
    {
        QFETCH(QByteArray, method);
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> held;
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *socket = silent.nextPendingConnection())
                held.append(socket);
        });

        auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC));
        ApiClientOptions options;
        options.baseUrl = QStringLiteral("https://127.0.0.1:%1/api").arg(silent.serverPort());
        options.clock = clock;
        auto client = std::make_unique<ApiClient>(options);
        client->adoptSessionToken(QStringLiteral("token"));

        auto outcome = std::make_shared<Outcome>();
        ApiRequestOptions request;
        if (method == "POST")
            request.body = nlohmann::json{{"name", "x"}};
        QCoro::Task<void> task = run(client->request(method, QStringLiteral("/folders"), request), outcome);
        QTRY_VERIFY_WITH_TIMEOUT(!held.isEmpty(), 5000);
        QCOMPARE(clock->pendingTimers(), 1);
        QVERIFY(!outcome->done);

        // The time-out falls due before anything else runs: it finds the reply gone.
        client.reset();
        clock->advance(120s);
        QCOMPARE(clock->pendingTimers(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 2000);
        QCOMPARE(outcome->failureCode, QStringLiteral("connection_error"));
        qDeleteAll(held);
    }
};

QTEST_GUILESS_MAIN(BackendRestClientLifetimeTest)
#include "tst_backend_rest_client_lifetime.moc"
