#pragma once

#include "ui/document/document_detail_screen.h"

#include <QString>
#include <QWidget>

class QVBoxLayout;

// The information sheet's body: title, kind and date, duplicate hint, state notes, search match,
// the file's facts and the recognised text; rebuilt only when what it shows changes.
class DocumentDetailScreen::InfoBody : public QWidget
{
public:
    InfoBody(DocumentDetailScreen &screen, QWidget *parent);

    void refresh();

private:
    DocumentDetailScreen &screen;
    QVBoxLayout *column = nullptr;
    QString built;
    bool textOpen = false;
};
