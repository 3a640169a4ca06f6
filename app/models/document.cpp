/*
 * Reads document records and their search hits from JSON and derives a few facts from them, such
 * as the name used for sharing. The reader is strict about identifier, title and creation time,
 * fills many other members with defaults, and drops a search hit it cannot use. Converted
 * documents carry the type and name of their source, which shareName combines with the FileFormats
 * table. The sample documents are built in code instead, and only they get a sampleKind, since
 * fromJson leaves it unset.
 */
#include "models/document.h"

#include "models/errors.h"
#include "models/json_read.h"
#include "models/file_formats.h"

#include <QStringList>

std::optional<DocumentSearchMatch> DocumentSearchMatch::fromJson(const nlohmann::json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto source = value.find("source");
    const auto excerpt = value.find("excerpt");
    // Both members must be strings before anything is read from them: get_ref below throws when
    // the stored type differs.
    if (source == value.end() || !source->is_string() || excerpt == value.end() || !excerpt->is_string())
        return std::nullopt;

    DocumentSearchMatch match;
    const std::string &key = source->get_ref<const std::string &>();
    if (key == "text")
        match.source = SearchMatchSource::text;
    else if (key == "title")
        match.source = SearchMatchSource::title;
    else if (key == "original_name")
        match.source = SearchMatchSource::originalName;
    else
        return std::nullopt;

    match.excerpt = json_read::text(*excerpt);
    // The blank test uses a trimmed copy, so an accepted excerpt keeps its surrounding spaces.
    if (match.excerpt.trimmed().isEmpty())
        return std::nullopt;

    if (match.source == SearchMatchSource::text) {
        const auto page = value.find("page");
        if (page != value.end()) {
            // A page that is no integer or lies below 1 is dropped while the hit itself stays:
            // page 0 gives a text match without a page.
            const std::optional<qint64> number = json_read::asInteger(*page);
            if (number && *number >= 1)
                match.page = number;
        }
    }
    return match;
}

OvraDocument OvraDocument::fromJson(const nlohmann::json &json)
{
    using namespace json_read;
    const Json &map = object(json, "Dokument");
    OvraDocument doc;
    doc.id = requiredText(map, "id");
    doc.title = requiredText(map, "title");
    doc.category = textOr(map, "category", QStringLiteral("other"));
    doc.status = textOr(map, "status", QStringLiteral("inbox"));
    doc.text = textOr(map, "text", QString());
    doc.originalName = textOr(map, "original_name", QString());
    // Relies on originalName having been read just before, since that is the fallback for a row
    // without a download name.
    doc.downloadName = optionalText(map, "download_name").value_or(doc.originalName);
    doc.mimeType = textOr(map, "mime_type", QStringLiteral("application/pdf"));
    doc.originalMime = optionalText(map, "original_mime");
    doc.sourceName = optionalText(map, "source_name");
    // Only a JSON true sets the flag. A missing member, null, 1 or the text "true" all give false
    // without an error, unlike the members read through the typed helpers.
    doc.sourceTruncated = map.value("source_truncated", Json()) == Json(true);
    doc.readError = optionalText(map, "read_error");

    const QString createdAt = requiredText(map, "created_at");
    const std::optional<Instant> instant = Instant::parseIso8601(createdAt);
    // The error carries the text that was read, so the offending value can be found from the
    // exception's source().
    if (!instant)
        throw FormatError(QStringLiteral("Ungültiger Zeitpunkt"), createdAt);
    doc.createdAt = *instant;

    doc.sizeBytes = integerOr(map, "size_bytes", 0);
    doc.pageCount = integerOr(map, "page_count", 1);
    doc.version = integerOr(map, "version", 1);
    doc.needsReview = boolOr(map, "needs_review", true);
    // Any access value other than the exact text "shared", or none at all, leaves the document
    // marked as not shared.
    doc.shared = map.value("access", Json()) == Json("shared");
    doc.folderId = optionalText(map, "folder_id");
    // An unusable hit gives an empty searchMatch and does not keep the document from loading.
    if (const auto match = map.find("search_match"); match != map.end())
        doc.searchMatch = DocumentSearchMatch::fromJson(*match);
    doc.duplicateOf = optionalText(map, "duplicate_of");
    doc.duplicateKind = optionalText(map, "duplicate_kind");
    doc.duplicateKept = boolOr(map, "duplicate_kept", false);
    // A count that asInteger cannot read becomes 0 instead of raising an error.
    if (const Json *unread = member(map, "pages_unread"))
        doc.pagesUnread = asInteger(*unread).value_or(0);
    return doc;
}

OvraDocument OvraDocument::copyWith(const Changes &changes) const
{
    // Starts from a full copy, so every member that Changes does not name carries over, version
    // and searchMatch included.
    OvraDocument copy = *this;
    if (changes.category)
        copy.category = *changes.category;
    if (changes.duplicateKept)
        copy.duplicateKept = *changes.duplicateKept;
    if (changes.title)
        copy.title = *changes.title;
    return copy;
}

