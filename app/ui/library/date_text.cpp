/*
 * Writes an instant as a date, and for one style a time, in the order and separators of the given
 * language. The text is put together with ASCII digits first, and the language's own digits
 * replace them in one last pass.
 */
#include "ui/library/date_text.h"

#include "l10n/number_format.h"

#include <QLocale>

namespace {

// The language's digits in place of ASCII ones.
QString withDigits(const QString &language, const QString &text)
{
    const QString zero = formatDecimal(language, 0);
    // Without a single-character zero there is nothing to count up from, so the text stays as it
    // is.
    if (zero == QLatin1String("0") || zero.size() != 1)
        return text;
    QString out = text;
    for (QChar &c : out)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(zero.at(0).unicode() + (c.unicode() - '0'));
    return out;
}

} // namespace

QString formatDate(const QString &language, const Instant &instant, DateText style)
{
    // Converted before the date is taken, because the day may differ: 23:30 UTC is already the
    // next day two hours east.
    const QDateTime local = instant.toDateTime().toLocalTime();
    const QDate date = local.date();
    const QLocale locale(language);
    const QString d = QString::number(date.day());
    const QString m = QString::number(date.month());
    const QString y = QString::number(date.year());
    QString text;
    if (style == DateText::yMMMd) {
        const QString month = locale.standaloneMonthName(date.month(), QLocale::ShortFormat);
        // The language is compared as a whole, so only the bare code matches and a code with a
        // region takes the last branch.
        if (language == QLatin1String("en"))
            text = QStringLiteral("%1 %2, %3").arg(month, d, y);
        else if (language == QLatin1String("de"))
            text = QStringLiteral("%1. %2 %3").arg(d, month, y);
        else
            text = QStringLiteral("%1 %2 %3").arg(d, month, y);
    } else {
        if (language == QLatin1String("en"))
            text = QStringLiteral("%1/%2/%3").arg(m, d, y);
        else if (language == QLatin1String("ar") || language == QLatin1String("fa"))
            text = QStringLiteral("%1/%2/%3").arg(d, m, y);
        else
            text = QStringLiteral("%1.%2.%3").arg(d, m, y);
        if (style == DateText::yMdHm)
            text += QLatin1Char(' ') + local.time().toString(QStringLiteral("HH:mm"));
    }
    // Runs over the finished text so that day, year and time all change digits together; letters
    // and separators pass through.
    return withDigits(language, text);
}
