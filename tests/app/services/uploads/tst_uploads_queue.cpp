/*
 * Drives UploadQueue through whole scenarios: imports, retries, slot waits, polling and session
 * changes. QueueHost plays the application state around the queue, with a scripted fake server, a
 * clock moved by hand and a draft store in a temporary directory. The queue asks the host for
 * library loads by signal, and the host's load coroutine feeds back into the queue's polling.
 * Tests hold a server answer at a gate or a load at a latch, change the session meanwhile, then
 * release it and check what changed. Virtual time moves when a test advances the clock, while work
 * on the store's threads needs real waiting.
 */
#include "services/uploads/upload_queue.h"

#include "platform/async/background_task.h"
#include "platform/async/shared_operation.h"
#include "platform/secure_store/memory_secure_store.h"
#include "services/backend/api_failure.h"
#include "services/clock.h"
#include "services/drafts/platform_draft_store.h"
#include "support/fake_backend.h"
#include "support/stand_in/await.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

const QDateTime startTime = QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);

// The name is part of the bytes, so files with different names also differ in content. The type is
// PDF whatever the name says: "macro.docm" is refused because the fake server was told to refuse
// it, not because of its content.
CapturedFile pdf(const QString &name)
{
    return CapturedFile(QByteArray("%PDF-1.7 ") + name.toUtf8(), name, QStringLiteral("application/pdf"));
}

// An import left running: what it gave back or threw, once it has ended.
struct PendingImport
{
    // The outer optional tells whether the import returned, the inner one whether it returned a
    // document. An offline import leaves an outer value holding an empty inner one, so ended() is
    // true and result->has_value() is false.
    std::optional<std::optional<OvraDocument>> result;
    std::exception_ptr error;
    bool ended() const { return result.has_value() || error; }
};

// Runs an import without making the test wait for it. QCoro tasks start at once and go on when the
// returned task is dropped, so callers may ignore it and watch the PendingImport instead. The file
// is taken by value because the coroutine outlives the call; queue and out are plain pointers, and
// out has to live until the import has ended.
QCoro::Task<void> importInto(UploadQueue *queue, CapturedFile file, PendingImport *out)
{
    try {
        QCoro::Task<std::optional<OvraDocument>> importing = queue->import(std::move(file));
        std::optional<OvraDocument> imported = co_await std::move(importing);
        out->result.emplace(std::move(imported));
    } catch (...) {
        // Catching everything keeps the failure for the test to inspect, also when the task was
        // dropped and nobody would see it thrown.
        out->error = std::current_exception();
    }
}

// The part of the application state the queue talks to, answering its load requests.
class QueueHost final : public UploadQueueHost
{
public:
    // Members are built in the order of their declaration, so the backend, clock and store are
    // ready before the queue is built, and they outlive it.
    QueueHost(FakeBackend &backend, ManualClock &clock, const QString &baseDir)
        : backend(backend), clock(clock),
          store([baseDir] { return baseDir; }, std::make_shared<platform::MemorySecureStore>(),
                [&clock] { return Instant::fromDateTime(clock.now()); })
    {
        // The connection is direct, so the task is in place when the queue's emit returns and the
        // queue can wait for it. Without a session no task is set, though the request is still
        // counted.
        QObject::connect(&queue, &UploadQueue::libraryReloadRequested, [this](UploadQueue::OwnerWork *work) {
            ++reloads;
            const std::optional<SessionKey> k = activeSession();
            if (k)
                work->task = load(*k, true);
        });
        QObject::connect(&queue, &UploadQueue::firstPageRequested,
                         [this](SessionKey k, UploadQueue::OwnerWork *work) {
                             // This load uses the key the queue passed, not the session active
                             // now, so load() can tell when that session has ended. Passing false
                             // leaves the poll schedule where it stands.
                             ++pageLoads;
                             work->task = load(std::move(k), false);
                         });
        QObject::connect(&queue, &UploadQueue::countRefreshRequested,
                         [this](SessionKey) { ++countRefreshes; });
    }

    FakeBackend &backend;
    ManualClock &clock;
    PlatformDraftStore store;
    UploadQueue queue{*this};

    // Part of the session key. It goes up at sign-in and at sign-out, so the same user signing in
    // again still gets a key that differs from the earlier one.
    int generation = 0;
    std::optional<QString> user;
    bool disposed = false;
    // A test sets this to false to run the queue without tracking uploads for the filed card.
    bool deadlines = true;
    QList<OvraDocument> listed;
    QList<LocalDraft> drafts;
    int notifications = 0;
    int reloads = 0;
    int pageLoads = 0;
    int countRefreshes = 0;
    int running = 0; // library loads under way
    std::optional<OneShotLatch> loadGate; // holds the loads back until opened
    // cleanup() fails a test that leaves anything here, so a test that provokes a background error
    // has to clear the list itself.
    QList<std::exception_ptr> errors;

    // The generation is raised before the workspace is cleared, so a key taken earlier no longer
    // matches while the queue drops its state. The new session is adopted last, after the lists
    // are empty.
    void signIn(const QString &userId)
    {
        ++generation;
        queue.clearWorkspace();
        listed.clear();
        drafts.clear();
        user = userId;
        backend.adoptSession(backend.openSession(userId).sessionId);
    }
    // Stored drafts are not touched: just the lists in memory and the session go, so the same user
    // finds the files again after the next sign-in.
    void signOut()
    {
        ++generation;
        queue.clearWorkspace();
        listed.clear();
        drafts.clear();
        user.reset();
        backend.adoptSession(std::nullopt);
    }
    // Needs an active session, as the optional is dereferenced unchecked.
    SessionKey key() const { return *activeSession(); }

