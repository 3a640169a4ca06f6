// Bad requests to the development server: each gets a clear refusal and changes nothing.
#include "devserver_fixture.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTest>

using devserver_test::DevBackend;
using stand_in::await;

namespace {

struct Answer
{
    int status = 0;
    QByteArray body;
};

} // namespace

class TestDevserverBadInput : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    std::unique_ptr<DevBackend> s;
    QString userId;
    QString accessToken;
    QString documentId;
    QString othersDocument;
    QNetworkAccessManager network;

    Answer send(const QByteArray &method, const QString &path, const QByteArray &body, const QString &auth)
    {
        QNetworkRequest request(QUrl(s->server->url().toString() + path));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(s->server->caFile()));
        request.setSslConfiguration(tls);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (auth != QLatin1String("no key"))
            request.setRawHeader("apikey", s->server->publishableKey().toUtf8());
        if (auth == QLatin1String("user"))
            request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
        else if (auth == QLatin1String("key"))
            request.setRawHeader("Authorization", "Bearer " + s->server->publishableKey().toUtf8());
        else if (auth == QLatin1String("forged"))
            request.setRawHeader("Authorization", "Bearer at-00000000-0000-0000-0000-000000000000");
        QNetworkReply *reply = network.sendCustomRequest(request, method, body);
        const bool finished = QTest::qWaitFor([reply] { return reply->isFinished(); }, 20'000);
        Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
        reply->deleteLater();
        if (!finished)
            answer.status = -1;
        return answer;
    }

    QString filled(QString text) const
    {
        return text.replace(QStringLiteral("{user}"), userId)
            .replace(QStringLiteral("{doc}"), documentId)
            .replace(QStringLiteral("{others}"), othersDocument);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        s = std::make_unique<DevBackend>(dir.path());
        s->signIn(QStringLiteral("ben@example.org"));
        othersDocument =
            await(s->backend->uploadDocument(CapturedFile(letterPdf({QStringLiteral("Bens Brief")}),
                                                          QStringLiteral("b.pdf"),
                                                          QStringLiteral("application/pdf")),
                                             QStringLiteral("b"), std::nullopt))
                .id;
        userId = s->signIn(QStringLiteral("anna@example.org")).user.id;
        documentId = await(s->backend->uploadDocument(CapturedFile(letterPdf({QStringLiteral("Annas Brief")}),
                                                                   QStringLiteral("a.pdf"),
                                                                   QStringLiteral("application/pdf")),
                                                      QStringLiteral("a"), std::nullopt))
                         .id;
        QVERIFY(s->readingDone());
        accessToken = s->client->auth().currentSession()->accessToken;
        // The bound of the running server, lowered so that an oversized body is quick to send.
        s->server->server().maxBodyBytes = 1024 * 1024;
    }

    void cleanupTestCase() { s.reset(); }

    void refusedAndNothingChanged_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("auth");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("code");

        const QByteArray digest = QByteArray(64, 'a');
        QTest::newRow("malformed JSON, insert")
            << QByteArray("POST") << "/rest/v1/folders" << QByteArray("{\"name\":") << "user" << 400
            << QByteArray("PGRST102");
        QTest::newRow("malformed JSON, function")
            << QByteArray("POST") << "/functions/v1/upload-start" << QByteArray("{\"name\"") << "user" << 400
            << QByteArray("invalid_request");
        QTest::newRow("malformed JSON, procedure")
            << QByteArray("POST") << "/rest/v1/rpc/give_ai_consent" << QByteArray("[1,") << "user" << 400
            << QByteArray("PGRST102");
        QTest::newRow("malformed JSON, sign-in") << QByteArray("POST") << "/auth/v1/otp" << QByteArray("{{")
                                                 << "key" << 400 << QByteArray("email_address_invalid");
        QTest::newRow("JSON list where a row belongs")
            << QByteArray("PATCH") << "/rest/v1/documents?id=eq.{doc}" << QByteArray("[{\"title\":\"x\"}]")
            << "user" << 400 << QByteArray("PGRST102");
        QTest::newRow("folder name a number")
            << QByteArray("POST") << "/rest/v1/folders" << QByteArray("{\"user_id\":\"{user}\",\"name\":5}")
            << "user" << 400 << QByteArray("22P02");
        QTest::newRow("folder name blank")
            << QByteArray("POST") << "/rest/v1/folders"
            << QByteArray("{\"user_id\":\"{user}\",\"name\":\"  \"}") << "user" << 400 << QByteArray("22P02");
        QTest::newRow("batch with one bad row")
            << QByteArray("POST") << "/rest/v1/folders"
            << QByteArray("[{\"user_id\":\"{user}\",\"name\":\"A\"},{\"user_id\":\"{user}\",\"name\":[]}]")
            << "user" << 400 << QByteArray("22P02");
        QTest::newRow("title a number")
            << QByteArray("PATCH") << "/rest/v1/documents?id=eq.{doc}" << QByteArray("{\"title\":5}")
            << "user" << 400 << QByteArray("22P02");
        QTest::newRow("unknown category")
            << QByteArray("PATCH") << "/rest/v1/documents?id=eq.{doc}"
            << QByteArray("{\"category\":\"secret\"}") << "user" << 400 << QByteArray("22P02");
        QTest::newRow("deadline date no date")
            << QByteArray("POST") << "/rest/v1/document_deadlines"
            << QByteArray(
                   "{\"user_id\":\"{user}\",\"document_id\":\"{doc}\",\"due_date\":\"31.01.2027\","
                   "\"label\":\"x\",\"kind\":\"payment\",\"source\":\"manual\",\"quote\":\"\",\"remind\":true}")
            << "user" << 400 << QByteArray("22P02");
        QTest::newRow("status is the server's")
            << QByteArray("PATCH") << "/rest/v1/documents?id=eq.{doc}" << QByteArray("{\"status\":\"ready\"}")
            << "user" << 400 << QByteArray("PGRST204");
        QTest::newRow("owner is the server's")
            << QByteArray("PATCH") << "/rest/v1/documents?id=eq.{doc}"
            << QByteArray("{\"user_id\":\"{user}\"}") << "user" << 400 << QByteArray("PGRST204");
        QTest::newRow("unknown column")
            << QByteArray("PATCH") << "/rest/v1/documents?id=eq.{doc}" << QByteArray("{\"colour\":\"red\"}")
            << "user" << 400 << QByteArray("PGRST204");
        QTest::newRow("documents are not inserted directly")
            << QByteArray("POST") << "/rest/v1/documents"
            << QByteArray("{\"user_id\":\"{user}\",\"title\":\"x\"}") << "user" << 403 << QByteArray("42501");
        QTest::newRow("documents are not deleted directly")
            << QByteArray("DELETE") << "/rest/v1/documents?id=eq.{doc}" << QByteArray() << "user" << 403
            << QByteArray("42501");
        QTest::newRow("folder for someone else")
            << QByteArray("POST") << "/rest/v1/folders"
            << QByteArray("{\"user_id\":\"someone\",\"name\":\"X\"}") << "user" << 403 << QByteArray("42501");
        QTest::newRow("folder that does not exist")
            << QByteArray("PATCH") << "/rest/v1/documents?id=eq.{doc}"
            << QByteArray("{\"folder_id\":\"nope\"}") << "user" << 409 << QByteArray("23503");
        QTest::newRow("deadline on someone else's document")
            << QByteArray("POST") << "/rest/v1/document_deadlines"
            << QByteArray(
                   "{\"user_id\":\"{user}\",\"document_id\":\"{others}\",\"due_date\":\"2027-01-31\","
                   "\"label\":\"x\",\"kind\":\"payment\",\"source\":\"manual\",\"quote\":\"\",\"remind\":true}")
            << "user" << 403 << QByteArray("42501");
        QTest::newRow("upload size a text")
            << QByteArray("POST") << "/functions/v1/upload-start"
            << (QByteArray("{\"name\":\"a.pdf\",\"mime\":\"application/pdf\",\"size\":\"10\",\"sha256\":\"")
                + digest + "\"}")
            << "user" << 400 << QByteArray("invalid_request");
        QTest::newRow("upload too large")
            << QByteArray("POST") << "/functions/v1/upload-start"
            << (QByteArray("{\"name\":\"a.pdf\",\"mime\":\"application/pdf\",\"size\":15728641,\"sha256\":\"")
                + digest + "\"}")
            << "user" << 413 << QByteArray("file_too_large");
        QTest::newRow("upload of a program")
            << QByteArray("POST") << "/functions/v1/upload-start"
            << (QByteArray(
                    "{\"name\":\"a.exe\",\"mime\":\"application/x-msdownload\",\"size\":10,\"sha256\":\"")
                + digest + "\"}")
            << "user" << 415 << QByteArray("unsupported_file");
        QTest::newRow("search limit a text")
            << QByteArray("POST") << "/functions/v1/search" << QByteArray("{\"limit\":\"50\"}") << "user"
            << 400 << QByteArray("invalid_request");
        QTest::newRow("search cursor no number")
            << QByteArray("POST") << "/functions/v1/search" << QByteArray("{\"cursor\":\"abc\"}") << "user"
            << 400 << QByteArray("invalid_request");
        QTest::newRow("consent version a number")
            << QByteArray("POST") << "/rest/v1/rpc/give_ai_consent"
            << QByteArray("{\"p_version\":1,\"p_locale\":\"de\"}") << "user" << 400 << QByteArray("22023");
        QTest::newRow("completing someone else's upload")
            << QByteArray("POST") << "/functions/v1/upload-complete"
            << QByteArray("{\"document_id\":\"{others}\"}") << "user" << 404
            << QByteArray("document_not_found");
        QTest::newRow("deleting someone else's document")
            << QByteArray("POST") << "/functions/v1/document-delete"
            << QByteArray("{\"document_id\":\"{others}\"}") << "user" << 404
            << QByteArray("document_not_found");
        QTest::newRow("oversized body")
            << QByteArray("POST") << "/functions/v1/search" << QByteArray(1024 * 1024 + 1, ' ') << "user"
            << 413 << QByteArray("payload_too_large");
        QTest::newRow("unknown route")
            << QByteArray("GET") << "/admin" << QByteArray() << "user" << 404 << QByteArray();
        QTest::newRow("unknown function") << QByteArray("POST") << "/functions/v1/shell" << QByteArray("{}")
                                          << "user" << 404 << QByteArray("NOT_FOUND");
        QTest::newRow("unknown table") << QByteArray("GET") << "/rest/v1/secrets" << QByteArray() << "user"
                                       << 404 << QByteArray("PGRST205");
        QTest::newRow("unknown embedded table")
            << QByteArray("GET") << "/rest/v1/document_deadlines?select=id,secrets(key)" << QByteArray()
            << "user" << 400 << QByteArray("PGRST200");
        QTest::newRow("no key") << QByteArray("POST") << "/functions/v1/document-delete"
                                << QByteArray("{\"document_id\":\"{doc}\"}") << "no key" << 401
                                << QByteArray("API key");
        QTest::newRow("key but no user, function")
            << QByteArray("POST") << "/functions/v1/document-delete"
            << QByteArray("{\"document_id\":\"{doc}\"}") << "key" << 401 << QByteArray("unauthorized");
        QTest::newRow("key but no user, table")
            << QByteArray("PATCH") << "/rest/v1/accounts?user_id=eq.{user}"
            << QByteArray("{\"locale\":\"en\"}") << "key" << 401 << QByteArray("PGRST301");
        QTest::newRow("key but no user, procedure")
            << QByteArray("POST") << "/rest/v1/rpc/withdraw_ai_consent" << QByteArray("{}") << "key" << 401
            << QByteArray("PGRST301");
        QTest::newRow("forged token, table")
            << QByteArray("PATCH") << "/rest/v1/documents?id=eq.{doc}" << QByteArray("{\"title\":\"x\"}")
            << "forged" << 401 << QByteArray("PGRST301");
        QTest::newRow("forged token, function")
            << QByteArray("POST") << "/functions/v1/document-delete"
            << QByteArray("{\"document_id\":\"{doc}\"}") << "forged" << 401 << QByteArray("Invalid JWT");
        QTest::newRow("forged token, storage") << QByteArray("DELETE") << "/storage/v1/object/documents"
                                               << QByteArray("{\"prefixes\":[\"{user}/{doc}/original\"]}")
                                               << "forged" << 400 << QByteArray("\"403\"");
        QTest::newRow("forged upload token")
            << QByteArray("PUT")
            << "/storage/v1/object/upload/sign/documents/{user}/{doc}/original?token=up-x"
            << QByteArray("%PDF") << "user" << 400 << QByteArray("\"403\"");
        QTest::newRow("path out of the object folder")
            << QByteArray("PUT") << "/storage/v1/object/documents/{user}/..%2F..%2F..%2Fescape"
            << QByteArray("x") << "user" << 400 << QByteArray("InvalidKey");
        QTest::newRow("forged refresh token")
            << QByteArray("POST") << "/auth/v1/token?grant_type=refresh_token"
            << QByteArray("{\"refresh_token\":\"rt-forged\"}") << "key" << 400
            << QByteArray("refresh_token_not_found");
    }

    void refusedAndNothingChanged()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, auth);
        QFETCH(int, status);
        QFETCH(QByteArray, code);

        stand_in::StandInServer &http = s->server->server();
        // A table first named by a refused request is no change.
        auto state = [&http] {
            nlohmann::json all = http.state(http.sections());
            for (auto it = all.begin(); it != all.end();)
                it = it.value().empty() ? all.erase(it) : std::next(it);
            return all;
        };
        const nlohmann::json before = state();
        const QStringList filesBefore =
            QDir(s->server->objectDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const Answer answer = send(method, filled(path), filled(QString::fromUtf8(body)).toUtf8(), auth);
        QVERIFY2(answer.status == status, qPrintable(QStringLiteral("%1: %2")
                                                         .arg(answer.status)
                                                         .arg(QString::fromUtf8(answer.body.left(300)))));
        QVERIFY2(answer.body.contains(code), answer.body.left(300).constData());
        QVERIFY(state() == before);
        QCOMPARE(QDir(s->server->objectDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 filesBefore);
        QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/escape")));
    }

    void theServerStillAnswersAfterwards()
    {
        QCOMPARE(await(s->backend->readDocument(documentId, std::nullopt)).title,
                 QStringLiteral("Annas Brief"));
    }
};

QTEST_MAIN(TestDevserverBadInput)
#include "tst_devserver_bad_input.moc"
