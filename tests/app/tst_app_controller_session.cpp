/*
 * Takes the controller through start, sign-in, sign-out, account deletion, language changes and
 * the sample workspace, then compares the session, the stored entries and the number of server
 * calls. The fixture supplies fakes for the backend, the secure store, the preferences and the
 * clock. Tests of overlapping work queue an answer with next(), park it at a FakeGate, start the
 * operation with follow(), change the session meanwhile and then open the gate. The rule behind
 * them is that an answer for a session that is no longer current must not alter the current one.
 */
#include "app_controller_fixture.h"

#include "services/deadlines/deadline_controller.h"
#include "services/drafts/platform_draft_store.h"

#include <QDirIterator>
#include <QScopeGuard>

using namespace std::chrono_literals;
using stand_in::await;

namespace {

// The encrypted draft files on the device, of every owner.
int draftFilesIn(const QString &base)
{
    int count = 0;
    // Drafts lie in folders below the base, so the search has to descend, and hidden files are
    // counted too.
    QDirIterator it(base, {QStringLiteral("*.draft")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // hasNext() only looks ahead; without next() the loop would not end.
        it.next();
        ++count;
    }
    return count;
}

// The name goes into the content as well, so two letters differ in their bytes: letter("eins.pdf")
// holds "%PDF-1.7 eins.pdf".
CapturedFile letter(const QString &name)
{
    return CapturedFile(QByteArray("%PDF-1.7 ") + name.toUtf8(), name, QStringLiteral("application/pdf"));
}

} // namespace

// Each test builds a fixture of its own, so no session, preference or call count carries over from
// one to the next. Counts can therefore be compared with absolute numbers unless the test itself
// made calls before.
class TestAppControllerSession : public QObject
{
    Q_OBJECT

private slots:
    void languageAtStart_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QVariant>("saved");
        QTest::addColumn<QString>("expected");
        // An invalid QVariant stands for "nothing saved"; the test then leaves the preference out
        // altogether.
        QTest::newRow("ukrainian system") << "uk_UA" << QVariant() << "uk";
        // Italian is not among the supported languages, so the start falls back to English.
        QTest::newRow("italian system") << "it_IT" << QVariant() << "en";
        QTest::newRow("deprecated code mapped") << "mo_MD" << QVariant() << "ro";
        QTest::newRow("saved persian wins") << "uk_UA" << QVariant(QStringLiteral("fa")) << "fa";
        // A saved value outranks the system language even when it is unsupported: "fr" on a German
        // system gives "en", not "de".
        QTest::newRow("saved unsupported") << "de_DE" << QVariant(QStringLiteral("fr")) << "en";
    }

    void languageAtStart()
    {
        QFETCH(QString, system);
        QFETCH(QVariant, saved);
        QFETCH(QString, expected);
        ControllerFixture f(BackendKind::code, system);
        // The preference has to be there before initialize(), which is what reads it. Until then
        // the controller answers "de" whatever the system language is, as the "uk_UA" rows show.
        if (saved.isValid())
            f.preferences.values.insert(QStringLiteral("locale"), saved);
        QCOMPARE(f.controller->locale(), QStringLiteral("de")); // before the start
        await(f.controller->initialize());
        QCOMPARE(f.controller->locale(), expected);
        QVERIFY(f.controller->session().initialized());
        QVERIFY(!f.controller->session().busy());
    }

    void setLocaleIgnoresUnsupportedCode()
    {
        ControllerFixture f;
        f.startSignedIn();
        // Created after the sign-in, so that only signals caused by setLocale() are counted.
        StateSignals changes(*f.controller);
        await(f.controller->setLocale(QStringLiteral("fr")));
        QCOMPARE(f.controller->locale(), QStringLiteral("de"));
        // The unsupported code is turned down before any effect: nothing is saved, nothing is sent
        // and no signal is emitted.
        QVERIFY(!f.preferences.values.contains(QStringLiteral("locale")));
        QCOMPARE(f.backend->count(QStringLiteral("setLanguage")), 0);
        QCOMPARE(changes.total(), 0);
    }

    void setLocaleStoresAndTellsTheServer()
    {
        ControllerFixture f;
        const OvraUser user = f.startSignedIn();
        await(f.controller->setLocale(QStringLiteral("tr")));
        QCOMPARE(f.controller->locale(), QStringLiteral("tr"));
        QCOMPARE(f.preferences.values.value(QStringLiteral("locale")).toString(), QStringLiteral("tr"));
        QCOMPARE(f.backend->count(QStringLiteral("setLanguage")), 1);
        // The account on the server has the new language too, not only the device's preference.
        QCOMPARE(f.backend->account(user.id)->locale, QStringLiteral("tr"));

        // A failing server keeps the language changed here.
        f.backend->next(QStringLiteral("setLanguage")).fail(ApiFailure::connectionError());
        // await() throws when its task fails, so getting past this line also shows that
        // setLocale() does not pass the connection error on to its caller.
        await(f.controller->setLocale(QStringLiteral("uk")));
        QCOMPARE(f.controller->locale(), QStringLiteral("uk"));
    }

