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

// Draws one line as QPainter::drawText does with a single line, top aligned, at the edge of the
// direction's start and not clipped, from the one shaping that also tells whether the line fits
// the area's width. One that does not is not drawn: the caller cuts it and draws the cut text.
bool drawIfFits(QPainter &painter, const QRect &area, const QString &text, Qt::LayoutDirection direction,
                bool alignRight)
{
    // Texts drawText would change first (line breaks, tabs, length variants) are drawn by it.
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(0x9c))
            return false;
    }
    QTextLayout layout(text, painter.font(), painter.device());
    QTextOption option(Qt::AlignLeft);
    option.setTextDirection(direction);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return true;
    }
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    if (line.naturalTextWidth() > area.width())
        return false;
    const qreal x = alignRight ? area.width() - line.horizontalAdvance() : 0;
    line.draw(&painter, QPointF(area.left() + x, area.top()));
    return true;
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
    const OvraDocument &document = model->documentAt(index.row());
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
    const int row = index.row();
    using Line = DocumentListModel::PaintedLine;
    // Each line is shaped once to draw it: one that turns out too wide is cut, once per row and
    // width, and its cut text drawn.
    auto drawSingle = [&](Line line, const QRect &area, int flags, Qt::LayoutDirection direction) {
        if (const QString *cut = model->knownCut(row, line, text.width())) {
            painter->drawText(area, oneLine | flags, *cut);
            return;
        }
        if (!drawIfFits(*painter, area, model->lineText(row, line), direction, rtl))
            painter->drawText(area, oneLine | flags, model->cutLine(row, line, text.width()));
    };
    painter->setFont(faces.title);
    painter->setPen(OvraColors::ink);
    // A title is the person's or the letter's text: it keeps its own direction at the layout's edge,
    // so "Invoice..." keeps its dots at its end in an Arabic list.
    const bool titleRtl = s.title.isRightToLeft();
    drawSingle(Line::TitleLine,
               QRect(text.left(), text.top(), text.width(), faces.titleStep(option.direction)),
               titleRtl ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight,
               titleRtl ? Qt::RightToLeft : Qt::LeftToRight);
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
    const QString *statusTexts[] = {&s.meta, &s.shared, &s.processing, &s.failed, &s.matchSource};
    const QColor statusColors[] = {OvraColors::muted, OvraColors::muted, OvraColors::muted,
                                   OvraColors::danger, OvraColors::brand};
    for (int i = 0; i < 5; ++i) {
        if (statusTexts[i]->isEmpty())
            continue;
        painter->setPen(statusColors[i]);
        drawSingle(Line(Line::MetaLine + i), QRect(text.left(), y, text.width(), step), 0, option.direction);
        y += step;
    }
    for (const QString &line : excerptLines(s.excerpt, text.width()))
        drawLine(line, OvraColors::ink, true);
    // The divider between rows: the area an antialiased one-pixel pen with square caps covers,
    // filled, which paints the same pixels without stroking a path.
    if (row + 1 < index.model()->rowCount())
        painter->fillRect(QRectF(r.left() + 16 - 0.5, r.bottom() - 0.5, r.width() - 32, 1), OvraColors::line);
    painter->restore();
}
