/*
 * Walks the sign-in screen through its three steps (address, consents, code) by clicking and
 * typing into widgets found by object name, then checks the shown texts, the session and the calls
 * counted by a fake backend. Each test builds its own fixture, so no account,
 * clipboard-independent preference or queued answer carries over in it. Backend answers, failures
 * and gates are queued before the click that triggers the call, and results that arrive later are
 * polled with the QTRY macros. One test leaves the screen out and runs the sign-in task directly,
 * so that it can destroy the controller midway.
 */
#include "screen_fixture.h"

#include "ui/auth/auth_screen.h"
#include "ui/auth/auth_stepper.h"
#include "ui/auth/sign_in_actions.h"
#include "ui/auth/consent_gate_rule.h"
#include "ui/consent/ai_consent_choice.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollArea>
#include <QScrollBar>

using stand_in::await;

namespace {

// The address in its trimmed form. toConsents types it with spaces around it by default, so a
// comparison with this value also checks the trimming.
const QString address = QStringLiteral("ada@example.org");

} // namespace

// The sign-in screen over the fake code backend: the steps, their checks and errors, and what
// a sign-in records.
class AuthScreenTest : public QObject
{
    Q_OBJECT

    using Fixture = ScreenFixture<AuthScreen>;

    // Opens the screen and walks to the consent step.
    static void toConsents(Fixture &s, const QString &email = QStringLiteral("  ada@example.org "))
    {
        // Opens the screen itself, so a test that uses this helper or toCode sets up its accounts,
        // preferences and queued answers beforehand.
        s.open(*s.f.controller);
        s.type(QStringLiteral("auth-email"), email);
        s.click(QStringLiteral("auth-submit"));
    }

    // Clicks toggle the boxes, so this relies on both starting unticked. The wait at the end is
    // needed because the code step appears only once the code request has been answered; a test
    // that queues a failure for that request has to stop at toConsents and go on by hand.
    static void toCode(Fixture &s)
    {
        toConsents(s);
        s.find<QCheckBox>(QStringLiteral("auth-terms"))->click();
        s.find<QCheckBox>(QStringLiteral("health-consent"))->click();
        s.click(QStringLiteral("auth-submit"));
        QTRY_VERIFY(s.shows(QStringLiteral("auth-code")));
    }

private slots:
    // The address has an @ but no dot after it. It is refused on the screen itself: the step
    // stays, the message shows, and the count of zero proves that no request went out.
    void invalidAddressStaysOnTheFirstStep()
    {
        Fixture s;
        s.open(*s.f.controller);
        QCOMPARE(s.find<QLabel>(QStringLiteral("auth-step"))->text(), texts().authStepCounter(1, 3));
        QCOMPARE(s.find<QAbstractButton>(QStringLiteral("auth-submit"))->text(), texts().continueAction());
        s.type(QStringLiteral("auth-email"), QStringLiteral("ada@example"));
        s.click(QStringLiteral("auth-submit"));
        QVERIFY(s.showsText(texts().invalidEmail()));
        QVERIFY(s.shows(QStringLiteral("auth-email")));
        QCOMPARE(s.f.backend->count(QStringLiteral("requestSignInCode")), 0);
    }

