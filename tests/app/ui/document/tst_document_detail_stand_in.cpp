/*
 * Runs a DocumentDetailModel and its AppController against an in-process server whose tables,
 * stored objects and function handlers the tests fill themselves. Before each test, init() builds
 * a new HostedController, registers the handlers, signs in and seeds one document with one page
 * image. A test then opens a model from a sparse list entry, awaits its operations, and checks
 * both the model's state and what the server stored or received. Handlers and the model's message
 * signal write into shared members, which init() empties.
 */
#include "services/backend/api_failure.h"
#include "services/files/document_file_output.h"
#include "support/stand_in/hosted_controller.h"
#include "ui/document/document_detail_model.h"

#include <QRegularExpression>
#include <QtTest/QTest>

#include <memory>

using nlohmann::json;
using stand_in::await;
using stand_in::Fault;
using stand_in::RecordedRequest;
using stand_in::Reply;
using namespace std::chrono_literals;

namespace {

// Stands in for the user's consent: it completes at once with true, so explain() can go on without
// a dialog.
QCoro::Task<bool> yes()
{
    co_return true;
}

} // namespace

// The document screen's backend operations over the hosted-service backend and the local HTTPS
// stand-in: the record, a page image, the stored and the new explanation, a change of name
// and category, and the deletion.
class TestDocumentDetailStandIn : public QObject
{
    Q_OBJECT

    std::unique_ptr<stand_in::HostedController> app;
    // server and controller point into app and own nothing; they are valid only from init() until
    // cleanup() resets app.
    stand_in::StandInServer *server = nullptr;
    AppController *controller = nullptr;
    QString userId;
    // The idempotency keys in order of arrival, one entry per explain request the handler
    // received.
    QStringList explainKeys;
    QStringList messages;

    // Returns a reference into the server's own JSON array, so adding or erasing rows can leave it
    // dangling; use it at once. An unknown id throws instead of returning a null row.
    json &row(const QString &id)
    {
        for (json &r : server->table(QStringLiteral("documents")))
            if (r["id"] == id.toStdString())
                return r;
        throw std::logic_error("no such row");
    }

    // The entry a list would hand to the screen. Its title differs from the seeded row's and no
    // version is set, so a test that sees "Stromrechnung Dezember" and version 3 knows load()
    // fetched them.
    OvraDocument listed(const QString &id)
    {
        OvraDocument d;
        d.id = id;
        d.title = QStringLiteral("Wie gelistet");
        d.status = QStringLiteral("ready");
        return d;
    }