    // A session counts as active when the host is not disposed, a user is set and the backend
    // holds a session ID. If one of these is absent there is no key.
    std::optional<SessionKey> activeSession() const override
    {
        if (disposed || !user || !backend.sessionId())
            return std::nullopt;
        return SessionKey{generation, *user, *backend.sessionId()};
    }
    bool isDisposed() const override { return disposed; }
    VorlindBackend &uploadBackend() override { return backend; }
    PlatformDraftStore &uploadDraftStore() override { return store; }
    Clock &uploadClock() override { return clock; }
    const QList<OvraDocument> &listedDocuments() const override { return listed; }
    void dropListedDocument(const QString &documentId) override
    {
        listed.removeIf([&](const OvraDocument &d) { return d.id == documentId; });
    }
    void setWaitingDrafts(QList<LocalDraft> list) override { drafts = std::move(list); }
    const QList<LocalDraft> &waitingDrafts() const override { return drafts; }
    void notifyChanged() override
    {
        if (!disposed)
            ++notifications;
    }
    bool deadlinesActive() const override { return deadlines && activeSession().has_value(); }

    // The owner's loads, reduced to what the queue relies on: a reload starts the polling
    // schedule afresh and every load brings the polling up to date. No page is listed.
    QCoro::Task<void> load(SessionKey k, bool whole)
    {
        // The coroutine runs up to its first wait inside the signal handler, so the load is
        // already counted when the queue's request returns and settle() cannot miss it.
        ++running;
        if (whole)
            queue.resetPollSchedule();
        if (loadGate) {
            // The coroutine waits on its own copy, kept in its frame. Copies share one state:
            // opening host->loadGate releases a load that is already waiting.
            const OneShotLatch held = *loadGate;
            co_await held;
        }
        // The session may have ended while the load was held back. Without this check a load for
        // the old session would start a poll timer after sign-out, and importWaitsForTheReload
        // expects none.
        if (isCurrent(k)) {
            queue.syncPolling(k, true);
            notifyChanged();
        }
        --running;
    }

    void reportBackgroundError(std::exception_ptr error) override { errors.append(error); }
};

} // namespace

class TestUploadQueue : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each data row as well, so no row sees another's
    // drafts, timers or scripted answers.
    void init();
    void cleanup();

    void importUploadsAndListsAtOnce();
    void importWaitsForTheReload_data();
    void importWaitsForTheReload();
    void offlineImportRetriesOnSchedule();
    void twoImportsWhileSlotsAreFull();
    void finishedUploadEndsSlotWaitEarly();
    void listedFiledUploadIsPolledAtOnce();
    void resendAfterSignInKeepsIdempotencyKey();
    void uploadAnswerForAnEndedSessionIsDropped_data();
    void uploadAnswerForAnEndedSessionIsDropped();
    void endedSessionsSlotRefusalLeavesTheNewSessionAlone_data();
    void endedSessionsSlotRefusalLeavesTheNewSessionAlone();
    void queueGoneDuringAnUploadEndsTheImportQuietly_data();
    void queueGoneDuringAnUploadEndsTheImportQuietly();
    void permanentRefusal_data();
    void permanentRefusal();
    void refusedDraftMarkGoesWithWorkspace();
    void concurrentSendsShareOneUpload_data();
    void concurrentSendsShareOneUpload();
    void foreignOrMissingSessionIsRefused();
    void pollDelaysGrowAndResetOnReload();
    void pollingGivesUpAfterFortyMinutes();
    void filedUploadShowsCard_data();
    void filedUploadShowsCard();
    void pollFailures();
    void pollAnswerForAnEndedSessionIsDropped_data();
    void pollAnswerForAnEndedSessionIsDropped();
    void unexpectedPollErrorGoesToHost();
    void staleTimersDoNothing();

private:
    // Lets work on the draft store's threads finish: until no queue pass or library load runs.
    bool settle();
    void advance(std::chrono::milliseconds by);
    LocalDraft storedDraft(const QString &name);
    QList<LocalDraft> storedDrafts();

    // The host refers to the backend and the clock, and its store writes into the directory.
    // init() therefore builds them in this order and cleanup() takes them down in reverse.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<FakeBackend> backend;
    std::unique_ptr<QueueHost> host;
    QString userId;
};

void TestUploadQueue::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    clock = std::make_unique<ManualClock>(startTime);
    backend = std::make_unique<FakeBackend>(*clock);
    host = std::make_unique<QueueHost>(*backend, *clock, dir->path());
    // The user has to exist on the fake server before a session can be opened for it.
    userId = backend->addUser("ada@example.org").id;
    host->signIn(userId);
}

void TestUploadQueue::cleanup()
{
    // settle() reaches through host without a check, so a test that destroys the host has to put a
    // new one in place before it returns.
    QVERIFY(settle());
    // Checked after settling, so errors from work that was still running are caught too.
    if (host)
        QVERIFY2(host->errors.isEmpty(), "a background error reached the host");
    host.reset();
    backend.reset();
    clock.reset();
    dir.reset();
}

// Runs the event loop in real time for up to five seconds while virtual time stands still. It
// watches queue passes and library loads but not polls or held imports, so tests wait for those
// with conditions of their own.
bool TestUploadQueue::settle()
{
    return QTest::qWaitFor([&] { return !host->queue.retrying() && host->running == 0; }, 5000);
}

// Fires the timers that fall due and then waits for the passes and loads they started. Tests that
// call clock->advance directly skip this wait, either because they hold an answer back or because
// they look at the state straight after the timers.
void TestUploadQueue::advance(std::chrono::milliseconds by)
{
    clock->advance(by);
    QVERIFY(settle());
}

// Writes to the store behind the queue's back, so nothing is sent until a test starts the queue or
// sends the draft itself.
LocalDraft TestUploadQueue::storedDraft(const QString &name)
{
    clock->advance(1s); // distinct creation times keep the store's order
    return stand_in::await(host->store.save(userId, pdf(name)));
}

// Reads what is really on the device. host->drafts is the list the queue handed to the host, and
// several tests check that both agree.
QList<LocalDraft> TestUploadQueue::storedDrafts()
{
    return stand_in::await(host->store.list(userId));
}

