/*
 * Drives one document from sign-in through upload to its filed card, with the controller talking
 * over HTTPS to a local server whose functions are written here. The functions and fileOnServer()
 * work on the same documents table, which the controller sees only through its requests. The
 * controller's timers follow a clock that the test advances by hand, whereas network replies take
 * real time, so each advance is followed by a wait on the event loop.
 */
#include "services/uploads/upload_queue.h"
#include "support/stand_in/hosted_controller.h"

#include <QtTest/QTest>

#include <memory>

using nlohmann::json;
using stand_in::await;
using stand_in::RecordedRequest;
using stand_in::Reply;
using namespace std::chrono_literals;

// The application state over the real hosted-service backend and the local HTTPS stand-in:
// the controller's timers run in virtual time, the network is real.
class AppControllerIntegrationTest : public QObject
{
    Q_OBJECT

private:
    // Owns the server and the controller; the two raw pointers below only borrow from it and are
    // set anew for each test.
    std::unique_ptr<stand_in::HostedController> app;
    stand_in::StandInServer *server = nullptr;
    AppController *controller = nullptr;

    // What the server functions do on the stand-in: the library search answers the caller's
    // rows newest first; an upload makes a row that the server is still reading.
    void serveFunctions()
    {
        // Rows are appended on upload, so walking the table backwards gives the newest first. The
        // null cursor says that there is no further page.
        server->setFunction(QStringLiteral("search"), [this](const RecordedRequest &, const QString &userId) {
            json documents = json::array();
            const json &rows = server->table(QStringLiteral("documents"));
            for (auto it = rows.rbegin(); it != rows.rend(); ++it)
                if ((*it)["user_id"] == userId.toStdString())
                    documents.push_back(*it);
            return Reply::json(json{{"documents", documents}, {"next_cursor", nullptr}});
        });
        server->setFunction(QStringLiteral("upload-start"), [this](const RecordedRequest &request,
                                                                   const QString &userId) {
            // Numbered by the size of the table: the first upload becomes doc-1, and its path is
            // the user's id followed by /doc-1/original. The ids stay unique because no function
            // here removes a row.
            const QString id =
                QStringLiteral("doc-%1").arg(server->table(QStringLiteral("documents")).size() + 1);
            const QString path = userId + QLatin1Char('/') + id + QStringLiteral("/original");
            const json body = request.json();
            // The row exists before the file arrives, with the status uploading; upload-complete
            // turns it to processing, and fileOnServer() to ready.
            server->table(QStringLiteral("documents"))
                .push_back(json{{"id", id.toStdString()},
                                {"user_id", userId.toStdString()},
                                {"title", body.value("name", "")},
                                {"original_name", body.value("name", "")},
                                {"category", "other"},
                                {"status", "uploading"},
                                {"mime_type", body.value("mime", "")},
                                {"size_bytes", body.value("size", 0)},
                                {"created_at", "2026-12-10T09:00:00Z"},
                                {"version", 1}});
            // The token is made for this very path, so the object lands where the test later looks
            // for it.
            return Reply::json(
                json{{"document_id", id.toStdString()},
                     {"path", path.toStdString()},
                     {"token",
                      server->createSignedUploadToken(QStringLiteral("documents"), path).toStdString()}});
        });
        server->setFunction(QStringLiteral("upload-complete"),
                            [this](const RecordedRequest &request, const QString &) {
                                const json body = request.json();
                                for (json &row : server->table(QStringLiteral("documents")))
                                    if (row["id"] == body["document_id"])
                                        row["status"] = "processing";
                                return Reply::json(json{{"ok", true}});
                            });
    }

