// The local development server for the hosted-service API: run it, then start a Vorlind built
// with its address, key and CA file (scripts/run.sh does both).
#include "dev_server.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>

#include <cstdio>
#include <exception>

namespace {

// Flushed line by line, because stdout into a pipe or file is buffered in blocks, and someone
// waiting for a sign-in code would not see it.
void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

// Returns 2 for bad option values, 1 when an exception ends the server, and otherwise the result
// of the event loop.
int main(int argc, char **argv)
{
    // Page previews and converted files are painted without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The constructor picks the platform plugin, so the variable has to be set before it; a value
    // already in the environment is kept. Laying out text needs QGuiApplication, not just
    // QCoreApplication.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorlind-devserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Vorlind development server (HTTPS on 127.0.0.1)"));
    parser.addHelpOption();
    // GenericDataLocation is shared by all programs and does not add the application's name, so
    // the default appends a folder of its own.
    const QCommandLineOption dataOption(QStringLiteral("data"),
                                        QStringLiteral(
                                            "Folder of the server's state, files and certificates."),
                                        QStringLiteral("folder"),
                                        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                            + QStringLiteral("/vorlind-devserver"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port (0: any free one)."),
                                        QStringLiteral("port"), QStringLiteral("54321"));
    const QCommandLineOption stepOption(QStringLiteral("step-ms"),
                                        QStringLiteral("Milliseconds of each reading step."),
                                        QStringLiteral("ms"), QStringLiteral("1500"));
    const QCommandLineOption keyOption(QStringLiteral("key"), QStringLiteral("Publishable key clients send."),
                                       QStringLiteral("key"), QStringLiteral("vorlind-dev-publishable-key"));
    parser.addOptions({dataOption, portOption, stepOption, keyOption});
    // Ends the process by itself for --help and for unknown options.
    parser.process(app);

    bool portOk = false;
    bool stepOk = false;
    devserver::DevServerOptions options;
    // A relative folder is resolved against the current directory once, here, so the path printed
    // below is the full one.
    options.dataDirectory = QDir(parser.value(dataOption)).absolutePath();
    options.port = quint16(parser.value(portOption).toUInt(&portOk));
    options.stepMs = parser.value(stepOption).toInt(&stepOk);
    options.publishableKey = parser.value(keyOption);
    // A step of 0 ms is accepted; text that is not a number, a negative step and an empty key are
    // not.
    if (!portOk || !stepOk || options.stepMs < 0 || options.publishableKey.isEmpty()) {
        std::fprintf(stderr, "vorlind-devserver: bad --port, --step-ms or --key\n");
        return 2;
    }

    try {
        // Lives inside the try block through the whole event loop and is destroyed before app.
        devserver::DevServer server(options);
        // Only lines emitted from here on are printed; a signal sent during construction has no
        // receiver yet.
        QObject::connect(&server, &devserver::DevServer::logLine, &server, &say);
        // The address comes from the server, not from the options, where port 0 only asks for any
        // free port.
        say(QStringLiteral("Listening on %1").arg(server.url().toString()));
        say(QStringLiteral("Data: %1 (state.sqlite, objects/)").arg(options.dataDirectory));
        say(QStringLiteral("CA certificate: %1").arg(server.caFile()));
        say(QStringLiteral("Publishable key: %1").arg(server.publishableKey()));
        say(QStringLiteral("Sign-in and account-deletion codes are printed here instead of being e-mailed."));
        return app.exec();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "vorlind-devserver: %s\n", error.what());
        return 1;
    }
}
