#include "support/api_failure_of.h"
#include "support/zip_reader.h"
#include "services/backend/supabase_backend.h"
#include "services/backend/supabase_export.h"
#include "support/stand_in/await.h"
#include "support/stand_in/hosted_stand_in.h"
#include "support/stand_in/memory_session_storage.h"
#include "support/stand_in/stand_in_server.h"

#include <QTimer>
#include <QtTest/QTest>

#include <zip.h>

using nlohmann::json;
using stand_in::await;
using stand_in::Fault;
using stand_in::Reply;

namespace {

QStringList namesOf(const QList<ZipEntryRead> &entries)
{
    QStringList names;
    for (const ZipEntryRead &entry : entries)
        names.append(entry.name);
    return names;
}

// A missing entry gives empty bytes just like an empty one, so compare with text that is not
// empty.
QByteArray entryBytes(const QList<ZipEntryRead> &entries, const QString &name)
{
    for (const ZipEntryRead &entry : entries) {
        if (entry.name == name)
            return entry.bytes;
    }
    return {};
}

// ordered_json keeps the keys in the order of the file, which the tests compare. A missing entry
// makes parse throw, since empty text is not JSON.
nlohmann::ordered_json entryJson(const QList<ZipEntryRead> &entries, const QString &name)
{
    return nlohmann::ordered_json::parse(entryBytes(entries, name).toStdString());
}

std::vector<std::string> keysOf(const nlohmann::ordered_json &object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// Takes parts until the stream ends, or leaves after stopAfter of them; the default of -1 matches
// no size, so it means all. Leaving the loop destroys the stream while it waits after a part, and
// its remaining work is not run. The export is asked for only when this coroutine runs, so backend
// must be alive then.
QCoro::Task<QList<ExportPart>> collectParts(SupabaseBackend *backend, int stopAfter = -1)
{
    QList<ExportPart> parts;
    QCoro::AsyncGenerator<ExportPart> stream = backend->exportAccountParts();
    auto it = co_await stream.begin();
    while (it != stream.end()) {
        parts.append(*it);
        if (parts.size() == stopAfter)
            break; // the listener cancels
        co_await ++it;
    }
    co_return parts;
}

// Listens to stream to its end: the number of parts.
QCoro::Task<int> partsOf(QCoro::AsyncGenerator<ExportPart> stream)
{
    // The stream is passed by value and so belongs to this coroutine. No backend is needed here,
    // which lets a test destroy it first.
    int parts = 0;
    auto it = co_await stream.begin();
    while (it != stream.end()) {
        ++parts;
        co_await ++it;
    }
    co_return parts;
}

// The pointer leads into metadata and is valid only as long as that object lives. It is null for
// an unknown identifier, so callers ask for seeded ones.
const nlohmann::ordered_json *documentById(const nlohmann::ordered_json &metadata, const std::string &id)
{
    for (const auto &row : metadata["documents"]) {
        if (row["id"] == id)
            return &row;
    }
    return nullptr;
}

} // namespace

class BackendExportSupabaseTest : public QObject
{
    Q_OBJECT

private:
    // The client talks to the server and the backend uses the client, so they are built in this
    // order and cleanup takes them down in reverse.
    std::unique_ptr<stand_in::StandInServer> server;
    // Lives on from test to test, unlike the pointers around it, so init empties it before a
    // client is built on it; otherwise it would still hold what the last test stored.
    stand_in::MemorySessionStorage storage;
    std::unique_ptr<platform::supabase::Client> client;
    std::unique_ptr<SupabaseBackend> backend;
    QString userId;
    QString sessionId;

