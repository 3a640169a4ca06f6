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
               + QByteArray::number(5 + 3 * i) + " 0 R >> >> /Contents " + QByteArray::number(4 + 3 * i) + " 0 R >>");
        const QByteArray content = "q 595 0 0 842 0 0 cm /Im0 Do Q\n";
        object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream");
        random.fillRange(reinterpret_cast<quint32 *>(image.data()), image.size() / 4);
        object("<< /Type /XObject /Subtype /Image /Width 1000 /Height 1000 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
               "/Filter /DCTDecode /Length " + QByteArray::number(image.size()) + " >>\nstream\n" + image + "\nendstream");
    }
    if (dense) {
        const qsizetype each = (targetSize - out.size()) / 100000;
        for (int i = 0; out.size() < targetSize - 2100000 && i < 100000; ++i)
        {
            object("<< /Type /Annot /Subtype /Text /Rect [10 10 20 20] /Contents ("
                   + QByteArray(std::max<qsizetype>(1, each - 90), 'a') + ") >>");
            ++smallObjects;
        }
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(qsizetype(offsets.size()) + 1) + "\n0000000000 65535 f \n";
    for (auto off : offsets)
        out += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(qsizetype(offsets.size()) + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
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
};

Figures compare(const QString &path, const QString &qpdf, int runs)
{
    Figures f;
    std::vector<double> ours;
    std::optional<int64_t> pages;
    std::optional<bool> password;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        pages = pdfPageCount(bytes);
        password = pdfNeedsPassword(bytes);
        ours.push_back(timer.nsecsElapsed() / 1e6);
    }
    f.ours = median(ours);
    std::printf("  Vorlind read + page count + password test: %8.2f ms (median of %d)  pages=%s password=%s\n", f.ours,
                runs, pages ? qPrintable(QString::number(*pages)) : "none",
                password ? (*password ? "needed" : "not needed") : "cannot tell");
    if (qpdf.isEmpty()) {
        std::printf("  qpdf not found: cannot compare\n");
        return f;
    }
    std::vector<double> theirs;
    QByteArray answer;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.start(qpdf, {"--show-npages", path});
        process.waitForFinished(-1);
        theirs.push_back(timer.nsecsElapsed() / 1e6);
        answer = process.readAllStandardOutput().trimmed();
    }
    f.qpdf = median(theirs);
    std::printf("  qpdf --show-npages:                        %8.2f ms (median of %d)  pages=%s\n", f.qpdf, runs,
                answer.constData());
    std::printf("  ratio Vorlind / qpdf: %.2f\n", f.ours / f.qpdf);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int runs = 15;
    QTemporaryDir dir;
    const QString qpdf = QStandardPaths::findExecutable("qpdf");
    for (bool dense : {false, true}) {
        const QString path = dir.filePath(dense ? "dense.pdf" : "images.pdf");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bigPdf(300, 15 * 1024 * 1024 - 65536, dense)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        file.close();
        if (dense)
            std::printf("300 pages and %d small objects: %lld bytes\n", smallObjects, static_cast<long long>(QFileInfo(path).size()));
        else
            std::printf("300 pages with images: %lld bytes\n", static_cast<long long>(QFileInfo(path).size()));
        compare(path, qpdf, runs);
    }
    return 0;
}
