/*
 * Presents documents as filtered rows with display texts that are made on demand and cached by
 * row. Rows come either from the library or from a private list of entries; whether entryRows is
 * set decides where each document and search hit is read from. A text is read through madeAt,
 * which fills a missing slot from shownFor. The model listens to its own change signals to shift,
 * drop or carry over those slots, so made and madeOrder must change together.
 */
#include "ui/document_kit/document_list_model.h"

#include "document_library.h"
#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "models/document.h"
#include "ui/document_kit/document_row_faces.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/theme.h"
#include "ui/kit/widgets.h"

#include <algorithm>
#include <iterator>

// The rows of a list that is not the library's: entries, each with its own hit.
class DocumentListModel::EntryRows : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    const QList<DocumentListEntry> &entries() const { return rows; }
    bool anyMatch() const { return matched; }
    void assign(QList<DocumentListEntry> entries)
    {
        rows = std::move(entries);
        matched = std::any_of(rows.cbegin(), rows.cend(),
                              [](const DocumentListEntry &e) { return e.match.has_value(); });
    }
    // All rows anew; alongside runs while the views wait for them.
    void replace(QList<DocumentListEntry> entries, const std::function<void()> &alongside)
    {
        beginResetModel();
        assign(std::move(entries));
        alongside();
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows.size())
            return {};
        return rows[index.row()].document.title;
    }

private:
    QList<DocumentListEntry> rows;
    bool matched = false;
};

// Changes are heard from this proxy, not from its source, so first and last are row numbers after
// filtering, the same numbers made is indexed by.
DocumentListModel::DocumentListModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    // Connected before any view is: the texts move with their rows before a view asks for them.
    connect(this, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { rowsCameIn(first, last); });
    connect(this, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { rowsWent(first, last); });
    connect(this, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &top, const QModelIndex &bottom) {
                forgetRows(top.row(), bottom.row());
            });
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, &DocumentListModel::aboutToReset);
    connect(this, &QAbstractItemModel::modelReset, this, &DocumentListModel::afterReset);
    // Rows that moved: none keeps its texts.
    connect(this, &QAbstractItemModel::layoutChanged, this, &DocumentListModel::forgetMade);
}

DocumentListModel::~DocumentListModel() = default;

// Sources.

void DocumentListModel::setLibrary(DocumentLibrary &source)
{
    if (library == &source)
        return;
    // Nothing made is carried to rows of another source.
    forgetMade();
    // Both pointers are set before setSourceModel, because the filter reads them through
    // sourceDocument. The cache is empty by then, so the reset has no old row to look up in the
    // new source.
    library = &source;
    EntryRows *old = std::exchange(entryRows, nullptr);
    setSourceModel(&source);
    // The proxy stays attached to the old rows until the line above, so they can go only now.
    delete old;
}

void DocumentListModel::setEntries(const AppLocalizations &l, const QString &lang,
                                   QList<DocumentListEntry> entries)
{
    const bool sameTexts = texts == &l && language == lang;
    if (entryRows && sameTexts) {
        const QList<DocumentListEntry> &rows = entryRows->entries();
        const auto sameEntry = [](const DocumentListEntry &a, const DocumentListEntry &b) {
            return a.document == b.document && a.match == b.match;
        };
        if (entries.isSharedWith(rows)
            || (entries.size() == rows.size()
                && std::equal(entries.cbegin(), entries.cend(), rows.cbegin(), sameEntry)))
            return;
    }
    if (entryRows) {
        // The language changes between the two halves of the reset: aboutToReset has by then
        // recorded the old one, and afterReset sees the difference and drops the carried texts.
        entryRows->replace(std::move(entries), [&] {
            texts = &l;
            language = lang;
        });
        return;
    }
    forgetMade();
    auto *rows = new EntryRows(this);
    rows->assign(std::move(entries));
    // Texts, language and entryRows are in place before the source is attached, so a view that
    // asks during the reset gets the new rows in the right language. Clearing library lets a later
    // setLibrary with the same library take effect.
    texts = &l;
    language = lang;
    library = nullptr;
    entryRows = rows;
    setSourceModel(rows);
}

