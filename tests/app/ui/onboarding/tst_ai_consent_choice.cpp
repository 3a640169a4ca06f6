/*
 * Keeps the answer to the AI agreement as one preferences entry and turns it into a consent record
 * once an account is there. The entry is version, language and epoch milliseconds joined by "|":
 * rememberAiConsentChoice writes it, usableAiConsentChoice judges it against a given time, and
 * applyAiConsentChoice uses it up after a sign-in. Tests that need a controller build a new
 * ControllerFixture, so its clock, preferences and backend can be moved or made to fail without
 * touching other tests. The order within a test matters: the entry is stored first or after
 * sign-in, and applying comes last.
 */
#include "app/app_controller_fixture.h"
#include "ui/consent/ai_consent_choice.h"

using namespace std::chrono_literals;
using stand_in::await;

namespace {

// Used both to sign in and to look up the fake account, so both reach the same account.
const QString email = QStringLiteral("ada@example.org");

// Epoch milliseconds are the unit of the entry's last part.
qint64 msAt(const QDateTime &time)
{
    return time.toMSecsSinceEpoch();
}

} // namespace

// The AI agreement of onboarding, kept on the device for a day and recorded after a sign-in.
class AiConsentChoiceTest : public QObject
{
    Q_OBJECT

private slots:
    void remembersVersionLanguageAndTime()
    {
        ControllerFixture f;
        QVERIFY(rememberAiConsentChoice(f.preferences, f.clock, QStringLiteral("ar")));
        // The key and the whole text are spelled out, so a change of key, version or part order
        // fails here instead of passing along with the constant.
        QCOMPARE(f.preferences.string(QStringLiteral("ai_consent_choice")).value(),
                 QStringLiteral("e2-2026-11-25|ar|%1").arg(msAt(f.clock.now())));
        QVERIFY(clearAiConsentChoice(f.preferences));
        QVERIFY(!f.preferences.value(QStringLiteral("ai_consent_choice")));

        // A failed write comes back as false, not as an exception.
        f.preferences.failWrites = true;
        QVERIFY(!rememberAiConsentChoice(f.preferences, f.clock, QStringLiteral("de")));
    }

