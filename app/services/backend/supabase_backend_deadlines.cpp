/*
 * Lists, creates, changes and deletes the deadlines of the signed-in user as rows of one table.
 * Each public method passes its body to signedInWith together with deadlineHook, which gets the
 * first look at database errors before the general mapping to ApiFailure. The bodies send their
 * requests through session.after, so a session that ended during the wait fails the operation.
 * Listing, creating and updating ask for the same columns, which lets Deadline::fromJson read
 * every answer.
 */
#include "services/backend/supabase_backend.h"

#include "models/calendar_day.h"
#include "platform/json/json_text.h"

using nlohmann::json;
using json_text::utf8;

namespace {

const QString deadlineTable = QStringLiteral("document_deadlines");
// The last entry embeds title and category of the related document, so a deadline can be built
// without a second request.
const QString deadlineColumns =
    QStringLiteral("id,document_id,due_date,label,kind,source,quote,page,remind,done_at,"
                   "created_at,documents(title,category)");
// Serves as request limit, offset step and end test alike. It must not exceed a row cap of the
// server, or a capped page would pass for the last one.
constexpr qint64 deadlinePageSize = 200;

// The first match wins. The code is also searched for in the message, which covers errors that
// carry it only there. 23505 is PostgreSQL's unique violation, here a deadline that exists
// already. No value leaves the error to the general mapping.
std::optional<ApiFailure> deadlineHook(const platform::supabase::PostgrestError &error)
{
    if (error.code() == QLatin1String("23505") || error.message().contains(QLatin1String("23505")))
        return ApiFailure(QString(api_codes::deadlineExists), 409);
    if (error.message().contains(QLatin1String("deadline_limit_exceeded")))
        return ApiFailure(QString(api_codes::deadlineLimit), 409);
    // The row-level policy refuses a deadline on a document the user may not reach.
    if (error.code() == QLatin1String("42501") || error.message().contains(QLatin1String("42501")))
        return ApiFailure(QString(api_codes::documentNotFound), 404);
    return std::nullopt;
}

} // namespace

QCoro::Task<QList<Deadline>> SupabaseBackend::listDeadlines(std::optional<QString> sessionToken)
{
    return signedInWith(deadlineHook, sessionToken, &SupabaseBackend::listDeadlinesInSession);
}

// Reads page by page until one comes back short. With 450 rows the offsets are 0, 200 and 400, and
// the last page's 50 rows end the loop; with exactly 400 rows a third, empty page ends it. The
// second sort key, id, settles ties between equal due dates; without it such rows could be
// repeated or skipped at a page border.
QCoro::Task<QList<Deadline>> SupabaseBackend::listDeadlinesInSession(Session session)
{
    QList<Deadline> deadlines;
    for (qint64 offset = 0;; offset += deadlinePageSize) {
        const json rows = co_await session.after(client->from(deadlineTable)
                                                     .select(deadlineColumns)
                                                     .order(QStringLiteral("due_date"), true, false)
                                                     .order(QStringLiteral("id"), true, false)
                                                     .offset(offset)
                                                     .limit(deadlinePageSize)
                                                     .get());
        for (const json &row : rows)
            deadlines.append(Deadline::fromJson(row));
        if (qint64(rows.size()) < deadlinePageSize)
            break;
    }
    co_return deadlines;
}

QCoro::Task<Deadline> SupabaseBackend::createDeadline(NewDeadline deadline,
                                                      std::optional<QString> sessionToken)
{
    return signedInWith(deadlineHook, sessionToken, &SupabaseBackend::createDeadlineInSession, deadline);
}

// The owner is taken from the session the operation began in, not from the caller's deadline. A
// deadline without a page is stored with an explicit null.
QCoro::Task<Deadline> SupabaseBackend::createDeadlineInSession(Session session, NewDeadline deadline)
{
    const json row{{"user_id", utf8(session.pair.userId)},
                   {"document_id", utf8(deadline.documentId)},
                   {"due_date", utf8(formatCalendarDay(deadline.dueDate))},
                   {"label", utf8(deadline.label)},
                   {"kind", utf8(deadlineKindKey(deadline.kind))},
                   {"source", utf8(deadlineSourceKey(deadline.source))},
                   {"quote", utf8(deadline.quote)},
                   {"page", deadline.page ? json(*deadline.page) : json(nullptr)},
                   {"remind", deadline.remind}};
    const json rows = co_await session.after(client->from(deadlineTable).select(deadlineColumns).insert(row));
    if (rows.empty())
        throw ApiFailure::genericError(0); // an insert answers its row
    co_return Deadline::fromJson(rows.front());
}

QCoro::Task<Deadline> SupabaseBackend::updateDeadline(QString deadlineId, std::optional<QString> sessionToken,
                                                      DeadlineUpdate update)
{
    return signedInWith(deadlineHook, sessionToken, &SupabaseBackend::updateDeadlineInSession, deadlineId,
                        update);
}

// Only fields that hold a value are sent; the others keep what the database has. An empty label
// still counts as a value. For done, true stamps the present instant, even on a deadline already
// done, false clears the stamp, and no value leaves it alone.
QCoro::Task<Deadline> SupabaseBackend::updateDeadlineInSession(Session session, QString deadlineId,
                                                               DeadlineUpdate update)
{
    json changes = json::object();
    if (update.dueDate)
        changes["due_date"] = utf8(formatCalendarDay(*update.dueDate));
    if (update.label)
        changes["label"] = utf8(*update.label);
    if (update.remind)
        changes["remind"] = *update.remind;
    if (update.done)
        changes["done_at"] = *update.done ? json(utf8(now().toIso8601())) : json(nullptr);
    json rows;
    // With nothing to change the row is only read, so the caller still gets the current deadline,
    // or the same 404 for an unknown id.
    if (changes.empty()) {
        rows = co_await session.after(
            client->from(deadlineTable).select(deadlineColumns).eq(QStringLiteral("id"), deadlineId).get());
    } else {
        // The id filter is what confines the change to one row.
        rows = co_await session.after(client->from(deadlineTable)
                                          .eq(QStringLiteral("id"), deadlineId)
                                          .select(deadlineColumns)
                                          .update(changes));
    }
    // A filter that matches no row is an empty answer and not a database error, so deadlineHook
    // never sees this case.
    if (rows.empty())
        throw ApiFailure(QString(api_codes::deadlineNotFound), 404);
    co_return Deadline::fromJson(rows.front());
}

QCoro::Task<void> SupabaseBackend::deleteDeadline(QString deadlineId, std::optional<QString> sessionToken)
{
    return signedInWith(deadlineHook, sessionToken, &SupabaseBackend::deleteDeadlineInSession, deadlineId);
}

// The answer is dropped, so deleting twice ends the same way; a failed request or an ended session
// still reaches the caller.
QCoro::Task<void> SupabaseBackend::deleteDeadlineInSession(Session session, QString deadlineId)
{
    // A row that is gone already is no failure.
    co_await session.after(client->from(deadlineTable)
                               .eq(QStringLiteral("id"), deadlineId)
                               .select(QStringLiteral("id"))
                               .remove());
    co_return;
}