void DocumentListModel::setTexts(const AppLocalizations &l, const QString &lang)
{
    if (texts == &l && language == lang)
        return;
    texts = &l;
    language = lang;
    forgetMade();
    changedAll();
}

void DocumentListModel::setListing(Listing next)
{
    listing = std::move(next);
    // Emptied first, so the insertions and removals that invalidateFilter signals have no old
    // texts to shift.
    forgetMade();
    invalidateFilter();
    // The rows that stayed may show other hits.
    changedAll();
}

void DocumentListModel::changedAll()
{
    uniformRows.reset();
    const int rows = rowCount();
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, 0));
}

bool DocumentListModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    return !sourceParent.isValid() && (!listing.accepts || listing.accepts(sourceDocument(sourceRow)));
}

const OvraDocument &DocumentListModel::sourceDocument(int sourceRow) const
{
    return entryRows ? entryRows->entries().at(sourceRow).document : library->documents().at(sourceRow);
}

// An entry brings its own hit and listing.match is not asked; for the library the hit is computed
// anew at each call.
std::optional<DocumentSearchMatch> DocumentListModel::sourceMatch(int sourceRow) const
{
    if (entryRows)
        return entryRows->entries().at(sourceRow).match;
    if (!listing.match)
        return std::nullopt;
    return listing.match(library->documents().at(sourceRow));
}

int DocumentListModel::sourceRowOf(int row) const
{
    // A row outside the list maps to an invalid index, whose row is -1, so callers must pass a row
    // from 0 to rowCount() - 1.
    return mapToSource(index(row, 0)).row();
}

const OvraDocument &DocumentListModel::documentAt(int row) const
{
    return sourceDocument(sourceRowOf(row));
}

std::optional<DocumentSearchMatch> DocumentListModel::matchAt(int row) const
{
    return sourceMatch(sourceRowOf(row));
}

int DocumentListModel::rowOf(const QString &documentId) const
{
    const int rows = rowCount();
    for (int i = 0; i < rows; ++i)
        if (documentAt(i).id == documentId)
            return i;
    return -1;
}

bool DocumentListModel::uniform() const
{
    // Answered once and kept until a change resets uniformRows. The rows are walked only where
    // hits are possible, and only up to the first one; an empty list counts as uniform.
    if (!uniformRows) {
        bool excerpts = false;
        if (entryRows ? entryRows->anyMatch() : bool(listing.match)) {
            const int rows = rowCount();
            for (int i = 0; i < rows && !excerpts; ++i)
                excerpts = matchAt(i).has_value();
        }
        uniformRows = !excerpts;
    }
    return *uniformRows;
}

// The texts made.

DocumentListModel::Shown DocumentListModel::shownFor(const OvraDocument &d,
                                                     const std::optional<DocumentSearchMatch> &match) const
{
    Shown s;
    // No language yet: nothing is shown before the first one comes.
    if (!texts)
        return s;
    const AppLocalizations &l = *texts;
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
    if (match) {
        s.matchSource = searchSourceLabel(l, *match);
        s.excerpt = match->excerpt;
    }
    return s;
}

// Returns the row's cached texts, making them when the slot is null. made is extended up to the
// row asked for, since it may be shorter than rowCount(). The reference holds until the row is
// changed, removed or pushed out, so don't keep it across calls for other rows.
DocumentListModel::Made &DocumentListModel::madeAt(int row) const
{
    if (size_t(row) >= made.size())
        made.resize(size_t(row) + 1);
    std::unique_ptr<Made> &slot = made[size_t(row)];
    if (!slot) {
        const int source = sourceRowOf(row);
        slot.reset(new Made{shownFor(sourceDocument(source), sourceMatch(source)), -1, {}});
        madeOrder.push_back(row);
        // The row made first goes; never the one just made, which the caller holds.
        while (madeOrder.size() > size_t(keptRows)) {
            made[size_t(madeOrder.front())].reset();
            madeOrder.pop_front();
        }
    }
    return *slot;
}

