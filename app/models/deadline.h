#pragma once

#include "models/calendar_day.h"
#include "models/deadline_kind.h"
#include "models/instant.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <utility>

// Where a saved deadline came from, in this order.
enum class DeadlineSource { suggestion, explanation, manual };

inline constexpr std::array<DeadlineSource, 3> allDeadlineSources{DeadlineSource::suggestion,
                                                                  DeadlineSource::explanation,
                                                                  DeadlineSource::manual};

QString deadlineSourceKey(DeadlineSource source);
// The source whose storage key equals key exactly, or none.
std::optional<DeadlineSource> deadlineSourceFromKey(const QString &key);

// A confirmed deadline of one document as the deadline table stores it. Open while doneAt is unset.
struct Deadline
{
    QString id = {};
    QString documentId = {};
    std::optional<QString> userId = std::nullopt;
    QDate dueDate = {};
    QString label = {}; // the user's note
    DeadlineKind kind = DeadlineKind::other;
    DeadlineSource source = DeadlineSource::manual;
    QString quote = {}; // the passage of the document that sets the deadline
    std::optional<qint64> page = std::nullopt; // page of the quote
    bool remind = true;
    std::optional<Instant> doneAt = std::nullopt;
    Instant createdAt = {};
    QString documentTitle = {};
    QString documentCategory = QStringLiteral("other");

    // Reads a row of the deadline table, with the joined document as "documents". Throws TypeError
    // for a mistyped member, FormatError for a bad "due_date", a malformed "done_at" or
    // "created_at" text, and "created_at fehlt" when there is no creation instant.
    static Deadline fromJson(const nlohmann::json &json);
    // The row with its keys in storage order.
    nlohmann::ordered_json toJson() const;

    struct Changes
    {
        std::optional<Instant> doneAt = std::nullopt; // mark done at this instant
        bool clearDoneAt = false; // reopen
    };
    // deadline.copyWith({.doneAt = now}) or copyWith({.clearDoneAt = true}); with neither the
    // copy is unchanged.
    Deadline copyWith(const Changes &changes) const;

    bool isDone() const { return doneAt.has_value(); }

    // "Deadline(<id> <due day> <kind key> offen|erledigt)"
    QString toString() const;

    bool operator==(const Deadline &) const = default;
};

size_t qHash(const Deadline &deadline, size_t seed = 0);

// Whole calendar days from calendarDay(now) to the due day; negative once it has passed.
qint64 daysUntil(const Deadline &deadline, const QDateTime &now);

// The list sections, in this order.
enum class DeadlineSection { overdue, next7Days, later, done };

inline constexpr std::array<DeadlineSection, 4> allDeadlineSections{DeadlineSection::overdue,
                                                                    DeadlineSection::next7Days,
                                                                    DeadlineSection::later,
                                                                    DeadlineSection::done};

// "overdue", "next_7_days", "later", "done"
QString deadlineSectionKey(DeadlineSection section);

// Every deadline in exactly one of the four sections.
class DeadlineGroups
{
public:
    const QList<Deadline> &operator[](DeadlineSection section) const;
    // All four sections in their order, empty ones included.
    QList<std::pair<DeadlineSection, QList<Deadline>>> sections() const;
    // Overdue plus next seven days: the count on the deadlines tab.
    qsizetype badgeCount() const;

private:
    friend DeadlineGroups groupDeadlines(const QList<Deadline> &deadlines, const QDateTime &now);
    std::array<QList<Deadline>, 4> lists;
};

// Done ones in done (latest done first); open ones by daysUntil: below 0 overdue, 0 to 7
// next7Days, above 7 later, each by due day, creation instant, identifier.
DeadlineGroups groupDeadlines(const QList<Deadline> &deadlines, const QDateTime &now);
