/*
 * Tests the consent check that runs before an AI action, and the splitting of the consent text
 * into paragraphs. ConsentFixture joins a controller over a fake backend with a Screen that plays
 * the dialog's part and gives a scripted answer. signIn() sets what the account holds, ensure()
 * runs the check, and the tests then compare the answer, the number of dialogs and the backend
 * calls. The paragraph tests need neither and call the splitting directly.
 */
#include "ui/consent/ai_consent.h"

#include "app/app_controller_fixture.h"
#include "l10n/app_localizations.h"
#include "support/fake_consent_backend.h"

#include <QtTest>

namespace {

const QString current = QString::fromLatin1(aiConsentVersion);

// Passed to ControllerFixture as a factory, hence the base type in the signature;
// ConsentFixture::consents() casts back to the derived one.
std::shared_ptr<FakeCodeBackend> consentBackend(Clock &clock)
{
    return std::make_shared<FakeConsentCodeBackend>(clock);
}

// A screen's side of the consent check, with a scripted answer of the dialog.
struct Screen
{
    // What the dialog answers.
    bool agree = false;
    // The screen; reset when it goes.
    std::unique_ptr<QObject> view = std::make_unique<QObject>();
    // Makes answer() destroy the view while the dialog counts as open.
    bool goneWhileAsking = false;
    // Number of dialogs opened, including those during which the screen goes away.
    int asked = 0;
    QString locale = QStringLiteral("en");

    // The callbacks hold this, so the Screen must stay in place until the check has finished. The
    // view pointer is null if the view was reset beforehand. The locale is read at the time of the
    // call, not here.
    AiConsentPrompt prompt()
    {
        AiConsentPrompt p;
        p.ask = [this]() -> QCoro::Task<bool> { return answer(); };
        p.screen = view.get();
        p.localeName = [this] { return locale; };
        return p;
    }

    // Counts first, then may drop the view. The answer is still returned afterwards, so a true can
    // arrive for a screen that no longer exists.
    QCoro::Task<bool> answer()
    {
        ++asked;
        if (goneWhileAsking)
            view.reset();
        co_return agree;
    }
};

// For the code backend the fixture is built with the factory above, so that recorded consents can
// be inspected; other kinds use the fixture's own backend.
struct ConsentFixture
{
    explicit ConsentFixture(BackendKind kind = BackendKind::code)
        : owned(kind == BackendKind::code ? std::make_unique<ControllerFixture>(&consentBackend)
                                          : std::make_unique<ControllerFixture>(kind)),
          app(*owned)
    {
    }

    // Null if the backend is of another type, so tests on the password backend must not use it.
    FakeConsentCodeBackend *consents() const
    {
        return dynamic_cast<FakeConsentCodeBackend *>(app.backend.get());
    }
    // A signed-in user whose account holds the given AI consent version.
    OvraUser signIn(std::optional<QString> aiVersion)
    {
        // The version is set on the backend after sign-in, and the refresh then brings it into the
        // session, so both sides agree at the start. The returned user was copied before that and
        // serves for its id.
        const OvraUser user = app.startSignedIn(QStringLiteral("ada@example.org"));
        app.backend->account(user.id)->user.aiConsentVersion = aiVersion;
        stand_in::await(app.controller->session().refreshAccount());
        return user;
    }
    // Returns the plain answer and keeps the whole outcome, so that a test can look at the failure
    // as well.
    bool ensure()
    {
        outcome = stand_in::await(ensureAiConsent(*app.controller, screen.prompt()));
        return outcome.given;
    }

    // Has to stand before app: members are initialised in the order of declaration, and app refers
    // to *owned.
    std::unique_ptr<ControllerFixture> owned;
    ControllerFixture &app;
    Screen screen;
    AiConsentOutcome outcome;
};

} // namespace

class AiConsentTest : public QObject
{
    Q_OBJECT

private slots:
    void currentConsentOnTheServerAsksNothing();
    void withdrawnElsewhereRereadsAndAsks_data();
    void withdrawnElsewhereRereadsAndAsks();
    void olderVersionAsksAndRecordsBeforeAnsweringTrue();
    void withoutConsentRecordsTheDialogDecides_data();
    void withoutConsentRecordsTheDialogDecides();
    void serverFailuresAreShownAndAnswerFalse_data();
    void serverFailuresAreShownAndAnswerFalse();
    void screenGone_data();
    void screenGone();

    void paragraphsOfEveryLanguage();
    void paragraphRules_data();
    void paragraphRules();
};

void AiConsentTest::currentConsentOnTheServerAsksNothing()
{
    ConsentFixture f;
    f.signIn(current);
    QVERIFY(f.ensure());
    QCOMPARE(f.screen.asked, 0);
    // A current consent in the session is not enough by itself: the server is asked once, and its
    // answer spares the user the dialog.
    QCOMPARE(f.app.backend->count(QStringLiteral("freshConsents")), 1);
    QVERIFY(f.consents()->records.isEmpty());
}

