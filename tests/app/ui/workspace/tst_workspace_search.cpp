/*
 * Exercises the search field's logic against a signed-in controller, a recording fake backend and
 * a clock that moves only when a test advances it. Each test builds its own fixture and signs in
 * before creating the search object, which takes both the controller and the clock. Results are
 * read from the recorded listDocuments calls, the search object's own state and the library's
 * filters.
 */
#include "app/app_controller_fixture.h"
#include "ui/workspace/workspace_search.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Calls with an empty query are dropped, so plain listings don't count as searches. Order and
// repeats are kept, so a query sent twice shows up twice.
QStringList searchedQueries(const FakeBackend &backend)
{
    QStringList queries;
    for (const FakeCall &call : backend.callsOf(QStringLiteral("listDocuments")))
        if (!call.query.query.isEmpty())
            queries << call.query.query;
    return queries;
}
} // namespace

class TestWorkspaceSearch : public QObject
{
    Q_OBJECT
private slots:
    void typingWaitsForAPause()
    {
        ControllerFixture f;
        f.startSignedIn();
        WorkspaceSearch search(*f.controller, f.clock);
        search.onSearch(QStringLiteral("w"));
        f.clock.advance(std::chrono::milliseconds(100));
        search.onSearch(QStringLiteral("wi"));
        f.clock.advance(std::chrono::milliseconds(100));
        search.onSearch(QStringLiteral("win"));
        QVERIFY(search.pending());
        // The 280 ms wait runs from the last keystroke: here 279 ms have passed since "win" but
        // 479 ms since "w", so a timer that was not restarted would already have fired.
        f.clock.advance(std::chrono::milliseconds(279));
        // Lets any queued work run first; otherwise the empty result could just mean a send had
        // not been delivered yet.
        QCoreApplication::processEvents();
        QCOMPARE(searchedQueries(*f.backend), QStringList());
        f.clock.advance(std::chrono::milliseconds(1));
        QTRY_COMPARE(searchedQueries(*f.backend), QStringList{QStringLiteral("win")});
        QVERIFY(!search.pending());
        QTRY_COMPARE(f.controller->library().query(), QStringLiteral("win"));
    }

    void submitSendsAtOnce()
    {
        ControllerFixture f;
        f.startSignedIn();
        WorkspaceSearch search(*f.controller, f.clock);
        search.onSearch(QStringLiteral("rent"));
        search.submitSearch(QStringLiteral("rent"));
        QVERIFY(!search.pending());
        QTRY_COMPARE(searchedQueries(*f.backend), QStringList{QStringLiteral("rent")});
        // Well past the 280 ms pause, so a wait left running by onSearch would send "rent" a
        // second time.
        f.clock.advance(std::chrono::seconds(1));
        QCoreApplication::processEvents();
        QCOMPARE(searchedQueries(*f.backend).size(), 1);
    }

    void escapeOnAnEmptyFieldSearchesNothing()
    {
        ControllerFixture f;
        f.startSignedIn();
        WorkspaceSearch search(*f.controller, f.clock);
        // A baseline rather than zero, since signing in may itself list documents. This count
        // includes calls with an empty query, which searchedQueries would hide.
        const int before = f.backend->count(QStringLiteral("listDocuments"));
        QVERIFY(!search.closeSearch());
        QCoreApplication::processEvents();
        QCOMPARE(f.backend->count(QStringLiteral("listDocuments")), before);

        search.onSearch(QStringLiteral("tax"));
        // Attached after onSearch so that it counts only the resets closeSearch emits.
        QSignalSpy resets(&search, &WorkspaceSearch::textReset);
        QVERIFY(search.closeSearch());
        QCOMPARE(resets.size(), 1);
        QVERIFY(search.text().isEmpty());
        QVERIFY(!search.pending());
        f.clock.advance(std::chrono::seconds(1));
        QCoreApplication::processEvents();
        // Nothing typed was sent, and the list was already unfiltered.
        QCOMPARE(f.backend->count(QStringLiteral("listDocuments")), before);
        QCOMPARE(searchedQueries(*f.backend), QStringList());
    }

    void resetClearsEveryFilter()
    {
        ControllerFixture f;
        const OvraUser user = f.startSignedIn();
        const DocumentFolder folder = f.backend->addFolder(user.id, QStringLiteral("Taxes"));
        stand_in::await(f.controller->library().filterByFolder(folder));
        stand_in::await(
            f.controller->library().setFilters(QStringLiteral("finance"), QStringLiteral("rent")));
        // Created after the filters are set, because its text is expected to start from the query
        // the library already holds.
        WorkspaceSearch search(*f.controller, f.clock);
        QCOMPARE(search.text(), QStringLiteral("rent"));
        stand_in::await(search.resetSearch());
        QVERIFY(search.text().isEmpty());
        QVERIFY(!f.controller->library().category());
        QVERIFY(!f.controller->library().folder());
        QVERIFY(f.controller->library().query().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWorkspaceSearch)
#include "tst_workspace_search.moc"
