/*
 * Stateless helpers for the library: which menu entries a document gets, where a demo search
 * matches, and how a text is wrapped for mixed-direction display.
 */
#include "ui/library/library_rules.h"

#include "services/files/document_file_output.h"
#include "ui/kit/text_helpers.h"


// The keys are compared literally in document_menu.cpp, and their order is the menu's order.
QStringList contextMenuEntries(const OvraDocument &document, bool demo)
{
    const QString open = QStringLiteral("open");
    if (demo || document.sampleKind || document.isProcessing())
        return {open};
    QStringList entries{open, QStringLiteral("share")};
    if (canPrint(document, demo))
        entries << QStringLiteral("print");
    if (!document.shared)
        entries << QStringLiteral("rename") << QStringLiteral("move") << QStringLiteral("delete");
    return entries;
}

// The title is tried before the text, and the first matching line wins. An empty query matches the
// title at once, since every string contains the empty one.
std::optional<DocumentSearchMatch> demoMatch(const AppLocalizations &l, const OvraDocument &document,
                                             const QString &query)
{
    const QString needle = query.toLower();
    const QString title = documentTitle(l, document);
    if (title.toLower().contains(needle))
        return DocumentSearchMatch{SearchMatchSource::title, title, std::nullopt};
    const QStringList lines = shownDocumentText(document).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.toLower().contains(needle) && !line.trimmed().isEmpty())
            return DocumentSearchMatch{SearchMatchSource::text, line, std::nullopt};
    }
    return std::nullopt;
}

QString isolated(const QString &text)
{
    // First strong isolate and pop directional isolate.
    return QChar(0x2068) + text + QChar(0x2069);
}
