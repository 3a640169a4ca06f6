/*
 * Clicks and types through the deadline overview, a letter's deadline section, the edit and
 * calendar sheets and the date picker, then reads the result back from the widgets, the store, the
 * message bar and the fake backend's call list. Nearly every test builds its own
 * DeadlineScreenFixture, sets the backend's rows before f.load(), adds one screen and calls
 * f.settle() after an action before looking at its effect. Widgets are found by object name, so
 * those names tie the screens to the tests. Other tests measure or render quotes at many widths,
 * left to right and right to left. The style sheet, applied once at the start, is shared by all
 * tests.
 */
#include "deadline_screen_fixture.h"

#include "services/backend/api_failure.h"
#include "support/chevron_way.h"
#include "ui/deadlines/deadline_overview.h"
#include "ui/deadlines/deadline_quote_block.h"
#include "ui/deadlines/deadline_suggestion_card.h"
#include "ui/deadlines/explanation_deadline_row.h"
#include "ui/deadlines/deadline_reveal.h"
#include "ui/deadlines/deadline_sheet.h"
#include "ui/deadlines/deadline_view_models.h"
#include "ui/deadlines/quote_snippet.h"
#include "ui/kit/elided_label.h"
#include "ui/deadlines/document_calendar_sheet.h"
#include "ui/deadlines/document_deadlines_section.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/theme.h"
#include "ui/kit/type_tokens.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest/QTest>

#include <ctime>

using namespace std::chrono_literals;

namespace {

// Due dates are mostly given as offsets from this day. For instance today + 3 is 13 December,
// which the overview files under next_7_days, and today + 30 is 9 January, which goes under later.
const QDate today(2026, 12, 10);

// Builds a deadline of letter "doc1". Done is not a flag but a moment: a done row gets a doneAt at
// 8 o'clock UTC of the fixed day, an open one keeps what makeDeadline gave it.
Deadline row(const QString &id, QDate due, const QString &label, bool done = false)
{
    Deadline d = makeDeadline(id, "doc1", due);
    d.label = label;
    d.documentTitle = "Stadtwerke";
    d.documentCategory = "housing";
    if (done)
        d.doneAt = Instant::fromUtc(today, 8);
    return d;
}

// Same row with another kind. Tests use it where the wording depends on the kind, such as
// appointmentGone after a deadline_not_found answer.
Deadline appointmentRow(const QString &id, QDate due, const QString &label)
{
    Deadline d = row(id, due, label);
    d.kind = DeadlineKind::appointment;
    return d;
}

// Every call of the method fails so; an empty method: every call.
FakeDeadlineBackend::Failure failing(const QString &method, const ApiFailure &failure)
{
    // Both values are captured by copy, because the returned function is kept by the backend and
    // called long after the arguments are gone.
    return [method, failure](const FakeDeadlineBackend::Call &call) -> std::optional<ApiFailure> {
        if (method.isEmpty() || call.method == method)
            return failure;
        // No failure for this call. It lets a test break "update" or "create" alone while "list"
        // goes on working.
        return std::nullopt;
    };
}

// Searches the whole tree below root, by type and object name, and gives null when nothing
// matches. Callers that use the result straight away rely on the widget being there, so renaming a
// widget in a screen means renaming it here too.
template<typename T>
T *find(QWidget *root, const QString &id)
{
    return root->findChild<T *>(id);
}

// A widget that doesn't exist counts as not shown, just like a hidden one. Tests that need it to
// be really gone ask findChild directly. isVisibleTo(root) looks only at the widgets between the
// two, so the answer doesn't depend on whether root itself is on screen.
bool shown(QWidget *root, const QString &id)
{
    QWidget *w = root->findChild<QWidget *>(id);
    return w && w->isVisibleTo(root);
}

// Closed sheets may still be children of the window, so only a visible one counts. Null means no
// sheet is open, which several tests check for after saving or deleting.
OvraSheet *openSheet(QWidget *window)
{
    for (OvraSheet *sheet : window->findChildren<OvraSheet *>()) {
        if (sheet->isVisible())
            return sheet;
    }
    return nullptr;
}

FakeDeadlineBackend::Call lastCall(const FakeDeadlineBackend &backend, const QString &method)
{
    // Runs from the newest call back. The index is signed so that the loop can end at -1, which is
    // also where it starts when no call was made. Without a match the caller gets a default Call,
    // and its comparison then fails on the value.
    for (qsizetype i = backend.calls.size() - 1; i >= 0; --i) {
        if (backend.calls[i].method == method)
            return backend.calls[i];
    }
    return {};
}

// Gives a test one run in a left-to-right and one in a right-to-left language. The column is
// called "lang", and the QFETCH in each test using it must have the same name and type.
void addLanguages()
{
    QTest::addColumn<QString>("lang");
    QTest::newRow("de") << "de";
    QTest::newRow("ar") << "ar";
}

// A letter of the deadline rows ("doc1") with the text the finder reads.
OvraDocument letter(const QString &text = QString())
{
    OvraDocument document;
    document.id = "doc1";
    document.text = text;
    return document;
}

// A hand-entered deadline of the letter, as the sheet starts from it.
DeadlineDraft manual(DeadlineKind kind, const QString &label, std::optional<QDate> due = std::nullopt)
{
    // The values go by position, so a change to the order of DeadlineDraft's fields has to be
    // followed here and in the draft that the scrolled-viewport test writes out. No due date means
    // the sheet starts undated.
    return DeadlineDraft{"doc1", kind, label, DeadlineSource::manual, due, std::nullopt, QString()};
}

// The screens under test, each added to the fixture's page.
DeadlineOverview *addOverview(DeadlineScreenFixture &f)
{
    auto *overview = new DeadlineOverview(f.env());
    f.add(overview);
    return overview;
}

DocumentDeadlinesSection *addSection(DeadlineScreenFixture &f, const OvraDocument &document)
{
    auto *section = new DocumentDeadlinesSection(document, f.env());
    f.add(section);
    return section;
}

QWidget *addHost(DeadlineScreenFixture &f)
{
    auto *host = new QWidget;
    f.add(host);
    return host;
}

// Opens the sheet of a saved deadline over context and gives it once it shows.
OvraSheet *openSavedSheet(DeadlineScreenFixture &f, QWidget *context, const DeadlineDraft &draft,
                          const Deadline &existing)
{
    startDeadlineSheetWithActions(context, draft, f.env(), existing);
    f.settle();
    return openSheet(f.window.get());
}

} // namespace

// Qt Test runs the private slots in the order they are declared, initTestCase first. A slot named
// like a test with _data added fills the table for it, and the test then runs once per row. Since
// each test makes its own widgets, none depends on what an earlier one left behind.
class TestDeadlineScreens : public QObject
{
    Q_OBJECT

private slots:
    // The program's look comes from the theme's one style sheet, panels included.
    void initTestCase() { ovraTheme().apply(*qApp); }

    // On a wide window the rows take the column's width, and their lines start at the leading
    // edge even when the text begins in another script.
    void overviewRowsFillTheColumnAtTheLeadingEdge_data() { addLanguages(); }
    void overviewRowsFillTheColumnAtTheLeadingEdge()
    {
        QFETCH(QString, lang);
        DeadlineScreenFixture f(lang);
        f.window->resize(1280, 720);
        f.backend.rows = {row("soon", today.addDays(3), "Widerspruch einlegen")};
        f.load();
        auto *overview = addOverview(f);
        QWidget *shownRow = find<QWidget>(overview, "row-soon");
        QVERIFY(shownRow);
        // The width arrives only once the layout has run, so this keeps the event loop going and
        // asks again until the row is wide enough or the time is up. 700 of the window's 1280
        // pixels leaves room for margins while still failing a row that shrinks to its text.
        QTRY_VERIFY(shownRow->width() >= 700);
        const bool rtl = lang == u"ar";
        int checked = 0;
        // The row holds several labels, and the one wanted is known by how its text begins.
        // U+2068, the invisible mark that opens an isolated run of text, stands before the words
        // and would make startsWith fail, so it is taken out of a copy first.
        for (QLabel *label : find<QWidget>(overview, "row-open-soon")->findChildren<QLabel *>()) {
            // The label stands isolated in the line ahead of "No reminder".
            if (QString(label->text())
                    .remove(QChar(0x2068))
                    .startsWith(QStringLiteral("Widerspruch einlegen"))) {
                ++checked;
                // Without AlignAbsolute Qt swaps left and right in a right-to-left layout. With it
                // the flag names the real side, so the next check can expect AlignRight in Arabic
                // and its absence in German.
                QVERIFY(label->alignment() & Qt::AlignAbsolute);
                QCOMPARE(bool(label->alignment() & Qt::AlignRight), rtl);
            }
        }
        // Exactly one label must have matched. Otherwise the loop could pass without having
        // checked an alignment at all.
        QCOMPARE(checked, 1);
    }

