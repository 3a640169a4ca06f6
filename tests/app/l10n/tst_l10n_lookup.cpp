/*
 * Tests how a locale string becomes a texts object, a language code or a layout direction.
 * Accepted locales must yield the right generated class, and others must throw an error with a
 * fixed wording. The tables mix plain codes with country, script, upper case and outdated codes,
 * since callers may pass any of these. Lookup, error text and code conversion are expected to
 * replace outdated codes in the same way, for example "mo" with "ro" and "iw" with "he".
 */
#include "l10n/app_localizations.h"
#include "l10n/app_localizations_ar.h"
#include "l10n/app_localizations_bg.h"
#include "l10n/app_localizations_de.h"
#include "l10n/app_localizations_en.h"
#include "l10n/app_localizations_fa.h"
#include "l10n/app_localizations_hu.h"
#include "l10n/app_localizations_pl.h"
#include "l10n/app_localizations_ro.h"
#include "l10n/app_localizations_ru.h"
#include "l10n/app_localizations_tr.h"
#include "l10n/app_localizations_uk.h"
#include "l10n/locale_codes.h"

#include <QTest>

#include <typeindex>

// std::type_index can be copied, unlike std::type_info, and so can be stored in a table column.
Q_DECLARE_METATYPE(std::type_index)

class TestLookup : public QObject
{
    Q_OBJECT
private slots:
    void supportedLocalesInOrder()
    {
        // The comparison covers the order too: a new language has to be entered at its
        // alphabetical place.
        const QStringList expected{"ar", "bg", "de", "en", "fa", "hu", "pl", "ro", "ru", "tr", "uk"};
        QCOMPARE(AppLocalizations::supportedLocales(), expected);
    }