    // The request comes first because the user and the code are looked up on the server
    // afterwards, and value() throws when either is absent. Verifying yields a session id, and
    // adoptSession makes that session the one the exports run in.
    void signIn(const QString &email)
    {
        await(backend->requestSignInCode(email, QStringLiteral("de")));
        userId = server->userIdByEmail(email).value();
        server->table(QStringLiteral("accounts"))
            .push_back(json{{"user_id", userId.toStdString()}, {"locale", "de"}});
        const SignInResult result =
            await(backend->verifySignInCode(server->lastCode(email).value(), email, QStringLiteral("de")));
        sessionId = result.sessionId;
        backend->adoptSession(result.sessionId);
    }

    // Takes the row by value, as it adds the owner before storing it.
    void addDocument(json row)
    {
        row["user_id"] = userId.toStdString();
        server->table(QStringLiteral("documents")).push_back(row);
    }

    void putFile(const QString &documentId, const QString &name, const QByteArray &bytes)
    {
        server->putObject(QStringLiteral("documents"),
                          userId + QLatin1Char('/') + documentId + QLatin1Char('/') + name, bytes);
    }

    // Documents in the order read (descending by identifier): d6 named "a/b", d5 still
    // uploading, d4 named ".env", d3 converted, d2 and d1 both named Brief.pdf and counted at
    // 60,000,000 bytes each, d0 without its file.
    void seedAccount()
    {
        const std::string uid = userId.toStdString();
        // 250 folders do not fit into one page of 200, so the export has to ask twice. The number
        // in the identifier is padded to three digits, as in f007, so that text order is number
        // order.
        for (int i = 0; i < 250; ++i)
            server->table(QStringLiteral("folders"))
                .push_back(json{{"id", QStringLiteral("f%1").arg(i, 3, 10, QLatin1Char('0')).toStdString()},
                                {"name", QStringLiteral("Ordner %1").arg(i).toStdString()},
                                {"auto_category", nullptr},
                                {"created_at", "2026-01-01T00:00:00Z"},
                                {"user_id", uid}});
        auto document = [](const char *id, const char *status, json originalName, qint64 size) {
            return json{{"id", id},
                        {"title", "Titel"},
                        {"category", "other"},
                        {"status", status},
                        {"created_at", "2026-02-01T00:00:00Z"},
                        {"page_count", 1},
                        {"size_bytes", size},
                        {"mime_type", "application/pdf"},
                        {"folder_id", nullptr},
                        {"needs_review", false},
                        {"original_name", originalName},
                        {"version", 1},
                        {"pages_unread", 0},
                        {"original_mime", nullptr},
                        {"source_name", nullptr},
                        {"source_truncated", false},
                        {"read_error", nullptr},
                        {"text", "Text"}};
        };
        addDocument(document("d0", "ready", "Weg.pdf", 0));
        // Only the row claims 60,000,000 bytes; the stored file has nine. The split goes by the
        // rows: d6, d4, d3 and d2 share the first part, and d1 would bring it above 120,000,000,
        // so it opens the second.
        addDocument(document("d1", "ready", "Brief.pdf", 60'000'000));
        addDocument(document("d2", "ready", "Brief.pdf", 60'000'000));
        // A converted document has two files: source holds it as it was before, and original holds
        // its PDF version. With original_name null the archive name comes from source_name.
        json converted = document("d3", "ready", nullptr, 10);
        converted["original_mime"] =
            "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
        converted["source_name"] = "Vertrag.docx";
        addDocument(converted);
        addDocument(document("d4", "ready", ".env", 1000));
        addDocument(document("d5", "uploading", "Neu.pdf", 500));
        addDocument(document("d6", "ready", "a/b", 10));
        putFile(QStringLiteral("d4"), QStringLiteral("original"), QByteArray("KEY=1"));
        putFile(QStringLiteral("d6"), QStringLiteral("original"), QByteArray("ab"));
        putFile(QStringLiteral("d1"), QStringLiteral("original"), QByteArray("%PDF-eins"));
        putFile(QStringLiteral("d2"), QStringLiteral("original"), QByteArray("%PDF-zwei"));
        putFile(QStringLiteral("d3"), QStringLiteral("source"), QByteArray("PK-docx"));
        putFile(QStringLiteral("d3"), QStringLiteral("original"), QByteArray("%PDF-vertrag"));
        // This file exists on the server, so an export that ignored the uploading status would
        // fetch it and show up in the download list.
        putFile(QStringLiteral("d5"), QStringLiteral("original"), QByteArray("never fetched"));
        server->table(QStringLiteral("explanations"))
            .push_back(json{{"document_id", "d1"},
                            {"version", 1},
                            {"locale", "de"},
                            {"summary", "Kurz"},
                            {"actions", json::array()},
                            {"deadline_quotes", json::array()},
                            {"model", "m"},
                            {"created_at", "2026-02-02T00:00:00Z"},
                            {"user_id", uid}});
        server->table(QStringLiteral("document_deadlines"))
            .push_back(json{{"id", "dl1"},
                            {"document_id", "d1"},
                            {"due_date", "2026-03-01"},
                            {"label", "Zahlen"},
                            {"kind", "payment"},
                            {"source", "manual"},
                            {"quote", nullptr},
                            {"page", nullptr},
                            {"remind", true},
                            {"done_at", nullptr},
                            {"created_at", "2026-02-03T00:00:00Z"},
                            {"user_id", uid}});
        server->putObject(QStringLiteral("avatars"), userId + QStringLiteral("/avatar.jpg"),
                          QByteArray("\xff\xd8jpeg"), QStringLiteral("image/jpeg"));
    }

