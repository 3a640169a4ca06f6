#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "host/window_placement.h"

#include <functional>
#include <memory>

// The one top-level window of the program: it runs the application's entry and shows the
// application's root view as its content.
class HostWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr QPoint initialOrigin{10, 10};
    static constexpr QSize initialSize{1280, 720};
    static constexpr QSize minimumContentSize{500, 660};

    // The application's entry: arguments, then the function that receives the root view.
    using Entry = std::function<QCoro::Task<void>(QStringList, std::function<void(QWidget *)>)>;

    // Makes the host's channel handlers for this window once its content exists. The program
    // uses systemChannels() (part of the application library); tests pass their own or none, so
    // they never touch the machine.
    struct Channels
    {
        std::function<std::unique_ptr<QObject>(QWidget *window)> speech;
        std::function<std::unique_ptr<QObject>(QWidget *window)> incomingFiles;
    };
    static Channels systemChannels();

    explicit HostWindow(Channels channels = {}, QWidget *parent = nullptr);
    ~HostWindow() override;

    // Opens the window where the store says it was, inside the screens' available area, and keeps
    // its place there when it closes. Without a store it opens at the initial origin and size.
    void setPlacementStore(WindowPlacementStore store);

    // Replaces the channel handlers' makers; those made already stay until the next root view.
    void setChannels(Channels channels);

    // Runs the entry with the arguments; the window is shown once the root view exists.
    void start(QStringList arguments, Entry entry);

    // Puts the view into the window (the window owns it), fills the window with it and gives it
    // the keyboard focus.
    void setChildContent(QWidget *view);
    QWidget *childContent() const { return content; }

signals:
    // The application's entry failed before it produced a root view.
    void startFailed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QCoro::Task<void> run(QStringList arguments, Entry entry);
    void destroyContent();

    // Torn down first, in this order, before the view: the incoming-files handler removes this
    // process's inbox folder, the speech handler answers an open request with "cancelled".
    Channels channels;
    std::unique_ptr<QObject> incomingFilesHandler;
    std::unique_ptr<QObject> speechHandler;
    QPointer<QWidget> content;
    WindowPlacementStore placement;
    bool placedWithFrame = false;
};

// The program's command-line arguments without the program name, in order.
QStringList commandLineArguments(const QStringList &processArguments);
