/*
 * Drives a scripted fake backend through its own calls and checks the rules that tests built on it
 * rely on. Scripted steps for a call are used up first, and then the built-in behaviour over the
 * stored users, sessions and rows takes over. Gates and a manual clock hold calls back without
 * real waiting. Each test builds its own backend, adds a user and opens a session before making
 * calls that need one.
 */
#include "services/clock.h"
#include "support/fake_backend.h"
#include "support/stand_in/await.h"

#include <QtTest>

using namespace std::chrono_literals;
using stand_in::await;

namespace {

// Turns a thrown ApiFailure into "code/status", for example "unauthorized/401", so one comparison
// checks both parts. An empty result means that nothing was thrown; other exception types pass
// through and fail the test.
QString failureCode(const std::function<void()> &run)
{
    try {
        run();
    } catch (const ApiFailure &failure) {
        return QStringLiteral("%1/%2").arg(failure.code()).arg(failure.status());
    }
    return {};
}

} // namespace

// The fake carries the application state's tests, so its scripting must do what it promises.
class TestFakeBackend : public QObject
{
    Q_OBJECT

private:
    // Qt Test runs all slots on one object, so this clock is shared: the ten seconds advanced in
    // delayWaitsInVirtualTime stay for the tests that run after it.
    ManualClock clock{QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC)};

