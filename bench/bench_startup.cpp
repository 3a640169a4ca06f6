// Start-up: from process start to the first painted frame, the program's real start-up path
// beside two windows of Qt Widgets alone, each its own program built in this folder:
//   bench_startup_bare      a window that does nothing before its first frame (the progress
//                           page's reference), and with "label-list" a window with one label and a
//                           20-row list in the base face, to the list's first paint (the main
//                           screen's reference: it pays what any first text pays, Qt's font
//                           database, a face, text layout);
//   bench_startup_program   the program's start-up path, built as the Vorlind program is: its
//                           window, which paints the first frame (the progress page) while it
//                           loads the application library, then the entry, backend, controller
//                           and root view; once to its first page, once to the main screen of the
//                           sample workspace, and once to the page the root routes to on a fresh
//                           start (onboarding), which is printed for comparison, not judged.
// All are started as child processes of this one, interleaved, the order turning each round so
// that none always starts on a cache the one before warmed. Before the timed rounds each child
// runs once ("warm-up": it reads the libraries into the page cache, so the timed runs start
// alike), the program's first; the warm-up figures are printed too, but not judged. "First" is
// the first timed run of each, "median" the median of the timed runs.
// What the person waits for is the main screen, so that is judged: from the first line of main
// to the main screen's first paint, its instructions (callgrind, every thread, the median of three
// runs; they do not follow the machine's load) at most 1.8 times the label-and-list window's (the
// median of three runs too), and its peak memory
// (first and median) at most 1.4 times that window's. The progress page is judged against the
// bare window: at most 1.3 times the time and 1.5 times the peak memory. No start may load Qt
// Pdf, which only printing needs. Fails when a figure is over its bound, and when valgrind is
// missing, since the main screen's instructions then go unjudged.
//
//   bench_startup [rounds]      (default 30)
#include "host/host_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Sample
{
    double ms = 0;
    long kilobytes = 0;
    bool pdf = false;
};

struct Child
{
    const char *label;
    QString program;
    QStringList arguments;
    Sample warmUp;
    std::vector<double> ms;
    std::vector<double> kilobytes;
};

QProcessEnvironment childEnvironment(const QString &runtimeFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A runtime folder of their own, so that none warns about a missing one.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    return environment;
}

Sample runChild(const Child &child, const QString &runtimeFolder)
{
    QProcess process;
    process.setProcessEnvironment(childEnvironment(runtimeFolder));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(child.program, child.arguments);
    Sample sample;
    while (timer.elapsed() < 60000 && (process.state() != QProcess::NotRunning || process.bytesAvailable())) {
        if (!process.canReadLine() && !process.waitForReadyRead(50))
            continue;
        while (process.canReadLine()) {
            const QByteArray line = process.readLine().trimmed();
            if (line.startsWith("painted ")) {
                sample.ms = timer.nsecsElapsed() / 1e6;
                sample.kilobytes = line.mid(8).toLong();
            } else if (line == "loaded Qt Pdf") {
                sample.pdf = true;
            }
        }
    }
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
    }
    return sample;
}

