// `cmake --install` into a temporary prefix, then the installed program started from there: its
// files where a Linux desktop looks for them, every library found inside the prefix through
// $ORIGIN (no build folder), and the program up to its first screen under the offscreen platform.
#include "support/built_paths.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <filesystem>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
extern "C" void __asan_init();
#endif

namespace {

// What LD_PRELOAD holds for the program: the probe, after the address sanitizer's runtime when
// this build has it (the runtime refuses to start unless it is the first library loaded).
QString probePreload()
{
    QString preload = builtPath(Built::screenProbe);
#if defined(__SANITIZE_ADDRESS__)
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&__asan_init), &info) != 0 && info.dli_fname)
        preload.prepend(QString::fromLocal8Bit(info.dli_fname) + QLatin1Char(':'));
#endif
    return preload;
}

const QString installDir = QStringLiteral(VORLIND_INSTALL_DIR);

// A tool's whole output, or a failure naming what it said.
struct Run
{
    bool ok = false;
    QString output;
};

Run run(const QString &program, const QStringList &arguments, int timeoutMs = 30000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(timeoutMs);
    Run result;
    result.output = QString::fromLocal8Bit(process.readAll());
    result.ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!finished)
        process.kill();
    return result;
}

// The lines of a process's output, collected as they come.
class Lines : public QObject
{
public:
    explicit Lines(QProcess &process) : process(process)
    {
        connect(&process, &QProcess::readyReadStandardOutput, this, [this] {
            while (this->process.canReadLine())
                all << QString::fromUtf8(this->process.readLine()).trimmed();
        });
    }
    bool wait(const QString &line, int ms) const
    {
        return QTest::qWaitFor([&] { return all.contains(line); }, ms);
    }
    QProcess &process;
    QStringList all;
};

} // namespace

class TestE2eInstall : public QObject
{
    Q_OBJECT

    QTemporaryDir prefix;

    QString installed(const QString &path) const { return QDir(prefix.path()).filePath(path); }
    QString canonicalPrefix() const
    {
        return QFileInfo(prefix.path()).canonicalFilePath() + QLatin1Char('/');
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(prefix.isValid());
        const Run install = run(builtPath(Built::cmakeCommand),
                                {QStringLiteral("--install"), builtPath(Built::buildDir),
                                 QStringLiteral("--prefix"), prefix.path()},
                                120000);
        QVERIFY2(install.ok, qPrintable(install.output));
    }

