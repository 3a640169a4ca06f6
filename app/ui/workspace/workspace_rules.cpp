/*
 * Decides what the workspace shows, as free functions without state: filters, counts, deadlines,
 * the current time and the texts come in as arguments, and a plain value goes out for the screen
 * to draw. Overview tiles, the deadline line, the tab bar's measures and the report of a batch
 * each have such a function. sampleDocumentListed() is the single test for the sample workspace;
 * filterSampleDocuments() applies it to a whole list, and the screen's row model applies it row by
 * row, so both agree.
 */
#include "ui/workspace/workspace_rules.h"

#include "l10n/app_localizations.h"
#include "l10n/number_format.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/type_tokens.h"

#include <algorithm>
#include <cmath>

namespace {
// An absent text prints as "null", which keeps it apart from an empty one in the log.
QString orNull(const std::optional<QString> &text)
{
    return text.value_or(QStringLiteral("null"));
}
} // namespace

QString AreaTile::toString() const
{
    // Indexed by the enum's value, so the order must follow AreaKind and a new kind needs its
    // entry here.
    static const char *const kinds[] = {"all", "category", "folders"};
    return QStringLiteral("AreaTile(%1, %2, %3, %4, %5)")
        .arg(QLatin1String(kinds[int(kind)]), orNull(category),
             count ? QString::number(*count) : QStringLiteral("null"),
             selected ? QStringLiteral("gewählt") : QStringLiteral("-"), orNull(folderName));
}

// The order is fixed: the tile for everything, the categories, then the folders. A folder filter
// takes the selection away from the first tile and from the category tiles, so no two tiles are
// selected together.
QList<AreaTile> areaTiles(const std::optional<QString> &category, const QMap<QString, qint64> &counts,
                          const std::optional<QString> &folderName, bool showFolders, CountStatus status,
                          std::optional<qint64> total)
{
    const bool folderSelected = folderName.has_value();
    // An empty library gets no tiles at all. With a filter on they stay, so that the filter
    // remains visible. An unset total does not equal 0 and so does not count as empty.
    if (status == CountStatus::known && total == 0 && !category && !folderSelected)
        return {};
    // Unless the counts are known, a total that was passed in is not shown.
    if (status != CountStatus::known)
        total.reset();

    QList<AreaTile> tiles;
    tiles << AreaTile{AreaKind::all, std::nullopt, total, !category && !folderSelected, std::nullopt};
    auto categoryTile = [&](const QString &key, std::optional<qint64> count) {
        // An unset category equals no key, so without a filter no category tile is selected.
        return AreaTile{AreaKind::category, key, count, category == key && !folderSelected, std::nullopt};
    };
    const QStringList &keys = categoryKeys();
    switch (status) {
    // Without counts each category is offered, but with no number on its tile.
    case CountStatus::unknown:
        for (const QString &key : keys)
            tiles << categoryTile(key, std::nullopt);
        break;
    case CountStatus::known: {
        QStringList present;
        for (const QString &key : keys)
            if (counts.value(key) > 0)
                present << key;
        // Most documents first. The sort is stable, so equal counts keep the order of
        // categoryKeys(): counts of 2, 5 and 2 become 5, 2, 2 with the earlier key still ahead.
        std::stable_sort(present.begin(), present.end(), [&](const QString &a, const QString &b) {
            return counts.value(a) > counts.value(b);
        });
        for (const QString &key : present)
            tiles << categoryTile(key, counts.value(key));
        // The filtered category keeps a tile even when it holds nothing; it comes after the sorted
        // ones with the count 0.
        if (category && !present.contains(*category))
            tiles << categoryTile(*category, 0);
        break;
    }
    // While the counts load, only the filtered category is shown, so tiles do not appear and then
    // vanish again.
    case CountStatus::loading:
        if (category)
            tiles << categoryTile(*category, std::nullopt);
        break;
    }
    if (showFolders)
        tiles << AreaTile{AreaKind::folders, std::nullopt, std::nullopt, folderSelected, folderName};
    return tiles;
}

DeadlineLine deadlineLine(const QList<Deadline> &deadlines, bool hasDocuments, DeadlineLoad load, bool active,
                          const QDateTime &now)
{
    if (!active || !hasDocuments || load != DeadlineLoad::loaded)
        return DeadlineLine{};
    const DeadlineGroups groups = groupDeadlines(deadlines, now);
    std::optional<Deadline> chosen;
    DeadlineLineState state = DeadlineLineState::next;
    // One overdue deadline is enough to hide the coming ones. Which one wins inside a group is
    // left to the order groupDeadlines() gives.
    if (!groups[DeadlineSection::overdue].isEmpty()) {
        chosen = groups[DeadlineSection::overdue].first();
        state = DeadlineLineState::overdue;
    } else {
        // Joined in this order, a deadline of the next seven days comes before a later one.
        const QList<Deadline> coming = groups[DeadlineSection::next7Days] + groups[DeadlineSection::later];
        if (coming.isEmpty())
            return DeadlineLine{};
        chosen = coming.first();
        // Only a coming appointment has a state of its own; an overdue one is reported like other
        // overdue deadlines.
        state = chosen->kind == DeadlineKind::appointment ? DeadlineLineState::nextAppointment
                                                          : DeadlineLineState::next;
    }
    return DeadlineLine{state, chosen, daysUntil(*chosen, now)};
}

