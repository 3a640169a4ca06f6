/*
 * Drives the flow behind one document's card without any widgets: the duplicate question, the
 * deadline suggestions, saving a deadline and closing the card. CardFixture stores a document on a
 * fake backend, and make() builds the flow with hooks in place of the sheet, the suggestion load
 * and the delete confirmation. Tests prepare settings and scripted backend answers, call make()
 * and start(), wait for the state they need and then act. The fixture's counters and lists record
 * what the flow signalled and asked for. Loads and FakeGate hold answers back, so that an older
 * request can finish after a newer one.
 */
#include "app/app_controller_fixture.h"
#include "l10n/app_localizations.h"
#include "services/deadlines/deadline_controller.h"
#include "services/deadlines/deadline_remember.h"
#include "services/deadlines/dismissed_suggestions.h"
#include "ui/deadlines/deadline_env.h"
#include "ui/domain/text_helpers.h"
#include "ui/workspace/filed_card_flow.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>

namespace {

// Built on first use and kept until the program ends, so the reference handed to the flow stays
// valid.
const AppLocalizations &english()
{
    static const std::unique_ptr<AppLocalizations> l = lookupAppLocalizations(QStringLiteral("en"));
    return *l;
}

// Because it has a date, remember() saves it without opening the sheet. The number tells
// suggestions apart in the checks; dated(1, 2026-12-20) carries the quote "Pay by 2026-12-20".
DeadlineSuggestion dated(int number, QDate date)
{
    DeadlineSuggestion s;
    s.date = date;
    s.kind = DeadlineKind::payment;
    s.quote = QStringLiteral("Pay by %1").arg(date.toString(Qt::ISODate));
    s.number = number;
    return s;
}

// Suggestion loads that answer only when the test says so, in any order.
class Loads : public QObject
{
    Q_OBJECT
public:
    // Indexed by the order in which loads start, not the order in which they are released.
    QList<QList<DeadlineSuggestion>> answers;
    int started = 0;

    QCoro::Task<QList<DeadlineSuggestion>> load()
    {
        // A QCoro task runs at once up to its first wait, so each call has its number before
        // load() returns to the caller.
        const int index = started++;
        // One release() wakes all waiting loads, so each checks again whether its own index is due
        // and otherwise goes back to waiting. Checking before the first wait also covers an index
        // released before its load started.
        while (answers.size() <= index || !released.contains(index))
            co_await qCoro(this, &Loads::release);
        co_return answers[index];
    }
    void answer(int index)
    {
        // The index goes in before the signal, because the woken loads look it up. The other way
        // round they would wait again, perhaps with no further signal to come.
        released << index;
        emit release();
    }

signals:
    void release();

private:
    QSet<int> released;
};

// Members are destroyed in reverse order, so flow, declared last, goes while the controller and
// the loads it uses still exist. Keep it last.
struct CardFixture
{
    ControllerFixture app;
    OvraUser user;
    OvraDocument document;
    int closes = 0;
    int deadlinesTab = 0;
    int focusAdd = 0;
    // Runs while the sheet is open and can save the draft. Left empty, the sheet closes without
    // saving.
    std::function<QCoro::Task<void>(DeadlineDraft)> sheet;
    QList<DeadlineDraft> sheetDrafts;
    QList<bool> sheetOffers; // whether each sheet offered "not a deadline"
    bool sheetSaysNotADeadline = false;
    bool confirmDelete = true;
    Loads loads;
    bool manualLoads = false;
    std::unique_ptr<FiledCardFlow> flow;

    CardFixture()
    {
        user = app.startSignedIn();
        OvraDocument d;
        d.title = QStringLiteral("Heating bill");
        d.status = QStringLiteral("ready");
        document = app.backend->addDocument(user.id, d);
    }

