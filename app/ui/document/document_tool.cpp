/*
 * Paints one toolbar button: an icon area of fixed height, an optional badge, and a label below.
 * The text and enabled state come from the default action, the rest from the spec held in current.
 * Changes to either ask for a new layout and a repaint, and paintEvent then works everything out
 * afresh from the stored state. The label is drawn in one of three ways: at a given scale on one
 * line, at a given scale on up to two lines, or fitted on its own when no scale is set.
 */
#include "ui/document/document_tool.h"

#include "ui/document_kit/document_actions.h"
#include "ui/kit/fit_text.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"

#include <QActionEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QString>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

// ---- DocumentTool

DocumentTool::DocumentTool(DocumentToolSpec toolSpec, QAction *command, DocumentIcon icon, QColor color,
                           bool wrap, QWidget *parent)
    : QToolButton(parent), icon(icon), color(std::move(color)), wrap(wrap)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A click gives it the focus, as any other button of the program (a tool button's own is Tab).
    setFocusPolicy(Qt::StrongFocus);
    // The ring is made before the action and the spec are set, because actionEvent and setSpec
    // both use it.
    ring = new ProgressRing(QString(), 22, this);
    ring->hide();
    // The action comes before setSpec, which reads text() for the accessible name and the ring's
    // label. It also brings the action's tooltip, which the next line clears.
    setDefaultAction(command);
    setToolTip(QString());
    setSpec(toolSpec);
}

void DocumentTool::actionEvent(QActionEvent *event)
{
    // The base class runs first: it copies the changed action's text and state into the button,
    // and text() below must return the new label.
    QToolButton::actionEvent(event);
    // The label under the icon says it all: no tooltip from the action.
    setToolTip(QString());
    if (event->type() == QEvent::ActionChanged) {
        ring->setLabel(current.busy ? text() : QString());
        updateGeometry();
        update();
    }
}

QFont DocumentTool::labelFont(double factor)
{
    QFont f = OvraType::labelMedium().font();
    f.setWeight(QFont::DemiBold);
    // Rounded to whole pixels and kept at 1 or more, as Qt refuses a pixel size of zero: a factor
    // of 1.3 gives 15.6, so 16.
    f.setPixelSize(std::max(1, int(std::round(12 * factor))));
    return f;
}

void DocumentTool::setSpec(const DocumentToolSpec &toolSpec)
{
    current = toolSpec;
    setObjectName(toolSpec.id);
    setAccessibleName(toolSpec.semanticLabel.isEmpty() ? text() : toolSpec.semanticLabel);
    ring->setLabel(toolSpec.busy ? text() : QString());
    ring->setVisible(toolSpec.busy);
    updateGeometry();
    update();
}

void DocumentTool::setLabelScale(std::optional<double> factor)
{
    // The toolbar sets the scale at every resize; returning on an equal value avoids asking for
    // another layout each time.
    if (scale == factor)
        return;
    scale = factor;
    updateGeometry();
    update();
}

QSize DocumentTool::sizeHint() const
{
    const QFont f = labelFont(scale.value_or(1.0));
    const int lines = wrap ? 2 : 1;
    // Arabic and Persian letters reach further below the line than Latin ones ("ی").
    const double line = std::max<double>(QFontMetricsF(f).height(), scriptLineSpacing(f, layoutDirection()));
    // The sum mirrors paintEvent: 4 px above, 28 for the icon area, the lines, 4 below. With lines
    // of 16 px a wrapping tool needs 4 + 28 + 32 + 4 = 68 px, a single-line one 52. Change both
    // places together.
    return {48, int(std::ceil(4 + 28 + line * lines + 4))};
}

QSize DocumentTool::minimumSizeHint() const
{
    return {48, 48};
}

void DocumentTool::enterEvent(QEnterEvent *)
{
    hovered = true;
    update();
}

void DocumentTool::leaveEvent(QEvent *)
{
    hovered = false;
    update();
}

