#include "ui/consent/ai_consent.h"

#include "app/app_controller_fixture.h"
#include "l10n/app_localizations.h"
#include "support/fake_consent_backend.h"

#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QString current = QString::fromLatin1(aiConsentVersion);

std::shared_ptr<FakeCodeBackend> consentBackend(Clock &clock)
{
    return std::make_shared<FakeConsentCodeBackend>(clock);
}

// A screen's side of the consent check, with a scripted answer of the dialog.
struct Screen
{
    bool agree = false;
    bool mounted = true;
    bool goneWhileAsking = false;
    int asked = 0;
    QStringList messages;
    QString locale = QStringLiteral("en");

    AiConsentPrompt prompt()
    {
        AiConsentPrompt p;
        p.ask = [this]() -> QCoro::Task<bool> { return answer(); };
        p.message = [this](const QString &text) { messages << text; };
        p.mounted = [this] { return mounted; };
        p.localeName = [this] { return locale; };
        p.errorText = [](const QString &code) { return QStringLiteral("error:") + code; };
        return p;
    }

    QCoro::Task<bool> answer()
    {
        ++asked;
        if (goneWhileAsking)
            mounted = false;
        co_return agree;
    }
};

struct ConsentFixture
{
    explicit ConsentFixture(BackendKind kind = BackendKind::code)
        : owned(kind == BackendKind::code ? std::make_unique<ControllerFixture>(&consentBackend)
                                          : std::make_unique<ControllerFixture>(kind)),
          app(*owned)
    {
    }

    FakeConsentCodeBackend *consents() const
    {
        return dynamic_cast<FakeConsentCodeBackend *>(app.backend.get());
    }
    // A signed-in user whose account holds the given AI consent version.
    OvraUser signIn(std::optional<QString> aiVersion)
    {
        const OvraUser user = app.startSignedIn(QStringLiteral("ada@example.org"));
        app.backend->account(user.id)->user.aiConsentVersion = aiVersion;
        stand_in::await(app.controller->refreshAccount());
        return user;
    }
    bool ensure() { return stand_in::await(ensureAiConsent(*app.controller, screen.prompt())); }

    std::unique_ptr<ControllerFixture> owned;
    ControllerFixture &app;
    Screen screen;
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

    void rememberedChoice_data();
    void rememberedChoice();
    void rememberedChoiceWaitsForARecordingSignIn_data();
    void rememberedChoiceWaitsForARecordingSignIn();
    void rememberStoresVersionLanguageAndTime();
};

void AiConsentTest::currentConsentOnTheServerAsksNothing()
{
    ConsentFixture f;
    f.signIn(current);
    QVERIFY(f.ensure());
    QCOMPARE(f.screen.asked, 0);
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
    QVERIFY(hasAiConsent(f.app.controller->user()));
    const int reads = f.app.backend->count(QStringLiteral("readAccount"));
    f.screen.agree = agree;
    QCOMPARE(f.ensure(), agree);
    QCOMPARE(f.screen.asked, 1);
    QCOMPARE(f.app.backend->count(QStringLiteral("readAccount")), reads + (agree ? 2 : 1));
    QCOMPARE(f.consents()->records.size(), agree ? 1 : 0);
    QCOMPARE(hasAiConsent(f.app.controller->user()), agree);
}

void AiConsentTest::olderVersionAsksAndRecordsBeforeAnsweringTrue()
{
    ConsentFixture f;
    f.signIn(QStringLiteral("e1-2026-10-01"));
    f.screen.agree = true;
    f.screen.locale = QStringLiteral("uk");
    FakeGate gate;
    f.app.backend->next(QStringLiteral("recordConsent")).waitFor(gate);
    Run<bool> run;
    auto task = follow(ensureAiConsent(*f.app.controller, f.screen.prompt()), &run);
    QCOMPARE(f.screen.asked, 1);
    QCOMPARE(f.app.backend->count(QStringLiteral("freshConsents")), 0); // no need to ask first
    // The AI action waits while the record is on its way.
    QVERIFY(!run.done);
    gate.open();
    stand_in::await(std::move(task));
    QVERIFY(run.done);
    QCOMPARE(run.value, std::optional<bool>(true));
    const FakeCall call = f.app.backend->lastCall(QStringLiteral("recordConsent"));
    QCOMPARE(call.argument, QStringLiteral("ai"));
    QCOMPARE(call.session, f.app.controller->sessionId());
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
    ConsentFixture f(demo ? BackendKind::code : BackendKind::rest);
    if (demo)
        f.app.controller->enterDemo();
    else
        f.signIn(current);
    QVERIFY(!recordsConsents(*f.app.controller));
    f.screen.agree = agree;
    QCOMPARE(f.ensure(), agree);
    QCOMPARE(f.screen.asked, 1);
    QCOMPARE(f.app.backend->count(QStringLiteral("recordConsent")), 0);
    QCOMPARE(f.app.backend->count(QStringLiteral("freshConsents")), 0);
}

