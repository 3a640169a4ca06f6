#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QAction>

#include <chrono>
#include <utility>

class Clock;
class QLabel;
class QPushButton;
class QWidget;

// The message area of one page (or of a sheet's content where that has its own): shows one
// snack bar at a time at the page's bottom; a new message replaces the current one.
class MessageHost : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultDuration{4000};
    static constexpr int maxWidth = 560;

    // The host of page, made when it has none. clock: the timers (none: Qt's timers).
    static MessageHost *install(QWidget *page, Clock *clock = nullptr);
    // The host on widget or on its nearest ancestor; nullptr when none has one.
    static MessageHost *of(const QWidget *widget);

    ~MessageHost() override;

    // Shows text (plain text) with an optional action for duration. The host takes the action
    // and deletes it when the bar closes or another message replaces it; the bar's button shows
    // its text and, the bar closed, triggers it.
    void show(const QString &text, QAction *action = nullptr,
              std::chrono::milliseconds duration = defaultDuration);
    void dismiss();

    // While a bar shows, the page's layout keeps its height free at the bottom, so that the bar
    // covers none of the page's content: the actions of a sheet stay in view and in reach. For
    // pages whose content may move while a message shows (a sheet), not a whole screen.
    void setKeepsContentClear(bool keep);

    // A bar docked at the page's bottom (a navigation bar): while it shows, the message sits
    // above it instead of over it.
    void keepAbove(QWidget *docked);
    QWidget *dockedBar() const { return docked; }

    bool isShowing() const;
    QString text() const;
    // The bar ("snack-bar"), its text ("snack-bar-text") and its action ("snack-bar-action"),
    // made the first time a message shows or the bar is asked for.
    QWidget *bar() const;

signals:
    void shown(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MessageHost(QWidget *page, Clock *clock);
    void ensureBar();
    void place();
    void stopTimer();
    void releaseSpace();

    QWidget *page;
    QPointer<QWidget> docked;
    Clock *clock;
    QWidget *barWidget = nullptr;
    QLabel *textLabel = nullptr;
    QPushButton *actionButton = nullptr;
    QPointer<QAction> action;
    // Where the focus was before the keyboard reached the action: it goes back there after it.
    QPointer<QWidget> focusBefore;
    quint64 clockTimer = 0;
    int qtTimer = 0;
    quint64 generation = 0;
    bool keepsClear = false;
    std::optional<int> ownBottomMargin; // the layout's own, while a bar's space is kept

    void timerEvent(QTimerEvent *event) override;
};

// Shows text in the message host above widget, when there is one. True when it was shown; the
// action is deleted when it was not.
bool showMessage(const QWidget *widget, const QString &text, QAction *action = nullptr,
                 std::chrono::milliseconds duration = MessageHost::defaultDuration);

namespace kit {

// A snack bar's action labelled label that calls run with context as its receiver, so it does
// nothing once context is gone.
template<typename Run>
QAction *messageAction(const QString &label, const QObject *context, Run &&run)
{
    auto *made = new QAction(label);
    QObject::connect(made, &QAction::triggered, context, std::forward<Run>(run));
    return made;
}

// The same for an action that outlives the widget that offers it (an undo whose screen may have
// closed): run holds what it needs itself.
template<typename Run>
QAction *messageAction(const QString &label, Run &&run)
{
    auto *made = new QAction(label);
    QObject::connect(made, &QAction::triggered, made, std::forward<Run>(run));
    return made;
}

} // namespace kit
