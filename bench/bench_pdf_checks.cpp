// The PDF check the capture runs on every PDF (page count and password test,
// CaptureService::checkPdf over the bytes it holds), side by side with `qpdf --show-npages` on
// the same file, for a 15 MiB PDF of 300 scanned pages and one of as many small objects as fit.
// The PDFs are written here at run time.
//
// Figures: the capture's call in this process (median of warm calls, its worker included) beside
// the one-scan check of the file in place (checkPdfFile, mapped); whole processes of the small
// check program, which runs the capture's check over the file (start to exit), beside qpdf's,
// taking turns; with valgrind, the instructions of one warm capture call beside one warm
// checkPdfFile, all threads counted. That program only starting and exiting (--start) shows what
// of it is start-up. Bounds: the check program at most 0.5 times qpdf as whole processes (median
// of the runs), the capture's call at most 1.05 times checkPdfFile in instructions, and the same
// answers from both. Fails when a figure is over its bound.
//
//   bench_pdf_checks
#include "pdf_check_answer.h"
#include "services/capture/capture_service.h"
#include "support/stand_in/await.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <valgrind/callgrind.h>

#ifdef Q_OS_UNIX
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char **environ;
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int smallObjects = 0;

// 300 pages, each drawing one image of incompressible bytes, with a cross-reference table.
// With `dense`, the bulk is up to 100,000 small annotation dictionaries instead of images, so the counter
// has to parse nearly every byte.
QByteArray bigPdf(int pageCount, qsizetype targetSize, bool dense)
{
    const qsizetype imageSize = dense ? 16 : (targetSize - 420 * pageCount) / pageCount;
    QRandomGenerator random(42);
    QByteArray out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<qsizetype> offsets;
    auto object = [&](const QByteArray &body) {
        offsets.push_back(out.size());
        out += QByteArray::number(qsizetype(offsets.size())) + " 0 obj\n" + body + "\nendobj\n";
    };
    QByteArray kids;
    for (int i = 0; i < pageCount; ++i)
        kids += QByteArray::number(3 + 3 * i) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pageCount) + " >>");
    QByteArray image(imageSize, Qt::Uninitialized);
    for (int i = 0; i < pageCount; ++i) {
        const QByteArray n = QByteArray::number(3 + 3 * i);
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Im0 "
               + QByteArray::number(5 + 3 * i) + " 0 R >> >> /Contents " + QByteArray::number(4 + 3 * i)
               + " 0 R >>");
        const QByteArray content = "q 595 0 0 842 0 0 cm /Im0 Do Q\n";
        object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream");
        random.fillRange(reinterpret_cast<quint32 *>(image.data()), image.size() / 4);
        object(
            "<< /Type /XObject /Subtype /Image /Width 1000 /Height 1000 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
            "/Filter /DCTDecode /Length "
            + QByteArray::number(image.size()) + " >>\nstream\n" + image + "\nendstream");
    }
    if (dense) {
        const qsizetype each = (targetSize - out.size()) / 100000;
        for (int i = 0; out.size() < targetSize - 2100000 && i < 100000; ++i) {
            object("<< /Type /Annot /Subtype /Text /Rect [10 10 20 20] /Contents ("
                   + QByteArray(std::max<qsizetype>(1, each - 90), 'a') + ") >>");
            ++smallObjects;
        }
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(qsizetype(offsets.size()) + 1) + "\n0000000000 65535 f \n";
    for (auto off : offsets)
        out += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(qsizetype(offsets.size()) + 1)
           + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

constexpr double processBound = 0.5;
constexpr double instructionBound = 1.05;

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The capture's own call over the bytes it holds; the answer as text.
QByteArray captureCheck(CaptureService &service, const QByteArray &bytes)
{
    return QByteArray::fromStdString(pdfCheckAnswer(stand_in::await(service.checkPdf(bytes))));
}

// The one-scan check of the file in place (mapped), as the check program runs it.
QByteArray fileCheck(const QString &path)
{
    return QByteArray::fromStdString(
        pdfCheckAnswer(checkPdfFile(std::filesystem::path(path.toStdU16String()))));
}

// Milliseconds of each of `runs` calls; the answer of the last.
template<typename Call>
std::vector<double> timeCalls(Call call, int runs, QByteArray &answer)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        answer = call();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return times;
}