    void usableEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<QString>("language"); // empty: not usable
        // 24 * 60 * 60 * 1000 milliseconds.
        const qint64 day = 86'400'000;
        QTest::newRow("just made") << "e2-2026-11-25|de|%1" << qint64(0) << "de";
        // The limit is inclusive: with now at 1'800'000'000'000 the entry says 1'799'913'600'000
        // and still counts, while one millisecond older, in the next row, does not.
        QTest::newRow("exactly a day old") << "e2-2026-11-25|fa|%1" << day << "fa";
        QTest::newRow("a day and a millisecond") << "e2-2026-11-25|de|%1" << day + 1 << "";
        // An age of -1 puts the time one millisecond after now; without a lower bound such an
        // entry would outlive its day.
        QTest::newRow("from the future") << "e2-2026-11-25|de|%1" << qint64(-1) << "";
        QTest::newRow("older version") << "e1-2026-10-01|de|%1" << qint64(1000) << "";
        QTest::newRow("two parts") << "e2-2026-11-25|%1" << qint64(1000) << "";
        QTest::newRow("four parts") << "e2-2026-11-25|de|x|%1" << qint64(1000) << "";
        QTest::newRow("empty language") << "e2-2026-11-25||%1" << qint64(1000) << "";
        QTest::newRow("time not a number") << "e2-2026-11-25|de|%1x" << qint64(1000) << "";
        // Has no %1, so usableEntries takes the text as it stands and the age plays no part.
        QTest::newRow("sixteen digits") << "e2-2026-11-25|de|1000000000000000" << qint64(0) << "";
        // The digits must end the text; a pattern closed with a plain "$" would let this line feed
        // through.
        QTest::newRow("final line feed") << "e2-2026-11-25|de|%1\n" << qint64(1000) << "";
    }
    void usableEntries()
    {
        QFETCH(QString, entry);
        QFETCH(qint64, ageMs);
        QFETCH(QString, language);
        // The current time is an argument of the check, so a fixed number does and no clock is
        // needed.
        const qint64 now = 1'800'000'000'000;
        // arg() is called only where there is a marker, because Qt warns when it finds none to
        // fill.
        const QString text = entry.contains(QLatin1String("%1")) ? entry.arg(now - ageMs) : entry;
        // No value becomes an empty string, which is how the table writes "not usable".
        QCOMPARE(usableAiConsentChoice(text, now).value_or(QString()), language);
    }

    // An agreement at 10:00 and a sign-in the next day, a minute before or after 10:00.
    void appliedWithinTheDayOnly_data()
    {
        QTest::addColumn<int>("minutesLater");
        QTest::addColumn<int>("answer");
        // 1439 minutes, one short of the day; the next row is 1440, which is exactly 86'400'000
        // milliseconds and still applies.
        QTest::newRow("09:59 the next day") << 23 * 60 + 59 << 1;
        QTest::newRow("10:00 the next day") << 24 * 60 << 1;
        QTest::newRow("10:01 the next day") << 24 * 60 + 1 << 0;
    }
    void appliedWithinTheDayOnly()
    {
        QFETCH(int, minutesLater);
        QFETCH(int, answer);
        ControllerFixture f;
        f.clock.advance(1h); // 10:00
        QVERIFY(rememberAiConsentChoice(f.preferences, f.clock, QStringLiteral("fa")));
        // The time passes before the sign-in, so the entry's age when applied is minutesLater.
        f.clock.advance(std::chrono::minutes(minutesLater));
        f.signInWithCode(email);
        // Counted after the sign-in, so that reads made by signing in are not taken for reads made
        // by applying.
        const int readsBefore = f.backend->count(QStringLiteral("readAccount"));

        QCOMPARE(await(applyAiConsentChoice(*f.controller)), answer);

        // The entry goes in both cases, whether it was recorded or had expired.
        QVERIFY(!f.preferences.value(QStringLiteral("ai_consent_choice")));
        const QList<FakeCall> records = f.backend->callsOf(QStringLiteral("recordConsent"));
        if (answer == 1) {
            QCOMPARE(records.size(), 1);
            // Language and version come from the stored entry, so the record names the text that
            // was agreed to.
            QCOMPARE(records[0].argument, QStringLiteral("ai|fa|e2-2026-11-25"));
            QCOMPARE(records[0].session, f.controller->session().sessionId());
            // One further read brings the new consent into the session's user, which the next
            // check relies on.
            QCOMPARE(f.backend->count(QStringLiteral("readAccount")), readsBefore + 1);
            QCOMPARE(f.controller->session().user()->aiConsentVersion, QStringLiteral("e2-2026-11-25"));
        } else {
            QVERIFY(records.isEmpty());
            QCOMPARE(f.backend->count(QStringLiteral("readAccount")), readsBefore);
        }
    }

    void entryDroppedWithoutRecord_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("hasAiConsent");
        // The marker picks the time: %1 becomes a minute after now, %2 a minute before it. A row
        // with %2 is therefore fresh and must be refused for another reason.
        QTest::newRow("time in the future") << "e2-2026-11-25|de|%1" << false;
        QTest::newRow("older version") << "e0-2026-01-01|de|%2" << false;
        QTest::newRow("sixteen digits") << "e2-2026-11-25|de|1765357200000000" << false;
        QTest::newRow("two parts") << "e2-2026-11-25|de" << false;
        QTest::newRow("account already agreed") << "e2-2026-11-25|de|%2" << true;
    }
    void entryDroppedWithoutRecord()
    {
        QFETCH(QString, entry);
        QFETCH(bool, hasAiConsent);
        ControllerFixture f;
        f.signInWithCode(email);
        if (hasAiConsent) {
            // This changes the backend only; the session's user learns of it through the refresh.
            f.backend->accountByEmail(email)->user.aiConsentVersion = currentAiConsentVersion;
            QVERIFY(await(f.controller->session().refreshAccount()));
        }
        const qint64 now = msAt(f.clock.now());
        QString text = entry;
        if (text.contains(QLatin1String("%1")))
            text = text.arg(now + 60'000);
        else if (text.contains(QLatin1String("%2")))
            text.replace(QLatin1String("%2"), QString::number(now - 60'000));
        // Written past rememberAiConsentChoice, which could not produce old versions or malformed
        // texts.
        f.preferences.values.insert(aiConsentChoiceKey, text);

        QCOMPARE(await(applyAiConsentChoice(*f.controller)), 0);
        QVERIFY(!f.preferences.value(aiConsentChoiceKey));
        QCOMPARE(f.backend->count(QStringLiteral("recordConsent")), 0);
    }

    // One entry goes through both situations: without a user it must wait for a later sign-in, in
    // the sample workspace it must go. Neither sends a record.
    void keptWithoutUserAndDroppedInTheSampleWorkspace()
    {
        ControllerFixture f;
        QVERIFY(rememberAiConsentChoice(f.preferences, f.clock, QStringLiteral("de")));
        QCOMPARE(await(applyAiConsentChoice(*f.controller)), 0);
        QVERIFY(f.preferences.value(aiConsentChoiceKey)); // nobody signed in: kept

        f.controller->enterDemo();
        QCOMPARE(await(applyAiConsentChoice(*f.controller)), 0);
        QVERIFY(!f.preferences.value(aiConsentChoiceKey));
        QCOMPARE(f.backend->count(QStringLiteral("recordConsent")), 0);
    }

    void keptOnThePasswordBackend()
    {
        ControllerFixture f(BackendKind::rest);
        f.backend->addUser(email, QStringLiteral("correct horse battery"));
        await(f.controller->authenticate(email, QStringLiteral("correct horse battery"), false));
        // Makes sure somebody is signed in, so that the 0 below comes from the kind of backend and
        // not from a missing user.
        QVERIFY(f.controller->session().user());
        QVERIFY(rememberAiConsentChoice(f.preferences, f.clock, QStringLiteral("de")));
        QCOMPARE(await(applyAiConsentChoice(*f.controller)), 0);
        QVERIFY(f.preferences.value(aiConsentChoiceKey));
    }

    // A failed read must not be taken for a missing or unusable entry, or a valid agreement would
    // be lost.
    void unreadablePreferencesChangeNothing()
    {
        ControllerFixture f;
        f.signInWithCode(email);
        QVERIFY(rememberAiConsentChoice(f.preferences, f.clock, QStringLiteral("de")));
        f.preferences.failReads = true;
        QCOMPARE(await(applyAiConsentChoice(*f.controller)), 0);
        // Reads must work again first, as the check below reads the same preferences.
        f.preferences.failReads = false;
        QVERIFY(f.preferences.value(aiConsentChoiceKey));
        QCOMPARE(f.backend->count(QStringLiteral("recordConsent")), 0);
    }

    void failedRecordIsSilentAndDropsTheEntry()
    {
        ControllerFixture f;
        f.signInWithCode(email);
        QVERIFY(rememberAiConsentChoice(f.preferences, f.clock, QStringLiteral("de")));
        f.backend->next(QStringLiteral("recordConsent")).fail(QStringLiteral("connection_error"), 0);
        // 1 although the backend refused: the result tells that an entry was put forward, not that
        // the record arrived.
        QCOMPARE(await(applyAiConsentChoice(*f.controller)), 1);
        // The entry is gone after the one attempt, so it cannot be sent again later.
        QVERIFY(!f.preferences.value(aiConsentChoiceKey));
        QVERIFY(!f.controller->session().user()->aiConsentVersion);
    }

    void sampleWorkspaceDropsTheChoice()
    {
        ControllerFixture f;
        QVERIFY(rememberAiConsentChoice(f.preferences, f.clock, QStringLiteral("de")));
        // The removal fails on the first call, which must still enter the sample; the second call,
        // already inside it, then removes the entry.
        f.preferences.failRemoves = true;
        enterDemoWithoutAiChoice(*f.controller); // a failed removal does not stop it
        QVERIFY(f.controller->session().isDemo());
        f.preferences.failRemoves = false;
        enterDemoWithoutAiChoice(*f.controller);
        QVERIFY(!f.preferences.value(aiConsentChoiceKey));
    }
};

// Runs with a QCoreApplication only, so no test here may create a widget.
QTEST_GUILESS_MAIN(AiConsentChoiceTest)
#include "tst_ai_consent_choice.moc"
