// The document list with 10,000 and 100,000 documents: time to first show and to scroll from
// top to bottom, and the peak memory of the process, beside a plain QListView with uniform item
// sizes holding the same rows at the same height (so both scroll the same distance). Each list
// runs in a process of its own (this program, started with --child), so that the peaks are each
// list's own. With --instructions and valgrind at hand, the instructions of the full scroll at
// 10,000 rows are counted too (callgrind, the scroll alone), which the machine's load does not
// change. Bounds: instructions at most 1.25 times the plain list's, the peak at 100,000 rows at
// most 1.5 times. Fails when a figure is over its bound.
//
//   bench_document_list [--instructions] [--rows N ...]

#include "l10n/app_localizations.h"
#include "ui/document_kit/document_list.h"
#include "ui/document_kit/document_row_delegate.h"
#include "ui/document_kit/document_rows_view.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstring>

namespace {

QList<DocumentListEntry> documents(int count)
{
    static const QStringList categories{"housing", "finance",     "insurance", "health",
                                        "work",    "authorities", "other"};
    QList<DocumentListEntry> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        OvraDocument d;
        d.id = QStringLiteral("doc-%1").arg(i);
        d.title = QStringLiteral("Letter number %1 about the yearly statement").arg(i);
        d.category = categories[i % categories.size()];
        d.status = QStringLiteral("ready");
        d.createdAt = Instant::fromUtc(QDate(2026, 1, 1).addDays(i % 300));
        entries.append({d, std::nullopt});
    }
    return entries;
}

// The standard painting of a title, at the document rows' height.
class PlainRows : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(),
                DocumentRowDelegate::baseHeight(Qt::LeftToRight)};
    }
};

struct Figures
{
    double firstShowMs = 0;
    double scrollMs = 0;
};

// Scrolls the bar from top to bottom a page at a time, painting every step. Under callgrind only
// this is counted.
double scrollThrough(QScrollBar *bar, QWidget *painted)
{
    CALLGRIND_TOGGLE_COLLECT;
    QElapsedTimer timer;
    timer.start();
    bar->setValue(0);
    painted->repaint();
    const int step = std::max(1, bar->pageStep());
    for (int v = 0; v < bar->maximum(); v += step) {
        bar->setValue(v);
        painted->repaint();
    }
    bar->setValue(bar->maximum());
    painted->repaint();
    const double ms = timer.nsecsElapsed() / 1e6;
    CALLGRIND_TOGGLE_COLLECT;
    return ms;
}

// The high-water mark of this process's resident set, in KiB (Linux).
long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

Figures ourList(const AppLocalizations &l, int count)
{
    const QList<DocumentListEntry> entries = documents(count);
    Figures f;
    QElapsedTimer timer;
    timer.start();
    QScrollArea area;
    area.setWidgetResizable(true);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *rows = new DocumentRowsView(content);
    layout->addWidget(rows);
    area.setWidget(content);
    rows->setEntries(l, QStringLiteral("en"), entries);
    area.resize(1000, 720);
    area.show();
    area.repaint();
    QCoreApplication::processEvents();
    f.firstShowMs = timer.nsecsElapsed() / 1e6;
    f.scrollMs = scrollThrough(area.verticalScrollBar(), &area);
    return f;
}

Figures plainList(const AppLocalizations &l, int count)
{
    const QList<DocumentListEntry> entries = documents(count);
    Figures f;
    QElapsedTimer timer;
    timer.start();
    QStringList texts;
    texts.reserve(count);
    for (const DocumentListEntry &e : entries)
        texts << e.document.title;
    QStringListModel model(texts);
    QListView view;
    view.setUniformItemSizes(true);
    PlainRows delegate;
    view.setItemDelegate(&delegate);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setModel(&model);
    view.resize(1000, 720);
    view.show();
    view.repaint();
    QCoreApplication::processEvents();
    f.firstShowMs = timer.nsecsElapsed() / 1e6;
    f.scrollMs = scrollThrough(view.verticalScrollBar(), view.viewport());
    Q_UNUSED(l);
    return f;
}

struct ChildFigures
{
    Figures times;
    double peakMiB = -1;
    double instructions = -1; // of the scroll, under callgrind
};

