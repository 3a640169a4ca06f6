/*
 * Runs the application controller against a fake account backend and follows a user's profile
 * photo between the server's store, the cached preference entry and the controller's memory.
 * Sample bundles these parts. A typical test prepares the server and the cache, starts a session,
 * lets the queued attach steps run, and then compares the places with each other. Gates hold a
 * download, an upload or the image conversion in the middle, so that sign-out, a second request or
 * disposal can happen while it is still running.
 */
#include "profile_photo_controller.h"

#include "app/app_controller_fixture.h"
#include "services/profile/profile_photo.h"
#include "support/fake_account_backend.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Encodes a plain image as real PNG bytes, so that a save gets past decoding. The default size
// isn't square, which leaves the conversion something to do.
QByteArray png(QColor colour, QSize size = QSize(64, 48))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds the cached form: stamp, bar, Base64 of the bytes. For example "s1" and "old" give
// "s1|b2xk". Base64 has no bar in its alphabet, so the last bar always separates the two parts.
QString entry(const QString &stamp, const QByteArray &bytes)
{
    return stamp + QLatin1Char('|') + QString::fromLatin1(bytes.toBase64());
}

// Checks the gate first, because awaiting the signal of a gate that is already open would wait for
// an emission that has passed. The gate is held by pointer and must outlive the task.
QCoro::Task<void> waitFor(FakeGate *gate)
{
    if (!gate->isOpen())
        co_await qCoro(gate, &FakeGate::opened);
}