// Whole processes, start to exit: the first run and the median of all.
struct Processes
{
    double first = 0;
    double median = 0;
    QByteArray answer;
    std::vector<double> times;
};

struct Command
{
    QString program;
    QStringList arguments;
};

#ifdef Q_OS_UNIX
// One process, start to exit, in milliseconds; its output in `answer`. Spawned without copying
// this process's page tables (posix_spawn), so the harness adds as little as it can to either
// side.
double runOnce(const Command &command, QByteArray &answer)
{
    int out[2];
    if (::pipe(out) != 0)
        return -1;
    const QByteArray program = QFile::encodeName(command.program);
    std::vector<QByteArray> words{program};
    for (const QString &argument : command.arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    int status = 0;
    if (failed == 0)
        ::waitpid(pid, &status, 0);
    const double ms = timer.nsecsElapsed() / 1e6;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    answer.clear();
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(out[0]);
    answer = answer.trimmed();
    return failed == 0 ? ms : -1;
}
#else
double runOnce(const Command &command, QByteArray &answer)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(command.program, command.arguments);
    process.waitForFinished(-1);
    const double ms = timer.nsecsElapsed() / 1e6;
    answer = process.readAllStandardOutput().trimmed();
    return ms;
}
#endif

// The commands take turns, one run each per round, so that the machine's load, which changes
// while the benchmark runs, weighs on all of them alike.
std::vector<Processes> processes(const std::vector<Command> &commands, int runs)
{
    std::vector<Processes> all(commands.size());
    for (int i = 0; i < runs; ++i) {
        for (size_t c = 0; c < commands.size(); ++c)
            all[c].times.push_back(runOnce(commands[c], all[c].answer));
    }
    for (Processes &p : all) {
        p.first = p.times.front();
        p.median = median(p.times);
    }
    return all;
}

// One side counted under callgrind in a child process (this program with --count): one warm
// call, all threads, nothing before or after it.
class Counted
{
public:
    Counted(const QString &valgrind, const QString &side, const QString &path)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(valgrind,
                      {QStringLiteral("--tool=callgrind"), QStringLiteral("--instr-atstart=no"),
                       QStringLiteral("-q"), QStringLiteral("--callgrind-out-file=") + outPath(),
                       QCoreApplication::applicationFilePath(), QStringLiteral("--count"), side, path});
    }
    // The instructions, or -1; the child's answer.
    double finish(QByteArray &answer)
    {
        process.waitForFinished(-1);
        answer = process.readAllStandardOutput().trimmed();
        QFile file(outPath());
        if (process.exitCode() != 0 || !file.open(QIODevice::ReadOnly))
            return -1;
        // With instrumentation off at the start the summary line reads 0; the totals line holds
        // what was counted.
        const QRegularExpression totals(QStringLiteral("^(?:totals|summary): (\\d+)"),
                                        QRegularExpression::MultilineOption);
        double most = -1;
        for (const QRegularExpressionMatch &match : totals.globalMatch(QString::fromLatin1(file.readAll())))
            most = std::max(most, match.captured(1).toDouble());
        return most;
    }

private:
    QString outPath() const { return folder.filePath(QStringLiteral("callgrind.out")); }

    QTemporaryDir folder;
    QProcess process;
};

int countChild(const QString &side, const QString &path)
{
    CaptureService service;
    const QByteArray bytes = fileBytes(path);
    const bool capture = side == u"capture";
    auto call = [&] { return capture ? captureCheck(service, bytes) : fileCheck(path); };
    call(); // warm: the worker thread, the libraries' first calls
    CALLGRIND_START_INSTRUMENTATION;
    const QByteArray answer = call();
    CALLGRIND_STOP_INSTRUMENTATION;
    std::puts(answer.constData());
    return 0;
}

