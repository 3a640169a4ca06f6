#include "ui/library/library_rules.h"

#include "ui/text_helpers.h"

namespace {
bool printable(const OvraDocument &document, bool demo)
{
    if (demo || document.sampleKind || document.isProcessing())
        return false;
    const bool versionPrintable = !document.originalMime || document.status == QLatin1String("ready");
    static const QStringList types{QStringLiteral("application/pdf"), QStringLiteral("image/jpeg"),
                                   QStringLiteral("image/png")};
    return versionPrintable && types.contains(document.mimeType);
}
} // namespace

QStringList contextMenuEntries(const OvraDocument &document, bool demo)
{
    const QString open = QStringLiteral("open");
    if (demo || document.sampleKind || document.isProcessing())
        return {open};
    QStringList entries{open, QStringLiteral("share")};
    if (printable(document, demo))
        entries << QStringLiteral("print");
    if (!document.shared)
        entries << QStringLiteral("rename") << QStringLiteral("move") << QStringLiteral("delete");
    return entries;
}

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
    return QChar(0x2068) + text + QChar(0x2069);
}
