/*
 * Decides what the document screen shows and offers, through free functions that take facts, the
 * current time and localizations and return plain values. Nothing is remembered between calls, so
 * callers keep things like the last list status or the attempt key and pass them back in. Notices
 * take two steps: documentNoticeCandidates lists them by priority and cutNotices keeps the front
 * of that list, so reordering the first changes what remains after the second. Explanations use
 * two scope strings, one to match a result to the document shown and one to build request keys.
 */
#include "ui/document/document_rules.h"

#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "l10n/number_format.h"
#include "models/calendar_day.h"
#include "platform/crypto/secure_random.h"
#include "services/files/document_file_output.h"
#include "ui/deadlines/deadline_labels.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/theme.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

bool documentIsGone(const DocumentViewFacts &facts)
{
    // An absent error compares unequal to the string, so facts without an error give false.
    return !facts.loading && !facts.shared && facts.error == QStringLiteral("document_not_found");
}

DocumentView documentView(const DocumentViewFacts &facts)
{
    // Tested first, so a shared document shows its status until it is fresh and again once access
    // is lost. As documentIsGone rejects shared documents, this is also their only way out of the
    // normal view.
    if (facts.shared && (!facts.fresh || facts.accessLost))
        return DocumentView::sharedStatus;
    if (documentIsGone(facts))
        return DocumentView::gone;
    return DocumentView::document;
}

ReaderAreaView readerAreaView(const DocumentViewFacts &facts)
{
    // An error counts only when no load runs. During a retry the checks below decide, so a
    // document loaded once and not processing keeps its reader instead of flashing a skeleton.
    if (facts.error && !facts.loading)
        return ReaderAreaView::error;
    if (facts.processing || (facts.loading && !facts.loadedOnce))
        return ReaderAreaView::skeleton;
    return facts.sample ? ReaderAreaView::sample : ReaderAreaView::reader;
}

bool sessionHolds(bool mounted, const std::optional<QString> &started, const std::optional<QString> &now)
{
    // Two absent sessions are equal: work started without a session holds as long as there is
    // still none.
    return mounted && started == now;
}

std::optional<QString> statusToReload(const QList<OvraDocument> &listed, const OvraDocument &shown,
                                      const std::optional<QString> &lastListStatus, bool loading)
{
    if (loading)
        return std::nullopt;
    const auto found =
        std::find_if(listed.begin(), listed.end(), [&](const OvraDocument &d) { return d.id == shown.id; });
    // The last comparison prevents a reload loop. If the list says B while the screen shows A, B
    // is returned once; when the caller then passes B as lastListStatus, the same B no longer
    // asks, even if the reload still brought A.
    if (found == listed.end() || found->status == shown.status || found->status == lastListStatus)
        return std::nullopt;
    return found->status;
}

bool matchStillShown(const std::optional<DocumentSearchMatch> &match, const OvraDocument &opened,
                     const OvraDocument &shown)
{
    if (!match)
        return false;
    // A match in the text survives edits of the names, while one in the title or original name
    // holds only as long as that field is what it was on opening.
    switch (match->source) {
    case SearchMatchSource::text:
        return true;
    case SearchMatchSource::title:
        return shown.title == opened.title;
    case SearchMatchSource::originalName:
        return shown.originalName == opened.originalName;
    }
    return false;
}

int readerPageCount(const OvraDocument &document, bool pagePreviews)
{
    if (!pagePreviews)
        return 1;
    // Clamping in 64 bits before the cast keeps a huge count from overflowing int: 0 becomes 1 and
    // 250000 becomes 100000.
    return int(std::clamp<qint64>(document.pageCount, 1, 100000));
}

int readerInitialPage(const std::optional<DocumentSearchMatch> &match, bool pagePreviews, int pageCount)
{
    // A page outside the range falls back to the first, such as page 9 of 5. The upper bound also
    // ensures that the cast to int loses nothing.
    if (pagePreviews && match && match->page && *match->page >= 1 && *match->page <= pageCount)
        return int(*match->page);
    return 1;
}

QList<DocumentAction> documentMenuItems(const OvraDocument &document, bool demo, bool printable)
{
    const bool sample = document.sampleKind.has_value();
    QList<DocumentAction> items;
    if (!document.shared && !demo && !sample)
        items.append(DocumentAction::move);
    if (!demo && !sample)
        items.append(DocumentAction::saveCopy);
    if (printable)
        items.append(DocumentAction::print);
    // Edit and remove, unlike move and saveCopy, ignore demo and sample, so both stay available
    // there for a document that is not shared. Processing blocks edit alone.
    if (!document.shared && !document.isProcessing())
        items.append(DocumentAction::edit);
    if (!document.shared)
        items.append(DocumentAction::remove);
    return items;
}

