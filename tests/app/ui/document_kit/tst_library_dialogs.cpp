/*
 * Drives the library's sheets, dialogs and cards the way a user does, by clicks and keys, and
 * checks what they show and give back. The folder sheet, the delete confirmation and the import
 * report are opened by functions that return a QCoro task: a test holds the task, finds the
 * visible widget by its object name, clicks through it and awaits the task last, once something
 * has closed the widget. Refusals by the server are prepared on f.app.backend before the click
 * that meets them. Hints and cards are built directly and deleted by the test. Expected texts are
 * mostly taken from f.texts(), so the same checks hold in whichever language the class runs.
 */
#include "app/ui/workspace/screen_fixture.h"
#include "support/duplicate_pair.h"

#include "services/backend/api_failure.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/menu.h"
#include "ui/kit/message_host.h"
#include "ui/document_kit/delete_confirm_dialog.h"
#include "ui/document_kit/import_report_dialog.h"
#include "ui/document_kit/reading_card.h"
#include "ui/document_kit/unreadable_card.h"
#include "ui/document_kit/folder_editor.h"
#include "ui/document_kit/folder_picker.h"
#include "ui/document_kit/duplicate_hint.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/kit/theme.h"
#include "ui/domain/text_helpers.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Searches the whole application, since a dialog is a window of its own and the test has no
// pointer to it. The visibility check matters when a dialog is opened twice in one test: a closed
// one that still exists under the same name is passed over. Null means not shown yet, which lets
// QTRY_VERIFY call it again until the widget appears.
template<typename T>
T *shownWidget(const QString &id)
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *d = qobject_cast<T *>(w); d && d->objectName() == id && d->isVisible())
            return d;
    return nullptr;
}

} // namespace

