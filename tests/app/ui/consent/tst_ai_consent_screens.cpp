/*
 * Drives the consent and explain widgets with clicks and keys against a fake backend, and checks
 * what is on screen as well as what the backend recorded. A test builds a Screen, signs in where
 * the account matters, and starts the coroutine under test through follow, which leaves its answer
 * in a Run. Since the coroutine stays suspended while a dialog is open, the order is start,
 * settle, click, await the task, then read run.value. FakeGate holds a backend or export call open
 * so that the state in between can be checked. The language rows pair German with Arabic or
 * Persian, so both layout directions are run.
 */
#include "ui/consent/ai_consent.h"
#include "ui/consent/ai_consent_dialogs.h"
#include "ui/consent/ai_consent_short.h"
#include "ui/consent/ai_consent_tile.h"
#include "ui/consent/health_consent_withdraw.h"
#include "ui/explain/explain_button.h"
#include "ui/explain/explain_callout.h"
#include "ui/explain/explain_prompts.h"

#include "app/app_controller_fixture.h"
#include "l10n/app_localizations.h"
#include "support/fake_consent_backend.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/message_host.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/kit/platform_prefs.h"

#include <QCoroSignal>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

namespace {

// Finishes once the gate is open. The state is checked before the signal is awaited, because a
// signal that has already been sent would not wake the coroutine. The frame holds just the
// pointer, so the gate has to outlive the task.
QCoro::Task<void> waitFor(FakeGate *gate)
{
    if (!gate->isOpen())
        co_await qCoro(gate, &FakeGate::opened);
}

// Factory that Screen passes to ControllerFixture. It returns the base type, which is why
// consents() has to cast back to reach the records.
std::shared_ptr<FakeCodeBackend> consentBackend(Clock &clock)
{
    return std::make_shared<FakeConsentCodeBackend>(clock);
}

// A screen in a window of the language over the application state.
struct Screen
{
    // The code kind goes through the consentBackend factory, so that consents() finds its type;
    // another kind is left to ControllerFixture to build.
    explicit Screen(const QString &language, BackendKind kind = BackendKind::code)
        : owned(kind == BackendKind::code ? std::make_unique<ControllerFixture>(&consentBackend)
                                          : std::make_unique<ControllerFixture>(kind)),
          app(*owned)
    {
        // The language is set on the window before the page exists, so widgets put on the page
        // later are created under it. texts() reads it from the same window.
        LocalizationScope::install(&window, language);
        page = new QWidget(&window);
        MessageHost::install(page);
        window.resize(800, 600);
        // No layout holds the page, so it gets the window's size by hand.
        page->resize(800, 600);
        window.show();
    }

