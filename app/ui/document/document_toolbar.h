#pragma once

#include "ui/document/document_rules.h"
#include "ui/document/document_tool.h"
#include "ui/document/framed_band.h"

#include <QList>
#include <QWidget>

#include <optional>

class DocumentActions;
class QHBoxLayout;

// The bottom bar: the tools in equal shares of at most 640 px, their labels at one size.
class DocumentToolbar : public FramedBand
{
    Q_OBJECT
public:
    explicit DocumentToolbar(QWidget *parent = nullptr);

    // Replaces the tools when their kinds differ, else updates them in place. Each tool shows
    // its command's action of actions: the DocumentToolSpec's label becomes the action's
    // iconText and its enabled state the action's.
    void setTools(const QList<DocumentToolSpec> &specs, DocumentActions &actions);
    DocumentTool *tool(DocumentAction kind) const;
    QList<DocumentTool *> tools() const { return toolList; }
    // The widget the Explain tool's keyboard focus lives on, or none.
    QWidget *explainFocus() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rescale();

    QWidget *row = nullptr;
    QHBoxLayout *rowLayout = nullptr;
    QList<DocumentTool *> toolList;
    // The tool whose focus the toolbar holds while it is off.
    std::optional<DocumentAction> parkedTool;
};
