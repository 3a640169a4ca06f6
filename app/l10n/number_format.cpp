#include "l10n/number_format.h"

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

QString formatDecimal(const QString &lang, qint64 n)
{
    const NumberSymbols symbols = symbolsFor(lang);
    const QString digits = QString::number(magnitude(n));
    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (n < 0)
        out += u'-';
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += symbols.group;
        out += QChar(char16_t(symbols.zero + (digits.at(i).unicode() - u'0')));
    }
    return out;
}
