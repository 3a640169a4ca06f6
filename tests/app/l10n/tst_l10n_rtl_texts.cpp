#include "l10n/app_localizations.h"
#include "support/test_data.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <functional>

using RtlText = std::function<QString(const AppLocalizations &)>;
Q_DECLARE_METATYPE(RtlText)

namespace {

struct CatalogueText
{
    QString key;
    QString text;
};

// Every piece of text of one language's catalogue file: fixed texts, messages, and the text
// before, after and in each form of a plural message.
QList<CatalogueText> catalogueTexts(const QString &lang)
{
    // The catalogue sits beside the sources, two levels above the fixtures folder.
    QFile file(QDir::cleanPath(testDataPath(QStringLiteral("../../app/l10n/catalog/%1.json").arg(lang))));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonObject all = QJsonDocument::fromJson(file.readAll()).object();
    QList<CatalogueText> out;
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it->isString()) {
            out.append({it.key(), it->toString()});
            continue;
        }
        const QJsonObject plural = it->toObject();
        for (const char *part : {"before", "after"}) {
            if (plural.contains(QLatin1String(part)))
                out.append(
                    {it.key() + u'.' + QLatin1String(part), plural.value(QLatin1String(part)).toString()});
        }
        const QJsonObject forms = plural.value(QLatin1String("forms")).toObject();
        for (auto f = forms.begin(); f != forms.end(); ++f)
            out.append({it.key() + u'.' + f.key(), f->toString()});
    }
    return out;
}

bool isDirectionMark(char16_t c)
{
    return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isAsciiAlnum(QChar c)
{
    return c.unicode() < 0x80 && c.isLetterOrNumber();
}

// The nearest character on one side of position i that is not a space, or a null QChar.
QChar neighbour(const QString &s, qsizetype i, int step)
{
    for (qsizetype j = i + step; j >= 0 && j < s.size(); j += step) {
        if (!s.at(j).isSpace())
            return s.at(j);
    }
    return {};
}

} // namespace

// The Arabic and Persian texts: the given rows, the number styles and parameter order of each
// message, and the right-to-left punctuation in every text of the two catalogues.
class TestRtlTexts : public QObject
{
    Q_OBJECT
private slots:
    void exactTexts_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<RtlText>("text");
        QTest::addColumn<QString>("expected");

        const auto tile = [](int n) {
            return RtlText(
                [=](const AppLocalizations &l) { return l.areaTileSemantics(QStringLiteral("الكل"), n); });
        };
        const QString all = QStringLiteral("الكل، ");
        QTest::newRow("ar tile 0 zero") << "ar" << tile(0) << all + QStringLiteral("لا توجد مستندات");
        QTest::newRow("ar tile 1 one") << "ar" << tile(1) << all + QStringLiteral("مستند واحد");
        QTest::newRow("ar tile 2 two") << "ar" << tile(2) << all + QStringLiteral("مستندان");
        QTest::newRow("ar tile 3 few") << "ar" << tile(3) << all + QStringLiteral("3 مستندات");
        QTest::newRow("ar tile 11 many") << "ar" << tile(11) << all + QStringLiteral("11 مستندًا");
        QTest::newRow("ar tile 100 other") << "ar" << tile(100) << all + QStringLiteral("100 مستند");

        const auto dueIn = [](int n) {
            return RtlText([=](const AppLocalizations &l) { return l.deadlineDueIn(n); });
        };
        QTest::newRow("ar due 0") << "ar" << dueIn(0) << QStringLiteral("اليوم");
        QTest::newRow("ar due 2") << "ar" << dueIn(2) << QStringLiteral("بعد يومين");
        QTest::newRow("ar due 3") << "ar" << dueIn(3) << QStringLiteral("بعد 3 أيام");
        QTest::newRow("ar due 11") << "ar" << dueIn(11) << QStringLiteral("بعد 11 يومًا");
        QTest::newRow("ar due 100") << "ar" << dueIn(100) << QStringLiteral("بعد 100 يوم");
        // Persian: the number before the words, in Persian digits.
        QTest::newRow("fa due 0") << "fa" << dueIn(0) << QStringLiteral("امروز");
        QTest::newRow("fa due 1") << "fa" << dueIn(1) << QStringLiteral("فردا");
        QTest::newRow("fa due 12") << "fa" << dueIn(12) << QStringLiteral("۱۲ روز دیگر");