    void overviewSectionsAndBadge_data() { addLanguages(); }
    void overviewSectionsAndBadge()
    {
        QFETCH(QString, lang);
        DeadlineScreenFixture f(lang);
        // One row for each section: 1 December is nine days overdue, 13 December is within seven
        // days and 9 January is later. The done row is due today, so when it is reopened further
        // down it lands in next_7_days.
        f.backend.rows = {row("late", QDate(2026, 12, 1), "Miete"), row("soon", today.addDays(3), "Strom"),
                          row("far", today.addDays(30), "Steuer"), row("fin", today, "Alt", true)};
        f.load();
        auto *overview = addOverview(f);
        const AppLocalizations &l = *f.texts;
        QVERIFY(shown(overview, "deadlines-section-overdue"));
        QVERIFY(shown(overview, "deadlines-section-next_7_days"));
        QVERIFY(shown(overview, "deadlines-section-later"));
        QCOMPARE(find<QPushButton>(overview, "deadlines-done")->text(), l.deadlinesDone() + " (1)");
        QVERIFY(shown(overview, "reveal-overdue|late"));
        QVERIFY(!shown(overview, "reveal-done|fin")); // the done section starts closed
        // Closed, its chevron points onwards in the reading direction.
        const QString onwards = lang == u"ar" ? QStringLiteral("left") : QStringLiteral("right");
        QCOMPARE(chevronWay(find<QPushButton>(overview, "deadlines-done")->icon()), onwards);
        QVERIFY(shown(overview, "deadlines-done-hint"));
        // The overdue row and the one due in three days count; the one due in thirty days and the
        // done one don't. The same rule gives 1 after the tick, 2 after the undo and 3 once the
        // done row due today is open again.
        QCOMPARE(f.store->badgeCount(f.now()), 2);
        QVERIFY(overview->findChild<QLabel *>() != nullptr);
        // Rows of the first load appear without sliding open.
        QVERIFY(!find<DeadlineReveal>(overview, "reveal-overdue|late")->isRevealing());

        // Ticking moves the row into the done section and offers undo.
        find<QCheckBox>(overview, "deadline-soon")->click();
        f.settle();
        // Reveals are named by section and row id together, so a move shows as one name
        // disappearing and another appearing. The done section is still closed here, which is why
        // its reveal is looked up with findChild and not with shown().
        QVERIFY(!overview->findChild<QWidget *>("reveal-next_7_days|soon"));
        QVERIFY(overview->findChild<QWidget *>("reveal-done|soon"));
        QCOMPARE(f.store->badgeCount(f.now()), 1);
        QCOMPARE(f.messages->text(), l.deadlineMarkedDone());
        QVERIFY(!shown(overview, "deadlines-done-hint"));
        // The first tick uses up the hint: it goes from the screen and the preference remembers
        // that it was seen.
        QCOMPARE(f.preferences.value(DeadlineOverview::hintSeenKey()), std::optional<QVariant>(true));
        QCOMPARE(find<QPushButton>(overview, "deadlines-done")->text(), l.deadlinesDone() + " (2)");

        // The action button of the message bar is the undo for the tick just made. It is offered
        // along with the message, so it has to be pressed while that message is up.
        find<QPushButton>(f.messages->bar(), "snack-bar-action")->click();
        f.settle();
        QVERIFY(overview->findChild<QWidget *>("reveal-next_7_days|soon"));
        QCOMPARE(f.store->badgeCount(f.now()), 2);
        // The count runs over the whole test: one update for the tick and one for the undo. Undo
        // is thus a second write to the server and not just a change on screen.
        QCOMPARE(f.backend.count("update"), 2);

        // Reopen from the done section; open, its chevron points down.
        find<QPushButton>(overview, "deadlines-done")->click();
        f.settle();
        QCOMPARE(chevronWay(find<QPushButton>(overview, "deadlines-done")->icon()), QStringLiteral("down"));
        find<QPushButton>(overview, "deadline-reopen-fin")->click();
        f.settle();
        QVERIFY(overview->findChild<QWidget *>("reveal-next_7_days|fin"));
        // The row just reopened was the last done one, since the undo had already taken the other
        // back. With nothing done, the section's button is gone too.
        QVERIFY(!shown(overview, "deadlines-done"));
        QCOMPARE(f.store->badgeCount(f.now()), 3);
    }

    // Undo on the Deadlines tab restores the done deadline whatever order the server's answers
    // come in. A background load that overtook the tick's own reload, so that the offer to undo
    // came before its answer, must not put the row back among the done ones after the undo.
    void overviewUndoRestoresTheDeadline_data()
    {
        // Each row is one order in which the answers arrive. The strings are compared literally in
        // the test, so a new order needs both a row here and its branch there.
        QTest::addColumn<QString>("order");
        QTest::newRow("plain") << "plain";
        QTest::newRow("load after the tick's reload") << "supersede";
        QTest::newRow("load from before the tick") << "before";
        QTest::newRow("undo while another row is ticked") << "other";
    }
    void overviewUndoRestoresTheDeadline()
    {
        QFETCH(QString, order);
        DeadlineScreenFixture f("de");
        f.backend.rows = {row("x", today.addDays(3), "Strom"), row("y", today.addDays(4), "Gas")};
        f.load();
        auto *overview = addOverview(f);
        // From here on calls queue up in the backend until released by index, oldest first. It is
        // set after the first load and the overview, so those were still answered straight away.
        f.backend.hold = true;
        // Asks the backend anew each time, because each release changes the number and can set off
        // a further call.
        const auto waiting = [&f] { return f.backend.waiting(); };
        // Declared out here so that a load started in one of the branches lives until it is
        // awaited at the end of the test.
        QCoro::Task<std::optional<ReconcileResult>> background;
        bool started = false;
        // This load is asked for before the tick, so its answer, released last, could still bring
        // the state from before. It must not disturb the row after the undo.
        if (order == u"before") {
            background = f.store->load();
            started = true;
        }
        find<QCheckBox>(overview, "deadline-x")->click();
        f.settle();
        if (order == u"other") {
            find<QCheckBox>(overview, "deadline-y")->click();
            f.settle();
        }
        // The tick's update, then its reload.
        f.backend.release(waiting() - (order == u"other" ? 2 : 1));
        f.settle();
        // Here a newer load queues up behind the tick's reload, so two calls wait and 2 - 2 = 0 is
        // the reload. In the other orders the reload is the newest call, hence waiting() - 1,
        // which leaves the older load or the update of y unanswered.
        if (order == u"supersede") {
            background = f.store->load();
            started = true;
            f.settle();
            f.backend.release(waiting() - 2); // the tick's own reload, no longer the newest
        } else {
            f.backend.release(waiting() - 1);
        }
        f.settle();
        QCOMPARE(f.messages->text(), f.texts->deadlineMarkedDone());
        find<QPushButton>(f.messages->bar(), "snack-bar-action")->click();
        f.settle();
        QVERIFY2(overview->findChild<QWidget *>("reveal-next_7_days|x"), "undo shows the row open");
        // Every answer still outstanding, oldest first; the row stays open all along.
        while (waiting() > 0) {
            f.backend.release(0);
            f.settle();
            QVERIFY2(overview->findChild<QWidget *>("reveal-next_7_days|x"),
                     qPrintable(
                         QStringLiteral("the row fell back to done with %1 answers left").arg(waiting())));
        }
        // Only two of the orders start a load of their own. In the others the task is empty and
        // there is nothing to wait for.
        if (started)
            stand_in::await(std::move(background));
        f.settle();
        QVERIFY(overview->findChild<QWidget *>("reveal-next_7_days|x"));
        // The screen alone isn't proof: the server's own row has to be open as well, or the next
        // load would bring the done state back.
        QVERIFY(!f.backend.rows.first().isDone());
        QCOMPARE(f.backend.rows.first().id, QStringLiteral("x"));
    }

