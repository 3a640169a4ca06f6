// The program over the real Secret Service of a Linux desktop: a keyring daemon on a private
// session bus, started here, never the developer's own. The program runs as its own process with
// the system's secure store (this test program started again as "the program"), signs in, saves a
// document as a draft while the server is down and is killed; started again, it is still signed
// in, reads the draft back with the key kept in the keyring and uploads it.
#include "support/built_paths.h"
#include "e2e_support.h"
#include "services/preferences.h"
#include "support/letter_pdf.h"
#include "l10n/app_localizations.h"
#include "ui/root/ovra_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <cstdio>

namespace {

const QString address = QStringLiteral("ada@example.org");
const QString terms = QStringLiteral("customer-2026-11-27.1");
const QString letterTitle = QStringLiteral("Stadtwerke Nordhafen");

// The environment variable that turns this program into the program under test.
const char *const programMode = "VORLIND_E2E_KEYRING_PROGRAM";

// ---- The program ---------------------------------------------------------------------------

// The program as the host starts it, but with the development server's settings given at run
// time. The secure stores, the preferences and the data folder are the system's (the test
// points them at its own folders and bus). Its steps are told on standard output.
class Program : public E2eHands
{
public:
    Program()
        : origin(qEnvironmentVariable("VORLIND_E2E_ORIGIN")),
          folder(qEnvironmentVariable("VORLIND_E2E_FOLDER"))
    {
    }

    int run(const QByteArray &mode)
    {
        const bool firstRun = mode == "first";
        const bool noKeyring = mode == "no keyring";
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(QSslCertificate::fromPath(qEnvironmentVariable("VORLIND_E2E_CA")));
        QSslConfiguration::setDefaultConfiguration(ssl);

        const BuildSettings settings{origin, QStringLiteral("vorlind-dev-publishable-key"), origin, terms};
        AppStart start;
        start.plan = StartupPlan::decide(settings);
        auto preferences = std::make_unique<SettingsPreferences>(folder + QStringLiteral("/preferences.ini"));
        preferences->setValue(QStringLiteral("onboarded"), true);
        preferences->setValue(QStringLiteral("locale"), QStringLiteral("de"));
        start.services.preferences = std::move(preferences);

        openWindow(std::move(start));
        // Never outlives a test that went away without killing it.
        QTimer::singleShot(90'000, [] { QCoreApplication::exit(2); });
        QTimer::singleShot(0, [this, firstRun, noKeyring] {
            const QString failure = noKeyring  ? signInAndChooseAFile()
                                    : firstRun ? signInAndQueue()
                                               : restoreAndUpload();
            if (!failure.isEmpty())
                say(QStringLiteral("failed: ") + failure);
            if (!firstRun || !failure.isEmpty())
                QCoreApplication::exit(failure.isEmpty() ? 0 : 1);
            // The first run waits to be killed.
        });
        return QCoreApplication::exec();
    }

private:
    static void say(const QString &line)
    {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    }

    // Waits for a file the test writes, and answers its first line.
    QString awaitNote(const QString &name) const
    {
        QFile note(folder + QLatin1Char('/') + name);
        if (!QTest::qWaitFor([&] { return note.exists(); }, 20000) || !note.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(note.readLine()).trimmed();
    }

    QString signIn(const QString &email)
    {
        if (!QTest::qWaitFor([&] { return root && find(QStringLiteral("auth-screen")); }, 15000))
            return QStringLiteral("no sign-in page");
        if (!type(QStringLiteral("auth-email"), email) || !click(QStringLiteral("auth-submit"))
            || !tick(QStringLiteral("auth-terms")) || !tick(QStringLiteral("health-consent"))
            || !click(QStringLiteral("auth-submit")))
            return QStringLiteral("the e-mail step did not go through");
        if (!QTest::qWaitFor([&] { return find(QStringLiteral("auth-code")); }, 10000))
            return QStringLiteral("no code field");
        const QString code = awaitNote(QStringLiteral("code"));
        if (code.isEmpty() || !type(QStringLiteral("auth-code"), code)
            || !click(QStringLiteral("auth-submit")))
            return QStringLiteral("the code step did not go through");
        if (!QTest::qWaitFor([&] { return find(QStringLiteral("workspace-screen")); }, 20000))
            return QStringLiteral("not signed in");
        say(QStringLiteral("signed in ") + root->controller().session().user()->id);
        return {};
    }

    // The visible message at the bottom of the window, once there is one.
    QString awaitMessage() const
    {
        QString shown;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                for (QLabel *label : window->findChildren<QLabel *>(QStringLiteral("snack-bar-text")))
                    if (label->isVisible() && !label->text().isEmpty())
                        shown = label->text();
                return !shown.isEmpty();
            },
            20000));
        return shown;
    }