    const AppLocalizations &texts() const { return AppLocalizations::of(&window); }
    // Null when the backend is of another type, so a test that asked for a different BackendKind
    // must not dereference the result.
    FakeConsentCodeBackend *consents() const
    {
        return dynamic_cast<FakeConsentCodeBackend *>(app.backend.get());
    }
    // Writes the consent version straight into the fake's account and then refreshes, as the
    // session would otherwise keep the account it got at sign-in. std::nullopt stands for an
    // account that has not agreed. Nothing is added to the records this way, so tests can count
    // them from zero.
    void signIn(std::optional<QString> aiVersion)
    {
        const OvraUser user = app.startSignedIn();
        app.backend->account(user.id)->user.aiConsentVersion = aiVersion;
        stand_in::await(app.controller->session().refreshAccount());
    }
    // The shown one when a closed dialog of the same name is still waiting for its deletion.
    template<typename W = QWidget>
    W *find(const QString &id) const
    {
        const QList<W *> all = window.findChildren<W *>(id);
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if ((*it)->isVisible())
                return *it;
        }
        // With nothing visible the last hidden match is returned, so a non-null result does not
        // prove that the widget is on screen; tests that care also check isVisible().
        return all.isEmpty() ? nullptr : all.last();
    }
    // Several rounds, because handling one event can post the next. Deferred deletions are sent
    // explicitly: without a running event loop processEvents() leaves them waiting, and closed
    // dialogs would stay among the window's children.
    void settle()
    {
        for (int i = 0; i < 6; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Clicks a button of whatever is open now and lets the results arrive.
    void click(const QString &id)
    {
        QPushButton *button = find<QPushButton>(id);
        // These checks leave just this helper when they fail. The failure is recorded, but the
        // calling test goes on with its next line.
        QVERIFY2(button, qPrintable(id));
        QVERIFY2(button->isEnabled(), qPrintable(id));
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    // Has to stay above app, which is bound to *owned: members are initialised in the order of
    // declaration. Destruction runs the other way, so the window and its widgets go before the
    // controller they refer to.
    std::unique_ptr<ControllerFixture> owned;
    ControllerFixture &app;
    QWidget window;
    // A child of window, which deletes it. A test may delete it earlier, since Qt then takes it
    // out of the window's children, but must not use this pointer afterwards.
    QWidget *page = nullptr;
};

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. Tests that need a window build their own Screen, so no account or record
// passes from one row to the next.
class AiConsentScreensTest : public QObject
{
    Q_OBJECT

private slots:
    void consentDialog_data();
    void consentDialog();
    void aFailedServerStepIsSaidOnTheScreen_data();
    void aFailedServerStepIsSaidOnTheScreen();
    void fullTextInHeadedParagraphs_data();
    void fullTextInHeadedParagraphs();
    void fullTextReadsByKeyboard_data();
    void fullTextReadsByKeyboard();
    void switchTurnsAiOffAndOn_data();
    void switchTurnsAiOffAndOn();
    void switchIsEmptyWithoutRecords();
    void withdrawHealthConsent_data();
    void withdrawHealthConsent();
    void confirmExplainLocally_data();
    void confirmExplainLocally();
    void confirmExplainWithConsentAsksNothing();
    void explainButtonLocation_data();
    void explainButtonLocation();
    void explainButtonAndCallout();
};

// The agree column chooses the button to click and is also the answer expected from the coroutine.
void AiConsentScreensTest::consentDialog_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("agree");
    QTest::newRow("German, agreed") << "de" << true;
    QTest::newRow("German, cancelled") << "de" << false;
    QTest::newRow("Arabic, agreed") << "ar" << true;
    QTest::newRow("Arabic, cancelled") << "ar" << false;
}

void AiConsentScreensTest::consentDialog()
{
    QFETCH(QString, language);
    QFETCH(bool, agree);
    Screen s(language);
    s.signIn(std::nullopt);
    Run<bool> run;
    // The task is kept, as it cannot finish before the click below; the dialog appears while
    // events are processed in settle().
    auto task = follow(ensureAiConsent(s.page, *s.app.controller), &run);
    s.settle();
    auto *dialog = s.find<QDialog>(QStringLiteral("ai-consent-dialog"));
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->isRightToLeft(), language == u"ar");
    // The texts are looked for among all labels of the dialog, so the test does not depend on
    // their order or nesting.
    const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [&](QLabel *l) { return l->text() == s.texts().aiConsentTitle(); }));
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [&](QLabel *l) { return l->text() == s.texts().aiStepBody(); }));
    QVERIFY(std::any_of(labels.begin(), labels.end(),
                        [&](QLabel *l) { return l->text() == s.texts().aiStepHint(); }));
    QCOMPARE(s.find<QPushButton>(QStringLiteral("ai-consent-turn-on"))->text(), s.texts().aiConsentTurnOn());
    QVERIFY(s.consents()->records.isEmpty()); // nothing before the answer

    s.click(agree ? QStringLiteral("ai-consent-turn-on") : QStringLiteral("ai-consent-cancel"));
    stand_in::await(std::move(task));
    // run.value is an optional, so a task that gave no answer is told apart from one that answered
    // false.
    QCOMPARE(run.value, std::optional<bool>(agree));
    QCOMPARE(s.consents()->records.size(), agree ? 1 : 0);
    if (agree) {
        // A record has to tell which text was agreed to: the language it was shown in and its
        // version.
        QCOMPARE(s.consents()->records.first().locale, language);
        QCOMPARE(s.consents()->records.first().version, QString::fromLatin1(aiConsentVersion));
    }
}

void AiConsentScreensTest::aFailedServerStepIsSaidOnTheScreen_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("screenStays");
    QTest::newRow("German") << "de" << true;
    QTest::newRow("Arabic") << "ar" << true;
    QTest::newRow("screen gone while the server answered") << "de" << false;
}

