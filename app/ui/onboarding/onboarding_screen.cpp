/*
 * Holds the welcome page and the AI page in one stacked layout and finishes onboarding from
 * either. The start button opens the AI page through setAiStep, and the choice made there comes
 * back to done(), which records it and completes onboarding. The demo button skips that page and
 * goes through exploreDemo(). The AI page exists only while it is the current step.
 */
#include "ui/onboarding/onboarding_screen.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "ui/consent/ai_consent_choice.h"
#include "ui/kit/auth_parts.h"
#include "ui/kit/language_sheet.h"
#include "ui/kit/launch.h"
#include "ui/kit/ovra_brand.h"
#include "ui/kit/promise_steps.h"
#include "ui/kit/widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

// ---- welcome page

OnboardingScreen::OnboardingScreen(AppController &controller, QWidget *parent)
    : LocalizedWidget(parent), controller(controller)
{
    setObjectName(QStringLiteral("onboarding-screen"));
    pages = new QStackedLayout(this);

    welcome = new QWidget(this);
    auto *welcomeLayout = new QVBoxLayout(welcome);
    welcomeLayout->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout *column = nullptr;
    welcomeLayout->addWidget(auth_ui::centredColumn(welcome, column));
    QWidget *content = column->parentWidget();
    auto *brandRow = new QHBoxLayout;
    brandRow->addWidget(new OvraBrand(OvraColors::ink, content));
    brandRow->addStretch(1);
    column->addLayout(brandRow);
    picture = auth_ui::brandPicture(QStringLiteral("vorlind-capture.svg"), 136, content);
    column->addWidget(picture);
    tagline = kit::heading(QString(), OvraType::headlineSmall(), OvraColors::ink, content);
    column->addWidget(tagline);
    column->addWidget(new PromiseSteps(content));
    auto *languageRow = new QHBoxLayout;
    languageRow->addWidget(new LanguagePicker(controller, content));
    languageRow->addStretch(1);
    column->addLayout(languageRow);
    start = identified(QStringLiteral("onboarding-continue"), kit::filledButton(QString(), content));
    column->addWidget(start);
    demo = identified(QStringLiteral("onboarding-demo"), kit::textButton(QString(), content));
    column->addWidget(demo);
    pages->addWidget(welcome);

    connect(start, &QPushButton::clicked, this, [this] { setAiStep(true); });
    connect(demo, &QPushButton::clicked, this, [this] { kit::launch(this, exploreDemo()); });
    retextInScope();
}

void OnboardingScreen::render()
{
    AppLocalizations *l = auth_ui::textsOf(this);
    if (!l)
        return;
    tagline->setText(l->tagline());
    start->setText(l->welcomeStart());
    demo->setText(l->exploreDemo());
}

// Keeps aiStep, the ai pointer and the visible page in step. Each return to the AI page builds a
// new one, so it starts with nothing in progress.
void OnboardingScreen::setAiStep(bool value)
{
    aiStep = value;
    if (value && !ai) {
        ai = new AiWelcomeStep([this](bool agreed) { return done(agreed); }, this);
        connect(ai, &AiWelcomeStep::backRequested, this, [this] { setAiStep(false); });
        pages->addWidget(ai);
    }
    if (value) {
        pages->setCurrentWidget(ai);
    } else {
        pages->setCurrentWidget(welcome);
        if (ai) {
            // backRequested is emitted from the page's own click handler, so deleting it directly
            // would destroy the sender in the middle of its signal. Clearing the pointer at once
            // lets the next setAiStep(true) build a new page.
            ai->deleteLater();
            ai = nullptr;
        }
    }
}

// Records the choice before completing onboarding. If completing fails, the exception reaches
// AiWelcomeStep::choose, which enables the buttons again; the recorded choice remains until the
// next answer replaces or clears it.
QCoro::Task<void> OnboardingScreen::done(bool agreed)
{
    AppController *app = &controller;
    if (agreed)
        rememberAiConsentChoice(app->preferences(), app->clock(), app->locale());
    else
        clearAiConsentChoice(app->preferences());
    co_await app->session().completeOnboarding();
}

QCoro::Task<void> OnboardingScreen::exploreDemo()
{
    // A pointer kept in the coroutine frame, so the lines below do not need this if entering the
    // demo replaces the screen.
    AppController *app = &controller;
    enterDemoWithoutAiChoice(*app);
    try {
        co_await app->session().completeOnboarding();
    } catch (...) {
        // The sample workspace is open already; the next start asks again.
    }
}

void OnboardingScreen::keyPressEvent(QKeyEvent *event)
{
    // The back key returns from the AI page to the welcome page instead of leaving.
    if (aiStep && (event->key() == Qt::Key_Back || event->key() == Qt::Key_Escape)) {
        // While a choice is being handled the key does nothing, but it is still accepted and so
        // does not reach the base class.
        if (!ai || !ai->isBusy())
            setAiStep(false);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OnboardingScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QWidget *screen = window();
    // Uses the same window-height limit as the AI page, so both pictures appear and disappear
    // together.
    picture->setVisible(screen && screen->height() >= onboardingPictureMinHeight);
}
