#pragma once

#include "ui/document_kit/document_list.h"

#include <QAbstractListModel>

#include <deque>
#include <memory>

class AppLocalizations;

// The listed documents. Rows are painted by DocumentRowDelegate: no widget per row. A row's texts
// are made when it is first shown and kept while its document stays the same, so a long list
// shows at once and a reload that changes a few rows formats only those. The texts of the rows
// shown last are kept, a few screens' worth: scrolling through a long list does not keep every
// row's texts beside its document.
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
    // A single line of the row as painted when it fits (the processing line with its mark).
    QString lineText(int row, PaintedLine line) const;
    // The line cut with an ellipsis to that text width, cut once per row and width; the painter
    // asks only for a line it found too wide (shaping a line to cut it costs as much as drawing it).
    const QString &cutLine(int row, PaintedLine line, int width) const;
    // The cut line when it has been cut at that width already, else none.
    const QString *knownCut(int row, PaintedLine line, int width) const;
    // How many rows keep their texts at most.
    static constexpr int keptRows = 1024;
    const QList<DocumentListEntry> &entries() const { return rows; }
    // Whether every row has the same height (no row shows a search excerpt).
    bool uniform() const { return uniformRows; }
    int rowOf(const QString &documentId) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    // What a row has made so far: its texts and the lines cut at the last width painted.
    struct Made
    {
        Shown shown;
        int cutWidth = -1;
        QStringList cut; // by PaintedLine, a null text for a line not cut; empty while none is
    };
    Shown shownFor(const DocumentListEntry &entry) const;
    Made &madeAt(int row) const;

    const AppLocalizations *texts = nullptr;
    QString language;
    QList<DocumentListEntry> rows;
    // By row, for the rows shown last; a reload keeps those of unchanged documents.
    mutable std::vector<std::unique_ptr<Made>> made;
    // The rows that hold texts, in the order they were made: the first goes when too many do.
    mutable std::deque<int> madeOrder;
    bool uniformRows = true;
};
