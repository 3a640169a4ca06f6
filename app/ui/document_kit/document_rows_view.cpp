/*
 * Shows the model's rows in a list that is as tall as its content. Model signals and setEntries()
 * lead to followRows(), which matches the view's uniform-size mode to the model and then fits the
 * height; changes of direction, and of width when rows differ in height, go to fitHeight()
 * directly. Clicks, keys and context menu events leave as openRequested or menuRequested, with the
 * document and its match read from the model by row.
 */
#include "ui/document_kit/document_rows_view.h"

#include "l10n/app_localizations.h"
#include "ui/document_kit/document_row_delegate.h"
#include "ui/kit/widgets.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QResizeEvent>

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
    setSelectionMode(QAbstractItemView::NoSelection);
    // Only the starting mode: followRows() turns it off when the model reports rows of different
    // heights.
    setUniformItemSizes(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    kit::setSurfaceStyle(this, "transparent");
    // A click opens the row, as a tap does; Enter opens the current row (keyPressEvent).
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        emit openRequested(listData->documentAt(index.row()), listData->matchAt(index.row()));
    });
    // Connected after setModel(), so the base view handles each of these signals before
    // followRows() does.
    connect(listData, &QAbstractItemModel::rowsInserted, this, &DocumentRowsView::followRows);
    connect(listData, &QAbstractItemModel::rowsRemoved, this, &DocumentRowsView::followRows);
    connect(listData, &QAbstractItemModel::modelReset, this, &DocumentRowsView::followRows);
    connect(listData, &QAbstractItemModel::layoutChanged, this, &DocumentRowsView::followRows);
    connect(listData, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &top, const QModelIndex &bottom) {
                // One row of a uniform list keeps its height: it is only painted again.
                if (top.row() != bottom.row() || !uniformItemSizes())
                    scheduleDelayedItemsLayout();
                // The change may also flip the model's uniform(), so mode and height are checked
                // for a single row too.
                followRows();
            });
}

void DocumentRowsView::setEntries(const AppLocalizations &l, const QString &language,
                                  QList<DocumentListEntry> entries)
{
    listData->setEntries(l, language, std::move(entries));
    // Runs whether or not the model has signalled; a repeat changes nothing once mode and height
    // are right.
    followRows();
}

void DocumentRowsView::followRows()
{
    const bool uniform = listData->uniform();
    // In uniform mode the view takes one row's size for all, so the mode must be off before rows
    // of mixed heights are laid out.
    if (uniform != uniformItemSizes()) {
        setUniformItemSizes(uniform);
        scheduleDelayedItemsLayout();
    }
    fitHeight();
}

void DocumentRowsView::fitHeight()
{
    int height = 0;
    const int rows = listData->rowCount();
    if (rows > 0) {
        if (listData->uniform()) {
            // Uniform rows need no measuring: with a base height of 80, four rows make 320.
            height = rows * DocumentRowDelegate::baseHeight(layoutDirection());
        } else {
            QStyleOptionViewItem option;
            initViewItemOption(&option);
            // The delegate wraps excerpts by this width, so it must be the viewport's; a width of
            // 0 would make it assume 400.
            option.rect = QRect(0, 0, viewport()->width(), 0);
            for (int i = 0; i < rows; ++i)
                height += itemDelegate()->sizeHint(option, listData->index(i)).height();
        }
    }
    // Widgets cannot be taller than this; very long lists scroll within the view beyond it.
    height = std::min(height, QWIDGETSIZE_MAX - 1);
    // An equal height is skipped, which spares the surrounding layouts a needless pass.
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

QRect DocumentRowsView::rowRect(const QString &documentId) const
{
    // An id that is not in the list gives an empty rectangle.
    const int row = listData->rowOf(documentId);
    return row < 0 ? QRect() : visualRect(listData->index(row));
}

void DocumentRowsView::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    emit menuRequested(listData->documentAt(index.row()), listData->matchAt(index.row()), event->globalPos());
    event->accept();
}

void DocumentRowsView::changeEvent(QEvent *event)
{
    QListView::changeEvent(event);
    // Rows right to left are a little taller.
    if (event->type() == QEvent::LayoutDirectionChange) {
        fitHeight();
        scheduleDelayedItemsLayout();
    }
}

void DocumentRowsView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Excerpts wrap by the width: their rows grow or shrink with it.
    if (!listData->uniform() && event->size().width() != event->oldSize().width()) {
        fitHeight();
        scheduleDelayedItemsLayout();
    }
}

void DocumentRowsView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && currentIndex().isValid()) {
        // A held key opens the row once, not a screen for each of its repeats.
        if (event->isAutoRepeat())
            return;
        const int row = currentIndex().row();
        emit openRequested(listData->documentAt(row), listData->matchAt(row));
        return;
    }
    // Shift+F10 is the Menu key of keyboards without one.
    const bool menuKey =
        event->key() == Qt::Key_Menu
        || (event->key() == Qt::Key_F10 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier);
    if (menuKey && currentIndex().isValid()) {
        // A key has no pointer position, so the menu opens at the middle of the current row.
        const int row = currentIndex().row();
        emit menuRequested(listData->documentAt(row), listData->matchAt(row),
                           viewport()->mapToGlobal(visualRect(currentIndex()).center()));
        return;
    }
    // Arrows and other keys go on to the base class, which moves the current row that Enter and
    // the Menu key act on.
    QListView::keyPressEvent(event);
}