    // The program, its library, the print module, the command, the desktop entry and its icon.
    void filesAreWhereTheDesktopLooks_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("program") << installDir + QStringLiteral("/Vorlind");
        QTest::newRow("loaded library") << installDir + QStringLiteral("/libvorlind-app.so");
        QTest::newRow("print module") << installDir + QStringLiteral("/libvorlind-print.so");
        QTest::newRow("command") << QStringLiteral("bin/vorlind");
        QTest::newRow("desktop entry") << QStringLiteral("share/applications/vorlind.desktop");
        QTest::newRow("icon") << QStringLiteral("share/icons/hicolor/scalable/apps/vorlind.svg");
    }
    void filesAreWhereTheDesktopLooks()
    {
        QFETCH(QString, path);
        const QFileInfo file(installed(path));
        QVERIFY2(file.exists(), qPrintable(file.filePath()));
        QVERIFY(file.size() > 0);
        if (path == QStringLiteral("bin/vorlind")) {
            // A relative link, so that the prefix can be moved.
            QVERIFY(file.isSymLink());
            const std::filesystem::path target = std::filesystem::read_symlink(file.filePath().toStdString());
            QVERIFY2(target.is_relative(), target.c_str());
            QCOMPARE(file.canonicalFilePath(),
                     QFileInfo(installed(installDir + QStringLiteral("/Vorlind"))).canonicalFilePath());
            QVERIFY(file.isExecutable());
        }
    }

    // The entry starts the installed command and names the installed icon.
    void desktopEntry()
    {
        QFile file(installed(QStringLiteral("share/applications/vorlind.desktop")));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QHash<QString, QString> keys;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QStringLiteral("[Desktop Entry]"));
        for (const QString &line : lines) {
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals > 0)
                keys.insert(line.left(equals), line.mid(equals + 1));
        }
        QCOMPARE(keys.value(QStringLiteral("Type")), QStringLiteral("Application"));
        QCOMPARE(keys.value(QStringLiteral("Name")), QStringLiteral("Vorlind"));
        const QString command = keys.value(QStringLiteral("Exec")).section(QLatin1Char(' '), 0, 0);
        QVERIFY2(QFileInfo(installed(QStringLiteral("bin/") + command)).isExecutable(), qPrintable(command));
        const QString icon = keys.value(QStringLiteral("Icon"));
        QVERIFY(QFileInfo::exists(
            installed(QStringLiteral("share/icons/hicolor/scalable/apps/") + icon + QStringLiteral(".svg"))));
    }

    // Each file searches its own folder and nothing of the build; every library it links is found,
    // ours inside the prefix.
    void librariesResolveInsideThePrefix_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *name : {"Vorlind", "libvorlind-app.so", "libvorlind-print.so"})
            QTest::newRow(name) << installDir + QLatin1Char('/') + QLatin1String(name);
    }
    void librariesResolveInsideThePrefix()
    {
        QFETCH(QString, file);
        const QString path = installed(file);
        const Run dynamic = run(QStringLiteral("readelf"), {QStringLiteral("-d"), path});
        QVERIFY2(dynamic.ok, qPrintable(dynamic.output));
        static const QRegularExpression searchPath(QStringLiteral(R"(\((RPATH|RUNPATH)\).*\[(.*)\])"));
        QStringList searched;
        for (auto it = searchPath.globalMatch(dynamic.output); it.hasNext();)
            searched << it.next().captured(2);
        QCOMPARE(searched, QStringList{QStringLiteral("$ORIGIN")});
        QVERIFY2(!dynamic.output.contains(builtPath(Built::buildDir)), qPrintable(dynamic.output));

        const Run linked = run(QStringLiteral("ldd"), {path});
        QVERIFY2(linked.ok, qPrintable(linked.output));
        QVERIFY2(!linked.output.contains(QStringLiteral("not found")), qPrintable(linked.output));
        static const QRegularExpression ours(QStringLiteral(R"((lib(app|vorlind-[a-z]+)\.so) => (\S+))"));
        for (auto it = ours.globalMatch(linked.output); it.hasNext();) {
            const auto match = it.next();
            QVERIFY2(QFileInfo(match.captured(3)).canonicalFilePath().startsWith(canonicalPrefix()),
                     qPrintable(match.captured(0)));
        }
        // The program's library holds the application whole and the print module links nothing of
        // it: none brings the tests' libapp.so, which would be a second application in the process.
        QVERIFY2(!linked.output.contains(QStringLiteral("libapp.so")), qPrintable(linked.output));
    }

    // Started through the command in the prefix, away from the build folder, the program loads
    // its library from the prefix and shows its first screen.
    void startsToItsFirstScreen()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("LD_LIBRARY_PATH"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("LD_PRELOAD"), probePreload());
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        // No session bus of the person's is reached, and none is launched.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));

        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(home.path());
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Lines lines(program);
        program.start(installed(QStringLiteral("bin/vorlind")), {});
        QVERIFY(program.waitForStarted(10000));
        const auto stop = qScopeGuard([&program] {
            program.terminate();
            if (!program.waitForFinished(5000)) {
                program.kill();
                program.waitForFinished(5000);
            }
        });

        // A build without the four settings opens on the screen that lists them; one with them
        // on the application's own first page.
        if (QByteArray(VORLIND_BUILD_HAS_SETTINGS) == "1") {
            QVERIFY2(QTest::qWaitFor(
                         [&] { return lines.all.size() >= 2 || program.state() == QProcess::NotRunning; },
                         30000),
                     qPrintable(lines.all.join(QLatin1Char('\n'))));
        } else {
            QVERIFY2(lines.wait(QStringLiteral("painted: This app is not fully set up"), 30000),
                     qPrintable(lines.all.join(QLatin1Char('\n'))));
        }
        QCOMPARE(program.state(), QProcess::Running);

        // The libraries it runs are the prefix's.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QString mapped = QString::fromLocal8Bit(maps.readAll());
        const QString library = QFileInfo(installed(installDir + QStringLiteral("/libvorlind-app.so"))).canonicalFilePath();
        QVERIFY2(mapped.contains(library), qPrintable(library));
        // Nothing of the build folder but the probe itself.
        const QString probe = QFileInfo(builtPath(Built::screenProbe)).canonicalFilePath();
        for (const QString &line : mapped.split(QLatin1Char('\n'))) {
            if (line.contains(builtPath(Built::buildDir) + QLatin1Char('/')))
                QVERIFY2(line.endsWith(probe), qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(TestE2eInstall)
#include "tst_e2e_install.moc"
