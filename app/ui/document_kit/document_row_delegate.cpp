#include "ui/document_kit/document_row_delegate.h"

#include "models/document.h"
#include "ui/document_kit/document_list_model.h"
#include "ui/document_kit/document_row_faces.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/theme.h"
#include "ui/kit/widgets.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

constexpr int rowPadding = 12;
constexpr int excerptLineLimit = 3;
constexpr int textStart = 16 + DocumentRowDelegate::boxWidth + 16;
constexpr int chevronRoom = 40;

int textWidthOf(int rowWidth)
{
    return std::max(1, rowWidth - textStart - chevronRoom);
}

// The single lines under the title that a row shows.
int statusLineCount(const DocumentListModel::Shown &s)
{
    int lines = 0;
    for (const QString *line : {&s.meta, &s.shared, &s.processing, &s.failed, &s.matchSource})
        lines += line->isEmpty() ? 0 : 1;
    return lines;
}

} // namespace

void paintDocumentMark(QPainter &painter, const QRectF &page)
{
    painter.drawRoundedRect(page, 2, 2);
    const qreal inset = page.width() * 0.2;
    for (qreal at : {0.3, 0.55}) {
        const qreal y = page.top() + page.height() * at;
        painter.drawLine(QPointF(page.left() + inset, y), QPointF(page.right() - inset, y));
    }
}

QStringList DocumentRowDelegate::excerptLines(const QString &excerpt, int width)
{
    QStringList lines;
    const QString text = excerpt.simplified();
    if (text.isEmpty())
        return lines;
    const QFontMetrics &metrics = documentRowFaces().lineMetrics;
    QTextLayout layout(text, documentRowFaces().line);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int n = 0; n < excerptLineLimit; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        if (n == excerptLineLimit - 1 && line.textStart() + line.textLength() < text.size())
            lines.last() = metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
    }
    layout.endLayout();
    return lines;
}

int DocumentRowDelegate::baseHeight(Qt::LayoutDirection direction)
{
    const DocumentRowFaces &faces = documentRowFaces();
    // The title and two status lines always have room, so rows keep one height.
    return std::max(boxHeight, faces.titleStep(direction) + 2 * faces.lineStep(direction)) + 2 * rowPadding;
}

QSize DocumentRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = option.rect.width() > 0 ? option.rect.width() : 400;
    int height = baseHeight(option.direction);
    const auto *model = static_cast<const DocumentListModel *>(index.model());
    const DocumentListModel::Shown &s = model->shownAt(index.row());
    if (!s.excerpt.isEmpty()) {
        // As tall as what the row holds: a one-line excerpt leaves no empty lines under it.
        const DocumentRowFaces &faces = documentRowFaces();
        const int lines = statusLineCount(s) + int(excerptLines(s.excerpt, textWidthOf(width)).size());
        const int content = faces.titleStep(option.direction) + lines * faces.lineStep(option.direction);
        height = std::max(height, std::max(boxHeight, content) + 2 * rowPadding);
    }
    return {width, height};
}

void DocumentRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const DocumentRowFaces &faces = documentRowFaces();
    const auto *model = static_cast<const DocumentListModel *>(index.model());
    const DocumentListModel::Shown &s = model->shownAt(index.row());
    const OvraDocument &document = model->entries()[index.row()].document;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The row's direction is the texts' base direction: a closing full stop stays at the end.
    painter->setLayoutDirection(option.direction);
    const QRect r = option.rect;
    const bool rtl = option.direction == Qt::RightToLeft;
    if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus))
        painter->fillRect(r, OvraColors::mist);
    if ((option.state & QStyle::State_HasFocus) && kit::hasKeyboardFocus(option.widget))
        kit::paintFocusRing(*painter, QRectF(r).adjusted(4, 2, -4, -2), 8);
    const bool processing = !s.processing.isEmpty();
    // The coloured box with a document mark.
    QRect box(rtl ? r.right() - 16 - boxWidth : r.left() + 16, r.top() + rowPadding, boxWidth, boxHeight);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    painter->fillPath(path, OvraColors::category(processing ? QStringLiteral("other") : document.category));
    painter->setPen(QPen(OvraColors::ink, 1.5));
    paintDocumentMark(*painter, QRectF(box).adjusted(12, 10, -12, -10));
    // The chevron at the end.
    const int chevronX = rtl ? r.left() + 20 : r.right() - 20;
    const int midY = r.top() + rowPadding + boxHeight / 2;
    painter->setPen(QPen(OvraColors::muted, 2));
    const int dir = rtl ? -1 : 1;
    painter->drawLine(QPoint(chevronX - 3 * dir, midY - 6), QPoint(chevronX + 3 * dir, midY));
    painter->drawLine(QPoint(chevronX + 3 * dir, midY), QPoint(chevronX - 3 * dir, midY + 6));
    // The texts. Lines are never clipped to their step: marks above and below stay whole.
    QRect text =
        r.adjusted(rtl ? chevronRoom : textStart, rowPadding, rtl ? -textStart : -chevronRoom, -rowPadding);
    const Qt::Alignment align = Qt::AlignTop | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    const int oneLine = align | Qt::TextSingleLine | Qt::TextDontClip;
    painter->setFont(faces.title);
    painter->setPen(OvraColors::ink);
    // A title is the person's or the letter's text: it keeps its own direction at the layout's edge,
    // so "Invoice..." keeps its dots at its end in an Arabic list.
    const int titleDirection = s.title.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
    const int row = index.row();
    using Line = DocumentListModel::PaintedLine;
    painter->drawText(QRect(text.left(), text.top(), text.width(), faces.titleStep(option.direction)),
                      oneLine | titleDirection, model->paintedLine(row, Line::TitleLine, text.width()));
    int y = text.top() + faces.titleStep(option.direction);
    painter->setFont(faces.line);
    const int step = faces.lineStep(option.direction);
    auto drawLine = [&](const QString &line, const QColor &color, bool cut) {
        if (line.isEmpty())
            return;
        painter->setPen(color);
        const QRect area(text.left(), y, text.width(), step);
        painter->drawText(area, oneLine,
                          cut ? faces.lineMetrics.elidedText(line, Qt::ElideRight, text.width()) : line);
        y += step;
    };
    drawLine(model->paintedLine(row, Line::MetaLine, text.width()), OvraColors::muted, false);
    drawLine(model->paintedLine(row, Line::SharedLine, text.width()), OvraColors::muted, false);
    drawLine(model->paintedLine(row, Line::ProcessingLine, text.width()), OvraColors::muted, false);
    drawLine(model->paintedLine(row, Line::FailedLine, text.width()), OvraColors::danger, false);
    drawLine(model->paintedLine(row, Line::MatchSourceLine, text.width()), OvraColors::brand, false);
    for (const QString &line : excerptLines(s.excerpt, text.width()))
        drawLine(line, OvraColors::ink, true);
    // The divider between rows: the area an antialiased one-pixel pen with square caps covers,
    // filled, which paints the same pixels without stroking a path.
    if (row + 1 < index.model()->rowCount())
        painter->fillRect(QRectF(r.left() + 16 - 0.5, r.bottom() - 0.5, r.width() - 32, 1), OvraColors::line);
    painter->restore();
}