// Prints the figures of one file; true when a figure is over its bound.
bool compare(const QString &path, const QString &qpdf, const QString &valgrind, int runs, int processRuns)
{
    bool over = false;
    CaptureService service;
    QByteArray bytes = fileBytes(path);
    QByteArray captureAnswer, fileAnswer;
    const std::vector<double> capture =
        timeCalls([&] { return captureCheck(service, bytes); }, runs, captureAnswer);
    bytes.clear();
    const std::vector<double> file = timeCalls([&] { return fileCheck(path); }, runs, fileAnswer);
    std::printf("  in this process, median of %d warm calls after a first:\n", runs - 1);
    std::printf("    CaptureService::checkPdf over the bytes held: %8.2f ms (first %.2f ms)  %s\n",
                median(std::vector<double>(capture.begin() + 1, capture.end())), capture.front(),
                captureAnswer.constData());
    std::printf("    checkPdfFile, the file mapped in place:      %8.2f ms (first %.2f ms)  %s\n",
                median(std::vector<double>(file.begin() + 1, file.end())), file.front(),
                fileAnswer.constData());
    if (captureAnswer != fileAnswer) {
        std::printf("    the answers differ: WRONG\n");
        over = true;
    }
    const QString program = QString::fromUtf8(VORLIND_PDF_CHECK_PROCESS);
    std::vector<Command> commands = {{program, {path}}, {program, {"--start"}}};
    if (!qpdf.isEmpty())
        commands.push_back({qpdf, {"--show-npages", path}});
    const std::vector<Processes> runsOf = processes(commands, processRuns);
    const Processes &whole = runsOf[0];
    const Processes &start = runsOf[1];
    std::printf("  check program, whole processes:              %8.2f ms (median of %d; first %.2f ms)  %s\n",
                whole.median, processRuns, whole.first, whole.answer.constData());
    std::printf("    of which starting and exiting (--start):   %8.2f ms\n", start.median);
    if (qpdf.isEmpty()) {
        std::printf("  qpdf not found: cannot compare (scripts/deps.sh installs it): NOT JUDGED\n");
        over = true;
    } else {
        const Processes &theirs = runsOf[2];
        std::printf(
            "  qpdf --show-npages, whole processes:         %8.2f ms (median of %d; first %.2f ms)  pages=%s\n",
            theirs.median, processRuns, theirs.first, theirs.answer.constData());
        std::vector<double> paired;
        for (int i = 0; i < processRuns; ++i)
            paired.push_back(whole.times[size_t(i)] / theirs.times[size_t(i)]);
        std::sort(paired.begin(), paired.end());
        const double ratio = whole.median / theirs.median;
        std::printf("  ratio check program / qpdf: %.2f (at most %.2f: %s; runs side by side: median %.2f, "
                    "spread %.2f-%.2f)\n",
                    ratio, processBound, ratio > processBound ? "OVER" : "within", median(paired),
                    paired.front(), paired.back());
        over = over || !(ratio <= processBound);
    }
    if (valgrind.isEmpty()) {
        std::printf("  instructions not counted: no valgrind (scripts/deps.sh installs it): NOT JUDGED\n");
        return true;
    }
    // After the timing, which they would slow down; the two sides are counted at once.
    Counted countedCapture(valgrind, QStringLiteral("capture"), path);
    Counted countedFile(valgrind, QStringLiteral("file"), path);
    QByteArray countedCaptureAnswer, countedFileAnswer;
    const double ours = countedCapture.finish(countedCaptureAnswer);
    const double theirs = countedFile.finish(countedFileAnswer);
    const double ratio = ours / theirs;
    std::printf("  instructions of one warm call (callgrind, all threads): CaptureService::checkPdf %.2f M, "
                "checkPdfFile %.2f M, ratio %.3f (at most %.2f: %s)\n",
                ours / 1e6, theirs / 1e6, ratio, instructionBound,
                ours > 0 && theirs > 0 && ratio <= instructionBound ? "within" : "OVER");
    return over || !(ours > 0 && theirs > 0 && ratio <= instructionBound)
           || countedCaptureAnswer != captureAnswer || countedFileAnswer != fileAnswer;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--count") == 0)
        return countChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    constexpr int runs = 15;
    constexpr int processRuns = 31;
    QTemporaryDir dir;
    bool over = false;
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    for (bool dense : {false, true}) {
        const QString path = dir.filePath(dense ? "dense.pdf" : "images.pdf");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(bigPdf(300, 15 * 1024 * 1024 - 65536, dense)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        file.close();
        if (dense)
            std::printf("300 pages and %d small objects: %lld bytes\n", smallObjects,
                        static_cast<long long>(QFileInfo(path).size()));
        else
            std::printf("300 pages with images: %lld bytes\n",
                        static_cast<long long>(QFileInfo(path).size()));
        over = compare(path, qpdf, valgrind, runs, processRuns) || over;
    }
    std::printf("%s\n", over ? "OUT OF BOUNDS" : "within bounds");
    return over ? 1 : 0;
}
