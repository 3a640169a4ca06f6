#include "ui/document_kit/document_list_model.h"

#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "models/document.h"
#include "ui/document_kit/document_row_faces.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/theme.h"
#include "ui/kit/widgets.h"

#include <QHash>

DocumentListModel::DocumentListModel(QObject *parent) : QAbstractListModel(parent) {}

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

DocumentListModel::Made &DocumentListModel::madeAt(int row) const
{
    std::unique_ptr<Made> &slot = made[size_t(row)];
    if (!slot) {
        slot.reset(new Made{shownFor(rows[row]), -1, {}});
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

void DocumentListModel::setEntries(const AppLocalizations &l, const QString &lang,
                                   QList<DocumentListEntry> entries)
{
    const bool sameTexts = texts == &l && language == lang;
    const auto sameEntry = [](const DocumentListEntry &a, const DocumentListEntry &b) {
        return a.document == b.document && a.match == b.match;
    };
    const bool sameRows = entries.isSharedWith(rows)
                          || (entries.size() == rows.size()
                              && std::equal(entries.cbegin(), entries.cend(), rows.cbegin(), sameEntry));
    if (sameTexts && sameRows)
        return;
    beginResetModel();
    std::vector<std::unique_ptr<Made>> kept(size_t(entries.size()));
    std::vector<int> newRowOf(size_t(rows.size()), -1);
    if (sameTexts) {
        // The texts of documents still listed unchanged move to their new rows.
        QHash<QString, int> madeRows;
        for (int i = 0; i < rows.size(); ++i)
            if (made[size_t(i)])
                madeRows.insert(rows[i].document.id, i);
        if (!madeRows.isEmpty()) {
            for (int i = 0; i < entries.size(); ++i) {
                const auto old = madeRows.constFind(entries[i].document.id);
                if (old != madeRows.constEnd() && rows[*old].document.version == entries[i].document.version
                    && sameEntry(rows[*old], entries[i]) && made[size_t(*old)]) {
                    kept[size_t(i)] = std::move(made[size_t(*old)]);
                    newRowOf[size_t(*old)] = i;
                }
            }
        }
    }
    texts = &l;
    language = lang;
    rows = std::move(entries);
    made = std::move(kept);
    std::deque<int> order;
    for (const int old : madeOrder)
        if (newRowOf[size_t(old)] >= 0)
            order.push_back(newRowOf[size_t(old)]);
    madeOrder = std::move(order);
    uniformRows = std::none_of(rows.cbegin(), rows.cend(),
                               [](const DocumentListEntry &e) { return e.match.has_value(); });
    endResetModel();
}

int DocumentListModel::rowOf(const QString &documentId) const
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].document.id == documentId)
            return i;
    return -1;
}

int DocumentListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows.size());
}

QVariant DocumentListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows.size())
        return {};
    const DocumentListEntry &entry = rows[index.row()];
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
        m.cutWidth = width;
        m.cut.clear();
    }
    // Most rows fit: only a row with a line cut keeps a list of them.
    if (m.cut.isEmpty())
        m.cut.resize(MatchSourceLine + 1);
    if (m.cut[line].isNull()) {
        const DocumentRowFaces &faces = documentRowFaces();
        const QFontMetrics &metrics = line == TitleLine ? faces.titleMetrics : faces.lineMetrics;
        const QString cut = metrics.elidedText(lineText(row, line), Qt::ElideRight, width);
        // Never null, so that a cut line is told from one not cut.
        m.cut[line] = cut.isNull() ? QStringLiteral("") : cut;
    }
    return m.cut[line];
}
