/*
 * Answers which two documents belong together as duplicate and original, and records that a
 * duplicate is to stay. duplicatePair and keepDuplicate pass their work to signedIn, which runs
 * the matching InSession coroutine with a session; each request is awaited through session.after.
 * In the pair, the first side is the duplicate and the second the original, whichever of the two
 * was asked about. Both sides are cut down to id, name and creation time, taken from a stored row
 * or from the document in hand.
 */
#include "services/backend/supabase_backend.h"

#include "models/errors.h"
#include "platform/json/json_text.h"

#include <QRegularExpression>

#include <algorithm>

using nlohmann::json;
using json_text::textOf;
using json_text::utf8;

namespace {

const QString duplicateColumns =
    QStringLiteral("id,title,original_name,created_at,duplicate_of,duplicate_kept");

// Identifiers go into an or=(...) list only in the form the server issues them.
bool serverIdentifier(const QString &id)
{
    // Compiled on the first call and reused. Commas, dots and brackets, which structure an
    // or=(...) filter, have no place in the pattern.
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return uuid.match(id).hasMatch();
}

// The id and both names may be missing and then read as empty, but a missing or unreadable
// created_at throws: the choice of the earliest duplicate needs a time.
DuplicateSide sideOfRow(const json &row)
{
    DuplicateSide side;
    side.id = textOf(row, "id").value_or(QString());
    side.name = textOf(row, "title").value_or(QString()).trimmed();
    // A title of blanks only counts as none, so the file's name steps in.
    if (side.name.isEmpty())
        side.name = textOf(row, "original_name").value_or(QString());
    const std::optional<QString> created = textOf(row, "created_at");
    if (!created)
        throw TypeError(QStringLiteral("created_at"));
    const std::optional<Instant> instant = Instant::parseIso8601(*created);
    if (!instant)
        throw FormatError(QStringLiteral("Ungültiger Zeitpunkt"), *created);
    side.createdAt = *instant;
    return side;
}

DuplicateSide sideOfDocument(const OvraDocument &document)
{
    const QString title = document.title.trimmed();
    return DuplicateSide{document.id, title.isEmpty() ? document.originalName : document.title,
                         document.createdAt};
}

} // namespace

QCoro::Task<std::optional<DuplicatePair>> SupabaseBackend::duplicatePair(OvraDocument document,
                                                                         std::optional<QString> sessionToken)
{
    return signedIn(sessionToken, &SupabaseBackend::duplicatePairInSession, document);
}

QCoro::Task<std::optional<DuplicatePair>> SupabaseBackend::duplicatePairInSession(Session session,
                                                                                  OvraDocument document)
{
    const std::optional<QString> originalId = document.duplicateOf;
    json rows;
    if (originalId) {
        // Whatever is not a server identifier names no stored document.
        if (!serverIdentifier(*originalId) || !serverIdentifier(document.id))
            throw ApiFailure(QString(api_codes::documentNotFound), 404);
        using Condition = platform::supabase::Query::Condition;
        // One request asks for the original and also for the documents that point at this one. The
        // second group is needed when the original is gone or this document was kept.
        const QList<Condition> either{Condition{QStringLiteral("id"), QStringLiteral("eq"), *originalId},
                                      Condition{QStringLiteral("duplicate_of"), QStringLiteral("eq"),
                                                document.id}};
        rows = co_await session.after(
            client->from(QStringLiteral("documents")).select(duplicateColumns).anyOf(either).get());
    } else {
        rows = co_await session.after(client->from(QStringLiteral("documents"))
                                          .select(duplicateColumns)
                                          .eq(QStringLiteral("duplicate_of"), document.id)
                                          .get());
    }

    if (originalId && !document.duplicateKept) {
        for (const json &row : rows) {
            if (textOf(row, "id") == originalId) {
                const DuplicatePair found{sideOfDocument(document), sideOfRow(row)};
                co_return found;
            }
        }
    }
    // The original of a deleted original's duplicates: the earliest duplicate not kept.
    QList<DuplicateSide> later;
    for (const json &row : rows) {
        // The query with two conditions may also bring the original's own row, which must not
        // count as a duplicate of this document.
        const bool pointsHere = textOf(row, "duplicate_of") == document.id;
        // An absent or null duplicate_kept counts as not kept.
        const bool kept = row.is_object() && row.contains("duplicate_kept")
                          && row["duplicate_kept"] == json(true);
        if (pointsHere && !kept)
            later.append(sideOfRow(row));
    }
    if (later.isEmpty())
        co_return std::nullopt;
    const auto earliest =
        std::min_element(later.cbegin(), later.cend(), [](const DuplicateSide &a, const DuplicateSide &b) {
            // Equal times are decided by id, so the order of the rows has no influence on the
            // result.
            return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.id < b.id;
        });
    const DuplicatePair found{*earliest, sideOfDocument(document)};
    co_return found;
}

QCoro::Task<void> SupabaseBackend::keepDuplicate(QString documentId, std::optional<QString> sessionToken)
{
    return signedIn(sessionToken, &SupabaseBackend::keepDuplicateInSession, documentId);
}

QCoro::Task<void> SupabaseBackend::keepDuplicateInSession(Session session, QString documentId)
{
    const json change{{"duplicate_kept", true}};
    const json rows = co_await session.after(client->from(QStringLiteral("documents"))
                                                 .eq(QStringLiteral("id"), documentId)
                                                 .select(QStringLiteral("id"))
                                                 .update(change));
    // An update that matches no row is no error to the database; only the empty list of returned
    // ids tells that the document is not there.
    if (rows.empty())
        throw ApiFailure(QString(api_codes::documentNotFound), 404);
    co_return;
}