    // The server has read the document and filed it.
    void fileOnServer(const QString &documentId)
    {
        // Changes only the server's row, so the controller learns of it at its next poll. An id
        // that isn't in the table changes nothing.
        for (json &row : server->table(QStringLiteral("documents")))
            if (row["id"] == documentId.toStdString()) {
                row["status"] = "ready";
                row["category"] = "finance";
                row["title"] = "Stromrechnung Dezember";
                row["version"] = 2;
            }
    }

private Q_SLOTS:
    void init()
    {
        app = std::make_unique<stand_in::HostedController>();
        // serveFunctions() registers its handlers through this pointer, so it has to be set first.
        server = &app->server;
        controller = app->controller.get();
        serveFunctions();
    }

    void cleanup()
    {
        // The borrowed pointers are cleared before their owner goes, so neither is left dangling.
        controller = nullptr;
        server = nullptr;
        app.reset();
    }

    void signInImportAndFiledCard()
    {
        await(controller->initialize());
        QVERIFY(!controller->session().user());

        const QString email = QStringLiteral("ada@example.org");
        const QString userId = app->signInWithCode(email);
        QCOMPARE(controller->session().user()->id, userId);
        QVERIFY(controller->deadlinesActive());
        QVERIFY(controller->library().documents().isEmpty());

        QByteArray bytes("%PDF-1.4\n");
        bytes += QByteArray(200, 'x');
        const CapturedFile file(bytes, QStringLiteral("Rechnung.pdf"), QStringLiteral("application/pdf"));
        // The import covers the start, the transfer and the completion call, so the returned
        // document already has the status that upload-complete set.
        const std::optional<OvraDocument> sent = await(controller->uploads().import(file));
        QVERIFY(sent);
        QCOMPARE(sent->status, QStringLiteral("processing"));
        QVERIFY(controller->uploads().filedCards().tracks(sent->id));
        QVERIFY(controller->uploads().queue().isReading(sent->id));
        QVERIFY(controller->uploads().drafts().isEmpty());
        QVERIFY(server->object(QStringLiteral("documents"),
                               userId + QLatin1Char('/') + sent->id + QStringLiteral("/original")));
        QVERIFY(!controller->uploads().filedCard());

        // The first poll, two seconds on, still finds the document being read.
        // The pass is over when its next timer stands in place of the one that fired.
        const qsizetype readsBefore = server->requestsTo("GET", QStringLiteral("/rest/v1/documents")).size();
        const int timers = app->clock.pendingTimers();
        app->clock.advance(2s);
        QTRY_COMPARE_WITH_TIMEOUT(app->clock.pendingTimers(), timers, 10000);
        QVERIFY(server->requestsTo("GET", QStringLiteral("/rest/v1/documents")).size() > readsBefore);
        QVERIFY(!controller->uploads().filedCard());

        // Filed between two polls, so the card can come only from a later one.
        fileOnServer(sent->id);
        app->clock.advance(3s);
        // The three seconds are virtual and pass at once; the 10000 ms bound the real time that
        // the requests of the poll may take.
        QTRY_VERIFY_WITH_TIMEOUT(controller->uploads().filedCard().has_value(), 10000);
        const FiledCard card = *controller->uploads().filedCard();
        QCOMPARE(card.document.id, sent->id);
        QVERIFY(!card.failed);
        QCOMPARE(card.document.status, QStringLiteral("ready"));
        QCOMPARE(card.document.title, QStringLiteral("Stromrechnung Dezember"));

        // The filed document is listed and nothing is read any more.
        QTRY_VERIFY_WITH_TIMEOUT(!controller->library().documents().isEmpty()
                                     && !controller->library().loading(),
                                 10000);
        QCOMPARE(controller->library().documents().first().id, sent->id);
        QCOMPARE(controller->library().documents().first().status, QStringLiteral("ready"));
        // Both trackers have let go of the document: the queue and the filed cards each held it
        // after the import.
        QVERIFY(!controller->uploads().queue().isReading(sent->id));
        QCOMPARE(controller->uploads().filedCards().readingCount(), 0);
        QVERIFY(app->backgroundErrors.isEmpty());
    }
};

QTEST_GUILESS_MAIN(AppControllerIntegrationTest)
#include "tst_app_controller_integration.moc"
