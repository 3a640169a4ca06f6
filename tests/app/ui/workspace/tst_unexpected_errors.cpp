/*
 * Raises one unexpected exception in each of several actions on the main screen and checks how it
 * ends. A table names the action, a switch brings the screen to the state where it can be started,
 * and the checks after the switch are the same for all of them. Server actions fail through the
 * fake backend, while the duplicate hint and the edit sheet get callbacks that throw. An error can
 * come out in the fixture's background errors or in the process-wide hook, so both lists are
 * counted together.
 */
#include "app/ui/workspace/screen_fixture.h"
#include "support/duplicate_pair.h"

#include "services/client_error_reporter.h"
#include "ui/document/edit_document_sheet.h"
#include "ui/kit/message_host.h"
#include "ui/document_kit/document_menu.h"
#include "ui/document_kit/document_rows_view.h"
#include "ui/workspace/document_list_header.h"
#include "ui/document_kit/duplicate_hint.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

// An error that no part of the program expects.
struct UnexpectedFault : std::runtime_error
{
    UnexpectedFault() : std::runtime_error("unexpected") {}
};

namespace {

// A plain function, so the fake backend can take it as its fault and the callbacks below can call
// it from inside a coroutine.
void throwFault()
{
    throw UnexpectedFault();
}

// An exception_ptr does not tell its type, so the error is rethrown and sorted by the catch
// clauses. The pointer must not be null, since rethrowing a null one is undefined.
bool isFault(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const UnexpectedFault &) {
        return true;
    } catch (...) {
        return false;
    }
}

// Whether any visible label shows text: the snack bar's text or an error row.
bool shown(const QString &text)
{
    // Goes through the widgets of all windows, because the text may stand outside the screen's own
    // widget tree. The match is exact, and a label inside a hidden parent does not count as
    // visible.
    for (QWidget *w : QApplication::allWidgets())
        if (auto *label = qobject_cast<QLabel *>(w); label && label->isVisible() && label->text() == text)
            return true;
    return false;
}

// Each value needs a row in entryPoints_data and a case in entryPoints; a value without a row is
// never run.
enum class EntryPoint {
    loadMore,
    headerRetry,
    categoryTile,
    search,
    foldersSheet,
    documentMenuShare,
    documentMenuMove,
    duplicateKeep,
    duplicateRemove,
    editSheetSave,
};

} // namespace

// Lets the enum travel in a test column and come back through QFETCH. It stands outside the
// unnamed namespace because the macro specializes a Qt template.
Q_DECLARE_METATYPE(EntryPoint)

// Every action a person starts and waits for ends an unexpected error in one place: the person
// reads the generic error text and the error reaches the reporter.
class TestUnexpectedErrors : public QObject
{
    Q_OBJECT
private:
    // Errors caught by the hook during the current row; emptied before the next one.
    QList<std::exception_ptr> hooked;
    ErrorHooks::UncaughtHandler previous;

private slots:
    // Runs before each row, so an error of one row cannot be counted in another.
    void init()
    {
        hooked.clear();
        previous = ErrorHooks::onUncaughtError();
        ErrorHooks::onUncaughtError() = [this](const ErrorDetails &details) {
            hooked << details.exception;
            return true;
        };
    }
    // QTest calls this after a failed row too, so the handler that captures this is not left in
    // place.
    void cleanup() { ErrorHooks::onUncaughtError() = previous; }

