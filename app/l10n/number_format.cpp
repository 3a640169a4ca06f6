/*
 * Writes whole numbers and fractions with a language's digits and separators. The digits are first
 * produced in ASCII and then shifted to the language's zero, which works because each digit set is
 * contiguous. Fractions are rounded to scaled integer units first, and their whole part then goes
 * through formatDecimal.
 */
#include "l10n/number_format.h"

#include <QtGlobal>

#include <cmath>

namespace {

struct NumberSymbols
{
    char16_t zero; // the digits are zero .. zero + 9
    char16_t group;
};

constexpr char16_t noBreakSpace = u'\u00a0';

NumberSymbols symbolsFor(const QString &lang)
{
    if (lang == u"de" || lang == u"ro" || lang == u"tr")
        return {u'0', u'.'};
    if (lang == u"bg" || lang == u"hu" || lang == u"pl" || lang == u"ru" || lang == u"uk")
        return {u'0', noBreakSpace};
    if (lang == u"fa")
        return {u'\u06f0', u'\u066c'};
    // en, ar (which writes ASCII digits here) and anything unknown.
    return {u'0', u','};
}

char16_t decimalSeparatorFor(const QString &lang)
{
    if (lang == u"fa")
        return u'\u066b';
    if (lang == u"en" || lang == u"ar" || lang.isEmpty())
        return u'.';
    return u',';
}

// For -5 the unsigned value is 2^64 - 5, and subtracting it from 0 wraps round to 5.
quint64 magnitude(qint64 n)
{
    // Negating the smallest value would overflow; go through the unsigned type instead.
    return n < 0 ? quint64(0) - quint64(n) : quint64(n);
}

} // namespace

QString formatPlain(qint64 n)
{
    return QString::number(n);
}

QString formatPlain(const QString &lang, qint64 n)
{
    const char16_t zero = symbolsFor(lang).zero;
    QString out = QString::number(n);
    if (zero == u'0')
        return out;
    // Only digits are shifted, so a leading minus sign stays as it is.
    for (QChar &c : out) {
        if (c.unicode() >= u'0' && c.unicode() <= u'9')
            c = QChar(char16_t(zero + (c.unicode() - u'0')));
    }
    return out;
}

QString formatDecimal(const QString &lang, qint64 n)
{
    const NumberSymbols symbols = symbolsFor(lang);
    const QString digits = QString::number(magnitude(n));
    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (n < 0)
        out += u'-';
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever the digits left are a multiple of three: 1234567 gets one
        // before the 2 and one before the 5. The test on i keeps 123 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += symbols.group;
        out += QChar(char16_t(symbols.zero + (digits.at(i).unicode() - u'0')));
    }
    return out;
}

QString formatDecimalFraction(const QString &lang, double value, int maxFraction)
{
    maxFraction = qBound(0, maxFraction, 6);
    qint64 scale = 1;
    for (int i = 0; i < maxFraction; ++i)
        scale *= 10;
    // Rounding the absolute value makes halves go away from zero: 1.25 with one digit gives 12.5,
    // then 13, shown as 1.3.
    const double scaled = std::round(std::fabs(value) * double(scale));
    const qint64 units = qint64(scaled);
    qint64 whole = units / scale;
    qint64 fraction = units % scale;
    QString out = formatDecimal(lang, whole);
    // The sign depends on the rounded units, so -0.04 with one digit is "0" and not "-0".
    if (value < 0 && units != 0)
        out.prepend(u'-');
    if (fraction == 0)
        return out;
    // Restores zeros lost in the integer: 1.05 with two digits leaves a fraction of 5, which must
    // become "05".
    QString digits = QString::number(fraction).rightJustified(maxFraction, u'0');
    // Must run before the digits are translated, as it looks for ASCII zeros. It stops in time
    // because the fraction is not 0 here.
    while (digits.endsWith(u'0'))
        digits.chop(1);
    const char16_t zero = symbolsFor(lang).zero;
    for (QChar &c : digits)
        c = QChar(char16_t(zero + (c.unicode() - u'0')));
    return out + QChar(decimalSeparatorFor(lang)) + digits;
}