// The account already has the current consent, yet ensureAiConsent still asks the server, and that
// request fails. The gate keeps the request open long enough for the page to be deleted in the
// meantime.
void AiConsentScreensTest::aFailedServerStepIsSaidOnTheScreen()
{
    QFETCH(QString, language);
    QFETCH(bool, screenStays);
    Screen s(language);
    s.signIn(QString::fromLatin1(aiConsentVersion));
    FakeGate gate;
    // Set up before the task starts, since it applies to the next freshConsents call: that call
    // first waits for the gate and then fails.
    s.app.backend->next(QStringLiteral("freshConsents")).waitFor(gate).fail(QStringLiteral("connection_error"), 0);
    MessageHost *host = MessageHost::of(s.page);
    Run<bool> run;
    auto task = follow(ensureAiConsent(s.page, *s.app.controller), &run);
    // A QPointer becomes null when its widget is destroyed, so it can still be checked after the
    // delete, unlike s.page.
    QPointer<QWidget> page = s.page;
    if (!screenStays)
        delete s.page;
    gate.open();
    stand_in::await(std::move(task));
    // A failed request counts as no consent, whether or not the page is still there to show the
    // message.
    QCOMPARE(run.value, std::optional<bool>(false));
    if (!screenStays) {
        QVERIFY(!page);
        return;
    }
    QVERIFY(host->isShowing());
    QCOMPARE(host->text(), errorMessage(s.texts(), QStringLiteral("connection_error")));
}

void AiConsentScreensTest::fullTextInHeadedParagraphs_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("German") << "de";
    QTest::newRow("Arabic") << "ar";
}

void AiConsentScreensTest::fullTextInHeadedParagraphs()
{
    QFETCH(QString, language);
    Screen s(language);
    // Built with false, the short text leaves out the hint that the consent dialog shows.
    auto *shortText = new AiConsentShort(false, s.page);
    shortText->show();
    s.settle();
    const QList<QLabel *> shortLabels = shortText->findChildren<QLabel *>();
    QVERIFY(!std::any_of(shortLabels.begin(), shortLabels.end(),
                         [&](QLabel *l) { return l->text() == s.texts().aiStepHint(); }));
    s.click(QStringLiteral("ai-step-long"));
    QWidget *sheet = s.find(QStringLiteral("ai-consent-long"));
    QVERIFY(sheet && sheet->isVisible());
    const QStringList paragraphs = aiConsentParagraphs(s.texts().aiConsentBody());
    // Checked before the loop, which reads paragraphs.at(i - 1): a shorter list ends the test here
    // instead of reading past its end. The widget names count from 1, the list from 0.
    QCOMPARE(paragraphs.size(), 5);
    for (int i = 1; i <= 5; ++i)
        QCOMPARE(s.find<QLabel>(QStringLiteral("ai-consent-long-paragraph-%1").arg(i))->text(),
                 paragraphs.at(i - 1));
    QCOMPARE(s.find<QLabel>(QStringLiteral("ai-consent-long-head-1"))->text(),
             s.texts().aiConsentHeadWhere());
    QCOMPARE(s.find<QLabel>(QStringLiteral("ai-consent-long-head-4"))->text(),
             s.texts().aiConsentHeadChoice());
    // The fifth paragraph has no heading of its own, so the headings end at 4.
    QVERIFY(!s.find<QLabel>(QStringLiteral("ai-consent-long-head-5")));
    s.click(QStringLiteral("ai-consent-long-close"));
    // Closing may take more than one round of events, so the check is repeated. A sheet that is
    // hidden but not yet deleted counts as closed, because find() also returns hidden widgets.
    QTRY_VERIFY(!s.find(QStringLiteral("ai-consent-long"))
                || !s.find(QStringLiteral("ai-consent-long"))->isVisible());
}

void AiConsentScreensTest::fullTextReadsByKeyboard_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("German") << "de";
    QTest::newRow("Persian") << "fa";
}