    void entryPoints_data()
    {
        QTest::addColumn<EntryPoint>("entry");
        QTest::newRow("load more") << EntryPoint::loadMore;
        QTest::newRow("retry of a failed list") << EntryPoint::headerRetry;
        QTest::newRow("category tile") << EntryPoint::categoryTile;
        QTest::newRow("search") << EntryPoint::search;
        QTest::newRow("folders sheet") << EntryPoint::foldersSheet;
        QTest::newRow("document menu: share") << EntryPoint::documentMenuShare;
        QTest::newRow("document menu: move") << EntryPoint::documentMenuMove;
        QTest::newRow("duplicate hint: keep") << EntryPoint::duplicateKeep;
        QTest::newRow("duplicate hint: delete") << EntryPoint::duplicateRemove;
        QTest::newRow("edit sheet: save") << EntryPoint::editSheetSave;
    }
    void entryPoints()
    {
        QFETCH(EntryPoint, entry);
        ScreenFixture f(QStringLiteral("de"));
        const OvraDocument document = f.addDocument(QStringLiteral("Rechnung"));
        // The tile may not exist yet, so the pointer is tested before its visibility.
        QTRY_VERIFY(f.find(QStringLiteral("area-finance"))
                    && f.find(QStringLiteral("area-finance"))->isVisible());
        // Checked before the action as well: a text already on screen would let the final check
        // pass without any error.
        const QString generic = f.texts().genericError();
        QVERIFY(!shown(generic));
        // Queues the fault for the next call of the named operation. Call it after the preparing
        // reloads, which use listDocuments too, and before the click.
        auto raise = [&f](const char *operation) {
            f.app.backend->next(QString::fromLatin1(operation)).raise(throwFault);
        };

        switch (entry) {
        case EntryPoint::loadMore: {
            // A first page that has a further one.
            DocumentPage first;
            // Keeps the documents already listed and only adds a cursor, which is what makes the
            // button for more appear.
            first.documents = f.app.controller->library().documents();
            first.nextCursor = QStringLiteral("next");
            f.app.backend->next(QStringLiteral("listDocuments")).answer(first);
            stand_in::await(f.app.controller->reload());
            QTRY_VERIFY(f.find(QStringLiteral("document-load-more"))->isVisible());
            raise("listDocuments");
            QTest::mouseClick(f.find<QPushButton>(QStringLiteral("document-load-more")), Qt::LeftButton);
            break;
        }
        case EntryPoint::headerRetry:
            // A library left empty whose next load failed: its page offers the retry.
            f.app.backend->next(QStringLiteral("listDocuments")).answer(DocumentPage{});
            stand_in::await(f.app.controller->reload());
            f.app.backend->next(QStringLiteral("listDocuments")).fail(QStringLiteral("connection_error"), 0);
            stand_in::await(f.app.controller->reload());
            QTRY_VERIFY(f.find(QStringLiteral("header-retry")) && f.find(QStringLiteral("header-retry"))->isVisible());
            raise("listDocuments");
            QTest::mouseClick(f.find<QPushButton>(QStringLiteral("header-retry")), Qt::LeftButton);
            break;
        case EntryPoint::categoryTile:
            raise("listDocuments");
            QTest::mouseClick(f.find(QStringLiteral("area-finance")), Qt::LeftButton);
            break;
        case EntryPoint::search:
            raise("listDocuments");
            QTest::keyClicks(f.screen->findChild<DocumentListHeader *>()->searchField(),
                             QStringLiteral("Rech"));
            // Moves the test clock by hand, so that a search waiting on it after the typing comes
            // due without a real second passing.
            f.app.clock.advance(std::chrono::seconds(1));
            break;
        case EntryPoint::foldersSheet:
            raise("listFolders");
            QTest::mouseClick(f.find(QStringLiteral("area-folders")), Qt::LeftButton);
            break;
        case EntryPoint::documentMenuShare:
        case EntryPoint::documentMenuMove: {
            raise(entry == EntryPoint::documentMenuShare ? "originalFile" : "listFolders");
            DocumentRowsView *rows = f.screen->rows();
            const QRect r = rows->rowRect(document.id);
            QContextMenuEvent event(QContextMenuEvent::Mouse, r.center(),
                                    rows->viewport()->mapToGlobal(r.center()));
            // sendEvent delivers at once, so the popup can be looked for on the next line.
            QCoreApplication::sendEvent(rows->viewport(), &event);
            QMenu *menu = openPopup();
            QVERIFY(menu);
            QAction *chosen = f.screen->rowCommands().actions().action(
                entry == EntryPoint::documentMenuShare ? DocumentAction::share : DocumentAction::move);
            // Triggering an action works even if no menu holds it, so this proves that a person
            // could have chosen it here.
            QVERIFY(menu->actions().contains(chosen));
            chosen->trigger();
            // trigger() does not close the menu as a real click would.
            menu->hide();
            break;
        }
        case EntryPoint::duplicateKeep:
        case EntryPoint::duplicateRemove: {
            DuplicateHint::Actions actions;
            actions.keep = []() -> QCoro::Task<void> {
                throwFault();
                // Never reached, but it makes the lambda a coroutine: the error then ends up in
                // the task instead of leaving the call itself.
                co_return;
            };
            actions.remove = []() -> QCoro::Task<bool> {
                throwFault();
                co_return true;
            };
            auto *hint = new DuplicateHint(QStringLiteral("new"),
                                           invoicePair(QStringLiteral("new"), QStringLiteral("old")), actions,
                                           DuplicatePlacement::card, DuplicateKeptStyle::inline_, f.app.clock,
                                           f.screen);
            hint->show();
            QTest::mouseClick(hint->findChild<QPushButton *>(entry == EntryPoint::duplicateKeep
                                                                 ? QStringLiteral("duplicate-keep")
                                                                 : QStringLiteral("duplicate-delete")),
                              Qt::LeftButton);
            break;
        }
        case EntryPoint::editSheetSave: {
            auto *sheet = new EditDocumentSheet(
                QStringLiteral("Rechnung"), QStringLiteral("finance"),
                [](QString, QString) -> QCoro::Task<void> {
                    throwFault();
                    co_return;
                },
                f.screen);
            sheet->show();
            QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("document-file")),
                              Qt::LeftButton);
            break;
        }
        }

        QTRY_VERIFY(shown(generic));
        // One error in total: 0 means it was lost, and one in each list gives 2 and fails as a
        // double report. The size is compared first because first() needs a filled list.
        const QList<std::exception_ptr> reported = f.app.backgroundErrors + hooked;
        QCOMPARE(reported.size(), 1);
        QVERIFY(isFault(reported.first()));
    }
};

int main(int argc, char **argv)
{
    // The theme needs the application object and is applied before a test builds its widgets.
    QApplication app(argc, argv);
    ovraTheme().apply(app);
    TestUnexpectedErrors test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_unexpected_errors.moc"
