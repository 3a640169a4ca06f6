// Scrolling the page reader over a document of 100 pages from the first page to the last and
// back, with page images served at once by a fake loader, beside the same run over 10 pages:
// page requests, the most compressed pages and decoded images held at once, and the peak memory
// of each run over its start (the peak reset first). Bounds: the cache holds at most 24
// compressed pages; a page is requested at most once each way (10 pages, all cached: once); the
// memory does not grow with the page count beyond the cache, so the 100-page peak stays within
// the 10-page peak plus the 14 more compressed pages the cache may hold and one decoded page.
// Exits with 1 when a figure is over its bound.

#include "services/clock.h"
#include "ui/document/reader/document_reader.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QThreadPool>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>

namespace {

// A server-rendered page: an A4 JPEG at 150 dpi with lines of "text".
QByteArray pageTemplate()
{
    QImage page(1240, 1754, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setPen(QColor(40, 40, 40));
    for (int line = 0; line < 60; ++line) {
        const int width = 700 + (line * 137) % 300;
        painter.fillRect(120, 150 + line * 25, width, 9, QColor(60, 60, 60));
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "JPEG", 80);
    return bytes;
}

// Resident memory now and its peak since the last reset, in KiB.
qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Figures
{
    int requests = 0;
    int maxCached = 0;
    int maxDecoded = 0;
    qint64 startKiB = 0;
    qint64 peakKiB = 0;
    qint64 ms = 0;
};

Figures run(int pageCount, const QByteArray &image)
{
    ManualClock clock(QDateTime(QDate(2026, 12, 10), QTime(9, 0), QTimeZone::utc()));
    Figures figures;
    auto loader = [&figures, &image](int) -> QCoro::Task<QByteArray> {
        ++figures.requests;
        co_return QByteArray(image.constData(), image.size()); // fresh bytes, as from the network
    };
    resetPeak();
    figures.startKiB = statusKiB("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    {
        DocumentReader reader(pageCount, loader, 1, QStringLiteral("Page"), &clock);
        reader.setReducedMotion(true);
        reader.resize(900, 700);
        reader.show();
        auto settle = [&] {
            clock.advance(DocumentReaderState::settleDelay);
            for (int i = 0; i < 4; ++i)
                QCoreApplication::processEvents();
            figures.maxCached = std::max(figures.maxCached, int(reader.state().cacheOrder().size()));
            figures.maxDecoded = std::max(figures.maxDecoded, int(reader.decodedPages().size()));
        };
        settle();
        const double step = 250;
        for (double y = 0; y < reader.state().maxVertical(); y += step) {
            reader.state().scrollTo(y);
            settle();
        }
        reader.state().scrollTo(reader.state().maxVertical());
        settle();
        for (double y = reader.state().maxVertical(); y > 0; y -= step) {
            reader.state().scrollTo(y);
            settle();
        }
        reader.state().scrollTo(0);
        settle();
        QThreadPool::globalInstance()->waitForDone();
        settle();
        figures.peakKiB = statusKiB("VmHWM:");
    }
    figures.ms = timer.elapsed();
    return figures;
}

void print(int pages, const Figures &f)
{
    std::printf("%3d pages: %4d page requests, at most %2d compressed pages and %d decoded images held, "
                "peak +%.1f MiB over the start, %lld ms\n",
                pages, f.requests, f.maxCached, f.maxDecoded, (f.peakKiB - f.startKiB) / 1024.0,
                static_cast<long long>(f.ms));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QByteArray image = pageTemplate();
    std::printf("page image: %.1f KiB JPEG, %.1f MiB decoded\n", image.size() / 1024.0,
                1240.0 * 1754 * 4 / (1024 * 1024));
    // A first run warms up the image plug-ins and the thread pool.
    run(3, image);
    const Figures ten = run(10, image);
    const Figures hundred = run(100, image);
    print(10, ten);
    print(100, hundred);
    std::printf("requests per page scrolled past twice: %.2f (10 pages), %.2f (100 pages)\n",
                ten.requests / 10.0, hundred.requests / 100.0);
    constexpr int cache = DocumentReaderState::cacheSize;
    const double decodedMiB = 1240.0 * 1754 * 4 / (1024 * 1024);
    const double tenMiB = (ten.peakKiB - ten.startKiB) / 1024.0;
    const double hundredMiB = (hundred.peakKiB - hundred.startKiB) / 1024.0;
    const double memoryBound = tenMiB + (cache - 10) * image.size() / (1024.0 * 1024.0) + decodedMiB;
    const bool measured = ten.peakKiB > 0 && hundred.peakKiB > 0;
    const bool cached = std::max(ten.maxCached, hundred.maxCached) <= cache;
    const bool requests = ten.requests == 10 && hundred.requests <= 2 * 100;
    const bool memory = measured && hundredMiB <= memoryBound;
    std::printf("compressed pages held at most %d (bound %d: %s); requests %d and %d (bounds 10 and 200: %s); "
                "100-page peak +%.1f MiB (bound +%.1f MiB: %s)\n",
                std::max(ten.maxCached, hundred.maxCached), cache, cached ? "within" : "OVER", ten.requests,
                hundred.requests, requests ? "within" : "OVER", hundredMiB, memoryBound,
                !measured ? "NOT MEASURED"
                : memory  ? "within"
                          : "OVER");
    const bool ok = cached && requests && memory;
    std::printf("%s\n", ok ? "within bounds" : "OUT OF BOUNDS");
    return ok ? 0 : 1;
}