// One list in a child process: "plain" or "ours", at count rows; under callgrind with a valgrind.
// Started and read apart, so that the two lists' counts can run side by side.
class Child
{
public:
    Child(const QString &list, int count, const QString &valgrind = QString()) : counted(!valgrind.isEmpty())
    {
        QStringList arguments{QStringLiteral("--child"), list, QString::number(count)};
        QString program = QCoreApplication::applicationFilePath();
        if (counted) {
            arguments.prepend(program);
            arguments = QStringList{QStringLiteral("--tool=callgrind"),
                                    QStringLiteral("--collect-atstart=no"), QStringLiteral("-q"),
                                    QStringLiteral("--callgrind-out-file=") + outPath()}
                        + arguments;
            program = valgrind;
        }
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
    }

    ChildFigures finish()
    {
        ChildFigures f;
        process.waitForFinished(-1);
        const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() == 3) {
            f.times = {fields[0].toDouble(), fields[1].toDouble()};
            f.peakMiB = fields[2].toDouble() / 1024.0;
        }
        if (counted) {
            QFile file(outPath());
            if (file.open(QIODevice::ReadOnly)) {
                const QRegularExpression totals(QStringLiteral("^(?:totals|summary): (\\d+)"),
                                                QRegularExpression::MultilineOption);
                const QRegularExpressionMatch match = totals.match(QString::fromLatin1(file.readAll()));
                if (match.hasMatch())
                    f.instructions = match.captured(1).toDouble();
            }
        }
        return f;
    }

private:
    QString outPath() const { return folder.filePath(QStringLiteral("callgrind.out")); }

    QTemporaryDir folder;
    QProcess process;
    bool counted;
};

ChildFigures runChild(const QString &list, int count)
{
    return Child(list, count).finish();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) {
        QApplication app(argc, argv);
        ovraTheme().apply(app);
        const std::unique_ptr<AppLocalizations> l = lookupAppLocalizations(QStringLiteral("en"));
        const int count = std::atoi(argv[3]);
        const Figures f = std::strcmp(argv[2], "plain") == 0 ? plainList(*l, count) : ourList(*l, count);
        std::printf("%.1f %.1f %ld\n", f.firstShowMs, f.scrollMs, peakKiB());
        return 0;
    }
    QCoreApplication app(argc, argv);
    // A runtime folder for the children, so that none warns about a missing one.
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    bool instructions = false;
    QList<int> counts;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--instructions") == 0)
            instructions = true;
        else if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc)
            counts << std::atoi(argv[++i]);
    }
    if (counts.isEmpty())
        counts = {10000, 100000};
    bool over = false;
    std::printf("%-10s %-18s %12s %12s %10s\n", "documents", "list", "first show", "full scroll", "peak");
    for (const int count : counts) {
        const ChildFigures plain = runChild(QStringLiteral("plain"), count);
        const ChildFigures ours = runChild(QStringLiteral("ours"), count);
        std::printf("%-10d %-18s %9.1f ms %9.1f ms %6.1f MiB\n", count, "plain QListView",
                    plain.times.firstShowMs, plain.times.scrollMs, plain.peakMiB);
        std::printf("%-10d %-18s %9.1f ms %9.1f ms %6.1f MiB\n", count, "document list",
                    ours.times.firstShowMs, ours.times.scrollMs, ours.peakMiB);
        const double memory = ours.peakMiB / plain.peakMiB;
        std::printf("%-10d %-18s %11.2fx %11.2fx %9.2fx", count, "ratio",
                    ours.times.firstShowMs / plain.times.firstShowMs,
                    ours.times.scrollMs / plain.times.scrollMs, memory);
        if (count >= 100000) {
            std::printf("  (memory at most 1.5: %s)", memory > 1.5 ? "OVER" : "within");
            over = over || memory > 1.5;
        }
        std::printf("\n");
    }
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (instructions && valgrind.isEmpty())
        std::printf("instructions not counted: no valgrind\n");
    if (instructions && !valgrind.isEmpty()) {
        const int count = counts.first();
        // Instructions do not depend on the machine's load: both lists are counted at once.
        Child plainChild(QStringLiteral("plain"), count, valgrind);
        Child oursChild(QStringLiteral("ours"), count, valgrind);
        const ChildFigures plain = plainChild.finish();
        const ChildFigures ours = oursChild.finish();
        const double ratio = ours.instructions / plain.instructions;
        std::printf("%d rows, full scroll, instructions (callgrind): plain QListView %.2f G, document list %.2f G, "
                    "ratio %.2f (at most 1.25: %s)\n",
                    count, plain.instructions / 1e9, ours.instructions / 1e9, ratio,
                    ratio > 1.25 ? "OVER" : "within");
        over = over || !(ratio <= 1.25);
    }
    return over ? 1 : 0;
}