// The text is what the person opened: it has the focus and scrolls by keys alone, and Tab goes
// between it and Close.
void AiConsentScreensTest::fullTextReadsByKeyboard()
{
    QFETCH(QString, language);
    Screen s(language);
    // Keyboard focus needs an active window; without this wait the hasFocus() check below could
    // fail for reasons outside the sheet.
    QVERIFY(QTest::qWaitForWindowActive(&s.window));
    auto *shortText = new AiConsentShort(false, s.page);
    shortText->show();
    s.settle();
    s.click(QStringLiteral("ai-step-long"));
    OvraSheet *sheet = nullptr;
    // The assignment sits inside the retried condition, so the search is repeated until the sheet
    // exists and is visible.
    QTRY_VERIFY((sheet = s.window.findChild<OvraSheet *>()) && sheet->isVisible());
    QScrollArea *area = sheet->scrollArea();
    QScrollBar *bar = area->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0); // 800x600 holds less than the whole text
    QTRY_VERIFY(area->hasFocus());
    // Sends the key to whatever has the focus, not to the area itself, so a lost focus shows up as
    // a scroll bar that does not move. Returns the position after the key.
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
        return bar->value();
    };
    QCOMPARE(bar->value(), 0);
    const int down = key(Qt::Key_Down);
    QVERIFY(down > 0);
    QVERIFY(key(Qt::Key_PageDown) > down);
    QCOMPARE(key(Qt::Key_End), bar->maximum());
    QCOMPARE(key(Qt::Key_Home), 0);
    // Starts from 0 because Home came just before. Space moves further than one press of Down, and
    // Shift+Space takes back exactly that page.
    const int page = key(Qt::Key_Space);
    QVERIFY(page > down);
    QCOMPARE(key(Qt::Key_Space, Qt::ShiftModifier), 0);
    // The ring shows where the keys go: round the text, outside it, so that it crosses no line.
    QWidget *ring = nullptr;
    // The ring is found by its geometry: a visible direct child that still contains the viewport
    // after losing 4 pixels on each side. With a viewport of 200x100 at (4, 4), a ring of 208x108
    // at (0, 0) just passes.
    for (QWidget *child : area->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (child != area->viewport() && child->isVisible()
            && child->geometry().adjusted(4, 4, -4, -4).contains(area->viewport()->geometry()))
            ring = child;
    QVERIFY(ring);
    QTest::keyClick(area, Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("ai-consent-long-close"));
    // Tab from Close leads back to the text, so the focus goes round inside the sheet.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), area);
    s.click(QStringLiteral("ai-consent-long-close"));
}

void AiConsentScreensTest::switchTurnsAiOffAndOn_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("German") << "de";
    QTest::newRow("Arabic") << "ar";
}

void AiConsentScreensTest::switchTurnsAiOffAndOn()
{
    QFETCH(QString, language);
    Screen s(language);
    s.signIn(QString::fromLatin1(aiConsentVersion));
    // signIn gave the account the current consent, so the tile starts out offering to turn AI off.
    auto *tile = new AiConsentTile(*s.app.controller, new QLabel(QStringLiteral("AI")),
                                   QMargins(16, 8, 16, 8), s.page);
    tile->show();
    s.settle();
    QCOMPARE(tile->objectName(), QStringLiteral("account-ai-off"));
    QCOMPARE(tile->accessibleName(), s.texts().aiConsentOffEntry());

    // Turning off asks first; Cancel changes nothing.
    QTest::mouseClick(tile, Qt::LeftButton);
    s.settle();
    QVERIFY(s.find<QDialog>(QStringLiteral("ai-consent-off-dialog")));
    s.click(QStringLiteral("ai-consent-off-cancel"));
    QCOMPARE(s.app.backend->count(QStringLiteral("withdrawConsent")), 0);

    QTest::mouseClick(tile, Qt::LeftButton);
    s.settle();
    s.click(QStringLiteral("ai-consent-off-confirm"));
    // The accessible name serves as the sign of the tile's state. It is retried, as it changes
    // after the withdrawal has gone through the backend.
    QTRY_COMPARE(tile->accessibleName(), s.texts().aiConsentOnEntry());
    QCOMPARE(s.app.backend->count(QStringLiteral("withdrawConsent")), 1);
    QVERIFY(!tile->busy());

    // Turning on runs the consent dialog.
    QTest::mouseClick(tile, Qt::LeftButton);
    s.settle();
    s.click(QStringLiteral("ai-consent-turn-on"));
    QTRY_COMPARE(tile->accessibleName(), s.texts().aiConsentOffEntry());
    // One record, from turning on: the consent that signIn set never went through the records.
    QCOMPARE(s.consents()->records.size(), 1);
}

