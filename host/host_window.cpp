#include "host/host_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#ifdef Q_OS_WIN
#include "host/win/win_host.h"
#endif

HostWindow::HostWindow(Channels channels, QWidget *parent)
    : QWidget(parent, Qt::Window), channels(std::move(channels))
{
    setWindowTitle(QStringLiteral("Vorlind"));
    move(initialOrigin);
    resize(initialSize);
    setMinimumSize(minimumContentSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
#ifdef Q_OS_WIN
    setWindowIcon(winhost::programIcon());
    winhost::applyTitleBarTheme(reinterpret_cast<void *>(winId()));
#endif
}

HostWindow::~HostWindow()
{
    destroyContent();
}

void HostWindow::setChannels(Channels channels)
{
    this->channels = std::move(channels);
}

void HostWindow::start(QStringList arguments, Entry entry)
{
    // Runs on by itself; run() catches its own errors.
    run(std::move(arguments), std::move(entry));
}

QCoro::Task<void> HostWindow::run(QStringList arguments, Entry entry)
{
    QPointer<HostWindow> self(this);
    const std::function<void(QWidget *)> setRootView = [self](QWidget *view) {
        if (!self) {
            delete view;
            return;
        }
        // Speech first, then the content, then the incoming files: a handler made again replaces
        // the old one only after that one is gone (both share this process's folder).
        self->speechHandler.reset();
        if (self->channels.speech)
            self->speechHandler = self->channels.speech(self);
        self->setChildContent(view);
        self->incomingFilesHandler.reset();
        if (self->channels.incomingFiles)
            self->incomingFilesHandler = self->channels.incomingFiles(self);
        self->show();
    };
    try {
        QCoro::Task<void> running = entry(std::move(arguments), setRootView);
        co_await std::move(running);
    } catch (const std::exception &) {
        qCritical("the application could not start");
        if (self && !self->content)
            emit self->startFailed();
    }
}

void HostWindow::setChildContent(QWidget *view)
{
    if (content && content != view)
        delete content;
    content = view;
    if (!view)
        return;
    view->setParent(this);
    layout()->addWidget(view);
    view->show();
    view->setFocus();
}

void HostWindow::destroyContent()
{
    incomingFilesHandler.reset();
    speechHandler.reset();
    delete content;
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    destroyContent();
    QWidget::closeEvent(event);
}

bool HostWindow::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
#ifdef Q_OS_WIN
    winhost::handleThemeMessage(eventType, message);
#endif
    return QWidget::nativeEvent(eventType, message, result);
}

QStringList commandLineArguments(const QStringList &processArguments)
{
    return processArguments.mid(1);
}