    // A code may be requested only after both consents, so the request count is checked on
    // entering the step and again after two refused submits, one with nothing ticked and one with
    // the terms alone.
    void consentsComeBeforeTheCode()
    {
        Fixture s;
        toConsents(s);
        QVERIFY(s.shows(QStringLiteral("auth-terms")));
        QCOMPARE(s.find<QLabel>(QStringLiteral("auth-step"))->text(), texts().authStepCounter(2, 3));
        QCOMPARE(s.f.backend->count(QStringLiteral("requestSignInCode")), 0);

        // Nothing ticked: the terms are pointed out first, and the view scrolls to them.
        s.window->resize(500, 320);
        // Lets the new size reach the layout, since the scroll range read below depends on it.
        QApplication::processEvents();
        // The stepper can hold a scroll area for more than one step; the visible one belongs to
        // the step on show.
        QScrollArea *scroll = nullptr;
        for (QScrollArea *area :
             s.find<AuthStepper>(QStringLiteral("auth-stepper"))->findChildren<QScrollArea *>())
            if (area->isVisible())
                scroll = area;
        QVERIFY(scroll);
        // Starts from the far end, so that the terms row coming into view is the work of the
        // submit and not of the starting position.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        s.click(QStringLiteral("auth-submit"));
        QCOMPARE(s.find<QLabel>(QStringLiteral("auth-consent-missing"))->text(),
                 texts().authConsentMissingTerms());
        QVERIFY(s.shows(QStringLiteral("auth-consent-missing")));
        QWidget *termsRow = s.find(QStringLiteral("auth-terms"))->parentWidget();
        // Polled, as the view need not have moved when the click returns. Only the top left corner
        // of the row has to be inside the viewport, so a row taller than the small window still
        // passes.
        QTRY_VERIFY(scroll->viewport()->rect().contains(termsRow->mapTo(scroll->viewport(), QPoint(0, 0))));

        s.find<QCheckBox>(QStringLiteral("auth-terms"))->click();
        // Ticking the box takes the message away at once, without another submit.
        QVERIFY(!s.shows(QStringLiteral("auth-consent-missing")));

        // Terms ticked, health data not.
        scroll->verticalScrollBar()->setValue(0);
        s.click(QStringLiteral("auth-submit"));
        QCOMPARE(s.find<QLabel>(QStringLiteral("auth-consent-missing"))->text(),
                 texts().authConsentMissingHealth());
        QWidget *healthRow = s.find(QStringLiteral("health-consent"))->parentWidget();
        // Weaker than the check for the terms: any overlap with the viewport is enough, so the row
        // may be partly cut off.
        QTRY_VERIFY(scroll->viewport()->rect().intersects(
            QRect(healthRow->mapTo(scroll->viewport(), QPoint(0, 0)), healthRow->size())));
        QCOMPARE(s.f.backend->count(QStringLiteral("requestSignInCode")), 0);
    }

    void bothTicksRequestTheCode()
    {
        Fixture s;
        toCode(s);
        const QList<FakeCall> requests = s.f.backend->callsOf(QStringLiteral("requestSignInCode"));
        QCOMPARE(requests.size(), 1);
        // The address was typed with spaces around it and reaches the backend without them.
        QCOMPARE(requests[0].argument, address);
        QCOMPARE(s.find<QLabel>(QStringLiteral("auth-step"))->text(), texts().authStepCounter(3, 3));
        QVERIFY(s.showsText(texts().authCodeBodyFlexible()));
        QVERIFY(s.showsText(address));
        QVERIFY(s.find<QLineEdit>(QStringLiteral("auth-code"))->text().isEmpty());

        // Resending is a second request with the step left as it is, so the count goes from 1 to 2
        // and the code field stays on show.
        s.click(QStringLiteral("auth-resend-code"));
        QTRY_VERIFY(s.showsText(texts().authCodeResent()));
        QCOMPARE(s.f.backend->count(QStringLiteral("requestSignInCode")), 2);
        QVERIFY(s.shows(QStringLiteral("auth-code")));
    }

    void backKeepsTheTicksAndTheAddress()
    {
        Fixture s;
        toCode(s);
        // A partial code, typed so that the empty field after going forward again shows that the
        // old digits were cleared.
        s.type(QStringLiteral("auth-code"), QStringLiteral("1234"));
        s.click(QStringLiteral("auth-back"));
        QVERIFY(s.shows(QStringLiteral("auth-terms")));
        QVERIFY(s.find<QCheckBox>(QStringLiteral("auth-terms"))->isChecked());
        QVERIFY(s.find<QCheckBox>(QStringLiteral("health-consent"))->isChecked());
        s.click(QStringLiteral("auth-back"));
        // Trimmed before comparing, because the field may still hold the spaces that were typed.
        QCOMPARE(s.find<QLineEdit>(QStringLiteral("auth-email"))->text().trimmed(), address);

        // Forward again: a new request, and the code field is empty.
        s.click(QStringLiteral("auth-submit"));
        // The first submit leaves the address step and this one leaves the consent step. No box is
        // clicked in between, so the request goes out only if the ticks were kept.
        s.click(QStringLiteral("auth-submit"));
        QTRY_VERIFY(s.shows(QStringLiteral("auth-code")));
        QVERIFY(s.find<QLineEdit>(QStringLiteral("auth-code"))->text().isEmpty());

        // Leads from the code step straight to the address, past the consents, where the back
        // button would stop first.
        s.click(QStringLiteral("auth-change-email"));
        QVERIFY(s.shows(QStringLiteral("auth-email")));
    }

