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
    if (!slot)
        slot.reset(new Made{shownFor(rows[row]), -1, {}});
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
                    && sameEntry(rows[*old], entries[i]))
                    kept[size_t(i)] = std::move(made[size_t(*old)]);
            }
        }
    }
    texts = &l;
    language = lang;
    rows = std::move(entries);
    made = std::move(kept);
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

const QString &DocumentListModel::paintedLine(int row, PaintedLine line, int width) const
{
    Made &m = madeAt(row);
    const Shown &s = m.shown;
    const QString *whole[] = {&s.title, &s.meta, &s.shared, &s.processing, &s.failed, &s.matchSource};
    if (m.cutWidth != width) {
        const DocumentRowFaces &faces = documentRowFaces();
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
    return m.cut.isEmpty() ? *whole[line] : m.cut[line];
}
