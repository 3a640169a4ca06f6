#include "services/backend/supabase_backend.h"
#include "services/client_error_reporter.h"
#include "support/stand_in/signed_in_backend.h"

#include <QtTest/QTest>

using nlohmann::json;
using stand_in::Fault;
using stand_in::RecordedRequest;
using stand_in::Reply;
using stand_in::SignedInBackend;
using stand_in::await;

namespace {

// Takes the body as raw bytes, so a row gives the refusal exactly as it goes over the wire, with
// any status, 200 included.
Fault answer(int status, const QByteArray &body)
{
    return Fault::answer(Reply{status, body, {{"Content-Type", "application/json"}}});
}

// Runs the operation named by the row; none of them yields anything the table checks beyond
// the request and the failure.
void runOperation(SignedInBackend &s, const QString &operation)
{
    // The id of the document the test seeds; the paths and bodies in the table repeat it.
    const QString id = QStringLiteral("d1");
    if (operation == QStringLiteral("setLanguage")) {
        await(s.backend->setLanguage(QStringLiteral("fr"), std::nullopt));
    } else if (operation == QStringLiteral("deleteAccount")) {
        // Deletion needs a fresh code, so this operation sends more than one request. The row's
        // fault sits on the account-delete path alone, which lets the code request through in the
        // refused run too.
        await(s.backend->requestReauthCode(std::nullopt));
        const QString code = s.server.lastCode(QStringLiteral("anna@example.org")).value();
        await(s.backend->deleteAccount(code, std::nullopt));
    } else if (operation == QStringLiteral("reportClientError")) {
        // These values reappear, in this order, in the row's expected body: kind, frames,
        // app_version, platform, locale.
        ClientErrorReport report{QStringLiteral("uncaught"),
                                 {QStringLiteral("app/main.cpp:12")},
                                 QStringLiteral("1.4.0"),
                                 QStringLiteral("linux"),
                                 QStringLiteral("de")};
        await(s.backend->reportClientError(report));
    } else if (operation == QStringLiteral("deleteDocument")) {
        await(s.backend->deleteDocument(id, std::nullopt));
    } else if (operation == QStringLiteral("originalFile")) {
        // Under a refusal await throws before the comparison. On a mismatch QCOMPARE returns from
        // this helper alone, so the test has to ask currentTestFailed() afterwards.
        QCOMPARE(await(s.backend->originalFile(id, std::nullopt)), QByteArray("the original"));
    } else if (operation == QStringLiteral("sourceFile")) {
        // The third argument switches the object fetched from ".../d1/original" to
        // ".../d1/source"; the two seeded contents differ, so a mix-up shows.
        QCOMPARE(await(s.backend->originalFile(id, std::nullopt, true)), QByteArray("the source"));
    } else if (operation == QStringLiteral("pagePreview")) {
        QCOMPARE(await(s.backend->pagePreview(id, 2)), QByteArray("page two"));
    } else if (operation == QStringLiteral("explainDocument")) {
        const json explanation = await(
            s.backend->explainDocument(id, QStringLiteral("idem-7"), QStringLiteral("de"), std::nullopt));
        QVERIFY(explanation["summary"] == json("Kurz gesagt"));
    } else if (operation == QStringLiteral("storedExplanation")) {
        // The 3 is the version asked for: it becomes version=eq.3 in the query and matches the
        // seeded row.
        const std::optional<json> stored =
            await(s.backend->storedExplanation(id, QStringLiteral("de"), std::nullopt, 3));
        QVERIFY(stored.has_value());
        QVERIFY((*stored)["summary"] == json("Gespeichert"));
    } else {
        QFAIL("unknown operation");
    }
}

} // namespace