    void failedRequestStaysOnTheConsentStep()
    {
        Fixture s;
        toConsents(s);
        s.find<QCheckBox>(QStringLiteral("auth-terms"))->click();
        s.find<QCheckBox>(QStringLiteral("health-consent"))->click();
        // Queued before the submit that sends the request. The failure has to leave the ticks'
        // step on show and the button enabled, so that the person can try again.
        s.f.backend->next(QStringLiteral("requestSignInCode")).fail(QStringLiteral("connection_error"), 0);
        s.click(QStringLiteral("auth-submit"));
        QTRY_VERIFY(s.showsText(errorMessage(texts(), QStringLiteral("connection_error"))));
        QVERIFY(s.shows(QStringLiteral("auth-terms")));
        QVERIFY(s.find<QAbstractButton>(QStringLiteral("auth-submit"))->isEnabled());
    }

    void wrongCodeKeepsTheCode()
    {
        Fixture s;
        // The address has an account here, so the refusal is about the code and not about an
        // unknown person.
        s.f.backend->addUser(address);
        toCode(s);
        s.type(QStringLiteral("auth-code"), QStringLiteral("654321"));
        s.click(QStringLiteral("auth-submit"));
        QTRY_VERIFY(s.showsText(texts().authInvalidCode()));
        // The refused digits stay in the field, where a single wrong one can be corrected without
        // typing all of them again.
        QCOMPARE(s.find<QLineEdit>(QStringLiteral("auth-code"))->text(), QStringLiteral("654321"));
        QVERIFY(!s.f.controller->session().user());
    }

    // The error is about the code sent before: another code, pasted or typed, takes it away at
    // once, before the person presses the button (a six-digit code does not sign in by itself).
    void anotherCodeTakesTheErrorAway_data()
    {
        QTest::addColumn<bool>("pasted");
        QTest::newRow("pasted") << true;
        QTest::newRow("typed") << false;
    }
    void anotherCodeTakesTheErrorAway()
    {
        QFETCH(bool, pasted);
        Fixture s;
        s.f.backend->addUser(address);
        // Fixes the accepted code, so that 654321 is refused and 123456 signs in at the end.
        s.f.backend->accountByEmail(address)->code = QStringLiteral("123456");
        toCode(s);
        s.type(QStringLiteral("auth-code"), QStringLiteral("654321"));
        s.click(QStringLiteral("auth-submit"));
        QTRY_VERIFY(s.showsText(texts().authInvalidCode()));
        if (pasted) {
            QGuiApplication::clipboard()->setText(QStringLiteral("123456"));
            s.click(QStringLiteral("auth-code-paste"));
        } else {
            // The new digits have to replace the old ones: the comparison below expects exactly
            // 123456.
            s.type(QStringLiteral("auth-code"), QStringLiteral("123456"));
        }
        QCOMPARE(s.find<QLineEdit>(QStringLiteral("auth-code"))->text(), QStringLiteral("123456"));
        QVERIFY(!s.showsText(texts().authInvalidCode()));
        // Still the one call made for 654321. The second code has cleared the error without being
        // sent, and goes out only with the click below.
        QCOMPARE(s.f.backend->count(QStringLiteral("verifySignInCode")), 1);
        s.click(QStringLiteral("auth-submit"));
        QTRY_VERIFY(s.f.controller->session().user());
    }

