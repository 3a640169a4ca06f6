#include "app_controller_fixture.h"

#include "services/deadlines/deadline_controller.h"

#include <QWindow>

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
};

QTEST_MAIN(TestAppControllerLifecycle)
#include "tst_app_controller_lifecycle.moc"
