// The document list with 10,000 and 100,000 documents: time to first show and to scroll from
// top to bottom, beside a plain QListView with uniform item sizes holding the same rows at the
// same height (so both scroll the same distance).

#include "l10n/app_localizations.h"
#include "ui/library/document_list.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cstdio>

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

// Scrolls the bar from top to bottom a page at a time, painting every step.
double scrollThrough(QScrollBar *bar, QWidget *painted)
{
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
    return timer.nsecsElapsed() / 1e6;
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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ovraTheme().apply(app);
    const std::unique_ptr<AppLocalizations> l = lookupAppLocalizations(QStringLiteral("en"));
    std::printf("%-10s %-22s %12s %12s\n", "documents", "list", "first show", "full scroll");
    for (int count : {10000, 100000}) {
        const Figures plain = plainList(*l, count);
        const Figures ours = ourList(*l, count);
        std::printf("%-10d %-22s %9.1f ms %9.1f ms\n", count, "plain QListView", plain.firstShowMs,
                    plain.scrollMs);
        std::printf("%-10d %-22s %9.1f ms %9.1f ms\n", count, "document list", ours.firstShowMs,
                    ours.scrollMs);
        std::printf("%-10d %-22s %11.2fx %11.2fx\n", count, "ratio", ours.firstShowMs / plain.firstShowMs,
                    ours.scrollMs / plain.scrollMs);
    }
    return 0;
}