QList<Deadline> dueDeadlinesOf(const QList<Deadline> &ofDocument, bool deadlinesOn,
                               const OvraDocument &document)
{
    QList<Deadline> due;
    if (!deadlinesOn || document.isProcessing() || document.isFailed())
        return due;
    for (const Deadline &d : ofDocument)
        if (!d.isDone())
            due.append(d);
    return due;
}

qint64 calendarDaysUntil(QDate day, const QDateTime &now)
{
    return calendarDay(now).daysTo(day);
}

bool anyOverdue(const QList<Deadline> &due, const QDateTime &now)
{
    // A deadline due today gives 0 and is not overdue. An empty list gives false.
    return std::any_of(due.begin(), due.end(),
                       [&](const Deadline &d) { return calendarDaysUntil(d.dueDate, now) < 0; });
}

QList<DocumentToolSpec> documentTools(const AppLocalizations &l, const DocumentToolFacts &facts,
                                      const QDateTime &now)
{
    QList<DocumentToolSpec> tools;
    // This check recurs below, leaving a shared document with just the info and share tools. The
    // order of the blocks is the order of the returned list.
    if (!facts.shared) {
        DocumentToolSpec t;
        t.kind = DocumentAction::deadlines;
        t.id = facts.deadlinesOn ? QStringLiteral("document-deadlines") : QStringLiteral("document-calendar");
        t.label = l.deadlinesBarLabel();
        if (!facts.due.isEmpty()) {
            t.badge = anyOverdue(facts.due, now) ? OvraColors::danger : OvraColors::brand;
            t.semanticLabel =
                l.deadlinesTab() + QStringLiteral(", ") + l.deadlinesBadge(int(facts.due.size()));
        } else {
            t.semanticLabel = facts.deadlinesOn ? l.deadlinesTab() : l.calendarDeadlineAction();
        }
        // With saved deadlines the tool is off while the document is processed or has failed, and
        // loading does not matter. Without them loading is the only thing that blocks it.
        t.enabled = facts.deadlinesOn ? !(facts.processing || facts.failed) : !facts.loading;
        tools.append(t);
    }
    {
        DocumentToolSpec t;
        t.kind = DocumentAction::info;
        t.id = QStringLiteral("document-info");
        t.label = l.documentInfo();
        t.semanticLabel = t.label;
        tools.append(t);
    }
    if (!facts.shared) {
        DocumentToolSpec t;
        t.kind = DocumentAction::explain;
        t.id = QStringLiteral("document-explain");
        t.label = facts.explaining ? l.loading() : l.explain();
        // A running explanation takes precedence, so the spoken label says loading even if an
        // earlier explanation is on show.
        t.semanticLabel = facts.explanationShown && !facts.explaining ? l.explainWithExplanation() : t.label;
        t.enabled = facts.explainEnabled;
        tools.append(t);
    }
    {
        DocumentToolSpec t;
        t.kind = DocumentAction::share;
        t.id = QStringLiteral("document-download");
        t.label = l.download();
        t.semanticLabel = t.label;
        t.enabled = !facts.sharing;
        t.busy = facts.sharing;
        tools.append(t);
    }
    if (!facts.shared) {
        DocumentToolSpec t;
        t.kind = DocumentAction::remove;
        t.id = QStringLiteral("document-tool-delete");
        t.label = l.deleteBarLabel();
        t.semanticLabel = l.deleteAction();
        t.enabled = !facts.deleting;
        tools.append(t);
    }
    return tools;
}

std::optional<DocumentNoticeSpec> deadlineNotice(const AppLocalizations &l, const QList<Deadline> &due,
                                                 const QDateTime &now, const QString &language)
{
    if (due.isEmpty())
        return std::nullopt;
    // Of two on the same day the later one in the list wins.
    const Deadline *nearest = nullptr;
    for (const Deadline &d : due)
        if (!nearest || d.dueDate <= nearest->dueDate)
            nearest = &d;
    const qint64 days = calendarDaysUntil(nearest->dueDate, now);
    // Day 7 still gives a notice and day 8 none. There is no lower limit, so an overdue deadline
    // keeps its notice however old it is.
    if (days > 7)
        return std::nullopt;
    DocumentNoticeSpec notice;
    notice.key = QStringLiteral("document-notice-deadline");
    notice.icon = DocumentNoticeIcon::event;
    notice.tap = DocumentNoticeTap::deadlines;
    // Today counts as 0 and so takes the warning branch, not the overdue one.
    if (days < 0) {
        notice.text = l.readerDeadlineOverdueChip(
            formatDayForSkeleton(language, nearest->dueDate, QStringLiteral("MMMd")));
        notice.tone = DocumentNoticeTone::danger;
    } else {
        notice.text = l.readerDeadlineChip(deadlineRelativeLabel(l, nearest->dueDate, now));
        notice.tone = DocumentNoticeTone::warning;
    }
    return notice;
}

