// Start-up: from process start to the first painted frame of the first page, the program's
// real start-up path (host window, entry, backend, controller, root view) beside a bare Qt
// Widgets window that does nothing before its first frame. Both are this one program, started
// as child processes side by side and interleaved; it prints the first run of each, the
// medians and the ratios (at most 1.3 times the time and 1.5 times the peak memory).
//
//   bench_startup [rounds]      (default 15)
#include "host/host_window.h"
#include "main.h"
#include "platform/secure_store/memory_secure_store.h"
#include "services/intake/incoming_inbox.h"
#include "services/preferences.h"
#include "ui/root/ovra_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

long peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Reports once, at the first paint of a widget of the watched window, and ends the process.
class FirstPaint : public QObject
{
public:
    std::function<bool(QWidget *)> counts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!reported && event->type() == QEvent::Paint && watched->isWidgetType()
            && counts(static_cast<QWidget *>(watched))) {
            reported = true;
            std::printf("painted %ld\n", peakKilobytes());
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool reported = false;
};

class QuietChannel : public IncomingChannel
{
public:
    QCoro::Task<IncomingFiles> takePending() override { co_return IncomingFiles{}; }
    void listen(std::function<void(IncomingFiles)>) override {}
    QCoro::Task<IncomingFiles> readClipboard(qint64) override { co_return IncomingFiles{}; }
    QCoro::Task<void> discard(QStringList) override { co_return; }
    QCoro::Task<std::optional<QString>> convertToJpeg(QString) override { co_return std::nullopt; }
};

int runBare(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(HostWindow::initialSize);
    FirstPaint paint;
    paint.counts = [&window](QWidget *w) { return w == &window; };
    application.installEventFilter(&paint);
    window.show();
    return QApplication::exec();
}

int runProgram(int argc, char **argv)
{
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Vorlind"));
    QTemporaryDir folder;
    AppStart start;
    // Valid settings; the project is a closed local port, so nothing leaves the machine.
    start.plan = StartupPlan::decide(BuildSettings{QStringLiteral("https://127.0.0.1:9"),
                                                   QStringLiteral("sb_publishable_bench"),
                                                   QStringLiteral("https://www.vorlind.example"),
                                                   QStringLiteral("customer-2026-11-27.1")});
    start.services.sessionStore = std::make_unique<platform::MemorySecureStore>();
    start.services.secureStore = std::make_shared<platform::MemorySecureStore>();
    start.services.preferences = std::make_unique<MemoryPreferences>();
    start.services.applicationDataDirectory = folder.path();
    start.makeInbox = [] { return std::make_unique<IncomingInbox>(std::make_unique<QuietChannel>()); };

    HostWindow window;
    FirstPaint paint;
    // The first page: a widget of the root's navigator.
    paint.counts = [&window](QWidget *w) {
        auto *root = qobject_cast<OvraApp *>(window.childContent());
        return root && root->navigator() && root->navigator()->home()
            && (w == root->navigator()->home() || root->navigator()->home()->isAncestorOf(w));
    };
    application.installEventFilter(&paint);
    auto shared = std::make_shared<AppStart>(std::move(start));
    window.start({}, [shared](QStringList, std::function<void(QWidget *)> setRootView) {
        return appMainWith(std::move(*shared), std::move(setRootView));
    });
    return QApplication::exec();
}

struct Sample
{
    double ms = 0;
    long kilobytes = 0;
};

Sample runChild(const QString &self, const QString &mode)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    child.start(self, {QStringLiteral("--child"), mode});
    Sample sample;
    while (child.state() != QProcess::NotRunning || child.bytesAvailable()) {
        if (child.canReadLine() || child.waitForReadyRead(50)) {
            while (child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                if (line.startsWith("painted ")) {
                    sample.ms = timer.nsecsElapsed() / 1e6;
                    sample.kilobytes = line.mid(8).toLong();
                }
            }
        }
        if (sample.ms > 0)
            break;
        if (timer.elapsed() > 60000)
            break;
    }
    child.waitForFinished(10000);
    if (child.state() != QProcess::NotRunning)
        child.kill();
    return sample;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
        return qstrcmp(argv[2], "bare") == 0 ? runBare(argc, argv) : runProgram(argc, argv);

    QCoreApplication application(argc, argv);
    const int rounds = argc >= 2 ? std::max(1, atoi(argv[1])) : 15;
    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> bareMs, bareKb, appMs, appKb;
    for (int round = 0; round < rounds; ++round) {
        // Interleaved, the order alternating, so neither always runs on a warm cache.
        const bool bareFirst = round % 2 == 0;
        for (int k = 0; k < 2; ++k) {
            const bool bare = (k == 0) == bareFirst;
            const Sample sample = runChild(self, bare ? QStringLiteral("bare") : QStringLiteral("program"));
            if (sample.ms <= 0) {
                std::fprintf(stderr, "the %s child did not paint\n", bare ? "bare" : "program");
                return 1;
            }
            (bare ? bareMs : appMs).push_back(sample.ms);
            (bare ? bareKb : appKb).push_back(double(sample.kilobytes));
        }
    }
    QTextStream out(stdout);
    out.setRealNumberNotation(QTextStream::FixedNotation);
    out.setRealNumberPrecision(1);
    out << "start-up to the first painted frame, " << rounds << " interleaved runs each\n";
    out << "                 time first  time median  peak first  peak median\n";
    out << "bare Qt window   " << qSetFieldWidth(7) << bareMs.front() << qSetFieldWidth(0) << " ms  "
        << qSetFieldWidth(8) << median(bareMs) << qSetFieldWidth(0) << " ms  " << qSetFieldWidth(7)
        << bareKb.front() / 1024 << qSetFieldWidth(0) << " MB  " << qSetFieldWidth(8) << median(bareKb) / 1024
        << qSetFieldWidth(0) << " MB\n";
    out << "Vorlind          " << qSetFieldWidth(7) << appMs.front() << qSetFieldWidth(0) << " ms  "
        << qSetFieldWidth(8) << median(appMs) << qSetFieldWidth(0) << " ms  " << qSetFieldWidth(7)
        << appKb.front() / 1024 << qSetFieldWidth(0) << " MB  " << qSetFieldWidth(8) << median(appKb) / 1024
        << qSetFieldWidth(0) << " MB\n";
    out.setRealNumberPrecision(2);
    const double timeFirst = appMs.front() / bareMs.front();
    const double timeMedian = median(appMs) / median(bareMs);
    const double peakFirst = appKb.front() / bareKb.front();
    const double peakMedian = median(appKb) / median(bareKb);
    out << "ratio time: first " << timeFirst << ", median " << timeMedian << " (bound 1.30)\n";
    out << "ratio peak: first " << peakFirst << ", median " << peakMedian << " (bound 1.50)\n";
    const bool within = timeFirst <= 1.3 && timeMedian <= 1.3 && peakFirst <= 1.5 && peakMedian <= 1.5;
    out << (within ? "within the bounds\n" : "OVER the bounds\n");
    return 0;
}
