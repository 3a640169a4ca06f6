/*
 * Checks which consents an account counts as lacking, when the terms can be accepted at all, and
 * what recordConsents sends to the backend. The first two parts compare plain return values. The
 * rest build a controller over a fake backend, call recordConsents and read the backend's call log
 * back. Each test has its own fixture, so no call carries over into another test.
 */
#include "app/app_controller_fixture.h"
#include "ui/auth/consent_records.h"

using stand_in::await;

namespace {

const QString email = QStringLiteral("ada@example.org");
const QString terms = QStringLiteral("customer-2026-11-27.1");

// An entry has the form kind|language|version, such as "health|ar|e1-2026-11-26", so comparing one
// list checks kind, language, version and order together.
QStringList recordArguments(const FakeBackend &backend)
{
    QStringList out;
    for (const FakeCall &call : backend.callsOf(QStringLiteral("recordConsent")))
        out << call.argument;
    return out;
}

} // namespace

// Which consents an account still lacks, and recording only those.
class ConsentRecordsTest : public QObject
{
    Q_OBJECT

private slots:
    void missingKinds_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("hasTerms");
        QTest::addColumn<bool>("hasHealth");
        QTest::addColumn<QStringList>("missing");
        QTest::newRow("nobody") << false << false << false << QStringList();
        QTest::newRow("new account") << true << false << false << QStringList{"terms", "health"};
        QTest::newRow("terms only given") << true << true << false << QStringList{"health"};
        QTest::newRow("health only given") << true << false << true << QStringList{"terms"};
        QTest::newRow("both given") << true << true << true << QStringList();
    }
    void missingKinds()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, hasTerms);
        QFETCH(bool, hasHealth);
        QFETCH(QStringList, missing);
        // Stays empty in the "nobody" row. That row expects an empty list, while an account
        // without versions expects both kinds.
        std::optional<OvraUser> user;
        if (signedIn) {
            user = OvraUser{QStringLiteral("u"), email};
            if (hasTerms)
                user->termsVersion = terms;
            if (hasHealth)
                user->healthConsentVersion = currentHealthConsentVersion;
        }
        // The comparison includes the order: terms come before health, and recordConsents is later
        // given this same list.
        QCOMPARE(missingConsentKinds(user), missing);
    }

    void termsNeedAWellFormedVersion()
    {
        QVERIFY(!canAcceptTerms(*ControllerFixture().controller));
        // A date and a trailing number are not enough: the "pilot-" version is refused, while
        // "customer-2026-11-27.1" is accepted below.
        QVERIFY(!canAcceptTerms(*ControllerFixture(BackendKind::code, QStringLiteral("de_DE"),
                                                   QStringLiteral("pilot-2026-11-19.3"))
                                     .controller));
        QVERIFY(
            canAcceptTerms(*ControllerFixture(BackendKind::code, QStringLiteral("de_DE"), terms).controller));
    }

    void recordsInOrderWithTheControllersVersions()
    {
        // The version differs from the shared terms constant and the controller's locale from the
        // "ar" passed below, so the recorded strings show where each part came from.
        ControllerFixture f(BackendKind::code, QStringLiteral("de_DE"),
                            QStringLiteral("customer-2027-01-05.2"));
        f.signInWithCode(email);
        // The awaited result is the number of consents recorded, here one for terms and one for
        // health.
        QCOMPARE(await(recordConsents(*f.controller, QStringLiteral("ar"),
                                      missingConsentKinds(f.controller->session().user()))),
                 2);
        QCOMPARE(recordArguments(*f.backend),
                 (QStringList{"terms|ar|customer-2027-01-05.2", "health|ar|e1-2026-11-26"}));
        for (const FakeCall &call : f.backend->callsOf(QStringLiteral("recordConsent")))
            QCOMPARE(call.session, f.controller->session().sessionId());
    }

    void aFailedRecordSkipsTheRest()
    {
        ControllerFixture f(BackendKind::code, QStringLiteral("de_DE"), terms);
        f.signInWithCode(email);
        // Meets the first record, the terms.
        f.backend->next(QStringLiteral("recordConsent")).fail(QStringLiteral("connection_error"), 0);
        QCOMPARE(failureOf([&] {
                     await(recordConsents(*f.controller, QStringLiteral("de"),
                                          {QStringLiteral("terms"), QStringLiteral("health")}));
                 }),
                 QStringLiteral("connection_error/0"));
        // Two kinds were passed, but the count stays at one: the health consent is not tried after
        // the terms failed.
        QCOMPARE(f.backend->count(QStringLiteral("recordConsent")), 1);
    }

    void nothingOnThePasswordBackend()
    {
        ControllerFixture f(BackendKind::rest, QStringLiteral("de_DE"), terms);
        // Nothing recorded is a result of 0 here and not an exception.
        QCOMPARE(await(recordConsents(*f.controller, QStringLiteral("de"), {QStringLiteral("terms")})), 0);
    }
};

QTEST_GUILESS_MAIN(ConsentRecordsTest)
#include "tst_consent_records.moc"