    void overviewEmptyAllDoneAndOffline_data() { addLanguages(); }
    void overviewEmptyAllDoneAndOffline()
    {
        QFETCH(QString, lang);
        DeadlineScreenFixture f(lang);
        f.load();
        auto *overview = addOverview(f);
        QVERIFY(shown(overview, "deadlines-empty-title"));
        QCOMPARE(find<QLabel>(overview, "deadlines-empty-title")->text(), f.texts->deadlinesEmptyTitle());

        // Changing the backend's rows and loading again plays a change on the server; the overview
        // already on the page has to follow the store without being rebuilt.
        f.backend.rows = {row("fin", today, "Alt", true)};
        f.load();
        f.settle();
        QVERIFY(!shown(overview, "deadlines-empty-title"));
        QVERIFY(shown(overview, "deadlines-all-done"));
        // The hint is about ticking, and there is no open row left to tick. In the test above it
        // shows with the same done row because open ones stand beside it.
        QVERIFY(!shown(overview, "deadlines-done-hint"));

        f.backend.rows = {row("a", today.addDays(1), "Miete")};
        // The empty method name makes every call fail, the list included. The new row "a"
        // therefore never reaches the store, and the overview keeps to what it knew before.
        f.backend.failure = failing(QString(), ApiFailure::connectionError());
        f.load();
        f.settle();
        QVERIFY(shown(overview, "deadlines-error"));
        QVERIFY(shown(overview, "deadlines-retry"));
        QCOMPARE(find<QLabel>(overview, "deadlines-error")->text(),
                 errorMessage(*f.texts, "connection_error"));
        // A tick made now couldn't be sent, so no box that is still on the page may be enabled.
        for (QCheckBox *box : overview->findChildren<QCheckBox *>())
            QVERIFY(!box->isEnabled());
    }

    // A failed tick puts the row back and says why.
    void overviewToggleFailureRestoresTheRow()
    {
        DeadlineScreenFixture f("de");
        f.backend.rows = {appointmentRow("t", today.addDays(2), "Termin")};
        f.load();
        auto *overview = addOverview(f);
        // Set after the load, and for "update" alone: the row has to be on screen first, and the
        // list must still answer if the store asks again.
        f.backend.failure = failing("update", ApiFailure("deadline_not_found", 404));
        find<QCheckBox>(overview, "deadline-t")->click();
        f.settle();
        QCOMPARE(f.messages->text(), f.texts->appointmentGone());
        QVERIFY(find<QCheckBox>(overview, "deadline-t"));
        // Looked up afresh, since the list may have been rebuilt and the box that was clicked may
        // no longer be the one on the page.
        QVERIFY(!find<QCheckBox>(overview, "deadline-t")->isChecked());
    }

    // Closing the window with the sheet open takes the deadline store down before the section.
    void sectionOutlivesItsStore()
    {
        DeadlineScreenFixture f(QStringLiteral("de"));
        f.load();
        // QPointer turns null by itself when the section is deleted, which is what the last check
        // reads.
        QPointer<DocumentDeadlinesSection> section = addSection(f, letter());
        QVERIFY(shown(section, "document-deadlines-empty"));
        // These two go while the section still stands. Its destructor, run next by the delete, has
        // to manage without either of them. The order is the whole point of the test, so keep the
        // delete last.
        f.remember.reset();
        f.store.reset();
        delete section.data();
        QVERIFY(!section);
    }

    void sheetRefusesMissingFields_data() { addLanguages(); }
    void sheetRefusesMissingFields()
    {
        QFETCH(QString, lang);
        DeadlineScreenFixture f(lang);
        f.load();
        auto *section = addSection(f, letter());
        QVERIFY(shown(section, "document-deadlines-empty"));
        find<QPushButton>(section, "add-deadline")->click();
        f.settle();
        OvraSheet *sheet = openSheet(f.window.get());
        QVERIFY(sheet);
        // Blanks only. The note is trimmed before it is judged, so this counts as empty and must
        // raise the same error as no text.
        find<QLineEdit>(sheet, "deadline-note")->setText("   ");
        find<QPushButton>(sheet, "deadline-save")->click();
        f.settle();
        QCOMPARE(find<QLabel>(sheet, "deadline-date-error")->text(), f.texts->deadlineDateMissing());
        QCOMPARE(find<QLabel>(sheet, "deadline-note-error")->text(), f.texts->deadlineNoteMissing());
        // Both errors come from the sheet itself; the backend isn't asked at all.
        QCOMPARE(f.backend.count("create"), 0);
        // Both fields are marked, the date row as the note field is.
        auto *dateRow = find<QWidget>(sheet, "deadline-date");
        // The style sheet picks the outline by this property. An empty value means the normal
        // look, which is what the checks below expect once the field is put right.
        QCOMPARE(dateRow->property("fieldState").toString(), QStringLiteral("error"));
        QCOMPARE(find<QWidget>(sheet, "deadline-note")->property("fieldState").toString(),
                 QStringLiteral("error"));
        // The property alone doesn't prove that the outline is drawn, so the row is painted into
        // an image. One pixel in from the left edge, at half height, lies on the outline and clear
        // of icon and text.
        const QImage marked = dateRow->grab().toImage();
        QCOMPARE(marked.pixelColor(1, marked.height() / 2), OvraColors::danger);
        // Typing clears the note error.
        find<QLineEdit>(sheet, "deadline-note")->setText("Zahlen");
        QVERIFY(!shown(sheet, "deadline-note-error"));
        QVERIFY(find<QWidget>(sheet, "deadline-note")->property("fieldState").toString().isEmpty());
        // A picked day clears the date error and its outline.
        f.pickedDate = QDate(2026, 12, 24);
        // A click on the row asks the fixture's date picker, which answers with pickedDate without
        // opening a dialog. That value must be set before the click.
        QTest::mouseClick(dateRow, Qt::LeftButton);
        f.settle();
        QVERIFY(!shown(sheet, "deadline-date-error"));
        QVERIFY(dateRow->property("fieldState").toString().isEmpty());
        QVERIFY(shown(sheet, "deadline-web-hint"));
        // The hint's light panel is painted (a screen's name for it must not lose its fill).
        const QImage hint = find<QWidget>(sheet, "deadline-web-hint")->grab().toImage();
        QCOMPARE(hint.pixelColor(4, hint.height() / 2), OvraColors::mist);
        // Only a suggestion can be turned down as not being a deadline. This one is entered by
        // hand, so the sheet has no such button; the suggestion test further down presses it.
        QVERIFY(!sheet->findChild<QWidget *>("deadline-not-a-deadline"));
    }

    void sheetCreatesADeadline_data() { addLanguages(); }
    void sheetCreatesADeadline()
    {
        QFETCH(QString, lang);
        DeadlineScreenFixture f(lang);
        f.load();
        auto *section = addSection(f, letter());
        find<QPushButton>(section, "add-deadline")->click();
        f.settle();
        OvraSheet *sheet = openSheet(f.window.get());
        f.pickedDate = QDate(2026, 12, 24);
        QTest::mouseClick(find<QWidget>(sheet, "deadline-date"), Qt::LeftButton);
        f.settle();
        // One click asks for a date exactly once.
        QCOMPARE(f.datePickerOpened, 1);
        find<QLineEdit>(sheet, "deadline-note")->setText("  Geschenke kaufen ");
        find<QPushButton>(sheet, "deadline-save")->click();
        f.settle();
        QCOMPARE(f.backend.count("create"), 1);
        // The label typed with blanks around it, "  Geschenke kaufen ", is sent trimmed. The
        // source tells the server that the deadline was entered by hand and didn't come from a
        // suggestion.
        QCOMPARE(lastCall(f.backend, "create").created.label, "Geschenke kaufen");
        QCOMPARE(lastCall(f.backend, "create").created.dueDate, QDate(2026, 12, 24));
        QCOMPARE(lastCall(f.backend, "create").created.source, DeadlineSource::manual);
        QVERIFY(!openSheet(f.window.get()));
        QCOMPARE(f.messages->text(), f.texts->rememberedWeb());
        // The id is given when the deadline is created, so it is read from the store and not
        // assumed. Finding the row proves that the section took up the new deadline as well.
        QVERIFY(find<QWidget>(section, "row-" + f.store->deadlines().first().id));
    }