    void lookup_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("localeName");
        QTest::addColumn<std::type_index>("type");
        // The locale doubles as the row name, so a failure shows which input caused it.
        const auto row = [](const char *locale, const char *name, std::type_index type) {
            QTest::newRow(locale) << QString::fromLatin1(locale) << QString::fromLatin1(name) << type;
        };
        row("ar", "ar", typeid(AppLocalizationsAr));
        row("bg", "bg", typeid(AppLocalizationsBg));
        row("de", "de", typeid(AppLocalizationsDe));
        row("en", "en", typeid(AppLocalizationsEn));
        row("fa", "fa", typeid(AppLocalizationsFa));
        row("hu", "hu", typeid(AppLocalizationsHu));
        row("pl", "pl", typeid(AppLocalizationsPl));
        row("ro", "ro", typeid(AppLocalizationsRo));
        row("ru", "ru", typeid(AppLocalizationsRu));
        row("tr", "tr", typeid(AppLocalizationsTr));
        row("uk", "uk", typeid(AppLocalizationsUk));
        // Country and script do not count; deprecated codes are replaced first.
        row("de_CH", "de", typeid(AppLocalizationsDe));
        row("de-AT", "de", typeid(AppLocalizationsDe));
        row("en_US", "en", typeid(AppLocalizationsEn));
        // An empty name marks a locale that must be refused. The type is a filler here, because
        // the test returns before reading it.
        row("sr_Latn_RS", "", typeid(void));
        row("uk_UA", "uk", typeid(AppLocalizationsUk));
        row("fa-IR", "fa", typeid(AppLocalizationsFa));
        // "mo" is the outdated code for Moldavian and leads to the Romanian class, with or without
        // a country.
        row("mo", "ro", typeid(AppLocalizationsRo));
        row("mo_MD", "ro", typeid(AppLocalizationsRo));
        row("DE", "de", typeid(AppLocalizationsDe));
    }
    void lookup()
    {
        QFETCH(QString, locale);
        QFETCH(QString, localeName);
        QFETCH(std::type_index, type);
        // Refused locales end here. isSupported() and the lookup must agree, so both are asked,
        // and there is no object to inspect afterwards.
        if (localeName.isEmpty()) {
            QVERIFY(!AppLocalizations::isSupported(locale));
            QVERIFY_THROWS_EXCEPTION(LocalizationError, lookupAppLocalizations(locale));
            return;
        }
        QVERIFY(AppLocalizations::isSupported(locale));
        const std::unique_ptr<AppLocalizations> texts = lookupAppLocalizations(locale);
        QVERIFY(texts);
        QCOMPARE(texts->localeName(), localeName);
        // typeid on the dereferenced pointer gives the class of the object itself, not the base
        // class of the pointer. This catches a lookup that returns the wrong language class.
        QCOMPARE(std::type_index(typeid(*texts)), type);
    }

    // The second column is the locale as the error shows it: outdated code replaced and hyphens
    // turned into underscores, so "iw-IL" appears as "he_IL". An empty locale leaves empty
    // quotation marks.
    void unsupported_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("shownAs");
        QTest::newRow("iw is Hebrew") << "iw"
                                      << "he";
        QTest::newRow("iw with country") << "iw-IL"
                                         << "he_IL";
        QTest::newRow("unknown") << "xx"
                                 << "xx";
        QTest::newRow("script and country") << "zh-Hant-TW"
                                            << "zh_Hant_TW";
        QTest::newRow("empty") << ""
                               << "";
    }
    void unsupported()
    {
        QFETCH(QString, locale);
        QFETCH(QString, shownAs);
        QVERIFY(!AppLocalizations::isSupported(locale));
        const QString prefix =
            QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"") + shownAs
            + QStringLiteral("\". This is likely an issue with the localizations generation tool. ");
        // Caught by hand because the test needs the message, not just the fact that something was
        // thrown. Without an exception the QFAIL line is reached.
        try {
            lookupAppLocalizations(locale);
            QFAIL("lookup did not fail");
        } catch (const LocalizationError &e) {
            const QString message = e.message();
            QVERIFY2(message.startsWith(prefix), qPrintable(message));
            // One more sentence, asking for a report.
            const QString rest = message.mid(prefix.size());
            // Accepts any wording as long as it is one sentence: a full stop at the end and no ".
            // " before it. The end is checked first, so an empty rest fails before a character is
            // cut off.
            QVERIFY2(rest.endsWith(u'.') && !rest.chopped(1).contains(QStringLiteral(". ")),
                     qPrintable(rest));
            // what() must carry the same text encoded as UTF-8.
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
    }

    // Only the language part comes back, in lower case and with outdated codes replaced: "MO-md"
    // gives "ro" and "jw_ID" gives "jv". A current code such as "de" just loses its country.
    void canonicalCodes_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("code");
        QTest::newRow("in") << "in"
                            << "id";
        QTest::newRow("iw") << "iw"
                            << "he";
        QTest::newRow("ji") << "ji"
                            << "yi";
        QTest::newRow("jw") << "jw_ID"
                            << "jv";
        QTest::newRow("mo") << "mo"
                            << "ro";
        QTest::newRow("three letters") << "drh"
                                       << "khk";
        QTest::newRow("upper case") << "MO-md"
                                    << "ro";
        QTest::newRow("current code") << "de_CH"
                                      << "de";
    }
    void canonicalCodes()
    {
        QFETCH(QString, locale);
        QFETCH(QString, code);
        QCOMPARE(canonicalLanguageCode(locale), code);
    }

    // Arabic and Persian run from right to left, with or without a country and with either
    // separator. The other nine languages share one loop.
    void direction_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("ar") << "ar" << true;
        QTest::newRow("fa") << "fa" << true;
        for (const char *lang : {"bg", "de", "en", "hu", "pl", "ro", "ru", "tr", "uk"})
            QTest::newRow(lang) << QString::fromLatin1(lang) << false;
        QTest::newRow("ar_EG") << "ar_EG" << true;
        QTest::newRow("fa-IR") << "fa-IR" << true;
    }
    void direction()
    {
        QFETCH(QString, locale);
        QFETCH(bool, rightToLeft);
        QCOMPARE(layoutDirectionFor(locale), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    }
};

QTEST_GUILESS_MAIN(TestLookup)
#include "tst_l10n_lookup.moc"