    // The paths of document downloads in the order the server saw them, cut to what follows the
    // user. Split at the slashes, "/storage/v1/object/documents/USER/d6/original" has an empty
    // field 0 and the user at 5, so section 6 onward is "d6/original".
    QStringList documentDownloads() const
    {
        QStringList paths;
        for (const stand_in::RecordedRequest &request :
             server->requestsTo("GET", QStringLiteral("/storage/v1/object/documents/")))
            paths.append(request.path.section(QLatin1Char('/'), 6));
        return paths;
    }

    // Signs out, then lets a held answer go.
    QCoro::Task<void> signOutThenSend(QString session, std::function<void()> send)
    {
        // Both arguments are held by value, since the coroutine may go on after the callback that
        // started it has returned.
        co_await backend->revokeSession(session);
        send();
    }

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<stand_in::StandInServer>();
        storage = {};
        client =
            std::make_unique<platform::supabase::Client>(stand_in::standInClientOptions(*server, storage));
        await(client->auth().initialize());
        backend = std::make_unique<SupabaseBackend>(client.get(), CaptchaTokenFunction(),
                                                    SupabaseBackendSettings{});
        // Signing in comes before the seeding, because the rows and file paths carry userId.
        signIn(QStringLiteral("anna@example.org"));
        seedAccount();
        server->clearRequests();
    }

    void cleanup()
    {
        backend.reset();
        client.reset();
        server.reset();
    }

