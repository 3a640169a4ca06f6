// An upload cut off between "upload-start" and its end resumes in the next run of the program
// from the state kept beside its draft: the library holds the document once.
#include "platform/secure_store/memory_secure_store.h"
#include "services/backend/supabase_backend.h"
#include "services/drafts/draft_upload_records.h"
#include "services/drafts/platform_draft_store.h"
#include "support/letter_pdf.h"
#include "support/stand_in/hosted_stand_in.h"

#include <QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

using nlohmann::json;
using stand_in::await;
using stand_in::Fault;

namespace {

// One run of the program: its own client and backend over the session kept in storage.
struct Run
{
    Run(stand_in::StandInServer &server, stand_in::MemorySessionStorage &storage,
        std::shared_ptr<UploadStateKeeper> keeper)
    {
        client =
            std::make_unique<platform::supabase::Client>(stand_in::standInClientOptions(server, storage));
        await(client->auth().initialize());
        backend =
            std::make_unique<SupabaseBackend>(client.get(), CaptchaTokenFunction(),
                                              SupabaseBackendSettings{{}, {}, {}, stand_in::testTermsVersion});
        backend->completionRetryStep = std::chrono::milliseconds(10);
        backend->keepUploadStatesIn(std::move(keeper));
        backend->adoptSession(await(backend->restoreSession()));
    }
    // Torn down as a crash would leave it: nothing is tidied.
    ~Run()
    {
        backend.reset();
        client.reset();
    }

    std::unique_ptr<platform::supabase::Client> client;
    std::unique_ptr<SupabaseBackend> backend;
};

QCoro::Task<void> upload(SupabaseBackend *backend, CapturedFile file, QString key,
                         std::shared_ptr<bool> ended, std::shared_ptr<QString> failure = {})
{
    try {
        co_await backend->uploadDocument(std::move(file), std::move(key), std::nullopt);
    } catch (const ApiFailure &error) {
        if (failure)
            *failure = error.code();
    } catch (...) {
    }
    *ended = true;
}

// Signs email in on the run's backend with the code the stand-in mailed; gives the session.
QString signIn(SupabaseBackend &backend, stand_in::StandInServer &server, const QString &email)
{
    await(backend.requestSignInCode(email, QStringLiteral("de")));
    const QString userId = server.userIdByEmail(email).value();
    bool hasAccount = false;
    for (const json &row : server.table(QStringLiteral("accounts")))
        hasAccount = hasAccount || row.value("user_id", std::string()) == userId.toStdString();
    if (!hasAccount)
        server.table(QStringLiteral("accounts"))
            .push_back(json{{"user_id", userId.toStdString()}, {"locale", "de"}});
    const QString sessionId =
        await(backend.verifySignInCode(server.lastCode(email).value(), email, QStringLiteral("de"))).sessionId;
    backend.adoptSession(sessionId);
    return sessionId;
}

// The device's records, with the record each write replaced kept aside: a program killed while
// it wrote a record leaves the one before it on disk (the write renames a whole file into place).
class JournalledRecords final : public UploadStateKeeper
{
public:
    explicit JournalledRecords(std::shared_ptr<DraftUploadRecords> records) : records(std::move(records)) {}

    QCoro::Task<std::optional<QByteArray>> read(QString userId, QString key) override
    {
        return records->read(std::move(userId), std::move(key));
    }
    QCoro::Task<void> write(QString userId, QString key, QByteArray record) override
    {
        auto reading = records->read(userId, key);
        std::optional<QByteArray> replaced = co_await std::move(reading);
        auto writing = records->write(userId, key, record);
        co_await std::move(writing);
        before = std::move(replaced);
        ++writes;
    }
    QCoro::Task<void> remove(QString userId, QString key) override
    {
        return records->remove(std::move(userId), std::move(key));
    }

    // Puts back what the last write replaced: as if the program had been killed during it.
    void loseTheLastWrite(const QString &userId, const QString &key)
    {
        QVERIFY(writes > 0);
        if (before)
            await(records->write(userId, key, *before));
        else
            await(records->remove(userId, key));
    }

    int writes = 0;

private:
    std::shared_ptr<DraftUploadRecords> records;
    std::optional<QByteArray> before;
};

} // namespace

class BackendUploadResumeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resumesAfterARestart_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("bytesArrived");
        QTest::addColumn<int>("filesSent"); // what reaches the server of the file, in both runs
        // Where the first run stops: its request reached the server, the answer never came.
        QTest::newRow("during the upload, nothing stored")
            << QByteArray("PUT") << "/storage/v1/object/upload/sign/" << false << 2;
        // The program never learned that the file was stored: it sends it again.
        QTest::newRow("after the upload, its answer lost")
            << QByteArray("PUT") << "/storage/v1/object/upload/sign/" << true << 2;
        // It did learn it, and kept it: the file is not sent again.
        QTest::newRow("after the completion, its answer lost")
            << QByteArray("POST") << "/functions/v1/upload-complete" << true << 1;
        // The upload ended; the program died before its queue removed the draft.
        QTest::newRow("after the completion answered, the draft not yet removed")
            << QByteArray() << QString() << true << 1;
    }

    void resumesAfterARestart()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, step);
        QFETCH(bool, bytesArrived);
        QFETCH(int, filesSent);

        stand_in::StandInServer server;
        stand_in::MemorySessionStorage storage;
        setUpUploads(server);
        QTemporaryDir base;
        auto keys = std::make_shared<platform::MemorySecureStore>();
        PlatformDraftStore drafts([path = base.path()] { return path; }, keys);
        auto records = std::make_shared<DraftUploadRecords>(drafts);

        const QString email = QStringLiteral("anna@example.org");
        QString userId;
        {
            Run first(server, storage, records);
            await(first.backend->requestSignInCode(email, QStringLiteral("de")));
            userId = server.userIdByEmail(email).value();
            server.table(QStringLiteral("accounts"))
                .push_back(json{{"user_id", userId.toStdString()}, {"locale", "de"}});
            first.backend->adoptSession(await(first.backend->verifySignInCode(server.lastCode(email).value(),
                                                                              email, QStringLiteral("de")))
                                            .sessionId);
        }
        const CapturedFile file(letterPdf({QStringLiteral("Versicherung")}), QStringLiteral("police.pdf"),
                                QStringLiteral("application/pdf"));
        const LocalDraft draft = await(drafts.save(userId, file));
        if (method.isEmpty()) {
            Run first(server, storage, records);
            await(first.backend->uploadDocument(file, draft.id, std::nullopt));
            QCOMPARE(server.table(QStringLiteral("documents")).size(), std::size_t(1));
        } else {
            Run first(server, storage, records);
            Fault stop;
            if (bytesArrived)
                stop.lost = true;
            else
                stop.silent = true;
            server.scriptFault(method, step, stop);
            auto ended = std::make_shared<bool>(false);
            QCoro::Task<void> running = upload(first.backend.get(), file, draft.id, ended);
            QTRY_VERIFY_WITH_TIMEOUT(!server.requestsTo(method, step).isEmpty(), 10000);
            QVERIFY(!*ended);
        } // the program is gone mid-upload

        Run second(server, storage, records);
        const OvraDocument document = await(second.backend->uploadDocument(file, draft.id, std::nullopt));
        QCOMPARE(server.requestsTo("POST", QStringLiteral("/functions/v1/upload-start")).size(), 1);
        QCOMPARE(server.requestsTo("PUT", QStringLiteral("/storage/v1/object/upload/sign/")).size(), filesSent);
        QCOMPARE(server.table(QStringLiteral("documents")).size(), std::size_t(1));
        const json row = server.table(QStringLiteral("documents")).front();
        QCOMPARE(QString::fromStdString(row["id"].get<std::string>()), document.id);
        QCOMPARE(QString::fromStdString(row["status"].get<std::string>()), QStringLiteral("processing"));
        QCOMPARE(server.object(QStringLiteral("documents"),
                               userId + QLatin1Char('/') + document.id + QStringLiteral("/original")),
                 std::optional<QByteArray>(file.bytes()));
        // The record goes with the draft: then nothing is left to resume.
        QVERIFY(await(drafts.uploadRecord(userId, draft.id)));
        await(drafts.remove(userId, draft.id));
        QCOMPARE(await(drafts.uploadRecord(userId, draft.id)), std::optional<QByteArray>());
    }

    // The program is killed while it keeps a step on the device, just before it sends the next
    // request: that step's record is lost, what it kept before stays, and the next run goes on
    // from there. The server's work of the lost step is done again, nothing before it.
    void aKilledRecordWriteLosesOnlyItsStep_data()
    {
        QTest::addColumn<QByteArray>("method"); // of the request it was about to send
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("starts");
        QTest::addColumn<int>("filesSent");
        QTest::addColumn<int>("rows"); // documents the server holds; one is filed
        // The started upload was not kept: the next run starts another (the first stays open).
        QTest::newRow("keeping the start, before sending the file")
            << QByteArray("PUT") << "/storage/v1/object/upload/sign/" << 2 << 2 << 2;
        // What was kept before the completion includes that the file is stored.
        QTest::newRow("keeping the completion, the file stored")
            << QByteArray("POST") << "/functions/v1/upload-complete" << 1 << 1 << 1;
    }
    void aKilledRecordWriteLosesOnlyItsStep()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, step);
        QFETCH(int, starts);
        QFETCH(int, filesSent);
        QFETCH(int, rows);

        stand_in::StandInServer server;
        stand_in::MemorySessionStorage storage;
        setUpUploads(server);
        QTemporaryDir base;
        auto keys = std::make_shared<platform::MemorySecureStore>();
        PlatformDraftStore drafts([path = base.path()] { return path; }, keys);
        auto records = std::make_shared<JournalledRecords>(std::make_shared<DraftUploadRecords>(drafts));
        const QString email = QStringLiteral("anna@example.org");
        {
            Run first(server, storage, records);
            signIn(*first.backend, server, email);
        }
        const QString userId = server.userIdByEmail(email).value();
        const CapturedFile file(letterPdf({QStringLiteral("Steuer")}), QStringLiteral("steuer.pdf"),
                                QStringLiteral("application/pdf"));
        const LocalDraft draft = await(drafts.save(userId, file));
        {
            Run first(server, storage, records);
            Fault stop;
            stop.silent = true; // it never got there: the request does nothing
            server.scriptFault(method, step, stop);
            auto ended = std::make_shared<bool>(false);
            QCoro::Task<void> running = upload(first.backend.get(), file, draft.id, ended);
            QTRY_VERIFY_WITH_TIMEOUT(!server.requestsTo(method, step).isEmpty(), 10000);
            QVERIFY(!*ended);
            records->loseTheLastWrite(userId, draft.id);
        } // the program is gone

        Run second(server, storage, records);
        const OvraDocument document = await(second.backend->uploadDocument(file, draft.id, std::nullopt));
        QCOMPARE(server.requestsTo("POST", QStringLiteral("/functions/v1/upload-start")).size(), starts);
        QCOMPARE(server.requestsTo("PUT", QStringLiteral("/storage/v1/object/upload/sign/")).size(), filesSent);
        QCOMPARE(server.table(QStringLiteral("documents")).size(), std::size_t(rows));
        int filed = 0;
        for (const json &row : server.table(QStringLiteral("documents")))
            filed += row["status"] == "processing" ? 1 : 0;
        QCOMPARE(filed, 1);
        QCOMPARE(server.object(QStringLiteral("documents"),
                               userId + QLatin1Char('/') + document.id + QStringLiteral("/original")),
                 std::optional<QByteArray>(file.bytes()));
    }

    // The session ends while a step of the upload waits for its answer, so the server refuses
    // what was still under way: signed out on this device, or ended at the server alone (signed
    // out elsewhere, revoked) while the device still holds it. That says nothing of the upload:
    // the device keeps what it knew, and the same user's next send, in a new session, goes on
    // from there instead of starting over.
    void aSessionEndedMidUploadResumesInTheNext_data()
    {
        QTest::addColumn<bool>("atTheServer");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("starts");
        QTest::addColumn<int>("filesSent");
        QTest::addColumn<int>("rows");
        for (const bool atTheServer : {false, true}) {
            const char *where = atTheServer ? "at the server, " : "on the device, ";
            // The server refused the start of the ended session: there was nothing to keep.
            QTest::addRow("%sstarting", where)
                << atTheServer << QByteArray("POST") << "/functions/v1/upload-start" << 2 << 1 << 1;
            QTest::addRow("%ssending the file", where)
                << atTheServer << QByteArray("PUT") << "/storage/v1/object/upload/sign/" << 1 << 2 << 1;
            QTest::addRow("%scompleting", where)
                << atTheServer << QByteArray("POST") << "/functions/v1/upload-complete" << 1 << 1 << 1;
        }
    }
    void aSessionEndedMidUploadResumesInTheNext()
    {
        QFETCH(bool, atTheServer);
        QFETCH(QByteArray, method);
        QFETCH(QString, step);
        QFETCH(int, starts);
        QFETCH(int, filesSent);
        QFETCH(int, rows);

        stand_in::StandInServer server;
        stand_in::MemorySessionStorage storage;
        setUpUploads(server);
        QTemporaryDir base;
        auto keys = std::make_shared<platform::MemorySecureStore>();
        PlatformDraftStore drafts([path = base.path()] { return path; }, keys);
        auto records = std::make_shared<DraftUploadRecords>(drafts);
        const QString email = QStringLiteral("anna@example.org");
        Run run(server, storage, records);
        const QString firstSession = signIn(*run.backend, server, email);
        const QString userId = server.userIdByEmail(email).value();
        const CapturedFile file(letterPdf({QStringLiteral("Rente")}), QStringLiteral("rente.pdf"),
                                QStringLiteral("application/pdf"));
        const LocalDraft draft = await(drafts.save(userId, file));

        std::function<void()> answer;
        Fault held;
        held.hold = [&answer](std::function<void()> send) { answer = std::move(send); };
        server.scriptFault(method, step, held);
        auto ended = std::make_shared<bool>(false);
        auto failure = std::make_shared<QString>();
        QCoro::Task<void> running = upload(run.backend.get(), file, draft.id, ended, failure);
        QTRY_VERIFY_WITH_TIMEOUT(bool(answer), 10000);
        if (atTheServer)
            server.expireAccessTokens();
        else
            await(run.backend->revokeSession(firstSession));
        answer();
        QTRY_VERIFY_WITH_TIMEOUT(*ended, 10000);
        QCOMPARE(*failure, QStringLiteral("unauthorized"));

        signIn(*run.backend, server, email);
        const OvraDocument document = await(run.backend->uploadDocument(file, draft.id, std::nullopt));
        QCOMPARE(server.requestsTo("POST", QStringLiteral("/functions/v1/upload-start")).size(), starts);
        QCOMPARE(server.requestsTo("PUT", QStringLiteral("/storage/v1/object/upload/sign/")).size(), filesSent);
        QCOMPARE(server.table(QStringLiteral("documents")).size(), std::size_t(rows));
        int filed = 0;
        for (const json &row : server.table(QStringLiteral("documents")))
            filed += row["status"] == "processing" ? 1 : 0;
        QCOMPARE(filed, 1);
        QCOMPARE(server.object(QStringLiteral("documents"),
                               userId + QLatin1Char('/') + document.id + QStringLiteral("/original")),
                 std::optional<QByteArray>(file.bytes()));
    }

    // The server refuses the upload's own grant while the session lives on: the state is of no
    // use, and the next send starts a new upload instead of trying the refused one again.
    void anUploadRefusedInALiveSessionStartsOver()
    {
        stand_in::StandInServer server;
        stand_in::MemorySessionStorage storage;
        setUpUploads(server);
        QTemporaryDir base;
        auto keys = std::make_shared<platform::MemorySecureStore>();
        PlatformDraftStore drafts([path = base.path()] { return path; }, keys);
        auto records = std::make_shared<DraftUploadRecords>(drafts);
        Run run(server, storage, records);
        signIn(*run.backend, server, QStringLiteral("anna@example.org"));
        const QString userId = server.userIdByEmail(QStringLiteral("anna@example.org")).value();
        const CapturedFile file(letterPdf({QStringLiteral("Kita")}), QStringLiteral("kita.pdf"),
                                QStringLiteral("application/pdf"));
        const LocalDraft draft = await(drafts.save(userId, file));
        server.scriptFault("PUT", QStringLiteral("/storage/v1/object/upload/sign/"),
                           Fault::answer(stand_in::Reply::json(
                               403, json{{"statusCode", "403"}, {"error", "Unauthorized"}, {"message", "invalid signature"}})));
        auto ended = std::make_shared<bool>(false);
        auto failure = std::make_shared<QString>();
        QCoro::Task<void> running = upload(run.backend.get(), file, draft.id, ended, failure);
        QTRY_VERIFY_WITH_TIMEOUT(*ended, 10000);
        QCOMPARE(*failure, QStringLiteral("unauthorized"));
        QCOMPARE(await(drafts.uploadRecord(userId, draft.id)), std::optional<QByteArray>());

        await(run.backend->uploadDocument(file, draft.id, std::nullopt));
        QCOMPARE(server.requestsTo("POST", QStringLiteral("/functions/v1/upload-start")).size(), 2);
    }

    // A record the device cannot read, or one of another user, is no state: the upload starts over.
    void unusableRecordsStartOver()
    {
        stand_in::StandInServer server;
        stand_in::MemorySessionStorage storage;
        setUpUploads(server);
        QTemporaryDir base;
        auto keys = std::make_shared<platform::MemorySecureStore>();
        PlatformDraftStore drafts([path = base.path()] { return path; }, keys);
        auto records = std::make_shared<DraftUploadRecords>(drafts);
        const QString email = QStringLiteral("anna@example.org");
        Run run(server, storage, records);
        await(run.backend->requestSignInCode(email, QStringLiteral("de")));
        const QString userId = server.userIdByEmail(email).value();
        server.table(QStringLiteral("accounts"))
            .push_back(json{{"user_id", userId.toStdString()}, {"locale", "de"}});
        run.backend->adoptSession(
            await(run.backend->verifySignInCode(server.lastCode(email).value(), email, QStringLiteral("de")))
                .sessionId);
        const CapturedFile file(letterPdf({QStringLiteral("Miete")}), QStringLiteral("miete.pdf"),
                                QStringLiteral("application/pdf"));
        const LocalDraft draft = await(drafts.save(userId, file));
        await(drafts.saveUploadRecord(
            userId, draft.id,
            R"({"userId":"someone-else","documentId":"x","path":"p","token":"t","uploaded":true,"completeAttempted":true})"));
        const OvraDocument document = await(run.backend->uploadDocument(file, draft.id, std::nullopt));
        QCOMPARE(server.requestsTo("POST", QStringLiteral("/functions/v1/upload-start")).size(), 1);
        QCOMPARE(QString::fromStdString(
                     server.table(QStringLiteral("documents")).front()["id"].get<std::string>()),
                 document.id);
    }