// A text scale of 2.0 gives 1.5, while 0.8 stays 0.8: there is a cap but no lower bound.
double tabLabelScale(double textScale)
{
    return std::min(textScale, tabLabelMaxScale);
}

int notchedTabBarHeight(double textScale)
{
    const OvraTextStyle label = OvraType::labelMedium();
    // The style's height is a factor of its size. With size 12, factor 1.5 and scale 1.5 the text
    // grows by 6 and the bar by 9, to 73. A scale below 1 makes this negative, and the bar stays
    // at 64. The 1e-9 below keeps rounding noise just above a whole number from adding a pixel.
    const double extra = (label.size * tabLabelScale(textScale) - label.size) * label.height;
    // Rounded up so that the grown label line always fits.
    return 64 + (extra > 0 ? int(std::ceil(extra - 1e-9)) : 0);
}

QString badgeText(qint64 count, const QString &lang)
{
    if (count < 1)
        return {};
    return count < 100 ? formatDecimal(lang, count) : formatDecimal(lang, 99) + u'+';
}

BatchOutcome batchOutcome(const AppLocalizations &l, const BatchTally &tally, bool waitingForSlots,
                          bool deadlinesActive)
{
    BatchOutcome outcome;
    // Set apart from the kind, so even a silent outcome can carry the note on dropped pages.
    if (tally.scanDropped >= 1)
        outcome.pagesNote = l.scanPagesCut(scanPageLimit, tally.scanDropped);
    std::optional<QString> queuedNote;
    if (tally.queued > 0)
        queuedNote = waitingForSlots ? l.uploadWaitingForSlots() : l.localDraftSaved();
    // Files refused beforehand count too: two sources and one refusal make 3, so any failure among
    // them gives a report rather than a single error.
    const int total = tally.sources + tally.rejectedGiven;
    outcome.clearsFilters = tally.uploaded > 0;

    if (!tally.failures.isEmpty() && total >= 2) {
        outcome.kind = BatchOutcome::Kind::report;
        outcome.imported = tally.uploaded + tally.queued;
        outcome.total = total;
        outcome.failed = tally.failures;
        outcome.note = queuedNote;
    } else if (!tally.failures.isEmpty()) {
        // The only file of the batch failed, so its error sentence says it all.
        outcome.kind = BatchOutcome::Kind::failure;
        outcome.failureCode = tally.failures.first().code;
        outcome.text = errorMessage(l, outcome.failureCode);
    } else if (tally.uploaded == 0) {
        // An empty batch (nothing chosen, only dropped scan pages) has nothing to say but its notice.
        if (tally.sources == 0) {
            outcome.kind = BatchOutcome::Kind::silent;
        } else {
            // Nothing failed and nothing was uploaded although there were sources, so the files
            // were kept on the device.
            outcome.kind = BatchOutcome::Kind::message;
            outcome.text = queuedNote.value_or(l.localDraftSaved());
        }
    } else if (tally.sources == 1) {
        if (deadlinesActive) {
            outcome.kind = BatchOutcome::Kind::silent; // the filed card reports the document
        } else {
            outcome.kind = BatchOutcome::Kind::message;
            outcome.text = l.cloudSaved();
        }
    } else {
        outcome.kind = BatchOutcome::Kind::message;
        outcome.text = l.importManyDone();
    }
    return outcome;
}

QList<OvraDocument> filterSampleDocuments(const AppLocalizations &l, const QList<OvraDocument> &documents,
                                          const std::optional<QString> &category, const QString &searchText)
{
    QList<OvraDocument> kept;
    for (const OvraDocument &document : documents)
        if (sampleDocumentListed(l, document, category, searchText))
            kept << document;
    return kept;
}

bool sampleDocumentListed(const AppLocalizations &l, const OvraDocument &document,
                          const std::optional<QString> &category, const QString &searchText)
{
    if (category && *category != document.category)
        return false;
    // The parts are joined by spaces into one lower-case text, so a search can also match across
    // the end of the title and the start of the text. Title and category name depend on the
    // language, and so does the result.
    const QString hay = (documentTitle(l, document) + QLatin1Char(' ') + shownDocumentText(document)
                         + QLatin1Char(' ') + categoryLabel(l, document.category))
                            .toLower();
    return hay.contains(searchText.toLower());
}

// Only the id, title and category come from the caller. The other values are fixed assumptions,
// such as a PDF of one page with size 0, and say nothing about the real document.
OvraDocument placeholderDocument(const QString &id, const QString &title, const QString &category,
                                 const QDateTime &now)
{
    OvraDocument document;
    document.id = id;
    document.title = title;
    document.category = category;
    document.status = QStringLiteral("inbox");
    document.createdAt = Instant::fromDateTime(now);
    document.mimeType = QStringLiteral("application/pdf");
    document.sizeBytes = 0;
    document.pageCount = 1;
    document.version = 1;
    document.needsReview = true;
    return document;
}
