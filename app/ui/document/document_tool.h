#pragma once

#include "ui/document/document_rules.h"
#include "ui/domain/document_icons.h"

#include <QColor>
#include <QToolButton>
#include <QWidget>

#include <optional>

class ProgressRing;
class QAction;

// One tool of the toolbar: an icon (or a progress ring, or an empty box) over a short label.
// Its command is its default action, which gives it its label (the action's iconText) and its
// enabled state, and which a click, Enter or Space triggers; its DocumentToolSpec adds what only
// the tool shows (its identifier, accessible name, badge and progress ring).
class DocumentTool : public QToolButton
{
    Q_OBJECT
public:
    DocumentTool(DocumentToolSpec toolSpec, QAction *command, DocumentIcon icon, QColor color, bool wrap,
                 QWidget *parent = nullptr);

    void setSpec(const DocumentToolSpec &toolSpec);
    const DocumentToolSpec &toolSpec() const { return current; }
    // The toolbar's shared label scale; none: the label fits itself.
    void setLabelScale(std::optional<double> factor);
    std::optional<double> labelScale() const { return scale; }
    bool hasBadge() const { return current.badge.has_value(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    static QFont labelFont(double factor);

protected:
    void actionEvent(QActionEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    DocumentToolSpec current;
    DocumentIcon icon;
    QColor color;
    bool wrap;
    bool hovered = false;
    std::optional<double> scale;
    ProgressRing *ring = nullptr;
};
