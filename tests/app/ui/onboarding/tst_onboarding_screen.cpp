/*
 * Clicks through the first start by object names and reads the outcome from the session and the
 * preferences behind the screen. The welcome page leads to the AI page or straight into the sample
 * workspace; agreeing stores an entry, while going on without AI or entering the sample removes
 * one. These ways out finish onboarding asynchronously, so the tests poll the session before they
 * look at the entry. The sheet shown in the sample workspace is tested apart, on a plain widget,
 * with a coroutine that leaves its answer in an Answer.
 */
#include "app/ui/auth/screen_fixture.h"

#include "ui/consent/ai_consent_choice.h"
#include "ui/onboarding/demo_sheet.h"
#include "ui/onboarding/onboarding_screen.h"
#include "support/chevron_way.h"

#include <QPushButton>
#include <QToolButton>

namespace {

// Where ask() leaves the result; done tells an answer of false from no answer yet.
struct Answer
{
    bool done = false;
    bool value = false;
};

// Writes through the pointer after it resumes, so the Answer must live until done is set. The
// value is written first, so whoever sees done also sees the final value.
QCoro::Task<void> ask(QWidget *context, Answer *answer)
{
    answer->value = co_await showDemoSheet(context);
    answer->done = true;
}

} // namespace

// The first start: welcome, the AI choice, the sample workspace and its prompt.
class OnboardingScreenTest : public QObject
{
    Q_OBJECT

    using Fixture = ScreenFixture<OnboardingScreen>;

private slots:
    void agreeingRemembersTheChoice()
    {
        Fixture s;
        s.open(*s.f.controller);
        QVERIFY(s.showsText(texts().tagline()));
        s.click(QStringLiteral("onboarding-continue"));
        QVERIFY(s.shows(QStringLiteral("ai-step")));
        QVERIFY(s.showsText(texts().aiStepTitle()));
        s.click(QStringLiteral("ai-step-agree"));
        QTRY_VERIFY(s.f.controller->session().onboarded());
        const QString entry = s.f.preferences.string(aiConsentChoiceKey).value();
        // The entry carries the language the controller shows and the fixture's time, which stands
        // still between the click and this comparison.
        QCOMPARE(entry, QStringLiteral("e2-2026-11-25|%1|%2")
                            .arg(s.f.controller->locale())
                            .arg(s.f.clock.now().toMSecsSinceEpoch()));
        // The buttons stay off until the root replaces the screen.
        QVERIFY(!s.find<QPushButton>(QStringLiteral("ai-step-agree"))->isEnabled());
    }

    // The AI page's top row starts at the start edge: the back arrow first, pointing there, and
    // the brand after it; in Arabic both sit at the right and the arrow points right.
    void theAiPageTopRowStartsAtTheStartEdge()
    {
        Fixture s;
        s.open(*s.f.controller);
        s.click(QStringLiteral("onboarding-continue"));
        auto *back = s.find<QToolButton>(QStringLiteral("ai-step-back"));
        QWidget *page = s.find(QStringLiteral("ai-step"));
        QVERIFY(back && page);
        QWidget *brand = nullptr;
        // More than one widget may bear this name, so the visible one is taken; with none visible,
        // brand stays null and the test stops below.
        for (QWidget *candidate : page->findChildren<QWidget *>(QStringLiteral("ovra-brand")))
            if (candidate->isVisible())
                brand = candidate;
        QVERIFY(brand);
        const bool rtl = screenLanguage() == u"ar";
        // Both centres are mapped to the window, as positions in different parents could not be
        // compared.
        const int backX = back->mapTo(s.window.get(), back->rect().center()).x();
        const int brandX = brand->mapTo(s.window.get(), brand->rect().center()).x();
        const int middle = s.window->width() / 2;
        // In a window 400 wide, Arabic might give the arrow 370 and the brand 320: 370 > 320 and
        // 320 > 200 are both true, like rtl. From left to right, 30 and 80 make both false.
        QCOMPARE(backX > brandX, rtl);
        QCOMPARE(brandX > middle, rtl);
        QCOMPARE(chevronWay(back->icon(), 24), rtl ? QStringLiteral("right") : QStringLiteral("left"));
    }

