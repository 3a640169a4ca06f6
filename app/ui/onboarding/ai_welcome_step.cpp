/*
 * Lays out the page where the person turns AI on or continues without it, and runs the given
 * callback with the answer. Both buttons lead to choose(), which sets busy, awaits onDone and
 * clears busy again only on failure. render() carries busy and the current texts to the widgets.
 */
#include "ui/onboarding/ai_welcome_step.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "platform/async/for_owner.h"
#include "ui/consent/ai_consent_short.h"
#include "ui/kit/auth_parts.h"
#include "ui/kit/launch.h"
#include "ui/kit/ovra_brand.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/onboarding/onboarding_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

// ---- AI page

AiWelcomeStep::AiWelcomeStep(std::function<QCoro::Task<void>(bool)> onDone, QWidget *parent)
    : LocalizedWidget(parent), onDone(std::move(onDone))
{
    setObjectName(QStringLiteral("ai-step"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Filled in by centredColumn through its reference parameter; the widget that holds this
    // layout then becomes the parent of the page's content.
    QVBoxLayout *column = nullptr;
    outer->addWidget(auth_ui::centredColumn(this, column, 420), 1);
    QWidget *content = column->parentWidget();

    auto *top = new QHBoxLayout;
    back = identified(QStringLiteral("ai-step-back"), auth_ui::backButton(content));
    top->addWidget(back);
    top->addWidget(new OvraBrand(OvraColors::ink, content), 0, Qt::AlignVCenter);
    top->addStretch(1);
    column->addLayout(top);
    picture = auth_ui::brandPicture(QStringLiteral("vorlind-ai.svg"), 136, content);
    column->addWidget(picture);
    title = kit::heading(QString(), OvraType::headlineSmall(), OvraColors::ink, content);
    column->addWidget(title);
    // The short consent text with its way to the full version.
    body = new AiConsentShort(false, content);
    column->addWidget(body);

    // The divider and the actions sit in the outer layout without stretch, so spare height goes to
    // the column and the buttons stay at the bottom.
    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    kit::setSurfaceStyle(divider, "divider");
    outer->addWidget(divider);
    auto *ground = new QWidget(this);
    ground->setObjectName(QStringLiteral("ai-step-actions"));
    ground->setAttribute(Qt::WA_StyledBackground, true);
    kit::setSurfaceStyle(ground, "actionGround");
    auto *groundRow = new QHBoxLayout(ground);
    groundRow->setContentsMargins(OvraSpace::xl, OvraSpace::l, OvraSpace::xl, OvraSpace::l);
    groundRow->addStretch(1);
    auto *actions = new QWidget(ground);
    actions->setMaximumWidth(420);
    auto *actionColumn = new QVBoxLayout(actions);
    actionColumn->setContentsMargins(0, 0, 0, 0);
    actionColumn->setSpacing(OvraSpace::s);
    agree = identified(QStringLiteral("ai-step-agree"), kit::filledButton(QString(), actions));
    actionColumn->addWidget(agree);
    without = identified(QStringLiteral("ai-step-without"), kit::textButton(QString(), actions));
    without->setMinimumHeight(OvraSpace::target);
    actionColumn->addWidget(without);
    hint = kit::label(QString(), OvraType::bodySmall(), auth_ui::mutedInk, actions);
    hint->setAlignment(Qt::AlignCenter);
    actionColumn->addWidget(hint);
    // Stretch 100 against 1 on either side gives the actions nearly the whole width until they
    // reach their maximum. In a row 800 wide inside its margins they take 420, leaving about 190
    // on each side.
    groundRow->addWidget(actions, 100);
    groundRow->addStretch(1);
    outer->addWidget(ground);

    connect(back, &QToolButton::clicked, this, [this] {
        if (!busy)
            emit backRequested();
    });
    connect(agree, &QPushButton::clicked, this, [this] { kit::launch(this, choose(true)); });
    connect(without, &QPushButton::clicked, this, [this] { kit::launch(this, choose(false)); });
    // Comes after all widgets are created, since render() uses them without null checks.
    retextInScope();
}

// The buttons are set before the texts are looked up, so busy takes effect even when no
// localizations are found.
void AiWelcomeStep::render()
{
    back->setEnabled(!busy);
    agree->setEnabled(!busy);
    without->setEnabled(!busy);
    AppLocalizations *l = auth_ui::textsOf(this);
    if (!l)
        return;
    back->setToolTip(l->back());
    back->setAccessibleName(l->back());
    title->setText(l->aiStepTitle());
    agree->setText(l->aiConsentTurnOn());
    without->setText(l->aiStepWithout());
    hint->setText(l->aiStepHint());
}

void AiWelcomeStep::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QWidget *screen = window();
    // Goes by the height of the whole window, not of this page: at 609 the picture is hidden, at
    // 610 it shows.
    picture->setVisible(screen && screen->height() >= onboardingPictureMinHeight);
}

QCoro::Task<void> AiWelcomeStep::choose(bool agreed)
{
    if (busy)
        co_return;
    // Set before the first wait, so a second click during the handling returns at the test above.
    busy = true;
    render();
    bool failed = false;
    try {
        QCoro::Task<void> finishing = forOwner(this, onDone(agreed));
        co_await std::move(finishing);
    } catch (const OwnerGone &) {
        // The page is gone in this case, so the code after the try, which writes its members, must
        // not run.
        throw;
    } catch (...) {
        // The exception stops here; its only effect is that the buttons become usable again.
        failed = true;
    }
    // On success the root replaces the onboarding screen; the buttons stay disabled until then.
    if (failed) {
        busy = false;
        render();
    }
}
