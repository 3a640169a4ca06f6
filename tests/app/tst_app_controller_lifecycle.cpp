/*
 * Checks how running work ends when the application state is destroyed or its window is minimised,
 * using fake backends. In the waiting tests a server call is parked first, at a FakeGate or in the
 * deadline table's hold, while follow() records in a Run how the operation ends. The controller is
 * then reset with the call still parked, and only afterwards does the answer come. The work has to
 * end with OwnerGone in otherError, without a failure code and without an entry in
 * backgroundErrors. The fixture stays alive after the controller is reset, because its backends
 * still have to deliver that answer.
 */
#include "app_controller_fixture.h"

#include "services/deadlines/deadline_controller.h"
#include "services/drafts/platform_draft_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSemaphore>
#include <QWindow>

#include <atomic>

using stand_in::await;

namespace {

// Gives tasks with different results one type, so that startWaiting() can return any of them. An
// exception of the inner task passes through the co_await, so OwnerGone still reaches the Run.
template<typename T>
QCoro::Task<void> ignoringValue(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// One operation of each state part and of the deadlines that waits for the server.
QCoro::Task<void> startWaiting(AppController &app, const QString &operation, const OvraDocument &document)
{
    // For operations outside the deadlines the name does two jobs: it picks the call here, and the
    // test passes the same text to the backend's next() to park that call. Both sides have to
    // spell it alike.
    if (operation == QLatin1String("updateDocument"))
        return ignoringValue(app.update(document, {.title = QStringLiteral("Neu")}));
    if (operation == QLatin1String("deleteDocument"))
        return ignoringValue(app.deleteDocument(document));
    if (operation == QLatin1String("setLanguage"))
        return app.setLocale(QStringLiteral("en"));
    if (operation == QLatin1String("requestReauthCode"))
        return app.requestDeletionCode();
    if (operation == QLatin1String("readDocument"))
        return ignoringValue(app.library().detail(document));
    if (operation == QLatin1String("listFolders"))
        return ignoringValue(app.library().listFolders());
    if (operation == QLatin1String("saveFolder"))
        return ignoringValue(app.library().saveFolder(QStringLiteral("Steuern"), std::nullopt, std::nullopt));
    if (operation == QLatin1String("deleteFolder"))
        return app.library().deleteFolder(QStringLiteral("f1"));
    if (operation == QLatin1String("readAccount"))
        return app.reload();
    if (operation == QLatin1String("createDeadline"))
        return ignoringValue(app.deadlines().createWithOutcome(NewDeadline{.documentId = document.id,
                                                                           .dueDate = QDate(2027, 1, 15),
                                                                           .label = QStringLiteral("Frist")},
                                                               {}));
    // "updateDeadline" has no check of its own, so a name not listed above ends up here too. The
    // id "x1" is the row that the test puts in the deadline table.
    return ignoringValue(
        app.deadlines().update(QStringLiteral("x1"), QDate(2027, 2, 1), std::nullopt, std::nullopt));
}

// An exception_ptr shows its type only by being thrown again. A null pointer gives false, so work
// that ended normally does not count as work whose owner went.
bool isOwnerGone(const std::exception_ptr &error)
{
    try {
        // Rethrowing a null exception_ptr is undefined behaviour, hence the check first.
        if (error)
            std::rethrow_exception(error);
    } catch (const OwnerGone &) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace

// The desktop's window events as the application state sees them.
class TestAppControllerLifecycle : public QObject
{
    Q_OBJECT

private slots:
    void minimisingTheWindowCommitsPendingDeletions()
    {
        ControllerFixture f;
        f.startSignedIn();
        f.codeBackend->deadlineTable.rows = {
            makeDeadline(QStringLiteral("x1"), QStringLiteral("d1"), QDate(2026, 12, 20))};
        await(f.controller->deadlines().load());
        QWindow window;
        window.show();
        // The window has to be on the screen before it is minimised, otherwise there may be no
        // change of state to follow.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        followApplicationLifecycle(*f.controller, &window);
        f.controller->deadlines().scheduleDelete(QStringLiteral("x1"));

        window.showMinimized();
        // The window system reports the new state through the event loop, so this has to wait. The
        // single delete below shows that the deletion was sent to the server, not just dropped
        // from the waiting ones.
        QTRY_VERIFY(!f.controller->deadlines().hasWaitingDeletes());
        QCOMPARE(f.codeBackend->deadlineTable.count(QStringLiteral("delete")), 1);
    }

    // The application state goes while one of its operations waits for the server: the operation
    // ends quietly (no made-up "unauthorized" for a screen to show) and nothing is reported.
    void aControllerGoneDuringAWaitEndsItsWorkQuietly_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char *operation :
             {"updateDocument", "deleteDocument", "setLanguage", "requestReauthCode", "readDocument",
              "listFolders", "saveFolder", "deleteFolder", "readAccount", "createDeadline", "updateDeadline"})
            QTest::newRow(operation) << QString::fromLatin1(operation);
    }
    void aControllerGoneDuringAWaitEndsItsWorkQuietly()
    {
        QFETCH(QString, operation);
        auto f = std::make_unique<ControllerFixture>();
        const OvraUser user = f->startSignedIn();
        const OvraDocument document =
            f->backend->addDocument(user.id, makeDocument(QStringLiteral("d1"), QStringLiteral("Brief"),
                                                          QStringLiteral("other"),
                                                          Instant::fromUtc(QDate(2026, 11, 1))));
        f->codeBackend->deadlineTable.rows = {
            makeDeadline(QStringLiteral("x1"), QStringLiteral("d1"), QDate(2026, 12, 20))};
        await(f->controller->deadlines().load());
        // The deadlines have a table of their own, with its own hold.
        FakeDeadlineBackend &deadlines = f->codeBackend->deadlineTable;
        // True for "createDeadline" and "updateDeadline". These two are parked by the table's
        // hold, the other rows by the gate.
        const bool deadline = operation.endsWith(QLatin1String("Deadline"));
        FakeGate gate;
        // The hold is set only after load() above, which would otherwise be parked as well.
        if (deadline)
            deadlines.hold = true;
        else
            f->backend->next(operation).waitFor(gate);

        Run<void> run;
        QCoro::Task<void> following = follow(startWaiting(*f->controller, operation, document), &run);
        // The controller may go only once the call has really arrived at the server. Resetting it
        // earlier would test an operation that had not begun to wait.
        QTRY_COMPARE(deadline ? deadlines.waiting() : gate.waiting(), 1);
        f->controller.reset();
        if (deadline)
            deadlines.releaseAll();
        else
            gate.open();

        QTRY_VERIFY(run.done);
        // The message can be evaluated even when the check holds, so it must not dereference an
        // empty failure.
        QVERIFY2(!run.failure, qPrintable(run.failure ? run.failure->code() : QString()));
        QVERIFY(isOwnerGone(run.otherError));
        QVERIFY(f->backgroundErrors.isEmpty());
    }

    // The application state goes while its start waits (for the kept session, the server's
    // capabilities or the account): the start ends as work whose owner went, reporting nothing.
    void aControllerGoneWhileItStartsEndsTheStartQuietly_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char *operation : {"restoreSession", "capabilities", "readAccount"})
            QTest::newRow(operation) << QString::fromLatin1(operation);
    }
    void aControllerGoneWhileItStartsEndsTheStartQuietly()
    {
        QFETCH(QString, operation);
        auto f = std::make_unique<ControllerFixture>();
        const OvraUser user = f->backend->addUser(QStringLiteral("ada@example.org"));
        FakeGate gate;
        // The kept session is held by the fixture's own restore, so its gate is handed over there.
        // In the other two rows the restore gets no gate and the start runs on to the named
        // backend call.
        const bool restoring = operation == QLatin1String("restoreSession");
        f->holdRestorableSession(user.id, restoring ? &gate : nullptr);
        if (!restoring)
            f->backend->next(operation).waitFor(gate);

        Run<void> run;
        QCoro::Task<void> following = follow(f->controller->initialize(), &run);
        QTRY_COMPARE(gate.waiting(), 1);
        f->controller.reset();
        gate.open();

        QTRY_VERIFY(run.done);
        QVERIFY2(!run.failure, qPrintable(run.failure ? run.failure->code() : QString()));
        QVERIFY(isOwnerGone(run.otherError));
        QVERIFY(f->backgroundErrors.isEmpty());
    }

    // A folder change waits at the server and a second folder operation waits for its turn
    // behind it when the application state goes: both end as work whose owner went.
    void aControllerGoneWhileAFolderOperationWaitsForItsTurnEndsItQuietly_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char *operation : {"listFolders", "saveFolder", "deleteFolder"})
            QTest::newRow(operation) << QString::fromLatin1(operation);
    }
    void aControllerGoneWhileAFolderOperationWaitsForItsTurnEndsItQuietly()
    {
        QFETCH(QString, operation);
        auto f = std::make_unique<ControllerFixture>();
        f->startSignedIn();
        FakeGate gate;
        f->backend->next(QStringLiteral("saveFolder")).waitFor(gate);
        Run<void> first;
        // The folder operations do not read the document, so an empty one will do.
        QCoro::Task<void> holding =
            follow(startWaiting(*f->controller, QStringLiteral("saveFolder"), {}), &first);
        // The first operation must be at the server before the second starts, so that it is
        // certain which one waits for the other.
        QTRY_COMPARE(gate.waiting(), 1);
        Run<void> second;
        QCoro::Task<void> queued = follow(startWaiting(*f->controller, operation, {}), &second);
        // Gives the second operation a chance to run. If it is still not done afterwards, it is
        // waiting for its turn.
        QCoreApplication::processEvents();
        QVERIFY(!second.done);
        f->controller.reset();
        gate.open();

        QTRY_VERIFY(first.done && second.done);
        QVERIFY(isOwnerGone(first.otherError));
        QVERIFY2(!second.failure, qPrintable(second.failure ? second.failure->code() : QString()));
        QVERIFY(isOwnerGone(second.otherError));
        QVERIFY(f->backgroundErrors.isEmpty());
    }

    // The controller goes while its save of a letter waits for the draft store, and then its
    // folder goes (as a test's temporary folder goes after it): what is left of the save creates
    // nothing there again.
    void anEndedControllerMakesNoFolderAgain()
    {
        auto f = std::make_unique<ControllerFixture>();
        f->startSignedIn();
        // A copy, because the path is still needed after the fixture itself is gone.
        const QString folder = f->folder.path();
        const CapturedFile file(QByteArray("%PDF-1.7 Brief"), QStringLiteral("brief.pdf"),
                                QStringLiteral("application/pdf"));
        // Another store over the folder holds the store's turn, stopped inside its save.
        PlatformDraftStore other([folder] { return folder; }, f->secureStore);
        // The hook runs on the store's worker thread while the test polls the flag on its own
        // thread, hence the atomic. The semaphore blocks only that worker.
        std::atomic<bool> stopped = false;
        QSemaphore go;
        other.setBeforeRenameHook([&stopped, &go](const QString &) {
            stopped = true;
            go.acquire();
        });
        Run<LocalDraft> holding;
        QCoro::Task<void> held = follow(other.save(QStringLiteral("someone-else"), file), &holding);
        QTRY_VERIFY(stopped);

        Run<std::optional<OvraDocument>> importing;
        QCoro::Task<void> following = follow(f->controller->uploads().import(file), &importing);
        // The order matters: the controller goes, then the folder, and only then may the held save
        // continue. What is left of both saves thus runs when the folder no longer exists.
        f->controller.reset();
        QVERIFY(QDir(folder).removeRecursively());
        go.release();

        QTRY_VERIFY(holding.done && importing.done);
        // On failure the message lists what appeared in the folder again.
        QVERIFY2(!QFileInfo::exists(folder),
                 qPrintable(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ')));
        // Tearing down the rest of the fixture must not bring the folder back either.
        f.reset();
        QVERIFY(!QFileInfo::exists(folder));
    }
};

// The window test needs a GUI application object, which the guiless variant of this macro would
// not create.
QTEST_MAIN(TestAppControllerLifecycle)
#include "tst_app_controller_lifecycle.moc"