void TestUploadQueue::importUploadsAndListsAtOnce()
{
    const std::optional<OvraDocument> document = stand_in::await(host->queue.import(pdf("a.pdf")));
    QVERIFY(document);
    QCOMPARE(document->status, QString("processing"));
    // Once the server has accepted the file the draft is deleted, both in the store and in the
    // list shown.
    QVERIFY(storedDrafts().isEmpty());
    QVERIFY(host->drafts.isEmpty());
    // One import asks for exactly one reload; importUploadsAndListsAtOnce and pollFailures both
    // rely on that count.
    QCOMPARE(host->reloads, 1);
    QVERIFY(host->queue.isReading(document->id));
    QVERIFY(host->queue.filedCards().tracks(document->id));
    QCOMPARE(clock->pendingTimers(), 1); // the reload brought the polling up
    const FakeCall upload = backend->lastCall("uploadDocument");
    QCOMPARE(upload.token, std::optional<QString>(host->key().sessionId));
}

void TestUploadQueue::importWaitsForTheReload_data()
{
    QTest::addColumn<bool>("signOutMeanwhile");
    QTest::newRow("session kept") << false;
    QTest::newRow("signed out during the reload") << true;
}

void TestUploadQueue::importWaitsForTheReload()
{
    QFETCH(bool, signOutMeanwhile);
    // The latch has to be in place before the import starts, otherwise the reload would run
    // straight through and there would be no moment in which to sign out.
    host->loadGate = OneShotLatch();
    PendingImport pending;
    QCoro::Task<void> importing = importInto(&host->queue, pdf("a.pdf"), &pending);
    QVERIFY(QTest::qWaitFor([&] { return host->running == 1; }, 5000));
    QCOMPARE(host->reloads, 1);
    QVERIFY(!pending.ended()); // the import ends with the reload, not before

    if (signOutMeanwhile)
        host->signOut();
    host->loadGate->open();
    stand_in::await(std::move(importing));
    QVERIFY(!pending.error);
    QVERIFY(pending.result);
    // When the session ends during the reload the import still ends without an error, but gives
    // back no document, although the server took the file.
    QCOMPARE(pending.result->has_value(), !signOutMeanwhile);
    QCOMPARE(clock->pendingTimers(), signOutMeanwhile ? 0 : 1); // polling only for the session
}

void TestUploadQueue::offlineImportRetriesOnSchedule()
{
    // With always() the failure answers all later uploads too, not just the next one, which the
    // nine attempts below need.
    backend->next("uploadDocument").always().fail(ApiFailure::connectionError());
    int notifiedBefore = host->notifications;

    const std::optional<OvraDocument> document = stand_in::await(host->queue.import(pdf("a.pdf")));
    // Being offline is not an error for the caller: the import returns empty and the draft waits
    // for a retry.
    QVERIFY(!document);
    // Stored and listed at once.
    QCOMPARE(host->drafts.size(), 1);
    QVERIFY(host->notifications > notifiedBefore);
    QCOMPARE(storedDrafts().size(), 1);
    QCOMPARE(backend->count("uploadDocument"), 1);

    // The wait doubles from 10 seconds and is capped at 300: after 160 would come 320, which
    // becomes 300. Eight retries follow the first attempt, giving 9 uploads, and then the queue
    // stops by itself.
    const int delays[] = {10, 20, 40, 80, 160, 300, 300, 300};
    int expected = 1;
    for (int seconds : delays) {
        // Stopping one millisecond short proves the retry does not come early; the last
        // millisecond then has to trigger it.
        advance(std::chrono::seconds(seconds) - 1ms);
        QCOMPARE(backend->count("uploadDocument"), expected);
        advance(1ms);
        QCOMPARE(backend->count("uploadDocument"), ++expected);
    }
    QCOMPARE(clock->pendingTimers(), 0);
    advance(2h);
    QCOMPARE(backend->count("uploadDocument"), 9);
    QCOMPARE(storedDrafts().size(), 1); // the file is still there

    // Starting the queue again begins a new round of retries.
    host->queue.kickQueue();
    QVERIFY(settle());
    QCOMPARE(backend->count("uploadDocument"), 10);
    // The first delay is 10 seconds again, not 300, so starting the queue by hand resets the
    // schedule as well as the number of retries.
    advance(10s);
    QCOMPARE(backend->count("uploadDocument"), 11);
}

void TestUploadQueue::twoImportsWhileSlotsAreFull()
{
    // With no slot at all the server refuses each upload as one too many, and the import returns
    // empty as it does offline.
    backend->openUploadLimit = 0;
    QVERIFY(!stand_in::await(host->queue.import(pdf("a.pdf"))));
    // The drafts need different creation times, because the order in which a pass sends them
    // depends on it.
    clock->advance(1s);
    QVERIFY(!stand_in::await(host->queue.import(pdf("b.pdf"))));
    QVERIFY(host->queue.waitingForSlots());
    QCOMPARE(clock->pendingTimers(), 1); // one slot wait, no retry
    QCOMPARE(host->drafts.size(), 2);

    // Still full after the wait: one attempt, and the wait starts again.
    advance(60s);
    // Two drafts wait, yet the count goes from 2 to 3 and not to 4: the first refusal for lack of
    // slots ends the pass, since the other draft would meet the same answer.
    QCOMPARE(backend->count("uploadDocument"), 3);
    QVERIFY(host->queue.waitingForSlots());
    QCOMPARE(clock->pendingTimers(), 1);

    // Slots free: the next pass sends both, newest first, and ends the wait.
    backend->openUploadLimit.reset();
    // Read before the pass, which deletes the drafts it sends. The store lists the newest first,
    // so drafts[0] is b.pdf.
    const QList<LocalDraft> drafts = storedDrafts();
    advance(59s);
    QCOMPARE(backend->count("uploadDocument"), 3);
    advance(1s);
    // In seconds since the first import: refusals at 0 and 1, the third at 61, nothing yet at 120,
    // and both drafts at 121. That makes 3 + 2 = 5 uploads, the new ones at index 3 and 4.
    QCOMPARE(backend->count("uploadDocument"), 5);
    const QList<FakeCall> uploads = backend->callsOf("uploadDocument");
    QCOMPARE(uploads[3].argument, drafts[0].id);
    QCOMPARE(uploads[4].argument, drafts[1].id);
    QVERIFY(!host->queue.waitingForSlots());
    QVERIFY(storedDrafts().isEmpty());
    QCOMPARE(host->queue.reading().size(), 2);
}

