/*
 * Checks the sign-in rules as plain functions, without opening a window. Most tests are pairs: a
 * _data slot fills a table, and the slot of the same name runs once per row, fetches the columns
 * by name and compares the result. Optional results are flattened with value_or to an empty
 * string, so an empty expected value means "no error", "no code" or "no problem". Expected wording
 * is English, taken from one shared localization object or written out in the rows.
 */
#include "l10n/app_localizations.h"
#include "ui/auth/auth_flow.h"
#include "ui/auth/auth_texts.h"
#include "ui/auth/email_code.h"
#include "ui/domain/text_helpers.h"

#include <QtTest/QTest>

#include <memory>

// Qt Test stores table cells as QVariant, so the types used as columns are declared as metatypes
// here, at global scope and ahead of their first use in addColumn or QFETCH.
Q_DECLARE_METATYPE(AuthStep)
Q_DECLARE_METATYPE(AuthEvent)
Q_DECLARE_METATYPE(AuthMode)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// The language is fixed because many rows spell out the English wording. The object is loaded on
// first use and lives until the program ends, so the reference can be kept.
const AppLocalizations &english()
{
    static const std::unique_ptr<AppLocalizations> l = lookupAppLocalizations(QStringLiteral("en"));
    return *l;
}

// Moves each ASCII digit by its distance from '0' to the digit block starting at zero: '5' with
// 0x0660 becomes 0x0665. Other characters pass through unchanged.
QString arabicIndic(const QString &ascii, char16_t zero)
{
    QString out;
    for (QChar c : ascii)
        out += (c >= u'0' && c <= u'9') ? QChar(char16_t(zero + (c.unicode() - u'0'))) : c;
    return out;
}

} // namespace

