// Recognition of files of several kinds at 1 MiB and at 15 MiB: it should cost what the format
// needs (a signature, the first 8 KiB of text, the end of a ZIP archive), not the size of the
// file. Exits with 1 when the larger file costs clearly more.
#include "services/capture/file_recognition.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double microseconds(const QByteArray &bytes, const QString &name, QString *id)
{
    std::vector<double> runs;
    for (int i = 0; i < 51; ++i) {
        QElapsedTimer timer;
        timer.start();
        const Recognition r = FileRecognition::recognize(bytes, name);
        runs.push_back(timer.nsecsElapsed() / 1e3);
        *id = r.error ? *r.error : r.format ? r.format->id() : QStringLiteral("neither");
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// A stored member at the start, filler, and an end record with an empty directory that begins
// where the record does.
QByteArray zipWithoutDirectory(qsizetype size)
{
    QByteArray zip(size, '\0');
    zip.replace(0, 4, "PK\x03\x04");
    char *end = zip.data() + size - 22;
    qToLittleEndian<quint32>(0x06054b50, end);
    qToLittleEndian<quint32>(quint32(size - 22), end + 16); // directory offset; entries, size: 0
    return zip;
}

} // namespace

int main()
{
    constexpr qsizetype small = 1024 * 1024;
    constexpr qsizetype large = 15 * 1024 * 1024;
    struct Case
    {
        const char *label;
        const char *name;
        QByteArray (*make)(qsizetype);
    };
    const Case cases[] = {
        {"PDF", "a.pdf", [](qsizetype n) { return "%PDF-1.7\n" + QByteArray(n - 9, 'x'); }},
        {"text named .txt", "a.txt", [](qsizetype n) { return QByteArray(n, 'a'); }},
        {"ZIP without directory", "a.docx", zipWithoutDirectory},
        {"binary named .txt", "a.txt", [](qsizetype n) { return QByteArray(n, '\x01'); }},
    };
    bool ok = true;
    std::printf("%-24s %14s %14s %8s  %s\n", "median of 51 runs", "1 MiB [us]", "15 MiB [us]", "ratio",
                "answer");
    for (const auto &c : cases) {
        QString smallId;
        QString largeId;
        const double a = microseconds(c.make(small), QString::fromLatin1(c.name), &smallId);
        const double b = microseconds(c.make(large), QString::fromLatin1(c.name), &largeId);
        // A microsecond of slack: the smallest figures are near the timer's resolution.
        const bool flat = b <= 2 * a + 1 && smallId == largeId;
        ok = ok && flat;
        std::printf("%-24s %14.2f %14.2f %8.2f  %s%s\n", c.label, a, b, b / a, qPrintable(largeId),
                    flat ? "" : "  (depends on the size)");
    }
    std::printf("15 MiB at most 2 x 1 MiB + 1 us allowed\n%s\n", ok ? "within bounds" : "OUT OF BOUNDS");
    return ok ? 0 : 1;
}
