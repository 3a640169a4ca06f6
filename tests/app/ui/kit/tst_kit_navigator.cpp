// The navigator, the dialog and menu helpers, the message host.
#include "services/clock.h"
#include "support/announcements.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/message_host.h"
#include "ui/kit/navigator.h"
#include "ui/kit/ovra_sheet.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimeZone>
#include <QtTest/QTest>

namespace {

// Exercises page navigation, awaited dialogs and menus, and the snack bar host by starting
// coroutines and checking what they hand back. A test starts a task, passes it to a following
// coroutine that stores the result and sets a flag, then pops, closes or deletes the widget and
// spins the event loop until the flag is set. The flag and the value are kept apart because a task
// may well finish with an empty optional, which must not look like one still waiting. The slots
// share no fields; each builds its own widgets.
template<typename T>
struct Outcome
{
    bool done = false;
    std::optional<T> value;
};

// The returned task is dropped by the callers: a QCoro task starts running at the call and carries
// on without its handle. The awaited task is taken by value so that it lives in the coroutine
// frame, while out is a bare pointer, so the Outcome has to stay in scope until done is true.
template<typename T>
QCoro::Task<void> follow(QCoro::Task<std::optional<T>> task, Outcome<T> *out)
{
    out->value = co_await std::move(task);
    out->done = true;
}

QCoro::Task<void> followDialog(QCoro::Task<std::optional<int>> task, Outcome<int> *out)
{
    out->value = co_await std::move(task);
    out->done = true;
}

} // namespace

class TestKitNavigator : public QObject
{
    Q_OBJECT
private slots:
    void pushResumesWithThePagesResult()
    {
        Navigator navigator;
        auto *home = new QLabel("home");
        navigator.setHome(home);
        QVERIFY(navigator.isOnTop(home));

        auto *first = new QLabel("first");
        Outcome<QString> firstResult;
        // The call runs up to its first suspension, so the page is already on top when it returns
        // and can be checked without waiting.
        follow(navigator.push<QString>(first), &firstResult);
        QVERIFY(navigator.isOnTop(first));
        QCOMPARE(navigator.depth(), 2);

        auto *second = new QLabel("second");
        Outcome<int> secondResult;
        follow(navigator.push<int>(second), &secondResult);
        // A result of another type is no result.
        QVERIFY(navigator.pop(QVariant(QStringLiteral("7"))));
        QTRY_VERIFY(secondResult.done); // coroutines resume on the next turn
        // QVariant could convert the text "7" to the int 7, so an empty value shows that the types
        // have to match and that no conversion is tried.
        QVERIFY(!secondResult.value);
        QVERIFY(navigator.isOnTop(first));

        QVERIFY(navigator.popPage(first, QVariant(QStringLiteral("chosen"))));
        QTRY_VERIFY(firstResult.done);
        QCOMPARE(firstResult.value, std::optional<QString>(QStringLiteral("chosen")));
        QVERIFY(navigator.isOnTop(home));
        // With only the home page left there is nothing to pop: the call returns false and home
        // stays.
        QVERIFY(!navigator.pop());
    }

    void popToFirstEndsEveryPushedPage()
    {
        Navigator navigator;
        navigator.setHome(new QLabel("home"));
        Outcome<int> a, b;
        // QPointers turn null when the pages are deleted, which lets the test tell a destroyed
        // page from one merely taken off the stack.
        QPointer<QWidget> pageA = new QLabel("a");
        QPointer<QWidget> pageB = new QLabel("b");
        follow(navigator.push<int>(pageA), &a);
        follow(navigator.push<int>(pageB), &b);
        navigator.popToFirst();
        QTRY_VERIFY(a.done && b.done);
        QVERIFY(!a.value && !b.value);
        // The home page counts towards the depth, so 1 means that both pushed pages are gone.
        QCOMPARE(navigator.depth(), 1);
        // Waited for, as the pages need not be deleted by the time their coroutines have resumed.
        QTRY_VERIFY(!pageA && !pageB);
        // A new home keeps the pages above it.
        auto *page = new QLabel("c");
        navigator.pushPage(page);
        navigator.setHome(new QLabel("new home"));
        QVERIFY(navigator.isOnTop(page));
    }

    void pushedPageGoingAwayResumesEmpty()
    {
        auto *navigator = new Navigator;
        navigator->setHome(new QLabel("home"));
        Outcome<int> outcome;
        follow(navigator->push<int>(new QLabel("page")), &outcome);
        // Deleted while the coroutine is still suspended on the pushed page. It has to resume with
        // no value, otherwise a caller would wait forever.
        delete navigator;
        QTRY_VERIFY(outcome.done);
        QVERIFY(!outcome.value);
    }