    void restoredSessionStartsSignedIn()
    {
        ControllerFixture f;
        const OvraUser user = f.backend->addUser(QStringLiteral("ada@example.org"));
        // The session and the document must exist before initialize(), since the start restores
        // the one and loads the other.
        f.holdRestorableSession(user.id);
        f.backend->addDocument(user.id, makeDocument(QStringLiteral("d1"), QStringLiteral("Rent")));
        // Collects the busy state at each startChanged. A screen that listens must see the start
        // begin (true) and must be left with false at the end, otherwise it would go on showing
        // progress.
        QList<bool> busyAtChange;
        QObject::connect(&f.controller->session(), &AccountSession::startChanged, f.controller.get(),
                         [&] { busyAtChange << f.controller->session().busy(); });
        await(f.controller->initialize());
        QVERIFY(f.controller->session().user());
        QCOMPARE(f.controller->session().user()->id, user.id);
        QVERIFY(f.controller->session().onboarded());
        QVERIFY(!f.controller->session().busy());
        QVERIFY(f.controller->session().pagePreviewsEnabled());
        // A start with a restored session does all that a sign-in does: it has the user, counts as
        // onboarded, has the deadlines active and shows the documents.
        QVERIFY(f.controller->deadlinesActive());
        QCOMPARE(f.shownIds(), QStringList{QStringLiteral("d1")});
        QVERIFY(busyAtChange.contains(true));
        QCOMPARE(busyAtChange.last(), false);
    }