// The instructions a child runs from main to the first paint that counts (the program's: the main
// screen of the sample workspace), counted by callgrind on every thread; 0 when they cannot be
// counted.
double countInstructions(const QString &valgrind, const QString &runtimeFolder,
                         const QString &program = QStringLiteral(VORLIND_BENCH_PROGRAM_PATH),
                         const QStringList &arguments = {QStringLiteral("sample-workspace")})
{
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("callgrind.out"));
    QProcess process;
    process.setProcessEnvironment(childEnvironment(runtimeFolder));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList callgrind{QStringLiteral("--tool=callgrind"), QStringLiteral("--callgrind-out-file=") + out,
                                QStringLiteral("-q"), program};
    process.start(valgrind, callgrind + arguments);
    if (!process.waitForFinished(600000)) {
        process.kill();
        process.waitForFinished(1000);
        return 0;
    }
    if (!process.readAllStandardOutput().contains("painted "))
        return 0;
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpression totals(QStringLiteral("^(?:totals|summary): (\\d+)"),
                                    QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = totals.match(QString::fromLatin1(file.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The program's count is not quite the same from run to run: its window repaints the progress
// page's turning ring while the application library loads on another thread, as often as the
// threads' turns allow. So each side is counted in several runs, and the median taken, its
// spread printed; 0 when a run gives no count.
struct Counted
{
    double median = 0;
    double least = 0;
    double most = 0;
};

Counted countInstructionsMedian(int runs, const QString &valgrind, const QString &runtimeFolder,
                                const QString &program, const QStringList &arguments)
{
    std::vector<double> counts;
    for (int i = 0; i < runs; ++i) {
        const double count = countInstructions(valgrind, runtimeFolder, program, arguments);
        if (count <= 0)
            return {};
        counts.push_back(count);
    }
    return {median(counts), *std::min_element(counts.begin(), counts.end()),
            *std::max_element(counts.begin(), counts.end())};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int rounds = argc >= 2 ? std::max(1, atoi(argv[1])) : 30;
    const QStringList size = {QString::number(HostWindow::initialSize.width()),
                              QString::number(HostWindow::initialSize.height())};
    std::vector<Child> children = {
        {"bare Qt window", QStringLiteral(VORLIND_BENCH_BARE_PATH), size, {}, {}, {}},
        {"label-and-list window",
         QStringLiteral(VORLIND_BENCH_BARE_PATH),
         size + QStringList{QStringLiteral("label-list")},
         {},
         {},
         {}},
        {"Vorlind, first page",
         QStringLiteral(VORLIND_BENCH_PROGRAM_PATH),
         {QStringLiteral("first-page")},
         {},
         {},
         {}},
        {"Vorlind, sample workspace",
         QStringLiteral(VORLIND_BENCH_PROGRAM_PATH),
         {QStringLiteral("sample-workspace")},
         {},
         {},
         {}},
        {"Vorlind, onboarding",
         QStringLiteral(VORLIND_BENCH_PROGRAM_PATH),
         {QStringLiteral("routed-page")},
         {},
         {},
         {}},
    };
    const size_t count = children.size();
    QTemporaryDir runtimeFolder;
    bool pdfLoaded = false;

    // The program's runs first: whatever they read from disk (Qt's libraries among it) the
    // bare window then finds cached, which favours the reference, never the program.
    constexpr size_t firstProgram = 2;
    for (size_t k = firstProgram; k < firstProgram + count; ++k) {
        Child &child = children[k % count];
        child.warmUp = runChild(child, runtimeFolder.path());
        if (child.warmUp.ms <= 0) {
            std::fprintf(stderr, "%s did not paint\n", child.label);
            return 1;
        }
    }
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < count; ++k) {
            Child &child = children[(size_t(round) + k) % count];
            const Sample sample = runChild(child, runtimeFolder.path());
            if (sample.ms <= 0) {
                std::fprintf(stderr, "%s did not paint\n", child.label);
                return 1;
            }
            pdfLoaded = pdfLoaded || sample.pdf;
            child.ms.push_back(sample.ms);
            child.kilobytes.push_back(double(sample.kilobytes));
        }
    }

    std::printf("start-up to the first painted frame: %d interleaved rounds after one warm-up run each; "
                "built %s (%s)\n",
                rounds, VORLIND_BENCH_BUILD_FLAGS, VORLIND_BENCH_BUILD_TYPE);
    std::printf("%-27s %9s %9s %9s %11s %11s\n", "", "warm-up", "first", "median", "peak first",
                "peak median");
    for (const Child &child : children) {
        std::printf("%-27s %6.1f ms %6.1f ms %6.1f ms %7.1f MiB %7.1f MiB\n", child.label, child.warmUp.ms,
                    child.ms.front(), median(child.ms), child.kilobytes.front() / 1024,
                    median(child.kilobytes) / 1024);
    }
    // The children by their place above.
    const Child &bare = children[0];
    const Child &labelList = children[1];
    const Child &firstPage = children[2];
    const Child &mainScreen = children[3];
    const Child &onboarding = children[4];
    bool within = true;
    const auto ratios = [](const Child &child, const Child &reference) {
        std::printf("%-27s %12.2f %12.2f %11.2f %12.2f  (%.2f)", child.label, child.ms.front() / reference.ms.front(),
                    median(child.ms) / median(reference.ms),
                    child.kilobytes.front() / reference.kilobytes.front(),
                    median(child.kilobytes) / median(reference.kilobytes), child.warmUp.ms / reference.warmUp.ms);
    };
    std::printf("ratios to the reference         time first  time median  peak first  peak median  (warm-up)\n");
    std::printf("to the bare window:\n");
    {
        constexpr double timeBound = 1.3;
        constexpr double peakBound = 1.5;
        ratios(firstPage, bare);
        std::printf("   time at most %.2f, peak at most %.2f\n", timeBound, peakBound);
        within = within && firstPage.ms.front() / bare.ms.front() <= timeBound
                 && median(firstPage.ms) / median(bare.ms) <= timeBound
                 && firstPage.kilobytes.front() / bare.kilobytes.front() <= peakBound
                 && median(firstPage.kilobytes) / median(bare.kilobytes) <= peakBound;
    }
    std::printf("to the label-and-list window:\n");
    constexpr double mainPeakBound = 1.4;
    const double mainPeakFirst = mainScreen.kilobytes.front() / labelList.kilobytes.front();
    const double mainPeakMedian = median(mainScreen.kilobytes) / median(labelList.kilobytes);
    ratios(mainScreen, labelList);
    // Its time is shown, not judged: it follows the machine's load; its instructions, below, do not.
    std::printf("   peak at most %.2f\n", mainPeakBound);
    within = within && mainPeakFirst <= mainPeakBound && mainPeakMedian <= mainPeakBound;
    ratios(onboarding, labelList);
    std::printf("   not judged\n");
    // Qt Pdf is printing's alone, which loads it with its module on the first print.
    std::printf("Qt Pdf loaded by a start: %s\n", pdfLoaded ? "yes, which it must not be" : "never");
    within = within && !pdfLoaded;
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (valgrind.isEmpty()) {
        std::printf("instructions to the main screen's first paint: not counted (no valgrind), so not judged\n");
        within = false;
    } else {
        constexpr double instructionBound = 1.8;
        constexpr int countRuns = 3;
        const Counted instructions =
            countInstructionsMedian(countRuns, valgrind, runtimeFolder.path(), QStringLiteral(VORLIND_BENCH_PROGRAM_PATH),
                                    {QStringLiteral("sample-workspace")});
        const Counted reference =
            countInstructionsMedian(countRuns, valgrind, runtimeFolder.path(), QStringLiteral(VORLIND_BENCH_BARE_PATH),
                                    size + QStringList{QStringLiteral("label-list")});
        if (instructions.median <= 0 || reference.median <= 0) {
            std::printf("instructions to the main screen's first paint: callgrind gave no count\n");
            within = false;
        } else {
            const double ratio = instructions.median / reference.median;
            std::printf("instructions from main to the first paint (callgrind, all threads, median of %d runs): "
                        "main screen %.1f M (%.1f-%.1f), label-and-list window %.1f M (%.1f-%.1f); "
                        "ratio %.2f, at most %.1f\n",
                        countRuns, instructions.median / 1e6, instructions.least / 1e6, instructions.most / 1e6,
                        reference.median / 1e6, reference.least / 1e6, reference.most / 1e6, ratio,
                        instructionBound);
            within = within && ratio <= instructionBound;
        }
    }
    std::printf("%s\n", within ? "within the bounds" : "OVER the bounds");
    return within ? 0 : 1;
}
