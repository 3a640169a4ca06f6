/*
 * Drives the app controller, built by a fixture over a scripted backend, through the life of its
 * document library: paging, filters, counts, edits, folders, demo mode and the drafts a reload
 * finds. A test seeds the backend or scripts an answer for a named call with next(), awaits a
 * controller operation, then compares shown ids, signals and backend call counts. Where work
 * overlaps, a FakeGate holds one call, follow() starts the operation into a Run, the test acts in
 * between and then opens the gate. A scripted answer has to be in place before the operation that
 * uses it starts.
 */
#include "app_controller_fixture.h"

#include <QAbstractItemModelTester>

#include "services/deadlines/deadline_controller.h"
#include "services/drafts/platform_draft_store.h"
#include "services/uploads/upload_queue.h"

#include <QSemaphore>

#include <atomic>

using namespace std::chrono_literals;
using stand_in::await;

// The data-driven tests below carry values of these enums through addColumn() and QFETCH, which
// work on metatypes. The declarations have to stand at global scope, outside the anonymous
// namespace.
Q_DECLARE_METATYPE(BackendKind)
Q_DECLARE_METATYPE(CountStatus)

namespace {

// The name goes into the bytes as well, so letters with different names, such as a.pdf and b.pdf,
// also differ in content.
CapturedFile letter(const QString &name = QStringLiteral("letter.pdf"))
{
    return CapturedFile(QByteArray("%PDF-1.4 ") + name.toUtf8(), name, QStringLiteral("application/pdf"));
}

OvraDocument withStatus(OvraDocument document, const QString &status)
{
    document.status = status;
    return document;
}

// Documents d1 (newest) to dN of the user.
void addDocuments(ControllerFixture &f, const QString &userId, int count,
                  const QString &category = QStringLiteral("other"))
{
    // The index is also the day in November 2026, so count has to stay within 30. With 3, d3 is
    // added first and carries the latest date, and d1 comes last with the earliest.
    for (int i = count; i >= 1; --i)
        f.backend->addDocument(userId,
                               makeDocument(QStringLiteral("d%1").arg(i), QStringLiteral("Letter %1").arg(i),
                                            category, Instant::fromUtc(QDate(2026, 11, i))));
}

} // namespace

// QtTest runs the private slots as tests, and a slot ending in _data fills the table for the slot
// it is named after. There are no members: a test builds its own ControllerFixture, so nothing
// carries over to the next.
class TestAppControllerLibrary : public QObject
{
    Q_OBJECT

private slots:
    void nextPageAppendsAndStaleCursorStartsOver()
    {
        ControllerFixture f;
        // Three documents at two per page give a first page of d3 and d2 and a second page with d1
        // alone.
        f.backend->pageSize = 2;
        const OvraUser user = f.backend->addUser(QStringLiteral("ada@example.org"));
        addDocuments(f, user.id, 3);
        // The session has to be held before initialize(), which restores it and loads the first
        // page.
        f.holdRestorableSession(user.id);
        await(f.controller->initialize());
        QCOMPARE(f.shownIds(), (QStringList{QStringLiteral("d3"), QStringLiteral("d2")}));
        QVERIFY(f.controller->library().nextCursor());

        await(f.controller->library().loadMore());
        QCOMPARE(f.shownIds(),
                 (QStringList{QStringLiteral("d3"), QStringLiteral("d2"), QStringLiteral("d1")}));
        QVERIFY(!f.controller->library().nextCursor());
        // With no cursor left, loadMore() has to return without asking the backend, so the count
        // taken here must still hold afterwards.
        const int lists = f.backend->count(QStringLiteral("listDocuments"));
        await(f.controller->library().loadMore()); // no further page
        QCOMPARE(f.backend->count(QStringLiteral("listDocuments")), lists);

        // The reload goes back to the first page and obtains a new cursor. Invalidating it
        // afterwards makes the following loadMore() send one the backend refuses.
        await(f.controller->reload());
        f.backend->invalidateCursors();
        await(f.controller->library().loadMore());
        QCOMPARE(f.shownIds(), (QStringList{QStringLiteral("d3"), QStringLiteral("d2")}));
        QVERIFY(!f.controller->library().loadError());
        QVERIFY(!f.controller->library().loading());
        // The last listing went out without a cursor. That tells a fresh start at the first page
        // from a failed next page that merely left the two old rows standing.
        QVERIFY(!f.backend->lastCall(QStringLiteral("listDocuments")).query.cursor);
    }