void TestUploadQueue::finishedUploadEndsSlotWaitEarly()
{
    // The first upload takes the single slot and holds it while the server is still processing it,
    // so the second is refused.
    backend->openUploadLimit = 1;
    const std::optional<OvraDocument> first = stand_in::await(host->queue.import(pdf("a.pdf")));
    QVERIFY(first);
    clock->advance(1s);
    QVERIFY(!stand_in::await(host->queue.import(pdf("b.pdf"))));
    QVERIFY(host->queue.waitingForSlots());
    QCOMPARE(clock->pendingTimers(), 2); // the slot wait and the poll

    // The poll sees the first upload filed: its slot is free, the waiting draft goes now.
    backend->fileDocument(first->id);
    // One second has passed since the first import, so its poll, due after two, falls within this
    // step. The slot wait would have lasted a minute, so the third upload can only come from the
    // poll.
    advance(2s);
    QCOMPARE(backend->count("uploadDocument"), 3);
    QVERIFY(!host->queue.waitingForSlots());
    QVERIFY(storedDrafts().isEmpty());
    QVERIFY(host->queue.filedCard());
    QCOMPARE(host->queue.filedCard()->document.id, first->id);
    QCOMPARE(clock->pendingTimers(), 1); // only the poll of the second upload
}

void TestUploadQueue::listedFiledUploadIsPolledAtOnce()
{
    const std::optional<OvraDocument> document = stand_in::await(host->queue.import(pdf("a.pdf")));
    QVERIFY(document);
    clock->advance(1s); // the first poll is a second away
    backend->fileDocument(document->id);

    // A page lists the upload as filed: the card waits for one poll, which is due at once.
    OvraDocument filed = *document;
    filed.status = QStringLiteral("ready");
    host->listed = {filed};
    host->queue.syncPolling(host->key(), true);
    QVERIFY(host->queue.isReading(document->id));
    // syncPolling does not read the document itself; it just makes the poll due. Advancing by zero
    // then fires the timer without moving time.
    QCOMPARE(backend->count("readDocument"), 0);
    advance(0ms);
    QCOMPARE(backend->count("readDocument"), 1);
    QVERIFY(host->queue.filedCard());
    QVERIFY(!host->queue.isReading(document->id));
}

void TestUploadQueue::resendAfterSignInKeepsIdempotencyKey()
{
    // The gate holds the upload inside the server call, which leaves the test free to change the
    // session before the answer is released.
    FakeGate gate;
    // The server takes the file, but the answer never arrives: the session changed meanwhile.
    backend->next("uploadDocument").waitFor(gate).fail(ApiFailure::unauthorized());
    PendingImport pending;
    importInto(&host->queue, pdf("a.pdf"), &pending);
    QVERIFY(QTest::qWaitFor([&] { return gate.waiting() == 1; }, 5000));
    const QString draftId = backend->lastCall("uploadDocument").argument;
    // These lines put the server in the state after a lost answer: the document exists, belongs to
    // the user and carries the draft's ID as its idempotency key.
    OvraDocument accepted = makeDocument({}, "a.pdf");
    accepted.status = "processing";
    accepted = backend->addDocument(userId, accepted);
    backend->row(accepted.id)->idempotencyKey = draftId;

    // Both calls come before the gate opens, so the failure belongs to a session that is over,
    // although the same user is signed in again.
    host->signOut();
    host->signIn(userId);
    gate.open();
    QVERIFY(QTest::qWaitFor([&] { return pending.ended(); }, 5000));
    // The old session's failure reaches the caller; the draft stays for its owner.
    QVERIFY(pending.error);
    QVERIFY_THROWS_EXCEPTION(ApiFailure, std::rethrow_exception(pending.error));
    QCOMPARE(storedDrafts().size(), 1);

    host->queue.kickQueue();
    QVERIFY(settle());
    const QList<FakeCall> uploads = backend->callsOf("uploadDocument");
    QCOMPARE(uploads.size(), 2);
    // The second attempt sends the same draft ID but the new session's token. The key has to come
    // from the stored draft and not from the attempt, or the server would file the document twice.
    QCOMPARE(uploads[1].argument, draftId);
    QCOMPARE(uploads[1].token, std::optional<QString>(host->key().sessionId));
    QVERIFY(storedDrafts().isEmpty());
    const auto owned = std::count_if(backend->rows.cbegin(), backend->rows.cend(),
                                     [&](const FakeDocumentRow &row) { return row.ownerId == userId; });
    // One row proves that the server recognised the key: a second document would make this 2.
    QCOMPARE(owned, 1);
    QVERIFY(host->queue.isReading(accepted.id));
}

void TestUploadQueue::uploadAnswerForAnEndedSessionIsDropped_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("signInAgain");
    // Three kinds of answer, each with and without a new sign-in, give six rows: success, a
    // failure worth retrying and a permanent refusal.
    for (const char *answer : {"accepted", "connection_error", "macro_file"}) {
        QTest::addRow("%s, signed out", answer) << QString::fromLatin1(answer) << false;
        QTest::addRow("%s, signed in again", answer) << QString::fromLatin1(answer) << true;
    }
}

void TestUploadQueue::queueGoneDuringAnUploadEndsTheImportQuietly_data()
{
    QTest::addColumn<QString>("answer");
    for (const char *answer : {"accepted", "connection_error", "file_too_large"})
        QTest::newRow(answer) << QString::fromLatin1(answer);
}

