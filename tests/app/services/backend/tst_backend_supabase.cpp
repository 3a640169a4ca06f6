#include "support/api_failure_of.h"
#include "services/backend/supabase_backend.h"
#include "services/capture/captured_file.h"
#include "support/stand_in/await.h"
#include "support/stand_in/hosted_stand_in.h"
#include "support/stand_in/memory_session_storage.h"
#include "support/stand_in/stand_in_server.h"

#include <QRegularExpression>
#include <QTimer>
#include <QtTest/QTest>

using nlohmann::json;
using stand_in::await;
using stand_in::Fault;
using stand_in::RecordedRequest;
using stand_in::Reply;

namespace {

const QString pdfMime = QStringLiteral("application/pdf");

// Gives a file of exactly the size asked for. The header takes 9 bytes, so the default of 64 adds
// 55 bytes of filling; a size below 9 adds none and cuts the header instead.
CapturedFile pdfFile(qsizetype size = 64)
{
    QByteArray bytes("%PDF-1.4\n");
    bytes += QByteArray(std::max<qsizetype>(0, size - bytes.size()), 'x');
    return CapturedFile(bytes.left(size), QStringLiteral("Brief.pdf"), pdfMime);
}

} // namespace

// The test library runs init() and cleanup() around each test function and each of its data rows,
// so no row sees the requests or tables of another.
class BackendSupabaseTest : public QObject
{
    Q_OBJECT

private:
    // The order of these members matters: they are destroyed from the last to the first, so the
    // backend goes before the client it points to, and the client before the storage and the
    // server it was set up with.
    std::unique_ptr<stand_in::StandInServer> server;
    stand_in::MemorySessionStorage storage;
    std::unique_ptr<platform::supabase::Client> client;
    std::unique_ptr<SupabaseBackend> backend;

    // Builds the client and the backend anew over the present server and storage. Neither of those
    // is touched, which is why a second call within a test acts as a restart of the app.
    void makeBackend()
    {
        // The backend holds a plain pointer to the client, so it has to go first.
        backend.reset();
        client.reset();
        client =
            std::make_unique<platform::supabase::Client>(stand_in::standInClientOptions(*server, storage));
        await(client->auth().initialize());
        // The address set here is the one that reviewAddressGetsNoCode() asks a code for, there
        // with blanks and capitals.
        backend = std::make_unique<SupabaseBackend>(client.get(), CaptchaTokenFunction(),
                                                    SupabaseBackendSettings{QStringLiteral(
                                                                                "review@vorlind.example"),
                                                                            {},
                                                                            {},
                                                                            QStringLiteral(
                                                                                "customer-2026-11-27.1")});
        // Five milliseconds keep waits built on this step from slowing the tests.
        backend->completionRetryStep = std::chrono::milliseconds(5);
    }

    // Goes through the whole sign-in by code and leaves the backend with the new session adopted.
    // Signing in again with the same address gives a new session id for the same user.
    SignInResult signIn(const QString &email)
    {
        await(backend->requestSignInCode(email, QStringLiteral("de")));
        const QString userId = server->userIdByEmail(email).value();
        // The user's id is known once the code was requested. The account row is added for the
        // first sign-in of a test alone, so a repeated sign-in does not leave two rows for one
        // user.
        if (server->table(QStringLiteral("accounts")).empty())
            server->table(QStringLiteral("accounts"))
                .push_back(json{{"user_id", userId.toStdString()}, {"locale", "de"}});
        SignInResult result =
            await(backend->verifySignInCode(server->lastCode(email).value(), email, QStringLiteral("de")));
        // Verifying the code returns a session id, and the caller adopts it as a step of its own.
        // The tests that pass std::nullopt as the session count on this step.
        backend->adoptSession(result.sessionId);
        return result;
    }

