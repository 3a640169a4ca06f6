#include "host/app_module.h"

#include "host/first_frame.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QPointer>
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

std::optional<AppModule> loadAppModule(const QString &path, QString *error)
{
    // An absolute path only, so nothing along the library search path can stand in for it.
    if (!QFileInfo(path).isAbsolute()) {
        if (error)
            *error = QStringLiteral("not an absolute path: %1").arg(path);
        return std::nullopt;
    }
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("no such file: %1").arg(path);
        return std::nullopt;
    }
    // Never unloaded: the window, its content and the entry's work run on its code to the end.
    auto *library = new QLibrary(path);
    if (!library->load()) {
        if (error)
            *error = library->errorString();
        delete library;
        return std::nullopt;
    }
    auto fill = reinterpret_cast<AppModuleFunction>(library->resolve(appModuleSymbol));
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

void startAfterFirstFrame(HostWindow &window, const QString &path, QStringList arguments,
                          std::chrono::milliseconds fallback)
{
    auto *page = new FirstFramePage;
    window.setChildContent(page);
    window.show();
    QPointer<HostWindow> target(&window);
    auto started = std::make_shared<bool>(false);
    auto start = [target, path, arguments, started] {
        if (*started || !target)
            return;
        *started = true;
        QString error;
        std::optional<AppModule> module = loadAppModule(path, &error);
        if (!target)
            return;
        if (!module) {
            qCritical("the application could not be loaded: %s", qUtf8Printable(error));
            emit target->startFailed();
            return;
        }
        target->setChannels(std::move(module->channels));
        target->start(arguments, std::move(module->entry));
    };
    // Queued, so the page is off the stack when the root view replaces it.
    QObject::connect(page, &FirstFramePage::painted, &window, start, Qt::QueuedConnection);
    QTimer::singleShot(fallback, &window, start);
}