// The queue goes (with the application state around it) while an upload waits for the server:
// whatever the server answers, the import ends as work whose owner went, never with a made-up
// failure such as "unauthorized" for a screen to show, and the upload is sent only once.
void TestUploadQueue::queueGoneDuringAnUploadEndsTheImportQuietly()
{
    QFETCH(QString, answer);
    FakeGate gate;
    FakeStep &step = backend->next("uploadDocument").waitFor(gate);
    if (answer == "accepted")
        step.answer(backend->addDocument(userId, makeDocument({}, "a.pdf")));
    else if (answer == "connection_error")
        step.fail(ApiFailure::connectionError());
    else
        step.fail(answer, 413);
    PendingImport pending;
    importInto(&host->queue, pdf("a.pdf"), &pending);
    QVERIFY(QTest::qWaitFor([&] { return gate.waiting() == 1; }, 5000));

    // Destroys the queue and its store while the upload is waiting. The backend, the gate and the
    // pending result stay alive, because the suspended import still needs them when the answer
    // comes.
    host.reset();
    gate.open();
    QVERIFY(QTest::qWaitFor([&] { return pending.ended(); }, 5000));
    QVERIFY(!pending.result);
    try {
        // The order of the handlers tells the cases apart: OwnerGone is the expected end, while an
        // ApiFailure would be shown to the user as if the server had refused the file.
        std::rethrow_exception(pending.error);
    } catch (const OwnerGone &gone) {
        QVERIFY(!gone.unexpected());
    } catch (const ApiFailure &failure) {
        QFAIL(qPrintable(QStringLiteral("ended with the failure ") + failure.code()));
    } catch (...) {
        QFAIL("ended with an unexpected error");
    }
    QCOMPARE(backend->count("uploadDocument"), 1);

    // For the cleanup's checks: a state as the test began.
    host = std::make_unique<QueueHost>(*backend, *clock, dir->path());
    host->signIn(userId);
}

// The upload's answer arrives after its session ended: nothing of it reaches the queue's state
// for the session now in force (no reading document, retry, refusal mark or reload).
void TestUploadQueue::uploadAnswerForAnEndedSessionIsDropped()
{
    QFETCH(QString, answer);
    QFETCH(bool, signInAgain);
    FakeGate gate;
    FakeStep &step = backend->next("uploadDocument").waitFor(gate);
    if (answer == "accepted") {
        OvraDocument accepted = makeDocument({}, "a.pdf");
        accepted.status = "processing";
        step.answer(backend->addDocument(userId, accepted));
    } else if (answer == "connection_error") {
        step.fail(ApiFailure::connectionError());
    } else {
        step.fail(answer, 422);
    }
    PendingImport pending;
    importInto(&host->queue, pdf("a.pdf"), &pending);
    QVERIFY(QTest::qWaitFor([&] { return gate.waiting() == 1; }, 5000));
    const QString draftId = backend->lastCall("uploadDocument").argument;

    host->signOut();
    if (signInAgain)
        host->signIn(userId);
    // Counted after the session change and before the gate opens, so any difference later on is
    // due to the late answer alone.
    const int reloads = host->reloads;
    const int pageLoads = host->pageLoads;
    gate.open();
    QVERIFY(QTest::qWaitFor([&] { return pending.ended(); }, 5000));
    QVERIFY(settle());
    // settle() does not see events that are merely queued, so they are delivered here before the
    // test claims that nothing happened.
    QCoreApplication::processEvents();

    // The import may end with an error or with an empty result; what it must not do is hand a
    // document to a session that did not ask for it.
    if (pending.result)
        QVERIFY(!pending.result->has_value());
    QCOMPARE(host->reloads, reloads);
    QCOMPARE(host->pageLoads, pageLoads);
    QVERIFY(host->queue.reading().isEmpty());
    QCOMPARE(host->queue.filedCards().readingCount(), 0);
    QCOMPARE(host->queue.refusedCode(draftId), std::nullopt);
    QVERIFY(!host->queue.waitingForSlots());
    // Neither a retry nor a poll may be waiting. The new session has not started its queue, so a
    // timer here could only stem from the old answer.
    QCOMPARE(clock->pendingTimers(), 0);
    QCOMPARE(backend->count("uploadDocument"), 1);
    // Taken by the server: the device's copy goes. Not taken: it stays for its owner.
    if (answer == "connection_error")
        QCOMPARE(storedDrafts().size(), 1);
    else if (answer == "accepted")
        QVERIFY(storedDrafts().isEmpty());
}

void TestUploadQueue::endedSessionsSlotRefusalLeavesTheNewSessionAlone_data()
{
    QTest::addColumn<bool>("ownSlotWait");
    QTest::newRow("new session sends freely") << false;
    QTest::newRow("new session waits for slots itself") << true;
}

// "Too many open uploads" for the session that ended is no matter of the new one: it neither
// starts waiting for slots nor loses the slot wait it has.
void TestUploadQueue::endedSessionsSlotRefusalLeavesTheNewSessionAlone()
{
    QFETCH(bool, ownSlotWait);
    FakeGate gate;
    backend->next("uploadDocument")
        .waitFor(gate)
        .fail(ApiFailure(QStringLiteral("too_many_open_uploads"), 429));
    PendingImport pending;
    importInto(&host->queue, pdf("a.pdf"), &pending);
    QVERIFY(QTest::qWaitFor([&] { return gate.waiting() == 1; }, 5000));

    host->signOut();
    host->signIn(userId);
    if (ownSlotWait) {
        // Set after the first upload is already held at the gate, so it affects b.pdf alone and
        // gives the new session a slot wait of its own.
        backend->openUploadLimit = 0;
        QVERIFY(!stand_in::await(host->queue.import(pdf("b.pdf"))));
        QVERIFY(host->queue.waitingForSlots());
        QCOMPARE(clock->pendingTimers(), 1);
    }
    const int uploadsBefore = backend->count("uploadDocument");
    // The old refusal arrives halfway through the new session's wait, which began at 0 and ends at
    // 60 seconds. Had the refusal restarted it, it would end at 90, and the step to 60 below would
    // send nothing.
    clock->advance(30s);
    gate.open();
    QVERIFY(QTest::qWaitFor([&] { return pending.ended(); }, 5000));
    QVERIFY(settle());
    QCOMPARE(host->queue.waitingForSlots(), ownSlotWait);
    QCOMPARE(clock->pendingTimers(), ownSlotWait ? 1 : 0);
    if (ownSlotWait) {
        // The new session's own wait ends on its own schedule: a minute after it began.
        backend->openUploadLimit.reset();
        advance(30s);
        QVERIFY(backend->count("uploadDocument") > uploadsBefore);
        QVERIFY(!host->queue.waitingForSlots());
    }
}

void TestUploadQueue::permanentRefusal_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("macro_file") << "macro_file";
    QTest::newRow("invalid_sha256") << "invalid_sha256";
    QTest::newRow("unsupported_file_type") << "unsupported_file_type";
}

