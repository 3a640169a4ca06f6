/*
 * Runs DocumentDetailModel straight against a fake backend, with no widgets, and checks its state,
 * its signals and the requests it sends. A test builds a Setup, queues answers or failures for
 * named operations with next(), and opens the model. It then either awaits an operation to its end
 * or starts it with follow() and goes on. A FakeGate holds an answer back, so that a sign-out, a
 * language change or the model's destruction can fall between request and answer. Most checks are
 * about such late answers, about asking no more often than needed, and about which idempotency key
 * an explanation request carries.
 */
#include "app/app_controller_fixture.h"
#include "ui/document/document_detail_model.h"

#include <QRegularExpression>
#include <QtTest/QTest>

#include <memory>

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Consent that is there at once, so explain() goes on to its request without anyone being asked.
QCoro::Task<bool> yes()
{
    co_return true;
}

// The smallest explanation the tests need. Only the summary differs between calls, which lets a
// test tell by its text which of several answers is shown.
json explanation(const char *summary)
{
    return json{{"summary", summary}, {"actions", json::array()}, {"deadline_quotes", json::array()}};
}

} // namespace

// The document screen's state over the fake server, without a window.
class TestDocumentDetailModel : public QObject
{
    Q_OBJECT

    struct Setup
    {
        std::unique_ptr<ControllerFixture> app;
        OvraUser user;
        OvraDocument document;
        // Message codes in the order they came, so a test can check both which were shown and that
        // no further one followed.
        QStringList messages;
        int closedSheets = 0;
        int sheetsOpened = 0;
        // Declared last and so destroyed first, while the controller it refers to and the counters
        // its signals write to still exist.
        std::unique_ptr<DocumentDetailModel> model;

        // The document is stored in the backend with the given status. The model is not created
        // yet, so a test can still queue answers or reload the library before open().
        explicit Setup(BackendKind kind = BackendKind::code, const QString &status = QStringLiteral("ready"))
        {
            app = std::make_unique<ControllerFixture>(kind);
            user = app->startSignedIn();
            OvraDocument d;
            d.title = QStringLiteral("Stromrechnung");
            d.status = status;
            d.pageCount = 3;
            document = app->backend->addDocument(user.id, d);
        }

        // Creates the model, replacing any earlier one. By default it starts from the backend's
        // record; a test passes an altered copy to see whether a load replaces it or leaves it
        // alone. The signal handlers capture this, so a Setup must stay where it is once opened.
        DocumentDetailModel &open(std::optional<OvraDocument> shown = std::nullopt)
        {
            DocumentDetailModel::Hooks hooks;
            hooks.confirmExplain = [] { return yes(); };
            hooks.sampleExplanation = [](const QString &, const QString &) { return std::optional<json>(); };
            model = std::make_unique<DocumentDetailModel>(*app->controller, shown.value_or(document),
                                                          std::nullopt, std::move(hooks));
            QObject::connect(model.get(), &DocumentDetailModel::closeSheetsRequested,
                             [this] { ++closedSheets; });
            QObject::connect(model.get(), &DocumentDetailModel::message,
                             [this](const QString &code) { messages << code; });
            QObject::connect(model.get(), &DocumentDetailModel::explainSheetRequested,
                             [this] { ++sheetsOpened; });
            return *model;
        }

        // The idempotency keys of all explanation requests in sending order, failed ones included.
        // Comparing neighbours shows whether a key was used again.
        QStringList keysSent() const
        {
            QStringList keys;
            for (const FakeCall &call : app->backend->callsOf(QStringLiteral("explainDocument")))
                keys << call.idempotencyKey;
            return keys;
        }
    };

private slots:
    void aLoadReplacesTheRecordAndFindsTheStoredExplanation()
    {
        Setup s;
        // The fake stores explanations under id, language and version joined by bars: a document
        // "d7" at version 1 in German would be "d7|de|1". The entry is found only if all three
        // match what the model asks for.
        s.app->backend->explanations
            .insert(QStringLiteral("%1|de|%2").arg(s.document.id).arg(s.document.version),
                    explanation("stored"));
        // Opened with an outdated title, so that the comparison below fails unless the load really
        // brought in the server's record.
        DocumentDetailModel &m = s.open(s.document.copyWith({.title = QStringLiteral("old")}));
        stand_in::await(m.load());
        QVERIFY(m.fresh() && m.loadedOnce() && !m.loading());
        QCOMPARE(m.document().title, QStringLiteral("Stromrechnung"));
        // Waited for and not checked at once, because the stored explanation is requested
        // separately and may arrive after load() has finished.
        QTRY_VERIFY(m.explanationShown());
        QVERIFY(m.shownExplanationNow()->at("summary") == json("stored"));
        QVERIFY(m.explainDone());
    }