        const auto more = [](int n) {
            return RtlText([=](const AppLocalizations &l) { return l.readingMore(n); });
        };
        QTest::newRow("ar more 1") << "ar" << more(1) << QStringLiteral("ومستند واحد آخر");
        QTest::newRow("ar more 2") << "ar" << more(2) << QStringLiteral("ومستندان آخران");
        QTest::newRow("ar more 3 joined") << "ar" << more(3) << QStringLiteral("و3 مستندات أخرى");
        QTest::newRow("fa more 1 own digit") << "fa" << more(1) << QStringLiteral("و ۱ سند دیگر");
        QTest::newRow("fa more 2") << "fa" << more(2) << QStringLiteral("و ۲ سند دیگر");

        QTest::newRow("ar filed under") << "ar" << RtlText([](const AppLocalizations &l) {
            return l.filedUnder(QStringLiteral("الصحة"));
        }) << QStringLiteral("تمت الأرشفة ضمن: الصحة");
        QTest::newRow("ar page label")
            << "ar" << RtlText([](const AppLocalizations &l) { return l.originalPageLabel(3, 12); })
            << QStringLiteral("الصفحة 3 من 12");
        QTest::newRow("fa page indicator")
            << "fa" << RtlText([](const AppLocalizations &l) { return l.readerPageIndicator(3, 1234); })
            << QStringLiteral("۳ از ۱٬۲۳۴");
        // Every number a message shows is in the language's digits, like the dates and sizes
        // on the same screen.
        QTest::newRow("fa step counter")
            << "fa" << RtlText([](const AppLocalizations &l) { return l.authStepCounter(2, 3); })
            << QStringLiteral("مرحلهٔ ۲ از ۳");
        QTest::newRow("fa import report")
            << "fa" << RtlText([](const AppLocalizations &l) { return l.importReportTitle(1, 3); })
            << QStringLiteral("افزوده‌شده: ۱ از ۳");
        QTest::newRow("fa pages unread")
            << "fa" << RtlText([](const AppLocalizations &l) { return l.pagesUnreadShort(2); })
            << QStringLiteral("۲ صفحه ناخوانده");
        QTest::newRow("fa export progress")
            << "fa" << RtlText([](const AppLocalizations &l) { return l.exportProgress(1, 12); })
            << QStringLiteral("خروجی در حال انجام است: ۱ از ۱۲ بخش ذخیره شد.");
        // Persian moves the parameter into the middle of the sentence.
        QTest::newRow("fa receipt days")
            << "fa" << RtlText([](const AppLocalizations &l) { return l.receiptDays(QStringLiteral("۱۴")); })
            << QStringLiteral("مهلت: ۱۴ روز");
        QTest::newRow("fa reminder active") << "fa" << RtlText([](const AppLocalizations &l) {
            return l.reminderActive(QStringLiteral("X"));
        }) << QStringLiteral("یادآوری برای X تنظیم شد.");
        QTest::newRow("fa too many pages")
            << "fa" << RtlText([](const AppLocalizations &l) { return l.tooManyPages(15); })
            << QStringLiteral("تعداد صفحه\u200cها بیش از حد است. هر سند حداکثر ۱۵ صفحه می\u200cتواند "
                              "داشته باشد. آن را به چند سند تقسیم کنید.");
    }
    void exactTexts()
    {
        QFETCH(QString, lang);
        QFETCH(RtlText, text);
        QFETCH(QString, expected);
        QCOMPARE(text(*lookupAppLocalizations(lang)), expected);
    }

    // scanPagesCut writes both numbers in the language's digits; Persian puts the pages kept first; Arabic has no
    // many form here, so 11 takes the other form.
    void scanPagesCut_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("dropped");
        QTest::addColumn<QString>("expected");
        const QString arBefore = QStringLiteral("تم التقاط أول 15 صفحة. ");
        const QString arAfter = QStringLiteral(" في هذا المستند. يُرجى التقاط الباقي كمستند منفصل.");
        QTest::newRow("ar 1") << "ar" << 1 << arBefore + QStringLiteral("لا تتسع صفحة أخرى واحدة") + arAfter;
        QTest::newRow("ar 2") << "ar" << 2 << arBefore + QStringLiteral("لا تتسع صفحتان أخريان") + arAfter;
        QTest::newRow("ar 3") << "ar" << 3 << arBefore + QStringLiteral("لا تتسع 3 صفحات أخرى") + arAfter;
        QTest::newRow("ar 11") << "ar" << 11 << arBefore + QStringLiteral("لا تتسع 11 صفحة أخرى") + arAfter;
        const QString faBefore = QStringLiteral("۱۵ صفحهٔ اول ثبت شد. ");
        const QString faAfter =
            QStringLiteral(" در این سند جا نمی\u200cشود. بقیه را به\u200cصورت سندی جداگانه ثبت کنید.");
        QTest::newRow("fa 1") << "fa" << 1 << faBefore + QStringLiteral("یک صفحهٔ دیگر") + faAfter;
        QTest::newRow("fa 3") << "fa" << 3 << faBefore + QStringLiteral("۳ صفحهٔ دیگر") + faAfter;
    }
    void scanPagesCut()
    {
        QFETCH(QString, lang);
        QFETCH(int, dropped);
        QFETCH(QString, expected);
        QCOMPARE(lookupAppLocalizations(lang)->scanPagesCut(15, dropped), expected);
    }

    // Every text of the two catalogues: no direction marks, the Arabic comma, semicolon and
    // question mark in running text (ASCII ones only inside Latin-script tokens such as
    // "Anthropic Ireland, Limited"), guillemets rather than English quotes, and the digits of
    // the language where a text writes a number itself.
    // Callers put isolates around user texts; the catalogue itself carries no direction marks,
    // in any language.
    void noDirectionMarks_data()
    {
        QTest::addColumn<QString>("lang");
        for (const QString &lang : AppLocalizations::supportedLocales())
            QTest::newRow(qPrintable(lang)) << lang;
    }
    void noDirectionMarks()
    {
        QFETCH(QString, lang);
        const QList<CatalogueText> texts = catalogueTexts(lang);
        QVERIFY(texts.size() > 411);
        QStringList faults;
        for (const CatalogueText &t : texts) {
            for (const QChar c : t.text) {
                if (isDirectionMark(c.unicode()))
                    faults << t.key + QStringLiteral(": U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    void rightToLeftRules_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::newRow("ar") << "ar";
        QTest::newRow("fa") << "fa";
    }
    void rightToLeftRules()
    {
        QFETCH(QString, lang);
        const QList<CatalogueText> texts = catalogueTexts(lang);
        QVERIFY(texts.size() > 411);
        static const QRegularExpression placeholder(QStringLiteral("\\{\\d+\\}"));
        QStringList faults;
        for (const CatalogueText &t : texts) {
            const QString &s = t.text;
            for (qsizetype i = 0; i < s.size(); ++i) {
                const QChar c = s.at(i);
                if (isDirectionMark(c.unicode()))
                    faults << t.key
                                  + QStringLiteral(": direction mark U+%1")
                                        .arg(c.unicode(), 4, 16, QLatin1Char('0'));
                if ((c == u',' || c == u';' || c == u'?')
                    && !(isAsciiAlnum(neighbour(s, i, -1)) && isAsciiAlnum(neighbour(s, i, 1))))
                    faults << t.key + QStringLiteral(": ASCII '%1' in right-to-left text").arg(c);
                if (c == u'"' || c == u'\u201c' || c == u'\u201d' || c == u'\u2018' || c == u'\u2019')
                    faults << t.key
                                  + QStringLiteral(": quotation mark U+%1")
                                        .arg(c.unicode(), 4, 16, QLatin1Char('0'));
            }
            QString withoutParams = s;
            withoutParams.remove(placeholder);
            for (const QChar c : std::as_const(withoutParams)) {
                if (lang == u"fa" && c.unicode() >= u'0' && c.unicode() <= u'9')
                    faults << t.key + QStringLiteral(": ASCII digit in a Persian text");
                if (lang == u"ar" && c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9)
                    faults << t.key + QStringLiteral(": Persian digit in an Arabic text");
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // The long AI text is laid out by its nine sentences and quotes the language's own agree
    // label; the verification notice quotes the language's own forgotten-password label.
    void consentTextsKeepTheirShape_data() { rightToLeftRules_data(); }
    void consentTextsKeepTheirShape()
    {
        QFETCH(QString, lang);
        const auto l = lookupAppLocalizations(lang);
        static const QRegularExpression sentenceEnd(QStringLiteral("[.!?]\\s+"));
        QCOMPARE(l->aiConsentBody().split(sentenceEnd).size(), 9);
        QVERIFY(l->aiConsentBody().contains(u'«' + l->aiConsentTurnOn() + u'»'));
        QVERIFY(l->aiConsentBody().contains(u"Anthropic Ireland, Limited"));
        QVERIFY(l->authEmailVerificationRequired().contains(u'«' + l->authForgotPassword() + u'»'));
    }
};

QTEST_GUILESS_MAIN(TestRtlTexts)
#include "tst_l10n_rtl_texts.moc"