// One application with its fake backend and in-memory preferences, built fresh for each test or
// data row, so no photo or cache entry carries over.
struct Sample
{
    // The factory creates a FakeAccountBackend, and the static_cast in backend() is valid only
    // because of that.
    ControllerFixture app{[](Clock &clock) { return std::make_shared<FakeAccountBackend>(clock); }};
    FakeAccountBackend &backend() { return static_cast<FakeAccountBackend &>(*app.backend); }
    ProfilePhotoController &photo() { return app.controller->profilePhoto(); }
    MemoryPreferences &preferences() { return app.preferences; }
    // Reads the stored entry directly, past the controller. nullopt means that there is no entry,
    // which differs from an entry holding an empty string.
    std::optional<QString> cached(const QString &userId) const
    {
        const QVariant value = app.preferences.values.value(QStringLiteral("profile_photo_") + userId);
        return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
    }
    // Lets the attach steps of the fake run to their end.
    void settle()
    {
        // One handled event may queue the next, so a single pass isn't enough. The number of
        // passes is fixed: a longer chain of steps would need more, or QTRY_COMPARE.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

class ProfilePhotoControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void attachShowsCacheThenServer_data();
    void attachShowsCacheThenServer();
    void signOutAndSampleWorkspaceDropThePhoto();
    void saveNormalisesUploadsAndCaches();
    void saveOutcomes_data();
    void saveOutcomes();
    void secondSaveWhileBusyAnswersBusy();
    void saveOvertakenByAnotherUser_data();
    void saveOvertakenByAnotherUser();
    void removeDeletesPhotoAndCache();
    void disposeStopsEverything();
};

// Each row pairs a cache entry with a server state and gives the expected number of downloads and
// the photo shown at the end.
void ProfilePhotoControllerTest::attachShowsCacheThenServer_data()
{
    QTest::addColumn<std::optional<QString>>("cachedEntry");
    QTest::addColumn<bool>("onServer");
    QTest::addColumn<QString>("serverStamp");
    QTest::addColumn<int>("downloads");
    QTest::addColumn<QString>("shown"); // "cached", "server" or "none"
    const QByteArray cachedBytes("cached-jpeg");
    // Equal stamps mean that the cached bytes are current, so they stay and nothing is loaded.
    QTest::newRow("stamp unchanged: no download")
        << std::optional<QString>(entry("s1", cachedBytes)) << true << "s1" << 0 << "cached";
    QTest::newRow("stamp changed: downloaded")
        << std::optional<QString>(entry("s0", cachedBytes)) << true << "s1" << 1 << "server";
    // Two empty stamps are equal as strings but prove nothing about the bytes, so the photo is
    // downloaded again.
    QTest::newRow("empty stamp never matches")
        << std::optional<QString>(entry("", cachedBytes)) << true << "" << 1 << "server";
    // The absence is known without a load call, hence 0 downloads, and the cached photo has to go
    // as well.
    QTest::newRow("gone on the server")
        << std::optional<QString>(entry("s1", cachedBytes)) << false << "" << 0 << "none";
    QTest::newRow("nothing cached") << std::optional<QString>() << true << "s1" << 1 << "server";
    // The stamp matches the server's, but there are no bytes behind the bar. Trusting the stamp
    // alone would show an empty photo.
    QTest::newRow("damaged cache entry") << std::optional<QString>("s1|") << true << "s1" << 1 << "server";
}

void ProfilePhotoControllerTest::attachShowsCacheThenServer()
{
    QFETCH(std::optional<QString>, cachedEntry);
    QFETCH(bool, onServer);
    QFETCH(QString, serverStamp);
    QFETCH(int, downloads);
    QFETCH(QString, shown);
    Sample s;
    const OvraUser user = s.app.backend->addUser(QStringLiteral("ada.lovelace@example.org"));
    // The key contains the user's id, so the entry can be written only after addUser.
    if (cachedEntry)
        s.preferences().values.insert(QStringLiteral("profile_photo_") + user.id, *cachedEntry);
    // An entry left by a different user, which the start has to clear away.
    s.preferences().values.insert(QStringLiteral("profile_photo_someone-else"), entry("x", "other"));
    if (onServer)
        s.backend().photos.insert(user.id, {QByteArray("server-jpeg"), serverStamp});
    s.photo(); // made before the start, as the main screen makes it
    s.app.holdRestorableSession(user.id);
    stand_in::await(s.app.controller->initialize());
    s.settle();

    QCOMPARE(s.backend().count(QStringLiteral("loadProfilePhoto")), downloads);
    // Cached and server bytes differ, so this comparison shows which source won.
    const std::optional<QByteArray> expected = shown == u"cached"   ? std::optional<QByteArray>("cached-jpeg")
                                               : shown == u"server" ? std::optional<QByteArray>("server-jpeg")
                                                                    : std::nullopt;
    QCOMPARE(s.photo().photo(), expected);
    // The account was given only an address, and the initials come from it: "ada.lovelace" gives
    // "AL".
    QCOMPARE(s.photo().initials(), QStringLiteral("AL"));
    QVERIFY(!s.cached(QStringLiteral("someone-else"))); // one user's photo on this machine at most
    // After the start the cache must agree with what is shown. A download replaces the entry with
    // the server's stamp and bytes, and a missing photo removes it.
    if (shown == u"none")
        QCOMPARE(s.cached(user.id), std::nullopt);
    else
        QCOMPARE(s.cached(user.id),
                 std::optional<QString>(
                     entry(shown == u"cached" ? QStringLiteral("s1") : serverStamp, *expected)));
}

void ProfilePhotoControllerTest::signOutAndSampleWorkspaceDropThePhoto()
{
    Sample s;
    const OvraUser user = s.app.backend->addUser(QStringLiteral("ada@example.org"));
    s.backend().photos.insert(user.id, {QByteArray("server-jpeg"), QStringLiteral("s1")});
    s.app.holdRestorableSession(user.id);
    stand_in::await(s.app.controller->initialize());
    s.settle();
    QVERIFY(s.photo().photo());
    QVERIFY(s.photo().hasUser());

    // Created after the start, so it counts only the signals from the sign-out onwards.
    QSignalSpy changes(&s.photo(), &ProfilePhotoController::changed);
    stand_in::await(s.app.controller->signOut());
    s.settle();
    QCOMPARE(s.photo().photo(), std::nullopt);
    QVERIFY(!s.photo().hasUser());
    QCOMPARE(s.photo().initials(), QString());
    QVERIFY(changes.count() >= 1);
    // Signing out removes the entry from the preferences too, not just the photo in memory.
    QCOMPARE(s.cached(user.id), std::nullopt);

    // The sample workspace has no user, so there are neither initials nor an account to save to.
    s.app.controller->enterDemo();
    s.settle();
    QVERIFY(!s.photo().hasUser());
    QCOMPARE(s.photo().initials(), QString());
    // The image itself is valid, so the refusal comes from the missing user. The zero count below
    // shows that it happens before any upload.
    const ProfilePhotoResult refused = stand_in::await(s.photo().save(png(Qt::red)));
    QCOMPARE(refused, (ProfilePhotoResult{ProfilePhotoOutcome::failed, QStringLiteral("unauthorized")}));
    QCOMPARE(s.backend().count(QStringLiteral("saveProfilePhoto")), 0);
}

void ProfilePhotoControllerTest::saveNormalisesUploadsAndCaches()
{
    Sample s;
    const OvraUser user = s.app.startSignedIn(QStringLiteral("ada@example.org"));
    s.settle();
    QSignalSpy changes(&s.photo(), &ProfilePhotoController::changed);
    // 900 x 600 is larger than the target and not square, while the stored result is a JPEG of
    // exactly 512 x 512.
    const ProfilePhotoResult result = stand_in::await(s.photo().save(png(Qt::red, QSize(900, 600))));
    QCOMPARE(result.outcome, ProfilePhotoOutcome::saved);
    QVERIFY(!s.photo().busy());
    const FakeAccountBackend::Photo stored = s.backend().photos.value(user.id);
    QCOMPARE(QImage::fromData(stored.bytes, "JPEG").size(), QSize(512, 512));
    // The controller shows and caches the converted bytes that were uploaded, not the PNG that was
    // passed in.
    QCOMPARE(s.photo().photo(), std::optional<QByteArray>(stored.bytes));
    QCOMPARE(s.cached(user.id), std::optional<QString>(entry(stored.stamp, stored.bytes)));
    QVERIFY(changes.count() >= 3); // busy, the photo, not busy

    // The cached stamp is the server's: the next start shows it without a download.
    QCOMPARE(s.backend().count(QStringLiteral("loadProfilePhoto")), 0);
}

void ProfilePhotoControllerTest::saveOutcomes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("failure"); // the upload's failure, or empty
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("code");
    // Unreadable bytes are their own outcome and carry no code, because no request was made that
    // could have failed.
    QTest::newRow("not an image") << QByteArray("garbage") << QString()
                                  << int(ProfilePhotoOutcome::unreadable) << QString();
    QTest::newRow("upload fails") << png(Qt::blue) << "connection_error" << int(ProfilePhotoOutcome::failed)
                                  << "connection_error";
    QTest::newRow("too many requests")
        << png(Qt::blue) << "rate_limited" << int(ProfilePhotoOutcome::failed) << "rate_limited";
}