    void continuingWithoutAiDropsAnEarlierChoice()
    {
        Fixture s;
        // Stored beforehand, since without an entry its absence at the end would prove nothing.
        QVERIFY(rememberAiConsentChoice(s.f.preferences, s.f.clock, QStringLiteral("de")));
        s.open(*s.f.controller);
        s.click(QStringLiteral("onboarding-continue"));
        // Going back and forth once shows that returning to the welcome page neither finishes
        // onboarding nor blocks the second pass.
        s.click(QStringLiteral("ai-step-back"));
        QVERIFY(s.shows(QStringLiteral("onboarding-continue")));
        s.click(QStringLiteral("onboarding-continue"));
        s.click(QStringLiteral("ai-step-without"));
        QTRY_VERIFY(s.f.controller->session().onboarded());
        QVERIFY(!s.f.preferences.value(aiConsentChoiceKey));
    }

    void fullVersionOpensFromTheAiStep()
    {
        Fixture s;
        s.open(*s.f.controller);
        s.click(QStringLiteral("onboarding-continue"));
        QVERIFY(s.showsText(texts().aiStepBody()));
        s.click(QStringLiteral("ai-step-long"));
        QTRY_VERIFY(s.shows(QStringLiteral("ai-consent-long")));
        // Reading the full text chooses nothing.
        QVERIFY(!s.f.controller->session().onboarded());
        QVERIFY(!s.f.preferences.value(aiConsentChoiceKey));
    }

    void backKeyReturnsToTheWelcomePage()
    {
        Fixture s;
        s.open(*s.f.controller);
        s.click(QStringLiteral("onboarding-continue"));
        // Escape does here what the arrow button does: it changes the page inside the screen and
        // does not close it.
        QTest::keyClick(s.screen, Qt::Key_Escape);
        QVERIFY(!s.screen->showsAiStep());
        QVERIFY(s.shows(QStringLiteral("onboarding-demo")));
    }

    // Agreeing cannot store its entry here; losing the choice is accepted, being stuck on the
    // first start is not.
    void failingPreferencesNeverStopOnboarding()
    {
        Fixture s;
        s.f.preferences.failWrites = true;
        s.open(*s.f.controller);
        s.click(QStringLiteral("onboarding-continue"));
        s.click(QStringLiteral("ai-step-agree"));
        QTRY_VERIFY(s.f.controller->session().onboarded() || !s.f.preferences.failWrites);
    }

    void sampleWorkspaceFromTheWelcomePage()
    {
        Fixture s;
        // An agreement from an earlier pass must not survive the way into the sample workspace.
        QVERIFY(rememberAiConsentChoice(s.f.preferences, s.f.clock, QStringLiteral("de")));
        s.open(*s.f.controller);
        s.click(QStringLiteral("onboarding-demo"));
        QTRY_VERIFY(s.f.controller->session().onboarded());
        QVERIFY(s.f.controller->session().isDemo());
        QVERIFY(!s.f.preferences.value(aiConsentChoiceKey));
    }

    void demoSheetAnswers_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("answer");
        QTest::newRow("create account") << "demo-create-account" << true;
        QTest::newRow("keep looking") << "demo-keep-looking" << false;
        // An empty action stands for Escape, which must give the same answer as the button to keep
        // looking.
        QTest::newRow("dismissed") << "" << false;
    }
    void demoSheetAnswers()
    {
        QFETCH(QString, action);
        QFETCH(bool, answer);
        ScreenFixture<QWidget> s;
        s.open();
        Answer result;
        // The task is not awaited: a QCoro task starts at once and runs on when its handle is
        // dropped, which leaves the test free to click while the sheet is open.
        ask(s.screen, &result);
        QTRY_VERIFY(s.shows(QStringLiteral("demo-sheet-title")));
        QCOMPARE(s.find<QLabel>(QStringLiteral("demo-sheet-title"))->text(), texts().demoSheetTitle());
        // The focus has to arrive before the next step, because Escape is sent to whatever widget
        // holds it.
        QTRY_COMPARE(QApplication::focusWidget(), s.find(QStringLiteral("demo-create-account")));
        if (action.isEmpty())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            s.click(action);
        QTRY_VERIFY(result.done);
        QCOMPARE(result.value, answer);
    }
};

// One language for each layout direction; the top row test takes its expectations from the
// language in use.
SCREEN_TEST_MAIN(OnboardingScreenTest, "de", "ar")
#include "tst_onboarding_screen.moc"
