#include "app_controller_fixture.h"

#include "services/deadlines/deadline_controller.h"
#include "services/drafts/platform_draft_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSemaphore>
#include <QWindow>

#include <atomic>

using stand_in::await;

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
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        followApplicationLifecycle(*f.controller, &window);
        f.controller->deadlines().scheduleDelete(QStringLiteral("x1"));

        window.showMinimized();
        QTRY_VERIFY(!f.controller->deadlines().hasWaitingDeletes());
        QCOMPARE(f.codeBackend->deadlineTable.count(QStringLiteral("delete")), 1);
    }

    // The controller goes while its save of a letter waits for the draft store, and then its
    // folder goes (as a test's temporary folder goes after it): what is left of the save creates
    // nothing there again.
    void anEndedControllerMakesNoFolderAgain()
    {
        auto f = std::make_unique<ControllerFixture>();
        f->startSignedIn();
        const QString folder = f->folder.path();
        const CapturedFile file(QByteArray("%PDF-1.7 Brief"), QStringLiteral("brief.pdf"),
                                QStringLiteral("application/pdf"));
        // Another store over the folder holds the store's turn, stopped inside its save.
        PlatformDraftStore other([folder] { return folder; }, f->secureStore);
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
        f->controller.reset();
        QVERIFY(QDir(folder).removeRecursively());
        go.release();

        QTRY_VERIFY(holding.done && importing.done);
        QVERIFY2(!QFileInfo::exists(folder),
                 qPrintable(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ')));
        f.reset();
        QVERIFY(!QFileInfo::exists(folder));
    }
};

QTEST_MAIN(TestAppControllerLifecycle)
#include "tst_app_controller_lifecycle.moc"
