/*
 * Lists documents as hand-painted rows in a view that takes the height of its content. Entries
 * enter through the view, which passes them to the model and then sets its size mode and height
 * from them. The model makes a row's texts on first use and keeps them, with the lines cut for the
 * last width, in a slot beside the entry; the delegate reads them by row number. Measuring and
 * painting share fonts, line steps and excerpt wrapping and must stay in step, or texts would run
 * out of their rows. Clicks and keys leave as signals.
 */
#include "ui/document_kit/document_list.h"

#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/theme.h"
#include "ui/kit/type_tokens.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTextLayout>
#include <QSet>
#include <QScrollBar>

namespace {

constexpr int rowPadding = 12;
constexpr int excerptLineLimit = 3;

QFont titleFont()
{
    return OvraType::bodyLarge().font();
}
QFont lineFont()
{
    return OvraType::bodyMedium().font();
}

} // namespace

DocumentListModel::DocumentListModel(QObject *parent) : QAbstractListModel(parent) {}

// Turns an entry into the texts of its row. A field left empty means that its line is not shown,
// which the height, the painting and the spoken text rely on. A document still processing gets the
// reading title and no category or date. setEntries must have run first, as texts is followed
// without a check.
DocumentListModel::Shown DocumentListModel::shownFor(const DocumentListEntry &entry) const
{
    const AppLocalizations &l = *texts;
    const OvraDocument &d = entry.document;
    Shown s;
    const bool processing = d.isProcessing();
    s.title = processing ? l.documentReadingTitle() : displayTitle(l, d);
    if (!processing)
        s.meta = categoryLabel(l, d.category) + QStringLiteral(" · ")
                 + formatLocalDay(language, d.createdAt.toDateTime(), DateSkeleton::yMMMd);
    if (d.shared)
        s.shared = l.shareReadOnly();
    if (processing)
        s.processing = l.uploading();
    if (d.isFailed())
        s.failed = readFailedText(l, d);
    if (entry.match) {
        s.matchSource = searchSourceLabel(l, *entry.match);
        s.excerpt = entry.match->excerpt;
    }
    return s;
}

// Makes the row's texts on first request and returns the kept ones afterwards. The row must be
// within range, and the reference lasts until setEntries replaces the slots.
DocumentListModel::Made &DocumentListModel::madeAt(int row) const
{
    std::unique_ptr<Made> &slot = made[size_t(row)];
    // The cut width of -1 marks lines not yet fitted to a width; paintedLine does that when the
    // row is painted.
    if (!slot)
        slot.reset(new Made{shownFor(rows[row]), -1, {}});
    return *slot;
}

const DocumentListModel::Shown &DocumentListModel::shownAt(int row) const
{
    return madeAt(row).shown;
}

// Replaces the rows with a full model reset, but carries over the texts already made for unchanged
// documents. With the same texts, language and rows it returns early, so the view is not reset and
// keeps its current row.
void DocumentListModel::setEntries(const AppLocalizations &l, const QString &lang,
                                   QList<DocumentListEntry> entries)
{
    // The texts are compared by address and the language by value; a change in either makes the
    // kept strings stale.
    const bool sameTexts = texts == &l && language == lang;
    const auto sameEntry = [](const DocumentListEntry &a, const DocumentListEntry &b) {
        return a.document == b.document && a.match == b.match;
    };
    // Two lists sharing the same data are equal without a look at their rows. Otherwise the sizes
    // must match before std::equal, which reads as many rows from the old list as the new one has.
    const bool sameRows = entries.isSharedWith(rows)
                          || (entries.size() == rows.size()
                              && std::equal(entries.cbegin(), entries.cend(), rows.cbegin(), sameEntry));
    if (sameTexts && sameRows)
        return;
    beginResetModel();
    std::vector<std::unique_ptr<Made>> kept(size_t(entries.size()));
    if (sameTexts) {
        // The texts of documents still listed unchanged move to their new rows.
        QHash<QString, int> madeRows;
        // Only rows with made texts are worth finding again; the others would have nothing to
        // move.
        for (int i = 0; i < rows.size(); ++i)
            if (made[size_t(i)])
                madeRows.insert(rows[i].document.id, i);
        if (!madeRows.isEmpty()) {
            for (int i = 0; i < entries.size(); ++i) {
                const auto old = madeRows.constFind(entries[i].document.id);
                // Finding the id is not enough: the document and its match must be unchanged too,
                // as both feed the texts. If document A moves from row 5 to row 2, slot 5 moves to
                // kept[2] along with its cut lines. If an id is listed twice, the second entry
                // finds an emptied slot and its texts are made again on request.
                if (old != madeRows.constEnd() && rows[*old].document.version == entries[i].document.version
                    && sameEntry(rows[*old], entries[i]))
                    kept[size_t(i)] = std::move(made[size_t(*old)]);
            }
        }
    }
    texts = &l;
    language = lang;
    // Rows and slots are replaced together, inside the reset, because slot i belongs to row i. The
    // old rows had to stay until here for the comparison above.
    rows = std::move(entries);
    made = std::move(kept);
    // A search match can bring an excerpt of one to three lines, so a single match is enough to
    // end the uniform height. An empty list counts as uniform.
    uniformRows = std::none_of(rows.cbegin(), rows.cend(),
                               [](const DocumentListEntry &e) { return e.match.has_value(); });
    endResetModel();
}

