#include "app/app_controller_fixture.h"
#include "l10n/app_localizations.h"
#include "ui/document_kit/document_list.h"
#include "ui/document_kit/document_list_model.h"
#include "ui/document_kit/document_row_delegate.h"
#include "ui/document_kit/document_rows_view.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/theme.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace {

const AppLocalizations &texts(const QString &language)
{
    static std::map<QString, std::unique_ptr<AppLocalizations>> loaded;
    std::unique_ptr<AppLocalizations> &l = loaded[language];
    if (!l)
        l = lookupAppLocalizations(language);
    return *l;
}

OvraDocument document(const QString &id, const QString &title,
                      const QString &category = QStringLiteral("finance"))
{
    OvraDocument d;
    d.id = id;
    d.title = title;
    d.category = category;
    d.status = QStringLiteral("ready");
    // 10:00 UTC: the same day in every zone the tests run in.
    d.createdAt = Instant::fromUtc(QDate(2026, 12, 9), 10);
    return d;
}

QStringList linesOf(const DocumentListModel &model, int row)
{
    return model.data(model.index(row), DocumentListModel::LinesRole).toStringList();
}

} // namespace

class TestDocumentList : public QObject
{
    Q_OBJECT

private slots:
    void rowsNameTheirDocument()
    {
        DocumentListModel model;
        model.setEntries(texts("de"), "de",
                         {{document("a", "Rent"), std::nullopt}, {document("b", "Tax"), std::nullopt}});
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(1), DocumentListModel::IdRole).toString(), QStringLiteral("b"));
        QCOMPARE(model.data(model.index(1), DocumentListModel::IdentifierRole).toString(),
                 QStringLiteral("document-b"));
        QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("Rent"));
        QCOMPARE(model.rowOf("b"), 1);
        QCOMPARE(model.rowOf("missing"), -1);
    }

    void datesInTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("meta");
        QTest::newRow("de") << "de" << QStringLiteral("Finanzen · 9. Dez. 2026");
        QTest::newRow("en") << "en" << QStringLiteral("Money · Dec 9, 2026");
        QTest::newRow("fa digits") << "fa" << QString();
    }

    void datesInTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, meta);
        DocumentListModel model;
        model.setEntries(texts(language), language, {{document("a", "Rent"), std::nullopt}});
        const QString shown = linesOf(model, 0).value(0);
        if (meta.isEmpty()) // Persian writes its own digits, in the Gregorian calendar
            QVERIFY2(shown.contains(QString::fromUtf8("۲۰۲۶")) && shown.contains(QString::fromUtf8("۹")),
                     qPrintable(shown));
        else
            QCOMPARE(shown, meta);
    }

    // Kept texts never outlive a change of the document, a new match or a new language.
    void keptTextsFollowEveryChange()
    {
        DocumentListModel model;
        OvraDocument rent = document("a", "Rent");
        const OvraDocument tax = document("b", "Tax", "authorities");
        model.setEntries(texts("de"), "de", {{rent, std::nullopt}, {tax, std::nullopt}});
        QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("Rent"));
        const QString taxMeta = linesOf(model, 1).value(0);

        // Renamed with a new version.
        rent.title = QStringLiteral("Rent 2027");
        rent.version = 2;
        model.setEntries(texts("de"), "de", {{rent, std::nullopt}, {tax, std::nullopt}});
        QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("Rent 2027"));

        // Failed while the version stayed: the failure line shows all the same.
        rent.status = QStringLiteral("failed");
        model.setEntries(texts("de"), "de", {{tax, std::nullopt}, {rent, std::nullopt}});
        QCOMPARE(linesOf(model, 1).value(3), readFailedText(texts("de"), rent));
        QCOMPARE(linesOf(model, 0).value(0), taxMeta);

        // A search hit of the same document.
        const DocumentSearchMatch hit{SearchMatchSource::text, QStringLiteral("… the rent rises …"), 2};
        model.setEntries(texts("de"), "de", {{tax, hit}});
        QCOMPARE(linesOf(model, 0).value(5), QStringLiteral("… the rent rises …"));
        QVERIFY(!model.uniform());
        model.setEntries(texts("de"), "de", {{tax, std::nullopt}});
        QCOMPARE(linesOf(model, 0).value(5), QString());
        QVERIFY(model.uniform());

        // Another language.
        model.setEntries(texts("en"), "en", {{tax, std::nullopt}});
        QVERIFY2(linesOf(model, 0).value(0).endsWith(QStringLiteral("Dec 9, 2026")),
                 qPrintable(linesOf(model, 0).value(0)));
        QCOMPARE(model.data(model.index(0), Qt::AccessibleTextRole)
                     .toString()
                     .section(QStringLiteral(", "), 0, 0),
                 QStringLiteral("Tax"));
    }

    void unchangedEntriesKeepTheModel()
    {
        DocumentListModel model;
        const QList<DocumentListEntry> entries{{document("a", "Rent"), std::nullopt}};
        model.setEntries(texts("de"), "de", entries);
        int resets = 0;
        connect(&model, &QAbstractItemModel::modelReset, this, [&resets] { ++resets; });
        model.setEntries(texts("de"), "de", entries);
        QCOMPARE(resets, 0);
        model.setEntries(texts("ar"), "ar", entries);
        QCOMPARE(resets, 1);
    }

    // Over the library the rows are its documents as they are now, each with its own texts,
    // through every change of its rows: a changed document changes its row alone, a deleted one
    // takes its row out and the rows after it move up with their texts, a filter takes rows out
    // and brings them back in their places, hits come and go, a new language changes every row;
    // only a new first page resets, and a document that changed on the server shows its change.
    void rowsAreTheLibrarysDocumentsThroughEachChange()
    {
        ControllerFixture f;
        const OvraUser user = f.startSignedIn();
        for (int i = 1; i <= 4; ++i)
            f.backend->addDocument(user.id,
                                   makeDocument(QStringLiteral("d%1").arg(i),
                                                QStringLiteral("Letter %1").arg(i), QStringLiteral("other"),
                                                Instant::fromUtc(QDate(2026, 11, i))));
        stand_in::await(f.controller->reload());
        DocumentLibrary &library = f.controller->library();
        DocumentListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setLibrary(library);
        model.setTexts(texts("en"), "en");
        // Each row's document and title as the model shows them (reading them makes and keeps
        // the texts), and the library's documents that a listing accepts.
        const auto shown = [&model] {
            QStringList rows;
            for (int row = 0; row < model.rowCount(); ++row)
                rows << model.data(model.index(row), DocumentListModel::IdRole).toString() + u' '
                            + model.data(model.index(row), Qt::DisplayRole).toString();
            return rows;
        };
        const auto listed = [&library](const std::function<bool(const OvraDocument &)> &accepts) {
            QStringList rows;
            for (const OvraDocument &d : library.documents())
                if (accepts(d))
                    rows << d.id + u' ' + d.title;
            return rows;
        };
        const auto all = [](const OvraDocument &) { return true; };
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(shown(), listed(all));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

        stand_in::await(
            f.controller->update(library.documents().at(1), {.title = QStringLiteral("Renamed")}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(changed.at(0).at(1).value<QModelIndex>().row(), 1);
        QCOMPARE(shown(), listed(all));
        QVERIFY(shown().contains(library.documents().at(1).id + QStringLiteral(" Renamed")));

        stand_in::await(f.controller->deleteDocument(library.documents().at(0)));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(shown(), listed(all));

        // A listing that leaves drafts out: a document renamed into one leaves its row, renamed
        // back it comes in at its place again, the rows around it keeping their texts.
        const auto noDrafts = [](const OvraDocument &d) { return !d.title.startsWith(u"Draft"); };
        model.setListing({noDrafts, {}});
        QCOMPARE(shown(), listed(noDrafts));
        const QString middle = library.documents().at(1).id;
        stand_in::await(f.controller->update(library.documents().at(1), {.title = QStringLiteral("Draft")}));
        QCOMPARE(removed.count(), 2);
        QCOMPARE(removed.at(1).at(1).toInt(), 1);
        QCOMPARE(shown(), listed(noDrafts));
        stand_in::await(
            f.controller->update(library.documents().at(1), {.title = QStringLiteral("Letter again")}));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 1);
        QCOMPARE(shown(), listed(noDrafts));
        model.setListing({});
        QCOMPARE(shown(), listed(all));
        QVERIFY(model.uniform());

        const DocumentSearchMatch hit{SearchMatchSource::text, QStringLiteral("… the rent rises …"), 1};
        model.setListing({{}, [middle, hit](const OvraDocument &d) {
                              return d.id == middle ? std::optional(hit) : std::nullopt;
                          }});
        QCOMPARE(linesOf(model, 1).value(5), hit.excerpt);
        QCOMPARE(linesOf(model, 0).value(5), QString());
        QCOMPARE(model.matchAt(1), std::optional(hit));
        QVERIFY(!model.uniform());
        model.setListing({});
        QCOMPARE(linesOf(model, 1).value(5), QString());
        QVERIFY(model.uniform());

        changed.clear();
        model.setTexts(texts("de"), "de");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(linesOf(model, 2).value(0).section(QStringLiteral(" · "), 0, 0),
                 categoryLabel(texts("de"), QStringLiteral("other")));
        QCOMPARE(resets.count(), 0);

        const OvraDocument failed = library.documents().at(2);
        f.backend->failDocument(failed.id);
        stand_in::await(f.controller->reload());
        QCOMPARE(resets.count(), 1);
        QCOMPARE(shown(), listed(all));
        QCOMPARE(model.rowOf(failed.id), 2);
        QCOMPARE(linesOf(model, 2).value(3), readFailedText(texts("de"), library.documents().at(2)));
        QCOMPARE(linesOf(model, 0).value(3), QString());
    }

    // Right to left the rows make room for Arabic script, so its marks below the line stay whole.
    void arabicLinesHaveRoom()
    {
        QVERIFY(DocumentRowDelegate::baseHeight(Qt::RightToLeft)
                >= DocumentRowDelegate::baseHeight(Qt::LeftToRight));
        DocumentRowsView view;
        view.setLayoutDirection(Qt::RightToLeft);
        view.setEntries(texts("ar"), "ar",
                        {{document("a", "Rent"), std::nullopt}, {document("b", "Tax"), std::nullopt}});
        QCOMPARE(view.height(), 2 * DocumentRowDelegate::baseHeight(Qt::RightToLeft));
        view.setLayoutDirection(Qt::LeftToRight);
        QCOMPARE(view.height(), 2 * DocumentRowDelegate::baseHeight(Qt::LeftToRight));
    }

    // A Latin title in an Arabic list keeps its own direction: the dots it ends with stand at its
    // end (the right), not before its first word.
    void latinTitlesKeepTheirDirectionInArabic()
    {
        DocumentRowsView view;
        view.setLayoutDirection(Qt::RightToLeft);
        view.resize(480, 200);
        view.setEntries(texts("ar"), "ar", {{document("a", "Rent..."), std::nullopt}});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QImage image(view.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        view.render(&image);
        // The title's line: the upper part of the row, right of the chevron and left of the box.
        const int top = 8, bottom = 36;
        int rightmost = -1;
        for (int x = image.width() - 80; x >= 40 && rightmost < 0; --x)
            for (int y = top; y < bottom; ++y)
                if (qGray(image.pixel(x, y)) < 120) {
                    rightmost = x;
                    break;
                }
        QVERIFY(rightmost > 0);
        // The last few inked columns hold only the dots: low marks near the baseline, no stroke of
        // a letter's full height.
        int highest = bottom;
        for (int x = rightmost - 3; x <= rightmost; ++x)
            for (int y = top; y < bottom; ++y)
                if (qGray(image.pixel(x, y)) < 120)
                    highest = std::min(highest, y);
        int letterTop = bottom;
        for (int x = 40; x < rightmost; ++x)
            for (int y = top; y < bottom; ++y)
                if (qGray(image.pixel(x, y)) < 120)
                    letterTop = std::min(letterTop, y);
        QVERIFY2(highest > letterTop + 5,
                 qPrintable(QStringLiteral("end ink from %1, letters from %2").arg(highest).arg(letterTop)));
    }

    // A title too wide for its row stops before the chevron's room, in either direction, on the
    // first paint and on every later one; a title that fits is drawn whole.
    void longTitlesStayInTheirRow_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << "de" << Qt::LeftToRight;
        QTest::newRow("right to left") << "ar" << Qt::RightToLeft;
    }
    void longTitlesStayInTheirRow()
    {
        QFETCH(QString, language);
        QFETCH(Qt::LayoutDirection, direction);
        const auto rendered = [](DocumentRowsView &view) {
            QImage image(view.size(), QImage::Format_RGB32);
            image.fill(Qt::white);
            view.render(&image);
            return image;
        };
        // Columns of the title's band (the upper part of the first row, above the chevron) that
        // hold ink.
        const auto inked = [](const QImage &image) {
            QList<int> columns;
            for (int x = 0; x < image.width(); ++x)
                for (int y = 8; y < 26; ++y)
                    if (qGray(image.pixel(x, y)) < 160) {
                        columns << x;
                        break;
                    }
            return columns;
        };
        DocumentRowsView view;
        view.setLayoutDirection(direction);
        view.setFocusPolicy(Qt::NoFocus); // no focus ring beside the text
        view.resize(360, 200);
        const QString longTitle = QStringLiteral("Nebenkostenabrechnung ").repeated(6).trimmed();
        view.setEntries(texts(language), language,
                        {{document("a", longTitle), std::nullopt}, {document("b", "Rent"), std::nullopt}});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage first = rendered(view);
        const QList<int> columns = inked(first);
        QVERIFY(!columns.isEmpty());
        // The text lies between the box's side (16 + 40 + 16) and the chevron's 40 px.
        const int start = 16 + DocumentRowDelegate::boxWidth + 16;
        const int left = direction == Qt::LeftToRight ? start : 40;
        const int right = view.width() - (direction == Qt::LeftToRight ? 40 : start);
        for (const int x : columns) {
            const bool box = direction == Qt::LeftToRight ? x < start : x >= view.width() - start;
            QVERIFY2(box || (x >= left && x < right), qPrintable(QString::number(x)));
        }
        // The cut text, its ellipsis last, reaches nearly to the line's far end.
        int inkStart = right, inkEnd = left;
        for (const int x : columns) {
            if (x >= left && x < right) {
                inkStart = std::min(inkStart, x);
                inkEnd = std::max(inkEnd, x);
            }
        }
        QVERIFY2(direction == Qt::LeftToRight ? inkEnd >= right - 24 : inkStart < left + 24,
                 qPrintable(QStringLiteral("%1-%2 of %3-%4").arg(inkStart).arg(inkEnd).arg(left).arg(right)));
        QCOMPARE(rendered(view), first);
        QVERIFY(view.listModel()->lineText(1, DocumentListModel::TitleLine) == QStringLiteral("Rent"));
    }

    // Rows shown long ago give their texts up and make them again when shown again; a reload
    // that moves every row keeps each row's texts with its document.
    void textsFollowTheirRowsPastTheKeptRows()
    {
        DocumentListModel model;
        const int count = DocumentListModel::keptRows + 50;
        QList<DocumentListEntry> entries;
        for (int i = 0; i < count; ++i)
            entries.append(
                {document(QStringLiteral("d%1").arg(i), QStringLiteral("Letter %1").arg(i)), std::nullopt});
        model.setEntries(texts("en"), "en", entries);
        const auto titleAt = [&model](int row) {
            return model.data(model.index(row), Qt::DisplayRole).toString();
        };
        for (int i = 0; i < count; ++i)
            QCOMPARE(titleAt(i), QStringLiteral("Letter %1").arg(i));
        QCOMPARE(titleAt(0), QStringLiteral("Letter 0"));
        QCOMPARE(linesOf(model, 0).value(0), linesOf(model, count - 1).value(0));
        std::reverse(entries.begin(), entries.end());
        model.setEntries(texts("en"), "en", entries);
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < count; ++i)
                QCOMPARE(titleAt(i), QStringLiteral("Letter %1").arg(count - 1 - i));
        }
        entries[0].document.title = QStringLiteral("Renamed");
        entries[0].document.version = 2;
        model.setEntries(texts("en"), "en", entries);
        QCOMPARE(titleAt(0), QStringLiteral("Renamed"));
        QCOMPARE(titleAt(count - 1), QStringLiteral("Letter 0"));
    }

    // A search hit's row is as tall as its excerpt: a short one takes one line and leaves no empty
    // lines under it; a long one stops after three lines with an ellipsis; a narrower list wraps
    // into more lines and its rows grow.
    void excerptRowsFitTheirText()
    {
        const QString shortText = QStringLiteral("Beitrag ab Januar");
        const QString longText =
            QStringLiteral("Bitte zahlen Sie den Betrag von 80,00 EUR bis zum 07.01.2027 auf "
                           "unser Konto. ")
                .repeated(6);
        QCOMPARE(DocumentRowDelegate::excerptLines(shortText, 400), QStringList{shortText});
        const QStringList cut = DocumentRowDelegate::excerptLines(longText, 400);
        QCOMPARE(cut.size(), 3);
        QVERIFY2(cut.last().endsWith(QChar(0x2026)), qPrintable(cut.last()));
        QVERIFY(!cut.first().endsWith(QChar(0x2026)));
        QVERIFY(DocumentRowDelegate::excerptLines(QString(), 400).isEmpty());

        const auto hit = [](const QString &excerpt) {
            return DocumentSearchMatch{SearchMatchSource::text, excerpt, std::nullopt};
        };
        DocumentRowsView view;
        view.resize(600, 10);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setEntries(texts("de"), "de", {{document("a", "Rent"), hit(shortText)}});
        const int oneLine = view.height();
        QVERIFY(oneLine > DocumentRowDelegate::baseHeight(Qt::LeftToRight));
        view.setEntries(texts("de"), "de", {{document("a", "Rent"), hit(longText)}});
        const int threeLines = view.height();
        QVERIFY(threeLines > oneLine);
        const QString middle = longText.left(120);
        view.setEntries(texts("de"), "de", {{document("a", "Rent"), hit(middle)}});
        const int wide = view.height();
        view.resize(240, view.height());
        QTRY_VERIFY(view.height() > wide);
        QVERIFY(view.height() <= threeLines);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ovraTheme().apply(app);
    TestDocumentList test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_document_list.moc"