void AiConsentTest::withdrawnElsewhereRereadsAndAsks_data()
{
    QTest::addColumn<bool>("agree");
    QTest::newRow("declined") << false;
    QTest::newRow("agreed") << true;
}

void AiConsentTest::withdrawnElsewhereRereadsAndAsks()
{
    QFETCH(bool, agree);
    ConsentFixture f;
    const OvraUser user = f.signIn(current);
    // Withdrawn on another device: the server no longer holds it, the cached account does.
    f.app.backend->account(user.id)->user.aiConsentVersion.reset();
    // Makes sure the session still believes in the consent; otherwise the check would go straight
    // to the dialog.
    QVERIFY(hasAiConsent(f.app.controller->session().user()));
    // Sign-in and refresh have read the account already, so the reads are counted from here.
    const int reads = f.app.backend->count(QStringLiteral("readAccount"));
    f.screen.agree = agree;
    QCOMPARE(f.ensure(), agree);
    QCOMPARE(f.screen.asked, 1);
    // One read follows when the server no longer holds the consent. Agreeing adds a second one
    // after the record, so declining gives reads + 1 and agreeing reads + 2.
    QCOMPARE(f.app.backend->count(QStringLiteral("readAccount")), reads + (agree ? 2 : 1));
    QCOMPARE(f.consents()->records.size(), agree ? 1 : 0);
    QCOMPARE(hasAiConsent(f.app.controller->session().user()), agree);
}

void AiConsentTest::olderVersionAsksAndRecordsBeforeAnsweringTrue()
{
    ConsentFixture f;
    f.signIn(QStringLiteral("e1-2026-10-01"));
    f.screen.agree = true;
    f.screen.locale = QStringLiteral("uk");
    FakeGate gate;
    // Holds the record back until the gate opens, so that the moment in between can be examined.
    f.app.backend->next(QStringLiteral("recordConsent")).waitFor(gate);
    Run<AiConsentOutcome> run;
    // Started without awaiting it. The scripted dialog answers at once, so the check runs on by
    // itself until it stops at the held record.
    auto task = follow(ensureAiConsent(*f.app.controller, f.screen.prompt()), &run);
    QCOMPARE(f.screen.asked, 1);
    QCOMPARE(f.app.backend->count(QStringLiteral("freshConsents")), 0); // no need to ask first
    // The AI action waits while the record is on its way.
    QVERIFY(!run.done);
    gate.open();
    stand_in::await(std::move(task));
    QVERIFY(run.done);
    QVERIFY(run.value && run.value->given && !run.value->failure);
    const FakeCall call = f.app.backend->lastCall(QStringLiteral("recordConsent"));
    QCOMPARE(call.argument, QStringLiteral("ai"));
    QCOMPARE(call.session, f.app.controller->session().sessionId());
    QCOMPARE(f.consents()->records.size(), 1);
    // The language of the record is the one the screen reported, "uk".
    QCOMPARE(f.consents()->records.first().locale, QStringLiteral("uk"));
}

void AiConsentTest::withoutConsentRecordsTheDialogDecides_data()
{
    QTest::addColumn<bool>("demo");
    QTest::addColumn<bool>("agree");
    QTest::newRow("password backend, agreed") << false << true;
    QTest::newRow("password backend, declined") << false << false;
    QTest::newRow("sample workspace, agreed") << true << true;
    QTest::newRow("sample workspace, declined") << true << false;
}

void AiConsentTest::withoutConsentRecordsTheDialogDecides()
{
    QFETCH(bool, demo);
    QFETCH(bool, agree);
    // Two ways to a controller that records no consents: the sample workspace on the code backend,
    // and the password backend.
    ConsentFixture f(demo ? BackendKind::code : BackendKind::rest);
    if (demo)
        f.app.controller->enterDemo();
    else
        f.signIn(current);
    QVERIFY(!recordsConsents(*f.app.controller));
    f.screen.agree = agree;
    // The signed-in rows hold the current version and are asked all the same; the dialog's answer
    // alone decides, and nothing goes to the server.
    QCOMPARE(f.ensure(), agree);
    QCOMPARE(f.screen.asked, 1);
    QCOMPARE(f.app.backend->count(QStringLiteral("recordConsent")), 0);
    QCOMPARE(f.app.backend->count(QStringLiteral("freshConsents")), 0);
}

void AiConsentTest::serverFailuresAreShownAndAnswerFalse_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<std::optional<QString>>("version");
    // The version decides which call comes first. With the current one the server read fails
    // before any dialog; without one the dialog is shown and the record fails after it.
    QTest::newRow("server read") << "freshConsents" << std::optional<QString>(current);
    QTest::newRow("record") << "recordConsent" << std::optional<QString>();
}

