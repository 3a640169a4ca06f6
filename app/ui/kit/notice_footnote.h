#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// Small print: the full width, top pixels of space above, the text centred in muted colour.
class NoticeFootnote : public QWidget
{
    Q_OBJECT
public:
    explicit NoticeFootnote(const QString &text, int top = 16, QWidget *parent = nullptr);
    QLabel *label() const { return textLabel; }
    void setText(const QString &text);

private:
    QLabel *textLabel;
};
