#pragma once

#include "ui/document/document_detail_screen.h"

#include <QWidget>

class OvraSheet;

// Under the explanation: the note that an AI wrote it and the Close button; shown with an
// explanation only.
class DocumentDetailScreen::ExplainFooter : public QWidget
{
public:
    ExplainFooter(DocumentDetailScreen &screen, OvraSheet &sheet, QWidget *parent);

private:
    DocumentDetailScreen &screen;
};
