#pragma once

#include "ui/document/reader_area_page.h"

#include <QWidget>

// The white page with a progress indicator while the first load runs. The page scrolls when the
// area is lower than it.
class PageSkeleton : public ReaderAreaPage
{
    Q_OBJECT
public:
    explicit PageSkeleton(QWidget *parent = nullptr);
    QWidget *page() const { return card; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *content = nullptr;
    QWidget *card = nullptr;
    QWidget *ring = nullptr;
};
