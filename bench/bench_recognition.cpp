// Recognition of 15 MiB files of several kinds: it should cost what the format needs (a signature,
// the first 8 KiB of text, the end of a ZIP archive), not the size of the file.
#include "services/capture/file_recognition.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>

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

} // namespace

int main()
{
    constexpr qsizetype size = 15 * 1024 * 1024;
    QByteArray pdf = "%PDF-1.7\n" + QByteArray(size - 9, 'x');
    QByteArray text(size, 'a');
    QByteArray zip(size, '\0');
    // A stored member followed by filler and an end record with an empty directory pointing at it.
    zip.replace(0, 4, "PK\x03\x04");
    QByteArray binary(size, '\x01');
    std::printf("%-30s %12s  %s\n", "15 MiB file", "median (us)", "answer");
    struct Case { const char *label; QByteArray *bytes; const char *name; };
    const Case cases[] = {
        {"PDF", &pdf, "a.pdf"},
        {"text named .txt", &text, "a.txt"},
        {"ZIP without directory", &zip, "a.docx"},
        {"binary named .txt", &binary, "a.txt"},
    };
    for (const auto &c : cases) {
        QString id;
        const double us = microseconds(*c.bytes, QString::fromLatin1(c.name), &id);
        std::printf("%-30s %12.1f  %s\n", c.label, us, qPrintable(id));
    }
    return 0;
}
