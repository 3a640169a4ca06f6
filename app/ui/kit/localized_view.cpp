/*
 * Renders the texts anew at each show when rendersWhenShown is set.
 */
#include "ui/kit/localized_view.h"

void LocalizedView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (rendersWhenShown)
        render();
}