const DocumentListModel::Shown &DocumentListModel::shownAt(int row) const
{
    return madeAt(row).shown;
}

void DocumentListModel::forgetMade()
{
    made.clear();
    madeOrder.clear();
    uniformRows.reset();
}

// Drops the texts of a changed range. Rows past the end of made have none, and madeOrder is
// scanned only if a slot was in use.
void DocumentListModel::forgetRows(int first, int last)
{
    uniformRows.reset();
    bool any = false;
    for (int row = first; row <= last && size_t(row) < made.size(); ++row) {
        any = any || made[size_t(row)];
        made[size_t(row)].reset();
    }
    if (any)
        std::erase_if(madeOrder, [first, last](int row) { return row >= first && row <= last; });
}

// Opens empty slots for the new rows and renumbers the ones behind them. With texts on rows 1 and
// 3 and rows 2 to 4 inserted, count is 3: row 1 stays and row 3 becomes 6.
void DocumentListModel::rowsCameIn(int first, int last)
{
    uniformRows.reset();
    const int count = last - first + 1;
    if (made.size() < size_t(first))
        made.resize(size_t(first));
    std::vector<std::unique_ptr<Made>> gap(static_cast<size_t>(count));
    made.insert(made.begin() + first, std::make_move_iterator(gap.begin()),
                std::make_move_iterator(gap.end()));
    for (int &row : madeOrder)
        if (row >= first)
            row += count;
}

// The reverse of rowsCameIn: when rows 2 to 4 go, texts on row 3 are dropped and those on row 6
// move to row 3. The removed rows leave madeOrder before the shift, or a shifted number could be
// mistaken for a removed one.
void DocumentListModel::rowsWent(int first, int last)
{
    uniformRows.reset();
    const int count = last - first + 1;
    // made may end inside the removed range or before it, so the end is capped: with 4 slots and
    // rows 2 to 4 removed, slots 2 and 3 go.
    if (size_t(first) < made.size())
        made.erase(made.begin() + first, made.begin() + std::min(size_t(last) + 1, made.size()));
    std::erase_if(madeOrder, [first, last](int row) { return row >= first && row <= last; });
    for (int &row : madeOrder)
        if (row > last)
            row -= count;
}

void DocumentListModel::aboutToReset()
{
    // The rows still read as they were: the texts made go aside with the documents they show.
    carried.clear();
    carriedTexts = texts;
    carriedLanguage = language;
    for (size_t order = 0; order < madeOrder.size(); ++order) {
        const int row = madeOrder[order];
        if (size_t(row) >= made.size() || !made[size_t(row)])
            continue;
        const int source = sourceRowOf(row);
        if (source < 0)
            continue;
        const OvraDocument &document = sourceDocument(source);
        // Keyed by id, since a document may stand at another row after the reset. If two rows
        // share an id, the one made first is kept.
        carried.try_emplace(document.id,
                            Carried{std::move(made[size_t(row)]), document, sourceMatch(source), order});
    }
    forgetMade();
}

void DocumentListModel::afterReset()
{
    forgetMade();
    const int rows = rowCount();
    made.resize(size_t(rows));
    if (carried.empty() || carriedTexts != texts || carriedLanguage != language) {
        carried.clear();
        return;
    }
    // The documents still listed unchanged keep their texts, in the order they were made.
    std::vector<std::pair<size_t, int>> kept;
    for (int row = 0; row < rows && !carried.empty(); ++row) {
        const int source = sourceRowOf(row);
        const OvraDocument &document = sourceDocument(source);
        const auto old = carried.find(document.id);
        if (old == carried.end())
            continue;
        // The hit is compared too, as its source label and excerpt are among the texts. Used or
        // not, the carried item is erased below, so the loop ends early once none is left.
        if (old->second.document == document && old->second.match == sourceMatch(source)) {
            made[size_t(row)] = std::move(old->second.made);
            kept.emplace_back(old->second.order, row);
        }
        carried.erase(old);
    }
    carried.clear();
    // Sorted by former making order, not by new row: if A was made before B and now stands below
    // it, A's row still comes first and is the first to be pushed out.
    std::sort(kept.begin(), kept.end());
    for (const auto &[order, row] : kept)
        madeOrder.push_back(row);
}

