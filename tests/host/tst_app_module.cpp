// The program's start: its first frame, drawn before the application library is loaded, then
// the library's entry in the same window.
#include "support/built_paths.h"
#include "app/app_controller_fixture.h"
#include "host/app_module.h"
#include "host/first_frame.h"
#include "host/host_window.h"
#include "ui/root/ovra_app.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

class TestAppModule : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Both rings stand still, so both pictures show the same moment.
        qputenv("VORLIND_REDUCED_MOTION", "1");
    }

    void firstFrameIsTheRootsProgressPage()
    {
        ControllerFixture f;
        OvraApp root(*f.controller, nullptr);
        QCOMPARE(root.home(), OvraApp::Home::progress);
        root.resize(HostWindow::initialSize);
        FirstFramePage first;
        first.resize(HostWindow::initialSize);
        const QImage expected = root.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage actual = first.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(actual.size(), expected.size());
        QVERIFY(actual == expected);
    }

    void libraryStartsAfterTheFirstFrame()
    {
        qApp->setProperty("fixtureRuns", 0);
        HostWindow window;
        startAfterFirstFrame(window, builtPath(Built::appModuleWhole), {"a", "b"});
        // Nothing of the library before the first frame is painted.
        QVERIFY(qobject_cast<FirstFramePage *>(window.childContent()));
        QVERIFY(window.isVisible());
        QCOMPARE(qApp->property("fixtureRuns").toInt(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(window.childContent() ? window.childContent()->objectName() : QString(),
                                  QStringLiteral("fixture-root"), 5000);
        QCOMPARE(qobject_cast<QLabel *>(window.childContent())->text(), QStringLiteral("a b"));
        // Loaded on a thread of its own, but run on the window's.
        QVERIFY(qApp->property("fixtureOnWindowThread").toBool());
        // The library's channel handlers were made for the window.
        QCOMPARE(qApp->property("fixtureSpeechWindow").value<QObject *>(), &window);
        // The fall-back that follows the first frame runs the entry no second time.
        QTest::qWait(1100);
        QCOMPARE(qApp->property("fixtureRuns").toInt(), 1);
    }

    // However long the library takes to load, the window goes on handling its events.
    void windowStaysLiveWhileTheLibraryLoads()
    {
        qApp->setProperty("fixtureRuns", 0);
        HostWindow window;
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        qint64 longestGap = 0;
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            ++ticks;
            longestGap = std::max(longestGap, clock.elapsed() - last);
            last = clock.elapsed();
        });
        tick.start(20);
        startAfterFirstFrame(window, builtPath(Built::appModuleSlowLoad), {});
        QTRY_COMPARE_WITH_TIMEOUT(qApp->property("fixtureRuns").toInt(), 1, 5000);
        QVERIFY2(clock.elapsed() >= 600, "the library's initialisers ran");
        // The timer kept running through the 600 ms of loading, never held up for long.
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        QVERIFY2(longestGap < 400, qPrintable(QString::number(longestGap)));
    }

    void fallbackStartsAWindowNeverPainted()
    {
        qApp->setProperty("fixtureRuns", 0);
        HostWindow window;
        startAfterFirstFrame(window, builtPath(Built::appModuleWhole), {},
                             std::chrono::milliseconds(0));
        // Hidden before any paint: only the fall-back can start it.
        window.hide();
        QTRY_COMPARE_WITH_TIMEOUT(qApp->property("fixtureRuns").toInt(), 1, 5000);
    }

    void libraryThatCannotStart_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing file") << QStringLiteral("/nonexistent/libvorlind-app.so") << "no such file";
        QTest::newRow("relative path") << QStringLiteral("libvorlind-app.so") << "no absolute path";
        QTest::newRow("not a plugin")
            << builtPath(Built::appModuleNotAPlugin) << "is not a Qt plugin";
        QTest::newRow("another module")
            << builtPath(Built::printModule) << "not of org.vorlind.AppModule/1";
        QTest::newRow("no entry") << builtPath(Built::appModuleNoEntry) << "gave no entry";
        QTest::newRow("not a library") << QString() << "";
    }
    void libraryThatCannotStart()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        if (path.isEmpty()) {
            path = folder.filePath(QStringLiteral("libvorlind-app.so"));
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a library\n");
        }
        QString error;
        QVERIFY(!loadAppModule(path, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(!error.isEmpty());

        HostWindow window;
        QSignalSpy failed(&window, &HostWindow::startFailed);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^the application could not be loaded: "));
        startAfterFirstFrame(window, path, {});
        QVERIFY(failed.wait(5000));
        // The window keeps its first frame; the program ends on startFailed.
        QVERIFY(qobject_cast<FirstFramePage *>(window.childContent()));
    }
};

QTEST_MAIN(TestAppModule)
#include "tst_app_module.moc"
