// Page count and password test of a 15 MiB, 300-page PDF, side by side with `qpdf --show-npages`
// on the same file. Both include reading the file. The PDF is written here at run time.
// Figures for Vorlind: the first (cold) check in this process and the median of the warm ones
// after it, with the file mapped; warm checks of the file read into memory, as the capture holds
// it; and whole processes of the small check program (start to exit), which is how qpdf is timed.
// That program only starting and exiting (--start) shows what of it is start-up.
#include "pdf_check_answer.h"
#include "services/capture/pdf_pages.h"
#include "services/capture/pdf_password.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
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

struct Figures
{
    double ours = 0;
    double qpdf = -1;
    bool over = false;
};

// Both checks of the file in place (mapped), as the check program runs them; the answer as text.
QByteArray check(const QString &path)
{
    return QByteArray::fromStdString(
        pdfCheckAnswer(checkPdfFile(std::filesystem::path(path.toStdU16String()))));
}

// Both checks over the file read into memory first, as the capture holds a picked file.
QByteArray checkCopied(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "unreadable";
    const QByteArray bytes = file.readAll();
    PdfFileCheck check;
    check.readable = true;
    check.pages = pdfPageCount(bytes);
    check.needsPassword = pdfNeedsPassword(bytes);
    return QByteArray::fromStdString(pdfCheckAnswer(check));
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

// The commands take turns, one run each per round, so that the machine's load, which changes
// while the benchmark runs, weighs on all of them alike.
std::vector<Processes> processes(const std::vector<Command> &commands, int runs)
{
    std::vector<Processes> all(commands.size());
    for (int i = 0; i < runs; ++i) {
        for (size_t c = 0; c < commands.size(); ++c) {
            QElapsedTimer timer;
            timer.start();
            QProcess process;
            process.start(commands[c].program, commands[c].arguments);
            process.waitForFinished(-1);
            all[c].times.push_back(timer.nsecsElapsed() / 1e6);
            all[c].answer = process.readAllStandardOutput().trimmed();
        }
    }
    for (Processes &p : all) {
        p.first = p.times.front();
        p.median = median(p.times);
    }
    return all;
}

// Milliseconds of each of `runs` checks in this process; the answer of the last.
std::vector<double> timeChecks(QByteArray (*checkOf)(const QString &), const QString &path, int runs,
                               QByteArray &answer)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        answer = checkOf(path);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return times;
}

Figures compare(const QString &path, const QString &qpdf, int runs)
{
    Figures f;
    QByteArray answer;
    const std::vector<double> ours = timeChecks(check, path, runs, answer);
    const double cold = ours.front();
    f.ours = median(std::vector<double>(ours.begin() + 1, ours.end()));
    QByteArray copiedAnswer;
    const std::vector<double> copied = timeChecks(checkCopied, path, runs, copiedAnswer);
    std::printf("  Vorlind map + page count + password test, in one process:\n");
    std::printf("    first (cold) check:                    %8.2f ms  %s\n", cold, answer.constData());
    std::printf("    warm checks after it:                  %8.2f ms (median of %d)\n", f.ours, runs - 1);
    std::printf("    warm, the file read into memory first: %8.2f ms (median of %d)  %s\n", median(copied),
                runs, copiedAnswer.constData());
    const QString program = QString::fromUtf8(VORLIND_PDF_CHECK_PROCESS);
    std::vector<Command> commands = {{program, {path}}, {program, {"--start"}}};
    if (!qpdf.isEmpty())
        commands.push_back({qpdf, {"--show-npages", path}});
    const std::vector<Processes> runsOf = processes(commands, runs);
    const Processes &whole = runsOf[0];
    const Processes &start = runsOf[1];
    std::printf("  Vorlind as whole processes (check program): %6.2f ms (median of %d; first %.2f ms)  %s\n",
                whole.median, runs, whole.first, whole.answer.constData());
    std::printf("    of which starting and exiting (--start): %7.2f ms (median of %d)\n", start.median, runs);
    if (qpdf.isEmpty()) {
        std::printf("  qpdf not found: cannot compare\n");
        return f;
    }
    const Processes &theirs = runsOf[2];
    f.qpdf = theirs.median;
    std::printf("  qpdf --show-npages, whole processes:      %8.2f ms (median of %d; first %.2f ms)  pages=%s\n",
                theirs.median, runs, theirs.first, theirs.answer.constData());
    std::vector<double> paired;
    for (int i = 0; i < runs; ++i)
        paired.push_back(whole.times[size_t(i)] / theirs.times[size_t(i)]);
    std::sort(paired.begin(), paired.end());
    const double ratio = whole.median / theirs.median;
    std::printf("  ratio Vorlind / qpdf: whole processes %.2f (at most 1.0: %s; runs side by side: median %.2f, "
                "spread %.2f-%.2f); warm check in one process against a qpdf process %.2f\n",
                ratio, ratio > 1.0 ? "OVER" : "within", median(paired), paired.front(), paired.back(),
                f.ours / theirs.median);
    f.over = ratio > 1.0;
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int runs = 15;
    QTemporaryDir dir;
    bool over = false;
    const QString qpdf = QStandardPaths::findExecutable("qpdf");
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
        over = compare(path, qpdf, runs).over || over;
    }
    return over ? 1 : 0;
}
