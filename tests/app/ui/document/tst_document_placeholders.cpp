// The document screen's placeholders and status texts: what assistive technology is told, and
// the page skeleton and sample sheet scrolling in a small window.
#include "l10n/app_localizations.h"
#include "services/backend/api_failure.h"
#include "support/announcements.h"
#include "support/double_click.h"
#include "ui/document/document_gone_view.h"
#include "ui/document/edit_document_sheet.h"
#include "ui/document/page_skeleton.h"
#include "ui/document/sample_sheet.h"
#include "ui/kit/live_region.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest/QTest>

namespace {

// A window in the language, holding what the test puts into it.
struct Window
{
    QWidget window;
    QVBoxLayout *layout = nullptr;

    Window(const QString &language, QSize size)
    {
        PlatformPrefs::install(std::make_shared<FixedPlatformPrefs>(true));
        LocalizationScope::install(&window, language);
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(size);
    }
    void show()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }
    const AppLocalizations &texts() const { return AppLocalizations::of(&window); }
};

} // namespace

class TestDocumentPlaceholders : public QObject
{
    Q_OBJECT

private slots:
    // A live region is told when it appears and when its text changes, not again for the same
    // text, and again when it comes back.
    void liveRegionsAreTold()
    {
        Window w(QStringLiteral("de"), QSize(400, 300));
        Alerts alerts;
        auto *label = new QLabel(QStringLiteral("Wird verarbeitet"));
        label->setObjectName(QStringLiteral("status"));
        kit::makeLiveRegion(label);
        w.layout->addWidget(label);
        w.show();
        QTRY_COMPARE(alerts.told(), QStringList{QStringLiteral("status")});
        label->setText(QStringLiteral("Fehlgeschlagen"));
        QTRY_COMPARE(alerts.told().size(), 2);
        label->update();
        QTest::qWait(30);
        QCOMPARE(alerts.told().size(), 2);
        label->hide();
        label->show();
        QTRY_COMPARE(alerts.told().size(), 3);
    }

    // "This document no longer exists." and the edit sheet's save failure are told.
    void goneAndSaveFailureAreTold()
    {
        Window w(QStringLiteral("de"), QSize(600, 500));
        Alerts alerts;
        auto *gone = new DocumentGoneView(QStringLiteral("Miete"), false, &w.window);
        w.layout->addWidget(gone);
        w.show();
        QTRY_VERIFY(alerts.told().contains(QStringLiteral("document-gone-text")));
        QCOMPARE(gone->findChild<QLabel *>(QStringLiteral("document-gone-text"))->text(),
                 w.texts().documentNotFound());
        delete gone;

        auto *sheet = new EditDocumentSheet(
            QStringLiteral("Miete"), QStringLiteral("housing"),
            [](QString, QString) -> QCoro::Task<void> {
                throw ApiFailure(QStringLiteral("version_conflict"), 409);
                co_return;
            },
            &w.window);
        w.layout->addWidget(sheet);
        sheet->show();
        QTest::mouseClick(sheet->findChild<QPushButton *>(QStringLiteral("document-file")), Qt::LeftButton);
        QTRY_VERIFY(alerts.told().contains(QStringLiteral("document-edit-error")));
        QVERIFY(sheet->findChild<QLabel *>(QStringLiteral("document-edit-error"))->isVisible());
    }

    // In a low window the skeleton's page and a long sample text scroll instead of being cut.
    void skeletonAndSampleScroll()
    {
        Window w(QStringLiteral("de"), QSize(400, 300));
        auto *skeleton = new PageSkeleton(&w.window);
        w.layout->addWidget(skeleton);
        w.show();
        QScrollBar *bar = skeleton->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QVERIFY(skeleton->page()->height() > skeleton->height());
        // Scrolled to its end, the page's bottom is in view.
        bar->setValue(bar->maximum());
        const QPoint bottom = skeleton->page()->mapTo(skeleton, QPoint(0, skeleton->page()->height()));
        QVERIFY2(bottom.y() <= skeleton->height(), qPrintable(QString::number(bottom.y())));
        int skeletonTaps = 0;
        connect(skeleton, &PageSkeleton::tapped, [&skeletonTaps] { ++skeletonTaps; });
        QTest::mouseClick(skeleton->page(), Qt::LeftButton, {}, QPoint(8, 8));
        QCOMPARE(skeletonTaps, 1);
        // The second click of the double click that opened the screen from a row.
        secondClick(skeleton->page(), QPoint(8, 8));
        QCOMPARE(skeletonTaps, 1);
        QTest::mouseClick(skeleton->page(), Qt::LeftButton, {}, QPoint(8, 8));
        QCOMPARE(skeletonTaps, 2);
        delete skeleton;

        QString text;
        for (int i = 0; i < 80; ++i)
            text += QStringLiteral("Zeile %1 des Beispielbriefs.\n").arg(i);
        int taps = 0;
        auto *sample = new SampleSheet(QStringLiteral("Beispiel"), text, &w.window);
        connect(sample, &SampleSheet::tapped, [&taps] { ++taps; });
        w.layout->addWidget(sample);
        sample->show();
        QScrollBar *sampleBar = sample->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(sampleBar->maximum() > 0);
        QVERIFY(sample->card()->width() <= sample->scrollArea()->viewport()->width());
        // One tap, one toggle; the second click of a double click none.
        QTest::mouseClick(sample->scrollArea()->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(taps, 1);
        secondClick(sample->scrollArea()->viewport(), QPoint(2, 2));
        QCOMPARE(taps, 1);
        QTest::mouseClick(sample->scrollArea()->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(taps, 2);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ovraTheme().apply(app);
    TestDocumentPlaceholders test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_document_placeholders.moc"