void TestUploadQueue::permanentRefusal()
{
    QFETCH(QString, code);

    // In an import: the draft goes and the caller learns why.
    backend->next("uploadDocument").fail(code, 0);
    try {
        stand_in::await(host->queue.import(pdf("macro.docm")));
        QFAIL("the refusal did not reach the caller");
    } catch (const ApiFailure &failure) {
        QCOMPARE(failure.code(), code);
    }
    // An import drops the refused file because the caller is there to be told. A queue pass has no
    // caller, so it keeps the draft and remembers the code instead.
    QVERIFY(storedDrafts().isEmpty());
    QVERIFY(host->drafts.isEmpty());

    // In a queue pass: kept, marked, and the next draft goes.
    const LocalDraft older = storedDraft("older.pdf");
    const LocalDraft newer = storedDraft("newer.docm");
    // The scripted refusal answers one upload, and the newest draft goes first, so it meets
    // newer.docm. older.pdf then gets the fake's normal answer.
    backend->next("uploadDocument").fail(code, 0);
    host->queue.kickQueue();
    QVERIFY(settle());
    QList<FakeCall> uploads = backend->callsOf("uploadDocument");
    // One upload from the import above, then two from the pass: index 1 is the refused draft,
    // index 2 the accepted one. A permanent refusal does not stop a pass, unlike a lack of slots.
    QCOMPARE(uploads.size(), 3);
    QCOMPARE(uploads[1].argument, newer.id);
    QCOMPARE(uploads[2].argument, older.id);
    QList<LocalDraft> left = storedDrafts();
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().id, newer.id);
    QCOMPARE(host->drafts.size(), 1);
    QCOMPARE(host->queue.refusedCode(newer.id), std::optional<QString>(code));
    QCOMPARE(host->queue.refusedCode(older.id), std::nullopt);
    QVERIFY(!host->queue.waitingForSlots());

    // Later passes leave the refused draft alone.
    host->queue.kickQueue();
    QVERIFY(settle());
    QCOMPARE(backend->count("uploadDocument"), 3);

    // Removing it drops the mark.
    stand_in::await(host->queue.removeDraft(newer));
    QVERIFY(storedDrafts().isEmpty());
    QVERIFY(host->drafts.isEmpty());
    QCOMPARE(host->queue.refusedCode(newer.id), std::nullopt);
}

void TestUploadQueue::refusedDraftMarkGoesWithWorkspace()
{
    const LocalDraft draft = storedDraft("macro.docm");
    backend->next("uploadDocument").fail("macro_file", 0);
    host->queue.kickQueue();
    QVERIFY(settle());
    QVERIFY(host->queue.refusedCode(draft.id));

    // A manual send still tries it; a new refusal keeps the mark with the newest code.
    backend->next("uploadDocument").fail("invalid_mime", 0);
    // A draft sent by hand is tried in spite of its mark, and the refusal reaches the caller.
    // Unlike in an import, the draft stays in the store.
    QVERIFY_THROWS_EXCEPTION(ApiFailure, stand_in::await(host->queue.uploadDraft(draft)));
    QCOMPARE(host->queue.refusedCode(draft.id), std::optional<QString>("invalid_mime"));
    QCOMPARE(storedDrafts().size(), 1);

    // A new session gives the draft one more try.
    host->signOut();
    host->signIn(userId);
    // The marks live in the workspace that a session change clears, whereas the draft lives in the
    // store. That is why the file survives and may be tried again.
    QCOMPARE(host->queue.refusedCode(draft.id), std::nullopt);
    host->queue.kickQueue();
    QVERIFY(settle());
    // The first pass, the manual send and the pass after signing in again make three.
    QCOMPARE(backend->count("uploadDocument"), 3);
    QVERIFY(storedDrafts().isEmpty());
}

void TestUploadQueue::concurrentSendsShareOneUpload_data()
{
    QTest::addColumn<bool>("fails");
    QTest::newRow("accepted") << false;
    QTest::newRow("refused") << true;
}

void TestUploadQueue::concurrentSendsShareOneUpload()
{
    QFETCH(bool, fails);
    const LocalDraft draft = storedDraft("a.pdf");
    FakeGate gate;
    FakeStep &step = backend->next("uploadDocument").waitFor(gate);
    if (fails)
        step.fail("rate_limited", 429);

    int finished = 0;
    QList<QString> failures;
    // The coroutine captures nothing and takes all it needs as parameters, because these are
    // copied into its frame while captures would stay in the lambda object. It counts a send as
    // finished whether it succeeded or failed.
    auto send = [](UploadQueue *queue, LocalDraft d, int *done, QList<QString> *failed) -> QCoro::Task<void> {
        try {
            QCoro::Task<void> sending = queue->uploadDraft(d);
            co_await std::move(sending);
        } catch (const ApiFailure &failure) {
            failed->append(failure.code());
        }
        ++*done;
    };
    send(&host->queue, draft, &finished, &failures);
    QVERIFY(QTest::qWaitFor([&] { return gate.waiting() == 1; }, 5000));
    send(&host->queue, draft, &finished, &failures);
    host->queue.kickQueue(); // the pass skips a draft being sent
    QVERIFY(settle());
    // Neither send may end before the server has answered, the second included: it waits for the
    // upload already under way instead of returning early.
    QCOMPARE(finished, 0);

    gate.open();
    QVERIFY(QTest::qWaitFor([&] { return finished == 2; }, 5000));
    QVERIFY(settle());
    QCOMPARE(backend->count("uploadDocument"), 1);
    if (fails) {
        // Both callers get the failure of the shared upload, although the server was asked once.
        QCOMPARE(failures, QList<QString>({"rate_limited", "rate_limited"}));
        QCOMPARE(storedDrafts().size(), 1);
    } else {
        QVERIFY(failures.isEmpty());
        QVERIFY(storedDrafts().isEmpty());
        QCOMPARE(host->queue.reading().size(), 1);
    }
}

