/*
 * Holds library rules that need no widget: which menu commands a document gets, how a sample
 * document matches a query, and how names, counters and excerpts are prepared for display. The
 * functions keep no state between calls and hand their results back by value.
 */
#include "ui/document_kit/library_rules.h"

#include <QTextBoundaryFinder>

#include <algorithm>

#include "l10n/number_format.h"
#include "services/files/document_file_output.h"
#include "ui/domain/text_helpers.h"

QList<DocumentAction> contextMenuEntries(const OvraDocument &document, bool demo)
{
    if (demo || document.sampleKind || document.isProcessing())
        return {DocumentAction::open};
    QList<DocumentAction> entries{DocumentAction::open, DocumentAction::share};
    if (canPrint(document, demo))
        entries << DocumentAction::print;
    if (!document.shared)
        entries << DocumentAction::rename << DocumentAction::move << DocumentAction::remove;
    return entries;
}

std::optional<DocumentSearchMatch> demoMatch(const AppLocalizations &l, const OvraDocument &document,
                                             const QString &query)
{
    // An empty query gives the title as the match, since a string contains the empty string.
    const QString needle = query.toLower();
    const QString title = documentTitle(l, document);
    // Lower case serves the comparison only; the match carries the title as it is shown.
    if (title.toLower().contains(needle))
        return DocumentSearchMatch{SearchMatchSource::title, title, std::nullopt};
    const QStringList lines = shownDocumentText(document).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // The blank check matters for a query of spaces, which would otherwise hit an empty line
        // that holds only indentation.
        if (line.toLower().contains(needle) && !line.trimmed().isEmpty())
            return DocumentSearchMatch{SearchMatchSource::text, line, std::nullopt};
    }
    return std::nullopt;
}

QString isolated(const QString &text)
{
    // U+2068 opens the isolate and U+2069 closes it. The result is two characters longer than the
    // text, so it suits display, not comparison or storage.
    return QChar(0x2068) + text + QChar(0x2069);
}

QString lengthCounter(const QString &lang, int used, int limit)
{
    return formatDecimal(lang, used) + u'/' + formatDecimal(lang, limit);
}

// With "The quick brown fox jumps", at 10, length 5 and context 3, near is 1. The start 7 lies in
// "quick": its beginning at 4 is too far, so the cut moves past the word to 9. The end 18 lies in
// "fox", whose end at 19 is near enough. The result is "…brown fox…".
QString searchExcerpt(const QString &text, qsizetype at, qsizetype length, qsizetype context)
{
    // Out-of-range input is clamped rather than rejected: a position past the end becomes an empty
    // hit at the end, and a negative length counts as 0.
    at = std::clamp<qsizetype>(at, 0, text.size());
    const qsizetype hitEnd = std::min(text.size(), at + std::max<qsizetype>(0, length));
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    // A cut inside a word moves to that word's start when it is near, else past the word, unless
    // that would cut into the hit: then the whole word is taken.
    const qsizetype near = std::max<qsizetype>(1, context / 2);
    qsizetype start = std::max<qsizetype>(0, at - context);
    words.setPosition(start);
    if (!words.isAtBoundary()) {
        const qsizetype previous = words.toPreviousBoundary();
        words.setPosition(start);
        const qsizetype next = words.toNextBoundary();
        start = previous >= 0 && (start - previous <= near || next < 0 || next > at) ? previous : next;
    }
    qsizetype end = std::min(text.size(), hitEnd + context);
    words.setPosition(end);
    if (!words.isAtBoundary()) {
        const qsizetype next = words.toNextBoundary();
        words.setPosition(end);
        const qsizetype previous = words.toPreviousBoundary();
        end = next >= 0 && (next - end <= near || previous < 0 || previous < hitEnd) ? next : previous;
    }
    QString out = text.mid(start, end - start).trimmed();
    // The mark appears only when something other than white space was cut off, so leading blanks
    // alone do not produce one.
    if (!text.left(start).trimmed().isEmpty())
        out.prepend(QChar(0x2026));
    if (!text.mid(end).trimmed().isEmpty())
        out.append(QChar(0x2026));
    return out;
}
