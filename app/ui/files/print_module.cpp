/*
 * Locates the print module beside this library, loads it on first demand and keeps the outcome of
 * that single attempt, whether module or error.
 */
#include "ui/files/print_module.h"

#include "platform/module_loading.h"

#include <QtGlobal>

#include <stdexcept>

QString printModulePath()
{
    return platform::moduleBesideCode(QStringLiteral("vorlind-print"));
}

PrintModule *loadPrintModule(const QString &path, QString *error)
{
    return platform::loadModule<PrintModule>(path, error);
}

PrintModule &systemPrintModule()
{
    // Keeps the reason next to the null pointer, so that later calls can throw with it without
    // trying the file again.
    struct Loaded
    {
        PrintModule *module = nullptr;
        QString error;
    };
    // Initialised once, by the first caller.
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
