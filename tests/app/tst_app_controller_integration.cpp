#include "app_controller.h"
#include "platform/secure_store/memory_secure_store.h"
#include "services/backend/supabase_backend.h"
#include "services/clock.h"
#include "services/preferences.h"
#include "services/uploads/upload_queue.h"
#include "support/stand_in/await.h"
#include "support/stand_in/hosted_stand_in.h"
#include "support/stand_in/memory_session_storage.h"
#include "support/stand_in/stand_in_server.h"

#include <QTemporaryDir>
#include <QTimeZone>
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
    std::unique_ptr<stand_in::HostedStandIn> hosted;
    stand_in::StandInServer *server = nullptr;
    QTemporaryDir folder;
    std::unique_ptr<ManualClock> clock;
    MemoryPreferences preferences;
    QList<std::exception_ptr> backgroundErrors;
    std::unique_ptr<AppController> controller;

    // What the server functions do on the stand-in: the library search answers the caller's
    // rows newest first; an upload makes a row that the server is still reading.
    void serveFunctions()
    {
        server->setFunction(QStringLiteral("search"), [this](const RecordedRequest &, const QString &userId) {
            json documents = json::array();
            const json &rows = server->table(QStringLiteral("documents"));
            for (auto it = rows.rbegin(); it != rows.rend(); ++it)
                if ((*it)["user_id"] == userId.toStdString())
                    documents.push_back(*it);
            return Reply::json(json{{"documents", documents}, {"next_cursor", nullptr}});
        });
        server->setFunction(QStringLiteral("upload-start"), [this](const RecordedRequest &request, const QString &userId) {
            const QString id = QStringLiteral("doc-%1").arg(server->table(QStringLiteral("documents")).size() + 1);
            const QString path = userId + QLatin1Char('/') + id + QStringLiteral("/original");
            const json body = request.json();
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
            return Reply::json(json{{"document_id", id.toStdString()},
                                    {"path", path.toStdString()},
                                    {"token", server->createSignedUploadToken(QStringLiteral("documents"), path).toStdString()}});
        });
        server->setFunction(QStringLiteral("upload-complete"), [this](const RecordedRequest &request, const QString &) {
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
        hosted = std::make_unique<stand_in::HostedStandIn>();
        server = &hosted->server;
        auto backend = hosted->backend;

        clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 10), QTime(9, 0), QTimeZone::utc()));
        backgroundErrors.clear();
        AppControllerDeps deps;
        deps.backend = backend;
        deps.clock = clock.get();
        deps.preferences = &preferences;
        deps.secureStore = std::make_shared<platform::MemorySecureStore>();
        deps.applicationSupportDirectory = folder.path();
        deps.systemLanguage = QStringLiteral("de_DE");
        deps.reportError = [this](std::exception_ptr error) { backgroundErrors << error; };
        controller = std::make_unique<AppController>(std::move(deps));
        serveFunctions();
    }

    void cleanup()
    {
        controller.reset();
        server = nullptr;
        hosted.reset();
    }

    void signInImportAndFiledCard()
    {
        await(controller->initialize());
        QVERIFY(!controller->user());

        const QString email = QStringLiteral("ada@example.org");
        await(controller->requestSignInCode(email));
        const QString userId = server->userIdByEmail(email).value();
        server->table(QStringLiteral("accounts")).push_back(json{{"user_id", userId.toStdString()}, {"locale", "de"}});
        await(controller->signInWithCode(email, server->lastCode(email).value()));
        QCOMPARE(controller->user()->id, userId);
        QVERIFY(controller->deadlinesActive());
        QVERIFY(controller->documents().isEmpty());

        QByteArray bytes("%PDF-1.4\n");
        bytes += QByteArray(200, 'x');
        const CapturedFile file(bytes, QStringLiteral("Rechnung.pdf"), QStringLiteral("application/pdf"));
        const std::optional<OvraDocument> sent = await(controller->import(file));
        QVERIFY(sent);
        QCOMPARE(sent->status, QStringLiteral("processing"));
        QVERIFY(controller->filedCards().tracks(sent->id));
        QVERIFY(controller->uploadQueue().isReading(sent->id));
        QVERIFY(controller->drafts().isEmpty());
        QVERIFY(server->object(QStringLiteral("documents"), userId + QLatin1Char('/') + sent->id + QStringLiteral("/original")));
        QVERIFY(!controller->filedCard());

        // The first poll, two seconds on, still finds the document being read.
        // The pass is over when its next timer stands in place of the one that fired.
        const qsizetype readsBefore = server->requestsTo("GET", QStringLiteral("/rest/v1/documents")).size();
        const int timers = clock->pendingTimers();
        clock->advance(2s);
        QTRY_COMPARE_WITH_TIMEOUT(clock->pendingTimers(), timers, 10000);
        QVERIFY(server->requestsTo("GET", QStringLiteral("/rest/v1/documents")).size() > readsBefore);
        QVERIFY(!controller->filedCard());

        fileOnServer(sent->id);
        clock->advance(3s);
        QTRY_VERIFY_WITH_TIMEOUT(controller->filedCard().has_value(), 10000);
        const FiledCard card = *controller->filedCard();
        QCOMPARE(card.document.id, sent->id);
        QVERIFY(!card.failed);
        QCOMPARE(card.document.status, QStringLiteral("ready"));
        QCOMPARE(card.document.title, QStringLiteral("Stromrechnung Dezember"));

        // The filed document is listed and nothing is read any more.
        QTRY_VERIFY_WITH_TIMEOUT(!controller->documents().isEmpty() && !controller->loading(), 10000);
        QCOMPARE(controller->documents().first().id, sent->id);
        QCOMPARE(controller->documents().first().status, QStringLiteral("ready"));
        QVERIFY(!controller->uploadQueue().isReading(sent->id));
        QCOMPARE(controller->filedCards().readingCount(), 0);
        QVERIFY(backgroundErrors.isEmpty());
    }
};

QTEST_GUILESS_MAIN(AppControllerIntegrationTest)
#include "tst_app_controller_integration.moc"