    void partedExportWritesPartsWithTheirIndex()
    {
        QCoro::AsyncGenerator<ExportPart> idle = backend->exportAccountParts();
        QVERIFY(server->requests().isEmpty()); // nothing runs until listened to

        const QList<ExportPart> parts = await(collectParts(backend.get()));
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].fileName, QStringLiteral("Vorlind-Export-Teil-1-von-2.zip"));
        QCOMPARE(parts[1].fileName, QStringLiteral("Vorlind-Export-Teil-2-von-2.zip"));
        QCOMPARE(parts[0].partCount, 2);
        QCOMPARE(parts[1].partCount, 2);

        // Tables are read whole, in pages of 200.
        const QList<stand_in::RecordedRequest> folderPages =
            server->requestsTo("GET", QStringLiteral("/rest/v1/folders"));
        // 200 folders, then 50: the short second page ends the reading without a third request.
        QCOMPARE(folderPages.size(), 2);
        QCOMPARE(folderPages[0].queryValue(QStringLiteral("offset")), QStringLiteral("0"));
        QCOMPARE(folderPages[1].queryValue(QStringLiteral("offset")), QStringLiteral("200"));
        QCOMPARE(folderPages[1].queryValue(QStringLiteral("limit")), QStringLiteral("200"));
        QCOMPARE(folderPages[1].queryValue(QStringLiteral("order")), QStringLiteral("id.desc.nullslast"));

        // The still uploading document is not fetched; the converted one's PDF version follows
        // its source.
        QCOMPARE(documentDownloads(),
                 (QStringList{QStringLiteral("d6/original"), QStringLiteral("d4/original"),
                              QStringLiteral("d3/source"), QStringLiteral("d3/original"),
                              QStringLiteral("d2/original"), QStringLiteral("d1/original"),
                              QStringLiteral("d0/original")}));

        const QList<ZipEntryRead> first = readZipArchive(parts[0].archive());
        const QList<ZipEntryRead> second = readZipArchive(parts[1].archive());
        // The photo opens the first part and teil.json closes both. Unique names run across parts:
        // d2 is read before d1, so it gets Brief.pdf and d1 becomes Brief (2).pdf although it is
        // in another archive.
        QCOMPARE(namesOf(first),
                 (QStringList{QStringLiteral("profile/avatar.jpg"), QStringLiteral("originals/a_b"),
                              QStringLiteral("originals/env"), QStringLiteral("originals/Vertrag.docx"),
                              QStringLiteral("pdf-fassungen/Vertrag.pdf"),
                              QStringLiteral("originals/Brief.pdf"), QStringLiteral("teil.json")}));
        // metadata.json is in the last part because it records where each file went, and d0's
        // missing file is known only after its download was tried.
        QCOMPARE(namesOf(second),
                 (QStringList{QStringLiteral("originals/Brief (2).pdf"), QStringLiteral("metadata.json"),
                              QStringLiteral("teil.json")}));
        for (const ZipEntryRead &entry : first + second)
            QCOMPARE(entry.method, ZIP_CM_STORE);
        QCOMPARE(entryBytes(first, QStringLiteral("pdf-fassungen/Vertrag.pdf")), QByteArray("%PDF-vertrag"));
        QCOMPARE(entryBytes(first, QStringLiteral("originals/Brief.pdf")), QByteArray("%PDF-zwei"));
        QCOMPARE(entryBytes(second, QStringLiteral("originals/Brief (2).pdf")), QByteArray("%PDF-eins"));

        // Compared as text, since the order of the keys and files counts too. The index lists the
        // entries before it, not itself.
        QCOMPARE(
            entryBytes(first, QStringLiteral("teil.json")),
            QByteArray(
                R"({"part":1,"of":2,"files":["profile/avatar.jpg","originals/a_b","originals/env","originals/Vertrag.docx","pdf-fassungen/Vertrag.pdf","originals/Brief.pdf"]})"));
        QCOMPARE(entryBytes(second, QStringLiteral("teil.json")),
                 QByteArray(R"({"part":2,"of":2,"files":["originals/Brief (2).pdf","metadata.json"]})"));

        const nlohmann::ordered_json metadata = entryJson(second, QStringLiteral("metadata.json"));
        // Checked before the lookups below: on a const object operator[] with an absent key is
        // undefined behaviour, not an exception.
        QCOMPARE(keysOf(metadata), (std::vector<std::string>{"user", "profile_photo", "export", "folders",
                                                             "documents", "explanations", "deadlines"}));
        QCOMPARE(metadata["user"].dump(),
                 R"({"id":")" + userId.toStdString() + R"(","email":"anna@example.org"})");
        QCOMPARE(metadata["profile_photo"].dump(),
                 std::string(R"({"archive_path":"profile/avatar.jpg","export_part":1})"));
        QCOMPARE(metadata["export"].dump(), std::string(R"({"parts":2})"));
        QCOMPARE(metadata["folders"].size(), size_t(250));
        QCOMPARE(metadata["explanations"].size(), size_t(1));
        QCOMPARE(metadata["deadlines"][0]["kind"].dump(), std::string(R"("payment")"));
        QCOMPARE(metadata["documents"].size(), size_t(7));
        // Rows keep the columns as selected, with the archive paths after them.
        const nlohmann::ordered_json &d3 = *documentById(metadata, "d3");
        QCOMPARE(keysOf(d3).front(), std::string("id"));
        QCOMPARE(keysOf(d3).back(), std::string("export_part"));
        // The closing brace in the pattern shows that these three fields end the row.
        QCOMPARE(d3.dump().find(
                     R"("archive_path":"originals/Vertrag.docx","archive_path_pdf":"pdf-fassungen/Vertrag.pdf","export_part":1})")
                     != std::string::npos,
                 true);
        QCOMPARE(documentById(metadata, "d1")->at("export_part").dump(), std::string("2"));
        QCOMPARE(documentById(metadata, "d1")->at("archive_path").dump(),
                 std::string(R"("originals/Brief (2).pdf")"));
        // d0 was asked for and not found, d5 was not asked for at all. Both rows stay in the
        // metadata with a null path, and export_part is left out as they are in no part.
        for (const char *id : {"d0", "d5"}) { // file missing; still uploading
            QVERIFY(documentById(metadata, id)->at("archive_path").is_null());
            QVERIFY(!documentById(metadata, id)->contains("export_part"));
        }
    }

    void singleArchiveHoldsEverything()
    {
        const QByteArray archive = await(backend->exportAccount());
        const QList<ZipEntryRead> entries = readZipArchive(archive);
        // Here the photo follows the documents, where the parted form starts with it, and there is
        // no teil.json. Both Brief.pdf are in one archive with the same numbering.
        QCOMPARE(namesOf(entries),
                 (QStringList{QStringLiteral("originals/a_b"), QStringLiteral("originals/env"),
                              QStringLiteral("originals/Vertrag.docx"),
                              QStringLiteral("pdf-fassungen/Vertrag.pdf"),
                              QStringLiteral("originals/Brief.pdf"),
                              QStringLiteral("originals/Brief (2).pdf"), QStringLiteral("profile/avatar.jpg"),
                              QStringLiteral("metadata.json")}));
        for (const ZipEntryRead &entry : entries)
            QCOMPARE(entry.method, ZIP_CM_STORE);
        QCOMPARE(entryBytes(entries, QStringLiteral("profile/avatar.jpg")), QByteArray("\xff\xd8jpeg"));
        const nlohmann::ordered_json metadata = entryJson(entries, QStringLiteral("metadata.json"));
        // The parted form's export key is absent, and neither the photo nor a document names a
        // part, as there is only one archive.
        QCOMPARE(keysOf(metadata), (std::vector<std::string>{"user", "profile_photo", "folders", "documents",
                                                             "explanations", "deadlines"}));
        QCOMPARE(metadata["profile_photo"].dump(), std::string(R"({"archive_path":"profile/avatar.jpg"})"));
        for (const auto &row : metadata["documents"])
            QVERIFY(!row.contains("export_part"));
        QCOMPARE(documentById(metadata, "d1")->at("archive_path").dump(),
                 std::string(R"("originals/Brief (2).pdf")"));
        QVERIFY(documentById(metadata, "d0")->at("archive_path").is_null());
    }

    void singlePartHasNoIndex()
    {
        // Without the two large documents everything fits into one part.
        json &documents = server->table(QStringLiteral("documents"));
        // documents is a reference into the server's table, so the change reaches the export. With
        // 10 bytes a row the sum is far below the bound.
        for (json &row : documents)
            row["size_bytes"] = 10;
        const QList<ExportPart> parts = await(collectParts(backend.get()));
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts[0].fileName, QStringLiteral("Vorlind-Export.zip"));
        QCOMPARE(parts[0].partCount, 1);
        const QList<ZipEntryRead> entries = readZipArchive(parts[0].archive());
        QVERIFY(!namesOf(entries).contains(QStringLiteral("teil.json")));
        QCOMPARE(namesOf(entries).last(), QStringLiteral("metadata.json"));
        const nlohmann::ordered_json metadata = entryJson(entries, QStringLiteral("metadata.json"));
        // With a single part the numbers would say nothing, so export and export_part are dropped
        // and the metadata looks as in the single archive.
        QVERIFY(!metadata.contains("export"));
        QCOMPARE(metadata["profile_photo"].dump(), std::string(R"({"archive_path":"profile/avatar.jpg"})"));
        for (const auto &row : metadata["documents"])
            QVERIFY(!row.contains("export_part"));
    }

    // The first document read is counted above a part's bound: it fills the first part, which
    // is never left empty.
    void aFirstDocumentLargerThanAPartFillsTheFirstPart()
    {
        json &documents = server->table(QStringLiteral("documents"));
        // d6 is the first row read, as identifiers descend, and it is one byte above the bound. d4
        // must then open the second part instead of joining it.
        for (json &row : documents)
            row["size_bytes"] = row["id"] == "d6" ? account_export::partBound + 1 : 10;
        const QList<ExportPart> parts = await(collectParts(backend.get()));
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].fileName, QStringLiteral("Vorlind-Export-Teil-1-von-2.zip"));
        const QList<ZipEntryRead> first = readZipArchive(parts[0].archive());
        QCOMPARE(namesOf(first), (QStringList{QStringLiteral("profile/avatar.jpg"),
                                              QStringLiteral("originals/a_b"), QStringLiteral("teil.json")}));
        const QList<ZipEntryRead> second = readZipArchive(parts[1].archive());
        QCOMPARE(namesOf(second).first(), QStringLiteral("originals/env"));
        const nlohmann::ordered_json metadata = entryJson(second, QStringLiteral("metadata.json"));
        QCOMPARE(documentById(metadata, "d6")->at("export_part").dump(), std::string("1"));
        QCOMPARE(documentById(metadata, "d4")->at("export_part").dump(), std::string("2"));
    }

    void listenerThatStopsGetsNoFurtherPart()
    {
        // The stream works on a part only when it is asked for, so stopping after the first leaves
        // d1 and d0, the second part's documents, unfetched.
        const QList<ExportPart> parts = await(collectParts(backend.get(), 1));
        QCOMPARE(parts.size(), 1);
        QVERIFY(!documentDownloads().contains(QStringLiteral("d1/original")));
        QVERIFY(!documentDownloads().contains(QStringLiteral("d0/original")));
    }

    void storageRefusalsFailTheExport_data()
    {
        QTest::addColumn<bool>("parted");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // The code depends on the status: 500 counts as an unavailable provider, 403 as a missing
        // right, 413 as a file too large. Unlike a missing file, which only leaves a null path,
        // each of these ends the export.
        QTest::newRow("single, 500") << false << 500 << "provider_unavailable";
        QTest::newRow("parted, 500") << true << 500 << "provider_unavailable";
        QTest::newRow("parted, 403") << true << 403 << "unauthorized";
        QTest::newRow("single, 413") << false << 413 << "file_too_large";
    }

    void storageRefusalsFailTheExport()
    {
        QFETCH(bool, parted);
        QFETCH(int, status);
        QFETCH(QString, code);
        // The second document download (d3's source) is refused.
        server->scriptFault("GET",
                            QStringLiteral("/storage/v1/object/documents/") + userId + QStringLiteral("/d3/"),
                            Fault{Reply::json(400, json{{"statusCode", std::to_string(status)},
                                                        {"error", "x"},
                                                        {"message", "refused"}})});
        const ApiFailure failure = failureOf([&] {
            if (parted)
                await(collectParts(backend.get()));
            else
                await(backend->exportAccount());
        });
        QCOMPARE(failure, ApiFailure(code, status));
    }

    void signOutDuringTheExportFailsIt_data()
    {
        QTest::addColumn<bool>("parted");
        QTest::newRow("single") << false;
        QTest::newRow("parted") << true;
    }

    void signOutDuringTheExportFailsIt()
    {
        QFETCH(bool, parted);
        // The first download is answered only once the sign-out has finished.
        std::optional<QCoro::Task<void>> revoke;
        Fault held;
        held.hold = [&](std::function<void()> send) {
            // The task is kept outside the callback, which may return while the sign-out is still
            // running. The answer goes out only after revokeSession has ended, so the export
            // resumes without its session.
            revoke.emplace(signOutThenSend(sessionId, std::move(send)));
        };
        server->scriptFault("GET", QStringLiteral("/storage/v1/object/documents/"), held);
        const ApiFailure failure = failureOf([&] {
            if (parted)
                await(collectParts(backend.get()));
            else
                await(backend->exportAccount());
        });
        QCOMPARE(failure, ApiFailure::unauthorized(401));
        QVERIFY(revoke.has_value());
        // Lets the sign-out task finish before the objects it uses and the server go.
        await(std::move(*revoke));
        QCOMPARE(documentDownloads().size(), 1); // nothing fetched after the sign-out
    }

    // The backend goes before its parted export is listened to, or while a download waits: the
    // export ends as work whose owner went, not as a refused session (which would sign out).
    void aBackendGoneDuringTheExportEndsItQuietly_data()
    {
        QTest::addColumn<bool>("parted");
        QTest::addColumn<bool>("beforeListening");
        QTest::newRow("single, during a download") << false << false;
        QTest::newRow("parted, during a download") << true << false;
        QTest::newRow("parted, before it is listened to") << true << true;
    }
    void aBackendGoneDuringTheExportEndsItQuietly()
    {
        QFETCH(bool, parted);
        QFETCH(bool, beforeListening);
        Fault held;
        // Destroys the backend while the export waits for this very download, then delivers the
        // answer, so that the export resumes with its owner gone.
        held.hold = [&](std::function<void()> send) {
            backend.reset();
            send();
        };
        server->scriptFault("GET", QStringLiteral("/storage/v1/object/documents/"), held);
        bool ownerGone = false;
        std::optional<ApiFailure> failure;
        try {
            if (!parted) {
                await(backend->exportAccount());
            } else {
                // Made while the backend exists and listened to after it may have gone. partsOf
                // holds nothing but the stream, whereas collectParts would use the backend's
                // pointer.
                QCoro::AsyncGenerator<ExportPart> stream = backend->exportAccountParts();
                if (beforeListening)
                    backend.reset();
                await(partsOf(std::move(stream)));
            }
        } catch (const OwnerGone &) {
            ownerGone = true;
        } catch (const ApiFailure &caught) {
            failure = caught;
        }
        QVERIFY(!backend);
        QVERIFY2(ownerGone, failure ? qPrintable(failure->code()) : "ended otherwise");
        // The held download is the only one; with the backend gone before listening, not even that
        // is sent.
        QCOMPARE(documentDownloads().size(), beforeListening ? 0 : 1);
    }

    // The 401 comes from the backend itself, as the empty request log shows. The parted form fails
    // in the same way once it is listened to.
    void noSessionFailsBeforeAnyRequest()
    {
        backend->adoptSession(std::nullopt);
        QCOMPARE(failureOf([&] { await(backend->exportAccount()); }), ApiFailure::unauthorized(401));
        QCOMPARE(failureOf([&] { await(collectParts(backend.get())); }), ApiFailure::unauthorized(401));
        QVERIFY(server->requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(BackendExportSupabaseTest)
#include "tst_backend_export_supabase.moc"