    void resetClosesSheetsDialogsAndMenus()
    {
        QWidget window;
        window.resize(640, 480);
        auto *navigator = new Navigator(&window);
        navigator->resize(640, 480);
        auto *home = new QLabel("home");
        navigator->setHome(home);
        window.show();
        navigator->pushPage(new QLabel("pushed"));

        Outcome<bool> sheet;
        follow(showOvraSheet<bool>(home, [](OvraSheet &) -> QWidget * { return new QLabel("sheet"); }),
               &sheet);
        auto *dialog = new QDialog(home);
        Outcome<int> dialogResult;
        followDialog(awaitDialog(dialog), &dialogResult);
        QPointer<QMenu> menu = new QMenu(home);
        menu->addAction("one");
        bool menuDone = false;
        // The lambda captures nothing and takes all it needs as parameters. The closure is a
        // temporary that dies at the end of this statement, while parameters are moved or copied
        // into the coroutine frame and survive the suspension.
        [](QCoro::Task<QAction *> task, bool *done) -> QCoro::Task<void> {
            co_await std::move(task);
            *done = true;
        }(awaitMenu(menu, QPoint(10, 10)), &menuDone);
        // The sheet, the dialog and the menu make three; the pushed page counts towards the depth
        // instead.
        QCOMPARE(navigator->overlayCount(), 3);

        navigator->reset();
        QTRY_VERIFY(sheet.done);
        QVERIFY(!sheet.value);
        QTRY_VERIFY(dialogResult.done);
        // The dialog is closed, not destroyed, so its caller gets Rejected as a value. An empty
        // optional is what a deleted dialog gives.
        QCOMPARE(dialogResult.value, std::optional<int>(QDialog::Rejected));
        QTRY_VERIFY(menuDone);
        QCOMPARE(navigator->depth(), 1);
        QCOMPARE(navigator->overlayCount(), 0);
        delete dialog;
        // The QPointer makes this harmless if the menu has already gone, since deleting null does
        // nothing.
        delete menu;
    }

    // A menu that deletes itself on close hands over an action that still lives: chosen by
    // keyboard (the menu closes and would delete itself at once), the caller reads the entry.
    void aSelfDeletingMenuHandsOverALiveAction()
    {
        QWidget window;
        window.resize(320, 240);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<QMenu> menu = new QMenu(&window);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction("one")->setObjectName("one");
        menu->addAction("two")->setObjectName("two");
        QString picked;
        bool done = false;
        bool menuLived = false;
        [](QCoro::Task<QAction *> task, QPointer<QMenu> owner, QString *name, bool *lived,
           bool *finished) -> QCoro::Task<void> {
            QAction *action = co_await std::move(task);
            // The action is the menu's: it lives only as long as the menu does.
            *lived = !owner.isNull();
            *name = action && owner ? action->objectName() : QStringLiteral("none");
            *finished = true;
        }(awaitMenu(menu, window.mapToGlobal(QPoint(10, 10))), menu, &picked, &menuLived, &done);
        // The keys below have to reach an open menu, so the test waits until it shows.
        QTRY_VERIFY(menu->isVisible());
        // No entry is selected at first: one Down reaches "one", the second reaches "two", and
        // Return chooses it.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_VERIFY(done);
        QVERIFY(menuLived);
        QCOMPARE(picked, QStringLiteral("two"));
        QTRY_VERIFY(!menu); // and it is gone afterwards
    }

