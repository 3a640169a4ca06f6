/*
 * Lays out a set of action widgets by hand, without a QLayout: side by side while their summed
 * width fits, else stacked. The size hints, the height for a width and the placing pass all
 * measure the same shown widgets and share one fit test, so the height promised to the parent
 * layout matches what is then drawn. Adding an action, a layout request or a resize runs the
 * placing again.
 */
#include "ui/kit/action_row.h"

#include <QEvent>
#include <QStyle>

#include <algorithm>

ActionRow::ActionRow(QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ActionRow::addButton(QWidget *action)
{
    action->setParent(this);
    actions.append(action);
    updateGeometry();
    arrange();
}

QList<QWidget *> ActionRow::shown() const
{
    QList<QWidget *> widgets;
    // The guarded pointers turn null when an action is deleted elsewhere, so its entry stays in
    // the list and is skipped here.
    for (const QPointer<QWidget> &action : actions)
        if (action && !action->isHidden())
            widgets.append(action);
    return widgets;
}

bool ActionRow::fitsInLine(int width) const
{
    return sizeHint().width() <= width;
}

QSize ActionRow::sizeHint() const
{
    int width = 0;
    int height = 0;
    const QList<QWidget *> widgets = shown();
    for (QWidget *action : widgets) {
        width += action->sizeHint().width();
        height = std::max(height, action->sizeHint().height());
    }
    // Gaps lie only between actions: widths 100, 80 and 60 give 240 + 2 * 8 = 256. The max keeps
    // an empty row at 0 instead of -8.
    width += spacing * std::max<qsizetype>(0, widgets.size() - 1);
    return {width, height};
}

QSize ActionRow::minimumSizeHint() const
{
    int width = 0;
    for (QWidget *action : shown())
        width = std::max(width, action->sizeHint().width());
    // Three actions 36 high, the widest 100, need 100 by 3 * 36 + 16 = 124, since at that width
    // they stack.
    return {width, heightForWidth(width)};
}

int ActionRow::heightForWidth(int width) const
{
    const QList<QWidget *> widgets = shown();
    if (fitsInLine(width))
        return sizeHint().height();
    int height = 0;
    for (QWidget *action : widgets)
        height += action->sizeHint().height();
    return height + spacing * std::max<qsizetype>(0, widgets.size() - 1);
}

bool ActionRow::event(QEvent *event)
{
    // An action's text or visibility changed.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::LayoutDirectionChange) {
        updateGeometry();
        arrange();
    }
    return QWidget::event(event);
}

void ActionRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void ActionRow::arrange()
{
    const bool inLine = fitsInLine(width());
    int x = 0;
    int y = 0;
    for (QWidget *action : shown()) {
        const QSize hint = action->sizeHint();
        const QRect logical(x, y, std::min(hint.width(), width()), hint.height());
        // The rectangle is worked out from the left and mirrored here for right-to-left: in a row
        // 300 wide, x 0 with width 100 becomes x 200.
        action->setGeometry(QStyle::visualRect(layoutDirection(), rect(), logical));
        if (inLine)
            x += hint.width() + spacing;
        else
            y += hint.height() + spacing;
    }
}