    void sheetEditsOnlyWhatChanged_data() { addLanguages(); }
    void sheetEditsOnlyWhatChanged()
    {
        QFETCH(QString, lang);
        DeadlineScreenFixture f(lang);
        f.backend.rows = {row("d1", today.addDays(5), "Miete")};
        f.load();
        QWidget *host = addHost(f);
        // Label and due date equal those of the saved row, so saving straight away leaves the
        // sheet nothing to send.
        const DeadlineDraft draft = manual(DeadlineKind::payment, "Miete", today.addDays(5));
        OvraSheet *sheet = openSavedSheet(f, host, draft, f.store->deadlines().first());
        QCOMPARE(find<QLabel>(sheet, "deadline-sheet-title")->text(), f.texts->deadlineSheetEdit());
        // Unchanged: closes with no message and sends nothing.
        find<QPushButton>(sheet, "deadline-save")->click();
        f.settle();
        QVERIFY(!openSheet(f.window.get()));
        QVERIFY(!f.messages->isShowing());
        QCOMPARE(f.backend.count("update"), 0);

        sheet = openSavedSheet(f, host, draft, f.store->deadlines().first());
        find<QLineEdit>(sheet, "deadline-note")->setText("Miete Januar");
        find<QPushButton>(sheet, "deadline-save")->click();
        f.settle();
        QCOMPARE(f.backend.count("update"), 1);
        QCOMPARE(lastCall(f.backend, "update").update.label, std::optional<QString>("Miete Januar"));
        // An update carries only the fields that changed, and an empty optional means leave this
        // alone. Sending the old date or reminder along could overwrite a change made elsewhere in
        // the meantime.
        QVERIFY(!lastCall(f.backend, "update").update.dueDate);
        QVERIFY(!lastCall(f.backend, "update").update.remind);
        QCOMPARE(f.store->deadlines().first().label, "Miete Januar");
    }

    void sheetSaveFailureKeepsTheEntry()
    {
        DeadlineScreenFixture f("de");
        const Deadline appointment = appointmentRow("d1", today.addDays(5), "Arzt");
        f.backend.rows = {appointment};
        f.load();
        QWidget *host = addHost(f);
        OvraSheet *sheet = openSavedSheet(f, host, manual(DeadlineKind::appointment, "Arzt"), appointment);
        // From here every call fails. The rows were loaded before, so the sheet opens normally and
        // only the save runs into the error.
        f.backend.failure = failing(QString(), ApiFailure("deadline_not_found", 404));
        find<QLineEdit>(sheet, "deadline-note")->setText("Zahnarzt");
        find<QPushButton>(sheet, "deadline-save")->click();
        f.settle();
        // It must be the very same sheet, still open, and not a new one that has lost the input.
        // The typed "Zahnarzt" stays and the save button works again, so the user can simply try
        // once more.
        QCOMPARE(openSheet(f.window.get()), sheet);
        QCOMPARE(find<QLabel>(sheet, "deadline-save-error")->text(), f.texts->appointmentGone());
        QCOMPARE(find<QLineEdit>(sheet, "deadline-note")->text(), "Zahnarzt");
        QVERIFY(find<QPushButton>(sheet, "deadline-save")->isEnabled());
        // The store must not run ahead of the server: the label stays "Arzt" until a save
        // succeeds.
        QCOMPARE(f.store->deadlines().first().label, "Arzt");
    }

    void deleteWithUndo_data() { addLanguages(); }
    // Deleting takes the row off the screen at once but holds back the call to the server while
    // undo is offered. The first round takes the deletion back, the second lets the time run out.
    void deleteWithUndo()
    {
        QFETCH(QString, lang);
        DeadlineScreenFixture f(lang);
        f.backend.rows = {row("d1", today.addDays(5), "Miete"), row("d2", today.addDays(6), "Strom")};
        f.load();
        auto *overview = addOverview(f);
        const DeadlineDraft draft = manual(DeadlineKind::payment, "Miete");
        OvraSheet *sheet = openSavedSheet(f, overview, draft, f.store->deadlines().first());
        find<QPushButton>(sheet, "deadline-delete")->click();
        f.settle();
        QVERIFY(!openSheet(f.window.get()));
        QVERIFY(!overview->findChild<QWidget *>("reveal-next_7_days|d1"));
        QCOMPARE(f.messages->text(), f.texts->deadlineDeleted());
        // This hint holds a value as long as a deletion is waiting and is empty again once it has
        // been sent, as the end of the test checks.
        QVERIFY(deadlineDeleteHint().has_value());
        find<QPushButton>(f.messages->bar(), "snack-bar-action")->click();
        f.settle();
        QVERIFY(overview->findChild<QWidget *>("reveal-next_7_days|d1"));
        // Longer than the undo window, which is over by 4.1 seconds in the second round. Had the
        // undo left the timer running, the deletion would go out here.
        f.clock.advance(5s);
        QCOMPARE(f.backend.count("delete"), 0);

        // Deleted again and left alone: sent when the undo window ends, and the offer closes.
        find<QPushButton>(openSavedSheet(f, overview, draft, f.store->deadlines().first()), "deadline-delete")
            ->click();
        f.settle();
        QVERIFY(f.messages->isShowing());
        // Only the test's clock moves, so no real time is spent. The step takes it just past the
        // end of the undo window, and settle() then lets the call and the closing of the message
        // finish.
        f.clock.advance(4100ms);
        f.settle();
        // One call in the whole test: the first deletion, taken back, never reached the server.
        QCOMPARE(f.backend.count("delete"), 1);
        QVERIFY(!f.messages->isShowing());
        QVERIFY(!deadlineDeleteHint().has_value());
    }

    // Leaving the tab while a deletion waits sends it at once.
    void leavingTheOverviewFlushesDeletes()
    {
        DeadlineScreenFixture f("de");
        f.backend.rows = {row("d1", today.addDays(5), "Miete")};
        f.load();
        auto *overview = addOverview(f);
        const DeadlineDraft draft = manual(DeadlineKind::payment, "Miete");
        find<QPushButton>(openSavedSheet(f, overview, draft, f.store->deadlines().first()), "deadline-delete")
            ->click();
        f.settle();
        // The clock isn't moved in this test, so the deletion counted below can only come from the
        // overview going away and not from the undo timer.
        delete overview;
        f.settle();
        QCOMPARE(f.backend.count("delete"), 1);
        // The offer goes with it: once the deletion is sent there is nothing left to undo.
        QVERIFY(!f.messages->isShowing());
    }

