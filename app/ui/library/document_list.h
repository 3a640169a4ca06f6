#pragma once

#include "models/document.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class AppLocalizations;

// One listed document and the search hit it shows.
struct DocumentListEntry
{
    OvraDocument document;
    std::optional<DocumentSearchMatch> match;
};

// The listed documents. Rows are painted by DocumentRowDelegate: no widget per row.
class DocumentListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        DocumentRole = Qt::UserRole + 1,
        MatchRole,
        IdentifierRole, // "document-" + id, the row's identifier
        LinesRole,      // the text lines under the title
    };

    explicit DocumentListModel(QObject *parent = nullptr);

    // Replaces the rows; keeps the model when nothing changed.
    void setEntries(const AppLocalizations &l, const QString &language, QList<DocumentListEntry> entries);
    const QList<DocumentListEntry> &entries() const { return rows; }
    // Whether every row has the same height (no row shows a search excerpt).
    bool uniform() const { return uniformRows; }
    int rowOf(const QString &documentId) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    struct Shown
    {
        QString title;
        QString meta;      // category · date
        QString shared;    // "Shared · read only"
        QString processing; // "Processing your document…"
        QString failed;
        QString matchSource;
        QString excerpt;
        QString accessible;
    };
    Shown shownFor(const AppLocalizations &l, const QString &language, const DocumentListEntry &entry) const;

    QList<DocumentListEntry> rows;
    QList<Shown> shown;
    bool uniformRows = true;
};

// Paints one document row: the category's coloured box, the title, the status lines and a
// chevron; a divider under every row but the last.
class DocumentRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int boxWidth = 40;
    static constexpr int boxHeight = 44;
    // The height of a row without an excerpt.
    static int baseHeight(const QFont &font);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The document rows. It does not scroll itself: the list area around it does, and the view is as
// tall as its rows, painting only the part in sight.
class DocumentRowsView : public QListView
{
    Q_OBJECT
public:
    explicit DocumentRowsView(QWidget *parent = nullptr);
    DocumentListModel *listModel() const { return listData; }
    void setEntries(const AppLocalizations &l, const QString &language, QList<DocumentListEntry> entries);
    // The row's rectangle in the view, for tests and the context menu.
    QRect rowRect(const QString &documentId) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void openRequested(const OvraDocument &document, const std::optional<DocumentSearchMatch> &match);
    void menuRequested(const OvraDocument &document, const std::optional<DocumentSearchMatch> &match,
                       QPoint globalPosition);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitHeight();

    DocumentListModel *listData = nullptr;
    int contentHeight = 0;
};