void AiConsentTest::serverFailuresAreShownAndAnswerFalse_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<std::optional<QString>>("version");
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
    QCOMPARE(f.screen.messages, QStringList{QStringLiteral("error:connection_error")});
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
    f.signIn(std::nullopt);
    f.screen.agree = true;
    f.screen.mounted = !goneBefore;
    f.screen.goneWhileAsking = !goneBefore;
    QVERIFY(!f.ensure());
    QCOMPARE(f.screen.asked, goneBefore ? 0 : 1);
    QCOMPARE(f.app.backend->count(QStringLiteral("recordConsent")), 0);
}

void AiConsentTest::paragraphsOfEveryLanguage()
{
    static const QRegularExpression sentenceEnd(QStringLiteral("(?<=[.!?])\\s+"));
    for (const QString &language : AppLocalizations::supportedLocales()) {
        const std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(language);
        const QString body = texts->aiConsentBody();
        const QStringList sentences = body.split(sentenceEnd);
        const QStringList paragraphs = aiConsentParagraphs(body);
        QVERIFY2(paragraphs.size() == 5, qPrintable(language));
        QCOMPARE(paragraphs.last(), sentences.last());
        QCOMPARE(paragraphs.first(), sentences.at(0) + u' ' + sentences.at(1));
        QCOMPARE(paragraphs.join(u' ').simplified(), body.simplified());
    }
}

void AiConsentTest::paragraphRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("paragraphs");
    QTest::newRow("nine sentences")
        << "A one. B two. C three. D four. E five. F six. G seven. H eight. I nine."
        << QStringList{"A one. B two.", "C three. D four.", "E five. F six.", "G seven. H eight.",
                       "I nine."};
    QTest::newRow("eight sentences stay one paragraph")
        << "A one. B two. C three. D four. E five. F six. G seven. H eight."
        << QStringList{"A one. B two. C three. D four. E five. F six. G seven. H eight."};
    QTest::newRow("question and exclamation marks before line breaks")
        << "A?\nB!\nC.\tD. E. F. G. H. I."
        << QStringList{"A? B!", "C. D.", "E. F.", "G. H.", "I."};
    QTest::newRow("a decimal point ends nothing")
        << "Up to 2.5 years. B. C. D. E. F. G. H."
        << QStringList{"Up to 2.5 years. B. C. D. E. F. G. H."};
    QTest::newRow("no-break space counts as white space")
        << "A.\u00a0B. C. D. E. F. G. H. I." << QStringList{"A. B.", "C. D.", "E. F.", "G. H.", "I."};
    QTest::newRow("empty") << "" << QStringList{""};
}

void AiConsentTest::paragraphRules()
{
    QFETCH(QString, text);
    QFETCH(QStringList, paragraphs);
    QCOMPARE(aiConsentParagraphs(text), paragraphs);
}

void AiConsentTest::rememberedChoice_data()
{
    QTest::addColumn<QString>("entry"); // "{age}" is replaced by the time that far back
    QTest::addColumn<qint64>("ageMs");
    QTest::addColumn<std::optional<QString>>("userVersion");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("recorded");

    const std::optional<QString> none;
    const QString good = current + "|tr|{age}";
    const qint64 day = aiConsentChoiceMaxAgeMs;
    QTest::newRow("23:59 later") << good << day - 60'000 << none << false << 1 << true;
    QTest::newRow("exactly 24 hours") << good << day << none << false << 1 << true;
    QTest::newRow("24 hours and 1 ms") << good << day + 1 << none << false << 0 << false;
    QTest::newRow("24:01 later") << good << day + 60'000 << none << false << 0 << false;
    QTest::newRow("just now") << good << qint64(0) << none << false << 1 << true;
    QTest::newRow("in the future") << good << qint64(-1) << none << false << 0 << false;
    QTest::newRow("older version") << "e1-2026-10-01|tr|{age}" << qint64(1000) << none << false << 0
                                   << false;
    QTest::newRow("16 digits") << current + "|tr|1234567890123456" << qint64(0) << none << false << 0
                               << false;
    QTest::newRow("two parts") << current + "|{age}" << qint64(1000) << none << false << 0 << false;
    QTest::newRow("empty language") << current + "||{age}" << qint64(1000) << none << false << 0
                                    << false;
    QTest::newRow("already given") << good << qint64(1000) << std::optional<QString>(current) << false
                                   << 0 << false;
    QTest::newRow("older consent is renewed") << good << qint64(1000)
                                              << std::optional<QString>("e1-2026-10-01") << false << 1
                                              << true;
    QTest::newRow("sample workspace open") << good << qint64(1000) << none << true << 0 << false;
}