bool OvraDocument::isProcessing() const
{
    // The status is plain text, so an unknown value loads without complaint and counts as neither
    // processing nor failed.
    return status == u"uploading" || status == u"processing";
}

bool OvraDocument::isFailed() const
{
    return status == u"failed";
}

QString OvraDocument::shareName() const
{
    const QString name = downloadName.isEmpty() ? originalName : downloadName;
    // Without an original type the server converted nothing, and the stored name already fits the
    // stored file.
    if (!originalMime)
        return name;
    if (sourceName && !sourceName->isEmpty())
        return *sourceName;
    // With no source name, the extension is swapped to match the original's format: "Brief.pdf"
    // with the type application/msword becomes "Brief.doc". A type missing from the table leaves
    // the name as it is.
    if (const std::optional<FileFormat> format = FileFormats::byMime(*originalMime))
        return FileFormats::stemOf(name) + QLatin1Char('.') + format->extension();
    return name;
}

namespace {

OvraDocument sample(const char *id, const QString &title, const char *category, const char *status,
                    QDate created, const char *kind, const QStringList &lines)
{
    // Members not set here keep the record's defaults, so a sample is a one-page PDF with size 0,
    // version 1 and needsReview set.
    OvraDocument doc;
    doc.id = QString::fromUtf8(id);
    doc.title = title;
    doc.category = QString::fromUtf8(category);
    doc.status = QString::fromUtf8(status);
    doc.createdAt = Instant::fromUtc(created);
    doc.sampleKind = QString::fromUtf8(kind);
    // Empty entries in lines become blank lines in the text, which is how the samples separate
    // their paragraphs.
    doc.text = lines.join(QLatin1Char('\n'));
    return doc;
}

} // namespace

QList<OvraDocument> sampleDocuments()
{
    // The creation days are fixed and run from newest to oldest, and the texts name fixed due
    // dates, so the samples do not move with the current date.
    return {
        sample("sample-city", QStringLiteral("Schreiben der Stadtverwaltung"), "authorities", "inbox",
               QDate(2026, 11, 18), "authority",
               {QStringLiteral("ERFUNDENES BEISPIEL — KEIN ECHTER BESCHEID"), QString(),
                QStringLiteral("Stadt Beispielhausen"), QStringLiteral("Abteilung Bürgerservice"), QString(),
                QStringLiteral("Guten Tag,"),
                QStringLiteral("für die Bearbeitung Ihres Antrags benötigen wir noch eine Kopie "
                               "Ihrer Meldebescheinigung. Bitte reichen Sie diese bis zum "
                               "12. Dezember 2026 ein."),
                QString(), QStringLiteral("Bei Fragen melden Sie sich bei unserer Servicestelle."), QString(),
                QStringLiteral("Freundliche Grüße"), QStringLiteral("Ihr Bürgerservice")}),
        sample("sample-energy", QStringLiteral("Zahlungserinnerung · Strom"), "housing", "inbox",
               QDate(2026, 11, 17), "invoice",
               {QStringLiteral("ERFUNDENES BEISPIEL — KEINE ECHTE MAHNUNG"), QString(),
                QStringLiteral("Beispiel Energie"),
                QStringLiteral("Zahlungserinnerung zur Stromabrechnung Oktober 2026"), QString(),
                QStringLiteral("Abrechnungszeitraum: 01.10.2026 – 31.10.2026"),
                QStringLiteral("Verbrauch: 142 kWh"), QStringLiteral("Gesamtbetrag: 58,40 EUR"), QString(),
                QStringLiteral("Guten Tag,"),
                QStringLiteral("für diese Abrechnung haben wir bisher keinen Zahlungseingang "
                               "festgestellt. Bitte überweisen Sie den offenen Betrag von "
                               "58,40 EUR bis zum 12. Dezember 2026. Andernfalls werden "
                               "Mahngebühren erhoben."),
                QString(), QStringLiteral("Haben Sie bereits gezahlt, ist dieses Schreiben gegenstandslos."),
                QString(), QStringLiteral("Freundliche Grüße"), QStringLiteral("Ihr Kundenservice")}),
        sample("sample-insurance", QStringLiteral("Hausratversicherung · 2026"), "insurance", "filed",
               QDate(2026, 11, 12), "insurance",
               {QStringLiteral("ERFUNDENES BEISPIEL"), QString(), QStringLiteral("Beispiel Versicherung"),
                QStringLiteral("Vertragsübersicht Hausrat"), QStringLiteral("Versicherungsjahr 2026"),
                QString(),
                QStringLiteral("Dieses Dokument zeigt die Suche und Ablage in Vorlind. Es besteht "
                               "kein Versicherungsvertrag.")}),
        sample("sample-work", QStringLiteral("Arbeitsvertrag"), "work", "filed", QDate(2026, 11, 10), "work",
               {QStringLiteral("ERFUNDENES BEISPIEL"), QString(), QStringLiteral("Beispielunternehmen"),
                QStringLiteral("Vertragsunterlagen"), QString(),
                QStringLiteral("Diese Datei enthält keine echten Vertragsdaten. Sie dient "
                               "ausschließlich zur Demonstration der Kategorie Arbeit.")}),
    };
}
