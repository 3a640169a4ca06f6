// Runs the deadline finder over arbitrary text. The first byte chooses how the rest is read
// (UTF-8, or raw UTF-16 code units so that unpaired surrogates occur), the page count and the
// finder's options.
#include "services/deadlines/deadline_suggestions.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const qsizetype n = qsizetype(size - 1);
    QString text;
    if (mode & 1) {
        text.resize(n / 2);
        std::memcpy(text.data(), bytes, size_t(n / 2) * 2);
    } else {
        text = QString::fromUtf8(bytes, n);
    }
    const int pageCount = (mode >> 1) & 7;
    const QDateTime now(QDate(2025, 3, 10), QTime(9, 30));

    const QList<DeadlineSuggestion> suggestions = suggestDeadlines(text, pageCount, now);
    if (suggestions.size() > 5)
        __builtin_trap();
    for (const DeadlineSuggestion &s : suggestions)
        if (s.date.has_value() == s.amount.has_value())
            __builtin_trap();
    if (mode & 16)
        collectCandidates(text, pageCount, now, false, true);
    return 0;
}