    // A desktop without a keyring: the empty library's "Choose a file", a letter chosen in the
    // open dialog, and the message the window shows for it.
    QString signInAndChooseAFile()
    {
        if (const QString failure = signIn(QStringLiteral("bea@example.org")); !failure.isEmpty())
            return failure;
        const QString path = folder + QStringLiteral("/Mahnung.pdf");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(letterPdf({letterTitle, QStringLiteral("Zahlungserinnerung")})) <= 0)
            return QStringLiteral("no letter");
        file.close();
        if (!QTest::qWaitFor(
                [&] {
                    auto *choose = find<QAbstractButton>(QStringLiteral("empty-choose-file"));
                    return choose && choose->isEnabled();
                },
                20000)
            || !click(QStringLiteral("empty-choose-file")))
            return QStringLiteral("no \"Choose a file\"");
        QFileDialog *dialog = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    for (QWidget *top : QApplication::topLevelWidgets())
                        if (auto *shown = qobject_cast<QFileDialog *>(top); shown && shown->isVisible())
                            dialog = shown;
                    return dialog != nullptr;
                },
                10000))
            return QStringLiteral("no open dialog");
        dialog->selectFile(path);
        static_cast<QDialog *>(dialog)->accept();
        const QString shown = awaitMessage();
        if (shown.isEmpty())
            return QStringLiteral("no message");
        say(QStringLiteral("message ") + shown);
        say(QStringLiteral("drafts ") + QString::number(root->controller().uploads().drafts().size()));
        return {};
    }

    QString signInAndQueue()
    {
        if (const QString failure = signIn(address); !failure.isEmpty())
            return failure;

        // The server is gone now: the letter waits on this device.
        if (awaitNote(QStringLiteral("offline")).isEmpty())
            return QStringLiteral("the server was not stopped");
        const QString path = folder + QStringLiteral("/Abschlag.pdf");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(letterPdf({letterTitle, QStringLiteral("Ihr neuer Abschlag ab März 2027")})) <= 0)
            return QStringLiteral("no letter");
        file.close();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &drop);
        if (!QTest::qWaitFor(
                [&] {
                    const QList<LocalDraft> &drafts = root->controller().uploads().drafts();
                    return drafts.size() == 1 && find(QStringLiteral("draft-") + drafts.front().id);
                },
                15000))
            return QStringLiteral("the letter is not waiting");
        say(QStringLiteral("queued ") + root->controller().uploads().drafts().front().id);
        return {};
    }

    QString restoreAndUpload()
    {
        // Signed in without a code: the session came out of the keyring. (The sign-in page shows
        // while the account is read.)
        if (!QTest::qWaitFor(
                [&] {
                    return root && find(QStringLiteral("workspace-screen"))
                           && root->controller().session().user();
                },
                15000))
            return QStringLiteral("signed out after the restart");
        say(QStringLiteral("restored ") + root->controller().session().user()->id);
        // The library lists the letter with the title the server read, and nothing waits any more.
        if (!QTest::qWaitFor(
                [&] {
                    for (const OvraDocument &document : root->controller().library().documents())
                        if (document.title == letterTitle && document.status == QLatin1String("ready"))
                            return root->controller().uploads().drafts().isEmpty();
                    return false;
                },
                30000))
            return QStringLiteral("the waiting letter was not filed");
        say(QStringLiteral("filed"));
        return {};
    }

    QString origin;
    QString folder;
};

// ---- The test ------------------------------------------------------------------------------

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
    // The rest of the first line that starts with prefix, once there is one.
    std::optional<QString> after(const QString &prefix) const
    {
        for (const QString &line : all)
            if (line.startsWith(prefix))
                return line.mid(prefix.size());
        return std::nullopt;
    }
    bool wait(const QString &prefix, int ms) const
    {
        return QTest::qWaitFor([&] { return after(prefix).has_value(); }, ms);
    }
    QProcess &process;
    QStringList all;
};

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

