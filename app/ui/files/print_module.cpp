#include "ui/files/print_module.h"

#include "platform/code_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QtGlobal>

#include <stdexcept>

QString printModulePath()
{
    const QString folder = platform::codeFolder();
    if (folder.isEmpty())
        return QString();
#ifdef Q_OS_WIN
    return QDir(folder).filePath(QStringLiteral("vorlind-print.dll"));
#else
    return QDir(folder).filePath(QStringLiteral("libvorlind-print.so"));
#endif
}

std::optional<PrintModule> loadPrintModule(const QString &path, QString *error)
{
    const auto fail = [error](QString reason) -> std::optional<PrintModule> {
        if (error)
            *error = std::move(reason);
        return std::nullopt;
    };
    // An absolute path only, so nothing along the library search path can stand in for it.
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return fail(QStringLiteral("the print module has no absolute path: %1").arg(path));
    if (!QFileInfo::exists(path))
        return fail(QStringLiteral("no such file: %1").arg(path));
    // Never unloaded: a print may still run on its code when the caller forgets the module.
    auto *library = new QLibrary(path);
    if (!library->load()) {
        const QString reason = library->errorString();
        delete library;
        return fail(reason);
    }
    auto fill = reinterpret_cast<PrintModuleFunction>(library->resolve(printModuleSymbol));
    if (!fill)
        return fail(QStringLiteral("%1 has no function %2").arg(path, QLatin1String(printModuleSymbol)));
    PrintModule module;
    fill(&module);
    if (!module.renderPdfToPrinter || !module.printThroughDialog)
        return fail(QStringLiteral("%1 gave an incomplete print module").arg(path));
    return module;
}

PrintModule systemPrintModule()
{
    struct Loaded
    {
        std::optional<PrintModule> module;
        QString error;
    };
    // Initialised once, by the first caller, whichever thread it is on.
    static const Loaded loaded = [] {
        Loaded result;
        result.module = loadPrintModule(printModulePath(), &result.error);
        if (!result.module)
            qWarning("printing is not available: %s", qUtf8Printable(result.error));
        return result;
    }();
    if (!loaded.module)
        throw std::runtime_error("printing is not available: " + loaded.error.toStdString());
    return *loaded.module;
}
