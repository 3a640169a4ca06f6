#pragma once

#include "ui/document/document_detail_screen.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class ExplainCallout;
class OvraSheet;
class QLabel;
class QVBoxLayout;

// The explanation sheet's body: the callout that starts an explanation, then the explanation
// with its actions and deadline quotes.
class DocumentDetailScreen::ExplainBody : public QWidget
{
public:
    ExplainBody(DocumentDetailScreen &screen, QWidget *parent);

    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void focusExplanation();

    DocumentDetailScreen &screen;
    QPointer<OvraSheet> sheet;
    QPointer<QLabel> summaryView;
    QVBoxLayout *column = nullptr;
    ExplainCallout *callout = nullptr;
    QWidget *view = nullptr;
    QVBoxLayout *viewLayout = nullptr;
    QString built;
    // The start button had the focus when it went off or away.
    bool startFocusWaits = false;
};