    // A dialog that deletes itself on close can still be read when its caller resumes, and goes
    // afterwards.
    void aSelfDeletingDialogCanBeReadOnResuming()
    {
        QWidget window;
        window.show();
        QPointer<QDialog> dialog = new QDialog(&window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setObjectName(QStringLiteral("asked"));
        QString read;
        bool done = false;
        // The QPointer is copied into the coroutine, so on resuming it shows whether the dialog
        // still exists before its name is read.
        [](QCoro::Task<std::optional<int>> task, QPointer<QDialog> asked, QString *name,
           bool *finished) -> QCoro::Task<void> {
            const std::optional<int> result = co_await std::move(task);
            *name = result == QDialog::Accepted && asked ? asked->objectName() : QStringLiteral("gone");
            *finished = true;
        }(awaitDialog(dialog), dialog, &read, &done);
        dialog->accept();
        QTRY_VERIFY(done);
        QCOMPARE(read, QStringLiteral("asked"));
        QTRY_VERIFY(!dialog);
    }

    void dialogHelperResumesWhenTheDialogGoes()
    {
        // On the heap so that the test can delete it, taking the child dialog along without accept
        // or reject being called.
        auto *parent = new QWidget;
        auto *dialog = new QDialog(parent);
        Outcome<int> outcome;
        followDialog(awaitDialog(dialog), &outcome);
        QVERIFY(!outcome.done);
        delete parent;
        QTRY_VERIFY(outcome.done);
        QVERIFY(!outcome.value);

        // Finished normally, the dialog yields its result code, in contrast to the empty value
        // above.
        QDialog accepted;
        Outcome<int> second;
        followDialog(awaitDialog(&accepted), &second);
        accepted.accept();
        QTRY_VERIFY(second.done);
        QCOMPARE(second.value, std::optional<int>(QDialog::Accepted));
    }

    void messageHostShowsOneMessageWithItsAction()
    {
        // Time moves only through advance, so durations are checked without real waiting. Declared
        // before the page, the clock also outlives it.
        ManualClock clock(QDateTime(QDate(2026, 12, 10), QTime(9, 0), QTimeZone::utc()));
        QWidget page;
        page.resize(600, 400);
        page.show();
        MessageHost *host = MessageHost::install(&page, &clock);
        // Installing again, even without a clock, returns the host already there.
        QCOMPARE(MessageHost::install(&page), host);
        auto *child = new QLabel("inside", &page);
        QCOMPARE(MessageHost::of(child), host);

        QPointer<QAction> firstUndo = new QAction("Rückgängig");
        // The spy keeps its count after the action is deleted, so it can still be read once
        // firstUndo is null.
        QSignalSpy firstUndone(firstUndo.data(), &QAction::triggered);
        QVERIFY(showMessage(child, "Gelöscht", firstUndo, std::chrono::seconds(4)));
        QVERIFY(host->isShowing());
        auto *action = host->bar()->findChild<QPushButton *>("snack-bar-action");
        QVERIFY(action && action->isVisibleTo(&page));
        QCOMPARE(action->text(), QStringLiteral("Rückgängig"));
        auto *text = host->bar()->findChild<QLabel *>("snack-bar-text");
        // Plain text keeps markup in a message literal, as the tagged text further down relies on.
        QCOMPARE(text->textFormat(), Qt::PlainText);

        // A new message replaces the current one, and its own duration counts.
        clock.advance(std::chrono::seconds(3));
        host->show("<b>Gespeichert</b>");
        QCOMPARE(host->text(), QStringLiteral("<b>Gespeichert</b>"));
        QVERIFY(!action->isVisibleTo(&page));
        // The replaced message's action goes with it, untriggered.
        QVERIFY(!firstUndo);
        QCOMPARE(firstUndone.count(), 0);
        clock.advance(std::chrono::seconds(2));
        // Five seconds in, the first message's 4 seconds are over, so only the second one's own
        // time, started at 3, keeps the bar open.
        QVERIFY(host->isShowing());
        clock.advance(std::chrono::seconds(3));
        // At 8 seconds the second message has had 5, which is past the default duration.
        QVERIFY(!host->isShowing());

        // The action's receiver is its context: one gone before the click is not called.
        int undone = 0;
        auto receiver = std::make_unique<QObject>();
        QPointer<QAction> undo = kit::messageAction("Rückgängig", receiver.get(), [&undone] { ++undone; });
        host->show("Gelöscht", undo);
        QCOMPARE(undo->parent(), host);
        // The bar closes before the action runs, and the action is gone after it.
        bool showingWhenRun = true;
        connect(undo, &QAction::triggered, host, [&] { showingWhenRun = host->isShowing(); });
        // The same button serves every message, so the pointer found for the first one still works
        // here.
        QTest::mouseClick(action, Qt::LeftButton);
        QCOMPARE(undone, 1);
        QVERIFY(!showingWhenRun);
        QVERIFY(!host->isShowing());
        QVERIFY(!undo);
        undo = kit::messageAction("Rückgängig", receiver.get(), [&undone] { ++undone; });
        host->show("Gelöscht", undo);
        // The receiver goes while the bar still shows. The click then leaves undone at 1, yet the
        // action is cleaned up as usual.
        receiver.reset();
        QTest::mouseClick(action, Qt::LeftButton);
        QCOMPARE(undone, 1);
        QVERIFY(!undo);
        // Without a host nothing shows, and the action is not left behind.
        QPointer<QAction> unshown = new QAction("Rückgängig");
        QVERIFY(!showMessage(nullptr, "nobody", unshown));
        QVERIFY(!unshown);
    }

    // Each message is told to assistive technology once, the same text shown again too.
    void everyMessageIsToldOnce()
    {
        QWidget page;
        page.resize(600, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        MessageHost *host = MessageHost::install(&page);
        Alerts alerts;
        // The count is cumulative, so each further message has to raise it by exactly one.
        const auto told = [] { return Alerts::told().count(QStringLiteral("snack-bar-text")); };
        host->show("Gespeichert");
        QTRY_COMPARE(told(), 1);
        host->show("Gespeichert");
        QTRY_COMPARE(told(), 2);
        host->show("Gelöscht");
        QTRY_COMPARE(told(), 3);
        // Dismissing must not announce anything itself: the next message alone takes the count
        // from 3 to 4.
        host->dismiss();
        host->show("Gelöscht");
        QTRY_COMPARE(told(), 4);
        // Nothing more comes later.
        QTest::qWait(50);
        // QTRY_COMPARE stops at the first match and would miss a late duplicate, hence the check
        // again after a pause.
        QCOMPARE(told(), 4);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in a source file, not in
// a header.
QTEST_MAIN(TestKitNavigator)
#include "tst_kit_navigator.moc"