    // The stand-in's upload functions: upload-start hands out a path and a signed token.
    void serveUploads()
    {
        server->setFunction(QStringLiteral("upload-start"), [this](const RecordedRequest &request,
                                                                   const QString &userId) {
            // The number comes from the request log, which already holds the request being
            // answered: the first start gives doc-1, the second doc-2. Tests use this to tell a
            // resumed upload from one that began again.
            const QString id = QStringLiteral("doc-%1").arg(
                server->requestsTo("POST", QStringLiteral("/functions/v1/upload-start")).size());
            // The uploadSizeLimit and uploadTakesAnExistingObjectAsStored tests build this same
            // path by hand, so a change here has to be made there too.
            const QString path = userId + QLatin1Char('/') + id + QStringLiteral("/original");
            Q_UNUSED(request);
            return Reply::json(
                json{{"document_id", id.toStdString()},
                     {"path", path.toStdString()},
                     {"token",
                      server->createSignedUploadToken(QStringLiteral("documents"), path).toStdString()}});
        });
        // Completion just says yes: it adds no row to the documents table. A test in which the
        // backend reads the document afterwards has to put the row there itself.
        server->setFunction(QStringLiteral("upload-complete"), [](const RecordedRequest &, const QString &) {
            return Reply::json(json{{"ok", true}});
        });
    }

private Q_SLOTS:
    void init()
    {
        server = std::make_unique<stand_in::StandInServer>();
        // The storage is a plain member that lives on between tests. It is emptied before
        // makeBackend(), or the new client would start with the session of the test before.
        storage = {};
        makeBackend();
    }
    void cleanup()
    {
        // Same order as in makeBackend(), with the server last. A test may have destroyed the
        // backend already; resetting an empty pointer does nothing.
        backend.reset();
        client.reset();
        server.reset();
    }

    void signInRestoreAfterRestartAndSignOut()
    {
        const SignInResult result = signIn(QStringLiteral("anna@example.org"));
        QVERIFY(QRegularExpression(QStringLiteral("^s-[0-9a-f]{24}$")).match(result.sessionId).hasMatch());
        QCOMPARE(result.user.email, QStringLiteral("anna@example.org"));
        QVERIFY(storage.value.has_value());

        makeBackend(); // a restart: a new client over the same session store
        const std::optional<QString> restored = await(backend->restoreSession());
        QVERIFY(restored.has_value());
        // The session id is made anew on a restore, so an id kept from before the restart does not
        // fit the restored session.
        QVERIFY(*restored != result.sessionId);
        backend->adoptSession(restored);
        QCOMPARE(await(backend->readAccount(std::nullopt)).id, result.user.id);

        // Revoking has three effects, checked one by one: the backend has no session, the store is
        // empty, and the server got a single logout. The last line shows that nothing is left to
        // restore.
        await(backend->revokeSession(restored));
        QVERIFY(!backend->sessionId());
        QVERIFY(!storage.value);
        QCOMPARE(server->requestsTo("POST", QStringLiteral("/auth/v1/logout")).size(), 1);
        QCOMPARE(await(backend->restoreSession()), std::nullopt);
    }

    void callUnderAReplacedSessionSendsNothing()
    {
        const SignInResult first = signIn(QStringLiteral("b@example.org"));
        const SignInResult second = signIn(QStringLiteral("b@example.org"));
        QVERIFY(first.sessionId != second.sessionId);
        // Counted after both sign-ins, so that their own requests do not hide one sent by the
        // calls below.
        const qsizetype before = server->requests().size();
        QCOMPARE(failureOf([&] { await(backend->readDocument(QStringLiteral("d1"), first.sessionId)); }),
                 ApiFailure::unauthorized(401));
        // This id has the right form, "s-" and 24 hex digits, but belongs to no sign-in. It fails
        // the same way as the replaced one, so the form alone does not let a call through.
        QCOMPARE(failureOf(
                     [&] { await(backend->categoryCounts(QStringLiteral("s-000000000000000000000000"))); }),
                 ApiFailure::unauthorized(401));
        QCOMPARE(server->requests().size(), before);
    }

    void sessionReplacedWhileWaitingFailsTheOlderCall()
    {
        const SignInResult first = signIn(QStringLiteral("c@example.org"));
        server->setFunction(QStringLiteral("search"), [](const RecordedRequest &, const QString &) {
            return Reply::json(json{{"documents", json::array()}});
        });
        // The search answer is held back for 300 ms, which leaves time for the second sign-in to
        // finish while the first call still waits.
        server->scriptFault("POST", QStringLiteral("/functions/v1/search"), Fault{std::nullopt, 300, false});
        std::optional<ApiFailure> failure;
        // The closure outlives the coroutine that refers to its captures.
        auto listing = [&]() -> QCoro::Task<void> {
            try {
                co_await backend->listDocuments(DocumentQuery{}, first.sessionId);
            } catch (const ApiFailure &f) {
                failure = f;
            }
        };
        // The coroutine runs at once up to its first wait, so the search is under way before the
        // next line signs in again. That sign-in turns the event loop, and the pending call goes
        // on within it.
        auto pending = listing();
        signIn(QStringLiteral("c@example.org"));
        await(std::move(pending));
        // Compared as an optional, so a call that ended without a failure does not pass either.
        QCOMPARE(failure, std::optional<ApiFailure>(ApiFailure::unauthorized(401)));
    }