void ProfilePhotoControllerTest::saveOutcomes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, failure);
    QFETCH(int, outcome);
    QFETCH(QString, code);
    Sample s;
    const OvraUser user = s.app.startSignedIn();
    // The photo is put on the server after sign-in, so the account is refreshed to let the
    // controller learn of it before the save.
    s.backend().photos.insert(user.id, {QByteArray("old"), QStringLiteral("s1")});
    stand_in::await(s.app.controller->session().refreshAccount());
    // An empty failure means that no step is scripted. For the garbage row a leftover step would
    // never be taken.
    if (!failure.isEmpty())
        s.backend().next(QStringLiteral("saveProfilePhoto")).fail(failure, 0);
    const ProfilePhotoResult result = stand_in::await(s.photo().save(bytes));
    QCOMPARE(int(result.outcome), outcome);
    QCOMPARE(result.code.value_or(QString()), code);
    QVERIFY(!s.photo().busy());
    // In every row the photo on the server stays as it was, and busy is cleared even though the
    // save didn't succeed.
    QCOMPARE(s.backend().photos.value(user.id).bytes, QByteArray("old"));
    if (outcome == int(ProfilePhotoOutcome::unreadable))
        QCOMPARE(s.backend().count(QStringLiteral("saveProfilePhoto")), 0);
}

void ProfilePhotoControllerTest::secondSaveWhileBusyAnswersBusy()
{
    Sample s;
    s.app.startSignedIn();
    FakeGate gate;
    // A separate controller with its own conversion function, which stops at the gate. This holds
    // the save before the upload, so busy must already cover the conversion.
    ProfilePhotoController controller(*s.app.controller,
                                      [&gate](QByteArray bytes) -> QCoro::Task<std::optional<QByteArray>> {
                                          // The inner lambda captures nothing and takes the gate
                                          // and the bytes as parameters, which are copied into the
                                          // coroutine frame. Captures would live in the lambda
                                          // object and could be gone when the coroutine resumes.
                                          return
                                              [](FakeGate *gate,
                                                 QByteArray bytes) -> QCoro::Task<std::optional<QByteArray>> {
                                                  co_await waitFor(gate);
                                                  co_return normalizeProfilePhoto(bytes);
                                              }(&gate, std::move(bytes));
                                      });
    s.settle();
    Run<ProfilePhotoResult> first;
    // Starts the save and writes its result into first once it finishes, so the test can go on
    // while the save is held.
    auto running = follow(controller.save(png(Qt::red)), &first);
    QVERIFY(controller.busy());
    // Requests made during a save are answered at once and not queued. The later count of 1 upload
    // shows that the green image was never sent.
    QCOMPARE(stand_in::await(controller.save(png(Qt::green))).outcome, ProfilePhotoOutcome::busy);
    QCOMPARE(stand_in::await(controller.remove()).outcome, ProfilePhotoOutcome::busy);
    gate.open();
    stand_in::await(std::move(running));
    QCOMPARE(first.value->outcome, ProfilePhotoOutcome::saved);
    QCOMPARE(s.backend().count(QStringLiteral("saveProfilePhoto")), 1);
    QVERIFY(!controller.busy());
}

void ProfilePhotoControllerTest::saveOvertakenByAnotherUser_data()
{
    QTest::addColumn<bool>("uploadFails");
    QTest::newRow("upload succeeds late") << false;
    QTest::newRow("upload fails late") << true;
}

