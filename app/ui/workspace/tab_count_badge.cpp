/*
 * A small amber pill shows a count and can pulse briefly when the count changes. setCount stores
 * the number, sets visibility and may start the animation, whose steps write the scale that
 * paintEvent reads. Text and width are worked out afresh from the count and the current language.
 */
#include "ui/workspace/tab_count_badge.h"

#include "l10n/app_localizations.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/theme.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"
#include "ui/workspace/workspace_rules.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

TabCountBadge::TabCountBadge(QWidget *parent) : LocalizedWidget(parent)
{
    setObjectName(QStringLiteral("tab-count-badge"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    pulse = new QVariantAnimation(this);
    pulse->setDuration(120);
    pulse->setStartValue(0.0);
    pulse->setEndValue(1.0);
    connect(pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const qreal t = v.toReal();
        // A triangle wave: t = 0.25 gives 1.075, 0.5 gives the peak 1.15, and 1 gives 1.0 again,
        // so the pulse ends at normal size.
        currentScale = 1.0 + 0.15 * (t < 0.5 ? t * 2 : (1 - t) * 2);
        update();
    });
    setVisible(false);
}

QString TabCountBadge::text() const
{
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    return badgeText(value, l ? l->localeName() : QStringLiteral("en"));
}

void TabCountBadge::retext()
{
    updateGeometry();
    update();
}

void TabCountBadge::setCount(int count, const QString &spoken)
{
    const bool rose = count > 0 && count != value;
    value = count;
    // Must come before the isVisible() test below, or a badge going from 0 to 1 would still be
    // hidden and not pulse.
    setVisible(count > 0);
    setAccessibleName(spoken);
    if (rose && !PlatformPrefs::current().reducedMotion() && isVisible())
        pulse->start();
    updateGeometry();
    update();
}

QSize TabCountBadge::sizeHint() const
{
    const QFontMetrics m(OvraType::counter().font());
    // A text 8 wide would give 18, so the minimum of 20 applies; one 30 wide gives 40.
    return {std::max(20, m.horizontalAdvance(text()) + 10), 18};
}

void TabCountBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(currentScale, currentScale);
    p.translate(-width() / 2.0, -height() / 2.0);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(path, OvraColors::amber);
    p.setPen(OvraColors::ink);
    p.setFont(OvraType::counter().font());
    p.drawText(rect(), Qt::AlignCenter, text());
}