// Searches from the top and gives the first row with this id, or -1 when it is not listed.
int DocumentListModel::rowOf(const QString &documentId) const
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].document.id == documentId)
            return i;
    return -1;
}

int DocumentListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(rows.size());
}

QVariant DocumentListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows.size())
        return {};
    const DocumentListEntry &entry = rows[index.row()];
    // The id, identifier and row number are answered before shownAt, so asking for them does not
    // make the row's texts.
    if (role == IdRole)
        return entry.document.id;
    if (role == IdentifierRole)
        return QStringLiteral("document-") + entry.document.id;
    if (role == DocumentRole)
        return QVariant::fromValue(index.row());
    const Shown &s = shownAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return s.title;
    case Qt::AccessibleTextRole: {
        // Made when asked: few rows are ever read out, and every row would keep it.
        QStringList spoken{s.title};
        for (const QString &part : {s.meta, s.shared, s.processing, s.failed, s.matchSource, s.excerpt})
            if (!part.isEmpty())
                spoken << part;
        return spoken.join(QStringLiteral(", "));
    }
    case Qt::ToolTipRole:
        return QVariant();
    case LinesRole: {
        // Empty texts stay in this list, so positions are fixed: 0 meta, 1 shared, 2 processing, 3
        // failed, 4 match source, 5 excerpt.
        QStringList lines;
        for (const QString &part : {s.meta, s.shared, s.processing, s.failed})
            lines << part;
        lines << s.matchSource << s.excerpt;
        return lines;
    }
    default:
        return {};
    }
}

namespace {

int sideOf(Qt::LayoutDirection direction)
{
    // The index into RowFaces::known. A direction other than right to left counts as left to
    // right.
    return direction == Qt::RightToLeft ? 1 : 0;
}

// The row's faces and line steps, made once: building fonts and metrics for every painted row
// would cost more than the painting.
struct RowFaces
{
    QFont title = titleFont();
    QFont line = lineFont();
    // Members are initialised in the order they are declared, so the metrics must stay below the
    // fonts they measure.
    QFontMetrics titleMetrics{title};
    QFontMetrics lineMetrics{line};

    // Worked out the first time a row of that direction asks: right to left looks up the face of
    // Arabic script, which a left-to-right screen never needs.
    int titleStep(Qt::LayoutDirection direction) const { return steps(direction).title; }
    int lineStep(Qt::LayoutDirection direction) const { return steps(direction).line; }

private:
    struct Steps
    {
        int title = 0;
        int line = 0;
    };
    // Mutable because rowFaces() hands out a const object and the steps are filled in later.
    // Nothing locks this, so it belongs to the GUI thread.
    mutable std::optional<Steps> known[2]; // left to right, right to left