    // Only builds the model; the caller still has to await load(). The model is given a reference
    // to the controller, so it must be gone before cleanup() runs, which holds while tests keep it
    // in a local variable.
    std::unique_ptr<DocumentDetailModel> open(const QString &id)
    {
        DocumentDetailModel::Hooks hooks;
        hooks.confirmExplain = [] { return yes(); };
        auto model =
            std::make_unique<DocumentDetailModel>(*controller, listed(id), std::nullopt, std::move(hooks));
        connect(model.get(), &DocumentDetailModel::message, this,
                [this](const QString &code) { messages << code; });
        return model;
    }

private Q_SLOTS:
    void init()
    {
        app = std::make_unique<stand_in::HostedController>();
        server = &app->server;
        controller = app->controller.get();
        explainKeys.clear();
        messages.clear();

        // Answers with the signed-in user's rows only; the null next_cursor marks the result as a
        // single page.
        server->setFunction(QStringLiteral("search"), [this](const RecordedRequest &, const QString &user) {
            json documents = json::array();
            for (const json &r : server->table(QStringLiteral("documents")))
                if (r["user_id"] == user.toStdString())
                    documents.push_back(r);
            return Reply::json(json{{"documents", documents}, {"next_cursor", nullptr}});
        });
        server->setFunction(QStringLiteral("explain"), [this](const RecordedRequest &request,
                                                              const QString &) {
            // The key is noted before the reply exists, so a request whose reply is later cut off
            // still counts. A request without a key would show up as an empty entry.
            explainKeys << QString::fromStdString(request.json().value("idempotency_key", ""));
            return Reply::json(json{{"summary", "Sie müssen bis Freitag zahlen."},
                                    {"actions", json::array({"Überweisen"})},
                                    {"deadline_quotes", json::array({"bis zum 12.12.2026"})}});
        });
        server->setFunction(QStringLiteral("document-delete"),
                            [this](const RecordedRequest &request, const QString &) {
                                json &rows = server->table(QStringLiteral("documents"));
                                const std::string id = request.json().value("document_id", "");
                                // erase() invalidates the iterator, so the loop must end right
                                // after it. An id that matches no row still gets the ok reply.
                                for (auto it = rows.begin(); it != rows.end(); ++it)
                                    if ((*it)["id"] == id) {
                                        rows.erase(it);
                                        break;
                                    }
                                return Reply::json(json{{"ok", true}});
                            });

        await(controller->initialize());
        // Signing in comes before seeding because the rows and the object paths carry the user id
        // it returns.
        userId = app->signInWithCode(QStringLiteral("ada@example.org"));
        QVERIFY(controller->session().user());

        // Tests depend on these values: version 3 returns in the attempt key and the stored scope,
        // 1536 is the length of the original file, and of the two pages only the first is stored,
        // so loading page 2 fails.
        server->table(QStringLiteral("documents"))
            .push_back(json{{"id", "doc-1"},
                            {"user_id", userId.toStdString()},
                            {"title", "Stromrechnung Dezember"},
                            {"original_name", "strom.pdf"},
                            {"category", "finance"},
                            {"status", "ready"},
                            {"mime_type", "application/pdf"},
                            {"size_bytes", 1536},
                            {"page_count", 2},
                            {"created_at", "2026-12-09T08:00:00Z"},
                            {"version", 3}});
        server->putObject(QStringLiteral("documents"), userId + QStringLiteral("/doc-1/page-1.jpg"),
                          "page one", QStringLiteral("image/jpeg"));
        // Drops the requests made by start-up and sign-in, so that requestsTo() sees only the
        // test's own traffic.
        server->clearRequests();
    }

    void cleanup()
    {
        // Both pointers are cleared before the object they point into is destroyed.
        controller = nullptr;
        server = nullptr;
        app.reset();
    }

    void theRecordAPageAndTheStoredExplanationLoad()
    {
        // Document, version and locale match the opened document. The summary differs from the
        // explain handler's, so the text shown tells which source it came from.
        server->table(QStringLiteral("explanations"))
            .push_back(json{{"document_id", "doc-1"},
                            {"user_id", userId.toStdString()},
                            {"version", 3},
                            {"locale", "de"},
                            {"summary", "Gespeichert"},
                            {"actions", json::array()},
                            {"deadline_quotes", json::array()}});
        std::unique_ptr<DocumentDetailModel> m = open(QStringLiteral("doc-1"));
        await(m->load());
        QCOMPARE(m->document().title, QStringLiteral("Stromrechnung Dezember"));
        QCOMPARE(m->document().version, 3);
        QCOMPARE(await(m->loadPage(1)), QByteArray("page one"));
        // The stored explanation may arrive after load() has returned, hence the wait of up to 10
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(m->explanationShown(), 10000);
        QVERIFY(m->shownExplanationNow()->at("summary") == json("Gespeichert"));
        QVERIFY(!server->requestsTo("GET", QStringLiteral("/rest/v1/explanations")).isEmpty());

        // A page the server does not have fails as the reader expects, and only page 1 marks
        // the recognised text.
        QVERIFY_THROWS_EXCEPTION(ApiFailure, await(m->loadPage(2)));
        QVERIFY(!m->firstPageFailed());
        QVERIFY(app->backgroundErrors.isEmpty());
    }

