/*
 * Follows a HostWindow from its opening to its close: its geometry, the moment it is shown, and
 * the order in which channel handlers and root view come and go. An entry coroutine passed to
 * start() receives the arguments and a callback; the window stays hidden until the entry hands a
 * view to that callback. The window owns handlers and view, so the tests watch their ends from
 * outside, through a string log and a QPointer.
 */
#include "host/host_window.h"

#include <QCoroTimer>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// An entry that delivers its view 50 ms late, so a test can look at the window in between. The
// arguments are stored before the first suspension and can be checked as soon as start() returns.
QCoro::Task<void> delayedEntry(QStringList *received, QStringList arguments,
                               std::function<void(QWidget *)> setRootView)
{
    *received = arguments;
    QTimer timer;
    timer.setSingleShot(true);
    // Started before the co_await, because QCoro doesn't suspend on a timer that isn't running.
    timer.start(50);
    co_await timer;
    setRootView(new QWidget);
}

// Stands in for a channel handler and writes its life into a shared log.
class LoggingHandler : public QObject
{
public:
    LoggingHandler(QStringList *log, QString name, QWidget *window) : log(log), name(std::move(name))
    {
        // The parameter name has been moved from by now, so the member is read through this. A
        // null window, or one with an empty layout or none, counts as "before content".
        log->append(this->name
                    + (window && window->layout() && window->layout()->count() ? " after content"
                                                                               : " before content"));
    }
    ~LoggingHandler() override { log->append(name + " gone"); }

private:
    QStringList *log;
    QString name;
};

// The log has to outlive the window, since the handlers' destructors write to it too.
HostWindow::Channels loggingChannels(QStringList *log)
{
    HostWindow::Channels channels;
    channels.speech = [log](QWidget *w) -> std::unique_ptr<QObject> {
        return std::make_unique<LoggingHandler>(log, "speech", w);
    };
    channels.incomingFiles = [log](QWidget *w) -> std::unique_ptr<QObject> {
        return std::make_unique<LoggingHandler>(log, "incoming", w);
    };
    return channels;
}

} // namespace

class TestHostWindow : public QObject
{
    Q_OBJECT
private slots:
    void geometry_data()
    {
        QTest::addColumn<QRect>("actual");
        QTest::addColumn<QRect>("expected");
        // The window is measured here and each row keeps copies of the numbers; it is gone by the
        // time geometry() compares them.
        HostWindow window;
        window.setChildContent(new QWidget);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The origin is the frame's; the size is the content's.
        QTest::newRow("origin and size")
            << QRect(window.frameGeometry().topLeft(), window.size()) << QRect(10, 10, 1280, 720);
        QTest::newRow("minimum size") << QRect(QPoint(), window.minimumSize()) << QRect(0, 0, 500, 660);
        QTest::newRow("content fills the window")
            << window.childContent()->geometry() << QRect(0, 0, 1280, 720);
        // Asked for 100 x 100, the window stops at 500 x 660. This comes last because the rows
        // above need the size it opened with.
        window.resize(100, 100);
        QTest::newRow("not smaller than the minimum")
            << QRect(QPoint(), window.size()) << QRect(0, 0, 500, 660);
    }
    void geometry()
    {
        QFETCH(QRect, actual);
        QFETCH(QRect, expected);
        QCOMPARE(actual, expected);
    }

    void title()
    {
        HostWindow window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Vorlind"));
    }

    void shownOnceTheRootViewExists()
    {
        HostWindow window;
        QStringList received;
        // The lambda is no coroutine itself. It passes everything on by value or as a pointer, so
        // its captures aren't needed once it has returned.
        window.start({"--one", "zwei drei"}, [&](QStringList args, std::function<void(QWidget *)> set) {
            return delayedEntry(&received, std::move(args), std::move(set));
        });
        QCOMPARE(received, (QStringList{"--one", "zwei drei"}));
        QVERIFY(!window.isVisible());
        QVERIFY(!window.childContent());
        QTRY_VERIFY(window.isVisible());
        QVERIFY(window.childContent());
        QCOMPARE(window.childContent()->parentWidget(), &window);
    }

    void failedEntryIsReported()
    {
        HostWindow window;
        QSignalSpy failed(&window, &HostWindow::startFailed);
        window.start({}, [](QStringList, std::function<void(QWidget *)>) -> QCoro::Task<void> {
            throw std::runtime_error("no engine");
            // Never reached, but it makes the lambda a coroutine: the exception is then stored in
            // the task instead of being thrown out of the call.
            co_return;
        });
        // No event loop has run since start(), so the failure is reported before start() returns.
        QCOMPARE(failed.size(), 1);
        QVERIFY(!window.isVisible());
    }

    void closingRemovesTheView()
    {
        HostWindow window;
        window.setChildContent(new QWidget);
        QPointer<QWidget> view = window.childContent();
        window.show();
        window.close();
        // QPointer turns null when its widget is deleted. No events are processed after close(),
        // so the view must be deleted during the close, not later.
        QVERIFY(view.isNull());
    }

    void channelHandlersFollowTheContent()
    {
        QStringList log;
        {
            HostWindow window(loggingChannels(&log));
            QStringList received;
            window.start({}, [&](QStringList args, std::function<void(QWidget *)> set) {
                return delayedEntry(&received, std::move(args), std::move(set));
            });
            QVERIFY(log.isEmpty());
            QTRY_VERIFY(window.isVisible());
            QCOMPARE(log, (QStringList{"speech before content", "incoming after content"}));
            window.close();
            // Incoming files first (its folder goes), then speech, then the view.
            QCOMPARE(log, (QStringList{"speech before content", "incoming after content", "incoming gone",
                                       "speech gone"}));
        }
        // Destroying the window after its close adds no line: both handlers had already gone.
        QCOMPARE(log.size(), 4);
    }

    void arguments_data()
    {
        QTest::addColumn<QStringList>("process");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("program only") << QStringList{"Vorlind.exe"} << QStringList();
        QTest::newRow("in order") << QStringList{"Vorlind.exe", "b", "a", "Ünïcödé"}
                                  << QStringList{"b", "a", "Ünïcödé"};
        // With no program name to drop, the result is empty too.
        QTest::newRow("empty") << QStringList() << QStringList();
    }
    void arguments()
    {
        QFETCH(QStringList, process);
        QFETCH(QStringList, arguments);
        QCOMPARE(commandLineArguments(process), arguments);
    }
};

QTEST_MAIN(TestHostWindow)
#include "tst_host_window.moc"