    // The library is a list model: views learn of each change as what it is (a new first page
    // resets, a next page inserts, a changed document changes its row, a deleted one goes), and
    // the rows are always the documents.
    void libraryRowsFollowEachChange()
    {
        ControllerFixture f;
        f.backend->pageSize = 2;
        const OvraUser user = f.backend->addUser(QStringLiteral("ada@example.org"));
        addDocuments(f, user.id, 3);
        f.holdRestorableSession(user.id);
        DocumentLibrary &library = f.controller->library();
        // The tester checks the model's signals and indexes against its contents, and in QtTest
        // mode an inconsistency fails the test. It is attached before the first load so that it
        // sees the changes from the start.
        QAbstractItemModelTester tester(&library, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Reads the ids through index() and data(), as a view would, not from documents().
        const auto rowIds = [&library] {
            QStringList ids;
            for (int row = 0; row < library.rowCount(); ++row)
                ids << library.index(row).data(DocumentLibrary::IdRole).toString();
            return ids;
        };
        QSignalSpy resets(&library, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&library, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&library, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changedRows(&library, &QAbstractItemModel::dataChanged);

        await(f.controller->initialize());
        QCOMPARE(rowIds(), f.shownIds());
        QCOMPARE(rowIds(), (QStringList{QStringLiteral("d3"), QStringLiteral("d2")}));
        // How many resets the start takes is left open; the later steps expect exact counts, which
        // is why the spy is cleared before them.
        QVERIFY(resets.count() > 0);

        resets.clear();
        await(library.loadMore());
        QCOMPARE(rowIds(), (QStringList{QStringLiteral("d3"), QStringLiteral("d2"), QStringLiteral("d1")}));
        QCOMPARE(inserted.count(), 1);
        // Argument 1 of rowsInserted is the first new row. d3 and d2 hold rows 0 and 1, so d1
        // arrives at row 2.
        QCOMPARE(inserted.at(0).at(1).toInt(), 2);
        QCOMPARE(resets.count(), 0);

        // Row 1 is d2. The test keeps its own copy, since the update changes the library's
        // document.
        const OvraDocument second = library.documents().at(1);
        await(f.controller->update(second, {.title = QStringLiteral("Renamed")}));
        QCOMPARE(changedRows.count(), 1);
        // Argument 0 of dataChanged is the top left index, so this pins the change to the renamed
        // row and not to the whole list.
        QCOMPARE(changedRows.at(0).at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(library.index(1).data(Qt::DisplayRole).toString(), QStringLiteral("Renamed"));

        // Row 0 is d3, so removing it leaves d2 and d1 without a reset of the rows' order.
        await(f.controller->deleteDocument(library.documents().at(0)));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(1).toInt(), 0);
        QCOMPARE(rowIds(), (QStringList{QStringLiteral("d2"), QStringLiteral("d1")}));
        QCOMPARE(rowIds(), f.shownIds());

        // Signing out has to empty the model too, or a view would go on showing the former user's
        // rows.
        await(f.controller->signOut());
        QCOMPARE(library.rowCount(), 0);
    }

    void nextPageWaitsForRunningLoad()
    {
        ControllerFixture f;
        // One document per page with two stored means a further page exists when the reload
        // starts, so there is something loadMore() could ask for.
        f.backend->pageSize = 1;
        const OvraUser user = f.backend->addUser(QStringLiteral("ada@example.org"));
        addDocuments(f, user.id, 2);
        f.holdRestorableSession(user.id);
        await(f.controller->initialize());
        FakeGate gate;
        // Holds the reload's listing, which keeps the library loading until the gate opens.
        f.backend->next(QStringLiteral("listDocuments")).waitFor(gate);
        Run<void> running;
        follow(f.controller->reload(), &running);
        QVERIFY(f.controller->library().loading());
        // Taken while the reload is held and compared before the gate opens, so a rise could come
        // from nothing but loadMore().
        const int lists = f.backend->count(QStringLiteral("listDocuments"));
        await(f.controller->library().loadMore());
        QCOMPARE(f.backend->count(QStringLiteral("listDocuments")), lists);
        gate.open();
        QTRY_VERIFY(running.done);
    }

    // The same refusal ends differently by backend kind: one ends the session, the other keeps it
    // and reports the error.
    void unauthorizedPage_data()
    {
        QTest::addColumn<BackendKind>("kind");
        QTest::addColumn<bool>("signedOut");
        QTest::newRow("code backend signs out") << BackendKind::code << true;
        QTest::newRow("rest backend shows it") << BackendKind::rest << false;
    }

    void unauthorizedPage()
    {
        QFETCH(BackendKind, kind);
        QFETCH(bool, signedOut);
        ControllerFixture f(kind);
        f.startSignedIn();
        // Without this precondition the signed-out row would pass even if nobody had been signed
        // in to begin with.
        QVERIFY(f.controller->session().user());
        f.backend->next(QStringLiteral("listDocuments")).fail(ApiFailure::unauthorized());
        await(f.controller->library().search(QStringLiteral("rent")));
        // The left side means "no user", so it has to equal signedOut. The error goes the other
        // way: an ended session leaves none, a kept one shows "unauthorized".
        QCOMPARE(!f.controller->session().user(), signedOut);
        QCOMPARE(f.controller->library().loadError(),
                 signedOut ? std::nullopt : std::optional<QString>(QStringLiteral("unauthorized")));
        QVERIFY(!f.controller->library().loading());
    }

    void signOutDropsPageBeingLoaded()
    {
        ControllerFixture f;
        const OvraUser user = f.startSignedIn();
        addDocuments(f, user.id, 2);
        FakeGate gate;
        // An answer as a REST server would give it: the page of the old session arrives late.
        DocumentPage late;
        late.documents = DocumentList{makeDocument(QStringLiteral("d1"), QStringLiteral("Rent"))};
        // The scripted page is handed out when the gate opens, whatever has become of the session
        // by then. The backend's stored documents play no part in it.
        f.backend->next(QStringLiteral("listDocuments")).waitFor(gate).answer(late);
        StateSignals changes(*f.controller);
        Run<void> loading;
        follow(f.controller->reload(), &loading);
        await(f.controller->signOut());
        // Signing out sends signals of its own. Clearing them here leaves changes.total() to count
        // just what the late page causes, which has to be nothing.
        changes.clear();
        gate.open();
        QTRY_VERIFY(loading.done);
        // A page dropped because its session ended is no error: the reload finishes normally and
        // leaves no load error behind.
        QVERIFY(!loading.failure);
        QVERIFY(f.controller->library().documents().isEmpty());
        QVERIFY(!f.controller->library().loadError());
        QVERIFY(!f.controller->library().loading());
        QCOMPARE(changes.total(), 0);
    }

    void newerLoadWins()
    {
        ControllerFixture f;
        const OvraUser user = f.startSignedIn();
        addDocuments(f, user.id, 2);
        FakeGate gate;
        DocumentPage stale;
        stale.documents = DocumentList{makeDocument(QStringLiteral("old"), QStringLiteral("Old"))};
        // The script covers a single call. The first search takes the gate and the stale page; the
        // second is answered from the stored documents and completes while the first still waits.
        f.backend->next(QStringLiteral("listDocuments")).waitFor(gate).answer(stale);
        Run<void> first;
        follow(f.controller->library().search(QStringLiteral("Letter")), &first);
        await(f.controller->library().search(QStringLiteral("Letter 2")));
        QCOMPARE(f.shownIds(), QStringList{QStringLiteral("d2")});
        gate.open();
        QTRY_VERIFY(first.done);
        // "Letter 2" matches d2 alone. Seeing d2 both before and after the gate opens shows that
        // the page with "old" was dropped, although it arrived last.
        QCOMPARE(f.shownIds(), QStringList{QStringLiteral("d2")});
        QVERIFY(!f.controller->library().loading());
    }

    void searchIsTrimmedAndNotRepeated()
    {
        ControllerFixture f;
        const OvraUser user = f.startSignedIn();
        addDocuments(f, user.id, 2);
        await(f.controller->library().search(QStringLiteral("  Letter 1 ")));
        // The trimmed text is both what the library remembers and what it sends, so the spaces
        // never reach the backend's query.
        QCOMPARE(f.controller->library().query(), QStringLiteral("Letter 1"));
        QCOMPARE(f.backend->lastCall(QStringLiteral("listDocuments")).query.query,
                 QStringLiteral("Letter 1"));
        QCOMPARE(f.shownIds(), QStringList{QStringLiteral("d1")});
        const int lists = f.backend->count(QStringLiteral("listDocuments"));
        // Trimmed, this equals the current query "Letter 1", so the search has nothing new to ask
        // and the listing count stays.
        await(f.controller->library().search(QStringLiteral("Letter 1  ")));
        QCOMPARE(f.backend->count(QStringLiteral("listDocuments")), lists);
    }

    void filtersWithoutSessionOnlyStored()
    {
        ControllerFixture f;
        // No session was held for the fixture, so initialize() ends with nobody signed in.
        await(f.controller->initialize());
        StateSignals changes(*f.controller);
        await(f.controller->library().setFilters(QStringLiteral("finance"), QStringLiteral(" tax ")));
        QCOMPARE(f.controller->library().category(), std::optional<QString>(QStringLiteral("finance")));
        QCOMPARE(f.controller->library().query(), QStringLiteral("tax"));
        // Category and query change in one call and are announced by one signal, not one for each
        // value. No listing goes out, since there is no session to list for.
        QCOMPARE(changes.fired(), QStringList{QStringLiteral("DocumentLibrary::changed")});
        QCOMPARE(changes.total(), 1);
        QCOMPARE(f.backend->count(QStringLiteral("listDocuments")), 0);
        // Unlike setFilters(), the folder filter fails without a session, even when it is asked
        // for no folder.
        QCOMPARE(failureOf([&] { await(f.controller->library().filterByFolder(std::nullopt)); }),
                 QStringLiteral("unauthorized/0"));
    }

    void uploadsOfOtherDevicesAreHidden()
    {
        ControllerFixture f;
        const OvraUser user = f.startSignedIn();
        // The two documents are told apart by their status: "uploading" belongs to an upload this
        // controller did not start and is left out, while "processing" is listed.
        f.backend->addDocument(user.id,
                               withStatus(makeDocument(QStringLiteral("elsewhere"), QStringLiteral("x")),
                                          QStringLiteral("uploading")));
        f.backend->addDocument(user.id,
                               withStatus(makeDocument(QStringLiteral("reading"), QStringLiteral("y")),
                                          QStringLiteral("processing")));
        await(f.controller->reload());
        QCOMPARE(f.shownIds(), QStringList{QStringLiteral("reading")});
    }

    // An upload the server's first page does not list yet heads the list only without filters.
    void readingUploadHeadsUnfilteredList()
    {
        ControllerFixture f;
        const OvraUser user = f.startSignedIn();
        addDocuments(f, user.id, 1);
        const std::optional<OvraDocument> uploaded = await(f.controller->uploads().import(letter()));
        QVERIFY(uploaded);
        // The list is headed by the upload because the queue still counts it as being read, so
        // that state is checked before the lists are.
        QVERIFY(f.controller->uploads().queue().isReading(uploaded->id));

        DocumentPage withoutUpload;
        withoutUpload.documents = DocumentList{*f.backend->document(QStringLiteral("d1"))};
        // Two listings follow, one for the reload and one for the search, and both get the page
        // without the upload. The difference between the two results therefore comes from the
        // query alone.
        f.backend->next(QStringLiteral("listDocuments")).times(2).answer(withoutUpload);
        await(f.controller->reload());
        QCOMPARE(f.shownIds(), (QStringList{uploaded->id, QStringLiteral("d1")}));
        await(f.controller->library().search(QStringLiteral("Letter")));
        QCOMPARE(f.shownIds(), QStringList{QStringLiteral("d1")});
    }

    void totalCountsUploadsTheServerDoesNotCountYet()
    {
        ControllerFixture f;
        // Documents keep the status "uploading" after the import, the state in which the backend's
        // counts below leave them out.
        f.backend->uploadStatus = QStringLiteral("uploading");
        f.startSignedIn();
        CategoryCounts counts;
        counts.byCategory.insert(QStringLiteral("finance"), 10);
        counts.total = 10;
        // The answer stays at 10 for later count requests too, so the result does not depend on
        // how many of them the imports and the reload make.
        f.backend->next(QStringLiteral("categoryCounts")).always().answer(counts);
        QVERIFY(await(f.controller->uploads().import(letter(QStringLiteral("a.pdf")))));
        QVERIFY(await(f.controller->uploads().import(letter(QStringLiteral("b.pdf")))));
        await(f.controller->reload());
        QCOMPARE(f.controller->library().countStatus(), CountStatus::known);
        // The server's 10 plus the two uploads a.pdf and b.pdf give 12. The finance count stays at
        // 10, because the uploads are added to the total and not to that category.
        QCOMPARE(f.controller->library().countTotal(), std::optional<qint64>(12));
        QCOMPARE(f.controller->library().categoryCounts().value(QStringLiteral("finance")), 10);
    }

    // A lost connection keeps counts that were known, another error discards them, and without
    // earlier counts there is nothing to keep.
    void countFailures_data()
    {
        QTest::addColumn<bool>("knownBefore");
        QTest::addColumn<QString>("code");
        QTest::addColumn<CountStatus>("expected");
        QTest::newRow("connection lost, counts known") << true << "connection_error" << CountStatus::known;
        QTest::newRow("other error, counts known") << true << "provider_unavailable" << CountStatus::unknown;
        QTest::newRow("connection lost before first counts")
            << false << "connection_error" << CountStatus::unknown;
    }

    void countFailures()
    {
        QFETCH(bool, knownBefore);
        QFETCH(QString, code);
        QFETCH(CountStatus, expected);
        ControllerFixture f;
        const OvraUser user = f.backend->addUser(QStringLiteral("ada@example.org"));
        addDocuments(f, user.id, 3, QStringLiteral("finance"));
        f.holdRestorableSession(user.id);
        // Scripted before initialize(), the failure hits the first count request. In the other
        // rows the first load succeeds and the failure is scripted for the reload.
        if (!knownBefore)
            f.backend->next(QStringLiteral("categoryCounts")).fail(code, 0);
        await(f.controller->initialize());
        if (knownBefore) {
            QCOMPARE(f.controller->library().countStatus(), CountStatus::known);
            f.backend->next(QStringLiteral("categoryCounts")).fail(code, 0);
            await(f.controller->reload());
        }
        QCOMPARE(f.controller->library().countStatus(), expected);
        QCOMPARE(f.controller->library().countTotal(),
                 expected == CountStatus::known ? std::optional<qint64>(3) : std::nullopt);
        // value() gives 0 for a missing key, so discarded counts read as 0 where the three seeded
        // documents would read as 3.
        QCOMPARE(f.controller->library().categoryCounts().value(QStringLiteral("finance")),
                 expected == CountStatus::known ? 3 : 0);
    }

    void changedCategoryLeavesFilteredListAtOnce()
    {
        ControllerFixture f;
        const OvraUser user = f.startSignedIn();
        addDocuments(f, user.id, 2, QStringLiteral("finance"));
        await(f.controller->library().setFilters(QStringLiteral("finance"), QString()));
        QCOMPARE(f.shownIds().size(), 2);
        FakeGate gate;
        // Holds the listing that follows the update. What is shown before the gate opens can then
        // come from nothing but the change made locally.
        f.backend->next(QStringLiteral("listDocuments")).waitFor(gate);
        Run<OvraDocument> updating;
        follow(f.controller->update(f.controller->library().documents().first(),
                                    {.category = QStringLiteral("health")}),
               &updating);
        // The first document is d2. Moved to "health" it no longer fits the finance filter, so it
        // leaves the list and d1 remains.
        QCOMPARE(f.shownIds(), QStringList{QStringLiteral("d1")}); // before the reload answers
        gate.open();
        QTRY_VERIFY(updating.done);
        QCOMPARE(updating.value->category, QStringLiteral("health"));
        QCOMPARE(f.shownIds(), QStringList{QStringLiteral("d1")});
        QCOMPARE(f.backend->document(QStringLiteral("d2"))->category, QStringLiteral("health"));
    }

    void staleVersionIsRefused()
    {
        ControllerFixture f;
        const OvraUser user = f.startSignedIn();
        addDocuments(f, user.id, 1);
        await(f.controller->reload());
        // This copy keeps the version from before the update. The first update with it succeeds
        // and moves the stored version on, so the second one with the same copy is refused as a
        // conflict.
        OvraDocument old = f.controller->library().documents().first();
        await(f.controller->update(old, {.title = QStringLiteral("New")}));
        QCOMPARE(f.controller->library().documents().first().title, QStringLiteral("New"));
        QCOMPARE(failureOf([&] { await(f.controller->update(old, {.title = QStringLiteral("X")})); }),
                 QStringLiteral("conflict/409"));
        // The refused change leaves no trace in the list: the title is still the one from the
        // accepted update.
        QCOMPARE(f.controller->library().documents().first().title, QStringLiteral("New"));
    }

    void deleteDuringLoadStartsFreshLoad()
    {
        ControllerFixture f;
        const OvraUser user = f.startSignedIn();
        addDocuments(f, user.id, 2);
        await(f.controller->reload());
        // The first document is d2, so d1 is the one expected to remain.
        const OvraDocument gone = f.controller->library().documents().first();
        FakeGate gate;
        DocumentPage stale;
        // The held answer is the list from before the deletion and still contains d2. Taking it
        // over would bring the deleted document back.
        stale.documents = DocumentList{f.controller->library().documents()};
        f.backend->next(QStringLiteral("listDocuments")).waitFor(gate).answer(stale);
        Run<void> loading;
        follow(f.controller->reload(), &loading);
        const DeletionResult result = await(f.controller->deleteDocument(gone));
        QVERIFY(!result.pending);
        gate.open();
        // The deletion has finished before the gate opens, so the library has to end up with a
        // listing made after it and not with the held page.
        QTRY_VERIFY(!f.controller->library().loading());
        QTRY_VERIFY(loading.done);
        QCOMPARE(f.shownIds(), QStringList{QStringLiteral("d1")});
        QVERIFY(!f.backend->document(gone.id));
    }

    void sampleWorkspaceStaysLocal()
    {
        ControllerFixture f;
        await(f.controller->initialize());
        f.controller->enterDemo();
        // Taken after the demo is entered and compared at the very end, so a single backend call
        // by the steps in between would show, whichever operation made it.
        const int callsBefore = f.backend->calls.size();
        // This copy keeps the samples as they were before the edits, and the later sizes are
        // measured against it.
        const QList<OvraDocument> samples = f.controller->library().documents();
        QVERIFY(!samples.isEmpty());

        const OvraDocument changed =
            await(f.controller->update(samples.first(), {.category = QStringLiteral("health"),
                                                         .title = QStringLiteral("Mine")}));
        QCOMPARE(changed.title, QStringLiteral("Mine"));
        QCOMPARE(f.controller->library().documents().first().category, QStringLiteral("health"));
        QCOMPARE(await(f.controller->library().detail(samples.first())), samples.first());
        QVERIFY(!await(f.controller->library().duplicatePair(samples.first())));
        qint64 counted = 0;
        // The category counts add up to the number of samples even after the first one moved to
        // "health": a move takes one from a category and gives one to another.
        for (qint64 n : f.controller->library().categoryCounts())
            counted += n;
        QCOMPARE(counted, qint64(samples.size()));

        const DeletionResult deleted = await(f.controller->deleteDocument(samples.last()));
        QVERIFY(!deleted.pending);
        QCOMPARE(f.controller->library().documents().size(), samples.size() - 1);
        // The total is kept up locally as well, falling by one together with the list.
        QCOMPARE(f.controller->library().countTotal(), std::optional<qint64>(samples.size() - 1));

        QCOMPARE(failureOf([&] { await(f.controller->uploads().import(letter())); }),
                 QStringLiteral("unauthorized/0"));
        QCOMPARE(failureOf([&] { await(f.controller->library().listFolders()); }),
                 QStringLiteral("unauthorized/0"));
        QCOMPARE(failureOf([&] { await(f.controller->requestDeletionCode()); }),
                 QStringLiteral("unauthorized/0"));
        await(f.controller->reload());
        QCOMPARE(f.backend->calls.size(), callsBefore);
    }

    void foldersFollowTheFilter()
    {
        ControllerFixture f;
        const OvraUser user = f.startSignedIn();
        const DocumentFolder tax = f.backend->addFolder(user.id, QStringLiteral("Tax"));
        OvraDocument inFolder = makeDocument(QStringLiteral("f1"), QStringLiteral("In"));
        inFolder.folderId = tax.id;
        f.backend->addDocument(user.id, inFolder);
        addDocuments(f, user.id, 1);
        // Sets a category first, so that there is one for the folder filter to clear.
        await(f.controller->library().setFilters(QStringLiteral("other"), QString()));

        await(f.controller->library().filterByFolder(tax));
        QVERIFY(!f.controller->library().category());
        // d1 lies outside the folder, so it drops out and f1 remains.
        QCOMPARE(f.shownIds(), QStringList{QStringLiteral("f1")});
        QCOMPARE(await(f.controller->library().listFolders()).size(), 1);

        // Given an id, saveFolder() changes that folder; without one it creates a new folder. The
        // active filter was set under the old name and has to take on the new one.
        const DocumentFolder renamed =
            await(f.controller->library().saveFolder(QStringLiteral("Taxes"), std::nullopt, tax.id));
        QCOMPARE(f.controller->library().folder()->name, QStringLiteral("Taxes"));
        QCOMPARE(renamed.name, QStringLiteral("Taxes"));

        // Deleting the folder being filtered by lifts the filter and loads again, or the list
        // would stay bound to a folder that is gone. d1, which was never in it, is the proof.
        await(f.controller->library().deleteFolder(tax.id));
        QVERIFY(!f.controller->library().folder());
        QVERIFY(f.shownIds().contains(QStringLiteral("d1")));
    }

    // The folder sheet closed during a slow save and opened again at once: its listing waits
    // for the save and shows the new folder, and one after a slow delete no longer shows it.
    void listingAfterAFolderChangeShowsIt()
    {
        ControllerFixture f;
        const OvraUser user = f.startSignedIn();
        FakeGate saving;
        f.backend->next(QStringLiteral("saveFolder")).waitFor(saving);
        Run<DocumentFolder> saved;
        follow(f.controller->library().saveFolder(QStringLiteral("Steuern"), std::nullopt, std::nullopt),
               &saved);
        Run<QList<DocumentFolder>> listed;
        follow(f.controller->library().listFolders(), &listed);
        // Gives a listing that did not wait for the save the chance to run ahead and answer
        // without the new folder.
        QCoreApplication::processEvents();
        saving.open();
        QTRY_VERIFY(listed.done);
        // Checked without waiting: once the listing is done, the save has to be done already.
        QVERIFY(saved.done);
        QVERIFY(listed.value);
        QCOMPARE(listed.value->size(), 1);
        QCOMPARE(listed.value->first().name, QStringLiteral("Steuern"));

        FakeGate deleting;
        f.backend->next(QStringLiteral("deleteFolder")).waitFor(deleting);
        Run<void> deleted;
        // The same order for a deletion: the listing started right after it must wait, and then
        // finds no folder.
        follow(f.controller->library().deleteFolder(listed.value->first().id), &deleted);
        Run<QList<DocumentFolder>> again;
        follow(f.controller->library().listFolders(), &again);
        QCoreApplication::processEvents();
        deleting.open();
        QTRY_VERIFY(again.done);
        QVERIFY(again.value && again.value->isEmpty());
        QTRY_VERIFY(deleted.done);
    }

    void accountRefreshFailureIsShown()
    {
        ControllerFixture f;
        f.startSignedIn();
        // Fails one account read. The reload still completes and the user stays signed in, with
        // the error shown beside the session.
        f.backend->next(QStringLiteral("readAccount")).fail(QStringLiteral("provider_unavailable"), 503);
        await(f.controller->reload());
        QCOMPARE(f.controller->session().accountError(),
                 std::optional<QString>(QStringLiteral("provider_unavailable")));
        QVERIFY(f.controller->session().user());
        // This reload reads the account successfully, which has to clear the earlier error.
        await(f.controller->reload());
        QVERIFY(!f.controller->session().accountError());
    }

    void keptDuplicateIsMarked()
    {
        ControllerFixture f;
        const OvraUser user = f.startSignedIn();
        // The last check reads the copy through first(), so the original's date has to place it
        // behind the copy.
        f.backend->addDocument(user.id,
                               makeDocument(QStringLiteral("orig"), QStringLiteral("Bill"),
                                            QStringLiteral("other"), Instant::fromUtc(QDate(2026, 10, 1))));
        OvraDocument copy = makeDocument(QStringLiteral("copy"), QStringLiteral("Bill"));
        copy.duplicateOf = QStringLiteral("orig");
        f.backend->addDocument(user.id, copy);
        await(f.controller->reload());
        const std::optional<DuplicatePair> pair = await(f.controller->library().duplicatePair(copy));
        QVERIFY(pair);
        QCOMPARE(pair->duplicate.id, QStringLiteral("copy"));
        // Set on the local copy passed in, not on the backend. A shared document yields no pair,
        // even though duplicateOf still names the original.
        copy.shared = true;
        QVERIFY(!await(f.controller->library().duplicatePair(copy)));

        await(f.controller->keepDuplicate(*pair));
        QVERIFY(f.controller->library().documents().first().duplicateKept);
    }

    // The account read of a reload answers for another user than the session's (a server or a
    // cache that mixed them up): the session keeps its own user, and that user's drafts on this
    // device are never listed in it.
    void theLibraryTakesOnlyItsOwnUsersAccount()
    {
        ControllerFixture f;
        const OvraUser ada = f.startSignedIn();
        const OvraUser bob = f.backend->addUser(QStringLiteral("bob@example.org"));
        const QString base = f.folder.path();
        // A second store over the fixture's folder and secure store, so drafts of both users can
        // be put on the device without an upload.
        PlatformDraftStore device([base] { return base; }, f.secureStore);
        await(device.save(ada.id, letter(QStringLiteral("ada.pdf"))));
        await(device.save(bob.id, letter(QStringLiteral("bob-1.pdf"))));
        await(device.save(bob.id, letter(QStringLiteral("bob-2.pdf"))));
        await(f.controller->reload());
        // Three drafts lie in the folder, one of Ada's and two of Bob's; one is listed.
        QCOMPARE(f.controller->uploads().drafts().size(), 1);

        QList<QString> ownersShown;
        // Records the owners at each change signal. Bob's drafts could be listed for a moment and
        // be gone again by the end, which a check of the final state would miss.
        QObject::connect(&f.controller->uploads(), &Uploads::changed, &f.controller->uploads(), [&] {
            for (const LocalDraft &draft : f.controller->uploads().drafts())
                ownersShown << draft.owner;
        });
        f.backend->next(QStringLiteral("readAccount")).answer(bob);
        await(f.controller->reload());
        QCOMPARE(f.controller->session().user()->id, ada.id);
        QCOMPARE(f.controller->session().user()->email, QStringLiteral("ada@example.org"));
        QVERIFY2(!ownersShown.contains(bob.id), "another user's drafts were listed");
        for (const LocalDraft &draft : f.controller->uploads().drafts())
            QCOMPARE(draft.owner, ada.id);
    }

    // A session ends while its reload waits to list the drafts on the device; the next user signs
    // in. What the ended session read (its account, its drafts) is never shown in the next one,
    // nor while nobody is signed in.
    void aSessionEndedDuringTheDraftListingLeavesNothingInTheNext_data()
    {
        QTest::addColumn<bool>("nextSignsInDuringTheWait");
        QTest::newRow("the next user signs in during the wait") << true;
        QTest::newRow("the next user signs in after it") << false;
    }
    void aSessionEndedDuringTheDraftListingLeavesNothingInTheNext()
    {
        QFETCH(bool, nextSignsInDuringTheWait);
        ControllerFixture f;
        const OvraUser ada = f.startSignedIn();
        const OvraUser bob = f.backend->addUser(QStringLiteral("bob@example.org"));
        const QString base = f.folder.path();
        PlatformDraftStore device([base] { return base; }, f.secureStore);
        await(device.save(ada.id, letter(QStringLiteral("ada.pdf"))));

        // Another store over the folder holds the store's turn, stopped inside a save.
        std::atomic<bool> stopped = false;
        QSemaphore go;
        // The semaphore blocks whichever thread runs the hook while the test goes on, so that
        // thread is not the test's own; stopped is atomic for that reason.
        device.setBeforeRenameHook([&stopped, &go](const QString &) {
            stopped = true;
            go.acquire();
        });
        Run<LocalDraft> holding;
        follow(device.save(QStringLiteral("someone-else"), letter(QStringLiteral("x.pdf"))), &holding);
        // The save has to be inside its turn before the reload starts, or the reload could list
        // the drafts first and there would be no wait to end the session in.
        QTRY_VERIFY(stopped);

        FakeGate adaAccount;
        f.backend->next(QStringLiteral("readAccount")).waitFor(adaAccount);
        Run<void> adaReload;
        follow(f.controller->reload(), &adaReload);
        adaAccount.open(); // read; now waiting for its turn at the store

        await(f.controller->signOut());
        FakeGate bobAccount;
        Run<void> bobSignIn;
        // Bob's sign-in is held at its account read: the session already has his id, but his own
        // refresh has not yet got as far as his drafts.
        const auto signInBob = [&] {
            f.backend->next(QStringLiteral("readAccount")).waitFor(bobAccount);
            follow(f.controller->signInWithCode(QStringLiteral("bob@example.org"), QStringLiteral("123456")),
                   &bobSignIn);
            QTRY_COMPARE(bobAccount.waiting(), 1);
            QCOMPARE(f.controller->session().user()->id, bob.id);
        };
        if (nextSignsInDuringTheWait)
            signInBob();

        // The recorders are connected after Ada has signed out, so her id can get into these lists
        // only through what her old reload still does.
        QList<QString> usersShown, ownersShown;
        QObject::connect(&f.controller->session(), &AccountSession::accountChanged, &f.controller->session(),
                         [&] {
                             if (f.controller->session().user())
                                 usersShown << f.controller->session().user()->id;
                         });
        QObject::connect(&f.controller->uploads(), &Uploads::changed, &f.controller->uploads(), [&] {
            for (const LocalDraft &draft : f.controller->uploads().drafts())
                ownersShown << draft.owner;
        });
        // Lets the blocked save finish and give up the store's turn, so that Ada's waiting reload
        // can run to its end.
        go.release();
        QTRY_VERIFY(holding.done && adaReload.done);
        if (nextSignsInDuringTheWait) {
            QCOMPARE(f.controller->session().user()->id, bob.id);
        } else {
            QVERIFY(!f.controller->session().user());
            signInBob();
        }
        // Bob's account read is still at the gate in both rows, so a draft listed here could not
        // come from his own refresh.
        QVERIFY(f.controller->uploads().drafts().isEmpty());

        bobAccount.open();
        QTRY_VERIFY(bobSignIn.done);
        QVERIFY(!bobSignIn.failure && !bobSignIn.otherError);
        QCOMPARE(f.controller->session().user()->id, bob.id);
        QVERIFY2(!usersShown.contains(ada.id), "the ended session's account was shown");
        QVERIFY2(!ownersShown.contains(ada.id), "the ended session's drafts were shown");
        // The saved drafts belong to Ada and "someone-else", so Bob's finished refresh has none to
        // list.
        QVERIFY(f.controller->uploads().drafts().isEmpty());
    }

    // Drafts left from an earlier session are sent once the library refresh has found them.
    void draftsFoundByRefreshStartTheQueueOnce()
    {
        ControllerFixture f;
        f.startSignedIn();
        // The connection error makes the import return no document and leaves the letter as a
        // draft.
        f.backend->next(QStringLiteral("uploadDocument")).fail(ApiFailure::connectionError());
        QVERIFY(!await(f.controller->uploads().import(letter())));
        QCOMPARE(f.controller->uploads().drafts().size(), 1);
        await(f.controller->signOut());
        // Signing out takes the draft out of view but not off the device, as the next sign-in
        // finds it again.
        QVERIFY(f.controller->uploads().drafts().isEmpty());

        f.signInWithCode(QStringLiteral("ada@example.org"));
        QCOMPARE(f.controller->uploads().drafts().size(), 1);
        // Taken before the clock moves, so the one upload that follows is the queue's first.
        const int uploads = f.backend->count(QStringLiteral("uploadDocument"));
        f.clock.advance(0ms); // the queue starts as a task of its own
        QTRY_COMPARE(f.backend->count(QStringLiteral("uploadDocument")), uploads + 1);
        QTRY_VERIFY(f.controller->uploads().drafts().isEmpty());
        await(f.controller->reload());
        // Gives a second start of the queue the chance to run. The draft is already sent, so the
        // count must not rise again.
        f.clock.advance(0ms);
        QCOMPARE(f.backend->count(QStringLiteral("uploadDocument")), uploads + 1);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAppControllerLibrary)
#include "tst_app_controller_library.moc"