// QTest runs the test slot once per row of its _data slot, so a row starts with its own server and
// session.
class BackendSupabaseWireTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each operation over the wire: the request it sends (method, path, query, body), and what a
    // refusal of that request becomes.
    void operationsOverTheWire_data()
    {
        // The values streamed into a row must follow this column order. A bare string literal is
        // stored as a QString, which is why the QByteArray columns need the explicit constructor.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path"); // "{user}" stands for the user's identifier
        QTest::addColumn<QString>("query"); // pairs that must be among the query's, "&"-joined
        QTest::addColumn<QByteArray>("body"); // JSON; empty: no body
        QTest::addColumn<int>("refusalStatus");
        QTest::addColumn<QByteArray>("refusalBody");
        // What the ApiFailure must carry, which can differ from the refusal on the wire: 400 there
        // becomes 404 here in the originalFile row.
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("status");

        // The body's own code "503" is not passed on; the caller sees provider_unavailable.
        QTest::newRow("setLanguage") << "setLanguage" << QByteArray("PATCH") << "/rest/v1/accounts"
                                     << "user_id=eq.{user}" << QByteArray(R"({"locale":"fr"})") << 503
                                     << QByteArray(R"({"code":"503","message":"down"})")
                                     << "provider_unavailable" << 503;
        // Here the function's error name does reach the caller, although the status is 500. The
        // expected body is an empty JSON object, so a request carrying the code in its body would
        // fail the row.
        QTest::newRow("deleteAccount")
            << "deleteAccount" << QByteArray("POST") << "/functions/v1/account-delete"
            << "" << QByteArray("{}") << 500 << QByteArray(R"({"error":"account_delete_failed"})")
            << "account_delete_failed" << 500;
        QTest::newRow("reportClientError")
            << "reportClientError" << QByteArray("POST") << "/functions/v1/client-error"
            << ""
            << QByteArray(
                   R"({"kind":"uncaught","frames":["app/main.cpp:12"],"app_version":"1.4.0","platform":"linux","locale":"de"})")
            << 502 << QByteArray(R"({"message":"bad gateway"})") << "provider_unavailable" << 502;
        QTest::newRow("deleteDocument")
            << "deleteDocument" << QByteArray("POST") << "/functions/v1/document-delete"
            << "" << QByteArray(R"({"document_id":"d1"})") << 404
            << QByteArray(R"({"error":"document_not_found"})") << "document_not_found" << 404;
        // The storage answer says 400 outside and 404 in its body; the inner one decides, and
        // not_found becomes document_not_found.
        QTest::newRow("originalFile")
            << "originalFile" << QByteArray("GET") << "/storage/v1/object/documents/{user}/d1/original"
            << "" << QByteArray() << 400
            << QByteArray(R"({"statusCode":"404","error":"not_found","message":"Object not found"})")
            << "document_not_found" << 404;
        QTest::newRow("originalFile of the source")
            << "sourceFile" << QByteArray("GET") << "/storage/v1/object/documents/{user}/d1/source"
            << "" << QByteArray() << 403 << QByteArray(R"({"statusCode":"403","error":"Unauthorized"})")
            << "unauthorized" << 403;
        QTest::newRow("pagePreview") << "pagePreview" << QByteArray("GET")
                                     << "/storage/v1/object/documents/{user}/d1/page-2.jpg"
                                     << "" << QByteArray() << 500
                                     << QByteArray(R"({"statusCode":"500","error":"internal"})")
                                     << "provider_unavailable" << 500;
        QTest::newRow("explainDocument")
            << "explainDocument" << QByteArray("POST") << "/functions/v1/explain"
            << "" << QByteArray(R"({"document_id":"d1","idempotency_key":"idem-7","locale":"de"})") << 429
            << QByteArray(R"({"message":"slow down"})") << "rate_limited" << 429;
        // A 200 whose body lacks the summary must still fail: the 502 comes from the backend, not
        // from the wire.
        QTest::newRow("explainDocument, answer without summary")
            << "explainDocument" << QByteArray("POST") << "/functions/v1/explain"
            << "" << QByteArray(R"({"document_id":"d1","idempotency_key":"idem-7","locale":"de"})") << 200
            << QByteArray(R"({"actions":[],"deadline_quotes":[]})") << "invalid_provider_response" << 502;
        QTest::newRow("storedExplanation")
            << "storedExplanation" << QByteArray("GET") << "/rest/v1/explanations"
            << "select=summary,actions,deadline_quotes&document_id=eq.d1&user_id=eq.{user}&version=eq.3&locale=eq.de&limit=1"
            << QByteArray() << 401 << QByteArray(R"({"code":"PGRST301","message":"JWT expired"})")
            << "unauthorized" << 401;
    }

    void operationsOverTheWire()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, query);
        QFETCH(QByteArray, body);
        QFETCH(int, refusalStatus);
        QFETCH(QByteArray, refusalBody);
        QFETCH(QString, code);
        QFETCH(int, status);

        SignedInBackend s;
        const std::string user = s.userId.toStdString();
        // The user's identifier exists only once the session does, so the placeholders are filled
        // in here and not in the table.
        path.replace(QStringLiteral("{user}"), s.userId);
        query.replace(QStringLiteral("{user}"), s.userId);
        s.server.table(QStringLiteral("documents"))
            .push_back(json{{"id", "d1"}, {"user_id", user}, {"title", "Brief"}, {"status", "ready"}});
        s.server.table(QStringLiteral("explanations"))
            .push_back(json{{"document_id", "d1"},
                            {"user_id", user},
                            {"version", 3},
                            {"locale", "de"},
                            {"summary", "Gespeichert"},
                            {"actions", json::array()},
                            {"deadline_quotes", json::array()}});
        // The key is relative to the bucket: "documents" plus this key gives the path ending in
        // documents/{user}/d1/original.
        s.server.putObject(QStringLiteral("documents"), s.userId + QStringLiteral("/d1/original"),
                           "the original");
        s.server.putObject(QStringLiteral("documents"), s.userId + QStringLiteral("/d1/source"),
                           "the source");
        s.server.putObject(QStringLiteral("documents"), s.userId + QStringLiteral("/d1/page-2.jpg"),
                           "page two", QStringLiteral("image/jpeg"));
        const auto ok = [](const RecordedRequest &, const QString &) {
            return Reply::json(json{{"ok", true}});
        };
        s.server.setFunction(QStringLiteral("client-error"), ok);
        s.server.setFunction(QStringLiteral("document-delete"), ok);
        s.server.setFunction(QStringLiteral("account-delete"), ok);
        // The summary differs from the stored row's "Gespeichert", so runOperation can tell a new
        // explanation from a stored one.
        s.server.setFunction(QStringLiteral("explain"), [](const RecordedRequest &, const QString &) {
            return Reply::json(json{{"summary", "Kurz gesagt"},
                                    {"actions", json::array()},
                                    {"deadline_quotes", json::array()}});
        });

        // The refusal first, while the session is still there for the successful call after it.
        s.server.scriptFault(method, path, answer(refusalStatus, refusalBody));
        // Stays false if the call returns normally, which would mean the refusal went unnoticed.
        bool refused = false;
        try {
            runOperation(s, operation);
        } catch (const ApiFailure &failure) {
            refused = true;
            QCOMPARE(failure.code(), code);
            QCOMPARE(failure.status(), status);
        }
        QVERIFY2(refused, "the refusal was taken as success");
        if (QTest::currentTestFailed())
            return;
        if (refusalStatus == 200)
            return; // the refusal was the answer's shape; the successful call is another row's

        // Forgets the refused attempt, which went to the same method and path and would make the
        // count below 2.
        s.server.clearRequests();
        runOperation(s, operation);
        if (QTest::currentTestFailed())
            return;
        const QList<RecordedRequest> sent = s.server.requestsTo(method, path);
        QCOMPARE(sent.size(), 1);
        const RecordedRequest &request = sent.first();
        QCOMPARE(request.path, path);
        // The call must carry the user's own token; the publishable key would not identify the
        // user.
        QVERIFY(!request.bearer().isEmpty());
        QVERIFY(request.bearer() != s.server.publishableKey());
        // Splitting an empty string yields one empty pair, which would be looked up and reported
        // missing. Extra pairs in the request are accepted.
        if (!query.isEmpty()) {
            for (const QString &pair : query.split(u'&')) {
                // Splits at the first "=" only: "version=eq.3" gives "version" and "eq.3".
                const QString key = pair.section(u'=', 0, 0);
                QCOMPARE(request.queryValue(key).value_or(QStringLiteral("<missing>")),
                         pair.section(u'=', 1));
            }
        }
        // Comparing parsed JSON ignores key order and spacing; the raw body is printed on a
        // mismatch.
        if (body.isEmpty())
            QVERIFY(request.body.isEmpty());
        else
            QVERIFY2(request.json() == json::parse(body.toStdString()), request.body.constData());
    }
};

QTEST_GUILESS_MAIN(BackendSupabaseWireTest)
#include "tst_backend_supabase_wire.moc"