    void anExplanationIsRequestedWithItsAttemptKeyAndKept()
    {
        std::unique_ptr<DocumentDetailModel> m = open(QStringLiteral("doc-1"));
        await(m->load());
        // Waits until the lookup for a stored explanation has settled, so that it cannot overlap
        // with the request made next.
        QTRY_VERIFY_WITH_TIMEOUT(m->storedScope().has_value() && !m->loading(), 10000);
        // The first request does not get through; the repeat sends the same key.
        server->scriptFault("POST", QStringLiteral("/functions/v1/explain"), Fault::cutShort(5));
        // The failure does not throw here; it arrives as a message code, and the attempt with its
        // key stays in the model for the repeat.
        await(m->explain());
        QCOMPARE(messages, QStringList{QStringLiteral("connection_error")});
        QVERIFY(m->attempt());
        const QString kept = m->attempt()->first;
        // The key is document id, version, locale and 32 lowercase hex digits, joined by hyphens,
        // as in doc-1-3-de- followed by the digits.
        QVERIFY(QRegularExpression(QStringLiteral("^doc-1-3-de-[0-9a-f]{32}$")).match(kept).hasMatch());
        await(m->explain());
        QCOMPARE(explainKeys.size(), 2);
        QCOMPARE(explainKeys.first(), kept); // the cut-short request had reached the server
        QCOMPARE(explainKeys.last(), kept);
        QVERIFY(m->explanationShown());
        QVERIFY(m->shownExplanationNow()->at("summary") == json("Sie müssen bis Freitag zahlen."));
        QCOMPARE(m->storedScope(), QStringLiteral("doc-1|3|de"));
        // A successful answer ends the attempt, so its key is no longer held.
        QVERIFY(!m->attempt());
    }

    void aChangeAndADeletionReachTheServer()
    {
        std::unique_ptr<DocumentDetailModel> m = open(QStringLiteral("doc-1"));
        await(m->load());
        const OvraDocument updated =
            await(controller->update(m->document(), {.category = QStringLiteral("health"),
                                                     .title = QStringLiteral("Arztbrief")}));
        // The model does not learn of the controller's update by itself here; handing it the
        // returned record makes the later deletion work on the current version.
        m->replaceDocument(updated);
        // The title is read from the server's table and the category from the model, so both sides
        // of the change are covered.
        QCOMPARE(QString::fromStdString(row(QStringLiteral("doc-1"))["title"].get<std::string>()),
                 QStringLiteral("Arztbrief"));
        QCOMPARE(m->document().category, QStringLiteral("health"));
        // A write against an older version is refused as a conflict.
        QVERIFY_THROWS_EXCEPTION(ApiFailure,
                                 await(controller->update(listed(QStringLiteral("doc-1")).copyWith(),
                                                          {.category = QStringLiteral("work")})));

        await(controller->deleteDocument(m->document()));
        QVERIFY(!server->requestsTo("POST", QStringLiteral("/functions/v1/document-delete")).isEmpty());
        // Loading a deleted document does not throw; the model keeps the error code, and
        // documentView() turns its facts into the gone view.
        await(m->load());
        QCOMPARE(m->error(), QStringLiteral("document_not_found"));
        QCOMPARE(documentView(m->viewFacts()), DocumentView::gone);
    }

    void theSharedFileComesFromStorage()
    {
        // As long as the record says (1536 bytes).
        const QByteArray original = QByteArray("%PDF-1.4 original").leftJustified(1536, ' ');
        // The file is stored under the fixed name "original" beside the page images, not under the
        // record's original_name. Its 17 characters of text are padded with spaces to 1536 bytes.
        server->putObject(QStringLiteral("documents"), userId + QStringLiteral("/doc-1/original"), original,
                          QStringLiteral("application/pdf"));
        std::unique_ptr<DocumentDetailModel> m = open(QStringLiteral("doc-1"));
        await(m->load());
        const DocumentFile file = await(loadShareFile(controller->backend(), m->document()));
        QCOMPARE(file.bytes, original);
        QCOMPARE(file.mimeType, QStringLiteral("application/pdf"));
    }
};

// Runs with a QCoreApplication, so no display is needed, and the tests here must not create
// widgets.
QTEST_GUILESS_MAIN(TestDocumentDetailStandIn)
#include "tst_document_detail_stand_in.moc"
