#include "host/app_module.h"

#include "host/first_frame.h"
#include "host/pool_task.h"
#include "host/startup_heap.h"
#include "ui/type_tokens.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLibrary>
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

struct Opened
{
    QLibrary *library = nullptr;
    QString error;
};

// Loads the library; safe on any thread (of the library's code it runs only the initialisers
// of its statics, as loading a plugin on a worker thread would).
Opened openAppModule(const QString &path)
{
    // An absolute path only, so nothing along the library search path can stand in for it.
    if (!QFileInfo(path).isAbsolute())
        return {nullptr, QStringLiteral("not an absolute path: %1").arg(path)};
    if (!QFileInfo::exists(path))
        return {nullptr, QStringLiteral("no such file: %1").arg(path)};
    // Never unloaded: the window, its content and the entry's work run on its code to the end.
    auto *library = new QLibrary(path);
    if (!library->load()) {
        Opened failed{nullptr, library->errorString()};
        delete library;
        return failed;
    }
    // Made on the loading thread, which ends; the library is resolved on the window's.
    if (QCoreApplication *application = QCoreApplication::instance())
        library->moveToThread(application->thread());
    return {library, QString()};
}

std::optional<AppModule> readAppModule(const Opened &opened, const QString &path, QString *error)
{
    if (!opened.library) {
        if (error)
            *error = opened.error;
        return std::nullopt;
    }
    auto fill = reinterpret_cast<AppModuleFunction>(opened.library->resolve(appModuleSymbol));
    if (!fill) {
        if (error)
            *error = QStringLiteral("%1 has no function %2").arg(path, QLatin1String(appModuleSymbol));
        return std::nullopt;
    }
    AppModule module;
    fill(&module);
    if (!module.entry) {
        if (error)
            *error = QStringLiteral("%1 gave no entry").arg(path);
        return std::nullopt;
    }
    return module;
}

} // namespace

std::optional<AppModule> loadAppModule(const QString &path, QString *error)
{
    return readAppModule(openAppModule(path), path, error);
}

namespace {

// What the entry waits for, in either order: the first frame on screen and the library loaded.
struct Launch
{
    QPointer<HostWindow> window;
    QString path;
    QStringList arguments;
    bool shown = false;
    std::optional<Opened> opened;
    bool started = false;
};

void startWhenReady(Launch &launch)
{
    if (launch.started || !launch.shown || !launch.opened || !launch.window)
        return;
    launch.started = true;
    QString error;
    std::optional<AppModule> module = readAppModule(*launch.opened, launch.path, &error);
    if (!module) {
        qCritical("the application could not be loaded: %s", qUtf8Printable(error));
        emit launch.window->startFailed();
        return;
    }
    launch.window->setChannels(std::move(module->channels));
    launch.window->start(launch.arguments, std::move(module->entry));
}

// Lays out a word in the application's base face, regular, then bold in a later turn of the event
// loop, while the library is still loading: the face's files are then open and the font machinery
// started when the first page sets its text. One weight at a time, so that a load ending
// meanwhile waits for one of them at most.
void warmTextWhileLoading(std::shared_ptr<Launch> launch, QObject *context, int step = 0)
{
    static constexpr QFont::Weight weights[] = {QFont::Normal, QFont::Bold};
    if (launch->opened || step >= int(std::size(weights)))
        return;
    QFont font(OvraType::baseFamily);
    font.setPixelSize(14);
    font.setWeight(weights[step]);
    QFontMetrics(font).horizontalAdvance(QStringLiteral("Vorlind"));
    QMetaObject::invokeMethod(
        context, [launch, context, step] { warmTextWhileLoading(launch, context, step + 1); },
        Qt::QueuedConnection);
}

// The stand-ins Qt finds for a face named with others after it are kept for the process, not
// per thread: asked for here, the base face's are ready before the first page names it so.
void warmFallbacks()
{
    QFont font;
    font.setFamilies({OvraType::baseFamily, OvraType::baseFamily});
    font.setPixelSize(14);
    QFontMetrics(font).horizontalAdvance(QStringLiteral("Vorlind"));
}

} // namespace

void startAfterFirstFrame(HostWindow &window, const QString &path, QStringList arguments,
                          std::chrono::milliseconds fallback)
{
    auto launch = std::make_shared<Launch>(Launch{&window, path, std::move(arguments)});

    // The library loads on a thread of its own while the window appears and the first frame is
    // drawn; the window's thread never waits for it.
    auto result = std::make_shared<Opened>();
    QThread *loading = QThread::create([result, path] { *result = openAppModule(path); });
    QObject::connect(loading, &QThread::finished, &window, [launch, result] {
        launch->opened = *result;
        startWhenReady(*launch);
    });
    QObject::connect(loading, &QThread::finished, loading, &QObject::deleteLater);
    // A window that goes first waits for the load to end, so the thread never outlives it.
    QObject::connect(&window, &QObject::destroyed, [guard = QPointer<QThread>(loading)] {
        if (guard)
            guard->wait();
    });
    loading->start();

    // What the first page needs of Qt and would otherwise do on this thread at its first text:
    // the font database, filled in milliseconds. Asking for the standard sizes first makes the
    // platform's font database here, on this thread. The image plugins are not loaded ahead: no
    // first page reads an image through them, and their load ran beside the entry.
    QFontDatabase::standardSizes();
    auto fonts = std::make_shared<PoolTask>([] {
        QFontDatabase::families();
        warmFallbacks();
    });
    // Called off or waited for when the window goes, which is before the application object:
    // Qt ends the process when the font database is asked for after that (a start that fails at
    // once, or a window closed at once).
    QObject::connect(&window, &QObject::destroyed, [fonts] { fonts->finish(); });

    auto *page = new FirstFramePage;
    window.setChildContent(page);
    window.show();

    auto shown = [launch, context = &window] {
        if (launch->shown)
            return;
        launch->shown = true;
        // Free while the library is still loading: the heap's next huge page, which the entry
        // would otherwise clear, and the text the first page sets.
        warmStartupHeap();
        warmTextWhileLoading(launch, context);
        startWhenReady(*launch);
    };
    // Queued, so the page is off the stack when the root view replaces it.
    QObject::connect(page, &FirstFramePage::painted, &window, shown, Qt::QueuedConnection);
    QTimer::singleShot(fallback, &window, shown);
}