void AiConsentTest::serverFailuresAreShownAndAnswerFalse()
{
    QFETCH(QString, operation);
    QFETCH(std::optional<QString>, version);
    ConsentFixture f;
    f.signIn(version);
    f.screen.agree = true;
    f.app.backend->next(operation).fail(QStringLiteral("connection_error"), 0);
    QVERIFY(!f.ensure());
    // The failure code travels in the outcome; the check does not throw.
    QCOMPARE(f.outcome.failure, std::optional<QString>(QStringLiteral("connection_error")));
    QCOMPARE(f.screen.asked, operation == u"recordConsent" ? 1 : 0);
    QVERIFY(f.consents()->records.isEmpty());
}

void AiConsentTest::screenGone_data()
{
    QTest::addColumn<bool>("goneBefore");
    QTest::newRow("before the dialog") << true;
    QTest::newRow("while the dialog was open") << false;
}

void AiConsentTest::screenGone()
{
    QFETCH(bool, goneBefore);
    ConsentFixture f;
    // With no consent in the account the check has to reach the dialog, unless the screen is gone.
    f.signIn(std::nullopt);
    f.screen.agree = true;
    if (goneBefore)
        f.screen.view.reset();
    f.screen.goneWhileAsking = !goneBefore;
    QVERIFY(!f.ensure());
    QCOMPARE(f.screen.asked, goneBefore ? 0 : 1);
    // A vanished screen counts as no answer, not as an error: the outcome equals a default-built
    // one.
    QCOMPARE(f.outcome, AiConsentOutcome{});
    // In the second row the user agreed, yet nothing may be recorded once the screen is gone.
    QCOMPARE(f.app.backend->count(QStringLiteral("recordConsent")), 0);
}

void AiConsentTest::paragraphsOfEveryLanguage()
{
    // Splits at white space that follows a full stop, exclamation or question mark. The lookbehind
    // leaves the mark with its sentence.
    static const QRegularExpression sentenceEnd(QStringLiteral("(?<=[.!?])\\s+"));
    for (const QString &language : AppLocalizations::supportedLocales()) {
        const std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(language);
        const QString body = texts->aiConsentBody();
        const QStringList sentences = body.split(sentenceEnd);
        const QStringList paragraphs = aiConsentParagraphs(body);
        // Sentences go in pairs, so five paragraphs with a single last sentence mean nine
        // sentences: 2 + 2 + 2 + 2 + 1. A translation with another count fails here under its
        // language's name.
        QVERIFY2(paragraphs.size() == 5, qPrintable(language));
        QCOMPARE(paragraphs.last(), sentences.last());
        QCOMPARE(paragraphs.first(), sentences.at(0) + u' ' + sentences.at(1));
        // Joined again, the paragraphs must give the whole text, so none of it is lost or
        // repeated.
        QCOMPARE(paragraphs.join(u' ').simplified(), body.simplified());
    }
}

void AiConsentTest::paragraphRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("paragraphs");
    QTest::newRow("nine sentences")
        << "A one. B two. C three. D four. E five. F six. G seven. H eight. I nine."
        << QStringList{"A one. B two.", "C three. D four.", "E five. F six.", "G seven. H eight.", "I nine."};
    // One sentence fewer than above, and the text is not split at all.
    QTest::newRow("eight sentences stay one paragraph")
        << "A one. B two. C three. D four. E five. F six. G seven. H eight."
        << QStringList{"A one. B two. C three. D four. E five. F six. G seven. H eight."};
    // The line break and the tab between paired sentences turn into single spaces.
    QTest::newRow("question and exclamation marks before line breaks")
        << "A?\nB!\nC.\tD. E. F. G. H. I." << QStringList{"A? B!", "C. D.", "E. F.", "G. H.", "I."};
    // Eight sentences. If the point in 2.5 ended one, there would be nine and the text would be
    // split.
    QTest::newRow("a decimal point ends nothing")
        << "Up to 2.5 years. B. C. D. E. F. G. H." << QStringList{"Up to 2.5 years. B. C. D. E. F. G. H."};
    // Nine sentences if the no-break space separates the first two; otherwise eight, which would
    // stay in one piece.
    QTest::newRow("no-break space counts as white space")
        << "A.\u00a0B. C. D. E. F. G. H. I." << QStringList{"A. B.", "C. D.", "E. F.", "G. H.", "I."};
    // Empty text gives one empty paragraph, not an empty list.
    QTest::newRow("empty") << "" << QStringList{""};
}

void AiConsentTest::paragraphRules()
{
    QFETCH(QString, text);
    QFETCH(QStringList, paragraphs);
    QCOMPARE(aiConsentParagraphs(text), paragraphs);
}

QTEST_GUILESS_MAIN(AiConsentTest)
#include "tst_ai_consent.moc"