    void aSessionChangeDuringTheLoadDropsItsResult()
    {
        Setup s;
        FakeGate gate;
        // The held answer is a failure. Dropping it therefore has to show in two ways: no error is
        // set and the title stays as it was.
        s.app->backend->next(QStringLiteral("readDocument"))
            .waitFor(gate)
            .fail(QStringLiteral("generic_error"), 500);
        DocumentDetailModel &m = s.open(s.document.copyWith({.title = QStringLiteral("as listed")}));
        Run<void> run;
        follow(m.load(), &run);
        // follow() returns as soon as the load waits at the gate, and by then the model must
        // already report that it is loading.
        QVERIFY(m.loading());
        stand_in::await(s.app->controller->signOut());
        gate.open();
        QTRY_VERIFY(run.done);
        QCOMPARE(m.document().title, QStringLiteral("as listed"));
        QCOMPARE(m.error(), std::nullopt);
        // The result is dropped, but the loading state still has to end, or the screen would wait
        // forever.
        QVERIFY(!m.loading());
    }

    // Every wait of the screen: the session ends or is replaced while the answer is on its way;
    // the answer then arrives and nothing of it is used.
    void anAnswerForAnEndedSessionIsDropped_data()
    {
        // Four waits in two variants give eight rows. Signing in again matters: a model that only
        // asked whether someone is signed in would accept the old answer in that variant, although
        // it belongs to the session before.
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("signInAgain");
        for (const char *step : {"record", "page image", "stored explanation", "folders"}) {
            QTest::addRow("%s, signed out", step) << QString::fromLatin1(step) << false;
            QTest::addRow("%s, signed in again", step) << QString::fromLatin1(step) << true;
        }
    }

    void anAnswerForAnEndedSessionIsDropped()
    {
        QFETCH(QString, step);
        QFETCH(bool, signInAgain);
        Setup s;
        FakeGate gate;
        FakeBackend &backend = *s.app->backend;
        // The title differs from the server's, so an answer that was used by mistake would show in
        // it.
        OvraDocument opened = s.document.copyWith({.title = QStringLiteral("as listed")});
        opened.folderId = QStringLiteral("f1");
        DocumentDetailModel &m = s.open(opened);
        // Only the operation under test is held at the gate; the others get the fake's normal
        // answers. Each held answer is a success with recognisable content, so using it would be
        // noticed below.
        if (step == "record") {
            backend.next(QStringLiteral("readDocument"))
                .waitFor(gate)
                .answer(s.document.copyWith({.title = QStringLiteral("from the server")}));
        } else if (step == "page image") {
            backend.next(QStringLiteral("pagePreview")).waitFor(gate).answer(QByteArray("\xFF\xD8\xFF page"));
        } else if (step == "stored explanation") {
            backend.next(QStringLiteral("storedExplanation"))
                .waitFor(gate)
                .answer(std::optional<json>(explanation("of the ended session")));
        } else {
            backend.next(QStringLiteral("listFolders"))
                .waitFor(gate)
                .answer(
                    QList<DocumentFolder>{{QStringLiteral("f1"), QStringLiteral("Steuern"), std::nullopt}});
        }

        Run<void> loading;
        Run<QByteArray> page;
        if (step == "page image")
            follow(m.loadPage(1), &page);
        else if (step == "folders")
            follow(m.loadFolders(), &loading);
        else
            follow(m.load(), &loading);
        // Makes sure that the request is under way in the first session before that session ends.
        // Otherwise the sign-out could come first and the test would prove nothing.
        QTRY_COMPARE(gate.waiting(), 1);

        stand_in::await(s.app->controller->signOut());
        // The same user signs in again, so comparing users would not tell the two sessions apart.
        if (signInAgain)
            s.app->signInWithCode(s.user.email);
        gate.open();
        QTRY_COMPARE(gate.waiting(), 0);
        if (step == "page image") {
            // loadPage() owes its caller an answer, so a dropped page ends as an "unauthorized"
            // failure without a value. The other loads return nothing and simply finish.
            QTRY_VERIFY(page.done);
            QVERIFY(!page.value);
            QCOMPARE(page.failure, std::optional<ApiFailure>(ApiFailure::unauthorized(0)));
        } else {
            QTRY_VERIFY(loading.done);
            QVERIFY(!loading.otherError);
        }
        QCoreApplication::processEvents();
        // The stored explanation is asked for once the record came, still in the first session.
        QCOMPARE(m.document().title, step == "stored explanation" ? QStringLiteral("Stromrechnung")
                                                                  : QStringLiteral("as listed"));
        QVERIFY(!m.explanationShown());
        QCOMPARE(m.folders(), std::nullopt);
        // A page dropped because of the session is not a failed page and must not set this mark.
        QVERIFY(!m.firstPageFailed());
        QVERIFY(s.messages.isEmpty());
    }

