#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QScrollArea;

// The reader area of a sample document: its text on a white card.
class SampleSheet : public QWidget
{
    Q_OBJECT
public:
    SampleSheet(const QString &label, const QString &text, QWidget *parent = nullptr);
    void setTexts(const QString &label, const QString &text);
    QWidget *card() const { return cardWidget; }
    // The card scrolls when its text is longer than the area is high.
    QScrollArea *scrollArea() const { return scroll; }

signals:
    // A tap that selects no text.
    void tapped();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScrollArea *scroll = nullptr;
    QWidget *cardWidget = nullptr;
    QLabel *labelText = nullptr;
    QLabel *bodyText = nullptr;
    // The next release ends a double click: no tap.
    bool doubleClickEnds = false;
};