void TestUploadQueue::foreignOrMissingSessionIsRefused()
{
    const QString otherId = backend->addUser("bob@example.org").id;
    // Saved straight into the store under the other user's ID, so the draft is real but does not
    // belong to the session in force.
    LocalDraft foreign = stand_in::await(host->store.save(otherId, pdf("b.pdf")));
    try {
        stand_in::await(host->queue.uploadDraft(foreign));
        QFAIL("another user's draft was sent");
    } catch (const ApiFailure &failure) {
        // The comparison takes in the status 0 of a failure raised on the device. The upload count
        // at the end confirms that the server was not asked.
        QCOMPARE(failure, ApiFailure::unauthorized(0));
    }
    stand_in::await(host->queue.removeDraft(foreign)); // nothing
    // Removing another user's draft is silently ignored rather than refused, so the file has to be
    // there still.
    QCOMPARE(stand_in::await(host->store.list(otherId)).size(), 1);

    host->signOut();
    try {
        stand_in::await(host->queue.import(pdf("a.pdf")));
        QFAIL("imported without a session");
    } catch (const ApiFailure &failure) {
        QCOMPARE(failure, ApiFailure::unauthorized(0));
    }
    host->queue.kickQueue();
    QVERIFY(settle());
    QCOMPARE(backend->count("uploadDocument"), 0);
}

void TestUploadQueue::pollDelaysGrowAndResetOnReload()
{
    const std::optional<OvraDocument> document = stand_in::await(host->queue.import(pdf("a.pdf")));
    QVERIFY(document);
    // Seconds between polls, measured in one-second steps of virtual time.
    auto nextGap = [&]() -> int {
        const int before = backend->count("readDocument");
        for (int seconds = 1; seconds <= 60; ++seconds) {
            clock->advance(1s);
            if (backend->count("readDocument") > before)
                return seconds;
        }
        return -1;
    };
    QList<int> gaps;
    for (int i = 0; i < 9; ++i)
        gaps.append(nextGap());
    // The delays grow up to 30 seconds and then stay there; the three equal values at the end show
    // that the cap holds.
    QCOMPARE(gaps, QList<int>({2, 3, 5, 8, 13, 20, 30, 30, 30}));
    QCOMPARE(clock->pendingTimers(), 1); // one poll timer at most

    // A whole load resets the schedule, so the next gaps are 2 and 3 seconds again instead of 30.
    stand_in::await(host->load(host->key(), true));
    QCOMPARE(nextGap(), 2);
    QCOMPARE(nextGap(), 3);
}

void TestUploadQueue::pollingGivesUpAfterFortyMinutes()
{
    const std::optional<OvraDocument> document = stand_in::await(host->queue.import(pdf("a.pdf")));
    QVERIFY(document);
    QCOMPARE(host->queue.filedCards().readingCount(), 1);
    const int notified = host->notifications;

    QElapsedTimer elapsed;
    elapsed.start();
    clock->advance(41min);
    // Measured in real time: 41 virtual minutes have to pass by firing timers and not by waiting.
    QVERIFY(elapsed.elapsed() < 2000);

    QCOMPARE(clock->pendingTimers(), 0);
    const int polls = backend->count("readDocument");
    // 2, 3, 5, 8, 13, 20 seconds, then every 30 up to 40 minutes.
    QCOMPARE(polls, 6 + (2400 - 51) / 30 + 1);
    // Giving up ends the tracking for the card but not the document's place among those being
    // read, so a later reload can take up polling again.
    QCOMPARE(host->queue.filedCards().readingCount(), 0);
    QVERIFY(host->notifications > notified);
    QVERIFY(host->queue.isReading(document->id)); // kept until a reload

    // Filed later: no card, no further poll.
    backend->fileDocument(document->id);
    clock->advance(1h);
    QCOMPARE(backend->count("readDocument"), polls);
    QVERIFY(!host->queue.filedCard());

    // A full reload starts polling again on a fresh schedule, and the next poll finds it filed.
    stand_in::await(host->load(host->key(), true));
    QCOMPARE(clock->pendingTimers(), 1);
    advance(2s);
    QCOMPARE(backend->count("readDocument"), polls + 1);
    QVERIFY(!host->queue.isReading(document->id));
}

void TestUploadQueue::filedUploadShowsCard_data()
{
    QTest::addColumn<bool>("deadlines");
    QTest::addColumn<bool>("failed");
    QTest::newRow("filed") << true << false;
    QTest::newRow("unreadable") << true << true;
    QTest::newRow("without deadlines") << false << false;
}

void TestUploadQueue::filedUploadShowsCard()
{
    QFETCH(bool, deadlines);
    QFETCH(bool, failed);
    // Has to be set before the import, since that is when the queue decides whether to track the
    // upload for a card.
    host->deadlines = deadlines;
    const std::optional<OvraDocument> document = stand_in::await(host->queue.import(pdf("a.pdf")));
    QVERIFY(document);
    QCOMPARE(host->queue.filedCards().tracks(document->id), deadlines);

    if (failed)
        backend->failDocument(document->id);
    else
        backend->fileDocument(document->id, "finance", "Electricity bill");
    const int loads = host->pageLoads;
    advance(2s);

    QCOMPARE(backend->count("readDocument"), 1);
    // A poll that finds a change asks for the first page and the counts, not for a whole reload,
    // so the poll schedule is not reset.
    QCOMPARE(host->pageLoads, loads + 1); // a changed poll lists again
    QCOMPARE(host->countRefreshes, 1);
    QVERIFY(!host->queue.isReading(document->id));
    QCOMPARE(clock->pendingTimers(), 0);
    // Without deadlines polling and listing work the same; just the card is left out.
    if (!deadlines) {
        QVERIFY(!host->queue.filedCard());
        return;
    }
    QVERIFY(host->queue.filedCard());
    QCOMPARE(host->queue.filedCard()->document.id, document->id);
    QCOMPARE(host->queue.filedCard()->failed, failed);
    QCOMPARE(host->queue.filedCards().readingCount(), 0);

    const int notified = host->notifications;
    host->queue.dismissFiledCard();
    QVERIFY(!host->queue.filedCard());
    // Exactly one notification, so that the screen redraws once without the card.
    QCOMPARE(host->notifications, notified + 1);
}

