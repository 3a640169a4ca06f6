/*
 * Turns rows of the deadline table into Deadline values and back, and sorts a list of deadlines
 * into sections. Reading resolves title and category from the row or the joined document, and
 * writing puts the resolved values at the top level, where a later read looks first. Grouping
 * picks a section from doneAt and the days left, then sorts each list by its own rule.
 * DeadlineSection values are used as array indexes, so a new section also needs a larger array and
 * an entry in allDeadlineSections.
 */
#include "models/deadline.h"

#include "models/errors.h"
#include "models/json_read.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

QString deadlineSourceKey(DeadlineSource source)
{
    switch (source) {
    case DeadlineSource::suggestion:
        return QStringLiteral("suggestion");
    case DeadlineSource::explanation:
        return QStringLiteral("explanation");
    case DeadlineSource::manual:
        return QStringLiteral("manual");
    }
    return QStringLiteral("manual");
}

std::optional<DeadlineSource> deadlineSourceFromKey(const QString &key)
{
    // Comparing against deadlineSourceKey keeps the key texts in one place. A source missing from
    // allDeadlineSources would be written but not recognised when read back.
    for (DeadlineSource source : allDeadlineSources)
        if (deadlineSourceKey(source) == key)
            return source;
    return std::nullopt;
}

namespace {

using json_read::Json;

// Non-empty text is an instant (FormatError when malformed); anything else counts as absent.
std::optional<Instant> lenientInstant(const Json &map, const char *key)
{
    const auto found = map.find(key);
    // A value that is not text, null included, counts as absent here, while malformed text fails
    // further down.
    if (found == map.end() || !found->is_string())
        return std::nullopt;
    const QString text = json_read::text(*found);
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<Instant> instant = Instant::parseIso8601(text);
    if (!instant)
        throw FormatError(QStringLiteral("Ungültiger Zeitpunkt"), text);
    return instant;
}

std::optional<qint64> pageOf(const Json &map)
{
    const Json *value = json_read::member(map, "page");
    if (!value)
        return std::nullopt;
    if (const std::optional<qint64> integer = json_read::asInteger(*value))
        return integer;
    // A float that asInteger did not accept is cut toward zero, so 2.9 becomes page 2. NaN and
    // infinities fail the range test and end in the TypeError below.
    if (value->is_number_float()) {
        const double cut = std::trunc(value->get<double>());
        // Beyond ±2^63 a double no longer converts to a 64-bit integer.
        if (cut >= -9.2233720368547758e18 && cut < 9.2233720368547758e18)
            return qint64(cut);
    }
    throw TypeError(QStringLiteral("\"page\" ist keine Zahl"));
}

} // namespace

Deadline Deadline::fromJson(const nlohmann::json &json)
{
    using namespace json_read;
    const Json &map = object(json, "Frist");
    static const Json emptyObject = Json::object();
    const Json *embedded = member(map, "documents");
    const Json &document = embedded && embedded->is_object() ? *embedded : emptyObject;

    Deadline deadline;
    deadline.id = requiredText(map, "id");
    deadline.documentId = requiredText(map, "document_id");
    deadline.userId = optionalText(map, "user_id");
    deadline.dueDate = parseCalendarDay(requiredText(map, "due_date"));
    deadline.label = textOr(map, "label", QString());
    // An unknown kind becomes other instead of failing, so a row with a newer key still loads.
    // Writing that record back stores "other", not the key that was read.
    if (const std::optional<QString> kind = optionalText(map, "kind"))
        deadline.kind = deadlineKindFromKey(*kind).value_or(DeadlineKind::other);
    if (const std::optional<QString> source = optionalText(map, "source"))
        deadline.source = deadlineSourceFromKey(*source).value_or(DeadlineSource::manual);
    deadline.quote = textOr(map, "quote", QString());
    deadline.page = pageOf(map);
    deadline.remind = boolOr(map, "remind", true);
    deadline.doneAt = lenientInstant(map, "done_at");
    // Unlike done_at, this instant is required. A missing, non-text or empty value reaches the
    // error below, whereas malformed text has already thrown inside lenientInstant.
    const std::optional<Instant> createdAt = lenientInstant(map, "created_at");
    if (!createdAt)
        throw FormatError(QStringLiteral("created_at fehlt"), QString());
    deadline.createdAt = *createdAt;

    const std::optional<QString> embeddedTitle = optionalText(document, "title");
    const std::optional<QString> embeddedCategory = optionalText(document, "category");
    // The row's own title wins over the joined document's, and the last resort is empty text. The
    // category follows the same order but ends at "other".
    deadline.documentTitle = optionalText(map, "document_title").value_or(embeddedTitle.value_or(QString()));
    deadline.documentCategory =
        optionalText(map, "document_category").value_or(embeddedCategory.value_or(QStringLiteral("other")));
    return deadline;
}

