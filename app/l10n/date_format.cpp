/*
 * Turns calendar days and times into text with ICU, in the Gregorian calendar for every language.
 * The four fixed date forms take their patterns from a table, while times and free skeletons ask
 * ICU's pattern generator and keep its answer. Both ways end in formatWith, which keeps one
 * formatter per locale id, pattern and zone. Days travel as midnight UTC and are formatted in UTC,
 * so no zone can shift them; instants are turned into local days before that. The caches are
 * function statics behind mutexes and hold what they have built for the life of the process.
 */
#include "l10n/date_format.h"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThreadPool>
#include <QTimeZone>

#include <memory>

namespace {

struct Patterns
{
    const char16_t *yMMMMd;
    const char16_t *MMMMd;
    const char16_t *yMMMd;
    const char16_t *yMd;
};

// The patterns ICU's pattern generator gives for the skeletons in each language (Gregorian).
// Kept here so that an ICU update cannot change the screens unnoticed; a test compares them with
// the installed ICU.
Patterns patternsFor(const QString &lang)
{
    if (lang == u"ar")
        return {u"d MMMM y", u"d MMMM", u"d MMM y", u"d\u200f/M\u200f/y"};
    if (lang == u"pl")
        return {u"d MMMM y", u"d MMMM", u"d MMM y", u"d.MM.y"};
    if (lang == u"ro" || lang == u"tr")
        return {u"d MMMM y", u"d MMMM", u"d MMM y", u"dd.MM.y"};
    if (lang == u"bg")
        return {u"d MMMM y\u202f'г'.", u"d MMMM", u"d.MM.y\u202f'г'.", u"d.MM.y\u202f'г'."};
    if (lang == u"de")
        return {u"d. MMMM y", u"d. MMMM", u"d. MMM y", u"d.M.y"};
    // LLLL is the stand-alone month name, MMMM the form used inside a full date.
    if (lang == u"fa")
        return {u"d MMMM y", u"d LLLL", u"d MMM y", u"y/M/d"};
    if (lang == u"hu")
        return {u"y. MMMM d.", u"MMMM d.", u"y. MMM d.", u"y. MM. dd."};
    if (lang == u"ru")
        return {u"d MMMM y\u202f'г'.", u"d MMMM", u"d MMM y\u202f'г'.", u"dd.MM.y"};
    if (lang == u"uk")
        return {u"d MMMM y\u202f'р'.", u"d MMMM", u"d MMM y\u202f'р'.", u"dd.MM.y"};
    // Serves "en" and also any code that has no branch above.
    return {u"MMMM d, y", u"MMMM d", u"MMM d, y", u"M/d/y"};
}

// Both libraries hold UTF-16, so the units are copied without conversion. The length is passed
// along, and the result does not depend on the lifetime of text.
icu::UnicodeString toIcu(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

// Copies the units, so the result may outlive the ICU string.
QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// The match is exact and case-sensitive: "de" stays "de", while "DE" and "de_CH" become "en".
// Callers with a full locale name must reduce it to its language code first.
QString knownLanguage(const QString &lang)
{
    static const QStringList known{QStringLiteral("ar"), QStringLiteral("bg"), QStringLiteral("de"),
                                   QStringLiteral("en"), QStringLiteral("fa"), QStringLiteral("hu"),
                                   QStringLiteral("pl"), QStringLiteral("ro"), QStringLiteral("ru"),
                                   QStringLiteral("tr"), QStringLiteral("uk")};
    return known.contains(lang) ? lang : QStringLiteral("en");
}

// Formatters are costly to build and not safe to share between threads while formatting: one
// per pattern and locale, each built and used under its own lock, so that building one never
// holds up the others.
struct CachedFormat
{
    QMutex mutex;
    std::unique_ptr<icu::SimpleDateFormat> format;
};

QString formatWith(const QString &lang, const QString &pattern, UDate when, bool utc)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<CachedFormat>> cache;
    // The key uses the locale id, not the raw language, so unknown languages share the English
    // formatters: "xx" and "en" both give "en@calendar=gregorian;numbers=latn", then the pattern
    // and the zone on lines of their own.
    const QString key =
        dateLocaleId(lang) + u'\n' + pattern + (utc ? QStringLiteral("\nutc") : QStringLiteral("\nlocal"));
    std::shared_ptr<CachedFormat> cached;
    {
        // The map's lock covers only the lookup. The shared pointer is copied out because slot
        // refers into the hash, and an insertion by another thread may move its entries once the
        // lock is released.
        QMutexLocker lock(&mutex);
        std::shared_ptr<CachedFormat> &slot = cache[key];
        if (!slot)
            slot = std::make_shared<CachedFormat>();
        cached = slot;
    }
    // From here on only callers wanting this same formatter wait. The lock must last through
    // format() below, which changes the formatter's calendar.
    QMutexLocker lock(&cached->mutex);
    // If ICU reports a failure, the slot stays empty and the result is an empty string; the next
    // call with the same key tries again.
    if (!cached->format) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale(dateLocaleId(lang).toLatin1().constData());
        auto created = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), locale, status);
        if (U_FAILURE(status))
            return {};
        // Always the Gregorian calendar, whatever the locale would choose.
        status = U_ZERO_ERROR;
        // adoptCalendar takes ownership of the calendar, and the calendar takes ownership of its
        // zone. ICU keeps the GMT object for itself, so a clone is handed over; createDefault
        // already returns an object of the caller's own.
        created->adoptCalendar(new icu::GregorianCalendar(utc ? icu::TimeZone::getGMT()->clone()
                                                              : icu::TimeZone::createDefault(),
                                                          locale, status));
        if (U_FAILURE(status))
            return {};
        // Stored only once both steps have succeeded, so a formatter without its Gregorian
        // calendar never reaches the cache.
        cached->format = std::move(created);
    }
    icu::UnicodeString out;
    cached->format->format(when, out);
    return fromIcu(out);
}

