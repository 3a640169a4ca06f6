#include "host/app_module.h"

#include "host/first_frame.h"
#include "platform/module_loading.h"
#include "host/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QThread>
#include <QTimer>

QString appModulePath(const QString &baseName)
{
#ifdef Q_OS_WIN
    const QString file = baseName + QStringLiteral(".dll");
#else
    const QString file = QStringLiteral("lib") + baseName + QStringLiteral(".so");
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(file);
}

namespace {

// The module of a loaded library, read on the window's thread, where its object is made.
std::optional<AppModule> readAppModule(QPluginLoader &loader, const QString &path, QString *error)
{
    auto *library = qobject_cast<AppModuleInterface *>(platform::moduleObject(loader, error));
    if (!library)
        return std::nullopt;
    AppModule module = library->appModule();
    if (!module.entry) {
        if (error)
            *error = QStringLiteral("%1 gave no entry").arg(path);
        return std::nullopt;
    }
    return module;
}

// What the entry waits for, in either order: the first frame on screen and the library loaded.
struct Launch
{
    QPointer<HostWindow> window;
    QString path;
    QStringList arguments;
    bool shown = false;
    bool loaded = false;
    // Kept for the process: the window, its content and the entry's work run on its code.
    QPluginLoader *loader = nullptr;
    QString error;
    bool started = false;
};

void startWhenReady(Launch &launch)
{
    if (launch.started || !launch.shown || !launch.loaded || !launch.window)
        return;
    launch.started = true;
    QString error = launch.error;
    std::optional<AppModule> module = launch.loader ? readAppModule(*launch.loader, launch.path, &error)
                                                    : std::nullopt;
    if (!module) {
        qCCritical(hostLog, "the application could not be loaded: %s", qUtf8Printable(error));
        emit launch.window->startFailed();
        return;
    }
    launch.window->setChannels(std::move(module->channels));
    launch.window->start(launch.arguments, std::move(module->entry));
}

} // namespace

std::optional<AppModule> loadAppModule(const QString &path, QString *error)
{
    std::unique_ptr<QPluginLoader> loader = platform::openModule(path, VorlindAppModuleInterface_iid, error);
    QPluginLoader *kept = platform::keepModuleLoader(std::move(loader));
    return kept ? readAppModule(*kept, path, error) : std::nullopt;
}

void startAfterFirstFrame(HostWindow &window, const QString &path, QStringList arguments,
                          std::chrono::milliseconds fallback)
{
    auto launch = std::make_shared<Launch>();
    launch->window = &window;
    launch->path = path;
    launch->arguments = std::move(arguments);

    // The library loads on a thread of its own while the window appears and the first frame is
    // drawn; the window's thread never waits for it. Its object is made on the window's thread.
    struct Opened
    {
        std::unique_ptr<QPluginLoader> loader;
        QString error;
    };
    auto opened = std::make_shared<Opened>();
    QThread *loading = QThread::create([opened, path] {
        opened->loader = platform::openModule(path, VorlindAppModuleInterface_iid, &opened->error);
    });
    QObject::connect(loading, &QThread::finished, &window, [launch, opened] {
        launch->loader = platform::keepModuleLoader(std::move(opened->loader));
        launch->error = opened->error;
        launch->loaded = true;
        startWhenReady(*launch);
    });
    QObject::connect(loading, &QThread::finished, loading, &QObject::deleteLater);
    // A window that goes first waits for the load to end, so the thread never outlives it.
    QObject::connect(&window, &QObject::destroyed, [guard = QPointer<QThread>(loading)] {
        if (guard)
            guard->wait();
    });
    loading->start();

    auto *page = new FirstFramePage;
    window.setChildContent(page);
    window.show();

    auto shown = [launch] {
        if (launch->shown)
            return;
        launch->shown = true;
        startWhenReady(*launch);
    };
    // Queued, so the page is off the stack when the root view replaces it.
    QObject::connect(page, &FirstFramePage::painted, &window, shown, Qt::QueuedConnection);
    QTimer::singleShot(fallback, &window, shown);
}