private slots:
    void stepsApplyInOrderThenOwnBehaviour()
    {
        FakeCodeBackend backend(clock);
        const OvraUser user = backend.addUser(QStringLiteral("a@example.org"));
        // Calls that pass std::nullopt as the session run under the adopted one, which the
        // lastCall check below confirms.
        backend.adoptSession(backend.holdSession(user.id).sessionId);
        backend.addDocument(user.id, makeDocument(QStringLiteral("d1"), QStringLiteral("Rent")));
        DocumentPage scripted;
        scripted.documents = DocumentList{makeDocument(QStringLiteral("x"), QStringLiteral("X"))};
        markIncompleteSearchPage(scripted.documents);
        // The steps queue up per call name: calls 1 and 2 fail, call 3 gets the scripted page with
        // "x", and call 4 finds no step left and lists the stored "d1".
        backend.next(QStringLiteral("listDocuments")).times(2).fail(ApiFailure::connectionError());
        backend.next(QStringLiteral("listDocuments")).answer(scripted);

        // Makes a new backend call each time it is run, so each use takes the next step.
        const auto list = [&] { return await(backend.listDocuments({}, std::nullopt)); };
        QCOMPARE(failureCode([&] { list(); }), QStringLiteral("connection_error/0"));
        QCOMPARE(failureCode([&] { list(); }), QStringLiteral("connection_error/0"));
        const DocumentPage answered = list();
        QCOMPARE(answered.documents.first().id, QStringLiteral("x"));
        QVERIFY(isIncompleteSearchPage(answered.documents));
        QCOMPARE(list().documents.first().id, QStringLiteral("d1"));
        // No step is left over, and the count of 4 includes the two calls that failed.
        QCOMPARE(backend.pendingSteps(), 0);
        QCOMPARE(backend.count(QStringLiteral("listDocuments")), 4);
        QCOMPARE(backend.lastCall(QStringLiteral("listDocuments")).session, backend.sessionId());
        // An unknown call name throws at once. Otherwise a misspelt name would script a step that
        // no call ever takes.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, backend.next(QStringLiteral("listDocument")));
    }

    // A call held at a gate answers for the session as it is when the gate opens.
    void gateHoldsCallAndSessionIsJudgedAgain()
    {
        FakeCodeBackend backend(clock);
        const OvraUser user = backend.addUser(QStringLiteral("a@example.org"));
        const QString session = backend.holdSession(user.id).sessionId;
        FakeGate gate;
        // One step repeated twice puts both calls below at the same gate.
        backend.next(QStringLiteral("readAccount")).times(2).waitFor(gate);

        // A QCoro task starts running when it is called, so both calls are already waiting at the
        // gate before anything awaits them.
        QCoro::Task<OvraUser> first = backend.readAccount(session);
        QCoro::Task<OvraUser> second = backend.readAccount(session);
        QVERIFY(!first.isReady());
        QCOMPARE(gate.waiting(), 2);
        // The session was valid when the two calls began. Revoking it while they are held is what
        // separates a check at the start from a check on resuming.
        await(backend.revokeSession(session));
        QVERIFY(!backend.liveSession());
        gate.open();
        // Opening the gate resumes the waiting calls directly, so both are finished here without a
        // turn of the event loop.
        QVERIFY(first.isReady() && second.isReady());
        // Tasks can't be copied, so each one is moved into the await that consumes it.
        QCOMPARE(failureCode([&] { await(std::move(first)); }), QStringLiteral("unauthorized/401"));
        QCOMPARE(failureCode([&] { await(std::move(second)); }), QStringLiteral("unauthorized/401"));
        // An open gate lets later calls pass at once.
        backend.next(QStringLiteral("capabilities")).waitFor(gate);
        QVERIFY(backend.capabilities().isReady());
    }

    void delayWaitsInVirtualTime()
    {
        FakeBackend backend(clock);
        const OvraUser user = backend.addUser(QStringLiteral("a@example.org"));
        const QString session = backend.openSession(user.id).sessionId;
        backend.next(QStringLiteral("uploadDocument")).after(10s);

        const CapturedFile file(QByteArray("%PDF-1.7"), QStringLiteral("a.pdf"),
                                QStringLiteral("application/pdf"));
        QCoro::Task<OvraDocument> upload = backend.uploadDocument(file, QStringLiteral("k1"), session);
        // One millisecond short of the delay: 9999 ms must not release the call, and 1 ms more
        // makes exactly 10 s.
        clock.advance(9999ms);
        QVERIFY(!upload.isReady());
        clock.advance(1ms);
        QVERIFY(upload.isReady());
        const OvraDocument sent = await(std::move(upload));
        QCOMPARE(sent.status, QStringLiteral("processing"));
        // The creation time is taken after the wait, so it equals the advanced clock and not the
        // moment of the call.
        QCOMPARE(sent.createdAt, Instant::fromDateTime(clock.now()));

        // The same key from a new session of the same user is the same document.
        const QString again = backend.openSession(user.id).sessionId;
        // The delay step was used up by the first upload, so this call completes without advancing
        // the clock again.
        QCOMPARE(await(backend.uploadDocument(file, QStringLiteral("k1"), again)).id, sent.id);
        QCOMPARE(backend.rows.size(), 1);
    }

    void pagesWithCursorFiltersAndCounts()
    {
        FakeCodeBackend backend(clock);
        const OvraUser user = backend.addUser(QStringLiteral("a@example.org"));
        const OvraUser other = backend.addUser(QStringLiteral("b@example.org"));
        backend.adoptSession(backend.holdSession(user.id).sessionId);
        // Three own documents with two to a page give one full page, "new" and "mid", and a second
        // page with only "old".
        backend.pageSize = 2;
        // The one-second gaps make the newest-first order definite.
        const Instant day = Instant::fromUtc(QDate(2026, 11, 1));
        backend.addDocument(user.id, makeDocument(QStringLiteral("old"), QStringLiteral("Lease"),
                                                  QStringLiteral("housing"), day));
        backend.addDocument(user.id, makeDocument(QStringLiteral("mid"), QStringLiteral("Bill"),
                                                  QStringLiteral("finance"), day.addSeconds(1)));
        backend.addDocument(user.id, makeDocument(QStringLiteral("new"), QStringLiteral("Bill 2"),
                                                  QStringLiteral("finance"), day.addSeconds(2)));
        // This title would match the search below too, so a missing owner check would show up in
        // the pages, the search and the counts.
        backend.addDocument(other.id, makeDocument(QStringLiteral("foreign"), QStringLiteral("Bill")));

        const DocumentPage first = await(backend.listDocuments({}, std::nullopt));
        QCOMPARE(first.documents.size(), 2);
        QCOMPARE(first.documents.first().id, QStringLiteral("new"));
        // A cursor is given only while more rows remain; the last page has none.
        QVERIFY(first.nextCursor);
        DocumentQuery more;
        more.cursor = first.nextCursor;
        const DocumentPage second = await(backend.listDocuments(more, std::nullopt));
        QCOMPARE(second.documents.size(), 1);
        QCOMPARE(second.documents.first().id, QStringLiteral("old"));
        QVERIFY(!second.nextCursor);
        // The same cursor worked a moment ago, so the failure comes from the invalidation alone.
        backend.invalidateCursors();
        QCOMPARE(failureCode([&] { await(backend.listDocuments(more, std::nullopt)); }),
                 QStringLiteral("invalid_cursor/400"));

        DocumentQuery search;
        // Lower-case "bill" has to find "Bill" and "Bill 2". Query and category apply together,
        // and each hit carries match details.
        search.query = QStringLiteral("bill");
        search.category = QStringLiteral("finance");
        const DocumentPage found = await(backend.listDocuments(search, std::nullopt));
        QCOMPARE(found.documents.size(), 2);
        QVERIFY(found.documents.first().searchMatch);

        // Counts cover all of the user's documents, not one page: 2 finance + 1 housing = 3,
        // although a page holds 2.
        const CategoryCounts counts = await(backend.categoryCounts(std::nullopt));
        QCOMPARE(counts.total, 3);
        QCOMPARE(counts.byCategory,
                 (QMap<QString, qint64>{{QStringLiteral("finance"), 2}, {QStringLiteral("housing"), 1}}));
        // Another user's document is answered as not found, so the reply doesn't reveal that the
        // id exists.
        QCOMPARE(failureCode([&] { await(backend.readDocument(QStringLiteral("foreign"), std::nullopt)); }),
                 QStringLiteral("document_not_found/404"));
    }

    void duplicatePairFromEitherSideUntilKept()
    {
        FakeCodeBackend backend(clock);
        const OvraUser user = backend.addUser(QStringLiteral("a@example.org"));
        backend.adoptSession(backend.holdSession(user.id).sessionId);
        const Instant day = Instant::fromUtc(QDate(2026, 11, 1));
        const OvraDocument original =
            backend.addDocument(user.id, makeDocument(QStringLiteral("o"), QStringLiteral("Bill"),
                                                      QStringLiteral("finance"), day));
        // The blank title makes the pair fall back to the file's original name.
        OvraDocument later = makeDocument(QStringLiteral("l"), QStringLiteral(" "), QStringLiteral("finance"),
                                          day.addSeconds(9));
        later.duplicateOf = original.id;
        // Copied after duplicateOf is set, so both copies point to the same original.
        OvraDocument earlier = later;
        earlier.id = QStringLiteral("e");
        earlier.createdAt = day.addSeconds(5);
        // The later copy is added first, so picking the first stored row would give "l" and not
        // the expected "e".
        backend.addDocument(user.id, later);
        backend.addDocument(user.id, earlier);

        // Asked from a copy, the pair holds that very copy, even though an earlier one exists.
        const std::optional<DuplicatePair> fromCopy = await(backend.duplicatePair(later, std::nullopt));
        QVERIFY(fromCopy);
        QCOMPARE(fromCopy->duplicate.id, QStringLiteral("l"));
        QCOMPARE(fromCopy->duplicate.name, later.originalName); // blank title
        QCOMPARE(fromCopy->original.id, QStringLiteral("o"));
        const std::optional<DuplicatePair> fromOriginal =
            await(backend.duplicatePair(original, std::nullopt));
        QCOMPARE(fromOriginal->duplicate.id, QStringLiteral("e")); // the earliest copy

        // Both copies link to the original, so both are kept before it is expected to have no
        // pair.
        await(backend.keepDuplicate(QStringLiteral("e"), std::nullopt));
        await(backend.keepDuplicate(QStringLiteral("l"), std::nullopt));
        QCOMPARE(await(backend.duplicatePair(original, std::nullopt)), std::nullopt);
    }

    void accountDeletionPendingKeepsTheData_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::newRow("done") << false;
        QTest::newRow("pending") << true;
    }
    void accountDeletionPendingKeepsTheData()
    {
        QFETCH(bool, pending);
        FakeCodeBackend backend(clock);
        const OvraUser user = backend.addUser(QStringLiteral("a@example.org"));
        const QString session = backend.holdSession(user.id).sessionId;
        backend.addDocument(user.id, makeDocument(QStringLiteral("d"), QStringLiteral("Rent")));
        // Only a pending deletion carries the 32-character value; a finished one has none.
        backend.accountDeletion =
            DeletionResult{pending, pending ? std::optional(QString(32, QLatin1Char('a'))) : std::nullopt};
        // A wrong code must leave the account alone, since the next call still has to succeed with
        // the same session.
        QCOMPARE(failureCode([&] { await(backend.deleteAccount(QStringLiteral("000000"), session)); }),
                 QStringLiteral("invalid_verification_code/400"));
        // The spaces around the code are ignored.
        QCOMPARE(await(backend.deleteAccount(QStringLiteral(" 123456 "), session)), backend.accountDeletion);
        // A pending deletion reports its result but leaves the row and the account in place; a
        // finished one removes both.
        QCOMPARE(backend.rows.size(), pending ? 1 : 0);
        QCOMPARE(backend.account(user.id) != nullptr, pending);
    }
};

QTEST_GUILESS_MAIN(TestFakeBackend)
#include "tst_fake_backend.moc"
