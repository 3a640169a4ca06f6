#pragma once

#include <QWidget>

class QEvent;
class QScrollArea;

// A page that stands in the reader area (the placeholder, a sample document): it scrolls, and a
// left click on it is a tap, except the second click of a double click (the row's that opened
// this screen).
class ReaderAreaPage : public QWidget
{
    Q_OBJECT
public:
    QScrollArea *scrollArea() const { return scroll; }

signals:
    void tapped();

protected:
    explicit ReaderAreaPage(QWidget *parent) : QWidget(parent) {}

    enum class Click { other, doubleClick, doubleClickEnd, tap };
    // What a mouse event on the page is, for its event filter.
    Click clickOf(const QEvent *event);

    QScrollArea *scroll = nullptr;

private:
    // The next release ends a double click: no tap.
    bool doubleClickEnds = false;
};
