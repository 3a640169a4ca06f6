#include "support/animation_time.h"
#include "ui/kit/grow_fade.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest/QTest>

// When a grow-and-fade says it finished: once per run that reached its end, with where it ended.
class TestKitGrowFade : public QObject
{
    Q_OBJECT

private slots:
    void finishedOncePerRunThatEnds()
    {
        AnimationTime time;
        QWidget page;
        auto *fade = new kit::GrowFade(new QLabel(QStringLiteral("Inhalt")), &page);
        page.resize(300, 200);
        page.show();
        QSignalSpy finished(fade, &kit::GrowFade::finished);

        // Already there, or for 0 ms: at once, before run returns.
        fade->run(true, 200, QEasingCurve::OutCubic);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.takeFirst().at(0).toBool(), true);
        fade->run(false, 0, QEasingCurve::InCubic);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.takeFirst().at(0).toBool(), false);

        // A run replaced half-way does not finish; the one that replaced it does.
        fade->run(true, 200, QEasingCurve::OutCubic);
        time.advance(100);
        QVERIFY(fade->running());
        fade->run(false, 200, QEasingCurve::InCubic);
        time.advance(300);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.takeFirst().at(0).toBool(), false);
        QCOMPARE(fade->value(), 0.0);

        // Jumping stops a run without finishing it.
        fade->run(true, 200, QEasingCurve::OutCubic);
        time.advance(50);
        fade->setValue(1.0);
        time.advance(300);
        QCOMPARE(finished.count(), 0);
    }
};

QTEST_MAIN(TestKitGrowFade)
#include "tst_kit_grow_fade.moc"