// Roles.

QModelIndex DocumentListModel::index(int row, int column, const QModelIndex &parent) const
{
    return QSortFilterProxyModel::index(row, column, parent);
}

QVariant DocumentListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() >= rowCount())
        return {};
    if (role == IdRole)
        return documentAt(index.row()).id;
    if (role == IdentifierRole)
        return QStringLiteral("document-") + documentAt(index.row()).id;
    if (role == DocumentRole)
        return QVariant::fromValue(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return shownAt(index.row()).title;
    case Qt::AccessibleTextRole: {
        const Shown &s = shownAt(index.row());
        // Made when asked: few rows are ever read out, and every row would keep it.
        QStringList spoken{s.title};
        for (const QString &part : {s.meta, s.shared, s.processing, s.failed, s.matchSource, s.excerpt})
            if (!part.isEmpty())
                spoken << part;
        return spoken.join(QStringLiteral(", "));
    }
    case LinesRole: {
        const Shown &s = shownAt(index.row());
        QStringList lines;
        // Empty lines stay in, so positions are fixed: meta 0, shared 1, processing 2, failed 3,
        // match source 4, excerpt 5.
        for (const QString &part : {s.meta, s.shared, s.processing, s.failed})
            lines << part;
        lines << s.matchSource << s.excerpt;
        return lines;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> DocumentListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractItemModel::roleNames();
    names.insert(IdentifierRole, "identifier");
    names.insert(LinesRole, "lines");
    names.insert(IdRole, "documentId");
    return names;
}

// Painted lines.

QString DocumentListModel::lineText(int row, PaintedLine line) const
{
    const Shown &s = madeAt(row).shown;
    switch (line) {
    case TitleLine:
        return s.title;
    case MetaLine:
        return s.meta;
    case SharedLine:
        return s.shared;
    case ProcessingLine:
        return s.processing.isEmpty() ? s.processing : QStringLiteral("\u25cc ") + s.processing;
    case FailedLine:
        return s.failed;
    case MatchSourceLine:
        return s.matchSource;
    }
    return {};
}

// Looks up without cutting, though it makes the row's texts if they are missing. The pointer leads
// into the cached row and goes with it.
const QString *DocumentListModel::knownCut(int row, PaintedLine line, int width) const
{
    const Made &m = madeAt(row);
    if (m.cutWidth != width || m.cut.isEmpty() || m.cut[line].isNull())
        return nullptr;
    return &m.cut[line];
}

const QString &DocumentListModel::cutLine(int row, PaintedLine line, int width) const
{
    Made &m = madeAt(row);
    if (m.cutWidth != width) {
        // One width is kept per row: a new width drops all its cut lines at once, or lines of the
        // old width would be handed out.
        m.cutWidth = width;
        m.cut.clear();
    }
    // Most rows fit: only a row with a line cut keeps a list of them.
    if (m.cut.isEmpty())
        m.cut.resize(MatchSourceLine + 1);
    if (m.cut[line].isNull()) {
        const DocumentRowFaces &faces = documentRowFaces();
        const QString cut = (line == TitleLine ? faces.titleMetrics : faces.lineMetrics)
                                .elidedText(lineText(row, line), Qt::ElideRight, width);
        // Never null, so that a cut line is told from one not cut.
        m.cut[line] = cut.isNull() ? QStringLiteral("") : cut;
    }
    return m.cut[line];
}
