/*
 * Tells a left tap from the release that ends a double click, by a flag the double click sets and
 * the next left release clears.
 */
#include "ui/document/reader_area_page.h"

#include <QMouseEvent>

#include <utility>

ReaderAreaPage::Click ReaderAreaPage::clickOf(const QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        doubleClickEnds = true;
        return Click::doubleClick;
    }
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<const QMouseEvent *>(event)->button() == Qt::LeftButton)
        return std::exchange(doubleClickEnds, false) ? Click::doubleClickEnd : Click::tap;
    return Click::other;
}
