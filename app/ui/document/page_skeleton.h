#pragma once

#include <QWidget>

class QScrollArea;

// The white page with a progress indicator while the first load runs.
class PageSkeleton : public QWidget
{
    Q_OBJECT
public:
    explicit PageSkeleton(QWidget *parent = nullptr);
    QWidget *page() const { return card; }
    // The page scrolls when the area is lower than it.
    QScrollArea *scrollArea() const { return scroll; }

signals:
    void tapped();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScrollArea *scroll = nullptr;
    QWidget *content = nullptr;
    QWidget *card = nullptr;
    QWidget *ring = nullptr;
    // The next release ends a double click: no tap.
    bool doubleClickEnds = false;
};
