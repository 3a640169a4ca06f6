/*
 * Shows one deadline as a tappable card that can fade and grow into place. setLine stores the line
 * and its time, has render fill in the texts and colours, and then decides whether the card hides,
 * appears at once or animates. Both the animation and the immediate changes go through setAppear,
 * which keeps opacity, height and visibility in step. A tap reports the stored deadline, or asks
 * for the deadline list when there is none.
 */
#include "ui/deadlines/deadline_line_view.h"

#include "l10n/app_localizations.h"
#include "ui/deadlines/deadline_quote_block.h"
#include "ui/deadlines/deadline_widgets.h"
#include "ui/kit/chevron.h"
#include "ui/domain/deadline_icons.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/tap_area.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int appearMs = 180;

} // namespace

DeadlineLineView::DeadlineLineView(QWidget *parent) : LocalizedView(true, parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    fade = new QWidget(this);
    fade->setObjectName(QStringLiteral("deadline-line-fade"));
    auto *fadeLayout = new QVBoxLayout(fade);
    fadeLayout->setContentsMargins(0, 0, 0, 0);
    card = new TapArea(fade);
    card->setObjectName(QStringLiteral("deadline-line"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    kit::setSurfaceStyle(card, "lineCard");
    card->setMinimumHeight(56);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(OvraSpace::m, OvraSpace::s, OvraSpace::m, OvraSpace::s);
    row->setSpacing(OvraSpace::m);
    QWidget *marker = deadlineQuoteBar(card);
    marker->setObjectName(QStringLiteral("deadline-line-marker"));
    row->addWidget(marker);
    icon = new QLabel(card);
    icon->setFixedSize(22, 22);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(OvraSpace::xxs);
    OvraTextStyle heavy = OvraType::labelMedium();
    heavy.weight = QFont::Black;
    title = kit::label(QString(), heavy, OvraColors::muted, card);
    detail = new ElidedLabel(QString(), 3, card);
    OvraType::bodyMedium().applyTo(detail);
    kit::setTextColor(detail, OvraColors::ink);
    column->addWidget(title);
    column->addWidget(detail);
    row->addLayout(column, 1);
    arrow = kit::chevron(OvraColors::muted, 20, card);
    arrow->setObjectName(QStringLiteral("deadline-line-arrow"));
    row->addWidget(arrow, 0, Qt::AlignVCenter);
    fadeLayout->addWidget(card);
    outer->addWidget(fade);
    // The handler reads current when the tap happens, so it follows later setLine calls without
    // being connected again.
    connect(card, &TapArea::tapped, this, [this] {
        if (current.deadline)
            emit openDocumentRequested(*current.deadline);
        else
            emit deadlinesRequested();
    });

    appear = new QVariantAnimation(this);
    appear->setDuration(appearMs);
    appear->setEasingCurve(QEasingCurve::OutCubic);
    appear->setStartValue(0.0);
    appear->setEndValue(1.0);
    connect(appear, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setAppear(value.toReal()); });
    auto *effect = new QGraphicsOpacityEffect(fade);
    // The widget takes ownership of the effect. It must be installed before setAppear runs, which
    // looks it up on fade.
    fade->setGraphicsEffect(effect);
    // The view starts hidden and takes no height until setLine brings a line to show.
    setAppear(0);
}

void DeadlineLineView::setAppear(qreal value)
{
    appearValue = value;
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(fade->graphicsEffect())) {
        effect->setOpacity(value);
        // At full opacity the effect is switched off, so the card is painted directly instead of
        // through an offscreen image.
        effect->setEnabled(value < 1.0);
    }
    // The card's height is only asked for midway: a hidden line lays nothing out.
    int maximum = 0;
    // The height limit grows with the value: a hint of 60 at 0.5 allows 30. At 1 the limit is
    // lifted, so the card can grow with longer text.
    if (value >= 1.0)
        maximum = QWIDGETSIZE_MAX;
    else if (value > 0)
        maximum = int(fade->sizeHint().height() * value);
    setMaximumHeight(maximum);
    setVisible(value > 0);
}

void DeadlineLineView::setLine(const DeadlineLine &line, const QDateTime &at)
{
    // Must be read before current is replaced, otherwise a hidden line turning visible could not
    // be told from an update.
    const bool wasHidden = current.state == DeadlineLineState::hidden;
    const bool first = !hasLine;
    hasLine = true;
    current = line;
    now = at;
    // Texts are set before the card appears, because the animation takes its height from the size
    // hint.
    render();
    const bool hidden = line.state == DeadlineLineState::hidden;
    if (hidden) {
        // Stopping first keeps a running animation from overwriting the value on its next tick.
        // Hiding is immediate and has no fade.
        appear->stop();
        setAppear(0);
    } else if (first || deadlineReducedMotion()) {
        appear->stop();
        // The first line ever set appears at once, as does any line under reduced motion. A change
        // between two visible lines matches no branch: only the texts change, and a running fade
        // goes on.
        setAppear(1);
    } else if (wasHidden) {
        appear->stop();
        appear->start();
    }
}

void DeadlineLineView::render()
{
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    // Without localisations nothing is drawn, but current and now are kept for a later render.
    if (!l)
        return;
    const bool overdue = current.state == DeadlineLineState::overdue;
    const DeadlineLineTexts texts = deadlineLineTexts(*l, current, now);
    title->setText(texts.title);
    kit::setTextColor(title, overdue ? OvraColors::amberInk : OvraColors::muted);
    detail->setText(texts.detail.value_or(QString()));
    // Hidden when there is no detail, so an empty label takes no space in the column.
    detail->setVisible(texts.detail.has_value());
    icon->setPixmap(deadlinePixmap(overdue ? DeadlineIcon::clock : DeadlineIcon::calendar,
                                   overdue ? OvraColors::amberInk : OvraColors::muted, 22));
    card->setAccessibleName(texts.detail ? texts.title + QStringLiteral(", ") + *texts.detail : texts.title);
}
