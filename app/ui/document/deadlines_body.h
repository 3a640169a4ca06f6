#pragma once

#include "ui/document/document_detail_screen.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class DocumentDeadlinesSection;
class QVBoxLayout;

// The deadlines sheet's body: the document's deadline section once its text is there.
class DocumentDetailScreen::DeadlinesBody : public QWidget
{
public:
    DeadlinesBody(DocumentDetailScreen &screen, QWidget *parent);

    void refresh();

private:
    DocumentDetailScreen &screen;
    QVBoxLayout *column = nullptr;
    QString shownKind;
    QPointer<DocumentDeadlinesSection> section;
    QString sectionFor;
};
