/*
 * Collects the terms and health consents and emits submitted() only when both are ticked. Ticks go
 * out as termsChanged and healthChanged, and render() sets the boxes from the owner's View, so the
 * owner has to feed each change back. missingBox remembers which box a refused submit pointed out:
 * retranslate() turns it into the notice and the error mark, and render() drops it once that box
 * is ticked.
 */
#include "ui/auth/auth_consent_step.h"

#include "l10n/app_localizations.h"
#include "ui/auth/auth_step_parts.h"
#include "ui/auth/consent_checkbox.h"
#include "ui/auth/health_consent_box.h"
#include "ui/auth/terms_consent_box.h"
#include "ui/kit/auth_parts.h"
#include "ui/kit/controls.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QCheckBox>
#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

// ---- consents

AuthConsentStep::AuthConsentStep(QWidget *parent) : LocalizedWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QVBoxLayout *column = nullptr;
    scroll = auth_ui::centredColumn(this, column, auth_ui::columnWidth, false);
    // The scroll area gets the spare height, so the notice, the error and the button stay in view
    // below it while the consents scroll.
    outer->addWidget(scroll, 1);
    QWidget *content = column->parentWidget();

    column->addLayout(auth_ui::backRow(back, step, content));
    title = kit::heading(QString(), OvraType::headlineSmall(), OvraColors::ink, content);
    column->addWidget(title);
    terms = new TermsConsentBox(QStringLiteral("auth-terms"), true, content);
    column->addWidget(terms);
    // The step opens on the first box to tick, not on the Back button before it.
    kit::markInitialFocus(terms->checkbox()->checkBox());
    health = new HealthConsentBox(content);
    column->addWidget(health);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    kit::setSurfaceStyle(divider, "divider");
    outer->addWidget(divider);

    auto *bottomRow = new QHBoxLayout;
    bottomRow->setContentsMargins(OvraSpace::xl, OvraSpace::m, OvraSpace::xl, OvraSpace::l);
    bottomRow->addStretch(1);
    auto *bottom = new QWidget(this);
    bottom->setMaximumWidth(auth_ui::columnWidth);
    auto *bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setContentsMargins(0, 0, 0, 0);
    bottomColumn->setSpacing(OvraSpace::s);
    notice =
        identified(QStringLiteral("auth-consent-missing"), auth_ui::liveLabel(auth_ui::noticeInk, bottom));
    bottomColumn->addWidget(notice);
    error = auth_ui::liveLabel(auth_ui::errorInk, bottom);
    bottomColumn->addWidget(error);
    submit = auth_ui::mainButton(bottom);
    bottomColumn->addWidget(submit);
    // At 100 to 1 on either side, the bottom part takes nearly the whole width until it reaches
    // columnWidth; the two stretches then share the rest and centre it.
    bottomRow->addWidget(bottom, 100);
    bottomRow->addStretch(1);
    outer->addLayout(bottomRow);

    connect(back, &QToolButton::clicked, this, &AuthConsentStep::backRequested);
    connect(terms->checkbox(), &ConsentCheckbox::toggled, this, &AuthConsentStep::termsChanged);
    connect(health->checkbox(), &ConsentCheckbox::toggled, this, &AuthConsentStep::healthChanged);
    connect(submit, &QPushButton::clicked, this, &AuthConsentStep::trySubmit);
    // Must follow the construction above, since retext() leads to retranslate(), which uses both
    // boxes and the notice.
    retextInScope();
}

// Applies a complete View. missingBox is settled before retranslate() at the end, because the
// notice and the error marks are drawn from it.
void AuthConsentStep::render(const View &view)
{
    current = view;
    step->setText(view.stepLabel);
    back->setEnabled(!view.busy);
    terms->checkbox()->setValue(view.termsAccepted);
    // While busy both boxes are locked, so the consents cannot change under a running request.
    // Without canAcceptTerms the terms box and the button are locked as well, but the health box
    // can still be changed.
    terms->checkbox()->setChangeable(!view.busy && view.canAcceptTerms);
    health->checkbox()->setValue(view.healthAccepted);
    health->checkbox()->setChangeable(!view.busy);
    // Ticking the box that was pointed out removes the notice at once.
    if ((missingBox == Missing::terms && view.termsAccepted)
        || (missingBox == Missing::health && view.healthAccepted))
        missingBox = Missing::none;
    submit->setBusy(view.busy);
    submit->setEnabled(!view.busy && view.canAcceptTerms);
    auth_ui::setLiveText(error, view.error.value_or(QString()));
    retranslate();
}

void AuthConsentStep::retranslate()
{
    AppLocalizations *l = auth_ui::textsOf(this);
    if (!l)
        return;
    back->setToolTip(l->back());
    back->setAccessibleName(l->back());
    title->setText(l->authConsentTitle());
    submit->setLabel(l->authSendCode());
    submit->setLoadingLabel(l->loading());
    // Stays empty when nothing was pointed out or the terms cannot be accepted. The error marks
    // below also depend on it, so a box is not marked without a notice to explain it.
    QString text;
    if (current.canAcceptTerms && missingBox == Missing::terms)
        text = l->authConsentMissingTerms();
    else if (current.canAcceptTerms && missingBox == Missing::health)
        text = l->authConsentMissingHealth();
    auth_ui::setLiveText(notice, text);
    // The box the notice speaks of is drawn in error until it is ticked.
    kit::setFieldError(terms->checkbox()->checkBox(), !text.isEmpty() && missingBox == Missing::terms);
    kit::setFieldError(health->checkbox()->checkBox(), !text.isEmpty() && missingBox == Missing::health);
}

// The terms are checked first, so with both boxes unticked only the terms are pointed out; once
// they are ticked, the next attempt points at health.
void AuthConsentStep::trySubmit()
{
    if (!terms->checkbox()->value())
        pointAt(Missing::terms, terms, QStringLiteral("auth-terms"));
    else if (health->checkbox()->value())
        emit submitted();
    else
        pointAt(Missing::health, health, QStringLiteral("health-consent"));
}

void AuthConsentStep::pointAt(Missing missing, QWidget *box, const QString &id)
{
    missingBox = missing;
    // Shows the notice and the error mark right away, without waiting for the owner to call
    // render().
    retranslate();
    // The checkbox row when there is one, else the whole box.
    QWidget *target = box->findChild<QWidget *>(id);
    target = target ? target->parentWidget() : box;
    QScrollBar *bar = scroll->verticalScrollBar();
    // ensureWidgetVisible jumps at once, which is used to find the end position. If the bar went
    // from 0 to 180, it is set back to 0 and then glides to 180. When nothing moved, or reduced
    // motion is on, the jump is left as it is.
    const int from = bar->value();
    scroll->ensureWidgetVisible(target, 0, OvraSpace::l);
    const int to = bar->value();
    if (from == to || PlatformPrefs::current().reducedMotion())
        return;
    bar->setValue(from);
    auto *animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(200);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(from);
    animation->setEndValue(to);
    // The animation deletes itself when it ends; as a child of this step it also goes if the step
    // is destroyed first.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