    const Steps &steps(Qt::LayoutDirection direction) const
    {
        std::optional<Steps> &slot = known[sideOf(direction)];
        if (!slot)
            slot = Steps{scriptLineSpacing(title, direction), scriptLineSpacing(line, direction)};
        return *slot;
    }
};

const RowFaces &rowFaces()
{
    // Built at the first call, not at program start, because fonts need the application object to
    // exist.
    static const RowFaces faces;
    return faces;
}

} // namespace

// Gives a line as it is painted, cut to the width. The first request for a new width cuts the
// title and the status lines together; later requests at that width only look them up. The
// reference holds until the row is asked for another width or the entries change.
const QString &DocumentListModel::paintedLine(int row, PaintedLine line, int width) const
{
    Made &m = madeAt(row);
    const Shown &s = m.shown;
    // PaintedLine values index this array and the cut list, so the order here must follow that
    // enum.
    const QString *whole[] = {&s.title, &s.meta, &s.shared, &s.processing, &s.failed, &s.matchSource};
    if (m.cutWidth != width) {
        const RowFaces &faces = rowFaces();
        m.cutWidth = width;
        m.cut.clear();
        QStringList cut;
        bool anyCut = false;
        for (int i = TitleLine; i <= MatchSourceLine; ++i) {
            const QString text = i == ProcessingLine && !s.processing.isEmpty()
                                     ? QStringLiteral("\u25cc ") + s.processing
                                     : *whole[i];
            const QFontMetrics &metrics = i == TitleLine ? faces.titleMetrics : faces.lineMetrics;
            cut << (text.isEmpty() ? text : metrics.elidedText(text, Qt::ElideRight, width));
            anyCut = anyCut || cut.last() != *whole[i]; // the processing line always differs by its mark
        }
        // Most rows fit: they keep no second copy of their lines.
        if (anyCut)
            m.cut = std::move(cut);
    }
    // An empty cut list means that the whole texts fit at this width. Once one line differs, the
    // list holds the complete set: with just the title too long, the meta line is still read from
    // the cut list, where it is unshortened.
    return m.cut.isEmpty() ? *whole[line] : m.cut[line];
}

// Draws a page outline with two text lines, using the pen the caller has set. On a page 20 wide
// and 30 high the lines run from 4 to 16, at heights 9 and 16.5.
void paintDocumentMark(QPainter &painter, const QRectF &page)
{
    painter.drawRoundedRect(page, 2, 2);
    const qreal inset = page.width() * 0.2;
    for (qreal at : {0.3, 0.55}) {
        const qreal y = page.top() + page.height() * at;
        painter.drawLine(QPointF(page.left() + inset, y), QPointF(page.right() - inset, y));
    }
}

namespace {

// Left margin, box, then the gap before the texts. paint() swaps this with chevronRoom for
// right-to-left rows, so the text width is the same either way.
constexpr int textStart = 16 + DocumentRowDelegate::boxWidth + 16;
constexpr int chevronRoom = 40;

int textWidthOf(int rowWidth)
{
    // A row 400 wide leaves 328 minus boxWidth for the texts. The lower bound of 1 keeps a very
    // narrow row from giving the excerpt layout a zero or negative width.
    return std::max(1, rowWidth - textStart - chevronRoom);
}

// The single lines under the title that a row shows.
int statusLineCount(const DocumentListModel::Shown &s)
{
    int lines = 0;
    // These are the lines paint() draws between title and excerpt. A line added there must be
    // counted here too, or the excerpt would run past the row's end.
    for (const QString *line : {&s.meta, &s.shared, &s.processing, &s.failed, &s.matchSource})
        lines += line->isEmpty() ? 0 : 1;
    return lines;
}

} // namespace

// Wraps the excerpt to the width and returns at most excerptLineLimit lines, or none for blank
// text. sizeHint counts the result and paint() draws it, so both must pass the same width.
QStringList DocumentRowDelegate::excerptLines(const QString &excerpt, int width)
{
    QStringList lines;
    // Line breaks and runs of spaces become single spaces, so the text wraps as one paragraph and
    // breaks in the source do not use up lines.
    const QString text = excerpt.simplified();
    if (text.isEmpty())
        return lines;
    const QFontMetrics &metrics = rowFaces().lineMetrics;
    QTextLayout layout(text, rowFaces().line);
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
        // When text remains after the last permitted line, that line is made again from its start
        // with all the remaining text, so that the cut shows. If line three starts at 90 and takes
        // 40 of 200 characters, 130 is less than 200, and the text from 90 on is shortened to the
        // width.
        if (n == excerptLineLimit - 1 && line.textStart() + line.textLength() < text.size())
            lines.last() = metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
    }
    layout.endLayout();
    return lines;
}