QList<DocumentNoticeSpec> documentNoticeCandidates(const AppLocalizations &l,
                                                   const DocumentNoticeFacts &facts, const QDateTime &now)
{
    const OvraDocument &d = facts.document;
    QList<DocumentNoticeSpec> out;
    using Tone = DocumentNoticeTone;
    using Icon = DocumentNoticeIcon;
    using Tap = DocumentNoticeTap;
    // The order of these checks is the priority. A failed document with a deadline tomorrow and a
    // search match yields failed, deadline, match; cutting to two drops the match.
    if (d.isProcessing())
        out.append({QStringLiteral("document-notice-processing"), l.noticeProcessingShort(), Tone::calm,
                    Icon::busy, Tap::info});
    if (d.isFailed())
        out.append({QStringLiteral("document-notice-failed"), l.noticeFailedShort(), Tone::danger,
                    Icon::error, Tap::info});
    if (std::optional<DocumentNoticeSpec> deadline = deadlineNotice(l, facts.due, now, facts.language))
        out.append(*deadline);
    if (facts.hasPair && !d.isProcessing())
        out.append({QStringLiteral("document-notice-duplicate"), l.noticeDuplicateShort(), Tone::calm,
                    Icon::copy, Tap::info});
    const bool original = d.originalMime && !d.originalMime->isEmpty() && !d.isProcessing() && !facts.loading;
    // Guards the dereference of originalMime below. The truncated notice sits inside, so it
    // appears only together with the note on the original, right after it.
    if (original) {
        out.append({QStringLiteral("document-notice-original"),
                    l.documentOriginalNote(originalKindLabel(l, *d.originalMime)), Tone::calm, Icon::clip,
                    Tap::none});
        if (d.sourceTruncated)
            out.append({QStringLiteral("document-notice-truncated"), l.documentTruncatedNote(), Tone::warning,
                        Icon::info, Tap::none});
    }
    if (d.pagesUnread > 0 && !facts.loading)
        out.append({QStringLiteral("document-notice-unread"), l.pagesUnreadShort(int(d.pagesUnread)),
                    Tone::warning, Icon::info, Tap::info});
    if (facts.match)
        out.append({QStringLiteral("document-notice-match"),
                    l.searchMatchTitle() + QStringLiteral(": ") + facts.match->excerpt, Tone::calm,
                    Icon::search, Tap::info});
    if (d.shared)
        out.append({QStringLiteral("document-notice-shared"), l.shareReadOnly(), Tone::calm, Icon::people,
                    Tap::none});
    return out;
}

QList<DocumentNoticeSpec> cutNotices(QList<DocumentNoticeSpec> candidates, double textScale)
{
    // 14 px growing beyond 22.4 px leaves room for one line only; compared with a margin so
    // that 14 × 1.6 rounding up does not count as beyond.
    const qsizetype keep = 14.0 * textScale > 22.4 + 1e-9 ? 1 : 2;
    // The check matters because resize would pad a shorter list with blank notices.
    if (candidates.size() > keep)
        candidates.resize(keep);
    return candidates;
}

std::optional<double> sharedLabelScale(const QStringList &labels, const QSet<QString> &wrapping,
                                       double startFactor, double width, const WordWidth &measure)
{
    // Also keeps the division by the number of labels below from dividing by zero.
    if (labels.isEmpty() || !std::isfinite(width))
        return std::nullopt;
    QStringList words;
    static const QRegularExpression blanks(QStringLiteral("[ \\t\\n]+"));
    for (const QString &label : labels) {
        // A label that may wrap needs only its longest word to fit, so its words are measured
        // singly; any other label is measured whole, blanks included.
        if (wrapping.contains(label))
            words += label.split(blanks, Qt::SkipEmptyParts);
        else
            words.append(label);
    }
    // Every label gets an equal share less 4 px: 400 px for 5 labels leaves 76.
    const double slot = width / double(labels.size()) - 4;
    double factor = startFactor;
    // Text width need not grow evenly with the factor, so the result is measured again, with at
    // most 8 corrections. In a slot of 76, a widest word of 100 multiplies the factor by 74/100.
    // Aiming for slot - 2 but accepting slot - 1 leaves a pixel for rounding. Text that already
    // fits keeps startFactor, so labels are never enlarged, and a width of 0 stops before the
    // division.
    for (int step = 0; step < 8; ++step) {
        double widest = 0;
        for (const QString &word : words)
            widest = std::max(widest, measure(word, factor));
        if (widest <= slot - 1 || widest <= 0)
            break;
        factor = factor * (slot - 2) / widest;
    }
    return factor;
}

