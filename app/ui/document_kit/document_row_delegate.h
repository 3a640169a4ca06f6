#pragma once

#include <QStyledItemDelegate>

class QPainter;

// The document mark of rows and tiles: a page with two lines of text, in the painter's pen.
void paintDocumentMark(QPainter &painter, const QRectF &page);

// Paints one document row: the category's coloured box, the title, the status lines and a
// chevron; a divider under every row but the last.
class DocumentRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int boxWidth = 40;
    static constexpr int boxHeight = 44;
    // The height of a row without an excerpt. Right to left the lines make room for Arabic
    // script, whose marks reach further above and below than the Latin face.
    static int baseHeight(Qt::LayoutDirection direction);
    // A search excerpt as the row shows it at that text width: wrapped into at most three lines,
    // the last one cut with an ellipsis when the excerpt goes on.
    static QStringList excerptLines(const QString &excerpt, int width);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
