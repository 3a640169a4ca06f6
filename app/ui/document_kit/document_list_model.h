#pragma once

#include "ui/document_kit/document_list.h"

#include <QAbstractListModel>

#include <memory>

class AppLocalizations;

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