int DocumentRowDelegate::baseHeight(Qt::LayoutDirection direction)
{
    // If boxHeight were 48, the title step 24 and the line step 20, this would give max(48, 64) +
    // 24 = 88.
    const RowFaces &faces = rowFaces();
    // The title and two status lines always have room, so rows keep one height.
    return std::max(boxHeight, faces.titleStep(direction) + 2 * faces.lineStep(direction)) + 2 * rowPadding;
}

QSize DocumentRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // An option without a width falls back to 400, the width the view's own sizeHint names.
    const int width = option.rect.width() > 0 ? option.rect.width() : 400;
    int height = baseHeight(option.direction);
    // The cast is unchecked: the delegate works on a DocumentListModel directly, not through a
    // proxy model.
    const auto *model = static_cast<const DocumentListModel *>(index.model());
    const DocumentListModel::Shown &s = model->shownAt(index.row());
    if (!s.excerpt.isEmpty()) {
        // As tall as what the row holds: a one-line excerpt leaves no empty lines under it.
        const RowFaces &faces = rowFaces();
        const int lines = statusLineCount(s) + int(excerptLines(s.excerpt, textWidthOf(width)).size());
        const int content = faces.titleStep(option.direction) + lines * faces.lineStep(option.direction);
        // The base height remains the minimum. With a title step of 24, a line step of 20, two
        // status lines and three excerpt lines, the content is 24 + 5 * 20 = 124, and the row 148
        // where the box is no taller.
        height = std::max(height, std::max(boxHeight, content) + 2 * rowPadding);
    }
    return {width, height};
}

// Paints the background, the box, the chevron, the texts and the divider in that order. Horizontal
// positions are mirrored by hand for right-to-left rows.
void DocumentRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const RowFaces &faces = rowFaces();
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
    if (option.state & QStyle::State_HasFocus)
        kit::paintFocusRing(*painter, QRectF(r).adjusted(4, 2, -4, -2), 8);
    const bool processing = !s.processing.isEmpty();
    // The coloured box with a document mark.
    QRect box(rtl ? r.right() - 16 - boxWidth : r.left() + 16, r.top() + rowPadding, boxWidth, boxHeight);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    // While a document is processing, the box takes the "other" colour, whatever category the
    // document carries.
    painter->fillPath(path, OvraColors::category(processing ? QStringLiteral("other") : document.category));
    painter->setPen(QPen(OvraColors::ink, 1.5));
    paintDocumentMark(*painter, QRectF(box).adjusted(12, 10, -12, -10));
    // The chevron at the end.
    const int chevronX = rtl ? r.left() + 20 : r.right() - 20;
    // The chevron is centred on the box and not on the row, so it stays beside the title when an
    // excerpt makes the row taller.
    const int midY = r.top() + rowPadding + boxHeight / 2;
    painter->setPen(QPen(OvraColors::muted, 2));
    // Mirrors the chevron. In a right-to-left row starting at 0, chevronX is 20 and the strokes
    // run from 23 to a tip at 17, pointing left.
    const int dir = rtl ? -1 : 1;
    painter->drawLine(QPoint(chevronX - 3 * dir, midY - 6), QPoint(chevronX + 3 * dir, midY));
    painter->drawLine(QPoint(chevronX + 3 * dir, midY), QPoint(chevronX - 3 * dir, midY + 6));
    // The texts. Lines are never clipped to their step: marks above and below stay whole.
    QRect text =
        r.adjusted(rtl ? chevronRoom : textStart, rowPadding, rtl ? -textStart : -chevronRoom, -rowPadding);
    // AlignAbsolute is needed because the side is already chosen here; without it Qt would swap
    // left and right again for a right-to-left painter.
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
    // Draws one line at y and moves y down a step. Empty lines return before that, so missing
    // texts leave no gap. Lines from paintedLine are already cut; excerpt lines are not kept by
    // the model, so they are fitted here.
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