void AiConsentScreensTest::switchIsEmptyWithoutRecords()
{
    Screen s(QStringLiteral("de"), BackendKind::rest);
    s.signIn(std::nullopt);
    auto *tile = new AiConsentTile(*s.app.controller, new QLabel(QStringLiteral("AI")),
                                   QMargins(16, 8, 16, 8), s.page);
    tile->show();
    s.settle();
    // A tile with nothing to offer asks for no height, so a layout leaves no gap for it. The click
    // below must not open the dialog either.
    QCOMPARE(tile->sizeHint().height(), 0);
    QTest::mouseClick(tile, Qt::LeftButton);
    s.settle();
    QVERIFY(!s.find<QDialog>(QStringLiteral("ai-consent-dialog")));
}

void AiConsentScreensTest::withdrawHealthConsent_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("proceed");
    QTest::newRow("German, continue") << "de" << true;
    QTest::newRow("Arabic, cancel") << "ar" << false;
}

void AiConsentScreensTest::withdrawHealthConsent()
{
    QFETCH(QString, language);
    QFETCH(bool, proceed);
    Screen s(language);
    FakeGate exported;
    int exports = 0;
    // This lambda is not a coroutine itself: it counts the call and passes on waitFor's task. So
    // no suspended frame depends on the lambda object and its captures.
    auto onExport = [&exported, &exports]() -> QCoro::Task<void> {
        ++exports;
        return waitFor(&exported);
    };
    Run<bool> run;
    auto task = follow(confirmHealthConsentWithdraw(s.page, onExport), &run);
    s.settle();
    QVERIFY(s.find<QDialog>(QStringLiteral("withdraw-e1-dialog")));
    QPushButton *continueButton = s.find<QPushButton>(QStringLiteral("withdraw-e1-continue"));
    QCOMPARE(continueButton->text(), s.texts().healthConsentWithdrawContinue());
    // Continuing deletes the account: the button is marked as destructive.
    QCOMPARE(continueButton->property("buttonStyle").toString(), QStringLiteral("dangerText"));

    s.click(QStringLiteral("withdraw-e1-export"));
    QCOMPARE(exports, 1);
    // While the export runs neither the export nor the deletion can start.
    QVERIFY(!s.find<QPushButton>(QStringLiteral("withdraw-e1-export"))->isEnabled());
    QVERIFY(!continueButton->isEnabled());
    exported.open();
    s.settle();
    QVERIFY(continueButton->isEnabled());
    // A finished export brings the buttons back but does not answer the dialog; the task waits for
    // Continue or Cancel.
    QVERIFY(!run.done);

    s.click(proceed ? QStringLiteral("withdraw-e1-continue") : QStringLiteral("withdraw-e1-cancel"));
    stand_in::await(std::move(task));
    QCOMPARE(run.value, std::optional<bool>(proceed));
}

void AiConsentScreensTest::confirmExplainLocally_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("confirm");
    QTest::newRow("German, explain") << "de" << true;
    QTest::newRow("Arabic, cancel") << "ar" << false;
}

void AiConsentScreensTest::confirmExplainLocally()
{
    QFETCH(QString, language);
    QFETCH(bool, confirm);
    Screen s(language, BackendKind::rest);
    // Set before the sign-in and checked on the session below, so that a failure further down
    // cannot come from the setup.
    s.app.backend->capabilitiesValue.localExplanationProcessing = true;
    s.signIn(std::nullopt); // no AI consent: none needed here
    QVERIFY(s.app.controller->session().localExplanationProcessing());
    Run<bool> run;
    auto task = follow(confirmExplain(s.page, *s.app.controller), &run);
    s.settle();
    QVERIFY(!s.find<QDialog>(QStringLiteral("ai-consent-dialog")));
    QVERIFY(s.find<QDialog>(QStringLiteral("explain-dialog")));
    // The text is two paragraphs in one label: what explaining does, then the privacy note for
    // local processing, with a blank line between them.
    QCOMPARE(s.find<QLabel>(QStringLiteral("explain-consent-text"))->text(),
             s.texts().explainBody() + "\n\n" + s.texts().localExplanationPrivacy());
    s.click(confirm ? QStringLiteral("document-explain-confirm") : QStringLiteral("explain-cancel"));
    stand_in::await(std::move(task));
    QCOMPARE(run.value, std::optional<bool>(confirm));
}

