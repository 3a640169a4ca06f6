#include "ui/kit/widgets.h"

#include "ui/kit/line_icon.h"
#include "ui/kit/tokens.h"

#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>

namespace kit {

void setSurfaceStyle(QWidget *widget, const char *style)
{
    const QString value = QString::fromLatin1(style);
    if (widget->property("surfaceStyle").toString() == value)
        return;
    widget->setProperty("surfaceStyle", value);
    // A polished widget takes a changed property only when polished again.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        widget->update();
    }
}

void transparentScroll(QScrollArea *scroll)
{
    setSurfaceStyle(scroll, "transparentScroll");
}

void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QLabel *label(const QString &text, const OvraTextStyle &style, const QColor &color, QWidget *parent)
{
    auto *made = new QLabel(parent);
    made->setTextFormat(Qt::PlainText);
    made->setWordWrap(true);
    made->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    made->setText(text);
    style.applyTo(made);
    setTextColor(made, color);
    return made;
}

void alignToLayout(QLabel *label, Qt::Alignment vertical)
{
    const bool rtl = label->layoutDirection() == Qt::RightToLeft;
    label->setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | vertical);
}

QLabel *heading(const QString &text, const OvraTextStyle &style, const QColor &color, QWidget *parent)
{
    QLabel *made = label(text, style, color, parent);
    markAsHeading(made);
    return made;
}

namespace {

QPushButton *button(const QString &text, const char *kind, QWidget *parent)
{
    auto *made = new QPushButton(text, parent);
    if (kind)
        made->setProperty("buttonStyle", QString::fromLatin1(kind));
    made->setMinimumHeight(OvraSpace::target);
    made->setCursor(Qt::PointingHandCursor);
    OvraType::labelLarge().applyTo(made);
    return made;
}

} // namespace

QPushButton *filledButton(const QString &text, QWidget *parent)
{
    return button(text, nullptr, parent);
}

QPushButton *outlinedButton(const QString &text, QWidget *parent)
{
    return button(text, "outlined", parent);
}

QPushButton *textButton(const QString &text, QWidget *parent)
{
    return button(text, "text", parent);
}

QPushButton *dangerButton(const QString &text, QWidget *parent)
{
    return button(text, "danger", parent);
}

QPushButton *dangerTextButton(const QString &text, QWidget *parent)
{
    return button(text, "dangerText", parent);
}

QToolButton *iconButton(const QIcon &icon, const QString &tooltip, QWidget *parent)
{
    auto *made = new QToolButton(parent);
    made->setIcon(icon);
    made->setIconSize(QSize(24, 24));
    made->setFixedSize(OvraSpace::target, OvraSpace::target);
    made->setToolTip(tooltip);
    made->setAccessibleName(tooltip);
    made->setAutoRaise(true);
    made->setCursor(Qt::PointingHandCursor);
    return made;
}

QToolButton *closeButton(const QString &label, QWidget *parent)
{
    const QPixmap cross = paintLineIcon(OvraColors::ink, 24, false, [](QPainter &p) {
        drawLines(p, {{6, 6, 18, 18}, {18, 6, 6, 18}});
    });
    return iconButton(QIcon(cross), label, parent);
}

void setShown(QWidget *widget, bool shown)
{
    if (widget->isHidden() == shown)
        widget->setVisible(shown);
}

} // namespace kit
