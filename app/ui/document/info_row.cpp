#include "ui/document/info_row.h"

#include "ui/kit/chevron.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

// ---- InfoRow

InfoRow::InfoRow(const QString &id, bool taps, QWidget *parent) : TapArea(parent), tappable(taps)
{
    setObjectName(id);
    setMinimumHeight(OvraSpace::target);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, OvraSpace::s, 0, OvraSpace::s);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    label = kit::label(QString(), OvraType::bodySmall(), OvraColors::muted, this);
    value = kit::label(QString(), OvraType::bodyLarge(), OvraColors::ink, this);
    value->setObjectName(id + QStringLiteral("-value"));
    column->addWidget(label);
    column->addWidget(value);
    row->addLayout(column, 1);
    if (tappable) {
        row->addWidget(kit::chevron(OvraColors::muted, 20, this));
    } else {
        // Only a row that does something is a target.
        unsetCursor();
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover, false);
    }
}

void InfoRow::setTexts(const QString &labelText, const QString &valueText)
{
    // File names and sizes read left to right; they still stand at the start edge.
    const Qt::Alignment start = Qt::AlignAbsolute | Qt::AlignVCenter
                                | (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    label->setAlignment(start);
    value->setAlignment(start);
    label->setText(labelText);
    value->setText(valueText);
    setAccessibleName(labelText + QStringLiteral(": ") + valueText);
}

void InfoRow::paintEvent(QPaintEvent *)
{
    if (!tappable || !(isHovered() || hasFocus()))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor overlay = OvraColors::tint;
    overlay.setAlphaF(0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(overlay);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), OvraRadius::small, OvraRadius::small);
    if (kit::hasKeyboardFocus(this))
        kit::paintFocusRing(p, QRectF(rect()), OvraRadius::small);
}
