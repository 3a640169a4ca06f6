#pragma once

#include "ui/deadlines/deadline_labels.h"

#include <QString>
#include <QWidget>

// A passage of a letter beside a yellow bar, under a muted heading when there is one.
class DeadlineQuoteBlock : public QWidget
{
    Q_OBJECT
public:
    DeadlineQuoteBlock(const QString &quote, const QString &heading, QWidget *parent = nullptr);

    static QString display(const QString &quote) { return deadlineQuoteDisplay(quote); }
};

struct OvraTextStyle;

// A quoted passage in every line, wrapped to the width it gets.
QWidget *deadlineQuoteText(const QString &text, const OvraTextStyle &style, QWidget *parent);

// The yellow bar that marks a quotation.
QWidget *deadlineQuoteBar(QWidget *parent, int width = 4);
