/*
 * Maps deadline kinds to their storage keys and back. The reverse lookup runs through
 * allDeadlineKinds and compares each kind's key, so a new kind must be added to the switch and to
 * that array to survive a round trip.
 */
#include "models/deadline_kind.h"

QString deadlineKindKey(DeadlineKind kind)
{
    switch (kind) {
    case DeadlineKind::payment:
        return QStringLiteral("payment");
    case DeadlineKind::objection:
        return QStringLiteral("objection");
    case DeadlineKind::submitDocuments:
        return QStringLiteral("submit_documents");
    case DeadlineKind::appointment:
        return QStringLiteral("appointment");
    case DeadlineKind::reply:
        return QStringLiteral("reply");
    case DeadlineKind::other:
        return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

std::optional<DeadlineKind> deadlineKindFromKey(const QString &key)
{
    for (DeadlineKind kind : allDeadlineKinds)
        if (deadlineKindKey(kind) == key)
            return kind;
    return std::nullopt;
}