void TestUploadQueue::pollFailures()
{
    const OvraDocument gone = *stand_in::await(host->queue.import(pdf("gone.pdf")));
    // Keeps the order of the two documents fixed. The second import's reload also restarts the
    // schedule, so the next poll is due two seconds after it and reads both.
    clock->advance(1s);
    const OvraDocument kept = *stand_in::await(host->queue.import(pdf("kept.pdf")));
    QCOMPARE(host->queue.reading().size(), 2);
    // The host lists no page by itself, so the list is filled by hand; otherwise there would be
    // nothing from which the missing document could be dropped.
    host->listed = host->queue.reading();

    // One poll pass: the first id is gone on the server, the second fails for a while.
    backend->next("readDocument").fail("document_not_found", 404);
    backend->next("readDocument").fail("provider_unavailable", 503);
    const QString firstPolled = host->queue.reading().first().id;
    advance(2s);
    QCOMPARE(backend->count("readDocument"), 2);
    QCOMPARE(firstPolled, gone.id);
    QVERIFY(!host->queue.isReading(gone.id));
    QVERIFY(!host->queue.filedCards().tracks(gone.id));
    QVERIFY(host->queue.isReading(kept.id));
    QVERIFY(std::none_of(host->listed.cbegin(), host->listed.cend(),
                         [&](const OvraDocument &d) { return d.id == gone.id; }));
    QCOMPARE(host->reloads, 2); // one per import
    QCOMPARE(host->pageLoads, 1); // one after the change
    // The 503 counts as passing: the document stays and the next poll is scheduled. The 404 is
    // final, and the document leaves the reading list, the card tracking and the host's list.
    QCOMPARE(clock->pendingTimers(), 1);

    // "unauthorized" ends polling without a new timer.
    backend->next("readDocument").fail(ApiFailure::unauthorized());
    // The next step of the schedule is 3 seconds, because the page load after the change did not
    // reset it.
    advance(3s);
    QCOMPARE(clock->pendingTimers(), 0);
    // The document is not lost when polling ends for want of a valid session; it just is not asked
    // about any more.
    QVERIFY(host->queue.isReading(kept.id));
}

void TestUploadQueue::pollAnswerForAnEndedSessionIsDropped_data()
{
    QTest::addColumn<bool>("signInAgain");
    QTest::addColumn<bool>("gone");
    QTest::newRow("filed, signed out") << false << false;
    QTest::newRow("filed, signed in again") << true << false;
    QTest::newRow("gone, signed out") << false << true;
    QTest::newRow("gone, signed in again") << true << true;
}

void TestUploadQueue::pollAnswerForAnEndedSessionIsDropped()
{
    QFETCH(bool, signInAgain);
    QFETCH(bool, gone);
    const OvraDocument document = *stand_in::await(host->queue.import(pdf("a.pdf")));
    QVERIFY(host->queue.isReading(document.id));
    FakeGate gate;
    if (gone) {
        backend->next("readDocument").waitFor(gate).fail("document_not_found", 404);
    } else {
        OvraDocument filed = document;
        filed.status = QStringLiteral("ready");
        filed.category = QStringLiteral("finance");
        backend->next("readDocument").waitFor(gate).answer(filed);
    }
    clock->advance(2s);
    // The poll is now held at the gate, so the session can change while the answer is on its way.
    QTRY_COMPARE(gate.waiting(), 1);

    host->signOut();
    if (signInAgain) {
        host->signIn(userId);
        // The list holds the same document ID as the held poll. A late "gone" that was wrongly
        // applied would remove it, and the size check below would then find 0 instead of 1.
        host->listed = {document}; // the new session's own list
    }
    const int pageLoads = host->pageLoads;
    const int countRefreshes = host->countRefreshes;
    gate.open();
    QTRY_COMPARE(gate.waiting(), 0);
    QVERIFY(settle());
    QCoreApplication::processEvents();

    QCOMPARE(host->pageLoads, pageLoads);
    QCOMPARE(host->countRefreshes, countRefreshes);
    QVERIFY(!host->queue.filedCard());
    QCOMPARE(host->listed.size(), signInAgain ? 1 : 0);
    // The late answer must not schedule another poll, neither for the old session nor for the new
    // one, which has not loaded anything yet.
    QCOMPARE(clock->pendingTimers(), 0);
    QCOMPARE(backend->count("readDocument"), 1);
}

void TestUploadQueue::unexpectedPollErrorGoesToHost()
{
    QVERIFY(stand_in::await(host->queue.import(pdf("a.pdf"))));
    backend->next("readDocument").answer(QString("not a document")); // the fake throws logic_error
    clock->advance(2s);
    // An exception that is no ApiFailure is not treated as a passing server problem but handed to
    // the host.
    QCOMPARE(host->errors.size(), 1);
    QVERIFY_THROWS_EXCEPTION(std::logic_error, std::rethrow_exception(host->errors.first()));
    // The error was expected here; left in the list it would make cleanup() fail the test.
    host->errors.clear();
}

void TestUploadQueue::staleTimersDoNothing()
{
    backend->next("uploadDocument").always().fail(ApiFailure::connectionError());
    QVERIFY(!stand_in::await(host->queue.import(pdf("a.pdf"))));
    QCOMPARE(clock->pendingTimers(), 1);
    host->signOut();
    QCOMPARE(clock->pendingTimers(), 0);
    host->signIn(userId);
    // Ten minutes cover several of the retries that were planned before sign-out, so a timer that
    // survived the session change would show up as a second upload.
    advance(10min);
    QCOMPARE(backend->count("uploadDocument"), 1);

    // Disposing cancels the waits.
    host->queue.kickQueue();
    // The draft is still stored for this user, so the pass tries it, fails again and leaves a new
    // retry timer for dispose() to cancel.
    QVERIFY(settle());
    QCOMPARE(clock->pendingTimers(), 1);
    host->queue.dispose();
    QCOMPARE(clock->pendingTimers(), 0);
}

// The guiless main sets up a QCoreApplication, which supplies the event loop the waits need
// without a display. The moc output has to be included below because the Q_OBJECT class is
// declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestUploadQueue)
#include "tst_uploads_queue.moc"