    // Kept apart from the constructor so that a test can first queue backend answers and set
    // manualLoads, which is read only here. The members sheet, sheetSaysNotADeadline and
    // confirmDelete are read on each call and can still change later. The hooks hold this, so the
    // fixture must not move afterwards.
    void make()
    {
        FiledCardFlow::Hooks hooks;
        // The return type is written out because a lambda would otherwise deduce a value and copy
        // the texts instead of returning the reference.
        hooks.texts = []() -> const AppLocalizations & { return english(); };
        if (manualLoads)
            hooks.suggestions = [this](OvraDocument, QDateTime) { return loads.load(); };
        else
            hooks.suggestions = [](OvraDocument, QDateTime) -> QCoro::Task<QList<DeadlineSuggestion>> {
                co_return QList<DeadlineSuggestion>{};
            };
        hooks.openSheet = [this](DeadlineDraft draft, bool offerNotADeadline) -> QCoro::Task<bool> {
            sheetDrafts << draft;
            sheetOffers << offerNotADeadline;
            if (sheet)
                co_await sheet(draft);
            // True means "not a deadline", not "saved". It needs the offer as well, so a sheet
            // that did not offer this answer cannot give it.
            co_return offerNotADeadline && sheetSaysNotADeadline;
        };
        // Confirming and deleting are one step here: true is returned only after the controller's
        // deletion has finished.
        hooks.confirmDeleteDuplicate = [this](DuplicatePair pair) -> QCoro::Task<bool> {
            if (!confirmDelete)
                co_return false;
            co_await app.controller->deleteDuplicate(pair);
            co_return true;
        };
        flow = std::make_unique<FiledCardFlow>(*app.controller, DeadlineEnv::of(*app.controller), document,
                                               hooks);
        // Connected before any test calls start(), so no signal is missed. The connections end
        // with the flow, their sender.
        QObject::connect(flow.get(), &FiledCardFlow::closed, [this] { ++closes; });
        QObject::connect(flow.get(), &FiledCardFlow::deadlinesRequested, [this] { ++deadlinesTab; });
        QObject::connect(flow.get(), &FiledCardFlow::focusAddRequested, [this] { ++focusAdd; });
    }
};

} // namespace

class TestFiledCardFlow : public QObject
{
    Q_OBJECT
private slots:
    // A finished load with no suggestions differs from one still running: suggestions() then holds
    // an empty list instead of no value. The card still offers a draft, of kind other, undated and
    // tied to the document.
    void withoutSuggestionOffersANewDeadline()
    {
        CardFixture f;
        f.make();
        f.flow->start();
        QTRY_VERIFY(f.flow->showsDeadlinePart());
        QCOMPARE(f.flow->suggestions()->size(), 0);
        const DeadlineDraft draft = f.flow->newDraft();
        QCOMPARE(draft.kind, DeadlineKind::other);
        QCOMPARE(draft.source, DeadlineSource::manual);
        QVERIFY(!draft.dueDate);
        QVERIFY(draft.quote.isEmpty());
        QCOMPARE(draft.documentId, f.document.id);
    }

    void onlyTheLatestSuggestionLoadLands()
    {
        CardFixture f;
        f.manualLoads = true;
        // start() makes load 0 and reload() load 1, so number 2 belongs to the newer request.
        f.loads.answers = {{dated(1, QDate(2026, 12, 20))}, {dated(2, QDate(2026, 12, 24))}};
        f.make();
        f.flow->start();
        // The first load has already begun when start() returns, which makes sure that reload()
        // gets index 1.
        QCOMPARE(f.loads.started, 1);
        // Not awaited yet, so that both loads are open at the same time.
        QCoro::Task<void> second = f.flow->reload();
        QCOMPARE(f.flow->reloadGeneration(), 2);
        f.loads.answer(1);
        QTRY_VERIFY(f.flow->suggestions().has_value());
        QCOMPARE(f.flow->suggestions()->first().number, 2);
        // The older load answers last and is dropped.
        f.loads.answer(0);
        // Gives the older load the chance to land; without it the next check would pass before
        // that load had resumed.
        QCoreApplication::processEvents();
        QCOMPARE(f.flow->suggestions()->first().number, 2);
        stand_in::await(std::move(second));
    }