    // Five digits are too few to be a code, so the format message shows without a call to the
    // backend. Codes of six, eight and ten digits are accepted in the other tests.
    void codeFormatIsCheckedFirst()
    {
        Fixture s;
        toCode(s);
        s.type(QStringLiteral("auth-code"), QStringLiteral("12345"));
        s.click(QStringLiteral("auth-submit"));
        QVERIFY(s.showsText(texts().authCodeFormatFlexible()));
        QCOMPARE(s.f.backend->count(QStringLiteral("verifySignInCode")), 0);
    }

    // Follows a first sign-in from the code to the last consent record. The saving flag has to
    // rise with the submit, stay up through the code check and all the records, and fall once.
    void newAccountGetsItsConsentsWhileSaving()
    {
        Fixture s;
        QList<bool> saving;
        QList<int> recordsWhenSavingEnded;
        AccountSession &session = s.f.controller->session();
        // Connected before the sign-in starts, or the first change would be missed. The window is
        // the context object, so the connection ends with it.
        QObject::connect(&session, &AccountSession::consentSavingChanged, s.window.get(),
                         [&] {
                             const bool value = session.savingConsents();
                             saving << value;
                             // Notes how many records exist at the moment the flag falls. The
                             // expected 3 shows that it waits for terms, health and AI; a flag
                             // dropped after the first record would note 1.
                             if (!value)
                                 recordsWhenSavingEnded
                                     << s.f.backend->count(QStringLiteral("recordConsent"));
                         });
        // The sign-in waits, so the flag can be seen up while it runs.
        FakeGate gate;
        s.f.backend->next(QStringLiteral("verifySignInCode")).waitFor(gate);
        // Remembered before there is an account. The choice becomes the third record and keeps its
        // own language, fa, whatever language the screen runs in.
        QVERIFY(rememberAiConsentChoice(s.f.preferences, s.f.clock, QStringLiteral("fa")));
        toCode(s);
        s.type(QStringLiteral("auth-code"), QStringLiteral("123456"));
        s.click(QStringLiteral("auth-submit"));
        // Checked without polling: the flag is up and the button disabled as soon as the click
        // returns, while the gate still holds the code check.
        QVERIFY(s.f.controller->session().savingConsents());
        QVERIFY(s.find<QAbstractButton>(QStringLiteral("auth-submit"))->isEnabled() == false);
        gate.open();
        QTRY_VERIFY(!s.f.controller->session().savingConsents());
        QCOMPARE(saving, (QList<bool>{true, false}));
        QCOMPARE(recordsWhenSavingEnded, QList<int>{3});

        QStringList records;
        for (const FakeCall &call : s.f.backend->callsOf(QStringLiteral("recordConsent")))
            records << call.argument;
        const QString locale = screenLanguage();
        // The list fixes the order as well as the content: terms, health, then AI. With the screen
        // in de, the second entry is health|de|e1-2026-11-26, while the third still says fa.
        QCOMPARE(records, (QStringList{QStringLiteral("terms|%1|%2").arg(locale, testTerms),
                                       QStringLiteral("health|%1|e1-2026-11-26").arg(locale),
                                       QStringLiteral("ai|fa|e2-2026-11-25")}));
        // The user held by the session has to carry both versions after the records, since a user
        // without them would be sent to the consent gate.
        QVERIFY(s.f.controller->session().user()->termsVersion);
        QVERIFY(s.f.controller->session().user()->healthConsentVersion);
        QVERIFY(!needsConsentGate(*s.f.controller));
    }