class TestE2eKeyring : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    QProcessEnvironment environment; // the private desktop: bus, home and XDG folders
    QProcess bus;
    QProcess keyring;
    QProcess server;
    std::unique_ptr<Lines> serverLines;
    int port = 0;
    QString caFile;

    QString path(const QString &name) const { return folder.filePath(name); }

    void startServer(int onPort)
    {
        serverLines = std::make_unique<Lines>(server);
        server.setProgram(builtPath(Built::devServer));
        server.setArguments({QStringLiteral("--data"), path(QStringLiteral("server")),
                             QStringLiteral("--port"), QString::number(onPort), QStringLiteral("--step-ms"),
                             QStringLiteral("200")});
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start();
        QVERIFY(server.waitForStarted(5000));
        QVERIFY(serverLines->wait(QStringLiteral("CA certificate: "), 10000));
        QVERIFY(serverLines->after(QStringLiteral("Listening on ")));
        port = QUrl(*serverLines->after(QStringLiteral("Listening on "))).port();
        caFile = *serverLines->after(QStringLiteral("CA certificate: "));
    }

    // busAddress: another session bus than the keyring's; its output then comes with standard
    // output.
    void startProgram(QProcess &program, const QString &mode, const QString &busAddress = QString())
    {
        QProcessEnvironment env = environment;
        if (!busAddress.isEmpty())
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        env.insert(QString::fromLatin1(programMode), mode);
        env.insert(QStringLiteral("VORLIND_E2E_ORIGIN"), QStringLiteral("https://127.0.0.1:%1").arg(port));
        env.insert(QStringLiteral("VORLIND_E2E_CA"), caFile);
        env.insert(QStringLiteral("VORLIND_E2E_FOLDER"), path(QStringLiteral("program")));
        program.setProcessEnvironment(env);
        program.setProgram(QCoreApplication::applicationFilePath());
        program.setProcessChannelMode(busAddress.isEmpty() ? QProcess::ForwardedErrorChannel
                                                           : QProcess::MergedChannels);
        program.start();
        QVERIFY(program.waitForStarted(5000));
    }

    // A session bus of its own in the folder's sub, which activates nothing; its address.
    QString startBus(QProcess &daemon, const QString &sub)
    {
        const QString busAt = path(sub);
        if (!QDir().mkpath(busAt))
            return {};
        QFile config(busAt + QStringLiteral("/session.conf"));
        if (!config.open(QIODevice::WriteOnly))
            return {};
        config.write(
            QStringLiteral(
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>\n"
                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                .arg(busAt)
                .toUtf8());
        config.close();
        daemon.start(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")),
                     {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                      QStringLiteral("--print-address=1")});
        if (!daemon.waitForStarted(5000) || !QTest::qWaitFor([&] { return daemon.canReadLine(); }, 5000))
            return {};
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        return address.startsWith(QLatin1String("unix:")) ? address : QString();
    }

    void note(const QString &name, const QString &text)
    {
        QFile file(path(QStringLiteral("program/") + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8() + '\n');
    }

    // The items the keyring holds for the program (under the key, when one is given), asked over
    // the private bus.
    QStringList keyringItems(const QString &key = {})
    {
        QString attributes = QStringLiteral("dict:string:string:server,Vorlind");
        if (!key.isEmpty())
            attributes += QStringLiteral(",user,") + key;
        QProcess ask;
        ask.setProcessEnvironment(environment);
        ask.start(QStringLiteral("dbus-send"),
                  {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                   QStringLiteral("--dest=org.freedesktop.secrets"),
                   QStringLiteral("/org/freedesktop/secrets"),
                   QStringLiteral("org.freedesktop.Secret.Service.SearchItems"), attributes});
        if (!ask.waitForFinished(5000) || ask.exitCode() != 0)
            return {};
        QStringList items;
        static const QRegularExpression item(
            QStringLiteral("object path \"(/org/freedesktop/secrets/collection/[^\"]+)\""));
        for (auto it = item.globalMatch(QString::fromUtf8(ask.readAllStandardOutput())); it.hasNext();)
            items << it.next().captured(1);
        return items;
    }

    QStringList draftFiles() const
    {
        QStringList files;
        QDirIterator it(path(QStringLiteral("home/data")), {QStringLiteral("*.draft")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

private slots:
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        const QString busDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        const bool libsecret = QLibrary(QStringLiteral("secret-1"), 0).load();
        if (daemon.isEmpty() || busDaemon.isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty() || !libsecret)
            QSKIP(
                "gnome-keyring, libsecret-1-0, dbus-daemon or dbus-bin is not installed (scripts/deps.sh installs them)");
        QVERIFY(folder.isValid());
        for (const char *sub : {"home/data", "home/config", "home/cache", "home/run", "bus", "program"})
            QVERIFY(QDir().mkpath(path(QString::fromLatin1(sub))));
        QVERIFY(QFile::setPermissions(path(QStringLiteral("home/run")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        // A bus of its own that activates nothing: no service of the machine starts on it.
        const QString busAddress = startBus(bus, QStringLiteral("bus"));
        QVERIFY(!busAddress.isEmpty());

        // Whatever the test and the program touch lies in the temporary folder.
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("home/data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("home/config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("home/cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("home/run")));
        // QtKeychain would prefer KWallet on a KDE desktop.
        for (const char *name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",
                                 "KDE_FULL_SESSION", "GNOME_KEYRING_CONTROL", "DBUS_SYSTEM_BUS_ADDRESS"})
            environment.remove(QString::fromLatin1(name));

        keyring.setProcessEnvironment(environment);
        // The daemon's complaints are no failure of the program; they are shown when the test fails.
        keyring.setProcessChannelMode(QProcess::MergedChannels);
        keyring.setStandardOutputFile(path(QStringLiteral("keyring.log")));
        keyring.start(daemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                               QStringLiteral("--components=secrets")});
        QVERIFY(keyring.waitForStarted(5000));
        keyring.write("e2e-keyring");
        keyring.closeWriteChannel();
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         QProcess ask;
                         ask.setProcessEnvironment(environment);
                         ask.start(QStringLiteral("dbus-send"),
                                   {QStringLiteral("--session"), QStringLiteral("--print-reply=literal"),
                                    QStringLiteral("--dest=org.freedesktop.DBus"),
                                    QStringLiteral("/org/freedesktop/DBus"),
                                    QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                                    QStringLiteral("string:org.freedesktop.secrets")});
                         return ask.waitForFinished(3000) && ask.readAllStandardOutput().contains("true");
                     },
                     10000),
                 "the keyring daemon did not appear on the private bus");

        startServer(0);
    }

    void cleanup()
    {
        if (!QTest::currentTestFailed())
            return;
        QFile log(path(QStringLiteral("keyring.log")));
        if (log.open(QIODevice::ReadOnly))
            qWarning("the keyring daemon said:\n%s", log.readAll().constData());
        if (serverLines)
            qWarning("the server said:\n%s", qPrintable(serverLines->all.join(u'\n')));
    }

    void cleanupTestCase()
    {
        stop(server);
        stop(keyring);
        stop(bus);
    }

    void aDraftSurvivesAKilledProgramThroughTheKeyring()
    {
        QProcess first;
        Lines firstLines(first);
        startProgram(first, QStringLiteral("first"));
        if (QTest::currentTestFailed())
            return;
        const auto cleanupFirst = qScopeGuard([&] {
            first.kill();
            first.waitForFinished(5000);
        });

        // Signing in with the code the server printed.
        const QString prefix = QStringLiteral("Sign-in code for %1: ").arg(address);
        QVERIFY2(serverLines->wait(prefix, 20000), qPrintable(firstLines.all.join(u'\n')));
        note(QStringLiteral("code"), *serverLines->after(prefix));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(firstLines.wait(QStringLiteral("signed in "), 20000),
                 qPrintable(firstLines.all.join(u'\n')));
        const QString userId = *firstLines.after(QStringLiteral("signed in "));
        // The session is in the keyring.
        QTRY_VERIFY_WITH_TIMEOUT(!keyringItems(QStringLiteral("vorlind-supabase-session")).isEmpty(), 10000);

        // With the server down, the letter is saved as a draft and waits.
        const int serverPort = port;
        stop(server);
        note(QStringLiteral("offline"), QStringLiteral("yes"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(firstLines.wait(QStringLiteral("queued "), 20000), qPrintable(firstLines.all.join(u'\n')));
        const QString draftId = *firstLines.after(QStringLiteral("queued "));
        // The draft lies encrypted in the owner's folder; its key is in the keyring.
        const QString ownerFolder = QString::fromLatin1(
            QCryptographicHash::hash(userId.toUtf8(), QCryptographicHash::Sha256)
                .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        QCOMPARE(draftFiles().size(), 1);
        QVERIFY2(draftFiles().front().endsWith(ownerFolder + QLatin1Char('/') + draftId
                                               + QStringLiteral(".draft")),
                 qPrintable(draftFiles().front()));
        QCOMPARE(keyringItems(QStringLiteral("ovra.offline-drafts.v1.") + ownerFolder).size(), 1);

        // Killed (SIGKILL): no chance to tidy up.
        first.kill();
        QVERIFY(first.waitForFinished(5000));

        // Started again over the same server, the program is still signed in and sends the draft.
        startServer(serverPort);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(port, serverPort);
        QProcess second;
        Lines secondLines(second);
        startProgram(second, QStringLiteral("second"));
        if (QTest::currentTestFailed())
            return;
        const auto cleanupSecond = qScopeGuard([&] { stop(second); });
        QVERIFY2(secondLines.wait(QStringLiteral("restored "), 20000),
                 qPrintable(secondLines.all.join(u'\n')));
        QCOMPARE(*secondLines.after(QStringLiteral("restored ")), userId);
        QVERIFY2(secondLines.wait(QStringLiteral("filed"), 40000), qPrintable(secondLines.all.join(u'\n')));
        QVERIFY(second.waitForFinished(5000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(!serverLines->all.filter(QStringLiteral("Filed \"%1\"").arg(letterTitle)).isEmpty(),
                 qPrintable(serverLines->all.join(u'\n')));
        QVERIFY(draftFiles().isEmpty());
    }

    // On a desktop without a keyring (a session bus where no Secret Service answers), a file
    // chosen by "Choose a file" cannot be kept encrypted: the window says so, in the person's
    // language and with what is needed, never as a service that is down; the program's output
    // names the store that failed.
    void withoutAKeyringTheWindowSaysWhatIsMissing()
    {
        if (server.state() != QProcess::Running) {
            startServer(0);
            if (QTest::currentTestFailed())
                return;
        }
        QProcess emptyBus;
        const auto stopBus = qScopeGuard([&] { stop(emptyBus); });
        const QString emptyAddress = startBus(emptyBus, QStringLiteral("empty-bus"));
        QVERIFY(!emptyAddress.isEmpty());

        QProcess program;
        Lines lines(program);
        startProgram(program, QStringLiteral("no keyring"), emptyAddress);
        if (QTest::currentTestFailed())
            return;
        const auto cleanupProgram = qScopeGuard([&] { stop(program); });
        const QString prefix = QStringLiteral("Sign-in code for bea@example.org: ");
        QVERIFY2(serverLines->wait(prefix, 20000), qPrintable(lines.all.join(u'\n')));
        note(QStringLiteral("code"), *serverLines->after(prefix));
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(lines.wait(QStringLiteral("message "), 40000), qPrintable(lines.all.join(u'\n')));
        const auto german = lookupAppLocalizations(QStringLiteral("de"));
        QCOMPARE(*lines.after(QStringLiteral("message ")), german->secureStoreUnavailable());
        QVERIFY(*lines.after(QStringLiteral("message ")) != german->serviceUnavailable());
        // Nothing is kept that could not be encrypted.
        QVERIFY2(lines.wait(QStringLiteral("drafts "), 5000), qPrintable(lines.all.join(u'\n')));
        QCOMPARE(*lines.after(QStringLiteral("drafts ")), QStringLiteral("0"));
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 0);
        // The terminal names the cause once.
        QVERIFY2(lines.all.filter(QStringLiteral("secure store failed")).size() == 1,
                 qPrintable(lines.all.join(u'\n')));
    }
};

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QByteArray mode = qgetenv(programMode);
    if (!mode.isEmpty()) {
        application.setApplicationName(QStringLiteral("Vorlind"));
        return Program().run(mode);
    }
    TestE2eKeyring test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_keyring.moc"