    void onlyTheLatestPairLoadLands()
    {
        CardFixture f;
        OvraDocument older;
        older.title = QStringLiteral("Heating bill (older)");
        older = f.app.backend->addDocument(f.user.id, older);
        const DuplicatePair pair{{f.document.id, f.document.title, f.document.createdAt},
                                 {older.id, older.title, older.createdAt}};
        FakeGate gate;
        // Scripted answers are used in the order queued. The first request gets a pair but waits
        // at the gate, the second is told at once that there is none. Both have to be queued
        // before start() sends the first.
        f.app.backend->next(QStringLiteral("duplicatePair"))
            .waitFor(gate)
            .answer(std::optional<DuplicatePair>(pair));
        f.app.backend->next(QStringLiteral("duplicatePair")).answer(std::optional<DuplicatePair>());
        f.make();
        f.flow->start();
        QCoro::Task<void> second = f.flow->loadPair();
        QTRY_VERIFY(f.flow->pairLoaded());
        QVERIFY(!f.flow->pair());
        // Only now does the older request answer, and it carries a pair. If it were accepted,
        // pair() would no longer be empty.
        gate.open();
        QCoreApplication::processEvents();
        QVERIFY(!f.flow->pair());
        QCOMPARE(f.flow->pairGeneration(), 2);
        stand_in::await(std::move(second));
    }

    void duplicateQuestionComesFirst()
    {
        CardFixture f;
        // The card's own document comes first in the pair, and it is the one deleted below. "orig"
        // exists only in this pair and is not stored on the backend.
        const DuplicatePair pair{{f.document.id, f.document.title, f.document.createdAt},
                                 {QStringLiteral("orig"), QStringLiteral("Original"), f.document.createdAt}};
        f.app.backend->next(QStringLiteral("duplicatePair")).answer(std::optional<DuplicatePair>(pair));
        f.make();
        f.flow->start();
        QTRY_VERIFY(f.flow->pairLoaded());
        QVERIFY(f.flow->pair());
        // The deadline part is held back as long as the question is open, even though the
        // suggestions hook answers at once.
        QVERIFY(!f.flow->showsDeadlinePart());
        // Deleting the card's own document as the duplicate ends the card at once.
        QVERIFY(stand_in::await(f.flow->deleteDuplicate(pair)));
        QCOMPARE(f.closes, 1);
        QCOMPARE(f.focusAdd, 1);
        QVERIFY(!f.app.backend->document(f.document.id));
    }

    void savingSwitchesToTheResult()
    {
        CardFixture f;
        f.make();
        f.flow->start();
        QTRY_VERIFY(f.flow->showsDeadlinePart());
        stand_in::await(f.flow->remember(dated(1, QDate(2026, 12, 20))));
        QVERIFY(f.flow->result());
        QVERIFY(!f.flow->remembering());
        QCOMPARE(f.app.backend->count(QStringLiteral("createDeadline")), 1);
        // A second save while the result shows does nothing.
        stand_in::await(f.flow->remember(dated(2, QDate(2026, 12, 21))));
        QCOMPARE(f.app.backend->count(QStringLiteral("createDeadline")), 1);
        // The card ends only once: the second goToDeadlines() and the close() after it change
        // nothing, so both counters stay at 1.
        f.flow->goToDeadlines();
        f.flow->goToDeadlines();
        f.flow->close();
        QCOMPARE(f.deadlinesTab, 1);
        QCOMPARE(f.closes, 1);
    }