    // The application state goes while a sign-in waits: for the code's check, for a consent's
    // record or for the account read again after the records. The sign-in ends as work whose
    // owner went, with no failure to show and nothing reported.
    void theApplicationGoneWhileASignInWaitsEndsItQuietly_data()
    {
        QTest::addColumn<bool>("askConsents");
        QTest::addColumn<QString>("operation");
        QTest::newRow("code, without consents") << false << QStringLiteral("verifySignInCode");
        QTest::newRow("code, with consents") << true << QStringLiteral("verifySignInCode");
        QTest::newRow("consent record") << true << QStringLiteral("recordConsent");
        QTest::newRow("account after the records") << true << QStringLiteral("readAccount");
    }
    void theApplicationGoneWhileASignInWaitsEndsItQuietly()
    {
        QFETCH(bool, askConsents);
        QFETCH(QString, operation);
        // The fixture outlives its controller here: the backend has to finish the waiting call,
        // and the list of background errors is read at the end.
        auto f = std::make_unique<ControllerFixture>(BackendKind::code, QStringLiteral("de_DE"), testTerms);
        await(f->controller->initialize());
        await(f->controller->requestSignInCode(address));
        FakeGate gate;
        // Set only after the two awaited steps above, so that no call made by them can take the
        // gate. The next call of the named operation is the one that waits.
        f->backend->next(operation).waitFor(gate);
        AppController *app = f->controller.get();
        Run<void> run;
        // Runs the sign-in while the test goes on, and notes in run how it ended: with a value, a
        // known failure or another error.
        QCoro::Task<void> following =
            follow(guardedSignIn(signInWithConsents(*app, askConsents, QStringLiteral("de"), [app] {
                       return app->signInWithCode(address, QStringLiteral("123456"));
                   })),
                   &run);
        // Makes sure the sign-in has reached the chosen operation. Without this wait the
        // controller could go too early and the row would test a different moment.
        QTRY_COMPARE(gate.waiting(), 1);
        // The controller goes first and the gate opens second, so the call resumes with its owner
        // already gone. The other order would let the sign-in finish normally.
        f->controller.reset();
        gate.open();

        QTRY_VERIFY(run.done);
        QVERIFY2(!run.failure, qPrintable(run.failure ? run.failure->code() : QString()));
        QVERIFY(!run.value);
        // The task is done but has neither a value nor a known failure; its end arrives as the
        // other error, which must not count as reportable.
        QVERIFY(run.otherError);
        QVERIFY(!reportable(run.otherError)); // an owner gone, carrying no error of its own
        QVERIFY(f->backgroundErrors.isEmpty());
    }

    void accountWithConsentsRecordsNothing()
    {
        Fixture s;
        const OvraUser user = s.f.backend->addUser(address);
        // The account already holds the same two versions that a new account gets recorded, so
        // this sign-in has nothing to add for terms or health.
        s.f.backend->account(user.id)->user.termsVersion = testTerms;
        s.f.backend->account(user.id)->user.healthConsentVersion = QStringLiteral("e1-2026-11-26");
        QVERIFY(rememberAiConsentChoice(s.f.preferences, s.f.clock, QStringLiteral("de")));
        toCode(s);
        s.type(QStringLiteral("auth-code"), QStringLiteral("123456"));
        s.click(QStringLiteral("auth-submit"));
        QTRY_VERIFY(s.f.controller->session().user().has_value());
        // The remembered choice is removed once it has been used, so a later sign-in does not
        // record it again. The record itself is checked after this wait.
        QTRY_VERIFY(!s.f.preferences.value(aiConsentChoiceKey));
        QCOMPARE(s.f.backend->callsOf(QStringLiteral("recordConsent")).size(), 1); // the AI one
        QCOMPARE(s.f.backend->callsOf(QStringLiteral("recordConsent"))[0].argument,
                 QStringLiteral("ai|de|e2-2026-11-25"));
    }

    void failedRecordLeavesTheGate()
    {
        Fixture s;
        // Hits the first record, which is the terms. The sign-in itself still succeeds, so the
        // person ends up signed in with consents missing.
        s.f.backend->next(QStringLiteral("recordConsent")).fail(QStringLiteral("connection_error"), 0);
        toCode(s);
        s.type(QStringLiteral("auth-code"), QStringLiteral("123456"));
        s.click(QStringLiteral("auth-submit"));
        QTRY_VERIFY(s.f.controller->session().user().has_value());
        QTRY_VERIFY(!s.f.controller->session().savingConsents());
        // The failure of the terms record ends the series: one call was made, and the saving flag
        // has to fall all the same.
        QCOMPARE(s.f.backend->count(QStringLiteral("recordConsent")), 1); // health skipped
        QVERIFY(needsConsentGate(*s.f.controller));
    }