    void exportWithoutReminderHasNoAlarm()
    {
        DeadlineScreenFixture f("de");
        Deadline quiet = row("d1", today.addDays(5), "Miete");
        // The switch under test. The calendar file has to follow it, as a calendar program would
        // otherwise remind of a deadline the user wants kept quiet.
        quiet.remind = false;
        f.backend.rows = {quiet};
        f.load();
        QWidget *host = addHost(f);
        OvraSheet *sheet = openSavedSheet(f, host, manual(DeadlineKind::payment, "Miete"), quiet);
        auto *calendar = find<QPushButton>(sheet, "deadline-calendar");
        // Pressed by the keyboard: the focus stays on it while it waits and after.
        calendar->setFocus(Qt::TabFocusReason);
        calendar->click();
        f.settle();
        QCOMPARE(find<QLabel>(sheet, "deadline-calendar-feedback")->text(), f.texts->calendarOpenFile());
        // Disabling a focused button while the export runs would push the focus on to another
        // widget, and a keyboard user would lose their place.
        QCOMPARE(QApplication::focusWidget(), calendar);
        // The save dialog of the fixture writes into a folder of its own, so the one file found
        // there is the export just made.
        const QStringList files = QDir(f.saveDialog.folder.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile file(f.saveDialog.folder.filePath(files.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // VALARM is the iCalendar component for an alarm. The file is searched as raw bytes, so
        // its name must not occur anywhere in it.
        QVERIFY(!file.readAll().contains("VALARM"));

        // A cancelled save dialog says nothing.
        f.saveDialog.cancel = true;
        calendar->click();
        f.settle();
        // Cancelling is a choice and not an error. The message of the export before must go too,
        // or it would seem to belong to this attempt.
        QVERIFY(!shown(sheet, "deadline-calendar-feedback"));
        QCOMPARE(QApplication::focusWidget(), calendar);
    }

    void sectionRemembersAndDismissesSuggestions()
    {
        DeadlineScreenFixture f("de");
        f.load();
        auto *section =
            addSection(f, letter("Stadtwerke Neustadt\n\nBitte zahlen Sie den Betrag von 80,00 EUR "
                                 "bis zum 07.01.2027 auf unser Konto.\nBitte reichen Sie die "
                                 "Zählerstände innerhalb von 14 Tagen nach Erhalt ein.\n"));
        // The letter holds a fixed date, 07.01.2027, and a period counted from receipt, 14 days,
        // which has no date of its own. Both have to be found for the two halves of the test.
        QVERIFY(section->shownSuggestions().size() >= 2);
        QSignalSpy announced(section, &DocumentDeadlinesSection::announced);
        // Taken as a copy, since the section's list changes as soon as the suggestion is
        // remembered. Its number makes up the names of the card's widgets.
        const DeadlineSuggestion dated = section->shownSuggestions().first();
        QVERIFY(dated.date);
        const QString base = "suggestion-" + QString::number(dated.number);
        QCOMPARE(find<QLabel>(section, base + "-hint")->text(), f.texts->deadlinesWebHint());
        find<QPushButton>(section, base + "-remember")->click();
        f.settle();
        QCOMPARE(f.backend.count("create"), 1);
        QCOMPARE(f.messages->text(), f.texts->rememberedWeb());
        // The confirmation is read out; the bar carries it for assistive technology.
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.first().first().toString(), f.texts->rememberedWeb());
        QCOMPARE(f.messages->bar()->accessibleName(), f.texts->rememberedWeb());
        QVERIFY(!section->findChild<QWidget *>(base));

        // The undated period opens the sheet instead of saving.
        const DeadlineSuggestion period = section->shownSuggestions().first();
        // With the dated suggestion remembered and gone, the undated one has moved up to first
        // place. Having no date, it can't be saved in one step, and there is no date to change
        // either.
        QVERIFY(!period.date);
        const QString periodBase = "suggestion-" + QString::number(period.number);
        QVERIFY(!section->findChild<QWidget *>(periodBase + "-change"));
        find<QPushButton>(section, periodBase + "-remember")->click();
        f.settle();
        OvraSheet *sheet = openSheet(f.window.get());
        QVERIFY(sheet);
        find<QPushButton>(sheet, "deadline-not-a-deadline")->click();
        f.settle();
        QVERIFY(!openSheet(f.window.get()));
        QCOMPARE(f.messages->text(), f.texts->suggestionDismissed());
        // Still the one announcement from the saving: turning down a suggestion shows a message
        // but isn't announced by the section.
        QCOMPARE(announced.size(), 1);
        QVERIFY(!section->findChild<QWidget *>(periodBase));
        find<QPushButton>(f.messages->bar(), "snack-bar-action")->click();
        f.settle();
        // Undo brings the card back under the same number, so a dismissal isn't final while the
        // offer stands.
        QVERIFY(section->findChild<QWidget *>(periodBase));
    }

    // Saving a reminder kept from the older version confirms it aloud too.
    void sectionAnnouncesTheSavedLegacyReminder()
    {
        DeadlineScreenFixture f("de");
        // Midnight UTC of 7 January 2027 in milliseconds. The "at" value lies 86,400,000 ms, or 24
        // hours, before it and so falls on 6 January. The key ends in the letter's id, "doc1",
        // which ties the entry to the section, and it is written before the section is made.
        const qint64 day = QDateTime(QDate(2027, 1, 7), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
        f.preferences.setValue("deadline_reminder.doc1",
                               QString::fromStdString(nlohmann::json{{"title", "Stadtwerke"},
                                                                     {"day", day},
                                                                     {"at", day - 86400000},
                                                                     {"id", 7}}
                                                          .dump()));
        f.load();
        auto *section = addSection(f, letter());
        QSignalSpy announced(section, &DocumentDeadlinesSection::announced);
        QVERIFY(shown(section, "legacy-reminder-save"));
        find<QPushButton>(section, "legacy-reminder-save")->click();
        f.settle();
        QCOMPARE(f.backend.count("create"), 1);
        // The milliseconds must come back as the calendar day they stand for, 7 January, and not
        // slip to a neighbouring day on the way.
        QCOMPARE(lastCall(f.backend, "create").created.dueDate, QDate(2027, 1, 7));
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.first().first().toString(), f.messages->text());
        QCOMPARE(f.messages->text(), f.texts->rememberedWeb());
    }

    // Every line of a quote on a card is drawn whole: a line drawn on its own never loses its
    // last word (a clock time such as 10:00) to a second, clipped line.
    void quoteSnippetDrawsEveryLineWhole()
    {
        DeadlineScreenFixture f("de");
        const QString quote = "Bitte kommen Sie am 12.01.2027 um 10:00 Uhr in unsere Geschäftsstelle in der "
                              "Hauptstraße 5.";
        auto *snippet = new QuoteSnippet(quote);
        f.add(snippet);
        auto *text = snippet->findChild<ElidedLabel *>("quote-snippet-text");
        QVERIFY(text);
        int checked = 0;
        // Goes pixel by pixel, because a clipped last word shows up only at the few widths where
        // measuring and drawing disagree about a break. 120 to 420 makes 301 widths.
        for (int width = 120; width <= 420; ++width) {
            // The height is the one the label itself asks for at this width, so the whole quote
            // has room and a line that is cut off is the label's doing.
            text->setFixedSize(width, text->heightForWidth(width));
            const QStringList lines = text->shownLines(width);
            QImage image(text->size(), QImage::Format_ARGB32);
            image.fill(Qt::white);
            text->render(&image);
            const QFontMetrics metrics(text->font());
            // Splits the picture into equal bands, one per line. The max keeps an empty list of
            // lines from dividing by zero.
            const int step = text->height() / std::max<qsizetype>(1, lines.size());
            for (int k = 0; k < lines.size(); ++k) {
                // The rightmost inked column of the line's band reaches about as far as its text.
                int right = -1;
                // Each pixel row is read from the right edge inwards and only down to the best
                // column so far, as anything left of that can't change the result. A grey value
                // under 200 on the white ground counts as ink, which passes over the faintest
                // edges of the letters.
                for (int y = k * step; y < (k + 1) * step && y < image.height(); ++y)
                    for (int x = image.width() - 1; x > right; --x)
                        if (qGray(image.pixel(x, y)) < 200) {
                            right = x;
                            break;
                        }
                // The ink may end a little before the measured advance because of the space after
                // the last letter, hence 6 pixels of leeway. A line of 200 pixels has to be inked
                // to column 194 or beyond; without its last word it would end far short of that.
                const int expected = std::min(metrics.horizontalAdvance(lines[k]), width) - 6;
                QVERIFY2(right >= expected,
                         qPrintable(QStringLiteral("width %1, line \"%2\" inked to %3 of %4")
                                        .arg(width)
                                        .arg(lines[k])
                                        .arg(right)
                                        .arg(expected)));
                ++checked;
            }
        }
        // 301 widths with at least one line each give 301 checks or more, so a label that reports
        // no lines can't pass unnoticed.
        QVERIFY(checked > 300);
    }

    // In Arabic and Persian the card's quote stands at the start edge as the sheet's does: the
    // bar on the right, the German lines ending at the right beside it.
    void quoteSnippetStandsAtTheStartEdge_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("de") << QStringLiteral("de");
        QTest::newRow("ar") << QStringLiteral("ar");
        QTest::newRow("fa") << QStringLiteral("fa");
    }

    void quoteSnippetStandsAtTheStartEdge()
    {
        QFETCH(QString, language);
        DeadlineScreenFixture f(language);
        auto *snippet = new QuoteSnippet(QStringLiteral("Bitte zahlen Sie bis zum 15.02.2027."));
        f.add(snippet);
        auto *text = snippet->findChild<ElidedLabel *>("quote-snippet-text");
        // The bar has no object name of its own to go by; it is told from the other widgets by its
        // surface style.
        QWidget *bar = nullptr;
        for (QWidget *w : snippet->findChildren<QWidget *>())
            if (w->property("surfaceStyle").toString().startsWith(u"quoteBar"))
                bar = w;
        QVERIFY(text && bar);
        const bool rtl = language != u"de";
        // True and true in Arabic and Persian, false and false in German: the bar is right of the
        // text exactly when the language runs from right to left.
        QCOMPARE(bar->x() > text->x(), rtl);
        // The line's ink ends at the edge beside the bar.
        QImage image(text->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        text->render(&image);
        // Starting values that the first inked column is sure to replace. If last is still -1
        // afterwards, nothing was drawn and the distances below would mean nothing.
        int first = image.width();
        int last = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 200) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        QVERIFY(last >= 0);
        // The quote is German in all three languages, so its direction can't move it to the right;
        // the label has to place it there. Up to 8 pixels between ink and edge are allowed for the
        // letters' own spacing.
        if (rtl)
            QVERIFY2(last >= image.width() - 8,
                     qPrintable(QStringLiteral("%1 of %2").arg(last).arg(image.width())));
        else
            QVERIFY2(first <= 8, qPrintable(QString::number(first)));
    }

    // A quote keeps inside its card at every width, left to right and right to left: the card's
    // snippet, the sheet's block and the explanation's row, a long word and a clock time included.
    void quoteStaysInsideItsCard_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("place");
        // Two languages times three places give six runs, each named after its place and language.
        for (const char *language : {"de", "ar"})
            for (const char *place : {"suggestion card", "sheet block", "explanation row"})
                QTest::addRow("%s, %s", place, language)
                    << QString::fromLatin1(language) << QString::fromLatin1(place);
    }

