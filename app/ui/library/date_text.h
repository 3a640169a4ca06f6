#pragma once

#include "models/instant.h"

#include <QString>

// Dates of the library screens in the local time zone, Gregorian, with the digits of the
// language's number format.
enum class DateText {
    yMMMd, // "Dec 10, 2026", "10. Dez. 2026"
    yMd,   // "12/10/2026", "10.12.2026"
    yMdHm, // yMd followed by hours and minutes
};

QString formatDate(const QString &language, const Instant &instant, DateText style);
