/*
 * Shows documents as painted list rows. The view hands new entries to the model, which turns each
 * one into ready strings kept in a list parallel to the entries, and then makes itself as tall as
 * its rows. The delegate reads those strings by fixed position, once to size a row and again to
 * paint it, so both must agree on fonts, padding and line counts. Clicks, keys and the context
 * menu find the entry by its row number and leave the view as openRequested or menuRequested.
 */
#include "ui/library/document_list.h"

#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "ui/kit/tokens.h"
#include "ui/text_helpers.h"
#include "ui/theme.h"
#include "ui/type_tokens.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace {

constexpr int rowPadding = 12;
// Used for both the height reserved in sizeHint and the area painted, so the two cannot drift
// apart.
constexpr int excerptLines = 3;

// Rows are measured and painted with these two fonts, not with the font of the view or the style
// option.
QFont titleFont() { return OvraType::bodyLarge().font(); }
QFont lineFont() { return OvraType::bodyMedium().font(); }

} // namespace

DocumentListModel::DocumentListModel(QObject *parent) : QAbstractListModel(parent) {}

DocumentListModel::Shown DocumentListModel::shownFor(const AppLocalizations &l, const QString &language,
                                                     const DocumentListEntry &entry) const
{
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
    QStringList spoken{s.title};
    for (const QString &part : {s.meta, s.shared, s.processing, s.failed, s.matchSource, s.excerpt})
        if (!part.isEmpty())
            spoken << part;
    // Holds the title and every part that is not empty, so besides being read aloud it lets
    // setEntries notice a change in any shown text.
    s.accessible = spoken.join(QStringLiteral(", "));
    return s;
}

void DocumentListModel::setEntries(const AppLocalizations &l, const QString &language,
                                   QList<DocumentListEntry> entries)
{
    QList<Shown> texts;
    texts.reserve(entries.size());
    // Also guards the lookups below: the old rows are indexed only while both lists have the same
    // length.
    bool same = entries.size() == rows.size();
    for (int i = 0; i < entries.size(); ++i) {
        texts << shownFor(l, language, entries[i]);
        // The texts are compared as well as the documents, because a new language changes what is
        // shown while the documents stay equal.
        if (same && (entries[i].document != rows[i].document || entries[i].match != rows[i].match
                     || texts[i].accessible != shown[i].accessible))
            same = false;
    }
    // A reset would make the view drop its current row, and with it the reader's place on the
    // keyboard, so an unchanged list skips it.
    if (same)
        return;
    // Both lists are replaced inside the reset, since a row number must find the same document in
    // each.
    beginResetModel();
    rows = std::move(entries);
    shown = std::move(texts);
    // Any match makes the rows uneven, even one with an empty excerpt; the view then measures row
    // by row. An empty list counts as uniform.
    uniformRows = std::none_of(rows.cbegin(), rows.cend(), [](const DocumentListEntry &e) { return e.match.has_value(); });
    endResetModel();
}

// Searches from the top and answers the first row with this id, or -1 if there is none.
int DocumentListModel::rowOf(const QString &documentId) const
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].document.id == documentId)
            return i;
    return -1;
}

int DocumentListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(rows.size());
}

