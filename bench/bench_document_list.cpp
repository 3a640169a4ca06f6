// The document list with 10,000 and 100,000 documents: time to first show and to scroll from
// top to bottom, and the memory the list takes, beside a plain QListView with uniform item sizes
// over the same document records, painting their titles at the same height (so both scroll the
// same distance). Both are measured alike: each scroll step repaints the scrolled viewport (the
// document list's scroll area, as the main screen holds it, and the plain view's), and the memory
// is the peak of the resident set from before the records are made to the end of the scroll over
// the set before (the peak reset first). A plain list over the titles alone, without the records,
// is printed beside it. Each list runs in a process of its own (this program, started with
// --child). The instructions of the full scroll at the first row count are counted too
// (callgrind, the scroll alone; valgrind is needed), which the machine's load does not change.
// Bounds: instructions at most 1.15 times the plain list's over the same records, memory at
// 100,000 rows at most 1.3 times the same. Fails when a figure is over its bound or cannot be
// measured; --no-instructions leaves the count out (and is then judged on the rest).
//
//   bench_document_list [--no-instructions] [--rows N ...]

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

QString titleOf(int i)
{
    return QStringLiteral("Letter number %1 about the yearly statement").arg(i);
}

QList<DocumentListEntry> documents(int count)
{
    static const QStringList categories{"housing", "finance",     "insurance", "health",
                                        "work",    "authorities", "other"};
    QList<DocumentListEntry> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        OvraDocument d;
        d.id = QStringLiteral("doc-%1").arg(i);
        d.title = titleOf(i);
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

// The records' titles as a plain list model shows them: the records stay the model's.
class RecordTitles : public QAbstractListModel
{
public:
    explicit RecordTitles(QList<DocumentListEntry> entries) : entries(std::move(entries)) {}
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(entries.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return entries[index.row()].document.title;
    }

private:
    QList<DocumentListEntry> entries;
};

struct Figures
{
    double firstShowMs = 0;
    double scrollMs = 0;
    double memoryMiB = -1;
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

// A field of /proc/self/status in KiB (Linux), or -1.
long statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The memory one list takes: the peak of the resident set from here on over the set now.
class ListMemory
{
public:
    ListMemory()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        resetOk = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        clear.close();
        before = statusKiB("VmRSS:");
    }
    double mib() const
    {
        const long peak = statusKiB("VmHWM:");
        return resetOk && before >= 0 && peak >= 0 ? double(peak - before) / 1024.0 : -1;
    }

private:
    bool resetOk = false;
    long before = -1;
};

Figures ourList(const AppLocalizations &l, int count)
{
    const ListMemory memory;
    const QList<DocumentListEntry> entries = documents(count);
    Figures f;
    QElapsedTimer timer;
    timer.start();
    // As the main screen holds the rows: in a frameless scroll area of their own.
    QScrollArea area;
    area.setFrameShape(QFrame::NoFrame);
    area.setWidgetResizable(true);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    f.scrollMs = scrollThrough(area.verticalScrollBar(), area.viewport());
    f.memoryMiB = memory.mib();
    return f;
}

// A plain QListView at the rows' height over `model`, scrolled as the document list is.
Figures plainView(QAbstractItemModel &model, QElapsedTimer &timer)
{
    Figures f;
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
    return f;
}

// Over the same records as the document list.
Figures plainList(int count)
{
    const ListMemory memory;
    RecordTitles model(documents(count));
    QElapsedTimer timer;
    timer.start();
    Figures f = plainView(model, timer);
    f.memoryMiB = memory.mib();
    return f;
}

// Over the titles alone: no records are made.
Figures plainTitles(int count)
{
    const ListMemory memory;
    QStringList texts;
    texts.reserve(count);
    for (int i = 0; i < count; ++i)
        texts << titleOf(i);
    QStringListModel model(texts);
    texts.clear();
    QElapsedTimer timer;
    timer.start();
    Figures f = plainView(model, timer);
    f.memoryMiB = memory.mib();
    return f;
}

struct ChildFigures
{
    Figures times;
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
        if (fields.size() == 3)
            f.times = {fields[0].toDouble(), fields[1].toDouble(), fields[2].toDouble()};
        if (counted) {
            QFile file(outPath());
            if (file.open(QIODevice::ReadOnly)) {
                const QRegularExpression totals(QStringLiteral("^(?:totals|summary): (\\d+)"),
                                                QRegularExpression::MultilineOption);
                for (const QRegularExpressionMatch &match :
                     totals.globalMatch(QString::fromLatin1(file.readAll())))
                    f.instructions = std::max(f.instructions, match.captured(1).toDouble());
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
        const Figures f = std::strcmp(argv[2], "plain") == 0    ? plainList(count)
                          : std::strcmp(argv[2], "titles") == 0 ? plainTitles(count)
                                                                : ourList(*l, count);
        std::printf("%.1f %.1f %.2f\n", f.firstShowMs, f.scrollMs, f.memoryMiB);
        return 0;
    }
    QCoreApplication app(argc, argv);
    // A runtime folder for the children, so that none warns about a missing one.
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    bool instructions = true;
    QList<int> counts;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-instructions") == 0)
            instructions = false;
        else if (std::strcmp(argv[i], "--instructions") == 0)
            instructions = true;
        else if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc)
            counts << std::atoi(argv[++i]);
    }
    if (counts.isEmpty())
        counts = {10000, 100000};
    bool over = false;
    constexpr double memoryBound = 1.3;
    constexpr double instructionBound = 1.15;
    std::printf("%-10s %-28s %12s %12s %10s\n", "documents", "list", "first show", "full scroll", "memory");
    for (const int count : counts) {
        const ChildFigures plain = runChild(QStringLiteral("plain"), count);
        const ChildFigures titles = runChild(QStringLiteral("titles"), count);
        const ChildFigures ours = runChild(QStringLiteral("ours"), count);
        const auto row = [count](const char *name, const ChildFigures &c) {
            std::printf("%-10d %-28s %9.1f ms %9.1f ms %6.1f MiB\n", count, name, c.times.firstShowMs,
                        c.times.scrollMs, c.times.memoryMiB);
        };
        row("plain QListView, records", plain);
        row("plain QListView, titles", titles);
        row("document list", ours);
        const double memory = ours.times.memoryMiB / plain.times.memoryMiB;
        std::printf("%-10d %-28s %11.2fx %11.2fx %9.2fx", count, "ratio to the records' list",
                    ours.times.firstShowMs / plain.times.firstShowMs,
                    ours.times.scrollMs / plain.times.scrollMs, memory);
        if (count >= 100000) {
            const bool measured = ours.times.memoryMiB > 0 && plain.times.memoryMiB > 0;
            std::printf("  (memory at most %.1f: %s; %.2fx the titles' list)", memoryBound,
                        !measured              ? "NOT MEASURED"
                        : memory > memoryBound ? "OVER"
                                               : "within",
                        ours.times.memoryMiB / titles.times.memoryMiB);
            over = over || !measured || memory > memoryBound;
        }
        std::printf("\n");
    }
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    if (instructions && valgrind.isEmpty()) {
        std::printf("instructions not counted: no valgrind (scripts/deps.sh installs it): NOT JUDGED\n");
        over = true;
    }
    if (instructions && !valgrind.isEmpty()) {
        const int count = counts.first();
        // Instructions do not depend on the machine's load: both lists are counted at once.
        Child plainChild(QStringLiteral("plain"), count, valgrind);
        Child oursChild(QStringLiteral("ours"), count, valgrind);
        const ChildFigures plain = plainChild.finish();
        const ChildFigures ours = oursChild.finish();
        const double ratio = ours.instructions / plain.instructions;
        std::printf("%d rows, full scroll, instructions (callgrind): plain QListView over the records %.2f G, "
                    "document list %.2f G, ratio %.3f (at most %.2f: %s)\n",
                    count, plain.instructions / 1e9, ours.instructions / 1e9, ratio, instructionBound,
                    ratio > instructionBound ? "OVER" : "within");
        over = over || !(ratio <= instructionBound);
    }
    return over ? 1 : 0;
}
