/*
 * Checks the label of a deadline kind and the message for a deadline that is gone. One table
 * compares both texts word for word in English and German, and a second test goes through the
 * supported locales and looks for kinds that share a label. Both get their texts from a
 * localization object looked up by locale name, which the test owns while it asks.
 */
#include "l10n/app_localizations.h"
#include "services/deadlines/deadline_kind_label.h"

#include <QtTest/QTest>

// Lets the enum travel through the QVariant-based table columns, so it has to stand before the
// first addColumn and QFETCH that use it.
Q_DECLARE_METATYPE(DeadlineKind)

// Each kind has its own label; only appointments are "gone" as appointments.
class TestDeadlineKindLabel : public QObject
{
    Q_OBJECT

private slots:
    void labels_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<DeadlineKind>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("gone");

        // Shared by the English rows except the appointment, which has a sentence of its own.
        const QString deadlineGoneEn = QStringLiteral("This deadline no longer exists.");
        QTest::newRow("en payment") << u"en"_qs << DeadlineKind::payment << u"Pay"_qs << deadlineGoneEn;
        QTest::newRow("en objection")
            << u"en"_qs << DeadlineKind::objection << u"Deadline to object"_qs << deadlineGoneEn;
        QTest::newRow("en documents")
            << u"en"_qs << DeadlineKind::submitDocuments << u"Send documents"_qs << deadlineGoneEn;
        QTest::newRow("en appointment") << u"en"_qs << DeadlineKind::appointment << u"Appointment"_qs
                                        << u"This appointment no longer exists."_qs;
        QTest::newRow("en reply") << u"en"_qs << DeadlineKind::reply << u"Reply"_qs << deadlineGoneEn;
        QTest::newRow("en other") << u"en"_qs << DeadlineKind::other << u"Deadline"_qs << deadlineGoneEn;
        // Two German rows are enough for the gone text, one for each wording: "Frist" and
        // "Termin".
        QTest::newRow("de payment") << u"de"_qs << DeadlineKind::payment << u"Zahlen"_qs
                                    << u"Diese Frist gibt es nicht mehr."_qs;
        QTest::newRow("de appointment") << u"de"_qs << DeadlineKind::appointment << u"Termin"_qs
                                        << u"Diesen Termin gibt es nicht mehr."_qs;
    }

    void labels()
    {
        QFETCH(QString, locale);
        QFETCH(DeadlineKind, kind);
        QFETCH(QString, label);
        QFETCH(QString, gone);
        const std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(locale);
        QCOMPARE(deadlineKindLabel(*l10n, kind), label);
        QCOMPARE(deadlineGoneText(*l10n, kind), gone);
    }

    void everyKindHasItsOwnLabel()
    {
        for (const QString &locale : AppLocalizations::supportedLocales()) {
            const std::unique_ptr<AppLocalizations> l10n = lookupAppLocalizations(locale);
            // A set keeps equal labels once, so two kinds with the same word leave it one short of
            // the list of kinds. The failure message then names the locale.
            QSet<QString> labels;
            for (DeadlineKind kind : allDeadlineKinds)
                labels.insert(deadlineKindLabel(*l10n, kind));
            QVERIFY2(labels.size() == int(allDeadlineKinds.size()), qPrintable(locale));
        }
    }
};

QTEST_GUILESS_MAIN(TestDeadlineKindLabel)
#include "tst_deadline_kind_label.moc"