void AiConsentTest::rememberedChoice()
{
    QFETCH(QString, entry);
    QFETCH(qint64, ageMs);
    QFETCH(std::optional<QString>, userVersion);
    QFETCH(bool, demo);
    QFETCH(int, answer);
    QFETCH(bool, recorded);

    ConsentFixture f;
    f.signIn(userVersion);
    if (demo)
        f.app.controller->enterDemo();
    const qint64 now = f.app.clock.now().toMSecsSinceEpoch();
    entry.replace(QStringLiteral("{age}"), QString::number(now - ageMs));
    f.app.preferences.values.insert(aiConsentChoiceKey, entry);

    QCOMPARE(stand_in::await(applyAiConsentChoice(*f.app.controller, f.app.preferences, f.app.clock)),
             answer);
    QVERIFY(!f.app.preferences.values.contains(aiConsentChoiceKey));
    QCOMPARE(f.consents()->records.size(), recorded ? 1 : 0);
    if (recorded) {
        QCOMPARE(f.consents()->records.first().locale, QStringLiteral("tr")); // the choice's language
        QCOMPARE(f.consents()->records.first().version, current);
        QVERIFY(hasAiConsent(f.app.controller->user())); // the account was read again
    }
}

void AiConsentTest::rememberedChoiceWaitsForARecordingSignIn_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("nobody signed in") << "signed out";
    QTest::newRow("password backend") << "rest";
    QTest::newRow("preferences unreadable") << "unreadable";
    QTest::newRow("record fails") << "record fails";
}

void AiConsentTest::rememberedChoiceWaitsForARecordingSignIn()
{
    QFETCH(QString, situation);
    ConsentFixture f(situation == u"rest" ? BackendKind::rest : BackendKind::code);
    if (situation != u"signed out")
        f.signIn(std::nullopt);
    const QString entry = current + "|de|" + QString::number(f.app.clock.now().toMSecsSinceEpoch());
    f.app.preferences.values.insert(aiConsentChoiceKey, entry);
    if (situation == u"unreadable")
        f.app.preferences.failReads = true;
    if (situation == u"record fails")
        f.app.backend->next(QStringLiteral("recordConsent")).fail(QStringLiteral("connection_error"), 0);

    const int answer =
        stand_in::await(applyAiConsentChoice(*f.app.controller, f.app.preferences, f.app.clock));
    f.app.preferences.failReads = false;
    if (situation == u"record fails") {
        // Silent, and not tried again: the account screen can turn AI on later.
        QCOMPARE(answer, 1);
        QVERIFY(!f.app.preferences.values.contains(aiConsentChoiceKey));
        QVERIFY(!hasAiConsent(f.app.controller->user()));
    } else {
        QCOMPARE(answer, 0);
        QCOMPARE(f.app.preferences.values.value(aiConsentChoiceKey).toString(), entry);
    }
    QCOMPARE(f.app.backend->count(QStringLiteral("readAccount")) > 0, situation != u"signed out");
}

void AiConsentTest::rememberStoresVersionLanguageAndTime()
{
    ConsentFixture f;
    QVERIFY(rememberAiConsentChoice(f.app.preferences, f.app.clock, QStringLiteral("fa")));
    QCOMPARE(f.app.preferences.values.value(aiConsentChoiceKey).toString(),
             current + "|fa|" + QString::number(f.app.clock.now().toMSecsSinceEpoch()));
    f.app.preferences.failWrites = true;
    QVERIFY(!rememberAiConsentChoice(f.app.preferences, f.app.clock, QStringLiteral("fa")));
    f.app.preferences.failRemoves = true;
    QVERIFY(!clearAiConsentChoice(f.app.preferences));
    f.app.preferences.failRemoves = false;
    QVERIFY(clearAiConsentChoice(f.app.preferences));
    QVERIFY(!f.app.preferences.values.contains(aiConsentChoiceKey));
}

QTEST_GUILESS_MAIN(AiConsentTest)
#include "tst_ai_consent.moc"
