#pragma once

#include <QString>
#include <QWidget>

// A suggestion's passage on its card: at most three lines, read as one text.
class QuoteSnippet : public QWidget
{
    Q_OBJECT
public:
    explicit QuoteSnippet(const QString &quote, QWidget *parent = nullptr);
};