nlohmann::ordered_json Deadline::toJson() const
{
    auto text = [](const QString &value) { return value.toStdString(); };
    // The ordered type keeps insertion order, so the order of these statements is the key order of
    // the output.
    nlohmann::ordered_json json;
    json["id"] = text(id);
    json["document_id"] = text(documentId);
    // An unset user leaves the key out altogether, while an unset page or done_at is written as
    // null.
    if (userId)
        json["user_id"] = text(*userId);
    json["document_title"] = text(documentTitle);
    json["document_category"] = text(documentCategory);
    json["due_date"] = text(formatCalendarDay(dueDate));
    json["label"] = text(label);
    json["kind"] = text(deadlineKindKey(kind));
    json["source"] = text(deadlineSourceKey(source));
    json["quote"] = text(quote);
    json["page"] = page ? nlohmann::ordered_json(*page) : nlohmann::ordered_json();
    json["remind"] = remind;
    json["done_at"] = doneAt ? nlohmann::ordered_json(text(doneAt->toIso8601())) : nlohmann::ordered_json();
    json["created_at"] = text(createdAt.toIso8601());
    return json;
}

Deadline Deadline::copyWith(const Changes &changes) const
{
    Deadline copy = *this;
    // Clearing wins when both changes are given: the instant in doneAt is then ignored.
    if (changes.clearDoneAt)
        copy.doneAt.reset();
    else if (changes.doneAt)
        copy.doneAt = changes.doneAt;
    return copy;
}

QString Deadline::toString() const
{
    return QStringLiteral("Deadline(%1 %2 %3 %4)")
        .arg(id, formatCalendarDay(dueDate), deadlineKindKey(kind),
             isDone() ? QStringLiteral("erledigt") : QStringLiteral("offen"));
}

size_t qHash(const Deadline &deadline, size_t seed)
{
    // An unset instant or page hashes as 0, so has_value() is mixed in as well to tell "no page"
    // from page 0. User, title and category are left out, so deadlines that differ only there
    // share a hash and are told apart by operator==.
    const auto micros = [](const std::optional<Instant> &instant) {
        return instant ? instant->microsecondsSinceEpoch() : 0;
    };
    return qHashMulti(seed, deadline.id, deadline.documentId, deadline.dueDate, deadline.label,
                      int(deadline.kind), int(deadline.source), deadline.quote, deadline.page.value_or(0),
                      deadline.page.has_value(), deadline.remind, micros(deadline.doneAt),
                      deadline.doneAt.has_value(), deadline.createdAt.microsecondsSinceEpoch());
}

qint64 daysUntil(const Deadline &deadline, const QDateTime &now)
{
    // Only dates are compared, so the time of day does not matter: at 23:59 on 11 December, a
    // deadline due on 12 December is 1 day away.
    return calendarDay(now).daysTo(deadline.dueDate);
}

QString deadlineSectionKey(DeadlineSection section)
{
    switch (section) {
    case DeadlineSection::overdue:
        return QStringLiteral("overdue");
    case DeadlineSection::next7Days:
        return QStringLiteral("next_7_days");
    case DeadlineSection::later:
        return QStringLiteral("later");
    case DeadlineSection::done:
        return QStringLiteral("done");
    }
    return QStringLiteral("done");
}

const QList<Deadline> &DeadlineGroups::operator[](DeadlineSection section) const
{
    // The enum value is the index, so the order of DeadlineSection decides which list is meant.
    return lists[std::size_t(section)];
}

QList<std::pair<DeadlineSection, QList<Deadline>>> DeadlineGroups::sections() const
{
    QList<std::pair<DeadlineSection, QList<Deadline>>> result;
    for (DeadlineSection section : allDeadlineSections)
        result.append({section, (*this)[section]});
    return result;
}

qsizetype DeadlineGroups::badgeCount() const
{
    return (*this)[DeadlineSection::overdue].size() + (*this)[DeadlineSection::next7Days].size();
}

DeadlineGroups groupDeadlines(const QList<Deadline> &deadlines, const QDateTime &now)
{
    DeadlineGroups groups;
    for (const Deadline &deadline : deadlines) {
        DeadlineSection section = DeadlineSection::done;
        // Done is tested before the date, so a finished deadline never counts as overdue, however
        // old its due day. For open ones, -1 gives overdue, 0 and 7 give next7Days, and 8 gives
        // later.
        if (!deadline.isDone()) {
            const qint64 days = daysUntil(deadline, now);
            section = days < 0   ? DeadlineSection::overdue
                      : days > 7 ? DeadlineSection::later
                                 : DeadlineSection::next7Days;
        }
        groups.lists[std::size_t(section)].append(deadline);
    }
    auto openOrder = [](const Deadline &a, const Deadline &b) {
        if (a.dueDate != b.dueDate)
            return a.dueDate < b.dueDate;
        if (a.createdAt != b.createdAt)
            return a.createdAt < b.createdAt;
        // std::sort is not stable, so the identifier settles ties and keeps the order the same on
        // every run for distinct identifiers.
        return a.id < b.id;
    };
    for (DeadlineSection section :
         {DeadlineSection::overdue, DeadlineSection::next7Days, DeadlineSection::later})
        std::sort(groups.lists[std::size_t(section)].begin(), groups.lists[std::size_t(section)].end(),
                  openOrder);
    auto &done = groups.lists[std::size_t(DeadlineSection::done)];
    std::sort(done.begin(), done.end(), [](const Deadline &a, const Deadline &b) {
        // Dereferencing doneAt requires a set value, which holds because the loop above puts only
        // done deadlines into this list.
        if (*a.doneAt != *b.doneAt)
            return *a.doneAt > *b.doneAt;
        return a.id < b.id;
    });
    return groups;
}
