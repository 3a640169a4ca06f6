#include "host/host_window.h"
#include "host/logging.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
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

namespace {

QList<QRect> availableAreas()
{
    // The primary screen first: a place on no screen goes there.
    QList<QRect> areas;
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        areas << primary->availableGeometry();
    for (const QScreen *screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas << screen->availableGeometry();
    return areas;
}

} // namespace

void HostWindow::setPlacementStore(WindowPlacementStore store)
{
    placement = std::move(store);
    const std::optional<QRect> saved = placement.load ? placement.load() : std::nullopt;
    const QRect placed = placeWindow(saved.value_or(QRect(initialOrigin, initialSize)), availableAreas());
    // A screen lower than the window's minimum (a small laptop at a large scale) lowers the minimum.
    setMinimumSize(minimumContentSize.boundedTo(placed.size()).expandedTo(QSize(1, 1)));
    setGeometry(placed);
}

void HostWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!placement.load || placedWithFrame)
        return;
    placedWithFrame = true;
    // The frame is known once the window manager has framed the window: the whole of it, frame
    // included, stays on the screen (at scale 2 a 1280x720 window ran off a 2560x1600 screen).
    QTimer::singleShot(0, this, [this] {
        const QRect frame = frameGeometry();
        const QRect inner = geometry();
        const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                               frame.right() - inner.right(), frame.bottom() - inner.bottom());
        const QRect placed = placeWindow(inner, availableAreas(), margins);
        if (placed != inner)
            setGeometry(placed);
    });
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
        qCCritical(hostLog, "the application could not start");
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
    // Its place as a normal window, also when it closes maximised.
    if (placement.save)
        placement.save(isMaximized() || isFullScreen() ? normalGeometry() : geometry());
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
