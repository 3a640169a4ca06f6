#include "ui/kit/localized_view.h"

#include <QEvent>

void LocalizedView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange
        || (followsDirection && event->type() == QEvent::LayoutDirectionChange))
        render();
    QWidget::changeEvent(event);
}

void LocalizedView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (rendersWhenShown)
        render();
}