void ProfilePhotoControllerTest::saveOvertakenByAnotherUser()
{
    QFETCH(bool, uploadFails);
    Sample s;
    const OvraUser anna = s.app.startSignedIn(QStringLiteral("anna@example.org"));
    s.settle();
    FakeGate gate;
    // The upload itself is held here, after the conversion, so it belongs to Anna when it starts
    // and ends after she has left.
    FakeStep &upload = s.backend().next(QStringLiteral("saveProfilePhoto")).waitFor(gate);
    // The late 401 concerns Anna's session. Both rows expect the same outcome, so it must not
    // surface as a failure under Ben.
    if (uploadFails)
        upload.fail(QStringLiteral("unauthorized"), 401);
    else
        upload.succeed();
    Run<ProfilePhotoResult> saving;
    auto running = follow(s.photo().save(png(Qt::red)), &saving);
    // The upload is reached only after the asynchronous conversion, so the test polls until it
    // waits at the gate. Signing out earlier would test a different moment.
    QTRY_COMPARE(gate.waiting(), 1);

    stand_in::await(s.app.controller->signOut());
    s.app.signInWithCode(QStringLiteral("ben@example.org"));
    s.settle();
    // Ben is attached at this point, so the empty photo checked below isn't just the signed-out
    // state.
    QVERIFY(s.photo().hasUser());
    gate.open();
    stand_in::await(std::move(running));

    // Neither shown nor cached for Ben, and no message about Anna's photo.
    QCOMPARE(saving.value->outcome, ProfilePhotoOutcome::busy);
    QCOMPARE(s.photo().photo(), std::nullopt);
    // No entry under any user's id: a late success must not write the cache again after the
    // sign-out cleared it.
    QVERIFY(s.preferences().keysWithPrefix(QStringLiteral("profile_photo_")).isEmpty());
    QCOMPARE(s.cached(anna.id), std::nullopt);
    QVERIFY(!s.photo().busy());
}

void ProfilePhotoControllerTest::removeDeletesPhotoAndCache()
{
    Sample s;
    const OvraUser user = s.app.backend->addUser(QStringLiteral("ada@example.org"));
    s.backend().photos.insert(user.id, {QByteArray("server-jpeg"), QStringLiteral("s1")});
    s.photo();
    s.app.holdRestorableSession(user.id);
    stand_in::await(s.app.controller->initialize());
    s.settle();
    QVERIFY(s.cached(user.id));

    // The step covers one call. The first removal fails and the second falls through to the fake's
    // own behaviour, which deletes the photo.
    s.backend().next(QStringLiteral("deleteProfilePhoto")).fail(QStringLiteral("connection_error"), 0);
    QCOMPARE(stand_in::await(s.photo().remove()),
             (ProfilePhotoResult{ProfilePhotoOutcome::failed, QStringLiteral("connection_error")}));
    QVERIFY(s.photo().photo()); // kept when the server kept it

    // A failed removal must also have cleared busy, or this second try would be answered with
    // busy.
    QCOMPARE(stand_in::await(s.photo().remove()).outcome, ProfilePhotoOutcome::removed);
    QCOMPARE(s.photo().photo(), std::nullopt);
    QVERIFY(!s.backend().photos.contains(user.id));
    QCOMPARE(s.cached(user.id), std::nullopt);
    QVERIFY(!s.photo().busy());
}

void ProfilePhotoControllerTest::disposeStopsEverything()
{
    Sample s;
    const OvraUser user = s.app.backend->addUser(QStringLiteral("ada@example.org"));
    s.backend().photos.insert(user.id, {QByteArray("server-jpeg"), QStringLiteral("s1")});
    FakeGate gate;
    // Holds the download at the gate, so that the controller is disposed while it is still under
    // way.
    s.backend().next(QStringLiteral("loadProfilePhoto")).waitFor(gate);
    s.photo();
    s.app.holdRestorableSession(user.id);
    stand_in::await(s.app.controller->initialize());
    QTRY_COMPARE(gate.waiting(), 1);
    // Created once the download is waiting and before the disposal, so a signal from dispose()
    // itself would be counted too.
    QSignalSpy changes(&s.photo(), &ProfilePhotoController::changed);
    s.app.controller->dispose();
    QVERIFY(s.photo().isDisposed());
    // The download finishes only now. Its result has to be dropped: no signal is sent and no photo
    // is set on the disposed controller.
    gate.open();
    s.settle();
    QCOMPARE(changes.count(), 0);
    QCOMPARE(s.photo().photo(), std::nullopt);
}

QTEST_GUILESS_MAIN(ProfilePhotoControllerTest)
#include "tst_profile_photo_controller.moc"