DocumentRowsView::DocumentRowsView(QWidget *parent) : QListView(parent)
{
    setObjectName(QStringLiteral("document-list"));
    listData = new DocumentListModel(this);
    setModel(listData);
    setItemDelegate(new DocumentRowDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view is as tall as its rows, so scrolling is left to whatever contains it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    // Rows are not selected, but there is still a current row, which the keys act on.
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformItemSizes(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    kit::setSurfaceStyle(this, "transparent");
    // A click opens the row, as a tap does; Enter opens the current row (keyPressEvent).
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        const DocumentListEntry &entry = listData->entries()[index.row()];
        emit openRequested(entry.document, entry.match);
    });
}

void DocumentRowsView::setEntries(const AppLocalizations &l, const QString &language,
                                  QList<DocumentListEntry> entries)
{
    // The model comes first: uniform() is worked out from the new rows, and fitHeight() depends on
    // it.
    listData->setEntries(l, language, std::move(entries));
    setUniformItemSizes(listData->uniform());
    fitHeight();
}

// Fixes the view's height to the sum of its rows. Uniform rows need one multiplication; with
// matches, each row is measured at the viewport's width, which also makes its texts.
void DocumentRowsView::fitHeight()
{
    int height = 0;
    const int rows = listData->rowCount();
    if (rows > 0) {
        if (listData->uniform()) {
            height = rows * DocumentRowDelegate::baseHeight(layoutDirection());
        } else {
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            option.rect = QRect(0, 0, viewport()->width(), 0);
            for (int i = 0; i < rows; ++i)
                height += itemDelegate()->sizeHint(option, listData->index(i)).height();
        }
    }
    // Widgets cannot be taller than this; very long lists scroll within the view beyond it.
    height = std::min(height, QWIDGETSIZE_MAX - 1);
    // An unchanged height is left alone, which spares the surrounding layout a needless pass.
    if (height != contentHeight) {
        contentHeight = height;
        setFixedHeight(height);
        updateGeometry();
    }
}

QSize DocumentRowsView::sizeHint() const
{
    return {400, contentHeight};
}

// The row's place in viewport coordinates, or a null rectangle when the document is not listed.
QRect DocumentRowsView::rowRect(const QString &documentId) const
{
    const int row = listData->rowOf(documentId);
    return row < 0 ? QRect() : visualRect(listData->index(row));
}

void DocumentRowsView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    // A request below the last row has no document to offer a menu for.
    if (!index.isValid())
        return;
    const DocumentListEntry &entry = listData->entries()[index.row()];
    emit menuRequested(entry.document, entry.match, event->globalPos());
    event->accept();
}

void DocumentRowsView::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    // Rows right to left are a little taller.
    if (event->type() == QEvent::LayoutDirectionChange)
        fitHeight();
}

void DocumentRowsView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Excerpts wrap by the width: their rows grow or shrink with it.
    if (!listData->uniform() && event->size().width() != event->oldSize().width()) {
        // Setting the height here can cause another resize, but with the same width, so the check
        // above ends the chain. The delayed layout then places the rows at their new heights.
        fitHeight();
        scheduleDelayedItemsLayout();
    }
}

// Enter and Space open the current row and the Menu key asks for its menu. These return without
// the base class, which gets the remaining keys, such as the arrows that move the current row.
void DocumentRowsView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && currentIndex().isValid()) {
        // A held key opens the row once, not a screen for each of its repeats.
        if (event->isAutoRepeat())
            return;
        const DocumentListEntry &entry = listData->entries()[currentIndex().row()];
        emit openRequested(entry.document, entry.match);
        return;
    }
    if (event->key() == Qt::Key_Menu && currentIndex().isValid()) {
        const DocumentListEntry &entry = listData->entries()[currentIndex().row()];
        // A key press has no pointer position, so the menu is placed at the centre of the current
        // row, in screen coordinates.
        emit menuRequested(entry.document, entry.match,
                           viewport()->mapToGlobal(visualRect(currentIndex()).center()));
        return;
    }
    QListView::keyPressEvent(event);
}
