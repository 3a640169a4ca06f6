#include "support/api_failure_of.h"
#include "services/backend/api_client.h"
#include "services/clock.h"
#include "support/stand_in/await.h"
#include "support/stand_in/rest_stand_in_server.h"

#include <QtTest/QTest>

using nlohmann::json;
using stand_in::await;
using stand_in::Fault;
using stand_in::RecordedRequest;
using stand_in::Reply;
using namespace std::chrono_literals;

namespace {

// Comparing the serialised text instead of the json objects lets QCOMPARE print both sides on a
// mismatch. The dump is compact and sorts object keys, so the order in which members were written
// does not matter.
QByteArray dumped(const json &value)
{
    return QByteArray::fromStdString(value.dump());
}

// Packs an ordinary HTTP answer into a Fault, the form that scriptFault takes. Callers then change
// single fields, such as announcedLength, when the answer has to misbehave.
Fault answer(int status, QByteArray body, QByteArray contentType = "application/json")
{
    Fault fault;
    fault.reply = Reply{status, std::move(body), {{"Content-Type", std::move(contentType)}}};
    return fault;
}

// Builds a file of exactly size bytes that begins like a PDF. The header takes 9 bytes, so
// pdf(100) gets 91 filler bytes and pdf(10) gets one.
CapturedFile pdf(qsizetype size, QString name = QStringLiteral("Brief.pdf"),
                 QString mime = QStringLiteral("application/pdf"))
{
    QByteArray bytes("%PDF-1.4\n");
    // For a size below 9 the filler count is held at zero and left() on the next line shortens the
    // header, so the length is still exactly size.
    bytes += QByteArray(std::max<qsizetype>(0, size - bytes.size()), 'x');
    return CapturedFile(bytes.left(size), std::move(name), std::move(mime));
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name, and init and cleanup run around every row. Helpers therefore stay
// in the plain private section, where they are not taken for tests.
class BackendRestClientTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<stand_in::RestStandInServer> server;
    // Shared with the client through its options, so that a test can move the time the client
    // sees.
    std::shared_ptr<ManualClock> clock;
    std::unique_ptr<ApiClient> client;

    // Reads both clock and server, so init must have created them first. With trustStandIn false
    // the server's CA is left out, and the client has no reason to accept its certificate.
    std::unique_ptr<ApiClient> makeClient(const QString &baseUrl, bool trustStandIn = true)
    {
        ApiClientOptions options;
        options.baseUrl = baseUrl;
        options.clock = clock;
        if (trustStandIn)
            options.extraCaCertificates = server->caPem();
        return std::make_unique<ApiClient>(options);
    }

    // For tests that expect exactly one request. A wrong count is recorded as a test failure, but
    // the function still returns.
    RecordedRequest onlyRequest() const
    {
        // QCOMPARE leaves the enclosing function with a plain return, which does not compile in a
        // function that returns a value. The lambda gives it a void function to leave; value(0)
        // then yields a default-constructed request if the list is empty, instead of reading out
        // of range.
        [&] { QCOMPARE(server->requests().size(), 1); }();
        return server->requests().value(0);
    }

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<stand_in::RestStandInServer>();
        clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC));
        // Comes last because makeClient uses the server's address and CA as well as the clock.
        client = makeClient(server->url().toString());
    }
    void cleanup()
    {
        // The client goes first, so that it never outlives the server it may still have a
        // connection to.
        client.reset();
        server.reset();
    }

    // Status and body of an answer -> what the caller gets. An empty code: success with that JSON.
    void statusMapping_data()
    {
        // The first two columns script the server, the other three state the outcome. A
        // failureStatus of 0 in a failing row means that the failure carries no HTTP status;
        // result is only compared in rows whose code is empty.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("failureStatus");
        QTest::addColumn<QByteArray>("result");

        // The expected text has to be written as dump() prints it, without spaces, because the
        // comparison is byte by byte.
        QTest::newRow("200 object") << 200 << QByteArray(R"({"a":[1,2.5]})") << QString() << 0
                                    << QByteArray(R"({"a":[1,2.5]})");
        QTest::newRow("201 list") << 201 << QByteArray("[true]") << QString() << 0 << QByteArray("[true]");
        QTest::newRow("204 empty is null") << 204 << QByteArray() << QString() << 0 << QByteArray("null");
        QTest::newRow("200 empty is null") << 200 << QByteArray() << QString() << 0 << QByteArray("null");
        // A 2xx answer whose body does not parse counts as a failed connection, and its status is
        // not passed on: the expected failure is connection_error with 0, not with 200.
        QTest::newRow("200 malformed JSON")
            << 200 << QByteArray("{\"a\":") << QStringLiteral("connection_error") << 0 << QByteArray();
        QTest::newRow("299 malformed JSON")
            << 299 << QByteArray("<html>") << QStringLiteral("connection_error") << 0 << QByteArray();
        QTest::newRow("409 conflict") << 409 << QByteArray(R"({"code":"conflict"})")
                                      << QStringLiteral("conflict") << 409 << QByteArray();
        QTest::newRow("404 with message")
            << 404 << QByteArray(R"({"code":"document_not_found","message":"x"})")
            << QStringLiteral("document_not_found") << 404 << QByteArray();
        QTest::newRow("401") << 401 << QByteArray(R"({"code":"unauthorized"})")
                             << QStringLiteral("unauthorized") << 401 << QByteArray();
        QTest::newRow("429") << 429 << QByteArray(R"({"code":"rate_limited"})")
                             << QStringLiteral("rate_limited") << 429 << QByteArray();
        // From here on come failures whose body yields no usable code: not JSON, empty, a number,
        // an empty string, no such member, or an array at the top. They fall back to generic_error
        // but keep the HTTP status.
        QTest::newRow("502 HTML") << 502 << QByteArray("<html><body>Bad Gateway</body></html>")
                                  << QStringLiteral("generic_error") << 502 << QByteArray();
        QTest::newRow("500 empty") << 500 << QByteArray() << QStringLiteral("generic_error") << 500
                                   << QByteArray();
        QTest::newRow("400 code is a number") << 400 << QByteArray(R"({"code":42501})")
                                              << QStringLiteral("generic_error") << 400 << QByteArray();
        QTest::newRow("400 code is empty")
            << 400 << QByteArray(R"({"code":""})") << QStringLiteral("generic_error") << 400 << QByteArray();
        QTest::newRow("400 no code") << 400 << QByteArray(R"({"error":"bad"})")
                                     << QStringLiteral("generic_error") << 400 << QByteArray();
        QTest::newRow("422 array body") << 422 << QByteArray(R"([{"code":"x"}])")
                                        << QStringLiteral("generic_error") << 422 << QByteArray();
        // Success ends at 299. A 300 is treated like a 4xx, including taking the code from its
        // body.
        QTest::newRow("300 is a failure")
            << 300 << QByteArray(R"({"code":"choices"})") << QStringLiteral("choices") << 300 << QByteArray();
        QTest::newRow("302 not followed")
            << 302 << QByteArray() << QStringLiteral("generic_error") << 302 << QByteArray();
    }
    void statusMapping()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        QFETCH(int, failureStatus);
        QFETCH(QByteArray, result);
        server->scriptFault("GET", QStringLiteral("/me"), answer(status, body));
        if (code.isEmpty()) {
            const json value = await(client->request("GET", QStringLiteral("/me")));
            QCOMPARE(QByteArray::fromStdString(value.dump()), result);
        } else {
            QCOMPARE(failureOf([&] { await(client->request("GET", QStringLiteral("/me"))); }),
                     ApiFailure(code, failureStatus));
        }
        // One request per call, also after 429, 502 or 302: the client neither repeats the call
        // nor goes on to another address by itself.
        QCOMPARE(server->requests().size(), 1);
    }

    // The second argument of bytes() is the largest answer the call accepts, here 1 << 20, which
    // is 1,048,576 bytes. Error answers still go through the JSON code mapping, although a success
    // is handed over unparsed.
    void bytesMapTheirStatusToo()
    {
        server->scriptFault("GET", QStringLiteral("/account/export"), answer(403, R"({"code":"forbidden"})"));
        QCOMPARE(failureOf([&] { await(client->bytes(QStringLiteral("/account/export"), 1 << 20)); }),
                 ApiFailure(QStringLiteral("forbidden"), 403));
        // A success answer is raw bytes, not JSON.
        server->scriptFault("GET", QStringLiteral("/account/export"),
                            answer(200, "PK\x03\x04 not json", "application/zip"));
        QCOMPARE(await(client->bytes(QStringLiteral("/account/export"), 1 << 20)),
                 QByteArray("PK\x03\x04 not json"));
    }

    // Answers a hostile server sends: cut short, nested absurdly deep, or longer than the call can
    // take (refused as soon as the length is announced).
    void hostileAnswers_data()
    {
        // raw chooses between bytes() and request(); fault names the kind of broken answer that
        // the test body builds. The status expected is 0 in all rows, since the 200 of a broken
        // answer says nothing useful to the caller.
        QTest::addColumn<bool>("raw");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("code");
        QTest::newRow("json cut short") << false << "cut"
                                        << "connection_error";
        QTest::newRow("bytes cut short") << true << "cut"
                                         << "connection_error";
        QTest::newRow("json nested 100000 deep") << false << "deep"
                                                 << "connection_error";
        QTest::newRow("json announced over its bound") << false << "announced"
                                                       << "response_too_large";
        QTest::newRow("bytes announced over their bound") << true << "announced"
                                                          << "response_too_large";
    }
    void hostileAnswers()
    {
        QFETCH(bool, raw);
        QFETCH(QString, fault);
        QFETCH(QString, code);
        const QString path = raw ? QStringLiteral("/account/export") : QStringLiteral("/me");
        Fault scripted;
        if (fault == QStringLiteral("cut")) {
            // The body is complete JSON of about 5,000 bytes, so parsing alone would succeed. Only
            // the announced 20,000 bytes that never arrive reveal the cut. That length is also
            // below the 200,000 allowed for bytes(), so the row cannot end as response_too_large.
            scripted = answer(200, QByteArray(R"({"id":"u1","email":"a@example.org","padding":")")
                                       + QByteArray(5000, 'x') + "\"}");
            scripted.announcedLength = 20000;
        } else if (fault == QStringLiteral("deep")) {
            // Deep enough that a parser recursing once per level could exhaust the stack; the call
            // has to end in an ordinary failure instead.
            scripted = Fault::deeplyNested(100'000);
        } else {
            scripted = answer(200, QByteArray(100, ' '));
            // Announces 1 GiB (1,073,741,824 bytes) while only 100 are there. The code
            // response_too_large rather than connection_error shows that the length was judged
            // before the missing bytes were noticed.
            scripted.announcedLength = qint64(1) << 30;
        }
        server->scriptFault("GET", path, scripted);
        const ApiFailure failure = raw ? failureOf([&] { await(client->bytes(path, 200'000)); })
                                       : failureOf([&] { await(client->request("GET", path)); });
        QCOMPARE(failure, ApiFailure(code, 0));
    }

    void transportFailuresAreConnectionErrors()
    {
        Fault dropped;
        dropped.drop = true;
        // The network stack itself tries again a few times after a connection closed without an
        // answer; every attempt is dropped.
        server->scriptFault("GET", QStringLiteral("/me"), dropped, 10);
        QCOMPARE(failureOf([&] { await(client->request("GET", QStringLiteral("/me"))); }),
                 ApiFailure::connectionError());
        // The number of attempts is up to the network stack, so only a range is checked. Staying
        // below the 10 scripted drops proves that they did not run out and that no attempt reached
        // a regular answer.
        const qsizetype attempts = server->requests().size();
        QVERIFY(attempts >= 1 && attempts < 10);

        // Verification stays on: without the stand-in's CA the handshake fails.
        const std::unique_ptr<ApiClient> untrusting = makeClient(server->url().toString(), false);
        // These calls use other paths than /me, where unused drops may still be waiting, so the
        // failure comes from the handshake and not from a scripted fault.
        QCOMPARE(failureOf([&] {
                     await(untrusting->request("GET", QStringLiteral("/capabilities"), {.anonymous = true}));
                 }),
                 ApiFailure::connectionError());
        QCOMPARE(failureOf([&] { await(untrusting->bytes(QStringLiteral("/account/export"), 1 << 20)); }),
                 ApiFailure::connectionError());
        // A failed handshake ends before any HTTP is exchanged, so the server has recorded nothing
        // beyond the earlier attempts.
        QCOMPARE(server->requests().size(), attempts);
    }

    // Each kind of call answers a redirect with its status and does not ask the target.
    void redirectsAreNotFollowed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::newRow("request 302") << QStringLiteral("request") << 302;
        QTest::newRow("request 301") << QStringLiteral("request") << 301;
        QTest::newRow("bytes 302") << QStringLiteral("bytes") << 302;
        QTest::newRow("upload 307") << QStringLiteral("upload") << 307;
        QTest::newRow("upload 308") << QStringLiteral("upload") << 308;
    }
    void redirectsAreNotFollowed()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        // The user and the token make the redirect's target a request that the server would
        // accept.
        const QString userId = server->createUser(QStringLiteral("r@example.org"), QStringLiteral("pw"));
        client->adoptSessionToken(server->issueToken(userId));
        // The target would answer well: following the redirect would turn the failure into a success.
        Fault redirect;
        const QString path = kind == QLatin1String("request") ? QStringLiteral("/me")
                             : kind == QLatin1String("bytes") ? QStringLiteral("/account/export")
                                                              : QStringLiteral("/documents");
        // The redirect leads back to the same path and is scripted for a single use, so a client
        // that followed it would get the regular answer on its second request.
        redirect.reply = server->redirectTo(path, status);
        // The empty method matches any, which lets one line serve the GET rows and the POST of the
        // upload.
        server->scriptFault({}, path, redirect);

        const ApiFailure failure = failureOf([&] {
            if (kind == QLatin1String("request"))
                await(client->request("GET", path));
            else if (kind == QLatin1String("bytes"))
                await(client->bytes(path, 1 << 20));
            else
                await(client->upload(pdf(100), QStringLiteral("key-1"), client->sessionToken()));
        });
        QCOMPARE(failure, ApiFailure::genericError(status));
        QCOMPARE(server->requests().size(), 1);
    }

    // anonymous, adopted token, given token -> the Authorization header (empty: none).
    void authorizationHeader_data()
    {
        // The rows fix the order of precedence: anonymous suppresses every token, then a token
        // given with the call wins over the adopted one, and the adopted one is used only when
        // nothing else is said.
        QTest::addColumn<bool>("anonymous");
        QTest::addColumn<QString>("adopted");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("adopted") << false << QStringLiteral("tok-a") << QString()
                                 << QByteArray("Bearer tok-a");
        QTest::newRow("given wins") << false << QStringLiteral("tok-a") << QStringLiteral("tok-g")
                                    << QByteArray("Bearer tok-g");
        QTest::newRow("given alone") << false << QString() << QStringLiteral("tok-g")
                                     << QByteArray("Bearer tok-g");
        QTest::newRow("no token") << false << QString() << QString() << QByteArray();
        QTest::newRow("anonymous keeps adopted back")
            << true << QStringLiteral("tok-a") << QString() << QByteArray();
        QTest::newRow("anonymous keeps given back")
            << true << QStringLiteral("tok-a") << QStringLiteral("tok-g") << QByteArray();
    }
    void authorizationHeader()
    {
        QFETCH(bool, anonymous);
        QFETCH(QString, adopted);
        QFETCH(QString, given);
        QFETCH(QByteArray, header);
        if (!adopted.isEmpty())
            client->adoptSessionToken(adopted);
        ApiRequestOptions options;
        options.anonymous = anonymous;
        // An empty cell leaves the option unset instead of setting it to an empty string, so the
        // rows without a given token really test its absence.
        if (!given.isEmpty())
            options.sessionToken = given;
        // An empty method and an empty path match whatever comes next. The 204 without a body is a
        // success, so the await returns and the test can look at the headers alone.
        server->scriptFault({}, {}, answer(204, {}));
        await(client->request("GET", QStringLiteral("/me"), options));
        const RecordedRequest request = onlyRequest();
        QCOMPARE(request.header("Authorization"), header);
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QVERIFY(request.header("Cookie").isEmpty());
    }

    void bodyAndIdempotencyHeaders()
    {
        // Scripted twice, once for the POST and once for the GET, which run one after the other
        // and are read back in that order below.
        server->scriptFault({}, {}, answer(204, {}), 2);
        ApiRequestOptions withBody;
        // The null member has to reach the server as null; the comparison of the dumps would fail
        // if it were dropped.
        withBody.body = json{{"name", "Steuer ä"}, {"auto_category", nullptr}};
        withBody.idempotencyKey = QStringLiteral("idem-7");
        await(client->request("POST", QStringLiteral("/folders"), withBody));
        await(client->request("GET", QStringLiteral("/folders")));

        const RecordedRequest posted = server->requests().value(0);
        QCOMPARE(posted.method, QByteArray("POST"));
        QCOMPARE(posted.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(posted.header("Idempotency-Key"), QByteArray("idem-7"));
        QCOMPARE(dumped(posted.json()), dumped(*withBody.body));
        QVERIFY(posted.body.contains("Steuer \xc3\xa4")); // UTF-8
        const RecordedRequest read = server->requests().value(1);
        // The counterpart to the POST: without a body there is no Content-Type, and without a key
        // no Idempotency-Key header, rather than an empty one.
        QVERIFY(read.header("Content-Type").isEmpty());
        QVERIFY(read.header("Idempotency-Key").isEmpty());
        QVERIFY(read.body.isEmpty());
    }

    void addressJoinsWithOneSlashAndEncodesTheQuery()
    {
        // The base address ends in a slash and the path begins with one. Joined naively they would
        // give /api//documents, where /api/documents is expected.
        const std::unique_ptr<ApiClient> trailing = makeClient(server->url().toString() + QLatin1Char('/'));
        server->scriptFault({}, {}, answer(204, {}));
        ApiRequestOptions options;
        // The value holds characters that would end or split a query if sent as they are: & and =
        // separate parameters, # starts the fragment.
        options.query = {{QStringLiteral("query"), QStringLiteral("a+b&c=d ä#/?")},
                         {QStringLiteral("limit"), QStringLiteral("100")}};
        await(trailing->request("GET", QStringLiteral("/documents"), options));
        const RecordedRequest request = onlyRequest();
        QCOMPARE(request.rawPath, QByteArray("/api/documents"));
        QCOMPARE(request.query, options.query);
        // A bare plus is commonly read as a space in query strings, so a+b has to travel as a%2Bb.
        // The decoded comparison above depends on how the server reads it; this one does not.
        QVERIFY(request.rawQuery.contains("%2B"));

        QCOMPARE(trailing->uri(QStringLiteral("/x")).toString(),
                 server->url().toString() + QStringLiteral("/x"));
    }

    void addressesThatAreNotHttpsSendNothing_data()
    {
        QTest::addColumn<QString>("base");
        // Creating a client with one of these addresses succeeds; the refusal appears only when a
        // call is awaited, and as the same connectionError that a network failure gives. An @ with
        // nothing before it is refused as well.
        QTest::newRow("http") << QStringLiteral("http://127.0.0.1:1/api");
        QTest::newRow("user information") << QStringLiteral("https://user@127.0.0.1:1/api");
        QTest::newRow("empty user information") << QStringLiteral("https://@127.0.0.1:1/api");
        QTest::newRow("no scheme") << QStringLiteral("127.0.0.1/api");
        QTest::newRow("empty") << QString();
    }
    void addressesThatAreNotHttpsSendNothing()
    {
        QFETCH(QString, base);
        const std::unique_ptr<ApiClient> refused = makeClient(base);
        QCOMPARE(failureOf([&] {
                     await(refused->request("GET", QStringLiteral("/capabilities"), {.anonymous = true}));
                 }),
                 ApiFailure::connectionError());
        QCOMPARE(failureOf([&] { await(refused->bytes(QStringLiteral("/account/export"), 1 << 20)); }),
                 ApiFailure::connectionError());
        QCOMPARE(failureOf(
                     [&] { await(refused->upload(pdf(10), QStringLiteral("k"), QStringLiteral("t"))); }),
                 ApiFailure::connectionError());
    }

    // Time-outs run on the injected clock: the answer is held back and virtual time moves on.
    void timeOuts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("seconds");
        // The limit depends on the method as well as the path: a POST to the explanations address
        // may take 75 seconds, a GET of the same address 30. The seconds given are the exact
        // moment at which the call must fail.
        QTest::newRow("explanation") << QStringLiteral("request") << QByteArray("POST")
                                     << QStringLiteral("/documents/d1/explanations") << 75;
        QTest::newRow("folder creation")
            << QStringLiteral("request") << QByteArray("POST") << QStringLiteral("/folders") << 30;
        QTest::newRow("explanations read") << QStringLiteral("request") << QByteArray("GET")
                                           << QStringLiteral("/documents/d1/explanations") << 30;
        QTest::newRow("bytes") << QStringLiteral("bytes") << QByteArray("GET")
                               << QStringLiteral("/documents/d1/file") << 60;
        QTest::newRow("upload") << QStringLiteral("upload") << QByteArray("POST")
                                << QStringLiteral("/documents") << 180;
    }
    void timeOuts()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, seconds);
        Fault held;
        // An hour, against a longest limit of 180 seconds, so the held answer cannot arrive before
        // the time-out.
        held.delayMs = 3'600'000;
        server->scriptFault(method, path, held);

        // The coroutine reads its captures through this lambda object, so the lambda needs a name
        // and has to live until the call has finished. Invoking a temporary would leave the
        // captures dangling after the first suspension.
        auto start = [&]() -> QCoro::Task<void> {
            if (kind == QLatin1String("bytes"))
                co_await client->bytes(path, 1 << 20);
            else if (kind == QLatin1String("upload"))
                co_await client->upload(pdf(100), QStringLiteral("k"), QStringLiteral("t"));
            else {
                ApiRequestOptions options;
                options.body = json::object();
                co_await client->request(method, path, options);
            }
        };
        QCoro::Task<void> call = start();
        // Waits until the server has seen the request, so that the call is truly under way before
        // the clock is moved.
        QTRY_COMPARE(server->requests().size(), 1);
        // Stops one millisecond short of the limit, at 74.999 seconds for the 75-second row.
        // Events are then processed so that a time-out firing too early could finish the call and
        // be noticed by isReady.
        clock->advance(std::chrono::seconds(seconds) - 1ms);
        QCoreApplication::processEvents();
        QVERIFY(!call.isReady());
        clock->advance(1ms);
        QCOMPARE(failureOf([&] { await(std::move(call)); }), ApiFailure::connectionError());
        // The call must leave no timer behind on the shared clock once it has ended.
        QCOMPARE(clock->pendingTimers(), 0);
    }

    void uploadSendsOneFilePart()
    {
        server->scriptFault("POST", QStringLiteral("/documents"), answer(201, R"({"id":"d1"})"));
        client->adoptSessionToken(QStringLiteral("tok-adopted"));
        // Quotes and a non-ASCII letter in one name: the quotes must arrive as %22, while the
        // letter stays as its two UTF-8 bytes.
        const CapturedFile file = pdf(5000, QStringLiteral("Miete \"März\".pdf"));
        const json answered =
            await(client->upload(file, QStringLiteral("idem-1"), QStringLiteral("tok-given")));
        QCOMPARE(dumped(answered), dumped(json({{"id", "d1"}})));

        const RecordedRequest request = onlyRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.rawPath, QByteArray("/api/documents"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-given"));
        QCOMPARE(request.header("Idempotency-Key"), QByteArray("idem-1"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QVERIFY(request.header("Content-Type").startsWith("multipart/form-data"));
        const QList<stand_in::MultipartField> fields = stand_in::multipartFields(request);
        QCOMPARE(fields.size(), 1);
        QCOMPARE(fields[0].name, QByteArray("file"));
        // The quotes of the name are escaped so that they cannot end the header's quoted string.
        QCOMPARE(fields[0].fileName, std::optional<QByteArray>("Miete %22M\xc3\xa4rz%22.pdf"));
        QCOMPARE(fields[0].contentType, QByteArray("application/pdf"));
        QCOMPARE(fields[0].body, file.bytes());
    }

    // Unlike request(), which uses the adopted token when none is given, an upload with nullopt
    // goes out without an Authorization header even though a token has been adopted.
    void uploadUsesOnlyTheGivenToken()
    {
        server->scriptFault("POST", QStringLiteral("/documents"), answer(201, R"({"id":"d1"})"));
        client->adoptSessionToken(QStringLiteral("tok-adopted"));
        await(client->upload(pdf(10), QStringLiteral("idem-1"), std::nullopt));
        QVERIFY(onlyRequest().header("Authorization").isEmpty());
    }

    void uploadSizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("sent");
        // The limit is inclusive: 15 * 1024 * 1024 = 15,728,640 bytes still go out, and one more
        // is refused.
        QTest::newRow("exactly the limit") << qint64(15'728'640) << true;
        QTest::newRow("one byte more") << qint64(15'728'641) << false;
    }
    void uploadSizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, sent);
        server->scriptFault("POST", QStringLiteral("/documents"), answer(201, R"({"id":"d1"})"));
        const CapturedFile file = pdf(size);
        if (sent) {
            await(client->upload(file, QStringLiteral("k"), QStringLiteral("t")));
            QCOMPARE(stand_in::multipartFields(onlyRequest()).value(0).body.size(), size);
        } else {
            // The refusal is made by the client itself, hence status 0 and no recorded request.
            // The scripted 201 stays unused and disappears with the server in cleanup.
            QCOMPARE(failureOf(
                         [&] { await(client->upload(file, QStringLiteral("k"), QStringLiteral("t"))); }),
                     ApiFailure(QStringLiteral("file_too_large"), 0));
            QCOMPARE(server->requests().size(), 0);
        }
    }

    void malformedHeaderValuesAreNotSent_data()
    {
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("key");
        // Each row spoils one of the three values that end up in a header line and keeps the other
        // two valid, so a failure points to the value concerned. A line break would otherwise let
        // the rest of the value stand as a header of its own. The trailing newline has its own row
        // because $ in a regular expression also matches just before a final newline.
        QTest::newRow("MIME without subtype")
            << QStringLiteral("application") << QStringLiteral("t") << QStringLiteral("k");
        QTest::newRow("MIME with a line break")
            << QStringLiteral("application/pdf\r\nX-Evil: 1") << QStringLiteral("t") << QStringLiteral("k");
        QTest::newRow("MIME with a trailing newline")
            << QStringLiteral("application/pdf\n") << QStringLiteral("t") << QStringLiteral("k");
        QTest::newRow("token with a line break")
            << QStringLiteral("application/pdf") << QStringLiteral("t\r\nX-Evil: 1") << QStringLiteral("k");
        QTest::newRow("key with a line break")
            << QStringLiteral("application/pdf") << QStringLiteral("t") << QStringLiteral("k\nX-Evil: 1");
    }
    void malformedHeaderValuesAreNotSent()
    {
        QFETCH(QString, mime);
        QFETCH(QString, token);
        QFETCH(QString, key);
        const CapturedFile file = pdf(10, QStringLiteral("a.pdf"), mime);
        QCOMPARE(failureOf([&] { await(client->upload(file, key, token)); }), ApiFailure::connectionError());
        QCOMPARE(server->requests().size(), 0);
    }

    // The check on MIME types must not be so strict that it rejects parameters: the semicolon, the
    // space and the quoted charset have to arrive unchanged.
    void parametrisedMimeTypesAreSent()
    {
        server->scriptFault("POST", QStringLiteral("/documents"), answer(201, R"({"id":"d1"})"));
        const CapturedFile file =
            pdf(10, QStringLiteral("a.txt"), QStringLiteral("text/plain; charset=\"utf-8\""));
        await(client->upload(file, QStringLiteral("k"), QStringLiteral("t")));
        QCOMPARE(stand_in::multipartFields(onlyRequest()).value(0).contentType,
                 QByteArray("text/plain; charset=\"utf-8\""));
    }

    // dispose() has two effects, tested in turn: a call already waiting ends with connectionError,
    // and a later call fails the same way without reaching the server. The client object itself
    // remains and may still be called.
    void disposeAbortsAndRefuses()
    {
        Fault held;
        held.delayMs = 3'600'000;
        server->scriptFault("GET", QStringLiteral("/me"), held);
        auto start = [this]() -> QCoro::Task<void> {
            co_await client->request("GET", QStringLiteral("/me"));
        };
        QCoro::Task<void> inFlight = start();
        // Disposing before the request has arrived would not test the abort of a running call, so
        // the test waits for it first.
        QTRY_COMPARE(server->requests().size(), 1);
        client->dispose();
        QCOMPARE(failureOf([&] { await(std::move(inFlight)); }), ApiFailure::connectionError());
        QCOMPARE(failureOf([&] {
                     await(client->request("GET", QStringLiteral("/capabilities"), {.anonymous = true}));
                 }),
                 ApiFailure::connectionError());
        QCOMPARE(server->requests().size(), 1);
    }
};

// Supplies a main with a QCoreApplication, which provides the event handling the network calls
// need without a display. The .moc include after it is required because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(BackendRestClientTest)
#include "tst_backend_rest_client.moc"