    void existingDeadlineShowsItsSentenceAndReloads()
    {
        CardFixture f;
        f.make();
        f.flow->start();
        QTRY_VERIFY(f.flow->showsDeadlinePart());
        // Lists may already have been fetched by now, so the test looks for an increase and not
        // for a fixed count.
        const int lists = f.app.backend->count(QStringLiteral("listDeadlines"));
        f.app.backend->next(QStringLiteral("createDeadline")).fail(QStringLiteral("deadline_exists"), 409);
        // The refused save does not throw out of remember(). It ends the saving state and leaves
        // the error text on the card, with no result.
        stand_in::await(f.flow->remember(dated(1, QDate(2026, 12, 20))));
        QCOMPARE(f.flow->errorText(),
                 std::optional<QString>(errorMessage(english(), QStringLiteral("deadline_exists"))));
        QVERIFY(!f.flow->result());
        QVERIFY(!f.flow->remembering());
        // Polled, because the new list may be fetched after remember() has returned.
        QTRY_VERIFY(f.app.backend->count(QStringLiteral("listDeadlines")) > lists);
    }

    void sheetClosesTheCardOnlyWhenItSaved()
    {
        CardFixture f;
        f.make();
        f.flow->start();
        QTRY_VERIFY(f.flow->showsDeadlinePart());
        // The sheet hook is still empty here, so nothing is saved and the card stays open.
        stand_in::await(f.flow->openSheet(f.flow->newDraft(), std::nullopt));
        QCOMPARE(f.closes, 0);
        // Saves through the controller as a real sheet would. The hook still returns false, so the
        // flow has to notice the save by itself and not from the sheet's answer.
        f.sheet = [&f](DeadlineDraft draft) -> QCoro::Task<void> {
            draft.dueDate = QDate(2026, 12, 30);
            co_await f.app.controller->deadlineRemember().rememberDraft(draft, true);
        };
        stand_in::await(f.flow->openSheet(f.flow->newDraft(), std::nullopt));
        QCOMPARE(f.closes, 1);
        QCOMPARE(f.focusAdd, 1);
        // A suggestion without a date goes to the sheet instead of being saved.
        DeadlineSuggestion period;
        // Has a length of 14 days but no date, so there is nothing to save until a date is chosen
        // in the sheet.
        period.amount = 14;
        period.unit = DurationUnit::days;
        period.quote = QStringLiteral("within 14 days");
        f.sheetDrafts.clear();
        f.sheet = {};
        stand_in::await(f.flow->remember(period));
        QCOMPARE(f.sheetDrafts.size(), 1);
        QCOMPARE(f.sheetDrafts[0].source, DeadlineSource::suggestion);
        QCOMPARE(f.sheetDrafts[0].quote, QStringLiteral("within 14 days"));
    }

    // Only a suggestion's sheet offers "not a deadline"; the answer hides that suggestion, and
    // the card offers to bring it back.
    void notADeadlineFromTheSheetHidesTheSuggestion()
    {
        CardFixture f;
        f.sheetSaysNotADeadline = true;
        f.make();
        f.flow->start();
        QTRY_VERIFY(f.flow->showsDeadlinePart());
        QSignalSpy dismissed(f.flow.get(), &FiledCardFlow::suggestionDismissed);
        // A new draft has no suggestion behind it, so the offer is false, and the fixture's "not a
        // deadline" setting has no effect.
        stand_in::await(f.flow->openSheet(f.flow->newDraft(), std::nullopt));
        QCOMPARE(f.sheetOffers, QList<bool>{false});
        QCOMPARE(dismissed.count(), 0);
        DeadlineSuggestion period;
        period.amount = 14;
        period.unit = DurationUnit::days;
        period.quote = QStringLiteral("within 14 days");
        // The undated suggestion goes to the sheet, this time with the offer, so the same setting
        // now counts.
        stand_in::await(f.flow->remember(period));
        QCOMPARE(f.sheetOffers, QList<bool>({false, true}));
        QTRY_COMPARE(dismissed.count(), 1);
        QCOMPARE(dismissed.first().first().toString(), period.quote);
        // The dismissal is kept per document under the suggestion's quote.
        QCOMPARE(f.app.controller->dismissedSuggestions().quotesFor(f.document.id),
                 QStringList{period.quote});
        // Dismissing a suggestion saves nothing, so the card stays open.
        QCOMPARE(f.closes, 0);
    }
};

QTEST_MAIN(TestFiledCardFlow)
#include "tst_filed_card_flow.moc"
