#include "ui/files/print_module.h"

#include "platform/module_loading.h"

#include <QtGlobal>

#include <stdexcept>

QString printModulePath()
{
    return platform::moduleBesideCode(QStringLiteral("vorlind-print"));
}

std::optional<PrintModule> loadPrintModule(const QString &path, QString *error)
{
    // A print may still run on the module's code when the caller forgets the module.
    const auto fill = reinterpret_cast<PrintModuleFunction>(platform::loadModuleFunction(path, printModuleSymbol, error));
    if (!fill)
        return std::nullopt;
    PrintModule module;
    fill(&module);
    if (!module.renderPdfToPrinter || !module.printThroughDialog) {
        if (error)
            *error = QStringLiteral("%1 gave an incomplete print module").arg(path);
        return std::nullopt;
    }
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