    void quoteStaysInsideItsCard()
    {
        QFETCH(QString, language);
        QFETCH(QString, place);
        DeadlineScreenFixture f(language);
        const QString quote = "Gegen diesen Bescheid ist innerhalb der Widerspruchsbegründungsfrist bis zum "
                              "12.01.2027 um 10:00 Uhr Widerspruch einzulegen.";
        auto *card = new QFrame;
        // The margin of 16 pixels is counted on again below, where the quote must end before the
        // right margin begins. Change both together.
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(16, 16, 16, 16);
        if (place == u"suggestion card") {
            DeadlineSuggestion s;
            s.kind = DeadlineKind::objection;
            s.date = QDate(2027, 1, 12);
            s.quote = quote;
            column->addWidget(
                new DeadlineSuggestionCard(s, f.clock.now(), std::nullopt, false, std::nullopt, card));
        } else if (place == u"sheet block") {
            column->addWidget(new DeadlineQuoteBlock(quote, QStringLiteral("Erkannter Text"), card));
        } else {
            column->addWidget(new ExplanationDeadlineRow(quote, letter(quote), f.env(), 0, card));
        }
        f.add(card);
        int checked = 0;
        // 200 to 520 in steps of 40 makes nine widths. The final count of at least nine matches
        // one quote found per width.
        for (int width = 200; width <= 520; width += 40) {
            f.window->resize(width, 900);
            f.settle();
            // A long word that can't be broken would raise the card's minimum width and push it
            // past the window. This catches that before the positions inside the card are looked
            // at.
            QVERIFY2(card->width() <= width, qPrintable(QString::number(card->width())));
            // The three places draw the quote with different label classes, so both kinds are
            // tried and other widgets get an empty text. Hidden ones are passed over, as their
            // geometry says nothing about what is seen.
            for (QWidget *text : card->findChildren<QWidget *>()) {
                auto *label = qobject_cast<QLabel *>(text);
                auto *elided = qobject_cast<ElidedLabel *>(text);
                const QString shown = label ? label->text() : elided ? elided->text() : QString();
                if (!text->isVisible() || !shown.contains(QStringLiteral("Widerspruch")))
                    continue;
                const QRect inCard(text->mapTo(card, QPoint(0, 0)), text->size());
                // Positions are taken within the card. In a card 200 pixels wide the quote may
                // reach column 184 at most, where the right margin begins.
                QVERIFY2(inCard.left() >= 0 && inCard.right() <= card->width() - 16,
                         qPrintable(QStringLiteral("width %1: quote at %2..%3 of %4")
                                        .arg(width)
                                        .arg(inCard.left())
                                        .arg(inCard.right())
                                        .arg(card->width())));
                // A wrapped label breaks its lines within itself; no word runs past it.
                if (label)
                    QVERIFY2(label->wordWrap() && label->minimumSizeHint().width() <= label->width(),
                             qPrintable(QStringLiteral("width %1: label %2 needs %3")
                                            .arg(width)
                                            .arg(label->width())
                                            .arg(label->minimumSizeHint().width())));
                ++checked;
            }
        }
        QVERIFY(checked >= 9);
    }

    // The quote's label breaks its lines where it measured them and draws each as measured: the
    // letter's line breaks stay breaks, and a carriage return left inside a line takes the room
    // the painter gives it, so no line runs past the label's edge, at any width.
    void quoteLabelDrawsTheLinesItMeasured()
    {
        // No fixture is needed, as only the label is measured. The host is its parent and deletes
        // it at the end of the test.
        QWidget host;
        auto *label = static_cast<ElidedLabel *>(
            deadlineQuoteText(QStringLiteral("Bitte zahlen Sie:\n- die Miete\n- den Strom"),
                              OvraType::bodyLarge(), &host));
        // At 600 pixels none of these short lines needs wrapping, so the result shows the letter's
        // own breaks and no others.
        QCOMPARE(label->shownLines(600),
                 (QStringList{QStringLiteral("Bitte zahlen Sie:"), QStringLiteral("- die Miete"),
                              QStringLiteral("- den Strom")}));

        // Carriage returns stand here in the middle of lines, doubled, and in front of a newline.
        // The last line must come out as "- Klage" at every width, with nothing left over from the
        // "\r\n" before it.
        label->setText(
            QStringLiteral("Gegen diesen Bescheid\r ist innerhalb eines Monats nach Bekanntgabe bis\r "
                           "zum 12.01.2027 um 10:00 Uhr\r Widerspruch einzulegen;\r\r die "
                           "Begründungsfrist endet am 26.01.2027.\nDanach:\r\n- Klage"));
        const QFontMetrics metrics(label->font());
        // Every width is tried, since where a line breaks can shift with a single pixel, and so
        // can the line in which a carriage return ends up.
        for (int width = 120; width <= 700; ++width) {
            const QStringList lines = label->shownLines(width);
            QVERIFY(lines.size() >= 2);
            QCOMPARE(lines.last(), QStringLiteral("- Klage"));
            // The text is measured the way it is painted, as a single line in a rectangle far
            // larger than needed, so that the rectangle itself can't limit the result.
            // horizontalAdvance could give another width for a line holding a carriage return.
            for (const QString &line : lines) {
                // As the painter lays out one line of text.
                const int drawn =
                    metrics.boundingRect(QRect(0, 0, 100000, 1000), Qt::AlignLeft | Qt::TextSingleLine, line)
                        .width();
                QVERIFY2(drawn <= width,
                         qPrintable(QStringLiteral("%1 px wide at %2: %3").arg(drawn).arg(width).arg(line)));
            }
        }
    }