// The sign-in flow's pure rules: the step table, the address and code checks, the code field's
// formatter and the screen's texts.
class AuthRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // Values in a row are matched to columns by position, so the four bools after the event are
    // askConsents, emailValid, terms and health, and the fifth is the expected request. A column
    // added in the middle means changing every row.
    void stepTable_data()
    {
        QTest::addColumn<AuthStep>("step");
        QTest::addColumn<AuthEvent>("event");
        QTest::addColumn<bool>("askConsents");
        QTest::addColumn<bool>("emailValid");
        QTest::addColumn<bool>("terms");
        QTest::addColumn<bool>("health");
        QTest::addColumn<bool>("request");
        QTest::addColumn<QString>("error");
        QTest::addColumn<AuthStep>("next");
        using S = AuthStep;
        using E = AuthEvent;
        // An invalid address holds the flow on the email step whether or not consents are asked;
        // this row and the next differ in that setting.
        QTest::newRow("email, invalid")
            << S::email << E::submit << true << false << true << true << false << "invalidEmail" << S::email;
        QTest::newRow("email, invalid, two steps") << S::email << E::submit << false << false << false
                                                   << false << false << "invalidEmail" << S::email;
        // With consents to ask, a valid address only moves the flow on. The request waits until
        // the consent step is submitted.
        QTest::newRow("email, consents asked")
            << S::email << E::submit << true << true << false << false << false << "" << S::consent;
        QTest::newRow("email, no consents: request at once")
            << S::email << E::submit << false << true << false << false << true << "" << S::code;
        // Terms are checked before health, so with both missing only the terms error is reported;
        // the health error appears once terms is ticked.
        QTest::newRow("consent, nothing ticked: terms first")
            << S::consent << E::submit << true << true << false << false << false << "authConsentMissingTerms"
            << S::consent;
        QTest::newRow("consent, only health ticked")
            << S::consent << E::submit << true << true << false << true << false << "authConsentMissingTerms"
            << S::consent;
        QTest::newRow("consent, only terms ticked")
            << S::consent << E::submit << true << true << true << false << false << "authConsentMissingHealth"
            << S::consent;
        QTest::newRow("consent, both ticked")
            << S::consent << E::submit << true << true << true << true << true << "" << S::code;
        // The consent step doesn't look at the address again: emailValid is false here, yet the
        // request goes out and the flow reaches the code step.
        QTest::newRow("consent, both ticked, address invalid")
            << S::consent << E::submit << true << false << true << true << true << "" << S::code;
        // Submitting on the code step changes nothing in this table: no request, no error and no
        // move.
        QTest::newRow("code, submit never requests")
            << S::code << E::submit << true << true << true << true << false << "" << S::code;
        // Back from the code step depends on askConsents: it leads to the consent step if there is
        // one, otherwise straight to email, as the next row shows.
        QTest::newRow("code, back with consents")
            << S::code << E::back << true << true << true << true << false << "" << S::consent;
        QTest::newRow("code, back without consents")
            << S::code << E::back << false << true << false << false << false << "" << S::email;
        // Email is the first step, so going back from it stays there.
        QTest::newRow("email, back") << S::email << E::back << true << true << false << false << false << ""
                                     << S::email;
        QTest::newRow("consent, back")
            << S::consent << E::back << true << true << true << true << false << "" << S::email;
        // Changing the address leads to email from the code, consent and email steps alike, and
        // never sends a request.
        QTest::newRow("code, change e-mail")
            << S::code << E::changeEmail << true << true << true << true << false << "" << S::email;
        QTest::newRow("consent, change e-mail")
            << S::consent << E::changeEmail << true << false << false << false << false << "" << S::email;
        QTest::newRow("email, change e-mail")
            << S::email << E::changeEmail << false << false << false << false << false << "" << S::email;
    }
    void stepTable()
    {
        QFETCH(AuthStep, step);
        QFETCH(AuthEvent, event);
        QFETCH(bool, askConsents);
        QFETCH(bool, emailValid);
        QFETCH(bool, terms);
        QFETCH(bool, health);
        QFETCH(bool, request);
        QFETCH(QString, error);
        QFETCH(AuthStep, next);
        // Designated initializers must follow the order in which the struct declares its fields,
        // so a new field has to be added at its matching place.
        const AuthStepDecision decision = nextAuthStep({.askConsents = askConsents,
                                                        .emailValid = emailValid,
                                                        .event = event,
                                                        .healthAccepted = health,
                                                        .step = step,
                                                        .termsAccepted = terms});
        QCOMPARE(decision.request, request);
        QCOMPARE(decision.error.value_or(QString()), error);
        QCOMPARE(decision.next, next);
    }

    void emailCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "ada@example.org" << true;
        // Whitespace around the address, including a line break, is tolerated, while a space
        // inside it makes it invalid.
        QTest::newRow("surrounding spaces") << "  ada@example.org \n" << true;
        QTest::newRow("no dot after the at sign") << "ada@example" << false;
        // The dot has to stand after the at sign; one in the local part alone doesn't count.
        QTest::newRow("dot only before the at sign") << "a.da@example" << false;
        QTest::newRow("nothing before the at sign") << "@example.org" << false;
        QTest::newRow("nothing after the dot") << "ada@example." << false;
        QTest::newRow("second at sign") << "ada@ex@ample.org" << false;
        QTest::newRow("space inside") << "ada lovelace@example.org" << false;
        // A no-break space counts as whitespace just like an ordinary one.
        QTest::newRow("no-break space inside") << QStringLiteral("ada\u00A0l@example.org") << false;
        QTest::newRow("empty") << "" << false;
        // Letters aren't limited to ASCII, neither before the at sign nor in the domain.
        QTest::newRow("non-Latin letters")
            << QStringLiteral("\u0639\u0644\u064A@\u0645\u062B\u0627\u0644.de") << true;
    }
    void emailCheck()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isAuthEmail(text), valid);
    }

    void normalize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Covers two effects at once: the outer spaces are trimmed and the digits become ASCII.
        QTest::newRow("Arabic-Indic with spaces") << " " + arabicIndic("12345678", 0x0660) + " "
                                                  << "12345678";
        QTest::newRow("extended Arabic-Indic") << arabicIndic("12345678", 0x06F0) << "12345678";
        // Conversion works digit by digit, so one code may mix three digit sets. The 0 also covers
        // the lowest digit of its block.
        QTest::newRow("mixed scripts and zero")
            << arabicIndic("90", 0x0660) + arabicIndic("12", 0x06F0) + "34"
            << "901234";
        // Normalizing doesn't pick out a code: inner hyphens, spaces and letters are kept. Finding
        // a code in running text is left to extractEmailCode.
        QTest::newRow("other characters stay") << "12-34 ab"
                                               << "12-34 ab";
    }
    void normalize()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(normalizeEmailCode(text), expected);
    }

    void extract_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<std::optional<int>>("preferLength");
        QTest::addColumn<QString>("expected"); // empty: none
        const std::optional<int> none;
        QTest::newRow("no text") << std::optional<QString>() << none << "";
        // Groups split by a space, no-break space, hyphen or en dash are joined before the length
        // is judged, so 4 + 4 digits count as one code of 8.
        QTest::newRow("two groups of four") << std::optional<QString>("1234 5678") << none << "12345678";
        QTest::newRow("en dash between groups")
            << std::optional<QString>(QStringLiteral("1234\u20135678")) << none << "12345678";
        QTest::newRow("no-break space and hyphen")
            << std::optional<QString>(QStringLiteral("12\u00A034-56")) << none << "123456";
        QTest::newRow("five digits") << std::optional<QString>("12345") << none << "";
        QTest::newRow("ten digits in two groups")
            << std::optional<QString>("12345 67890") << none << "1234567890";
        QTest::newRow("ten digits with dashes")
            << std::optional<QString>("123-456-7890") << none << "1234567890";
        // The joined length decides: 5 + 6 digits make 11, which is over the limit of 10, and the
        // six-digit group isn't taken by itself.
        QTest::newRow("eleven digits in groups") << std::optional<QString>("12345 678901") << none << "";
        QTest::newRow("six digits with a space") << std::optional<QString>("123 456") << none << "123456";
        QTest::newRow("five digits with a space") << std::optional<QString>("12 345") << none << "";
        // Sixteen digits are too many, and no part of them is offered instead.
        QTest::newRow("four groups of four") << std::optional<QString>("1234 5678 9012 3456") << none << "";
        QTest::newRow("Arabic-Indic code")
            << std::optional<QString>(arabicIndic("87654321", 0x0660)) << none << "87654321";
        QTest::newRow("Persian code in a mail")
            << std::optional<QString>(QStringLiteral("کد شما: ") + arabicIndic("24681357", 0x06F0)) << none
            << "24681357";
        // Both 123456 and 87654321 have an acceptable length; the preferred length of 8 settles
        // which one is returned.
        QTest::newRow("code and reference, preferring 8")
            << std::optional<QString>("Code 123456, ref 87654321") << std::optional<int>(8) << "87654321";
        // Without a preference, two different candidates are ambiguous, and the answer is no code
        // rather than a guess.
        QTest::newRow("code and reference, no preference")
            << std::optional<QString>("Code 123456, ref 87654321") << none << "";
        // Repeats of the same digits are one candidate, so a mail that states its code twice still
        // gives a result.
        QTest::newRow("the same run twice counts once")
            << std::optional<QString>("Your code: 55667788.\nOnce more: 55667788") << none << "55667788";
        // The preferred length helps only if a single candidate has it; here two different runs of
        // 8 leave the choice open.
        QTest::newRow("two runs of the preferred length")
            << std::optional<QString>("11112222 or 33334444") << std::optional<int>(8) << "";
        QTest::newRow("eleven digits are never cut")
            << std::optional<QString>("Konto 12345678901 bitte") << none << "";
        // An overlong run is dropped as a whole and doesn't make the real code beside it
        // ambiguous.
        QTest::newRow("eleven digits beside a code")
            << std::optional<QString>("Konto 12345678901, Code 44556677") << none << "44556677";
        // The lone digit in "1 hour" is too short to be a candidate, so it doesn't compete with
        // the code.
        QTest::newRow("whole mail text") << std::optional<QString>(
            "Hello,\n\nyour sign-in code is 90817263.\nIt is valid for 1 hour.\n\nVorlind")
                                         << std::optional<int>(8) << "90817263";
    }
    void extract()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(std::optional<int>, preferLength);
        QFETCH(QString, expected);
        QCOMPARE(extractEmailCode(text, preferLength).value_or(QString()), expected);
    }

    // A valid code has 6 to 10 ASCII digits; both limits are tested from each side. The two
    // automatic lengths, 8 and 10, lie within that range.
    void codeCheck()
    {
        QVERIFY(isAuthCode(QStringLiteral("123456")));
        QVERIFY(isAuthCode(QStringLiteral("1234567890")));
        QVERIFY(!isAuthCode(QStringLiteral("12345")));
        QVERIFY(!isAuthCode(QStringLiteral("12345678901")));
        QVERIFY(!isAuthCode(arabicIndic("12345678", 0x0660))); // only after normalising
        QCOMPARE(emailCodeAutoLength(false), 8);
        QCOMPARE(emailCodeAutoLength(true), 10);
    }

    // Each row gives the text before an edit, then the text and cursor after it, and last the text
    // and cursor the formatter should leave in the field.
    void formatter_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<int>("newCursor");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::newRow("a typed digit") << "123"
                                       << "1234" << 4 << "1234" << 4;
        QTest::newRow("a typed digit in the middle keeps the cursor") << "1245"
                                                                      << "12345" << 3 << "12345" << 3;
        // The letter is refused, and the cursor steps back from 4 to 3 so that it doesn't point
        // past the remaining text.
        QTest::newRow("a typed letter") << "123"
                                        << "123a" << 4 << "123" << 3;
        QTest::newRow("an eleventh typed digit") << "1234567890"
                                                 << "12345678901" << 11 << "1234567890" << 10;
        // The formatter accepts these digits and leaves them as typed; turning them into ASCII is
        // the work of normalizeEmailCode.
        QTest::newRow("a typed Arabic-Indic digit stays")
            << arabicIndic("12", 0x0660) << arabicIndic("123", 0x0660) << 3 << arabicIndic("123", 0x0660)
            << 3;
        // Cursor 22 sits just before the full stop of the pasted text. Only the 8 digits remain,
        // so the cursor moves to 8, behind the code.
        QTest::newRow("a pasted mail") << ""
                                       << "Your code is 1234 5678." << 22 << "12345678" << 8;
        QTest::newRow("a pasted code with a dash") << ""
                                                   << "1234-5678" << 9 << "12345678" << 8;
        // The pasted text holds 18 digits, from which no code can be taken, so the old text "12"
        // comes back with the cursor at its end.
        QTest::newRow("a pasted text with too many digits") << "12"
                                                            << "12 1234 5678 9012 3456" << 22 << "12" << 2;
        // Pasting 87654321 behind "12" gives ten digits, which is still an allowed length, so the
        // whole text stays and isn't cut down to the pasted eight.
        QTest::newRow("a pasted code inside the old text") << "12"
                                                           << "1287654321" << 10 << "1287654321" << 10;
        // Removing the 3 leaves the cursor at 2, between the remaining digits, and it must not
        // jump to the end.
        QTest::newRow("a deletion") << "1234"
                                    << "124" << 2 << "124" << 2;
    }
    void formatter()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(int, newCursor);
        QFETCH(QString, text);
        QFETCH(int, cursor);
        // The old cursor is put at the end of the old text in each row, so these rows don't cover
        // an edit that starts from another old position. The cast matches the int cursor, as
        // size() may return a wider type.
        const CodeFieldValue result =
            formatEmailCodeEdit({oldText, int(oldText.size())}, {newText, newCursor});
        QCOMPARE(result.text, text);
        QCOMPARE(result.cursor, cursor);
    }

    void errorTable_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        const AppLocalizations &l = english();
        QTest::newRow("wrong code") << "invalid_verification_code"
                                    << "The code is incorrect or has expired. Check it or request a new one.";
        // Compared with the localization entry itself, so this row checks which entry is chosen,
        // whereas rows with a written-out sentence also break when the wording changes.
        QTest::newRow("verification") << "email_verification_required" << l.authEmailVerificationRequired();
        QTest::newRow("recovery") << "account_recovery_unavailable"
                                  << "This account cannot be recovered automatically. Please contact support.";
        QTest::newRow("provider") << "provider_unavailable"
                                  << "Email codes are temporarily unavailable. Try again later.";
        QTest::newRow("conflict")
            << "conflict"
            << "An account already uses this email address. Sign in or reset your password.";
        QTest::newRow("generic") << "generic_error"
                                 << "That did not work. Please try again.";
        // A code without its own sign-in text falls through to the general errorMessage(), and the
        // connection error does the same.
        QTest::newRow("any other") << "rate_limited" << errorMessage(l, QStringLiteral("rate_limited"));
        QTest::newRow("connection") << "connection_error"
                                    << errorMessage(l, QStringLiteral("connection_error"));
    }
    void errorTable()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QCOMPARE(authErrorText(english(), code), text);
    }

    void formTexts_data()
    {
        QTest::addColumn<AuthMode>("mode");
        QTest::addColumn<bool>("challenge");
        QTest::addColumn<bool>("needsCode");
        QTest::addColumn<bool>("resent");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("button");
        using M = AuthMode;
        // With challenge set, the texts ask for the code from the inbox. The next row differs only
        // in resent, which changes the body and leaves title and button alone.
        QTest::newRow("reset with code") << M::reset << true << true << false << "Reset password"
                                         << "Check your inbox and enter the eight-digit code."
                                         << "Reset password";
        QTest::newRow("reset with new code") << M::reset << true << true << true << "Reset password"
                                             << "Check your inbox and enter the new code."
                                             << "Reset password";
        QTest::newRow("reset") << M::reset << false << true << false << "Reset password"
                               << "Enter the email address for your account."
                               << "Send code";
        // Here the title changes to the verification wording, while the button still names the
        // final action, "Create account".
        QTest::newRow("register with code")
            << M::registration << true << true << false << "Verify your email address"
            << "Check your inbox and enter the eight-digit code."
            << "Create account";
        // needsCode without a challenge means a code has yet to be sent, so the button offers
        // "Send code" instead of creating the account.
        QTest::newRow("register, needs code") << M::registration << false << true << false << "Create account"
                                              << "Enter your email address to get a verification code."
                                              << "Send code";
        // Registration without a code and login share title and body; only the button tells them
        // apart.
        QTest::newRow("register") << M::registration << false << false << false << "Your documents. With you."
                                  << "Sign in to keep your documents available across your devices."
                                  << "Create account";
        QTest::newRow("login") << M::login << false << false << false << "Your documents. With you."
                               << "Sign in to keep your documents available across your devices."
                               << "Sign in";
    }
    void formTexts()
    {
        QFETCH(AuthMode, mode);
        QFETCH(bool, challenge);
        QFETCH(bool, needsCode);
        QFETCH(bool, resent);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, button);
        const AuthFormTexts texts = authFormTexts(english(), mode, challenge, needsCode, resent);
        QCOMPARE(texts.title, title);
        QCOMPARE(texts.body, body);
        QCOMPARE(texts.button, button);
    }

    void password_data()
    {
        QTest::addColumn<AuthMode>("mode");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("problem");
        QString emoji;
        // This emoji lies outside the basic plane and takes two QChars, so 129 of them give a
        // string of size 258.
        for (int i = 0; i < 129; ++i)
            emoji += QStringLiteral("\U0001F600");
        // left() counts QChars: 256 of them are exactly 128 whole emoji, and an odd number would
        // split the last pair.
        QString emoji128 = emoji.left(256);
        QTest::newRow("login, empty") << AuthMode::login << ""
                                      << "This field is required.";
        // Login only requires that something is entered; the minimum of 12 applies to a newly
        // chosen password.
        QTest::newRow("login, short is fine") << AuthMode::login << "abc"
                                              << "";
        // An empty new password gets the minimum-length message, not the "required" message that
        // login shows.
        QTest::newRow("register, empty") << AuthMode::registration << ""
                                         << "Use at least 12 characters.";
        QTest::newRow("register, 11") << AuthMode::registration << "abcdefghijk"
                                      << "Use at least 12 characters.";
        QTest::newRow("register, 12") << AuthMode::registration << "abcdefghijkl"
                                      << "";
        QTest::newRow("reset, 129 emoji") << AuthMode::reset << emoji << "Use at most 128 characters.";
        // The maximum counts characters as code points: 128 emoji pass although the string's size
        // is 256. The limit holds for login too, as the next row shows.
        QTest::newRow("reset, 128 emoji") << AuthMode::reset << emoji128 << "";
        QTest::newRow("login, 129 emoji") << AuthMode::login << emoji << "Use at most 128 characters.";
    }
    void password()
    {
        QFETCH(AuthMode, mode);
        QFETCH(QString, password);
        QFETCH(QString, problem);
        QCOMPARE(passwordProblem(english(), mode, password).value_or(QString()), problem);
    }
};

// No GUI application is created, so tests added here must not use widgets. The .moc include below
// is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(AuthRulesTest)
#include "tst_auth_rules.moc"