QVariant DocumentListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows.size())
        return {};
    const DocumentListEntry &entry = rows[index.row()];
    const Shown &s = shown[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return s.title;
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        return role == Qt::AccessibleTextRole ? s.accessible : QVariant();
    case DocumentRole:
        // The value is the row number, not the document; the delegate and the view read the
        // document from entries() by row.
        return QVariant::fromValue(index.row());
    case IdentifierRole:
        return QStringLiteral("document-") + entry.document.id;
    // Six strings in fixed places: 0 category and date, 1 shared, 2 processing, 3 failed, 4 match
    // source, 5 excerpt. Empty ones are kept, because sizeHint and paint pick them by position.
    case LinesRole: {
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

// The font passed in is not used. If the title line is 24 high and the others 20, the texts need
// 64, more than the box's 44, and the row is 64 + 24 = 88 high.
int DocumentRowDelegate::baseHeight(const QFont &)
{
    const QFontMetrics title(titleFont());
    const QFontMetrics line(lineFont());
    // The title and two status lines always have room, so rows keep one height.
    return std::max(boxHeight, title.lineSpacing() + 2 * line.lineSpacing()) + 2 * rowPadding;
}

QSize DocumentRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    int height = baseHeight(option.font);
    const QStringList lines = index.data(DocumentListModel::LinesRole).toStringList();
    // An excerpt adds room for its source line and three lines of text, however short it is: with
    // lines of 20, a row of 88 grows to 168.
    if (lines.size() >= 6 && !lines[5].isEmpty()) {
        const QFontMetrics line(lineFont());
        height += line.lineSpacing() * (1 + excerptLines);
    }
    // The 400 stands in while the option has no width yet. The height does not depend on the
    // width.
    return {option.rect.width() > 0 ? option.rect.width() : 400, height};
}

void DocumentRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view paints its rows with one painter, so pen, font and render hints must be put back at
    // the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const bool rtl = option.direction == Qt::RightToLeft;
    if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus))
        painter->fillRect(r, OvraColors::mist);
    const QStringList lines = index.data(DocumentListModel::LinesRole).toStringList();
    const bool processing = lines.size() > 2 && !lines[2].isEmpty();
    // The coloured box with a document mark.
    const auto *model = static_cast<const DocumentListModel *>(index.model());
    const OvraDocument &document = model->entries()[index.row()].document;
    QRect box(rtl ? r.right() - 16 - boxWidth : r.left() + 16, r.top() + rowPadding, boxWidth, boxHeight);
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    painter->fillPath(path, OvraColors::category(processing ? QStringLiteral("other") : document.category));
    painter->setPen(QPen(OvraColors::ink, 1.5));
    const QRect page = box.adjusted(12, 10, -12, -10);
    painter->drawRoundedRect(page, 2, 2);
    painter->drawLine(page.left() + 3, page.top() + 7, page.right() - 3, page.top() + 7);
    painter->drawLine(page.left() + 3, page.top() + 13, page.right() - 3, page.top() + 13);
    // The chevron at the end.
    const int chevronX = rtl ? r.left() + 20 : r.right() - 20;
    const int midY = r.top() + rowPadding + boxHeight / 2;
    painter->setPen(QPen(OvraColors::muted, 2));
    // Flips the chevron so that its tip points to the end of the reading direction.
    const int dir = rtl ? -1 : 1;
    painter->drawLine(QPoint(chevronX - 3 * dir, midY - 6), QPoint(chevronX + 3 * dir, midY));
    painter->drawLine(QPoint(chevronX + 3 * dir, midY), QPoint(chevronX - 3 * dir, midY + 6));
    // The texts.
    const int textStart = 16 + boxWidth + 16;
    // Keeps 72 pixels for the box with its margins and 40 for the chevron, swapped in right to
    // left; a row 400 wide leaves 288 for text.
    QRect text = r.adjusted(rtl ? 40 : textStart, rowPadding, rtl ? -textStart : -40, -rowPadding);
    const Qt::Alignment align = Qt::AlignTop | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    painter->setFont(titleFont());
    painter->setPen(OvraColors::ink);
    const QFontMetrics titleMetrics(titleFont());
    painter->drawText(text.adjusted(0, 0, 0, 0), align | Qt::TextSingleLine,
                      titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
    // The next free line. drawLine moves it on only for text it draws, so empty parts leave no
    // hole and later ones move up.
    int y = text.top() + titleMetrics.lineSpacing();
    painter->setFont(lineFont());
    const QFontMetrics lineMetrics(lineFont());
    auto drawLine = [&](const QString &line, const QColor &color, int maxLines) {
        if (line.isEmpty())
            return;
        painter->setPen(color);
        const QRect area(text.left(), y, text.width(), lineMetrics.lineSpacing() * maxLines);
        if (maxLines == 1) {
            painter->drawText(area, align | Qt::TextSingleLine, lineMetrics.elidedText(line, Qt::ElideRight, text.width()));
            y += lineMetrics.lineSpacing();
        } else {
            painter->drawText(area, align | Qt::TextWordWrap, line);
            // Moves on by the full three lines, the same room that sizeHint reserved.
            y += area.height();
        }
    };
    drawLine(lines.value(0), OvraColors::muted, 1);
    drawLine(lines.value(1), OvraColors::muted, 1);
    // The mark is added only to real text; on its own it would count as a line and take up room.
    drawLine(lines.value(2).isEmpty() ? QString() : QStringLiteral("◌ ") + lines.value(2), OvraColors::muted, 1);
    drawLine(lines.value(3), OvraColors::danger, 1);
    drawLine(lines.value(4), OvraColors::brand, 1);
    drawLine(lines.value(5), OvraColors::ink, excerptLines);
    // The divider between rows.
    if (index.row() + 1 < index.model()->rowCount()) {
        painter->setPen(QPen(OvraColors::line, 1));
        painter->drawLine(r.left() + 16, r.bottom(), r.right() - 16, r.bottom());
    }
    painter->restore();
}

