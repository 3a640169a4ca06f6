// Page count and password test of a 15 MiB, 300-page PDF, side by side with `qpdf --show-npages`
// on the same file. Both include reading the file. The PDF is written here at run time.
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

// 300 pages, each drawing one image of incompressible bytes, with a cross-reference table.
QByteArray bigPdf(int pageCount, qsizetype targetSize)
{
    // The 420 bytes per page taken off stand for the page's dictionaries and content stream. For
    // 300 pages and a target of 15,663,104 bytes this gives images of 51,790 bytes.
    const qsizetype imageSize = (targetSize - 420 * pageCount) / pageCount;
    // The fixed seed gives the same file on every run, so figures from different runs compare.
    QRandomGenerator random(42);
    QByteArray out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<qsizetype> offsets;
    // An object's number is its place in `offsets`, counted from 1, so calls must come in the
    // order the references below assume. The offset is taken before the header is appended,
    // because the table has to point at "N 0 obj".
    auto object = [&](const QByteArray &body) {
        offsets.push_back(out.size());
        out += QByteArray::number(qsizetype(offsets.size())) + " 0 obj\n" + body + "\nendobj\n";
    };
    QByteArray kids;
    // Page i takes three objects in a row: page 3 + 3i, content 4 + 3i, image 5 + 3i. The last of
    // 300 pages has 900, 901 and 902.
    for (int i = 0; i < pageCount; ++i)
        kids += QByteArray::number(3 + 3 * i) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pageCount) + " >>");
    QByteArray image(imageSize, Qt::Uninitialized);
    for (int i = 0; i < pageCount; ++i) {
        const QByteArray n = QByteArray::number(3 + 3 * i);
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Im0 "
               + QByteArray::number(5 + 3 * i) + " 0 R >> >> /Contents " + QByteArray::number(4 + 3 * i) + " 0 R >>");
        const QByteArray content = "q 595 0 0 842 0 0 cm /Im0 Do Q\n";
        object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream");
        random.fillRange(reinterpret_cast<quint32 *>(image.data()), image.size() / 4);
        object("<< /Type /XObject /Subtype /Image /Width 1000 /Height 1000 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
               "/Filter /DCTDecode /Length " + QByteArray::number(image.size()) + " >>\nstream\n" + image + "\nendstream");
    }
    // Taken before the table is appended, since startxref must give the position of the word
    // "xref" itself.
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(qsizetype(offsets.size()) + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, trailing space and newline included, as readers find an
    // entry by multiplying its number.
    for (auto off : offsets)
        out += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(qsizetype(offsets.size()) + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// Sorts its own copy, so the caller's times keep their order. `v` must not be empty; 15 values
// give the one at index 7.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int runs = 15;
    QTemporaryDir dir;
    const QString path = dir.filePath("big.pdf");
    {
        QFile file(path);
        // The target leaves out the cross-reference table (903 entries, 18,060 bytes), which fits
        // in the 65,536 bytes held back. The enclosing block closes the file, so everything is on
        // disk before its size is read.
        if (!file.open(QIODevice::WriteOnly) || file.write(bigPdf(300, 15 * 1024 * 1024 - 65536)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    std::printf("file: %lld bytes, 300 pages\n", static_cast<long long>(QFileInfo(path).size()));

    std::vector<double> ours;
    std::optional<int64_t> pages;
    std::optional<bool> password;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Opened and read anew in each round, inside the timed part, because qpdf also has to read
        // the file each time.
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        pages = pdfPageCount(bytes);
        password = pdfNeedsPassword(bytes);
        ours.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("Vorlind read + page count + password test: %8.2f ms (median of %d)  pages=%s password=%s\n",
                median(ours), runs, pages ? qPrintable(QString::number(*pages)) : "none",
                password ? (*password ? "needed" : "not needed") : "cannot tell");

    const QString qpdf = QStandardPaths::findExecutable("qpdf");
    if (qpdf.isEmpty()) {
        std::printf("qpdf not found: cannot compare\n");
        // Still a success: the exit code is 1 only when the PDF cannot be written.
        return 0;
    }
    std::vector<double> theirs;
    QByteArray answer;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.start(qpdf, {"--show-npages", path});
        process.waitForFinished(-1);
        // Taken once the process has ended, so qpdf's start-up and exit count, but collecting its
        // output does not.
        theirs.push_back(timer.nsecsElapsed() / 1e6);
        answer = process.readAllStandardOutput().trimmed();
    }
    std::printf("qpdf --show-npages:                        %8.2f ms (median of %d)  pages=%s\n", median(theirs), runs,
                answer.constData());
    // Below 1 means less time than qpdf. The ratio is only printed and has no bound.
    std::printf("ratio Vorlind / qpdf: %.2f\n", median(ours) / median(theirs));
    return 0;
}
