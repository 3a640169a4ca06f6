// Quitting the program leaves nothing of the network behind: the program signs in over HTTPS and
// quits, run as a process of its own, and says nothing of TLS on its way out.
#include "e2e/e2e_support.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>

namespace {

constexpr const char *runVariable = "VORLIND_QUIT_RUN";

// The program's life inside the child process: signed in against the server, then quit.
class SignedInRun : public QObject, public E2eDriver
{
    Q_OBJECT

private slots:
    void signIn()
    {
        // As in the program, the client is made before anything of TLS is used.
        startServer(300, false);
        startProgram(true, QStringLiteral("customer-2026-11-27.1"));
        trustServerCa();
        E2eDriver::signIn(QStringLiteral("ada@example.org"));
    }

public:
    // As the program ends: the event loop stops, then the window goes, then the application.
    void quit()
    {
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QApplication::exec();
        window.reset();
        server.terminate();
        if (!server.waitForFinished(5000))
            server.kill();
    }
};

} // namespace

class TestE2eQuit : public QObject
{
    Q_OBJECT

private slots:
    void quitSaysNothingOfTls()
    {
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(runVariable), QStringLiteral("1"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        run.setProcessEnvironment(environment);
        run.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(run.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(run.state() == QProcess::NotRunning, 120000);
        const QString out = QString::fromUtf8(run.readAllStandardOutput());
        const QString err = QString::fromUtf8(run.readAllStandardError());
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(out + err));
        // The run did sign in, so the network was used.
        QVERIFY2(out.contains(QStringLiteral("PASS   : SignedInRun::signIn()")), qPrintable(out));
        QVERIFY2(!err.contains(QStringLiteral("No TLS backend")), qPrintable(err));
    }
};

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (qEnvironmentVariableIsSet(runVariable)) {
        SignedInRun run;
        const int failed = QTest::qExec(&run, QStringList{QCoreApplication::applicationFilePath()});
        run.quit();
        return failed;
    }
    TestE2eQuit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_quit.moc"