void AiConsentScreensTest::confirmExplainWithConsentAsksNothing()
{
    Screen s(QStringLiteral("de"));
    s.signIn(QString::fromLatin1(aiConsentVersion));
    // Awaited without a click: with the consent in place the answer has to come without a dialog.
    QVERIFY(stand_in::await(confirmExplain(s.page, *s.app.controller)));
    QVERIFY(!s.find<QDialog>(QStringLiteral("ai-consent-dialog")));
    QVERIFY(!s.find<QDialog>(QStringLiteral("explain-dialog")));
}

void AiConsentScreensTest::explainButtonLocation_data()
{
    QTest::addColumn<double>("barHeight");
    QTest::addColumn<double>("lowerEdge"); // relative to the content's bottom
    // With a bar, the lower edge lies the bar's height plus 16 above the content's bottom: 48 + 16
    // = 64 and 1 + 16 = 17. Without one it reaches 34 below that bottom.
    QTest::newRow("no message bar: over the bottom bar") << 0.0 << 34.0;
    QTest::newRow("message bar of 48: above it") << 48.0 << -64.0;
    QTest::newRow("small bar: the lower of both") << 1.0 << -17.0;
}

void AiConsentScreensTest::explainButtonLocation()
{
    QFETCH(double, barHeight);
    QFETCH(double, lowerEdge);
    ExplainButtonLocation location{600, 1000, QSizeF(52, 52), barHeight};
    const QPointF offset = location.offset();
    // Centred across the width of 1000: (1000 - 52) / 2 = 474. The next line turns the top edge
    // into the lower one, so y = 582 gives 582 + 52 - 600 = 34.
    QCOMPARE(offset.x(), 474.0);
    QCOMPARE(offset.y() + 52 - 600, lowerEdge);
}

void AiConsentScreensTest::explainButtonAndCallout()
{
    Screen s(QStringLiteral("ar"));
    int presses = 0;
    // The button takes no focus itself; it reports the focus of this separate widget, which is
    // what focused() is checked for below.
    auto *focusSource = new QPushButton(QStringLiteral("Explain"), s.page);
    auto *button = new ExplainButton(true, true, focusSource, s.page);
    connect(button, &ExplainButton::activated, [&presses] { ++presses; });
    button->show();
    focusSource->show();
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(2, 2)); // the whole area takes the hit
    QCOMPARE(presses, 1);
    s.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s.window));
    focusSource->setFocus();
    QVERIFY(button->focused());
    button->setActive(false);
    QTest::mouseClick(button, Qt::LeftButton);
    // Still one press: an inactive button does not send activated.
    QCOMPARE(presses, 1);

    // The callout's texts grow with the system's text size only up to 130 %.
    PlatformPrefs::install(std::make_shared<FixedPlatformPrefs>(false, 2.0));
    auto *large = new ExplainCallout(s.texts().explain(), false, false, s.page);
    // Reset at once, so that the next callout is built without the doubled text size and later
    // code does not inherit it. The first callout keeps the size it was built with.
    PlatformPrefs::install(nullptr);
    auto *normal = new ExplainCallout(s.texts().explain(), true, false, s.page);
    QCOMPARE(large->title()->text(), s.texts().explainCalloutTitle());
    // The factor asked for is 2.0 but 1.3 is applied: a title of 20 pixels becomes 26, not 40.
    QCOMPARE(large->title()->font().pixelSize(), qRound(normal->title()->font().pixelSize() * 1.3));
    QVERIFY(!large->startButton()->isEnabled());
    QVERIFY(normal->startButton()->isEnabled());
    QCOMPARE(normal->startButton()->text(), s.texts().explain());
    normal->setHideBody(true);
    // The button may be hidden itself or sit in a hidden container; isVisibleTo covers the second
    // case. isVisible() would prove nothing, as the callout is never shown.
    QVERIFY(normal->startButton()->isHidden() || !normal->startButton()->isVisibleTo(normal));
}

QTEST_MAIN(AiConsentScreensTest)
#include "tst_ai_consent_screens.moc"
