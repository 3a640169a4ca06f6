#pragma once

#include "ui/document/reader_area_page.h"

#include <QString>
#include <QWidget>

class QLabel;

// The reader area of a sample document: its text on a white card, which scrolls when the text is
// longer than the area is high. A tap is one that selects no text.
class SampleSheet : public ReaderAreaPage
{
    Q_OBJECT
public:
    SampleSheet(const QString &label, const QString &text, QWidget *parent = nullptr);
    void setTexts(const QString &label, const QString &text);
    QWidget *card() const { return cardWidget; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *cardWidget = nullptr;
    QLabel *labelText = nullptr;
    QLabel *bodyText = nullptr;
};