    // In the sheet the quote wraps within what the scroll area shows: with a vertical scroll bar
    // (a low window, a message under the actions) its lines stay clear of the viewport's edges.
    void sheetQuoteWrapsInsideTheScrolledViewport_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QSize>("size");
        for (const char *lang : {"de", "ar"}) {
            QTest::addRow("%s, 520x420", lang) << QString::fromLatin1(lang) << QSize(520, 420);
            QTest::addRow("%s, 900x460", lang) << QString::fromLatin1(lang) << QSize(900, 460);
            QTest::addRow("%s, 360x520", lang) << QString::fromLatin1(lang) << QSize(360, 520);
        }
    }
    void sheetQuoteWrapsInsideTheScrolledViewport()
    {
        QFETCH(QString, lang);
        QFETCH(QSize, size);
        DeadlineScreenFixture f(lang);
        f.load();
        // The lines of a letter read from a PDF end in carriage returns.
        const QString quote = "Stadtwerke Musterstadt GmbH, Sehr geehrte Damen und Herren, gegen diesen Bescheid\r "
                              "ist innerhalb eines Monats nach Bekanntgabe bis\r zum 12.01.2027 um 10:00 Uhr\r\n"
                              "Widerspruch einzulegen; die Widerspruchsbegründungsfrist endet am 26.01.2027.";
        Deadline existing = makeDeadline("d-quote", "doc1", QDate(2027, 1, 12), DeadlineKind::objection, quote);
        DeadlineDraft draft{"doc1", DeadlineKind::objection, "Widerspruch", DeadlineSource::suggestion,
                            QDate(2027, 1, 12), 1, quote};
        QWidget *host = addHost(f);
        // Resized before the sheet opens, so that it is laid out in the low window from the start
        // and needs its scroll bar at once.
        f.window->resize(size);
        f.settle();
        OvraSheet *sheet = openSavedSheet(f, host, draft, existing);
        QVERIFY(sheet);
        // Run once after opening and once after the export. The checks inside return from this
        // lambda only: a failure is recorded, but the rest of the test still runs. The argument
        // serves only to say in the message which of the two it was.
        auto check = [&](const char *when) {
            f.settle();
            QScrollArea *scroll = sheet->scrollArea();
            QWidget *viewport = scroll->viewport();
            auto *text = find<ElidedLabel>(sheet, "deadline-quote-text");
            QVERIFY(text && text->isVisible());
            // Seen from the viewport and not from the content, as the viewport is what remains
            // visible beside the scroll bar.
            const QRect inViewport(text->mapTo(viewport, QPoint(0, 0)), text->size());
            const QString where = QStringLiteral("%1: quote %2..%3, viewport 0..%4, content %5, bar %6")
                                      .arg(QString::fromLatin1(when))
                                      .arg(inViewport.left())
                                      .arg(inViewport.right())
                                      .arg(viewport->width() - 1)
                                      .arg(scroll->widget()->width())
                                      .arg(scroll->verticalScrollBar()->isVisible());
            // right() is the last pixel inside the rectangle, so it must be less than the width:
            // in a viewport 400 pixels wide, 399 is the furthest allowed.
            QVERIFY2(inViewport.left() >= 0 && inViewport.right() < viewport->width(), qPrintable(where));
            // Content wider than the viewport would have to be scrolled sideways, even if the
            // quote itself happened to fit.
            QVERIFY2(scroll->widget()->width() <= viewport->width(), qPrintable(where));
            // Every line it draws fits the width it has.
            const QFontMetrics metrics(text->font());
            for (const QString &line : text->shownLines(text->width()))
                QVERIFY2(metrics.horizontalAdvance(line) <= text->width(),
                         qPrintable(where + QStringLiteral(": ") + line));
        };
        check("opened");
        // Without the bar the case under test wouldn't have come up, and the check before it would
        // have proved little.
        QVERIFY(sheet->scrollArea()->verticalScrollBar()->isVisible());
        // The calendar export's message adds a line under the actions.
        auto *calendar = find<QPushButton>(sheet, "deadline-calendar");
        QVERIFY(calendar);
        calendar->click();
        check("after the calendar export");
        sheet->finish();
        f.settle();
    }

    void sectionShowsAlreadySavedUnderTheCard()
    {
        DeadlineScreenFixture f("de");
        f.load();
        auto *section =
            addSection(f, letter("Bitte zahlen Sie den Betrag bis zum 07.01.2027 auf unser Konto.\n"));
        QCOMPARE(section->shownSuggestions().size(), 1);
        const QString base = "suggestion-" + QString::number(section->shownSuggestions().first().number);
        f.backend.failure = failing("create", ApiFailure("deadline_exists", 409));
        // The first load has already asked for the list, so the number is noted here and compared
        // with one more afterwards: on deadline_exists the list is fetched again to get the
        // deadline that is already there.
        const int lists = f.backend.count("list");
        find<QPushButton>(section, base + "-remember")->click();
        f.settle();
        QCOMPARE(find<QLabel>(section, base + "-error")->text(), errorMessage(*f.texts, "deadline_exists"));
        // The card stays usable after the refusal, with the reason written beneath it.
        QVERIFY(find<QPushButton>(section, base + "-remember")->isEnabled());
        QCOMPARE(f.backend.count("list"), lists + 1);
    }

    void sharedDocumentShowsNothing()
    {
        DeadlineScreenFixture f("de");
        f.load();
        OvraDocument document = letter();
        // A shared letter gets no way to add deadlines and no loading line either. shown() accepts
        // both a widget that was never made and one that is hidden.
        document.shared = true;
        auto *section = addSection(f, document);
        QVERIFY(!shown(section, "add-deadline"));
        QVERIFY(!shown(section, "document-deadlines-loading"));
    }

    // The system date picker names months and days in the screen's language.
    void datePickerSpeaksTheScreensLanguage()
    {
        for (const auto &[lang, language] :
             {std::pair{"de", QLocale::German}, std::pair{"ar", QLocale::Arabic}}) {
            DeadlineScreenFixture f(lang);
            QWidget *host = addHost(f);
            const QDate day(2027, 1, 20);
            QCoro::Task<std::optional<QDate>> picking =
                systemPickDate(host, day, day.addDays(-30), day.addDays(30));
            // The picker is a dialog waited for by a coroutine. The call comes back with the task
            // still running, and once the event loop has turned, the calendar can be found under
            // the host's window.
            f.settle();
            auto *calendar = host->window()->findChild<QCalendarWidget *>("deadline-date-picker-calendar");
            QVERIFY(calendar);
            QCOMPARE(calendar->locale().language(), language);
            // The dialog has to be closed before the task is awaited, or the wait would have
            // nothing to end it. Closing without a choice gives an empty date.
            calendar->parentWidget()->close();
            QCOMPARE(stand_in::await(std::move(picking)), std::optional<QDate>());
        }
    }

    // The picker marks the day it starts on, also where the week starts on another day than in
    // the system's locale (Sunday in English, Saturday in Arabic).
    void datePickerMarksItsDay_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<Qt::DayOfWeek>("firstDay");
        QTest::newRow("de") << "de" << Qt::Monday;
        QTest::newRow("en") << "en" << Qt::Sunday;
        QTest::newRow("ar") << "ar" << Qt::Saturday;
    }
    void datePickerMarksItsDay()
    {
        QFETCH(QString, lang);
        QFETCH(Qt::DayOfWeek, firstDay);
        DeadlineScreenFixture f(lang);
        QWidget *host = addHost(f);
        const QDate day(2026, 12, 17);
        QCoro::Task<std::optional<QDate>> picking =
            systemPickDate(host, day, QDate(1900, 1, 1), QDate(9998, 12, 31));
        f.settle();
        auto *calendar = host->window()->findChild<QCalendarWidget *>("deadline-date-picker-calendar");
        QVERIFY(calendar);
        QCOMPARE(calendar->firstDayOfWeek(), firstDay);
        // Qt's calendar shows its days in a table view inside it. The mark is read from there,
        // because selectedDate() could be right while another cell is highlighted.
        auto *grid = calendar->findChild<QTableView *>();
        QVERIFY(grid);
        // Exactly one cell is marked and it reads 17. A week that starts on another day shifts the
        // columns, so a mark set before the first day of the week was changed would sit on the
        // wrong number.
        const QModelIndexList marked = grid->selectionModel()->selectedIndexes();
        QCOMPARE(marked.size(), 1);
        QCOMPARE(marked.first().data(Qt::DisplayRole).toInt(), day.day());
        // The keyboard starts from the current cell, which can differ from the selected one, so
        // both have to be the same.
        QCOMPARE(grid->currentIndex(), marked.first());
        // The arrow keys move from the marked day.
        QTest::keyClick(grid, Qt::Key_Down);
        // One row down is one week on: from 17 to 24 December.
        QCOMPARE(calendar->selectedDate(), day.addDays(7));
        calendar->parentWidget()->close();
        QCOMPARE(stand_in::await(std::move(picking)), std::optional<QDate>());
    }

    // The system picker starts on the sheet's calendar day, and a new deadline's on today's local
    // day, in zones far from UTC on either side and whatever the hour.
    void datePickerStartsOnTheSheetsDay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<std::optional<QDate>>("due");
        QTest::addColumn<QDate>("shown");
        // Two moments one hour apart on either side of midnight UTC. The rows shift them so that
        // the local day differs from the UTC day in at least some of the zones.
        const QDateTime lateUtc(QDate(2026, 12, 16), QTime(23, 30), QTimeZone::utc());
        const QDateTime earlyUtc(QDate(2026, 12, 17), QTime(0, 30), QTimeZone::utc());
        // Berlin is one hour ahead of UTC in December, so 23:30 on the 16th is already 00:30 on
        // the 17th there. A picker going by the UTC day would start on the 16th.
        QTest::newRow("Berlin after midnight, new")
            << QByteArray("Europe/Berlin") << lateUtc << std::optional<QDate>() << QDate(2026, 12, 17);
        // Kiritimati is 14 hours ahead: 23:30 less twelve hours is 11:30 UTC on the 16th, and
        // 01:30 on the 17th there.
        QTest::newRow("Kiritimati, new") << QByteArray("Pacific/Kiritimati") << lateUtc.addSecs(-12 * 3600)
                                         << std::optional<QDate>() << QDate(2026, 12, 17);
        // Los Angeles is 8 hours behind in winter: 00:30 plus nine hours is 09:30 UTC, and 01:30
        // on the 17th there.
        QTest::newRow("Los Angeles, new") << QByteArray("America/Los_Angeles") << earlyUtc.addSecs(9 * 3600)
                                          << std::optional<QDate>() << QDate(2026, 12, 17);
        QTest::newRow("Berlin, dated") << QByteArray("Europe/Berlin") << lateUtc
                                       << std::optional<QDate>(QDate(2027, 1, 12)) << QDate(2027, 1, 12);
        // Locally it is still 16:30 on the 16th. The saved day must show as 12 January all the
        // same: midnight UTC of that day, turned into local time, would be the 11th here.
        QTest::newRow("Los Angeles, dated") << QByteArray("America/Los_Angeles") << earlyUtc
                                            << std::optional<QDate>(QDate(2027, 1, 12)) << QDate(2027, 1, 12);
    }
    void datePickerStartsOnTheSheetsDay()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, now);
        QFETCH(std::optional<QDate>, due);
        QFETCH(QDate, shown);
        // The zone belongs to the whole process, so the old value is kept and put back by the
        // guard, also when a failed check leaves the test early. tzset() makes the C library read
        // the variable again.
        const QByteArray before = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        const auto restore = qScopeGuard([before] {
            qputenv("TZ", before);
            tzset();
        });
        // Makes sure that the zone has really taken effect before the picker is judged by it. For
        // a dated row the moment's local day isn't what the picker shows, so there the value is
        // merely compared with itself.
        QCOMPARE(now.toLocalTime().date(), due ? now.toLocalTime().date() : shown);

        DeadlineScreenFixture f("de");
        // The fixture's clock can only be moved by a span, so it gets the distance from its own
        // time to the row's moment.
        f.clock.advance(std::chrono::milliseconds(f.clock.now().msecsTo(now)));
        f.load();
        QWidget *host = addHost(f);
        DeadlineEnv env = f.env();
        // The fixture's picker answers without a dialog; here the real one is wanted, on a copy of
        // the environment that the sheet is then started with.
        env.pickDate = systemPickDate;
        startDeadlineSheetWithActions(host, manual(DeadlineKind::other, "Frist", due), env, std::nullopt);
        f.settle();
        OvraSheet *sheet = openSheet(f.window.get());
        QVERIFY(sheet);
        QTest::mouseClick(find<QWidget>(sheet, "deadline-date"), Qt::LeftButton);
        f.settle();
        auto *calendar = f.window->findChild<QCalendarWidget *>("deadline-date-picker-calendar");
        QVERIFY(calendar);
        QCOMPARE(calendar->selectedDate(), shown);
        // The page must show the day as well: a calendar can have the right date selected while it
        // is turned to another month.
        QCOMPARE(calendar->yearShown(), shown.year());
        QCOMPARE(calendar->monthShown(), shown.month());
        calendar->parentWidget()->close();
        f.settle();
    }

    // Long passages wrap inside the sheet instead of widening it past its edge, and a click on a
    // passage's text chooses it.
    void calendarSheetWrapsLongPassages()
    {
        DeadlineScreenFixture f("de");
        OvraDocument document =
            letter("Bitte zahlen Sie den Betrag der Nachforderung bis zum 07.01.2027.\n"
                   "Gegen diesen Bescheid können Sie bis zum 20.01.2027 Widerspruch einlegen.\n");
        QWidget *host = addHost(f);
        showDocumentDeadlineSheet(
            host, document, nullptr, [] { return std::optional<QString>("s-1"); }, f.env());
        f.settle();
        OvraSheet *sheet = openSheet(f.window.get());
        QVERIFY(sheet);
        auto *passage = find<QAbstractButton>(sheet, "calendar-passage-1");
        QVERIFY(passage);
        // Nothing is cut by the panel's edge.
        for (const char *id : {"calendar-passage-0", "calendar-passage-1", "calendar-export-ics"}) {
            QWidget *w = find<QWidget>(sheet, id);
            // Turned into the panel's coordinates, so that the whole rectangle, and not just its
            // corner, can be compared with the panel.
            const QRect inPanel(w->mapTo(sheet->panel(), QPoint(0, 0)), w->size());
            QVERIFY2(sheet->panel()->rect().contains(inPanel), id);
        }
        // The button and its text are separate widgets under one parent. The click therefore goes
        // to the label, and the button beside it has to become checked.
        auto *text = passage->parentWidget()->findChild<QLabel *>();
        QVERIFY(text && text->wordWrap());
        QTest::mouseClick(text, Qt::LeftButton);
        f.settle();
        QVERIFY(passage->isChecked());
        QVERIFY(find<QPushButton>(sheet, "calendar-export-ics")->isEnabled());
    }

    void calendarSheetWithSeveralPassages()
    {
        DeadlineScreenFixture f("de");
        OvraDocument document =
            letter("Bitte zahlen Sie bis zum 07.01.2027.\nBitte widersprechen Sie bis zum "
                   "20.01.2027.\n");
        document.title = "Stadtwerke";
        QWidget *host = addHost(f);
        // Captured by reference below, so that the test can change the session while the sheet is
        // open.
        QString session = "s-1";
        showDocumentDeadlineSheet(
            host, document, nullptr, [&session] { return std::optional<QString>(session); }, f.env());
        f.settle();
        OvraSheet *sheet = openSheet(f.window.get());
        QVERIFY(sheet);
        // With two passages to choose from, none is picked in advance, and the export waits until
        // the user has chosen.
        QVERIFY(!find<QPushButton>(sheet, "calendar-export-ics")->isEnabled());
        find<QAbstractButton>(sheet, "calendar-passage-1")->click();
        f.settle();
        QVERIFY(find<QPushButton>(sheet, "calendar-export-ics")->isEnabled());
        // The session is now another one than when the sheet opened. The export has to notice and
        // refuse, and must not leave a file behind.
        session = "s-2";
        find<QPushButton>(sheet, "calendar-export-ics")->click();
        f.settle();
        QCOMPARE(find<QLabel>(sheet, "calendar-message")->text(), f.texts->sessionExpired());
        QVERIFY(QDir(f.saveDialog.folder.path()).entryList(QDir::Files).isEmpty());
        // Back in the first session the same open sheet exports normally, so the refusal depends
        // on the session at the moment of the click and doesn't stick.
        session = "s-1";
        find<QPushButton>(sheet, "calendar-export-ics")->click();
        f.settle();
        QCOMPARE(find<QLabel>(sheet, "calendar-message")->text(), f.texts->calendarOpenFile());
        sheet->finish();
        f.settle();
    }
};

// Supplies main() with the application object that widgets need. The .moc file is included below
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestDeadlineScreens)
#include "tst_deadline_screens.moc"