QSizeF skeletonPageSize(double availableWidth)
{
    // For example, 500 gives a width of 484 and a height of about 684; 1000 is capped at 760, and
    // 10 is raised to 1.
    const double w = std::max(1.0, std::min(760.0, availableWidth - 16));
    return {w, 1.4142 * w};
}

int sampleSheetPadding(double screenWidth)
{
    return screenWidth >= 720 ? 32 : 16;
}

std::optional<double> titleFitFactor(double widest, double width, double currentFactor)
{
    if (!std::isfinite(width) || widest <= width || widest <= 0)
        return std::nullopt;
    // Aims 1 px below the width so that rounding does not push the text over again: 300 wide in
    // 241 at factor 1 gives 240 / 300 = 0.8.
    return currentFactor * (width - 1) / widest;
}

QString documentSizeLabel(const AppLocalizations &l, qint64 bytes)
{
    const QString lang = l.localeName();
    // The units step by 1024, not 1000: 1023 stays in bytes, and 1536 becomes 1.5 KB.
    if (bytes < 1024)
        return formatDecimal(lang, bytes) + QStringLiteral(" B");
    if (bytes < 1048576)
        return formatDecimalFraction(lang, double(bytes) / 1024.0, 1) + QStringLiteral(" KB");
    return formatDecimalFraction(lang, double(bytes) / 1048576.0, 1) + QStringLiteral(" MB");
}

std::optional<QString> documentFolderName(const AppLocalizations &l, const OvraDocument &document, bool demo,
                                          const std::optional<QList<DocumentFolder>> &folders)
{
    if (document.shared || demo || document.sampleKind)
        return std::nullopt;
    if (!document.folderId)
        return l.withoutFolder();
    // A list that is not available yet gives a neutral label, whereas a folder id not found in an
    // available list counts as having no folder.
    if (!folders)
        return l.infoFolder();
    for (const DocumentFolder &f : *folders)
        if (f.id == *document.folderId)
            return f.name;
    return l.withoutFolder();
}

QString titleToWrite(const AppLocalizations &l, const OvraDocument &document, const QString &entered)
{
    // The sheet's text may come from documentTitle rather than from the stored title. Returning
    // the stored one for an untouched entry keeps that shown text from being written as if the
    // user had typed it.
    return entered == documentTitle(l, document) ? document.title : entered;
}

QString explanationScope(const OvraDocument &document, const QString &language)
{
    // With the version and language included, an edit or a language change yields a new scope, and
    // shownExplanation stops matching the older result.
    return document.id + QLatin1Char('|') + QString::number(document.version) + QLatin1Char('|') + language;
}

QString explanationRequestScope(const OvraDocument &document, const QString &language)
{
    return document.id + QLatin1Char('-') + QString::number(document.version) + QLatin1Char('-') + language;
}

QString makeAttemptKey(const QString &requestScope, const QByteArray &random16)
{
    // Each byte becomes two digits, so 16 bytes add 32 characters. The length is not checked here.
    return requestScope + QLatin1Char('-') + QString::fromLatin1(random16.toHex());
}

QString newAttemptKey(const QString &requestScope)
{
    return makeAttemptKey(requestScope, platform::crypto::secureRandomBytes(16));
}

bool keepsAttemptKey(const QString &code, int status, bool codeBackend)
{
    // After a broken connection it is unknown whether the request arrived, so the next start
    // repeats it under the same key, whichever backend is in use.
    if (code == QStringLiteral("connection_error"))
        return true;
    // The status matters only without codeBackend: there 504 keeps the key, while with codeBackend
    // the same 504 drops it.
    return !codeBackend && (status == 408 || status == 409 || status == 504);
}

bool retriesWithFreshKey(const QString &code, bool codeBackend, bool reusedKey)
{
    // A duplicate reported for a key used for the first time is not retried. The retry's own key
    // is fresh, so passing reusedKey as false for it ends the chain after one repeat.
    return code == QStringLiteral("duplicate_request") && codeBackend && reusedKey;
}

std::optional<nlohmann::json> shownExplanation(const ExplanationSlots &held, const QString &scopeNow)
{
    // A received result for another version or language is passed over, not shown, and the stored
    // one gets its chance. An absent scope equals no string, so an empty slot cannot match.
    if (held.received && held.receivedScope == scopeNow)
        return held.received;
    if (held.storedScope == scopeNow)
        return held.stored;
    return std::nullopt;
}
