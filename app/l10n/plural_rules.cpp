/*
 * Picks the plural form of a message for a number. pluralCategory holds the grammar rule of each
 * language, and select weighs its answer against the forms the message offers, with exact matches
 * for 0, 1 and 2 going first. Both public overloads only hand their list to select as a pointer
 * range.
 */
#include "l10n/plural_rules.h"

#include <algorithm>
#include <limits>

namespace {

bool within(qint64 value, qint64 low, qint64 high)
{
    return value >= low && value <= high;
}

// Russian, Ukrainian and (apart from one) Polish share the few/many split.
PluralCategory slavicFewOrMany(qint64 n)
{
    // 22 and 104 are few; 12 is many because of the second test, and so are 25 and 30.
    if (within(n % 10, 2, 4) && !within(n % 100, 12, 14))
        return PluralCategory::few;
    return PluralCategory::many;
}

PluralCategory select(const QString &lang, qint64 n, const PluralCategory *begin, const PluralCategory *end)
{
    const auto has = [begin, end](PluralCategory c) { return std::find(begin, end, c) != end; };
    // An English message with a zero form uses it for 0, although the English rule puts 0 in
    // other.
    if (n == 0 && has(PluralCategory::zero))
        return PluralCategory::zero;
    if (n == 1 && has(PluralCategory::one))
        return PluralCategory::one;
    if (n == 2 && has(PluralCategory::two))
        return PluralCategory::two;
    const PluralCategory category = pluralCategory(lang, n);
    if (has(category))
        return category;
    if (category == PluralCategory::two && has(PluralCategory::few))
        return PluralCategory::few;
    // Returned without looking at the list, so the message must provide this form.
    return PluralCategory::other;
}

} // namespace

PluralCategory pluralCategory(const QString &lang, qint64 n)
{
    // The rules are stated for the absolute value; counts are never negative anyway.
    if (n < 0)
        n = n == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : -n;

    if (lang == u"ar") {
        if (n == 0)
            return PluralCategory::zero;
        if (n == 1)
            return PluralCategory::one;
        if (n == 2)
            return PluralCategory::two;
        // The last two digits decide: 103 is few and 111 is many, while 100 to 102 leave 0 to 2
        // and fall through to other.
        if (within(n % 100, 3, 10))
            return PluralCategory::few;
        if (within(n % 100, 11, 99))
            return PluralCategory::many;
        return PluralCategory::other;
    }
    if (lang == u"bg" || lang == u"de" || lang == u"en" || lang == u"hu" || lang == u"tr")
        return n == 1 ? PluralCategory::one : PluralCategory::other;
    if (lang == u"fa")
        return n <= 1 ? PluralCategory::one : PluralCategory::other;
    // Only 1 itself is one here, so 21 is many; in the Russian and Ukrainian branch 21 is one.
    if (lang == u"pl")
        return n == 1 ? PluralCategory::one : slavicFewOrMany(n);
    if (lang == u"ro") {
        if (n == 1)
            return PluralCategory::one;
        // Zero needs its own test, as its remainder lies outside 1 to 19. 101 and 119 are few, 100
        // and 120 are other.
        if (n == 0 || within(n % 100, 1, 19))
            return PluralCategory::few;
        return PluralCategory::other;
    }
    if (lang == u"ru" || lang == u"uk") {
        // 11 is excluded, so 1, 21 and 101 are one, but 11 and 111 are many.
        if (n % 10 == 1 && n % 100 != 11)
            return PluralCategory::one;
        return slavicFewOrMany(n);
    }
    return PluralCategory::other;
}

PluralCategory selectPluralForm(const QString &lang, qint64 n,
                                std::initializer_list<PluralCategory> available)
{
    return select(lang, n, available.begin(), available.end());
}

PluralCategory selectPluralForm(const QString &lang, qint64 n, const QList<PluralCategory> &available)
{
    return select(lang, n, available.constData(), available.constData() + available.size());
}
