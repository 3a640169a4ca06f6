#pragma once

#include "models/document.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <optional>

class AppLocalizations;
class QPainter;

// The document mark of rows and tiles: a page with two lines of text, in the painter's pen.
void paintDocumentMark(QPainter &painter, const QRectF &page);

// One listed document and the search hit it shows.
struct DocumentListEntry
{
    OvraDocument document;
    std::optional<DocumentSearchMatch> match;
};

// The listed documents. Rows are painted by DocumentRowDelegate: no widget per row. A row's texts
// are made when it is first shown and kept while its document stays the same, so a long list
// shows at once and a reload that changes a few rows formats only those.
class DocumentListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        DocumentRole = Qt::UserRole + 1,
        MatchRole,
        IdentifierRole, // "document-" + id, the row's identifier
        LinesRole, // the text lines under the title
        IdRole, // the document's id
    };

    // The texts of one row.
    struct Shown
    {
        QString title;
        QString meta; // category · date
        QString shared; // "Shared · read only"
        QString processing; // "Processing your document…"
        QString failed;
        QString matchSource;
        QString excerpt;
    };
    // The single lines of a row as painted at a text width: title, meta, shared, processing (with
    // its mark), failed and match source, each cut with an ellipsis where it does not fit.
    enum PaintedLine { TitleLine, MetaLine, SharedLine, ProcessingLine, FailedLine, MatchSourceLine };

    explicit DocumentListModel(QObject *parent = nullptr);

    // Replaces the rows; keeps the model when nothing changed. l must live as long as these rows
    // are listed (the localisation scopes keep every language they loaded).
    void setEntries(const AppLocalizations &l, const QString &language, QList<DocumentListEntry> entries);
    // The texts of a row, made on first use.
    const Shown &shownAt(int row) const;
    // The row's painted lines at that text width, cut once per row and width: shaping a line to
    // cut it costs as much as drawing it.
    const QString &paintedLine(int row, PaintedLine line, int width) const;
    const QList<DocumentListEntry> &entries() const { return rows; }
    // Whether every row has the same height (no row shows a search excerpt).
    bool uniform() const { return uniformRows; }
    int rowOf(const QString &documentId) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    // What a row has made so far: its texts and its lines cut at the last width painted.
    struct Made
    {
        Shown shown;
        int cutWidth = -1;
        QStringList cut; // by PaintedLine; empty while every line fits at cutWidth
    };
    Shown shownFor(const DocumentListEntry &entry) const;
    Made &madeAt(int row) const;

    const AppLocalizations *texts = nullptr;
    QString language;
    QList<DocumentListEntry> rows;
    // By row, for the rows shown so far; a reload keeps those of unchanged documents.
    mutable std::vector<std::unique_ptr<Made>> made;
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
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();

    DocumentListModel *listData = nullptr;
    int contentHeight = 0;
};