private:
    // "upload-start" and "upload-complete" as the service has them: a row per start, completed once.
    static void setUpUploads(stand_in::StandInServer &server)
    {
        stand_in::StandInServer *s = &server;
        server.setFunction(QStringLiteral("upload-start"), [s](const stand_in::RecordedRequest &,
                                                               const QString &userId) {
            const QString id = QStringLiteral("doc-%1").arg(s->table(QStringLiteral("documents")).size() + 1);
            const QString path = userId + QLatin1Char('/') + id + QStringLiteral("/original");
            s->table(QStringLiteral("documents"))
                .push_back(json{{"id", id.toStdString()},
                                {"user_id", userId.toStdString()},
                                {"status", "uploading"}});
            const QString token = s->createSignedUploadToken(QStringLiteral("documents"), path);
            return stand_in::Reply::json(json{{"document_id", id.toStdString()},
                                              {"token", token.toStdString()},
                                              {"path", path.toStdString()}});
        });
        server.setFunction(QStringLiteral("upload-complete"), [s](const stand_in::RecordedRequest &request,
                                                                  const QString &) {
            const std::string id = request.json().value("document_id", std::string());
            for (json &row : s->table(QStringLiteral("documents"))) {
                if (row["id"] != id)
                    continue;
                if (row["status"] != "uploading")
                    return stand_in::Reply::json(409, json{{"error", "invalid_state"}});
                row["status"] = "processing";
                return stand_in::Reply::json(json{{"document_id", id}, {"status", "processing"}});
            }
            return stand_in::Reply::json(404, json{{"error", "document_not_found"}});
        });
    }
};

QTEST_MAIN(BackendUploadResumeTest)
#include "tst_backend_upload_resume.moc"