    void failedStartStaysSignedOut_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("onboardedBefore");
        QTest::newRow("account read") << "readAccount" << false;
        // With the flag set beforehand, this row shows that a failed start does not clear it; the
        // row above shows that it does not set it either.
        QTest::newRow("account read, onboarded") << "readAccount" << true;
        QTest::newRow("capabilities") << "capabilities" << false;
    }

    void failedStartStaysSignedOut()
    {
        QFETCH(QString, failing);
        QFETCH(bool, onboardedBefore);
        ControllerFixture f;
        if (onboardedBefore)
            f.preferences.values.insert(QStringLiteral("onboarded"), true);
        const OvraUser user = f.backend->addUser(QStringLiteral("ada@example.org"));
        const SignInResult held = f.holdRestorableSession(user.id);
        // The session itself can be restored here; only the named request after it fails, with
        // status 503.
        f.backend->next(failing).fail(QStringLiteral("provider_unavailable"), 503);
        await(f.controller->initialize());
        QVERIFY(!f.controller->session().user());
        QVERIFY(!f.controller->session().busy());
        // A failed start still counts as finished. It is neither busy nor uninitialised, so a
        // screen does not wait for it for ever.
        QVERIFY(f.controller->session().initialized());
        QCOMPARE(f.controller->session().onboarded(), onboardedBefore);
        // A failed start is not a sign-out: the client keeps the session.
        QCOMPARE(f.codeBackend->liveSession(), std::optional<QString>(held.sessionId));
        // Page previews come from the capabilities. In the "readAccount" rows that answer had
        // arrived, so they are on although the start failed; without the answer they stay off.
        QCOMPARE(f.controller->session().pagePreviewsEnabled(), failing != QStringLiteral("capabilities"));
    }

    void restStartReadsStoredSession_data()
    {
        QTest::addColumn<bool>("signedOutFlag");
        QTest::addColumn<bool>("storeFails");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("stored session") << false << false << true;
        // The flag outranks the stored session: even with a valid session in the store, the start
        // remains signed out.
        QTest::newRow("signed out before") << true << false << false;
        // An unreadable store counts as having no session. The start then ends normally, as
        // await() would throw otherwise.
        QTest::newRow("store unreadable") << false << true << false;
    }

    void restStartReadsStoredSession()
    {
        QFETCH(bool, signedOutFlag);
        QFETCH(bool, storeFails);
        QFETCH(bool, signedIn);
        ControllerFixture f(BackendKind::rest);
        const OvraUser user = f.backend->addUser(QStringLiteral("ada@example.org"));
        const SignInResult session = f.backend->openSession(user.id);
        // Puts the session where an earlier run of the program would have left it, without signing
        // in.
        f.secureStore->entries.insert(QStringLiteral("ovra-session"), session.sessionId);
        f.preferences.values.insert(QStringLiteral("signed_out"), signedOutFlag);
        f.secureStore->failReads = storeFails;
        await(f.controller->initialize());
        QCOMPARE(f.controller->session().user().has_value(), signedIn);
        QCOMPARE(f.controller->session().sessionId().has_value(), signedIn);
        QVERIFY(!f.controller->session().busy());
    }

    void disposeDuringStartStopsIt()
    {
        ControllerFixture f;
        const OvraUser user = f.backend->addUser(QStringLiteral("ada@example.org"));
        FakeGate gate;
        // The gate parks the restoring of the session, the first wait of the start.
        f.holdRestorableSession(user.id, &gate);
        Run<void> start;
        follow(f.controller->initialize(), &start);
        // Created after the start has begun, so it counts only signals emitted from here on, and
        // there must be none after dispose().
        StateSignals changes(*f.controller);
        f.controller->dispose();
        // The start resumes inside open(), so its end can be checked without running the event
        // loop.
        gate.open();
        QVERIFY(start.done);
        QVERIFY(!f.controller->session().initialized());
        QVERIFY(!f.controller->session().user());
        QCOMPARE(changes.total(), 0);
        // After the wait the start must notice that the controller was disposed. Had it gone on,
        // it would have asked for the capabilities next.
        QCOMPARE(f.backend->count(QStringLiteral("capabilities")), 0);
        QVERIFY(f.backend->disposed);
    }

    void codeSignInWritesOnboardedAndLoads()
    {
        ControllerFixture f;
        // Started without any session, so the onboarded flag and the documents checked below can
        // come only from the sign-in.
        await(f.controller->initialize());
        const OvraUser user = f.backend->addUser(QStringLiteral("ada@example.org"));
        f.backend->addDocument(user.id, makeDocument(QStringLiteral("d1"), QStringLiteral("Rent")));
        await(f.controller->signInWithCode(QStringLiteral("ada@example.org"), QStringLiteral("123456")));
        QCOMPARE(f.controller->session().user()->id, user.id);
        QCOMPARE(f.preferences.values.value(QStringLiteral("onboarded")), QVariant(true));
        QCOMPARE(f.shownIds(), QStringList{QStringLiteral("d1")});
        // The controller's session is the very one that the client holds, not a copy that could
        // drift from it.
        QCOMPARE(f.controller->session().sessionId(), f.codeBackend->liveSession());
        // The hosted service's client keeps its own session.
        QVERIFY(!f.secureStore->entries.contains(QStringLiteral("ovra-session")));
    }

    void failedSignInChangesNothing()
    {
        ControllerFixture f;
        f.startSignedIn();
        // Kept to show that a refused code leaves the running session as it was, not merely the
        // same user.
        const std::optional<QString> before = f.controller->session().sessionId();
        f.backend->addUser(QStringLiteral("bob@example.org"));
        const QString failure = failureOf([&] {
            await(f.controller->signInWithCode(QStringLiteral("bob@example.org"), QStringLiteral("000000")));
        });
        // failureOf() gives the code and the status joined by a slash, here a refusal with status
        // 400.
        QCOMPARE(failure, QStringLiteral("invalid_verification_code/400"));
        QCOMPARE(f.controller->session().user()->email, QStringLiteral("ada@example.org"));
        QCOMPARE(f.controller->session().sessionId(), before);
    }

    // The person opened the sample workspace while the code was being checked.
    void signInFinishingInSampleWorkspaceIsRevoked()
    {
        ControllerFixture f;
        await(f.controller->initialize());
        f.backend->addUser(QStringLiteral("ada@example.org"));
        FakeGate gate;
        f.backend->next(QStringLiteral("verifySignInCode")).waitFor(gate);
        Run<void> signIn;
        follow(f.controller->signInWithCode(QStringLiteral("ada@example.org"), QStringLiteral("123456")),
               &signIn);
        // Entering the sample workspace while the code is being checked makes the coming session
        // unwanted.
        f.controller->enterDemo();
        gate.open();
        QVERIFY(signIn.done);
        // The late sign-in ends without a failure, because leaving for the sample workspace was
        // the person's own choice.
        QVERIFY(!signIn.failure);
        QVERIFY(!f.controller->session().user());
        QVERIFY(f.controller->session().isDemo());
        QVERIFY(!f.controller->session().sessionId());
        // The server had already opened a session for the code. It has to be revoked, or it would
        // stay live with nobody using it.
        QCOMPARE(f.backend->count(QStringLiteral("revokeSession")), 1);
        QVERIFY(!f.codeBackend->liveSession());
        // The late sign-in must not have replaced the sample documents with the account's.
        QCOMPARE(f.controller->library().documents().size(), sampleDocuments().size());
    }

    // The start read the restored account while the person signed in with a code: the one who
    // signed in stays the signed-in user, with that session.
    void signInDuringStartOutranksTheRestoredSession()
    {
        ControllerFixture f;
        const OvraUser ada = f.backend->addUser(QStringLiteral("ada@example.org"));
        f.holdRestorableSession(ada.id);
        FakeGate gate;
        // The answer is fixed to ada. When the gate opens the live session is bob's, and the late
        // answer must still carry the restored account for the test to mean anything.
        f.backend->next(QStringLiteral("readAccount")).waitFor(gate).answer(ada);
        Run<void> start;
        follow(f.controller->initialize(), &start);
        QVERIFY(!start.done);

        f.signInWithCode(QStringLiteral("bob@example.org"));
        QCOMPARE(f.controller->session().user()->email, QStringLiteral("bob@example.org"));
        const std::optional<QString> bobSession = f.controller->session().sessionId();
        // Without this check the comparisons below would also hold for two missing sessions.
        QVERIFY(bobSession);
        gate.open();
        QTRY_VERIFY(start.done);
        QVERIFY(!start.failure && !start.otherError);
        QCOMPARE(f.controller->session().user()->email, QStringLiteral("bob@example.org"));
        QCOMPARE(f.controller->session().sessionId(), bobSession);
        // The backend's own session counts too: if the start put ada's back there, later requests
        // would go out in her name while the screen shows bob.
        QCOMPARE(f.backend->sessionId(), bobSession);
    }

    // Reminders of the previous account hold document titles: a sign-out leaves none of them,
    // nor any other per-account entry, in the preferences.
    void signOutLeavesNothingOfTheAccountInPreferences()
    {
        ControllerFixture f;
        f.startSignedIn();
        const QString reminder =
            QStringLiteral(R"({"title":"Mahnung Stadtwerke","day":1765843200000,"at":1765868400000,"id":7})");
        f.preferences.values.insert(QStringLiteral("deadline_reminder.d1"), reminder);
        f.preferences.values.insert(QStringLiteral("deadline_reminder.d2"), reminder);
        f.preferences.values.insert(QStringLiteral("deadline_dismissed.d1"),
                                    QStringLiteral(R"(["Bitte zahlen Sie bis zum 15.01.2027"])"));
        f.preferences.values.insert(QStringLiteral("deadline_plan.x1"),
                                    QStringLiteral(R"({"title":"Mahnung Stadtwerke","slots":[]})"));
        // A list of what may stay, not of what must go. A new entry that belongs to the account
        // therefore fails the test until sign-out removes it, while a new entry of the device has
        // to be added here.
        const QSet<QString> deviceKeys{QStringLiteral("locale"), QStringLiteral("onboarded"),
                                       QStringLiteral("signed_out")};

        await(f.controller->signOut());
        QVERIFY(!f.controller->session().user());
        QStringList left;
        for (const QString &key : f.preferences.values.keys())
            if (!deviceKeys.contains(key))
                left << key;
        // Comparing the lists instead of their sizes names the first leftover key when the test
        // fails.
        QCOMPARE(left, QStringList());
    }

    void restSessionIsStoredAndRemoved()
    {
        ControllerFixture f(BackendKind::rest);
        await(f.controller->initialize());
        f.backend->addUser(QStringLiteral("ada@example.org"), QStringLiteral("pw"));
        await(f.controller->authenticate(QStringLiteral("ada@example.org"), QStringLiteral("pw"), false));
        // Copied before the sign-out, which empties the controller's session, so that the server
        // can still be asked about it afterwards.
        const QString session = *f.controller->session().sessionId();
        QCOMPARE(f.secureStore->entries.value(QStringLiteral("ovra-session")), session);
        // Storing a session also has to take back the flag of an earlier sign-out, since the start
        // ignores a stored session while the flag is set.
        QCOMPARE(f.preferences.values.value(QStringLiteral("signed_out")), QVariant(false));

        await(f.controller->signOut());
        // The sign-out takes effect in each place: the store loses the session, the flag is set,
        // the server no longer accepts the session, and the backend and the controller forget it.
        QVERIFY(!f.secureStore->entries.contains(QStringLiteral("ovra-session")));
        QCOMPARE(f.preferences.values.value(QStringLiteral("signed_out")), QVariant(true));
        QVERIFY(!f.backend->isValidSession(session));
        // Nothing would send the old token again: the backend itself holds no session.
        QCOMPARE(f.backend->sessionId(), std::nullopt);
        QVERIFY(!f.controller->session().sessionId());
    }

    // A store that refuses the flag must not keep a session that the next start would use
    // after a sign-out it did not record.
    void restSessionNotStoredWhenFlagCannotBeWritten()
    {
        ControllerFixture f(BackendKind::rest);
        await(f.controller->initialize());
        f.backend->addUser(QStringLiteral("ada@example.org"), QStringLiteral("pw"));
        // Writing this key fails from here on; the other preferences still work.
        f.preferences.failingKeys.insert(QStringLiteral("signed_out"));
        await(f.controller->authenticate(QStringLiteral("ada@example.org"), QStringLiteral("pw"), false));
        // The sign-in itself still succeeds and holds for this run. Only the storing for the next
        // start is given up.
        QVERIFY(f.controller->session().user());
        QVERIFY(!f.secureStore->entries.contains(QStringLiteral("ovra-session")));
    }

    void concurrentSignOutsShareOneRun()
    {
        ControllerFixture f;
        const OvraUser user = f.startSignedIn();
        f.codeBackend->deadlineTable.rows = {
            makeDeadline(QStringLiteral("x1"), QStringLiteral("d1"), QDate(2026, 12, 20))};
        await(f.controller->deadlines().load());
        // The waiting deletion gives the sign-out something to send first, which is where both
        // calls can be stopped.
        f.controller->deadlines().scheduleDelete(QStringLiteral("x1"));
        QVERIFY(f.controller->deadlines().hasWaitingDeletes());
        // Set only now, because load() above goes through the same table and would be held as
        // well.
        f.codeBackend->deadlineTable.hold = true;

        Run<void> first;
        Run<void> second;
        follow(f.controller->signOut(), &first);
        follow(f.controller->signOut(), &second);
        // The second call must wait for the running sign-out. If it returned at once, its caller
        // would take the session for ended too early.
        QVERIFY(!first.done && !second.done);
        f.codeBackend->deadlineTable.releaseAll();
        QVERIFY(first.done && second.done);
        QVERIFY(!first.failure && !second.failure);
        // Two calls but one run: a single delete and a single revoke reach the server.
        QCOMPARE(f.codeBackend->deadlineTable.count(QStringLiteral("delete")), 1);
        QCOMPARE(f.backend->count(QStringLiteral("revokeSession")), 1);
        QVERIFY(!f.controller->session().user());
        QVERIFY(!f.codeBackend->liveSession());
        Q_UNUSED(user);

        // A later sign-out is a run of its own.
        await(f.controller->signOut());
        QCOMPARE(f.backend->count(QStringLiteral("revokeSession")), 1); // no session left
    }

    void signOutDoesNotWaitForAHangingOrFailingFlush_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("hanging") << false;
        QTest::newRow("failing") << true;
    }

    void signOutDoesNotWaitForAHangingOrFailingFlush()
    {
        QFETCH(bool, fails);
        ControllerFixture f;
        f.startSignedIn();
        f.codeBackend->deadlineTable.rows = {
            makeDeadline(QStringLiteral("x1"), QStringLiteral("d1"), QDate(2026, 12, 20))};
        await(f.controller->deadlines().load());
        f.controller->deadlines().scheduleDelete(QStringLiteral("x1"));
        // In the failing row the delete ends at once with a connection error, so the clock need
        // not move. In the hanging row only the time limit can end the wait.
        if (fails)
            f.codeBackend->deadlineTable.failure = [](const FakeDeadlineBackend::Call &) {
                return std::optional<ApiFailure>(ApiFailure::connectionError());
            };
        else
            f.codeBackend->deadlineTable.hold = true;

        Run<void> signOut;
        follow(f.controller->signOut(), &signOut);
        if (!fails) {
            // The sign-out gives the flush three seconds. After 2999 ms it still waits and the
            // user is still signed in; one more millisecond makes 3000 and it goes on without the
            // answer.
            f.clock.advance(2999ms);
            QVERIFY(!signOut.done);
            QVERIFY(f.controller->session().user());
            f.clock.advance(1ms);
        }
        QVERIFY(signOut.done);
        // The lost deletion is not reported as a failure of the sign-out, which has done its own
        // work.
        QVERIFY(!signOut.failure);
        QVERIFY(!signOut.otherError);
        QVERIFY(!f.controller->session().user());
        QCOMPARE(f.backend->count(QStringLiteral("revokeSession")), 1);
        // Lets the parked delete finish while the fixture still exists.
        f.codeBackend->deadlineTable.hold = false;
        f.codeBackend->deadlineTable.releaseAll();
    }

    void deleteAccount_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("userChanges");
        QTest::newRow("pending") << true << false;
        QTest::newRow("not pending") << false << false;
        // The answer arrives when ada has signed out and bob has signed in, so it no longer
        // concerns the current session.
        QTest::newRow("user changed meanwhile") << true << true;
    }

    void deleteAccount()
    {
        QFETCH(bool, pending);
        QFETCH(bool, userChanges);
        ControllerFixture f;
        f.startSignedIn();
        // Only a pending deletion comes with a text, here 32 times "a"; otherwise the second part
        // is empty.
        const DeletionResult answer{pending,
                                    pending ? std::optional<QString>(QString(32, u'a')) : std::nullopt};
        FakeGate gate;
        f.backend->next(QStringLiteral("deleteAccount")).waitFor(gate).answer(answer);
        Run<void> deletion;
        follow(f.controller->deleteAccount(QStringLiteral("123456")), &deletion);
        if (userChanges) {
            await(f.controller->signOut());
            f.signInWithCode(QStringLiteral("bob@example.org"));
        }
        // Counted after the possible switch of users, because that sign-out has already revoked a
        // session. Only what the deletion adds may be compared.
        const int revokesBefore = f.backend->count(QStringLiteral("revokeSession"));
        gate.open();
        QTRY_VERIFY(deletion.done); // the draft store works on a worker thread
        QVERIFY(!deletion.failure);
        if (userChanges) {
            // Bob must notice nothing: he stays signed in, sees no deletion result, and his
            // session is not revoked.
            QCOMPARE(f.controller->session().user()->email, QStringLiteral("bob@example.org"));
            QVERIFY(!f.controller->session().lastDeletion());
            QCOMPARE(f.backend->count(QStringLiteral("revokeSession")), revokesBefore);
        } else {
            QVERIFY(!f.controller->session().user());
            // Only a pending deletion is kept to be shown later; a completed one leaves nothing
            // here.
            QCOMPARE(f.controller->session().lastDeletion().has_value(), pending);
            QCOMPARE(f.backend->count(QStringLiteral("revokeSession")), revokesBefore + 1);
        }
    }

    void deletionRemovesTheAccountsDraftsOnly_data()
    {
        QTest::addColumn<bool>("userChanges");
        QTest::newRow("same session") << false;
        QTest::newRow("another user signed in meanwhile") << true;
    }

    void deletionRemovesTheAccountsDraftsOnly()
    {
        QFETCH(bool, userChanges);
        ControllerFixture f;
        const OvraUser ada = f.startSignedIn();
        const OvraUser bob = f.backend->addUser(QStringLiteral("bob@example.org"));
        // Another store over the same folder and keys, as a second window of the program would be.
        const QString base = f.folder.path();
        // The path is copied into the lambda, so the store does not depend on the fixture for it.
        // It shares the secure store, and with it the keys.
        PlatformDraftStore store([base] { return base; }, f.secureStore);
        await(store.save(ada.id, letter(QStringLiteral("eins.pdf"))));
        await(store.save(ada.id, letter(QStringLiteral("zwei.pdf"))));
        await(store.save(bob.id, letter(QStringLiteral("bob.pdf"))));
        // Two of ada's and one of bob's, which makes one the expected number after the deletion.
        QCOMPARE(draftFilesIn(f.folder.path()), 3);
        const int keysBefore = int(f.secureStore->entries.size());

        FakeGate gate;
        f.backend->next(QStringLiteral("deleteAccount"))
            .waitFor(gate)
            .answer(DeletionResult{false, std::nullopt});
        Run<void> deletion;
        follow(f.controller->deleteAccount(QStringLiteral("123456")), &deletion);
        if (userChanges) {
            await(f.controller->signOut());
            f.signInWithCode(QStringLiteral("bob@example.org"));
        }
        // Signing out and in can change the number of entries by itself, so it is counted again
        // here. After that only the removal of ada's key may change it.
        const int keysAfterSwitch = int(f.secureStore->entries.size());
        gate.open();
        QTRY_VERIFY(deletion.done);
        QVERIFY(!deletion.failure && !deletion.otherError);

        // The deleted account's drafts and their key are gone from the device; bob's stay.
        QCOMPARE(draftFilesIn(f.folder.path()), 1);
        // The files are counted and the lists are read as well: one surviving file could be the
        // wrong person's, and bob's letter has to be still listed under him.
        QVERIFY(await(store.list(ada.id)).isEmpty());
        QCOMPARE(await(store.list(bob.id)).size(), 1);
        // Here the deletion also signs out, so only a decrease is asked for. In the other row
        // exactly one entry, ada's key, must go.
        if (!userChanges)
            QVERIFY(int(f.secureStore->entries.size()) < keysBefore);
        else
            QCOMPARE(int(f.secureStore->entries.size()), keysAfterSwitch - 1);
    }

    // The account is deleted on the server but its letters could not all be removed from this
    // device: the deletion still signs out, and says so (its caller shows the failure) instead of
    // ending as if the device were clean.
    void deletionSaysWhenItsDraftsCouldNotBeRemoved_data()
    {
        QTest::addColumn<bool>("keyStays"); // else the draft files stay
        QTest::addColumn<QString>("code"); // the failure the caller shows
        QTest::newRow("the drafts' key cannot be removed")
            << true << QStringLiteral("secure_store_unavailable");
        QTest::newRow("the draft files cannot be removed") << false << QStringLiteral("storage_unavailable");
    }
    void deletionSaysWhenItsDraftsCouldNotBeRemoved()
    {
        QFETCH(bool, keyStays);
        QFETCH(QString, code);
        ControllerFixture f;
        const OvraUser ada = f.startSignedIn();
        const QString base = f.folder.path();
        PlatformDraftStore store([base] { return base; }, f.secureStore);
        await(store.save(ada.id, letter(QStringLiteral("eins.pdf"))));
        // The name of the owner's folder is found through a draft in it. Only ada has saved one
        // here, so the first hit is in her folder.
        const QString ownerFolder = QFileInfo(QDirIterator(base, {QStringLiteral("*.draft")}, QDir::Files,
                                                           QDirIterator::Subdirectories)
                                                  .next())
                                        .absolutePath();
        // Runs however the test ends, by a failed check or a skip too. It is declared after the
        // fixture and so runs before it is destroyed, when the temporary folder has to be
        // removable again.
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(ownerFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        if (keyStays) {
            // Set after the save, so that the key exists and only its removal fails.
            f.secureStore->failRemovals = true;
        } else {
            // Removing a file needs write permission on its folder, not on the file. Without it
            // the drafts can still be found and read but not removed.
            QVERIFY(QFile::setPermissions(ownerFolder, QFile::ReadOwner | QFile::ExeOwner));
            QFile probe(ownerFolder + QStringLiteral("/probe"));
            if (probe.open(QIODevice::WriteOnly)) // permissions do not bind this user (root)
                QSKIP("the folder's permissions do not keep this user from removing files");
        }
        const int revokesBefore = f.backend->count(QStringLiteral("revokeSession"));
        Run<void> deletion;
        follow(f.controller->deleteAccount(QStringLiteral("123456")), &deletion);
        QTRY_VERIFY(deletion.done);
        // The server did its part, so there is no failure with a server code. The trouble on the
        // device arrives as another kind of exception, in otherError.
        QVERIFY(!deletion.failure);
        QVERIFY2(deletion.otherError, "the deletion ended as if the device were clean");
        try {
            std::rethrow_exception(deletion.otherError);
        } catch (const DraftStoreException &error) {
            QCOMPARE(error.code(), code);
        } catch (...) {
            QFAIL("not a draft store failure");
        }
        // Files left on the device must not keep the session alive: the account is gone, so the
        // user is signed out and the session is revoked once, as in a deletion without trouble.
        QVERIFY(!f.controller->session().user());
        QCOMPARE(f.backend->count(QStringLiteral("revokeSession")), revokesBefore + 1);
    }

    void olderLanguageAnswerIsDropped_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("a newer language chosen") << "newer choice";
        QTest::newRow("signed out") << "sign-out";
        QTest::newRow("another user signed in") << "other user";
    }

    void olderLanguageAnswerIsDropped()
    {
        QFETCH(QString, meanwhile);
        ControllerFixture f;
        const OvraUser ada = f.startSignedIn();
        // The held answer carries the account as it was then.
        OvraUser stale = *f.controller->session().user();
        // A mark that no other account data here carries. If it turns up in the session later, the
        // old answer was taken over.
        stale.aiConsentVersion = QStringLiteral("stale-answer");
        FakeGate gate;
        f.backend->next(QStringLiteral("setLanguage")).waitFor(gate).answer(stale);
        Run<void> first;
        follow(f.controller->setLocale(QStringLiteral("en")), &first);
        // The first request must already be on its way before anything else changes, otherwise it
        // would not be the older one.
        QCOMPARE(f.backend->count(QStringLiteral("setLanguage")), 1);
        if (meanwhile == "newer choice") {
            await(f.controller->setLocale(QStringLiteral("tr")));
            // The gate holds only the first request; this second one is answered at once and so
            // overtakes it.
            QCOMPARE(f.backend->count(QStringLiteral("setLanguage")), 2);
        } else {
            await(f.controller->signOut());
            if (meanwhile == "other user")
                f.signInWithCode(QStringLiteral("bob@example.org"));
        }
        // What must still hold after the old answer arrives. It is empty after a plain sign-out,
        // and then the answer must not bring the user back.
        const std::optional<OvraUser> before = f.controller->session().user();
        gate.open();
        QTRY_VERIFY(first.done);
        // Being overtaken is no error: the older call ends quietly.
        QVERIFY(!first.failure && !first.otherError);
        QCOMPARE(f.controller->session().user().has_value(), before.has_value());
        if (before) {
            QCOMPARE(f.controller->session().user()->id, before->id);
            QCOMPARE(f.controller->session().user()->aiConsentVersion, before->aiConsentVersion);
        }
        if (meanwhile == "newer choice") {
            // Both the account and the language are those of the later choice, "tr", although the
            // answer for "en" came last.
            QCOMPARE(f.controller->session().user()->id, ada.id);
            QCOMPARE(f.controller->locale(), QStringLiteral("tr"));
        }
    }

    void deleteAccountFailureChangesNothing()
    {
        ControllerFixture f;
        f.startSignedIn();
        // The wrong code is refused by the server. The person stays signed in and can try again,
        // and no deletion is noted.
        const QString failure =
            failureOf([&] { await(f.controller->deleteAccount(QStringLiteral("999999"))); });
        QCOMPARE(failure, QStringLiteral("invalid_verification_code/400"));
        QVERIFY(f.controller->session().user());
        QVERIFY(!f.controller->session().lastDeletion());
    }

    void sessionOperationsNeedASession()
    {
        ControllerFixture f;
        await(f.controller->initialize());
        // Without a session these calls fail with status 0 instead of an HTTP status such as the
        // 400 of a refused code.
        QCOMPARE(failureOf([&] { await(f.controller->requestDeletionCode()); }),
                 QStringLiteral("unauthorized/0"));
        QCOMPARE(failureOf([&] { await(f.controller->deleteAccount(QStringLiteral("1"))); }),
                 QStringLiteral("unauthorized/0"));
        // Unlike the two calls above, refreshAccount() does not throw without a session but
        // returns false.
        QVERIFY(!await(f.controller->session().refreshAccount()));
    }

    void refreshAccountDropsAnotherSessionsAnswer()
    {
        ControllerFixture f;
        f.startSignedIn();
        FakeGate gate;
        OvraUser other;
        // An id that differs from the signed-in user's is what marks the answer as belonging to
        // another session.
        other.id = QStringLiteral("someone-else");
        f.backend->next(QStringLiteral("readAccount")).waitFor(gate).answer(other);
        Run<bool> refresh;
        follow(f.controller->session().refreshAccount(), &refresh);
        gate.open();
        QVERIFY(refresh.done);
        // False says that nothing was taken over, and the shown user is still ada. Run keeps the
        // value as an optional, so this also shows that the call returned normally.
        QCOMPARE(refresh.value, std::optional<bool>(false));
        QCOMPARE(f.controller->session().user()->email, QStringLiteral("ada@example.org"));
    }

    void leavingSampleWorkspaceWithoutUserRestarts()
    {
        ControllerFixture f;
        await(f.controller->initialize());
        QVERIFY(!f.controller->session().onboarded());
        f.controller->enterDemo();
        QVERIFY(f.controller->session().isDemo());
        // The sample documents do not come from the server, so no list was asked for.
        QCOMPARE(f.backend->count(QStringLiteral("listDocuments")), 0);
        await(f.controller->leaveDemo());
        QVERIFY(!f.controller->session().isDemo());
        QVERIFY(f.controller->library().documents().isEmpty());
        QVERIFY(f.controller->session().onboarded());
        // One request from initialize() and one from leaveDemo(): with no user to return to,
        // leaving runs the start again.
        QCOMPARE(f.backend->count(QStringLiteral("capabilities")), 2);
    }

    void leavingSampleWorkspaceReturnsToLibrary()
    {
        ControllerFixture f;
        const OvraUser user = f.startSignedIn();
        f.backend->addDocument(user.id, makeDocument(QStringLiteral("d1"), QStringLiteral("Rent")));
        f.controller->enterDemo();
        // The user stays signed in while the sample workspace is open, but there is no active
        // session, so work for the account does not run on sample data.
        QVERIFY(!f.controller->session().activeSession());
        await(f.controller->leaveDemo());
        // Leaving loads the account's own documents, so no sample is left among them.
        QCOMPARE(f.shownIds(), QStringList{QStringLiteral("d1")});
        QVERIFY(f.controller->session().activeSession());
    }

    void lifecycle()
    {
        ControllerFixture f;
        f.startSignedIn();
        f.codeBackend->deadlineTable.rows = {
            makeDeadline(QStringLiteral("x1"), QStringLiteral("d1"), QDate(2026, 12, 20))};
        await(f.controller->deadlines().load());
        // load() has already listed once, so the resume below is measured against this number.
        const int listsBefore = f.codeBackend->deadlineTable.count(QStringLiteral("list"));
        f.controller->deadlines().scheduleDelete(QStringLiteral("x1"));

        // Losing the focus is not leaving: the undo offer stays.
        f.controller->didChangeAppLifecycleState(AppLifecycleState::inactive);
        QVERIFY(f.controller->deadlines().hasWaitingDeletes());
        f.controller->didChangeAppLifecycleState(AppLifecycleState::paused);
        // Pausing sends the waiting deletion at once instead of leaving it to its undo time, as
        // the program may not get to run again.
        QVERIFY(!f.controller->deadlines().hasWaitingDeletes());
        QCOMPARE(f.codeBackend->deadlineTable.count(QStringLiteral("delete")), 1);

        f.controller->didChangeAppLifecycleState(AppLifecycleState::resumed);
        // Returning loads the deadlines again, since they may have changed elsewhere in the
        // meantime.
        QVERIFY(f.codeBackend->deadlineTable.count(QStringLiteral("list")) > listsBefore);

        f.controller->dispose();
        const int lists = f.codeBackend->deadlineTable.count(QStringLiteral("list"));
        // After dispose() a late window event must have no effect: the number of list calls stays
        // the same.
        f.controller->didChangeAppLifecycleState(AppLifecycleState::resumed);
        QCOMPARE(f.codeBackend->deadlineTable.count(QStringLiteral("list")), lists);
        QVERIFY(!f.controller->session().activeSession());
    }
};

// No window is opened here, so an application object without a GUI is enough and the tests need no
// display.
QTEST_GUILESS_MAIN(TestAppControllerSession)
#include "tst_app_controller_session.moc"
