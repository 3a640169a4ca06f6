#pragma once

#include "services/backend/backend_results.h"

#include <QDate>

// An invoice uploaded twice: the copy from December, the original from November.
inline DuplicatePair invoicePair(const QString &duplicateId, const QString &originalId)
{
    return {{duplicateId, QStringLiteral("Invoice (copy)"), Instant::fromUtc(QDate(2026, 12, 9), 10)},
            {originalId, QStringLiteral("Invoice"), Instant::fromUtc(QDate(2026, 11, 2), 9)}};
}