void DocumentTool::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isEnabled() && (hovered || isDown())) {
        QColor overlay = OvraColors::tint;
        overlay.setAlphaF(0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(overlay);
        p.drawRoundedRect(rect(), OvraRadius::control, OvraRadius::control);
    }
    if (kit::hasKeyboardFocus(this))
        kit::paintFocusRing(p, QRectF(rect()), OvraRadius::control);
    const QColor tone = isEnabled() ? color : OvraColors::disabledInk;
    const QRect iconArea(0, 4, width(), 28);
    // The area covers rows 4 to 31 and its centre is row 17, so the 24 px icon starts at row 6 and
    // leaves 2 px above and below.
    const QRect iconRect(iconArea.center().x() - 11, iconArea.center().y() - 11, 24, 24);
    ring->setGeometry(iconArea.center().x() - 10, iconArea.center().y() - 10, 22, 22);
    // While busy, the ring, a child widget, shows in this place. The Explain tool leaves it empty
    // for the floating button that lies over it.
    if (!current.busy && current.kind != DocumentAction::explain)
        p.drawPixmap(iconRect, documentPixmap(icon, tone, 24));
    if (current.badge) {
        // Over the icon's top end corner: 2 px above it, 4 px beyond its end edge.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int x = rtl ? iconRect.left() - 4 - 10 + 6 : iconRect.right() + 4 - 6;
        QRectF disc(x, iconRect.top() - 2, 10, 10);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(*current.badge);
        p.drawEllipse(disc);
    }
    const QString label = text();
    // Starts at row 32 and ends 4 px above the bottom edge: a tool 68 px high has 32 px here for
    // its label.
    const QRect labelRect(2, iconArea.bottom() + 1, width() - 4, height() - iconArea.bottom() - 5);
    p.setPen(tone);
    QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
    option.setTextDirection(layoutDirection());
    if (scale) {
        const QFont f = labelFont(*scale);
        p.setFont(f);
        const QFontMetricsF m(f);
        if (wrap) {
            // At most two lines, the second ending in an ellipsis.
            option.setWrapMode(QTextOption::WordWrap);
            QTextLayout layout(label, f);
            layout.setTextOption(option);
            layout.beginLayout();
            QStringList lines;
            for (int i = 0; i < 2; ++i) {
                QTextLine line = layout.createLine();
                if (!line.isValid())
                    break;
                // The width decides how much text the line takes, so it must be set before
                // textLength() is read.
                line.setLineWidth(labelRect.width());
                const bool last = i == 1;
                // The second line takes all the remaining text, not just what fits, so that
                // elidedText has something to cut and shows the ellipsis. The first line is elided
                // too, because word wrapping leaves a single word wider than the line whole.
                QString piece = last ? label.mid(line.textStart())
                                     : label.mid(line.textStart(), line.textLength());
                lines << m.elidedText(piece.trimmed(), Qt::ElideRight, labelRect.width());
            }
            layout.endLayout();
            // The lines are already broken and joined with newlines; wrapping again could add a
            // third.
            option.setWrapMode(QTextOption::NoWrap);
            p.drawText(QRectF(labelRect), lines.join(QLatin1Char('\n')), option);
        } else {
            option.setWrapMode(QTextOption::NoWrap);
            // Clipped at the sides only: a letter's tail may use the space below.
            p.setClipRect(labelRect.adjusted(0, 0, 0, height() - labelRect.bottom()));
            p.drawText(QRectF(labelRect), label, option);
        }
    } else {
        // Without a shared scale the label fits itself, in at most two lines.
        QFont f = labelFont(1.0);
        const double factor = fitTextScale(label, f, labelRect.width(), 1.0, 1.0);
        f = labelFont(factor);
        p.setFont(f);
        option.setWrapMode(QTextOption::WordWrap);
        p.drawText(QRectF(labelRect), label, option);
    }
}