DocumentRowsView::DocumentRowsView(QWidget *parent) : QListView(parent)
{
    setObjectName(QStringLiteral("document-list"));
    listData = new DocumentListModel(this);
    setModel(listData);
    setItemDelegate(new DocumentRowDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    // Nothing is ever selected, but the arrow keys still move the current row, which keyPressEvent
    // acts on.
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformItemSizes(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // A click opens the row, as a tap does; Enter opens the current row (keyPressEvent).
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        const DocumentListEntry &entry = listData->entries()[index.row()];
        // The arguments refer into the model's own list, which the next setEntries may replace, so
        // a receiver that keeps them needs copies.
        emit openRequested(entry.document, entry.match);
    });
}

// The order matters: the model decides whether the rows are uniform, and both the size hint flag
// and fitHeight depend on its answer. With uniform sizes on, QListView measures one row and takes
// the rest to be alike, which would misplace rows with excerpts.
void DocumentRowsView::setEntries(const AppLocalizations &l, const QString &language, QList<DocumentListEntry> entries)
{
    listData->setEntries(l, language, std::move(entries));
    setUniformItemSizes(listData->uniform());
    fitHeight();
}

void DocumentRowsView::fitHeight()
{
    int height = 0;
    const int rows = listData->rowCount();
    if (rows > 0) {
        if (listData->uniform()) {
            // Ten rows of 88 give 880 without asking the delegate for each, which keeps long lists
            // cheap.
            height = rows * DocumentRowDelegate::baseHeight(font());
        } else {
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            for (int i = 0; i < rows; ++i)
                height += itemDelegate()->sizeHint(option, listData->index(i)).height();
        }
    }
    // Widgets cannot be taller than this; very long lists scroll within the view beyond it.
    height = std::min(height, QWIDGETSIZE_MAX - 1);
    // Leaves the surrounding layout undisturbed when the height is the same as before.
    if (height != contentHeight) {
        contentHeight = height;
        setFixedHeight(height);
        updateGeometry();
    }
}

QSize DocumentRowsView::sizeHint() const
{
    // The header answers this as the minimum size too, so the height has to follow fitHeight.
    return {400, contentHeight};
}

QRect DocumentRowsView::rowRect(const QString &documentId) const
{
    const int row = listData->rowOf(documentId);
    // An unknown id gives a null rectangle.
    return row < 0 ? QRect() : visualRect(listData->index(row));
}

void DocumentRowsView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    // Beside or below the rows there is no document to offer a menu for.
    if (!index.isValid())
        return;
    const DocumentListEntry &entry = listData->entries()[index.row()];
    emit menuRequested(entry.document, entry.match, event->globalPos());
    event->accept();
}

void DocumentRowsView::keyPressEvent(QKeyEvent *event)
{
    // Handled before the base class sees them. Without a current row these keys fall through to
    // QListView, as all other keys do.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && currentIndex().isValid()) {
        const DocumentListEntry &entry = listData->entries()[currentIndex().row()];
        emit openRequested(entry.document, entry.match);
        return;
    }
    if (event->key() == Qt::Key_Menu && currentIndex().isValid()) {
        const DocumentListEntry &entry = listData->entries()[currentIndex().row()];
        // A key press has no pointer position, so the menu opens at the centre of the row.
        // visualRect answers in viewport coordinates, hence the viewport's mapping.
        emit menuRequested(entry.document, entry.match, viewport()->mapToGlobal(visualRect(currentIndex()).center()));
        return;
    }
    QListView::keyPressEvent(event);
}