class TestLibraryDialogs : public QObject
{
    Q_OBJECT
public:
    explicit TestLibraryDialogs(QString lang) : language(std::move(lang)) {}

private slots:
    // One picker stays open through two refused saves and a choice, which shows that a refusal
    // leaves it usable.
    void folderEditorErrorsFromTheServer()
    {
        ScreenFixture f(language);
        f.addDocument(QStringLiteral("Rent"));
        f.app.backend->addFolder(f.user.id, QStringLiteral("Taxes"));
        // The task starts at once and runs until the sheet waits for the user. It must be kept and
        // awaited at the end, after a click has closed the sheet.
        QCoro::Task<std::optional<OvraDocument>> sheet = showDocumentFolders(f.screen, *f.app.controller);
        FolderPicker *picker = nullptr;
        QTRY_VERIFY((picker = shownWidget<FolderPicker>(QStringLiteral("folder-picker"))));
        // The folders arrive from the backend after the picker is shown, so their number is polled
        // for.
        QTRY_COMPARE(picker->folders().size(), 1);
        // "All documents" is the current one without a folder filter.
        auto *none = picker->findChild<QPushButton *>(QStringLiteral("folder-none"));
        QVERIFY(none->isChecked());
        QCOMPARE(none->text(), f.texts().allDocuments());

        // Set up before the save that it refuses. It counts for one call: the second save further
        // down is refused with folder_limit instead.
        f.app.backend->next(QStringLiteral("saveFolder")).fail(QStringLiteral("folder_name_taken"), 409);
        QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("folder-create")), Qt::LeftButton);
        FolderEditor *editor = nullptr;
        QTRY_VERIFY((editor = shownWidget<FolderEditor>(QStringLiteral("folder-editor"))));
        auto *name = editor->findChild<QLineEdit *>(QStringLiteral("folder-name"));
        auto *save = editor->findChild<QPushButton *>(QStringLiteral("folder-save"));
        // QLineEdit cuts longer input itself, so a name of more than 80 characters cannot be
        // entered.
        QCOMPARE(name->maxLength(), 80);
        QVERIFY(!save->isEnabled());
        // A name of nothing but spaces counts as no name, so a check for an empty field would not
        // be enough.
        QTest::keyClicks(name, QStringLiteral("   "));
        QVERIFY(!save->isEnabled());
        // setText() replaces the spaces and emits textChanged but not textEdited, so the button
        // has to follow a change made by the program as well.
        name->setText(QStringLiteral("Taxes"));
        QVERIFY(save->isEnabled());
        QTest::mouseClick(save, Qt::LeftButton);
        // The refusal is reported by the picker, not by the editor that sent the name.
        QTRY_VERIFY(picker->errorCode().has_value());
        QCOMPARE(*picker->errorCode(), QStringLiteral("folder_name_taken"));
        QCOMPARE(picker->findChild<QLabel *>(QStringLiteral("folder-error"))->text(),
                 errorMessage(f.texts(), QStringLiteral("folder_name_taken")));

        // The folder limit, and no rule sends no category.
        f.app.backend->folderLimit = 1;
        // Taxes already fills the limit of one, so saving a second folder under a new name is
        // refused for the number and not for the name.
        QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("folder-create")), Qt::LeftButton);
        QTRY_VERIFY((editor = shownWidget<FolderEditor>(QStringLiteral("folder-editor"))));
        editor->findChild<QLineEdit *>(QStringLiteral("folder-name"))->setText(QStringLiteral("Health"));
        QCOMPARE(editor->findChild<QComboBox *>(QStringLiteral("folder-rule"))->currentIndex(), 0);
        QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("folder-save")), Qt::LeftButton);
        QTRY_COMPARE(picker->errorCode(), std::optional<QString>(QStringLiteral("folder_limit")));
        QCOMPARE(picker->findChild<QLabel *>(QStringLiteral("folder-error"))->text(),
                 errorMessage(f.texts(), QStringLiteral("folder_limit")));
        // Once the refusal is in, the picker must accept clicks again; the choice of a folder
        // below needs that.
        QVERIFY(!picker->busy());

        // Choosing a folder filters the list and closes the sheet.
        f.app.backend->folderLimit.reset();
        // Taken as a copy, because its id is still needed after the sheet has closed.
        const DocumentFolder taxes = picker->folders().first();
        QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("folder-") + taxes.id),
                          Qt::LeftButton);
        // Opened without a document, the sheet has nothing to move and gives back no document. The
        // choice shows in the controller's library as its current folder.
        const std::optional<OvraDocument> moved = stand_in::await(std::move(sheet));
        QVERIFY(!moved);
        QCOMPARE(f.app.controller->library().folder()->id, taxes.id);
    }

    // A folder's menu is the interface's menu: edit, then delete marked as destructive, right to
    // left in Arabic; chosen by keyboard, delete asks first and then deletes the folder.
    void folderMenuEditsAndDeletes()
    {
        ScreenFixture f(language);
        f.addDocument(QStringLiteral("Rent"));
        const DocumentFolder taxes = f.app.backend->addFolder(f.user.id, QStringLiteral("Taxes"));
        QCoro::Task<std::optional<OvraDocument>> sheet = showDocumentFolders(f.screen, *f.app.controller);
        FolderPicker *picker = nullptr;
        QTRY_VERIFY((picker = shownWidget<FolderPicker>(QStringLiteral("folder-picker"))));
        QTRY_COMPARE(picker->folders().size(), 1);
        // The menu button's name ends in the folder's id, so the test opens the menu of exactly
        // this folder.
        auto *more = picker->findChild<QToolButton *>(QStringLiteral("folder-menu-") + taxes.id);
        QVERIFY(more);
        QTest::mouseClick(more, Qt::LeftButton);
        // The cast gives null for a popup of another class, so a plain QMenu would fail the next
        // line.
        auto *menu = qobject_cast<OvraMenu *>(openPopup());
        QVERIFY(menu);
        // Qt does not hand a widget's layout direction on to windows below it, and a menu is a
        // window, so it has to be given the screen's direction itself.
        QCOMPARE(menu->layoutDirection(), f.screen->layoutDirection());
        const QList<QAction *> entries = menu->actions();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0]->objectName(), QStringLiteral("folder-edit"));
        QCOMPARE(entries[0]->text(), f.texts().editFolder());
        QVERIFY(!OvraMenu::isDestructive(entries[0]));
        QCOMPARE(entries[1]->objectName(), QStringLiteral("folder-delete"));
        QVERIFY(OvraMenu::isDestructive(entries[1]));
        // Keyboard: down to delete, Enter.
        QTest::keyClick(menu, Qt::Key_Down);
        // No entry is current when the menu opens: the first Down goes to edit, this second one to
        // delete.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QDialog *confirm = nullptr;
        // Choosing delete must not delete yet; this dialog has to be confirmed first.
        QTRY_VERIFY((confirm = shownWidget<QDialog>(QStringLiteral("folder-delete-dialog"))));
        QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("folder-delete-confirm")),
                          Qt::LeftButton);
        // The picker drops the folder after the backend has answered, and the count shows that one
        // request was sent for it.
        QTRY_VERIFY(picker->folders().isEmpty());
        QVERIFY(f.app.backend->count(QStringLiteral("deleteFolder")) == 1);
        // Deleting a folder leaves the sheet open. The test ends it here, as otherwise the await
        // on the next line would have nothing to wait for but a user.
        f.screen->window()->findChild<OvraSheet *>()->finish();
        stand_in::await(std::move(sheet));
    }

    // Given a document, the sheet moves it instead of filtering the list: the entry for no folder
    // has another label, the folders have no menu, and the task gives back the moved document.
    void moveModeMarksNoFolder()
    {
        ScreenFixture f(language);
        const OvraDocument d = f.addDocument(QStringLiteral("Rent"));
        const DocumentFolder home = f.app.backend->addFolder(f.user.id, QStringLiteral("Home"));
        // The library holds just the one document added above, so first() is the same one as d,
        // whose id is checked on the backend at the end.
        QCoro::Task<std::optional<OvraDocument>> sheet =
            showDocumentFolders(f.screen, *f.app.controller, f.app.controller->library().documents().first());
        FolderPicker *picker = nullptr;
        QTRY_VERIFY((picker = shownWidget<FolderPicker>(QStringLiteral("folder-picker"))));
        QTRY_COMPARE(picker->folders().size(), 1);
        auto *none = picker->findChild<QPushButton *>(QStringLiteral("folder-none"));
        QCOMPARE(none->text(), f.texts().withoutFolder());
        // Checked because the document lies in no folder yet, so the current place is marked here
        // too.
        QVERIFY(none->isChecked());
        QVERIFY(!picker->findChild<QWidget *>(QStringLiteral("folder-menu-") + home.id));
        QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("folder-") + home.id),
                          Qt::LeftButton);
        const std::optional<OvraDocument> moved = stand_in::await(std::move(sheet));
        QVERIFY(moved);
        // The document given back and the one on the backend are both checked; the second shows
        // that the move was saved and not only displayed.
        QCOMPARE(moved->folderId, std::optional<QString>(home.id));
        QCOMPARE(f.app.backend->document(d.id)->folderId, std::optional<QString>(home.id));
    }

    // Unlike in the motion tests no AnimationTime is made here, and the hint is expected to be
    // over in the same step in which the clock reaches 4000 ms.
    void duplicateHintKeepsForFourSeconds()
    {
        ScreenFixture f(language);
        int keeps = 0;
        int done = 0;
        DuplicateHint::Actions actions;
        // Counts the runs, so that a second start of the action would be seen even if the hint
        // looked the same afterwards.
        actions.keep = [&keeps]() -> QCoro::Task<void> {
            ++keeps;
            co_return;
        };
        actions.remove = []() -> QCoro::Task<bool> { co_return false; };
        auto *hint = new DuplicateHint(QStringLiteral("new"),
                                       invoicePair(QStringLiteral("new"), QStringLiteral("old")), actions,
                                       DuplicatePlacement::card, DuplicateKeptStyle::inline_, f.app.clock,
                                       f.screen);
        connect(hint, &DuplicateHint::done, [&done] { ++done; });
        hint->show();
        auto *keep = hint->findChild<QPushButton *>(QStringLiteral("duplicate-keep"));
        QVERIFY(hint->findChild<QLabel *>(QStringLiteral("duplicate-hint-text"))
                    ->text()
                    .contains(QStringLiteral("Invoice")));
        QTest::mouseClick(keep, Qt::LeftButton);
        // Sent without waiting for the first click's result. It must not start keep again: both
        // counts below stay at 1.
        QTest::mouseClick(keep, Qt::LeftButton);
        QTRY_VERIFY(hint->kept());
        QCOMPARE(keeps, 1);
        QCOMPARE(done, 1);
        QVERIFY(hint->findChild<QLabel *>(QStringLiteral("duplicate-kept"))->isVisible());
        // 3999 + 1 = 4000 ms: the kept line is still there one millisecond before its time and
        // gone exactly on it.
        f.app.clock.advance(std::chrono::milliseconds(3999));
        QVERIFY(!hint->ended());
        f.app.clock.advance(std::chrono::milliseconds(1));
        QVERIFY(hint->ended());
        QVERIFY(!hint->isVisible());
        delete hint;
    }

    // Built before it joins the screen (no language in scope yet), the hint still shows its
    // texts once it is placed and shown.
    void duplicateHintBuiltBeforeItJoinsTheScreen()
    {
        ScreenFixture f(language);
        DuplicateHint::Actions actions;
        actions.keep = []() -> QCoro::Task<void> { co_return; };
        actions.remove = []() -> QCoro::Task<bool> { co_return false; };
        auto *hint = new DuplicateHint(QStringLiteral("new"),
                                       invoicePair(QStringLiteral("new"), QStringLiteral("old")), actions,
                                       DuplicatePlacement::card, DuplicateKeptStyle::inline_, f.app.clock);
        auto *holder = new QWidget;
        (new QVBoxLayout(holder))->addWidget(hint);
        // setParent() hides a widget even if it was visible before, so show() has to come after
        // it. Joining the screen is also what brings the hint its language.
        holder->setParent(f.screen);
        holder->show();
        QVERIFY(hint->findChild<QLabel *>(QStringLiteral("duplicate-hint-text"))
                    ->text()
                    .contains(QStringLiteral("Invoice")));
        QCOMPARE(hint->findChild<QPushButton *>(QStringLiteral("duplicate-keep"))->text(),
                 f.texts().duplicateKeep());
        // The layout made holder the hint's parent, so this deletes the hint too; deleting it
        // separately as well would be a double delete.
        delete holder;
    }

    // The actions read answer and failWith through references when they run, so the test changes
    // the outcome between two clicks on the same hint. Three hints follow: on the original's card,
    // on the duplicate's, and on the card of a document outside the pair.
    void duplicateHintDeleteAndFailures()
    {
        ScreenFixture f(language);
        int done = 0;
        bool answer = false;
        QString failWith;
        DuplicateHint::Actions actions;
        actions.keep = [&failWith]() -> QCoro::Task<void> {
            // Both failures below carry the status 500 and yet end differently, so the hint has to
            // go by the code.
            if (!failWith.isEmpty())
                throw ApiFailure(failWith, 500);
            co_return;
        };
        actions.remove = [&answer]() -> QCoro::Task<bool> { co_return answer; };
        // Shown on the original's card: a deletion of the duplicate tells the owner.
        auto *hint = new DuplicateHint(QStringLiteral("old"),
                                       invoicePair(QStringLiteral("new"), QStringLiteral("old")), actions,
                                       DuplicatePlacement::card, DuplicateKeptStyle::inline_, f.app.clock,
                                       f.screen);
        connect(hint, &DuplicateHint::done, [&done] { ++done; });
        hint->show();
        auto *remove = hint->findChild<QPushButton *>(QStringLiteral("duplicate-delete"));
        // Destructive: in the danger style, whose busy (disabled) look stays pale red.
        QCOMPARE(remove->property("buttonStyle").toString(), QStringLiteral("dangerText"));
        // answer is still false, so the deletion does not take place and the hint has to return to
        // its state before the click.
        QTest::mouseClick(remove, Qt::LeftButton);
        QTRY_VERIFY(remove->isEnabled());
        QVERIFY(!hint->ended());
        // A widget loses the keyboard focus when it is disabled, so the button must get it back
        // after the run, or a keyboard user would lose their place.
        QTRY_VERIFY(remove->hasFocus());
        // A failing keep shows the error and stays.
        failWith = QStringLiteral("rate_limited");
        QTest::mouseClick(hint->findChild<QPushButton *>(QStringLiteral("duplicate-keep")), Qt::LeftButton);
        QTRY_VERIFY(hint->errorText().has_value());
        // What is shown is the translated message for the code, not the code itself.
        QCOMPARE(*hint->errorText(), errorMessage(f.texts(), QStringLiteral("rate_limited")));
        // The pair is gone on the server: the hint ends without an error.
        failWith = QStringLiteral("document_not_found");
        QTest::mouseClick(hint->findChild<QPushButton *>(QStringLiteral("duplicate-keep")), Qt::LeftButton);
        QTRY_VERIFY(hint->ended());
        // The message of the failed attempt before must be gone too.
        QVERIFY(!hint->errorText());
        // Neither the deletion that did not happen nor the failed keep has told the owner; the
        // single signal belongs to the end of the hint.
        QCOMPARE(done, 1);
        delete hint;

        // From here remove reports a deletion. failWith is still set, but it touches keep alone,
        // which is not clicked again.
        answer = true;
        done = 0;
        auto *own = new DuplicateHint(QStringLiteral("new"),
                                      invoicePair(QStringLiteral("new"), QStringLiteral("old")), actions,
                                      DuplicatePlacement::card, DuplicateKeptStyle::inline_, f.app.clock,
                                      f.screen);
        connect(own, &DuplicateHint::done, [&done] { ++done; });
        own->show();
        QTest::mouseClick(own->findChild<QPushButton *>(QStringLiteral("duplicate-delete")), Qt::LeftButton);
        QTRY_VERIFY(own->ended());
        QCOMPARE(done, 0); // the duplicate's own owner handles its deletion
        delete own;

        // A document that is neither half of the pair has nothing to show, so the hint is over as
        // soon as it is built.
        auto *outside = new DuplicateHint(QStringLiteral("third"),
                                          invoicePair(QStringLiteral("new"), QStringLiteral("old")), actions,
                                          DuplicatePlacement::card, DuplicateKeptStyle::inline_, f.app.clock,
                                          f.screen);
        QVERIFY(outside->ended());
        // isVisibleTo() leaves the state of the screen's own ancestors out, so the answer is about
        // the hint.
        QVERIFY(!outside->isVisibleTo(f.screen));
        delete outside;
    }

    // Declines first and confirms afterwards with the same counting action, so runs tells the two
    // apart: 0 after cancel, 1 after confirm.
    void deleteConfirmation()
    {
        ScreenFixture f(language);
        int runs = 0;
        auto action = [&runs]() -> QCoro::Task<DeletionResult> {
            ++runs;
            co_return DeletionResult{true, std::nullopt};
        };
        QCoro::Task<bool> declined = confirmAndDeleteDocument(f.screen, action);
        DeleteConfirmDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownWidget<DeleteConfirmDialog>(QStringLiteral("document-delete-dialog"))));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("document-delete-cancel")),
                          Qt::LeftButton);
        // Cancel makes the task give false without the action having been started.
        QVERIFY(!stand_in::await(std::move(declined)));
        QCOMPARE(runs, 0);

        QCoro::Task<bool> confirmed = confirmAndDeleteDocument(f.screen, action);
        // The name is the same as before; the search by visibility finds the new dialog and not
        // the declined one.
        QTRY_VERIFY((dialog = shownWidget<DeleteConfirmDialog>(QStringLiteral("document-delete-dialog"))));
        // The confirming button is a text button in the error colour, not a filled one: its
        // letters are drawn in that colour on the dialog's own ground.
        auto *confirm = dialog->findChild<QPushButton *>(QStringLiteral("document-delete-confirm"));
        QCOMPARE(confirm->property("buttonStyle").toString(), QStringLiteral("dangerText"));
        // The button is drawn into an image next, which needs it visible and laid out with a real
        // size.
        QTRY_VERIFY(confirm->isVisible() && confirm->width() > 0);
        const QImage drawn = confirm->grab().toImage();
        // Two pixels in from the left edge at half height, where a filled button would show its
        // fill and a text button shows the ground behind it.
        const QColor ground = drawn.pixelColor(2, drawn.height() / 2);
        QVERIFY2(ground != OvraColors::danger, qPrintable(ground.name()));
        bool letters = false;
        // Both loops also test letters, so the first matching pixel ends the whole search.
        for (int x = 0; x < drawn.width() && !letters; ++x)
            for (int y = 0; y < drawn.height() && !letters; ++y) {
                const QColor c = drawn.pixelColor(x, y);
                // Smoothed letter edges mix the text colour with the ground, so each channel may
                // be up to 23 off: for a value of 180, 157 to 203 pass.
                letters = std::abs(c.red() - OvraColors::danger.red()) < 24
                          && std::abs(c.green() - OvraColors::danger.green()) < 24
                          && std::abs(c.blue() - OvraColors::danger.blue()) < 24;
            }
        QVERIFY2(letters, "no letter in the error colour");
        QTest::mouseClick(confirm, Qt::LeftButton);
        QVERIFY(stand_in::await(std::move(confirmed)));
        QCOMPARE(runs, 1);
        MessageHost *host = MessageHost::of(f.screen);
        // The message comes up on the screen after the dialog has closed, so it is polled for.
        QTRY_VERIFY(host->isShowing());
        QCOMPARE(host->text(), f.texts().deletionPending());
    }

    // Given a document as well, the dialog puts a sentence naming it in front of the usual text.
    void deleteConfirmationNamesTheNewerOne()
    {
        ScreenFixture f(language);
        const DuplicatePair pair = invoicePair(QStringLiteral("new"), QStringLiteral("old"));
        auto action = []() -> QCoro::Task<DeletionResult> { co_return DeletionResult{false, std::nullopt}; };
        QCoro::Task<bool> asked = confirmAndDeleteDocument(f.screen, action, pair.duplicate);
        DeleteConfirmDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownWidget<DeleteConfirmDialog>(QStringLiteral("document-delete-dialog"))));
        // The list is kept in a variable because body is an iterator into it.
        const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
        // Looks for a label that ends in the usual text but holds more than that. If the document
        // were not named, the labels would give no match and body would be end().
        const auto body = std::find_if(labels.begin(), labels.end(), [&f](QLabel *label) {
            return label->text().endsWith(f.texts().deleteBody()) && label->text() != f.texts().deleteBody();
        });
        QVERIFY(body != labels.end());
        // Filed on 9 December 2026 at 10:00 UTC: the same day in every zone the tests run in.
        const QString day = language == u"ar" ? QString::fromUtf8("9\u200f/12\u200f/2026")
                                              : QStringLiteral("9.12.2026");
        QVERIFY2((*body)->text().contains(day + u' '), qPrintable((*body)->text()));
        // The title stands between U+2068 and U+2069, which isolate its direction, so a title in
        // one script does not reorder a sentence in another.
        QVERIFY((*body)->text().contains(QStringLiteral("\u2068Invoice (copy)\u2069")));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("document-delete-cancel")),
                          Qt::LeftButton);
        QVERIFY(!stand_in::await(std::move(asked)));
    }

    // A refused file's long name is cut after two lines with an ellipsis, never in the middle of
    // a line by the label's height.
    void importReportCutsLongNames()
    {
        ScreenFixture f(language);
        const QString name =
            QStringLiteral("Kontoauszug_Girokonto_Sparkasse_Januar_bis_Dezember_2026_mit_allen_"
                           "Anlagen_und_Belegen_für_die_Steuererklärung_Kopie_final_2_neu.exe");
        // The lambda copies this pointer, and the texts belong to the fixture, which outlives the
        // awaited task.
        const AppLocalizations *l = &f.texts();
        QCoro::Task<void> shown = showImportReport(
            f.screen, 0,
            {{name, QStringLiteral("unsupported_file")},
             {QStringLiteral("b.zip"), QStringLiteral("file_too_large")}},
            std::nullopt, [l](const QString &code) { return errorMessage(*l, code); }, 2);
        ImportReportDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownWidget<ImportReportDialog>(QStringLiteral("import-report"))));
        auto *label = dialog->findChild<ElidedLabel *>(QStringLiteral("import-report-name-0"));
        QVERIFY(label);
        // Where the lines break depends on the width, so the layout must have set it before the
        // lines are asked for.
        QTRY_VERIFY(label->width() > 0);
        // Gives the lines as they are shown after the cut, so the ellipsis is part of the last
        // one.
        const QStringList lines = label->shownLines(label->width());
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.last().contains(QChar(0x2026)), qPrintable(lines.join(u'|')));
        // The name runs left to right in every language: its ellipsis ends the second line on the
        // right, where the rightmost ink is the dots' low marks, not a letter's.
        {
            const QImage shot = label->grab().toImage();
            // The label holds two lines of equal height, so the second starts at half of it and
            // the first is left out of the search.
            const int top = shot.height() / 2;
            // Stays -1 until ink is found. Columns are searched from the right edge inwards, so
            // the first with a pixel darker than 128 is the rightmost ink.
            int right = -1;
            for (int x = shot.width() - 1; x >= 0 && right < 0; --x)
                for (int y = top; y < shot.height(); ++y)
                    if (qGray(shot.pixel(x, y)) < 128) {
                        // The break leaves only the inner loop; the outer one stops because right
                        // is no longer negative.
                        right = x;
                        break;
                    }
            QVERIFY(right > 0);
            // Finds the highest ink in the last eleven columns, starting below the image so that
            // the first hit counts. In an image 40 high, top is 20 and the ink must begin below
            // 30: dots at 33 pass, a letter reaching 24 does not.
            int highest = shot.height();
            for (int x = std::max(0, right - 10); x <= right; ++x)
                for (int y = top; y < shot.height(); ++y)
                    if (qGray(shot.pixel(x, y)) < 128)
                        highest = std::min(highest, y);
            // The dots sit in the lower half of the line; letters reach higher.
            QVERIFY2(highest > top + (shot.height() - top) / 2,
                     qPrintable(QStringLiteral("ink at %1 reaches %2 of %3..%4").arg(right).arg(highest).arg(top).arg(shot.height())));
        }
        // Both lines show whole: the label is as high as its two lines.
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
        // Closes the report, which lets the task awaited below finish.
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("import-report-close")),
                          Qt::LeftButton);
        stand_in::await(std::move(shown));
    }

    // The unreadable card's retry shows the camera, in grey while it is not available.
    void unreadableCardRetryHasItsCamera()
    {
        ScreenFixture f(language);
        auto *card = new UnreadableCard(f.screen);
        OvraDocument d;
        d.status = QStringLiteral("failed");
        card->setDocument(f.texts(), d, true);
        card->show();
        auto *retry = card->findChild<QPushButton *>(QStringLiteral("reading-card-retry"));
        QVERIFY(!retry->icon().isNull());
        QCOMPARE(retry->text(), f.texts().unreadableRetry());
        // The same icon is drawn in its normal and its disabled mode. The check asks only that the
        // two differ, not for a certain shade.
        const QImage on = retry->icon().pixmap(20, 20, QIcon::Normal).toImage();
        const QImage off = retry->icon().pixmap(20, 20, QIcon::Disabled).toImage();
        QVERIFY(on != off);
        delete card;
    }

    void importReportWithNothingAdded()
    {
        ScreenFixture f(language);
        // The order matters: the names and reasons in the dialog are numbered by the position in
        // this list.
        const CaptureRejections failed{{QStringLiteral("a.exe"), QStringLiteral("unsupported_file")},
                                       {QStringLiteral("b.zip"), QStringLiteral("file_too_large")},
                                       {QStringLiteral("c.doc"), QStringLiteral("macro_file")}};
        const AppLocalizations *l = &f.texts();
        QCoro::Task<void> shown = showImportReport(
            f.screen, 0, failed, std::nullopt, [l](const QString &code) { return errorMessage(*l, code); },
            3);
        ImportReportDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownWidget<ImportReportDialog>(QStringLiteral("import-report"))));
        QVERIFY(dialog->windowTitle() == f.texts().importReportNone());
        for (int i = 0; i < 3; ++i) {
            // The label may carry more than the bare name, so the name only has to be contained in
            // it.
            QVERIFY(dialog->findChild<ElidedLabel *>(QStringLiteral("import-report-name-%1").arg(i))
                        ->text()
                        .contains(failed[i].name));
            auto *reason = dialog->findChild<QLabel *>(QStringLiteral("import-report-reason-%1").arg(i));
            QCOMPARE(reason->text(), errorMessage(f.texts(), failed[i].code));
            // Every line of the reason shows: none is cut off at the dialog's edge or bottom.
            QTRY_VERIFY(reason->height() >= reason->heightForWidth(reason->width()));
            // A reason wider than its parent would be cut at the side, even with enough height.
            QVERIFY(reason->width() <= reason->parentWidget()->width());
        }
        // The list of formats reads in the language's order: right to left, "PDF" comes before
        // "Word", so it stands to their right.
        const QString formats = dialog->findChild<QLabel *>(QStringLiteral("import-report-reason-0"))->text();
        // The text is laid out a second time here, because a QLabel does not tell where a single
        // word stands.
        QTextLayout line(formats, dialog->font());
        QTextOption option;
        // The base direction decides in which order the words appear, so it must be the screen's.
        option.setTextDirection(f.screen->layoutDirection());
        line.setTextOption(option);
        line.beginLayout();
        line.createLine().setLineWidth(100000);
        line.endLayout();
        // cursorToX() turns a place in the string into a place on the line, so the order seen is
        // compared and not the order stored. Left to right, PDF has the smaller x; right to left,
        // the larger.
        const qreal pdf = line.lineAt(0).cursorToX(int(formats.indexOf(QLatin1String("PDF"))));
        const qreal word = line.lineAt(0).cursorToX(int(formats.indexOf(QLatin1String("Word"))));
        QCOMPARE(pdf > word, f.screen->layoutDirection() == Qt::RightToLeft);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("import-report-close")),
                          Qt::LeftButton);
        stand_in::await(std::move(shown));
    }

    void readingCardCountsTheOthers()
    {
        ScreenFixture f(language);
        // Declared after the fixture, so it is destroyed first and leaves its parent before the
        // screen goes.
        ReadingCard card(f.screen);
        card.setCount(f.texts(), 1);
        // With a single document there are no others to count, so the line is hidden. The card is
        // never shown here, so visibility is asked relative to it.
        QVERIFY(!card.findChild<QLabel *>(QStringLiteral("reading-card-more"))->isVisibleTo(&card));
        // The card stands for one of the three itself, so the line names 3 - 1 = 2 more.
        card.setCount(f.texts(), 3);
        QCOMPARE(card.findChild<QLabel *>(QStringLiteral("reading-card-more"))->text(),
                 f.texts().readingMore(2));
    }

private:
    // Handed to each fixture. Apart from that, only the date written out in
    // deleteConfirmationNamesTheNewerOne depends on it.
    QString language;
};

int main(int argc, char **argv)
{
    return runInLanguages(argc, argv,
                          [](const QString &language) { return new TestLibraryDialogs(language); });
}

#include "tst_library_dialogs.moc"