// UDate counts milliseconds since the start of 1970 in UTC, so 2 January 1970 gives 86400000. The
// result must be formatted with utc set to true; a zone west of Greenwich would show the day
// before.
UDate utcMidnight(QDate day)
{
    return UDate(QDateTime(day, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch());
}

} // namespace

QString dateSkeletonName(DateSkeleton skeleton)
{
    switch (skeleton) {
    case DateSkeleton::yMMMMd:
        return QStringLiteral("yMMMMd");
    case DateSkeleton::MMMMd:
        return QStringLiteral("MMMMd");
    case DateSkeleton::yMMMd:
        return QStringLiteral("yMMMd");
    case DateSkeleton::yMd:
        return QStringLiteral("yMd");
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

// Unknown languages are replaced before the id is built, so "xx" gives
// "en@calendar=gregorian;numbers=latn". The keywords override the calendar and digits ICU would
// choose for the language by itself.
QString dateLocaleId(const QString &lang)
{
    const QString known = knownLanguage(lang);
    // Arabic writes ASCII digits here, Persian its Extended Arabic-Indic ones.
    const QString numbers = known == u"fa" ? QStringLiteral("arabext") : QStringLiteral("latn");
    return known + QStringLiteral("@calendar=gregorian;numbers=") + numbers;
}

QString datePattern(const QString &lang, DateSkeleton skeleton)
{
    const Patterns patterns = patternsFor(knownLanguage(lang));
    switch (skeleton) {
    case DateSkeleton::yMMMMd:
        return QString::fromUtf16(patterns.yMMMMd);
    case DateSkeleton::MMMMd:
        return QString::fromUtf16(patterns.MMMMd);
    case DateSkeleton::yMMMd:
        return QString::fromUtf16(patterns.yMMMd);
    case DateSkeleton::yMd:
        return QString::fromUtf16(patterns.yMd);
    }
    return {};
}

// An invalid day gives an empty string.
QString formatDay(const QString &lang, QDate day, DateSkeleton skeleton)
{
    if (!day.isValid())
        return {};
    return formatWith(lang, datePattern(lang, skeleton), utcMidnight(day), true);
}

// The conversion to local time must come before date(): 23:30 UTC on 31 December is already 1
// January one hour east.
QString formatLocalDay(const QString &lang, const QDateTime &instant, DateSkeleton skeleton)
{
    if (!instant.isValid())
        return {};
    return formatDay(lang, instant.toLocalTime().date(), skeleton);
}

void prepareDateFormatsInBackground(const QString &lang)
{
    // ICU reads the language's calendar data for the first formatter, several milliseconds on the
    // window's thread; the rows' form first, as the first screen shows it.
    QThreadPool::globalInstance()->start([lang] {
        // The results are thrown away; the calls only fill the cache in formatWith. Its key does
        // not contain the day, so any valid date will do. The lambda holds its own copy of lang,
        // as it may run after the caller has returned.
        for (const DateSkeleton skeleton :
             {DateSkeleton::yMMMd, DateSkeleton::yMMMMd, DateSkeleton::MMMMd, DateSkeleton::yMd})
            formatDay(lang, QDate(2000, 1, 1), skeleton);
    });
}

namespace {

// The pattern ICU's generator gives for a time skeleton in the language; HH:mm when it has none.
QString timePattern(const QString &lang, const char16_t *skeleton)
{
    static QMutex mutex;
    static QHash<QString, QString> patterns;
    const QString key = lang + u'\n' + QString::fromUtf16(skeleton);
    // Held while the generator runs, so two threads never work out the same pattern twice. The
    // returned string is copied from the hash before the lock is released.
    QMutexLocker lock(&mutex);
    auto found = patterns.constFind(key);
    if (found == patterns.constEnd()) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale(dateLocaleId(lang).toLatin1().constData());
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        // The fallback is stored like a real answer, so a failed lookup is not repeated for this
        // key.
        QString best = QStringLiteral("HH:mm");
        if (U_SUCCESS(status)) {
            const icu::UnicodeString p = generator->getBestPattern(icu::UnicodeString(skeleton), status);
            if (U_SUCCESS(status))
                best = fromIcu(p);
        }
        found = patterns.insert(key, best);
    }
    return *found;
}

QString formatTimeWith(const QString &lang, const char16_t *skeleton, QTime time)
{
    if (!time.isValid())
        return {};
    // A wall-clock time: formatted on a fixed day in UTC so no zone moves it.
    const QDateTime at(QDate(2000, 1, 1), time, QTimeZone::utc());
    return formatWith(lang, timePattern(lang, skeleton), UDate(at.toMSecsSinceEpoch()), true);
}

} // namespace

QString formatTimeOfDay(const QString &lang, QTime time)
{
    // The skeleton letter j stands for the hour in the locale's preferred cycle, so English gets a
    // 12-hour time with a day period and German a 24-hour one.
    return formatTimeWith(lang, u"jm", time);
}

QString formatLocalDayAndTime(const QString &lang, const QDateTime &instant)
{
    if (!instant.isValid())
        return {};
    // Converted once, so that the date and the time come from the same local moment.
    const QDateTime local = instant.toLocalTime();
    return formatDay(lang, local.date(), DateSkeleton::yMd) + u' '
           + formatTimeWith(lang, u"Hm", local.time());
}

QString formatDayForSkeleton(const QString &lang, QDate day, const QString &skeleton)
{
    if (!day.isValid())
        return {};
    static QMutex mutex;
    static QHash<QString, QString> patterns;
    const QString key = lang + QLatin1Char('|') + skeleton;
    QString pattern;
    {
        QMutexLocker lock(&mutex);
        auto found = patterns.constFind(key);
        if (found == patterns.constEnd()) {
            UErrorCode status = U_ZERO_ERROR;
            const icu::Locale locale(dateLocaleId(lang).toLatin1().constData());
            std::unique_ptr<icu::DateTimePatternGenerator> generator(
                icu::DateTimePatternGenerator::createInstance(locale, status));
            // If the generator fails, the day appears as month name and day, and that pattern is
            // remembered for the key.
            QString best = datePattern(lang, DateSkeleton::MMMMd);
            if (U_SUCCESS(status)) {
                const icu::UnicodeString p = generator->getBestPattern(toIcu(skeleton), status);
                if (U_SUCCESS(status))
                    best = fromIcu(p);
            }
            found = patterns.insert(key, best);
        }
        // Copied while the lock is held, because the iterator may not be used after another thread
        // inserts. Formatting then runs outside this lock.
        pattern = *found;
    }
    return formatWith(lang, pattern, utcMidnight(day), true);
}
