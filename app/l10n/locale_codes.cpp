/*
 * Brings locale names into one canonical shape and derives the writing direction from them. A name
 * is split at hyphens and underscores, and its first part is lower-cased and looked up in a
 * constant table of deprecated codes. The functions share no changing state, so they can be called
 * in any order and from any thread.
 */
#include "l10n/locale_codes.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

namespace {

// The deprecated code must be in lower case, as the search compares it with a lower-cased input.
// The table is consulted once per code, so current must be the final value and not another
// deprecated one.
struct Replacement
{
    const char16_t *deprecated;
    const char16_t *current;
};

// Deprecated language subtags and their preferred values (IANA language subtag registry).
constexpr Replacement replacements[]{
    {u"in", u"id"},   {u"iw", u"he"},   {u"ji", u"yi"},   {u"jw", u"jv"},   {u"mo", u"ro"},
    {u"aam", u"aas"}, {u"adp", u"dz"},  {u"aue", u"ktz"}, {u"ayx", u"nun"}, {u"bgm", u"bcg"},
    {u"bjd", u"drl"}, {u"ccq", u"rki"}, {u"cjr", u"mom"}, {u"cka", u"cmr"}, {u"cmk", u"xch"},
    {u"coy", u"pij"}, {u"cqu", u"quh"}, {u"drh", u"khk"}, {u"drw", u"prs"}, {u"gav", u"dev"},
    {u"gfx", u"vaj"}, {u"ggn", u"gvr"}, {u"gti", u"nyc"}, {u"guv", u"duz"}, {u"hrr", u"jal"},
    {u"ibi", u"opa"}, {u"ilw", u"gal"}, {u"jeg", u"oyb"}, {u"kgc", u"tdf"}, {u"kgh", u"kml"},
    {u"koj", u"kwv"}, {u"krm", u"bmf"}, {u"ktr", u"dtp"}, {u"kvs", u"gdj"}, {u"kwq", u"yam"},
    {u"kxe", u"tvd"}, {u"kzj", u"dtp"}, {u"kzt", u"dtp"}, {u"lii", u"raq"}, {u"lmm", u"rmx"},
    {u"meg", u"cir"}, {u"mst", u"mry"}, {u"mwj", u"vaj"}, {u"myt", u"mry"}, {u"nad", u"xny"},
    {u"ncp", u"kdz"}, {u"nnx", u"ngv"}, {u"nts", u"pij"}, {u"oun", u"vaj"}, {u"pcr", u"adx"},
    {u"pmc", u"huw"}, {u"pmu", u"phr"}, {u"ppa", u"bfy"}, {u"ppr", u"lcq"}, {u"pry", u"prt"},
    {u"puz", u"pub"}, {u"sca", u"hle"}, {u"skk", u"oyb"}, {u"tdu", u"dtp"}, {u"thc", u"tpo"},
    {u"thx", u"oyb"}, {u"tie", u"ras"}, {u"tkk", u"twm"}, {u"tlw", u"weo"}, {u"tmp", u"tyj"},
    {u"tne", u"kak"}, {u"tnf", u"prs"}, {u"tsf", u"taj"}, {u"uok", u"ema"}, {u"xba", u"cax"},
    {u"xia", u"acn"}, {u"xkh", u"waw"}, {u"xsj", u"suj"}, {u"ybd", u"rki"}, {u"yma", u"lrr"},
    {u"ymt", u"mtm"}, {u"yos", u"zom"}, {u"yuu", u"yug"},
};

// The list is never empty: an empty name gives one empty part, and "de-AT" gives "de" and "AT".
QStringList subtags(const QString &locale)
{
    QString name = locale;
    return name.replace(u'-', u'_').split(u'_');
}

// A code that is not in the table still comes back in lower case: "IW" becomes "he", "DE" becomes
// "de".
QString replaceDeprecated(const QString &language)
{
    const QString lower = language.toLower();
    const auto it = std::find_if(std::begin(replacements), std::end(replacements),
                                 [&lower](const Replacement &r) { return lower == r.deprecated; });
    return it == std::end(replacements) ? lower : QString::fromUtf16(it->current);
}

} // namespace

QString canonicalLanguageCode(const QString &locale)
{
    return replaceDeprecated(subtags(locale).value(0));
}

// Only the language part changes; script and country keep their case, so "IW-il" becomes "he_il".
// Taking parts[0] relies on subtags returning at least one part.
QString canonicalLocaleName(const QString &locale)
{
    QStringList parts = subtags(locale);
    parts[0] = replaceDeprecated(parts[0]);
    return parts.join(u'_');
}

// Going through the canonical code lets full names in any case match, such as "FA-ir".
Qt::LayoutDirection layoutDirectionFor(const QString &locale)
{
    const QString lang = canonicalLanguageCode(locale);
    return lang == u"ar" || lang == u"fa" ? Qt::RightToLeft : Qt::LeftToRight;
}
