#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedWidget;

// The pages of one window over a QStackedWidget: the first page (home) and the pages pushed
// over it, the top one shown. It also keeps the sheets, dialogs and menus open above its pages,
// so that a reset closes them all.
class Navigator : public QWidget
{
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // The navigator that widget lives in: its nearest ancestor, else the one in widget's window
    // (sheets lie over the window, outside the navigator).
    static Navigator *of(const QWidget *widget);

    // Replaces the first page; pages pushed over it stay. The navigator owns the page.
    void setHome(QWidget *page);
    // The widget that holds the pages. A page built as its child joins the navigator without
    // being moved, so the style sheet polishes it once and it is laid out in its own language.
    QWidget *pageParent() const;
    QWidget *home() const;
    QWidget *top() const;
    int depth() const;
    bool isOnTop(const QWidget *page) const;
    bool contains(const QWidget *page) const;

    // Shows page over the current top; resumes with the page's result once it is popped: empty
    // when it was popped without one, its result is of another type, or it went away otherwise.
    template<typename T>
    QCoro::Task<std::optional<T>> push(QWidget *page);
    QCoro::Task<QVariant> pushForResult(QWidget *page);
    // Shows page over the current top without waiting for it.
    void pushPage(QWidget *page);

    // Removes the top page (never home) with a result. False when only home is left.
    bool pop(const QVariant &result = QVariant());
    // Removes page (and every page above it) when it is a pushed page.
    bool popPage(QWidget *page, const QVariant &result = QVariant());
    void popToFirst();

    // A sheet, dialog or menu open above the pages, which closeOverlays ends without a result.
    // Forgotten when the overlay goes away.
    void addOverlay(QObject *overlay);
    int overlayCount() const;
    void closeOverlays();
    // Closes every overlay, then pops to the first page.
    void reset();

signals:
    // The page on top changed.
    void topChanged(QWidget *top);

private:
    struct Entry
    {
        QPointer<QWidget> page;
        QPointer<QObject> waiter; // resumes the push that waits for the page
        QPointer<QWidget> opener; // had the focus when the page came; gets it back when it goes
    };

    void removeAt(int index, const QVariant &result);
    // Shows now on top with the focus on opener when it lies in it, else on the page.
    void showTop(QWidget *now, QWidget *opener);
    void pruneOverlays();

    QStackedWidget *stack = nullptr;
    QPointer<QWidget> homePage;
    QList<Entry> pushed;
    QList<QPointer<QObject>> overlays;
};

template<typename T>
QCoro::Task<std::optional<T>> Navigator::push(QWidget *page)
{
    QCoro::Task<QVariant> waiting = pushForResult(page);
    const QVariant result = co_await std::move(waiting);
    if (!result.isValid() || result.metaType() != QMetaType::fromType<T>())
        co_return std::nullopt;
    co_return result.value<T>();
}