    void codeCompletesOncePerDistinctCode()
    {
        Fixture s;
        s.f.backend->addUser(address);
        // Eight digits is the length that submits by itself: seven send nothing, and a six-digit
        // code waits for the button.
        s.f.backend->accountByEmail(address)->code = QStringLiteral("12345678");
        // Every sign-in fails, so the screen stays and completions can be counted.
        s.f.backend->next(QStringLiteral("verifySignInCode"))
            .always()
            .fail(QStringLiteral("invalid_verification_code"), 400);
        toCode(s);
        auto *field = s.find<QLineEdit>(QStringLiteral("auth-code"));
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("1234567"));
        // Gives a completion that was put off a chance to run, so that the zero below means none
        // was started.
        QApplication::processEvents();
        QCOMPARE(s.f.backend->count(QStringLiteral("verifySignInCode")), 0);
        // The eighth digit sends the code with no click on the button.
        QTest::keyClick(field, Qt::Key_8);
        QTRY_COMPARE(s.f.backend->count(QStringLiteral("verifySignInCode")), 1);
        // Moving the cursor or focusing again does not complete again.
        QTest::keyClick(field, Qt::Key_Home);
        field->clearFocus();
        field->setFocus();
        QApplication::processEvents();
        QCOMPARE(s.f.backend->count(QStringLiteral("verifySignInCode")), 1);
        // A letter changes nothing; an eleventh digit is dropped.
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, QStringLiteral("x"));
        QCOMPARE(field->text(), QStringLiteral("12345678"));
        // Three digits are typed after 12345678; 9 and 0 fill the field to ten, and the final 1
        // finds no room.
        QTest::keyClicks(field, QStringLiteral("901"));
        QCOMPARE(field->text(), QStringLiteral("1234567890"));
        // Back to the same eight digits: a new completion.
        QTest::keyClick(field, Qt::Key_Backspace);
        // Two steps back, from 1234567890 over 123456789 to 12345678. The text has changed in
        // between, so the same eight digits count as entered anew.
        QTest::keyClick(field, Qt::Key_Backspace);
        QTRY_COMPARE(s.f.backend->count(QStringLiteral("verifySignInCode")), 2);

        // Pasting the code that is already there completes again at once.
        QGuiApplication::clipboard()->setText(QStringLiteral("1234 5678"));
        // The space is taken out, so 1234 5678 gives the code already in the field. Pasting is a
        // deliberate act and sends it even though the text does not change.
        s.click(QStringLiteral("auth-code-paste"));
        QTRY_COMPARE(s.f.backend->count(QStringLiteral("verifySignInCode")), 3);
        // A text with too many digits and no code: the field stays as it was.
        QGuiApplication::clipboard()->setText(QStringLiteral("1234 5678 9012 3456"));
        s.click(QStringLiteral("auth-code-paste"));
        QVERIFY(s.showsText(texts().authPasteCodeEmpty()));
        QCOMPARE(field->text(), QStringLiteral("12345678"));
        // The sixteen digits are not cut down to a code, so nothing is sent and the count stays at
        // 3.
        QCOMPARE(s.f.backend->count(QStringLiteral("verifySignInCode")), 3);
    }

    // A ten-digit code with a space or a dash, pasted into the field or with the paste button,
    // is taken whole and signs in; eleven digits are no code.
    void separatedCodesArePasted_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<bool>("button");
        QTest::addColumn<QString>("code"); // empty: none taken
        QTest::newRow("ten with a space, button") << "12345 67890" << true << "1234567890";
        QTest::newRow("ten with a dash, button") << "12345-67890" << true << "1234567890";
        QTest::newRow("ten with a space, into the field") << "12345 67890" << false << "1234567890";
        QTest::newRow("ten with a dash, into the field") << "123-456-7890" << false << "1234567890";
        QTest::newRow("six with a dash, into the field") << "123-456" << false << "123456";
        QTest::newRow("eleven with a space, button") << "12345 678901" << true << "";
        QTest::newRow("five with a space, button") << "12 345" << true << "";
    }

    void separatedCodesArePasted()
    {
        QFETCH(QString, clip);
        QFETCH(bool, button);
        QFETCH(QString, code);
        Fixture s;
        s.f.backend->addUser(address);
        // In the rows without a code the account expects 1234567890, which is also what the eleven
        // digits of 12345 678901 would give if cut at ten. Such a cut would therefore show up as a
        // filled field.
        s.f.backend->accountByEmail(address)->code = code.isEmpty() ? QStringLiteral("1234567890") : code;
        toCode(s);
        auto *field = s.find<QLineEdit>(QStringLiteral("auth-code"));
        QGuiApplication::clipboard()->setText(clip);
        if (button) {
            s.click(QStringLiteral("auth-code-paste"));
        } else {
            field->setFocus();
            // Goes through the field's own paste and not the button. The text 123-456-7890 has
            // twelve characters, so the dashes have to go before any limit of ten applies; cut
            // first, it would leave only 12345678.
            QTest::keySequence(field, QKeySequence::Paste);
            QApplication::processEvents();
        }
        if (code.isEmpty()) {
            // A text that holds no code leaves the field empty, with no part of it taken over and
            // no call made.
            QVERIFY(field->text().isEmpty());
            QCOMPARE(s.f.backend->count(QStringLiteral("verifySignInCode")), 0);
            return;
        }
        QCOMPARE(field->text(), code);
        s.click(QStringLiteral("auth-submit"));
        QTRY_VERIFY(s.f.controller->session().user());
        QCOMPARE(s.f.controller->session().user()->email, address);
    }

    void pendingDeletionShowsItsReference()
    {
        Fixture s;
        const OvraUser user = s.f.startSignedIn(address);
        DeletionResult deletion;
        deletion.pending = true;
        deletion.reference = QStringLiteral("0123456789abcdef0123456789abcdef");
        // The backend answers that the deletion is still pending and gives a reference for it. The
        // person is signed out all the same, as the check after the call shows.
        s.f.backend->next(QStringLiteral("deleteAccount")).answer(deletion);
        await(s.f.controller->deleteAccount(QStringLiteral("123456")));
        QVERIFY(!s.f.controller->session().user());
        // Opened only after the deletion, so the notice has to come from what the controller kept
        // and not from a screen that was there at the time.
        s.open(*s.f.controller);
        QVERIFY(s.showsText(texts().deletionPending()));
        QVERIFY(s.showsText(texts().deletionReference()));
        auto *reference = s.find<QLabel>(QStringLiteral("auth-deletion-reference"));
        QCOMPARE(reference->text(), *deletion.reference);
        // The reference is 32 characters long, so it has to be selectable with the mouse for
        // copying.
        QVERIFY(reference->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    void sampleWorkspaceFromTheFirstStep()
    {
        Fixture s;
        // A choice remembered before the sample workspace opens is used up by it, just as a
        // sign-in uses it up, so none is left for later.
        QVERIFY(rememberAiConsentChoice(s.f.preferences, s.f.clock, QStringLiteral("de")));
        s.open(*s.f.controller);
        s.click(QStringLiteral("auth-demo"));
        QVERIFY(s.f.controller->session().isDemo());
        QVERIFY(!s.f.preferences.value(aiConsentChoiceKey));
    }

    void withoutTermsTheConsentStepCannotGoOn()
    {
        // No terms version is given, so there is nothing to agree to. The address step still lets
        // the person through; the consent step then disables both the terms box and the button.
        Fixture s(BackendKind::code, std::nullopt);
        toConsents(s);
        QVERIFY(!s.find<QCheckBox>(QStringLiteral("auth-terms"))->isEnabled());
        QVERIFY(!s.find<QAbstractButton>(QStringLiteral("auth-submit"))->isEnabled());
        // With the button disabled no submit can happen, so the message about missing ticks must
        // not show either.
        QVERIFY(!s.shows(QStringLiteral("auth-consent-missing")));
    }
};

// The slot names matter to Qt Test: one ending in _data fills the table for the slot without that
// ending, which then runs once for each row.
SCREEN_TEST_MAIN(AuthScreenTest, "de", "ar")
#include "tst_auth_screen.moc"