    // The stored explanation asked for one language or version arrives after the screen has
    // moved on to another: it is not shown for the new one.
    void aStoredExplanationOfALeftScopeIsNotShown_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("another language") << "language";
        QTest::newRow("a new version") << "version";
    }

    void aStoredExplanationOfALeftScopeIsNotShown()
    {
        QFETCH(QString, change);
        Setup s;
        FakeGate gate;
        // Only the first request for a stored explanation is held and answered with this text. The
        // one for the new scope gets the fake's normal answer, which is none.
        s.app->backend->next(QStringLiteral("storedExplanation"))
            .waitFor(gate)
            .answer(std::optional<json>(explanation("for the old scope")));
        DocumentDetailModel &m = s.open();
        stand_in::await(m.load());
        QTRY_COMPARE(gate.waiting(), 1);
        // Taken before the change, so the check below can prove that the language or version
        // really made a new scope.
        const QString oldScope = m.scopeNow();
        if (change == "language") {
            stand_in::await(s.app->controller->setLocale(QStringLiteral("en")));
        } else {
            // Raises the version in the backend's own row, as if the document had changed on the
            // server. The model learns of it only through the next load.
            for (FakeDocumentRow &row : s.app->backend->rows)
                if (row.document.id == s.document.id)
                    ++row.document.version;
            stand_in::await(m.load());
            QCOMPARE(m.document().version, s.document.version + 1);
        }
        QVERIFY(m.scopeNow() != oldScope);
        // The new scope's own request has been answered: it has none.
        QTRY_COMPARE(s.app->backend->count(QStringLiteral("storedExplanation")), 2);
        // The old answer is let through last, when the new scope has already been settled. This is
        // the order in which it could overwrite something.
        gate.open();
        QTRY_COMPARE(gate.waiting(), 0);
        QCoreApplication::processEvents();
        QVERIFY(!m.explanationShown());
        // The late answer must not set the stored scope back to the old one either, and explaining
        // must still be possible for the new scope.
        QCOMPARE(m.storedScope(), std::optional<QString>(m.scopeNow()));
        QVERIFY(m.canExplain());
    }

    void aGoneDocumentClosesTheSheetsAndShowsTheGoneView()
    {
        Setup s;
        DocumentDetailModel &m = s.open();
        stand_in::await(m.load());
        // The document goes only after a successful load, so the model already has a record to
        // show when the second load finds nothing.
        s.app->backend->removeDocument(s.document.id);
        stand_in::await(m.load());
        QCOMPARE(m.error(), QStringLiteral("document_not_found"));
        QCOMPARE(documentView(m.viewFacts()), DocumentView::gone);
        QCOMPARE(s.closedSheets, 1);
    }

    void sharedAccessEndsOnceAndReloadsTheLibraryOnce()
    {
        Setup s;
        OvraDocument shared = s.document;
        // This flag decides the outcome: the same "document_not_found" leads to the shared status
        // here, and to the gone view in the test above.
        shared.shared = true;
        DocumentDetailModel &m = s.open(shared);
        // Stays in force for every read, so both loads below meet the same failure.
        s.app->backend->next(QStringLiteral("readDocument"))
            .always()
            .fail(QStringLiteral("document_not_found"), 404);
        // The library may have been listed before, during sign-in for example, so the test counts
        // from here and not from zero.
        const int listsBefore = s.app->backend->count(QStringLiteral("listDocuments"));
        stand_in::await(m.load());
        // The second load fails in the same way but must add no further library reload and no
        // further request to close the sheets.
        stand_in::await(m.load());
        QTRY_COMPARE(s.app->backend->count(QStringLiteral("listDocuments")), listsBefore + 1);
        QVERIFY(m.accessLost());
        QCOMPARE(m.error(), std::nullopt); // not the gone view: the shared status
        QCOMPARE(documentView(m.viewFacts()), DocumentView::sharedStatus);
        QCOMPARE(s.closedSheets, 1);
    }

    void eachNewLibraryStatusReloadsOnce()
    {
        Setup s(BackendKind::code, QStringLiteral("processing"));
        // The library has to know the document as "processing" before the model opens. Otherwise
        // the later "ready" would not be a change of status.
        stand_in::await(s.app->controller->reload());
        DocumentDetailModel &m = s.open();
        stand_in::await(m.load());
        const int reads = s.app->backend->count(QStringLiteral("readDocument"));
        // The library reports "ready": one reload. The same report again: none.
        s.app->backend->fileDocument(s.document.id);
        stand_in::await(s.app->controller->reload());
        // Nobody calls load() here: the extra read is the model's own reaction to the library's
        // new status.
        QTRY_COMPARE(s.app->backend->count(QStringLiteral("readDocument")), reads + 1);
        QTRY_VERIFY(!m.loading());
        QCOMPARE(m.document().status, QStringLiteral("ready"));
        // The status is "ready" again and so unchanged, and the number of reads has to stay where
        // it was.
        stand_in::await(s.app->controller->reload());
        QCOMPARE(s.app->backend->count(QStringLiteral("readDocument")), reads + 1);
    }

    // The library's new status reloads the screen; the screen is closed while that load is on
    // its way, and the load then fails: its error still reaches the reporter, and nothing of the
    // closed screen is touched.
    void aLoadFailingAfterTheScreenClosedIsStillReported()
    {
        Setup s(BackendKind::code, QStringLiteral("processing"));
        stand_in::await(s.app->controller->reload());
        DocumentDetailModel &m = s.open();
        stand_in::await(m.load());
        FakeGate gate;
        // Not an ApiFailure but an exception of no expected kind, which the model does not turn
        // into an error of its own.
        s.app->backend->next(QStringLiteral("readDocument")).waitFor(gate).raise([] {
            throw std::runtime_error("the record could not be read");
        });
        s.app->backend->fileDocument(s.document.id);
        stand_in::await(s.app->controller->reload());
        QTRY_COMPARE(gate.waiting(), 1);
        const qsizetype errorsBefore = s.app->backgroundErrors.size();
        // The load is still waiting at the gate when its model is destroyed. Whatever runs after
        // the gate opens must therefore reach the reporter without going through the model.
        s.model.reset(); // the document screen closes
        gate.open();
        QTRY_COMPARE(s.app->backgroundErrors.size(), errorsBefore + 1);
        // Rethrows the stored exception to check that the original one arrived, with its type
        // intact.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, std::rethrow_exception(s.app->backgroundErrors.last()));
    }

    void onlyAFailedFirstPageMarksTheRecognisedText()
    {
        Setup s;
        DocumentDetailModel &m = s.open();
        int changes = 0;
        connect(&m, &DocumentDetailModel::changed, this, [&changes] { ++changes; });
        // Three failures for four page loads: page 2, page 1 and page 1 again use them up, and the
        // last load gets the fake's normal answer.
        s.app->backend->next(QStringLiteral("pagePreview"))
            .times(3)
            .fail(QStringLiteral("generic_error"), 500);
        QVERIFY_THROWS_EXCEPTION(ApiFailure, stand_in::await(m.loadPage(2)));
        QVERIFY(!m.firstPageFailed());
        QVERIFY_THROWS_EXCEPTION(ApiFailure, stand_in::await(m.loadPage(1)));
        QVERIFY(m.firstPageFailed());
        // The mark is already set at this point. Failing again changes nothing, so the model must
        // not announce a change for it.
        const int after = changes;
        QVERIFY_THROWS_EXCEPTION(ApiFailure, stand_in::await(m.loadPage(1)));
        QCOMPARE(changes, after); // set once
        QVERIFY(!stand_in::await(m.loadPage(1)).isEmpty());
    }

    void theLatestPairRequestWins()
    {
        Setup s;
        DocumentDetailModel &m = s.open();
        FakeGate first;
        FakeGate second;
        const DuplicatePair older{DuplicateSide{QStringLiteral("a")}, DuplicateSide{QStringLiteral("b")}};
        const DuplicatePair newer{DuplicateSide{QStringLiteral("c")}, DuplicateSide{QStringLiteral("d")}};
        // Queued answers are handed out in order: the first call waits at the first gate for the
        // older pair, the second call at the second gate for the newer one.
        s.app->backend->next(QStringLiteral("duplicatePair"))
            .waitFor(first)
            .answer(std::optional<DuplicatePair>(older));
        s.app->backend->next(QStringLiteral("duplicatePair"))
            .waitFor(second)
            .answer(std::optional<DuplicatePair>(newer));
        Run<void> a;
        Run<void> b;
        follow(m.loadPair(s.document), &a);
        follow(m.loadPair(s.document), &b);
        // Opened in reverse, so the answer to the earlier request arrives last. It must not
        // replace the newer pair.
        second.open();
        first.open();
        QTRY_VERIFY(a.done && b.done);
        QCOMPARE(m.pair(), newer);
    }

    void aConnectionFailureKeepsTheKeyAndARepeatedDuplicateGetsAFreshOne()
    {
        Setup s;
        DocumentDetailModel &m = s.open();
        stand_in::await(m.load());
        // Without a connection nobody knows whether the request arrived. The model keeps the
        // attempt, so that sending it again with the same key can be recognised as the same
        // request.
        s.app->backend->next(QStringLiteral("explainDocument")).fail(QStringLiteral("connection_error"), 0);
        stand_in::await(m.explain());
        QCOMPARE(s.messages, QStringList{QStringLiteral("connection_error")});
        QVERIFY(m.attempt());
        QVERIFY(!m.explaining() && !m.explainBusy());

        // Now the kept key is answered as a duplicate. For a repeated key that is no final answer,
        // so the model waits and then sends once more with a new key.
        s.app->backend->next(QStringLiteral("explainDocument")).fail(QStringLiteral("duplicate_request"), 409);
        Run<void> run;
        follow(m.explain(), &run);
        QVERIFY(!run.done); // waiting two seconds before the fresh key
        QCOMPARE(s.keysSent().size(), 2);
        // Moves the fake clock, so the two seconds pass without real waiting.
        s.app->clock.advance(2s);
        QTRY_VERIFY(run.done);
        const QStringList keys = s.keysSent();
        // Three requests in all: the one that lost its connection, its repetition with the same
        // key, and the one with the fresh key.
        QCOMPARE(keys.size(), 3);
        QCOMPARE(keys[1], keys[0]); // the kept key went again
        QVERIFY(keys[2] != keys[1]);
        const QString scope = explanationRequestScope(m.document(), QStringLiteral("de"));
        // A key is the request's scope, a hyphen and 32 lowercase hexadecimal digits. The scope is
        // escaped because it may contain characters with a meaning in a regular expression.
        QVERIFY(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(scope)
                                   + QStringLiteral("-[0-9a-f]{32}$"))
                    .match(keys[2])
                    .hasMatch());
        QVERIFY(m.explanationShown());
        QCOMPARE(m.storedScope(), explanationScope(m.document(), QStringLiteral("de")));
        // A success uses up the attempt, so the next explanation starts with a new key.
        QCOMPARE(m.attempt(), std::nullopt);
        QCOMPARE(s.sheetsOpened, 1);
        // Still only the connection error from the first try: the duplicate was handled without
        // telling the user.
        QCOMPARE(s.messages.size(), 1);
    }

    void aFreshKeyAnsweredAsDuplicateIsNotRetried()
    {
        Setup s;
        DocumentDetailModel &m = s.open();
        stand_in::await(m.load());
        // The counterpart of the test above: here the key was never sent before, so
        // "duplicate_request" is taken as final. It is reported, the attempt is dropped and no
        // second request follows.
        s.app->backend->next(QStringLiteral("explainDocument")).fail(QStringLiteral("duplicate_request"), 409);
        stand_in::await(m.explain());
        QCOMPARE(s.keysSent().size(), 1);
        QCOMPARE(s.messages, QStringList{QStringLiteral("duplicate_request")});
        QCOMPARE(m.attempt(), std::nullopt);
        QVERIFY(!m.explanationShown());
    }

    void keyKeepingDependsOnTheBackend_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        // Both rows use the same status and code, so the backend kind alone decides. Kept means
        // that the next explain() sends the same key, otherwise it makes a new one.
        QTest::newRow("REST, 409") << int(BackendKind::rest) << 409 << true;
        QTest::newRow("hosted, 409") << int(BackendKind::code) << 409 << false;
    }
    void keyKeepingDependsOnTheBackend()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(bool, kept);
        Setup s{BackendKind(kind)};
        DocumentDetailModel &m = s.open();
        stand_in::await(m.load());
        // Only the first request fails. The second explain() succeeds and is there to show which
        // key it carries.
        s.app->backend->next(QStringLiteral("explainDocument")).fail(QStringLiteral("conflict"), status);
        stand_in::await(m.explain());
        QCOMPARE(m.attempt().has_value(), kept);
        stand_in::await(m.explain());
        const QStringList keys = s.keysSent();
        QCOMPARE(keys.size(), 2);
        QCOMPARE(keys[0] == keys[1], kept);
    }

    void theScopeIsTakenBeforeTheRequest()
    {
        Setup s;
        DocumentDetailModel &m = s.open();
        stand_in::await(m.load());
        FakeGate gate;
        s.app->backend->next(QStringLiteral("explainDocument"))
            .waitFor(gate)
            .answer(explanation("auf Deutsch"));
        Run<void> run;
        // The request starts in German and the language changes while it is held. Both the request
        // and the filing of its answer have to go by the language at the start.
        follow(m.explain(), &run);
        stand_in::await(s.app->controller->setLocale(QStringLiteral("en")));
        gate.open();
        QTRY_VERIFY(run.done);
        QCOMPARE(s.app->backend->lastCall(QStringLiteral("explainDocument")).locale, QStringLiteral("de"));
        // The German answer is not shown for English...
        QVERIFY(!m.explanationShown());
        // ...and back in German it is, without another request.
        stand_in::await(s.app->controller->setLocale(QStringLiteral("de")));
        QTRY_VERIFY(m.explanationShown());
        QVERIFY(m.shownExplanationNow()->at("summary") == json("auf Deutsch"));
        // Going back to German brings the text from the stored explanation, as the last lookup's
        // language shows, and not from a second explanation request.
        QCOMPARE(s.app->backend->count(QStringLiteral("explainDocument")), 1);
        QVERIFY(s.app->backend->callsOf(QStringLiteral("storedExplanation")).last().locale
                == QStringLiteral("de"));
    }

    void aSignOutDuringTheExplanationLeavesNoErrorAndNoRequest()
    {
        Setup s;
        DocumentDetailModel &m = s.open();
        stand_in::await(m.load());
        FakeGate gate;
        // Nothing is queued behind the gate, so the fake gives its normal answer once the gate
        // opens, after the session has ended.
        s.app->backend->next(QStringLiteral("explainDocument")).waitFor(gate);
        Run<void> run;
        follow(m.explain(), &run);
        QVERIFY(m.explaining());
        stand_in::await(s.app->controller->signOut());
        // Counted after the sign-out, so calls the sign-out itself makes are not held against the
        // model. From here on, not even the library reload that can follow an explanation may be
        // sent.
        const int callsAfterSignOut = int(s.app->backend->calls.size());
        gate.open();
        QTRY_VERIFY(run.done);
        // The run ends normally: a sign-out during the wait is neither a failure nor an unexpected
        // error for the caller.
        QVERIFY(!run.failure && !run.otherError);
        QVERIFY(s.messages.isEmpty());
        QCOMPARE(int(s.app->backend->calls.size()), callsAfterSignOut);
        QVERIFY(!m.explaining());
        QVERIFY(!m.explanationShown());
    }

    void anExplanationOfADocumentNotReadyIsNotKeptAsStored()
    {
        Setup s(BackendKind::code, QStringLiteral("inbox"));
        DocumentDetailModel &m = s.open();
        stand_in::await(m.load());
        stand_in::await(m.explain());
        // The text is shown all the same; only the stored scope stays empty while the document is
        // not "ready".
        QVERIFY(m.explanationShown());
        QCOMPARE(m.storedScope(), std::nullopt);
    }

    // An error of no expected kind, from the request or from the reload after it, ends the run:
    // no "Loading…" is left, and the next start asks again.
    void anUnexpectedErrorEndsTheRun_data()
    {
        QTest::addColumn<QString>("operation");
        // The two rows break the run at different points: before the explanation arrives, and
        // during the library reload that follows it.
        QTest::newRow("the request") << QStringLiteral("explainDocument");
        QTest::newRow("the reload after it") << QStringLiteral("listDocuments");
    }

    void anUnexpectedErrorEndsTheRun()
    {
        QFETCH(QString, operation);
        Setup s;
        DocumentDetailModel &m = s.open();
        stand_in::await(m.load());
        s.app->backend->next(operation).raise([] { throw std::runtime_error("disk full"); });
        Run<void> run;
        follow(m.explain(), &run);
        QTRY_VERIFY(run.done);
        // follow() keeps an ApiFailure apart from any other exception. This one must come through
        // as the other kind, and both busy states must end even so.
        QVERIFY(run.otherError);
        QVERIFY(!m.explaining());
        QVERIFY(!m.explainBusy());
        // The exception was queued once, so this second attempt meets a working backend and has to
        // succeed. It is tried only where the request itself failed.
        if (operation == u"explainDocument") {
            QVERIFY(m.canExplain());
            stand_in::await(m.explain());
            QVERIFY(m.explanationShown());
        }
    }

    void inTheSampleWorkspaceNothingIsSent()
    {
        // Does without Setup, which would sign in and store a document on the backend. Here the
        // sample workspace is entered and one of its own documents is used.
        ControllerFixture app;
        app.controller->enterDemo();
        DocumentDetailModel::Hooks hooks;
        QStringList messages;
        hooks.sampleExplanation = [](const QString &, const QString &) { return std::optional<json>(); };
        const OvraDocument sample = sampleDocuments().first();
        DocumentDetailModel m(*app.controller, sample, std::nullopt, hooks);
        connect(&m, &DocumentDetailModel::message, [&messages](const QString &code) { messages << code; });
        // True without any call of load(): a sample document counts as loaded from the start.
        QVERIFY(m.loadedOnce());
        stand_in::await(m.explain());
        QCOMPARE(messages, QStringList{QString()}); // the sample-only text
        // Even after explain(), neither an explanation nor a read of the record may have reached
        // the backend.
        QCOMPARE(app.backend->count(QStringLiteral("explainDocument")), 0);
        QCOMPARE(app.backend->count(QStringLiteral("readDocument")), 0);
    }
};

// Starts a QCoreApplication only, so these tests run without a display. A test that creates a
// widget does not belong here.
QTEST_GUILESS_MAIN(TestDocumentDetailModel)
#include "tst_document_detail_model.moc"