    // The client's auth user changes to another account while an answer is on its way, the
    // backend's session staying the same: the answer belongs to the first user and is refused.
    void anotherAuthUserWhileWaitingFailsTheCall_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::newRow("account read") << "readAccount"
                                      << "/rest/v1/accounts";
        QTest::newRow("language") << "setLanguage"
                                  << "/rest/v1/accounts";
        QTest::newRow("folders") << "listFolders"
                                 << "/rest/v1/folders";
    }

    void anotherAuthUserWhileWaitingFailsTheCall()
    {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        const SignInResult first = signIn(QStringLiteral("erste@example.org"));
        const QString other = QStringLiteral("zweite@example.org");
        // The second account's code is fetched ahead, while the first user is signed in, so that
        // the switch itself needs just one call, made while the answer is held.
        await(backend->requestSignInCode(other, QStringLiteral("de")));
        const QString otherCode = server->lastCode(other).value();

        // Kept outside the hook, because the switch goes on after the hook has returned and is
        // awaited further down.
        std::optional<QCoro::Task<void>> switching;
        Fault held;
        held.hold = [&](std::function<void()> send) {
            // The lambda captures nothing and takes all it needs as parameters. The closure is a
            // temporary that is gone after this statement, while parameters live in the
            // coroutine's frame; captures would dangle after the first co_await.
            switching.emplace([](platform::supabase::Client *c, QString email, QString code,
                                 std::function<void()> answer) -> QCoro::Task<void> {
                co_await c->auth().verifyOtp(email, code);
                // The held answer leaves after the other user is signed in, which fixes the order
                // without any timing.
                answer();
            }(client.get(), other, otherCode, std::move(send)));
        };
        // Changing the language writes to the accounts table, so its fault has to wait for a
        // PATCH; the two other operations read.
        server->scriptFault(operation == "setLanguage" ? "PATCH" : "GET", path, held);
        const ApiFailure failure = failureOf([&] {
            if (operation == "readAccount")
                await(backend->readAccount(first.sessionId));
            else if (operation == "setLanguage")
                await(backend->setLanguage(QStringLiteral("en"), first.sessionId));
            else
                await(backend->listFolders(first.sessionId));
        });
        // Shows that the fault was met at all. Without this a call that failed for some other
        // reason, before its request, could look like a success of the test.
        QVERIFY(switching.has_value());
        await(std::move(*switching));
        // These two lines pin down the case: the client's user has changed and the backend's
        // session id has not. A check of the session id alone would therefore have let the answer
        // through.
        QCOMPARE(client->auth().currentUser()->email, std::optional<QString>(other));
        QCOMPARE(backend->sessionId(), std::optional<QString>(first.sessionId));
        QCOMPARE(failure, ApiFailure::unauthorized(401));
    }

    // The backend destroyed while a call waits for the server, also when the server then refuses
    // it: the call ends as work whose owner went, not as a failure (an unauthorized one would sign
    // the user out).
    void aBackendGoneWhileWaitingEndsTheCallQuietly_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("refused");
        QTest::newRow("document") << "readDocument" << QByteArray("GET") << "/rest/v1/documents" << false;
        QTest::newRow("folders") << "listFolders" << QByteArray("GET") << "/rest/v1/folders" << false;
        QTest::newRow("folders refused") << "listFolders" << QByteArray("GET") << "/rest/v1/folders" << true;
        QTest::newRow("folder saved") << "saveFolder" << QByteArray("POST") << "/rest/v1/folders" << false;
        QTest::newRow("upload begun")
            << "uploadDocument" << QByteArray("POST") << "/functions/v1/upload-start" << false;
        QTest::newRow("upload's file refused")
            << "uploadDocument" << QByteArray("PUT") << "/storage/v1/object/upload/sign/" << true;
    }
    void aBackendGoneWhileWaitingEndsTheCallQuietly()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(bool, refused);
        const SignInResult session = signIn(QStringLiteral("weg@example.org"));
        // Set up for all rows, though just the upload rows call these functions.
        serveUploads();
        Fault held;
        if (refused)
            held.reply =
                Reply::json(400, json{{"statusCode", "403"}, {"error", "x"}, {"message", "refused"}});
        // The backend is destroyed while the server holds the request, and the answer goes out
        // afterwards. The waiting call thus resumes with its owner already gone, whether the
        // answer is the normal one or the refusal.
        held.hold = [&](std::function<void()> send) {
            backend.reset();
            send();
        };
        // For the refused upload this is the beginning of the path; the document's own path
        // follows it in the request.
        server->scriptFault(method.constData(), path, held);
        bool ownerGone = false;
        std::optional<ApiFailure> failure;
        try {
            if (operation == "readDocument")
                await(backend->readDocument(QStringLiteral("d1"), session.sessionId));
            else if (operation == "listFolders")
                await(backend->listFolders(session.sessionId));
            else if (operation == "saveFolder")
                await(backend->saveFolder(std::nullopt, std::nullopt, QStringLiteral("Steuern"),
                                          session.sessionId));
            else
                await(backend->uploadDocument(pdfFile(), QStringLiteral("draft-1"), session.sessionId));
        } catch (const OwnerGone &) {
            ownerGone = true;
        } catch (const ApiFailure &caught) {
            failure = caught;
        }
        // An empty pointer here proves that the hook ran, so the request did reach the server.
        QVERIFY(!backend);
        // If the call ended with a failure, its code is printed, which tells a wrongly reported
        // refusal from a call that simply returned.
        QVERIFY2(ownerGone, failure ? qPrintable(failure->code()) : "ended otherwise");
    }

    void searchCutsTheQuery_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("sentCodePoints"); // -1: no "q"
        // This sign lies outside the basic plane: one code point, but two QChars. Rows built from
        // it tell a cut by code points from a cut by QChars.
        QString emoji;
        for (int i = 0; i < 200; ++i)
            emoji += QStringLiteral("\U0001F4C4");
        // 200 code points are 400 QChars. A cut at 180 QChars would leave just 90 signs, and the
        // row expects 180.
        QTest::newRow("200 emoji") << emoji << 180;
        // The first 360 QChars are 180 whole signs, exactly the limit, so nothing is cut.
        QTest::newRow("180 emoji") << emoji.left(360) << 180;
        QTest::newRow("181 letters") << QString(181, u'm') << 180;
        QTest::newRow("179 letters") << QString(179, u'm') << 179;
        QTest::newRow("short") << QStringLiteral("Miete") << 5;
        QTest::newRow("empty") << QString() << -1;
    }
    void searchCutsTheQuery()
    {
        QFETCH(QString, query);
        QFETCH(int, sentCodePoints);
        signIn(QStringLiteral("d@example.org"));
        server->setFunction(QStringLiteral("search"), [](const RecordedRequest &, const QString &) {
            // The title is a single blank, so the page is expected to show the file name in its
            // place. The "incomplete" flag has to come out as the mark on the list of documents.
            return Reply::json(
                json{{"documents", json::array({json{{"id", "x"},
                                                     {"title", " "},
                                                     {"original_name", "scan.pdf"},
                                                     {"category", "other"},
                                                     {"status", "ready"},
                                                     {"created_at", "2026-01-02T03:04:05Z"}}})},
                     {"incomplete", true},
                     {"next_cursor", "c2"}});
        });
        const DocumentPage page =
            await(backend->listDocuments(DocumentQuery{QStringLiteral("finance"), std::nullopt, std::nullopt,
                                                       query},
                                         std::nullopt));
        const json body = server->requestsTo("POST", QStringLiteral("/functions/v1/search")).last().json();
        // An empty query leaves the field out of the request altogether instead of sending an
        // empty text.
        if (sentCodePoints < 0) {
            QVERIFY(!body.contains("q"));
        } else {
            const QString sent = QString::fromStdString(body["q"].get<std::string>());
            // Counted in code points, as size() of a QString would give 360 for 180 emoji. That
            // the query starts with the sent text shows that the end was cut and nothing else
            // changed.
            QCOMPARE(sent.toUcs4().size(), sentCodePoints);
            QVERIFY(query.startsWith(sent));
        }
        QVERIFY(body["category"] == "finance");
        // The query above names no page size, so 50 is what the backend asks for by itself. It
        // names no cursor either, and none is sent.
        QVERIFY(body["limit"] == 50);
        QVERIFY(!body.contains("cursor"));
        QCOMPARE(page.documents.size(), 1);
        QCOMPARE(page.documents.first().title, QStringLiteral("scan.pdf"));
        QVERIFY(isIncompleteSearchPage(page.documents));
        QCOMPARE(page.nextCursor, std::optional<QString>(QStringLiteral("c2")));
    }

    // The search answer's rows are records: a value of the wrong type fails the page, as it
    // fails the record; a title of blanks or none is the file name; only text is a cursor.
    void searchRowsOfTheWrongShape_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("outcome"); // the failure, or the title and cursor of the page
        // The fields shared by most rows, without the braces, so that a row can add its own title
        // before closing the object.
        const QByteArray row = R"("id":"x","original_name":"scan.pdf","created_at":"2026-01-02T03:04:05Z")";
        QTest::newRow("title a list") << R"({"documents":[{)" + row
                                             + R"(,"title":["Brief"],"page_count":-5,"size_bytes":-1}],"next_cursor":"c2"})"
                                      << QStringLiteral("generic_error/200");
        QTest::newRow("title a number") << R"({"documents":[{)" + row + R"(,"title":7}]})"
                                        << QStringLiteral("generic_error/200");
        // Written out in full, because the shared fields already hold a valid file name. The blank
        // title makes the file name needed, and there the number fails the page.
        QTest::newRow("file name a number under a blank title")
            << QByteArray(R"({"documents":[{"id":"x","title":" ","original_name":7,"created_at":"2026-01-02T03:04:05Z"}]})")
            << QStringLiteral("generic_error/200");
        QTest::newRow("cursor a number") << R"({"documents":[{)" + row + R"(,"title":"Brief"}],"next_cursor":7})"
                                         << QStringLiteral("generic_error/200");
        // The list of documents is empty, so the cursor is the one thing that can fail this page.
        QTest::newRow("cursor a list") << QByteArray(R"({"documents":[],"next_cursor":["c2"]})")
                                       << QStringLiteral("generic_error/200");
        // A null is not a wrong type: for the title it means the file name, for the cursor that no
        // page follows, written as "-" in the outcome.
        QTest::newRow("title null") << R"({"documents":[{)" + row + R"(,"title":null}],"next_cursor":null})"
                                    << QStringLiteral("scan.pdf|-");
        QTest::newRow("no title") << R"({"documents":[{)" + row + R"(}],"next_cursor":"c2"})"
                                  << QStringLiteral("scan.pdf|c2");
        QTest::newRow("title trimmed") << R"({"documents":[{)" + row + R"(,"title":" Brief "}]})"
                                       << QStringLiteral("Brief|-");
    }
    void searchRowsOfTheWrongShape()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, outcome);
        signIn(QStringLiteral("d@example.org"));
        server->setFunction(QStringLiteral("search"), [answer](const RecordedRequest &, const QString &) {
            return Reply{200, answer, {{"Content-Type", "application/json"}}};
        });
        DocumentPage page;
        const ApiFailure failure =
            failureOf([&] { page = await(backend->listDocuments(DocumentQuery{}, std::nullopt)); });
        // A slash marks a row that expects a failure, written as code and status, such as
        // generic_error/200. The 200 is the status of the answer, which arrived well and had the
        // wrong content. Pages are written with a bar, as in scan.pdf|c2.
        if (outcome.contains(u'/')) {
            QCOMPARE(QStringLiteral("%1/%2").arg(failure.code()).arg(failure.status()), outcome);
            return;
        }
        // This pair is what failureOf() gives when nothing was thrown. Checked before the page, so
        // a failed row is reported by its failure and not by an empty list.
        QCOMPARE(failure, ApiFailure(QStringLiteral("no failure"), -1));
        QCOMPARE(page.documents.size(), 1);
        QCOMPARE(page.documents.first().title + u'|' + page.nextCursor.value_or(QStringLiteral("-")), outcome);
    }

    void updateGuardsTheVersion()
    {
        const SignInResult session = signIn(QStringLiteral("e@example.org"));
        server->table(QStringLiteral("documents"))
            .push_back(json{{"id", "d1"},
                            {"user_id", session.user.id.toStdString()},
                            {"title", "Alt"},
                            {"category", "other"},
                            {"status", "ready"},
                            {"created_at", "2026-01-02T03:04:05Z"},
                            {"version", 3},
                            {"folder_id", "f1"}});

        // The stored row has version 3, and this update claims to have seen version 2. It must
        // fail with a conflict and leave the title "Alt" in the table.
        DocumentUpdate stale;
        stale.title = QStringLiteral("Neu");
        stale.version = 2;
        QCOMPARE(failureOf(
                     [&] { await(backend->updateDocument(QStringLiteral("d1"), stale, std::nullopt)); }),
                 ApiFailure(QStringLiteral("conflict"), 409));
        QVERIFY(server->table(QStringLiteral("documents"))[0]["title"] == "Alt");

        DocumentUpdate current = stale;
        current.version = 3;
        const OvraDocument updated =
            await(backend->updateDocument(QStringLiteral("d1"), current, std::nullopt));
        QCOMPARE(updated.title, QStringLiteral("Neu"));
        // The accepted change raised the version from 3 to 4, so the next update has to name 4.
        QCOMPARE(updated.version, 4);

        DocumentUpdate outOfFolder;
        // The flag is set and no folder is given, which means taking the document out of its
        // folder. The request must hold an explicit null and nothing more; a missing field would
        // leave the folder as it is.
        outOfFolder.changeFolder = true;
        outOfFolder.version = 4;
        await(backend->updateDocument(QStringLiteral("d1"), outOfFolder, std::nullopt));
        QVERIFY(server->requests().last().json() == json({{"folder_id", nullptr}}));

        // No row has this id, and the answer has to be told apart from a conflict: the document is
        // gone, not changed by someone else.
        QCOMPARE(failureOf(
                     [&] { await(backend->updateDocument(QStringLiteral("gone"), current, std::nullopt)); }),
                 ApiFailure(QStringLiteral("document_not_found"), 404));
    }

    void uploadResumesAfterANetworkFailure()
    {
        signIn(QStringLiteral("f@example.org"));
        serveUploads();
        // The connection is dropped four times: the first try and the three repeats use up the
        // fault, so the first upload fails as a whole and the PUT of the second goes through.
        server->scriptFault("PUT", QStringLiteral("/storage/v1/object/upload/sign/"),
                            Fault{std::nullopt, 0, true},
                            4); // the network stack itself resends up to three times
        const ApiFailure dropped = failureOf(
            [&] { await(backend->uploadDocument(pdfFile(), QStringLiteral("draft-1"), std::nullopt)); });
        QVERIFY2(dropped == ApiFailure::connectionError(),
                 qPrintable(dropped.code() + QString::number(dropped.status())));
        const OvraDocument document =
            await(backend->uploadDocument(pdfFile(), QStringLiteral("draft-1"), std::nullopt));
        // Both calls use the key draft-1. The second takes up the upload that the first had
        // started, so there is one start, one document id and the same path for the first and the
        // last PUT.
        QCOMPARE(server->requestsTo("POST", QStringLiteral("/functions/v1/upload-start")).size(), 1);
        QCOMPARE(document.id, QStringLiteral("doc-1"));
        QCOMPARE(document.status, QStringLiteral("processing"));
        const auto puts = server->requestsTo("PUT", QStringLiteral("/storage/v1/object/upload/sign/"));
        QCOMPARE(puts.first().path, puts.last().path);
        QCOMPARE(server->requestsTo("POST", QStringLiteral("/functions/v1/upload-complete")).size(), 1);
    }

    void uploadStartsOverAfterExpiry()
    {
        signIn(QStringLiteral("g@example.org"));
        serveUploads();
        // The answer is scripted for one completion. The expired upload must not be taken up
        // again: the second call with the same key gets a new start and so doc-2, and its
        // completion succeeds.
        server->scriptFault("POST", QStringLiteral("/functions/v1/upload-complete"),
                            Fault{Reply::json(410, json{{"error", "upload_expired"}}), 0, false});
        QCOMPARE(failureOf([&] {
                     await(backend->uploadDocument(pdfFile(), QStringLiteral("draft-2"), std::nullopt));
                 }),
                 ApiFailure(QStringLiteral("upload_expired"), 410));
        const OvraDocument document =
            await(backend->uploadDocument(pdfFile(), QStringLiteral("draft-2"), std::nullopt));
        QCOMPARE(server->requestsTo("POST", QStringLiteral("/functions/v1/upload-start")).size(), 2);
        QCOMPARE(document.id, QStringLiteral("doc-2"));
    }

    // The session ends while the server completes the upload (or while its status is read after
    // a repeated completion): the upload does not report success to a session that is gone.
    void uploadFailsWhenTheSessionEndsMeanwhile_data()
    {
        QTest::addColumn<bool>("repeated");
        QTest::newRow("during upload-complete") << false;
        QTest::newRow("during the status read after invalid_state") << true;
    }
    void uploadFailsWhenTheSessionEndsMeanwhile()
    {
        QFETCH(bool, repeated);
        const SignInResult session = signIn(QStringLiteral("k@example.org"));
        serveUploads();
        // The repeated case needs a history: one completion fails with 503, then the second call
        // with the same key is told invalid_state and reads the document's status. The delay is
        // put on that read.
        if (repeated) {
            // A first completion whose answer was lost; the second finds the upload already done.
            server->scriptFault("POST", QStringLiteral("/functions/v1/upload-complete"),
                                Fault::answer(Reply::json(503, json{{"message", "down"}})));
            QCOMPARE(failureOf([&] {
                         await(backend->uploadDocument(pdfFile(), QStringLiteral("draft-9"), std::nullopt));
                     }),
                     ApiFailure(QStringLiteral("provider_unavailable"), 503));
            // Stands for the document that the first, seemingly failed completion left behind. Its
            // id is doc-1 because the test has had one upload-start so far, and the second call
            // resumes that upload.
            server->table(QStringLiteral("documents"))
                .push_back(json{{"id", "doc-1"},
                                {"user_id", session.user.id.toStdString()},
                                {"status", "processing"}});
            server->scriptFault("POST", QStringLiteral("/functions/v1/upload-complete"),
                                Fault::answer(Reply::json(409, json{{"error", "invalid_state"}})));
            Fault slowRead;
            slowRead.delayMs = 600;
            server->scriptFault("GET", QStringLiteral("/rest/v1/documents"), slowRead);
        } else {
            Fault slowCompletion;
            // The answer takes 600 ms and the timer below fires at 150 ms, so the session ends
            // well within the wait.
            slowCompletion.delayMs = 600;
            server->scriptFault("POST", QStringLiteral("/functions/v1/upload-complete"), slowCompletion);
        }
        const QString waitedFor = repeated ? QStringLiteral("/rest/v1/documents")
                                           : QStringLiteral("/functions/v1/upload-complete");
        // The backend is the timer's context object, so the timer does not fire once the backend
        // is destroyed. The session is captured by value, and the lambda runs while the upload
        // below is being awaited.
        QTimer::singleShot(150, backend.get(), [this, waitedFor, session] {
            // Makes sure that the slow request is really on its way before the session ends. A
            // failed check leaves just this lambda, so the revocation is then skipped.
            QVERIFY(!server->requestsTo({}, waitedFor).isEmpty());
            // The task is not awaited here. It starts with the call itself and goes on in the
            // event loop that the upload is already turning.
            backend->revokeSession(session.sessionId);
        });
        QCOMPARE(failureOf([&] {
                     await(backend->uploadDocument(pdfFile(), QStringLiteral("draft-9"), std::nullopt));
                 }),
                 ApiFailure::unauthorized(401));
    }

    void uploadTakesAnExistingObjectAsStored()
    {
        const SignInResult session = signIn(QStringLiteral("h@example.org"));
        serveUploads();
        // The object is put where the first upload-start will point, so the file's PUT meets one
        // that is already there. The upload must go on to the completion instead of failing.
        server->putObject(QStringLiteral("documents"), session.user.id + QStringLiteral("/doc-1/original"),
                          "earlier");
        const OvraDocument document =
            await(backend->uploadDocument(pdfFile(), QStringLiteral("draft-3"), std::nullopt));
        QCOMPARE(document.id, QStringLiteral("doc-1"));
        QCOMPARE(server->requestsTo("POST", QStringLiteral("/functions/v1/upload-complete")).size(), 1);
    }

    void uploadRefusesBeforeSending_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << qsizetype(0) << "empty_file";
        QTest::newRow("one byte over") << qsizetype(15'728'641) << "file_too_large";
    }
    void uploadRefusesBeforeSending()
    {
        QFETCH(qsizetype, size);
        QFETCH(QString, expected);
        signIn(QStringLiteral("i@example.org"));
        const qsizetype before = server->requests().size();
        const CapturedFile file = size == 0 ? CapturedFile(QByteArray(), QStringLiteral("a.pdf"), pdfMime)
                                            : pdfFile(size);
        // The status is 0 because the refusal comes from the backend itself, before any answer
        // from a server.
        QCOMPARE(failureOf([&] { await(backend->uploadDocument(file, QStringLiteral("k"), std::nullopt)); }),
                 ApiFailure(expected, 0));
        QCOMPARE(server->requests().size(), before);
    }

    // A draft of exactly the limit is one the draft store keeps: the upload must take it, or the
    // draft would be refused as too large for good and lost.
    void uploadSizeLimit_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("sent");
        // 15 times 1,048,576 bytes are 15,728,640. The limit itself still belongs to the allowed
        // sizes, and one byte more is refused.
        QTest::newRow("exactly 15 MiB") << qsizetype(15'728'640) << true;
        QTest::newRow("one byte more") << qsizetype(15'728'641) << false;
    }
    void uploadSizeLimit()
    {
        QFETCH(qsizetype, size);
        QFETCH(bool, sent);
        const SignInResult session = signIn(QStringLiteral("l@example.org"));
        serveUploads();
        const CapturedFile file = pdfFile(size);
        if (!sent) {
            QCOMPARE(failureOf(
                         [&] { await(backend->uploadDocument(file, QStringLiteral("k"), std::nullopt)); }),
                     ApiFailure(QStringLiteral("file_too_large"), 0));
            QVERIFY(server->requestsTo("POST", QStringLiteral("/functions/v1/upload-start")).isEmpty());
            return;
        }
        OvraDocument document;
        // Run inside failureOf() although it should succeed, so that a refusal is reported with
        // its code and status.
        QCOMPARE(failureOf([&] {
                     document = await(backend->uploadDocument(file, QStringLiteral("k"), std::nullopt));
                 }),
                 ApiFailure(QStringLiteral("no failure"), -1));
        const std::optional<QByteArray> stored =
            server->object(QStringLiteral("documents"),
                           session.user.id + QLatin1Char('/') + document.id + QStringLiteral("/original"));
        QVERIFY(stored);
        QCOMPARE(stored->size(), size);
        QCOMPARE(server->requestsTo("POST", QStringLiteral("/functions/v1/upload-complete")).size(), 1);
    }

    void countsLeaveOutZerosAndUploads()
    {
        const SignInResult session = signIn(QStringLiteral("j@example.org"));
        json &rows = server->table(QStringLiteral("documents"));
        // Rows 1 and 2 count, as ready and processing documents of this user. Row 3 is still
        // uploading and row 4 belongs to someone else, so the total is 2 and finance the sole
        // category; health is left out rather than listed with 0.
        const std::string user = session.user.id.toStdString();
        rows.push_back(json{{"id", "1"}, {"user_id", user}, {"category", "finance"}, {"status", "ready"}});
        rows.push_back(
            json{{"id", "2"}, {"user_id", user}, {"category", "finance"}, {"status", "processing"}});
        rows.push_back(json{{"id", "3"}, {"user_id", user}, {"category", "health"}, {"status", "uploading"}});
        rows.push_back(
            json{{"id", "4"}, {"user_id", "someone-else"}, {"category", "work"}, {"status", "ready"}});
        const CategoryCounts counts = await(backend->categoryCounts(std::nullopt));
        QCOMPARE(counts.total, 2);
        QCOMPARE(counts.byCategory, (QMap<QString, qint64>{{QStringLiteral("finance"), 2}}));
    }

    void passwordOperationsAreRefusedWithoutARequest()
    {
        // The test does not sign in, so the log starts empty and has to stay empty through all
        // three calls. The status of 0 again means that no server was asked.
        const ApiFailure refused = ApiFailure::registrationUnavailable(0);
        QCOMPARE(failureOf([&] { await(backend->login(QStringLiteral("a@b.c"), QStringLiteral("pw"))); }),
                 refused);
        QCOMPARE(failureOf([&] {
                     await(backend->requestEmailCode(QStringLiteral("a@b.c"), QStringLiteral("de"),
                                                     EmailCodePurpose{}));
                 }),
                 refused);
        QCOMPARE(failureOf([&] { await(backend->resetPassword({}, {}, {}, {})); }), refused);
        QVERIFY(server->requests().isEmpty());
    }

    void reviewAddressGetsNoCode()
    {
        // Blanks around the address and its capitals must not matter. The call ends without a
        // failure, so the caller cannot tell from it that no code was requested.
        await(backend->requestSignInCode(QStringLiteral("  Review@Vorlind.example "), QStringLiteral("de")));
        QVERIFY(server->requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(BackendSupabaseTest)
#include "tst_backend_supabase.moc"
