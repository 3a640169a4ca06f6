#pragma once

#include "ui/document_kit/document_list.h"

#include <QSortFilterProxyModel>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

class AppLocalizations;
class DocumentLibrary;

// The listed documents, over the library (or over entries of a list of their own): a row for each
// source row the listing accepts, in the source's order, with the texts the rows show. The
// source's changes reach the view as what they are: a next page inserts rows, a changed document
// changes its row, a deleted one goes, a new first page resets.
//
// Rows are painted by DocumentRowDelegate: no widget per row. A row's texts are made when it is
// first shown and kept while its document stays the same, so a long list shows at once and a
// reload that changes a few rows formats only those. The texts of the rows shown last are kept,
// a few screens' worth: scrolling through a long list does not keep every row's texts beside its
// document.
class DocumentListModel : public QSortFilterProxyModel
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

    // Which of the library's documents are rows, and the search hit each shows.
    struct Listing
    {
        std::function<bool(const OvraDocument &)> accepts; // none: every document
        std::function<std::optional<DocumentSearchMatch>(const OvraDocument &)> match; // none: no hits
    };

    explicit DocumentListModel(QObject *parent = nullptr);
    ~DocumentListModel() override;

    // Lists the library's documents; library outlives this model.
    void setLibrary(DocumentLibrary &library);
    // The language of the rows' texts; the rows that stay change, nothing when it is the same. l
    // must live as long as these rows are listed (the localisation scopes keep every language
    // they loaded).
    void setTexts(const AppLocalizations &l, const QString &language);
    // Filters the library's documents anew: rows that go are removed, rows that come inserted,
    // and the rows that stay change (their hits may have).
    void setListing(Listing listing);

    // Lists these entries instead of a library's documents, each with its own hit; keeps the
    // model when nothing changed, else resets it.
    void setEntries(const AppLocalizations &l, const QString &language, QList<DocumentListEntry> entries);

    const OvraDocument &documentAt(int row) const;
    std::optional<DocumentSearchMatch> matchAt(int row) const;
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
    // Whether every row has the same height (no row shows a search excerpt).
    bool uniform() const;
    int rowOf(const QString &documentId) const;

    // A row's index: the first column, as a list's.
    QModelIndex index(int row, int column = 0, const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    class EntryRows;
    // What a row has made so far: its texts and the lines cut at the last width painted.
    struct Made
    {
        Shown shown;
        int cutWidth = -1;
        QStringList cut; // by PaintedLine, a null text for a line not cut; empty while none is
    };
    // The texts of a row that a reset may give back to the same document, unchanged.
    struct Carried
    {
        std::unique_ptr<Made> made;
        OvraDocument document;
        std::optional<DocumentSearchMatch> match;
        size_t order = 0; // where it stood among the rows made
    };

    const OvraDocument &sourceDocument(int sourceRow) const;
    std::optional<DocumentSearchMatch> sourceMatch(int sourceRow) const;
    int sourceRowOf(int row) const;
    Shown shownFor(const OvraDocument &document, const std::optional<DocumentSearchMatch> &match) const;
    Made &madeAt(int row) const;
    // Every row's texts go.
    void forgetMade();
    void forgetRows(int first, int last);
    void rowsCameIn(int first, int last);
    void rowsWent(int first, int last);
    void aboutToReset();
    void afterReset();
    void changedAll();

    DocumentLibrary *library = nullptr;
    EntryRows *entryRows = nullptr;
    Listing listing;
    const AppLocalizations *texts = nullptr;
    QString language;
    // By row, for the rows shown last; rows inserted or removed move them, a changed row drops its own.
    mutable std::vector<std::unique_ptr<Made>> made;
    // The rows that hold texts, in the order they were made: the first goes when too many do.
    mutable std::deque<int> madeOrder;
    // Across a reset: the texts made, by document id, with the texts they were made in.
    std::unordered_map<QString, Carried> carried;
    const AppLocalizations *carriedTexts = nullptr;
    QString carriedLanguage;
    mutable std::optional<bool> uniformRows; // none until asked after a change
};
