#pragma once

#include "ui/document/document_detail_screen.h"

#include <QString>
#include <QWidget>

class ExplainCallout;
class QVBoxLayout;

// The explanation sheet's body: the callout that starts an explanation, then the explanation
// with its actions and deadline quotes.
class DocumentDetailScreen::ExplainBody : public QWidget
{
public:
    ExplainBody(DocumentDetailScreen &screen, QWidget *parent);

    void refresh();

private:
    DocumentDetailScreen &screen;
    QVBoxLayout *column = nullptr;
    ExplainCallout *callout = nullptr;
    QWidget *view = nullptr;
    QVBoxLayout *viewLayout = nullptr;
    QString built;
};
