// The program killed in the middle of an upload sends the same letter again at its next start,
// and the library holds it once: the second start resumes the upload the first one began. The
// program runs as a child process of this test (this same binary in its program mode) and is
// killed with SIGKILL; the development server runs here, so that it can hold an answer back.
#include "app_controller.h"
#include "dev_server.h"
#include "host/host_window.h"
#include "main.h"
#include "services/backend/supabase_backend.h"
#include "services/drafts/platform_draft_store.h"
#include "services/preferences.h"
#include "services/uploads/upload_queue.h"
#include "support/letter_pdf.h"
#include "support/stand_in/await.h"
#include "support/stand_in/memory_session_storage.h"
#include "ui/root/ovra_app.h"

#include "platform/supabase/client.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <chrono>
#include <cstdio>
#include <thread>

using nlohmann::json;
using stand_in::await;

namespace {

// Its presence alone, not its value, makes main() run the program instead of the tests. launch()
// sets it for each child, so one binary is both parent and child.
constexpr char programModeVariable[] = "VORLIND_E2E_PROGRAM";
// initTestCase() records consent to this version and the child builds its plan with the same
// string, so the two sides agree.
const QString terms = QStringLiteral("customer-2026-11-27.1");

// The system's keychain as a file: it outlives the program.
class FileSecureStore : public platform::SecureStore
{
public:
    explicit FileSecureStore(QString path) : path(std::move(path)) {}

    // Reads the file afresh on each call. A missing key gives nullopt, which stays distinct from a
    // stored empty string.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const QJsonObject all = load();
        co_return all.contains(key) ? std::optional<QString>(all.value(key).toString()) : std::nullopt;
    }
    // Loads the whole object, changes one key and saves it all, so the other keys survive. A
    // failed save reaches the awaiting caller as SecureStoreError.
    QCoro::Task<void> write(QString key, QString value) override
    {
        QJsonObject all = load();
        all.insert(key, value);
        save(all);
        co_return;
    }
    QCoro::Task<void> remove(QString key) override
    {
        QJsonObject all = load();
        all.remove(key);
        save(all);
        co_return;
    }

private:
    // A missing or unparsable file counts as an empty keychain, so the first write needs no file
    // to start from.
    QJsonObject load() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }
    void save(const QJsonObject &all) const
    {
        // QSaveFile replaces the target only on commit, so a kill in the middle of a write leaves
        // the previous keychain whole.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(all).toJson()) < 0 || !file.commit())
            throw platform::SecureStoreError("cannot write the keychain file");
    }

    QString path;
};

// Stdout is a pipe here and would be buffered in blocks: without the flush, a line could still sit
// in this process when the kill comes, and the parent waits for these lines.
void say(const QByteArray &line)
{
    std::fprintf(stdout, "%s\n", line.constData());
    std::fflush(stdout);
}

// The program: the host window over the development server, its keychain and data in the
// folder. With a file to add, it drops it on the window and runs until it is killed; without,
// it waits until no draft is left to send and ends.
int runProgram(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = qEnvironmentVariable("VORLIND_E2E_FOLDER");
    const QString origin = qEnvironmentVariable("VORLIND_E2E_SERVER");
    const QString add = qEnvironmentVariable("VORLIND_E2E_ADD");
    const bool stallRemoval = qEnvironmentVariableIsSet("VORLIND_E2E_STALL_REMOVAL");
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // Adds the server's certificate authority to the default ones. This comes before the program
    // is built, so that connections using the default configuration can verify the server.
    ssl.addCaCertificates(QSslCertificate::fromPath(qEnvironmentVariable("VORLIND_E2E_CA")));
    QSslConfiguration::setDefaultConfiguration(ssl);

    AppStart start;
    start.plan =
        StartupPlan::decide(BuildSettings{origin, qEnvironmentVariable("VORLIND_E2E_KEY"), origin, terms});
    // The parent wrote the signed-in session to this same file. The folder is shared by both runs,
    // so whatever the killed one left on disk is there for the next.
    start.services.sessionStore =
        std::make_unique<FileSecureStore>(folder + QStringLiteral("/session-keychain.json"));
    start.services.secureStore = std::make_shared<FileSecureStore>(folder + QStringLiteral("/keychain.json"));
    // These live in memory and are lost with the process, so each run sets them again; without
    // "onboarded" the wait for the workspace could meet the onboarding instead.
    auto preferences = std::make_unique<MemoryPreferences>();
    preferences->values.insert(QStringLiteral("onboarded"), true);
    preferences->values.insert(QStringLiteral("locale"), QStringLiteral("de"));
    start.services.preferences = std::move(preferences);
    start.services.applicationDataDirectory = folder + QStringLiteral("/app");
    start.services.systemLanguage = QStringLiteral("de_DE");

    HostWindow window(HostWindow::systemChannels());
    QPointer<OvraApp> root;
    // A shared pointer lets the lambda be copied without copying the start. The start is moved out
    // when the entry runs, so the entry can run only once.
    auto shared = std::make_shared<AppStart>(std::move(start));
    window.start({}, [shared, &root](QStringList, std::function<void(QWidget *)> setRootView) {
        return appMainWith(std::move(*shared), [setRootView, &root](QWidget *view) {
            // Keeps hold of the root view on its way to the window. The pointer is null if the
            // view is of another type or has been destroyed, hence the checks of root below.
            root = qobject_cast<OvraApp *>(view);
            setRootView(view);
        });
    });
    const auto visible = [&window](const char *id) {
        for (QWidget *w : window.findChildren<QWidget *>(QString::fromLatin1(id)))
            if (w->isVisible())
                return true;
        return false;
    };
    // The wait runs the event loop, which the start needs to go on. On a timeout the process ends,
    // and the parent sees that in its state instead of waiting out its own limit.
    if (!QTest::qWaitFor([&] { return root && visible("workspace-screen"); }, 20000)) {
        say("no workspace");
        return 1;
    }
    say("workspace");
    if (stallRemoval) {
        // The upload has ended; its draft is about to go. The process stops here for the kill.
        root->controller().uploads().draftStore().setBeforeRemoveHook([](const QString &) {
            say("removing the draft");
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        });
    }
    if (!add.isEmpty()) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(add)});
        // A drop is preceded by a drag entering the window, as in a real one. sendEvent() returns
        // after the handling, so the mime data on the stack lives long enough and isAccepted() can
        // be read at once.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &drop);
        // The parent compares whole lines, so "drop refused" does not pass for "dropped".
        say(drop.isAccepted() ? "dropped" : "drop refused");
        return app.exec();
    }
    // The library refresh finds the waiting draft and starts the queue; the count said below
    // tells the parent how far it came.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            // An empty list alone is not enough: the queue must also have stopped retrying. The
            // wait's result is ignored because the count tells it: one draft stuck after 20
            // seconds gives "drafts left: 1", a lost root view gives -1, and the parent accepts
            // only 0.
            return root && root->controller().uploads().drafts().isEmpty()
                   && !root->controller().uploads().queue().retrying();
        },
        20000));
    say("drafts left: " + QByteArray::number(root ? root->controller().uploads().drafts().size() : -1));
    return 0;
}

} // namespace

// The server, its data and the user are shared by all data rows, so the library grows from row to
// row. The test therefore compares counts with those taken at its own start, never with fixed
// totals.
class TestE2eUploadKilled : public QObject
{
    Q_OBJECT

    QTemporaryDir folder;
    std::unique_ptr<devserver::DevServer> server;
    QString userId;

    // One run of the program; its lines of output are collected.
    struct Program
    {
        // Destroying a QProcess kills its child, so a check that fails and returns early leaves no
        // program running.
        QProcess process;
        QStringList lines;
    };
    // Returns as soon as the start is requested; callers wait for a line or for the end of the
    // process. The program lives on the heap so that the pointer held by the output handler stays
    // valid when ownership moves to the caller.
    std::unique_ptr<Program> launch(const QString &add, bool stallRemoval = false)
    {
        auto program = std::make_unique<Program>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(programModeVariable), QStringLiteral("1"));
        environment.insert(QStringLiteral("VORLIND_E2E_FOLDER"), folder.filePath(QStringLiteral("device")));
        environment.insert(QStringLiteral("VORLIND_E2E_SERVER"), server->url().toString());
        environment.insert(QStringLiteral("VORLIND_E2E_KEY"), server->publishableKey());
        environment.insert(QStringLiteral("VORLIND_E2E_CA"), server->caFile());
        // Set even when empty: an empty value sends the child down the path that only waits for
        // its drafts.
        environment.insert(QStringLiteral("VORLIND_E2E_ADD"), add);
        // The child tests only whether this variable exists, so one inherited from the surrounding
        // environment has to be taken out.
        if (stallRemoval)
            environment.insert(QStringLiteral("VORLIND_E2E_STALL_REMOVAL"), QStringLiteral("1"));
        else
            environment.remove(QStringLiteral("VORLIND_E2E_STALL_REMOVAL"));
        program->process.setProcessEnvironment(environment);
        // Errors go straight to the test's own error output, leaving stdout to the lines the test
        // reads.
        program->process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Program *p = program.get();
        connect(&p->process, &QProcess::readyReadStandardOutput, this, [p] {
            // Output can arrive in pieces or several lines at once. Half a line stays buffered
            // until its end comes, and trimming the newline allows exact comparison.
            while (p->process.canReadLine())
                p->lines << QString::fromUtf8(p->process.readLine()).trimmed();
        });
        program->process.start(QCoreApplication::applicationFilePath(), {});
        return program;
    }

    QList<json> rowsOfTheUser() const
    {
        QList<json> rows;
        for (const json &row : server->server().table(QStringLiteral("documents")))
            if (row.value("user_id", std::string()) == userId.toStdString())
                rows.append(row);
        return rows;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        // The keychain files are written here, and QSaveFile does not create missing folders.
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("device"))));
        devserver::DevServerOptions options;
        options.dataDirectory = folder.filePath(QStringLiteral("server"));
        options.stepMs = 100;
        server = std::make_unique<devserver::DevServer>(options);
        server->server().setRecording(true);
        QHash<QString, QString> codes;
        // The handler refers to a local variable, so it is disconnected at the end of this
        // function; later codes would otherwise write to a dead object.
        connect(server.get(), &devserver::DevServer::codeSent, this,
                [&codes](const QString &email, const QString &code) { codes.insert(email, code); });

        // Signed in once, with the consents given, as a person would have done in an earlier run.
        platform::supabase::ClientOptions clientOptions;
        clientOptions.projectUrl = server->url();
        clientOptions.publishableKey = server->publishableKey();
        // The client keeps a pointer to this storage, so it is declared first and outlives the
        // client.
        stand_in::MemorySessionStorage storage;
        clientOptions.sessionStorage = &storage;
        clientOptions.autoRefreshToken = false;
        clientOptions.extraCaCertificates = server->server().caPem();
        platform::supabase::Client client(clientOptions);
        SupabaseBackend backend(&client, CaptchaTokenFunction(), SupabaseBackendSettings{{}, {}, {}, terms});
        const QString email = QStringLiteral("ada@example.org");
        await(backend.requestSignInCode(email, QStringLiteral("de")));
        QTRY_VERIFY_WITH_TIMEOUT(codes.contains(email), 10000);
        const SignInResult signedIn =
            await(backend.verifySignInCode(codes.value(email), email, QStringLiteral("de")));
        backend.adoptSession(signedIn.sessionId);
        userId = signedIn.user.id;
        await(backend.recordConsent(QStringLiteral("terms"), QStringLiteral("de"), std::nullopt, terms));
        await(backend.recordConsent(QStringLiteral("health"), QStringLiteral("de"), std::nullopt,
                                    QStringLiteral("health-2026-01")));
        QVERIFY(storage.value);
        FileSecureStore keychain(folder.filePath(QStringLiteral("device/session-keychain.json")));
        // Hands the session over to the child, which looks for it in this file and so starts
        // signed in without asking for a code.
        await(keychain.write(QStringLiteral("vorlind-supabase-session"), *storage.value));
        disconnect(server.get(), &devserver::DevServer::codeSent, this, nullptr);
    }

    // Stops the server while the temporary folder holding its data still exists.
    void cleanupTestCase() { server.reset(); }

    void killedMidUploadFilesTheLetterOnce_data()
    {
        // An empty method marks the case with no lost answer, where the child itself stops before
        // removing the draft. The row's name also becomes the letter's file name and part of its
        // text.
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("step");
        // The request reached the server and took effect; the program died before the answer.
        QTest::newRow("after the completion")
            << QByteArray("POST") << QStringLiteral("/functions/v1/upload-complete");
        QTest::newRow("after the file was stored")
            << QByteArray("PUT") << QStringLiteral("/storage/v1/object/upload/sign/");
        // The completion answered; the program died before its queue removed the draft.
        QTest::newRow("after the completion answered, the draft not yet removed")
            << QByteArray() << QString();
    }

    void killedMidUploadFilesTheLetterOnce()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, step);
        const qsizetype rowsBefore = rowsOfTheUser().size();
        // Counts the uploads begun. This is what tells a resumed upload from a new one: the count
        // must rise by one in the first run and not at all in the second.
        const auto starts = [this] {
            return server->server().requestsTo("POST", QStringLiteral("/functions/v1/upload-start")).size();
        };
        const qsizetype startsBefore = starts();

        // For example, "after the completion" gives "after-the-completion.pdf".
        const QString path =
            folder.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') + ".pdf");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The row's name in the text makes each letter different, so that none is a duplicate
            // of one filed by an earlier row. The block closes the file before the child reads it.
            file.write(
                letterPdf({QStringLiteral("Versicherung AG"), QString::fromLatin1(QTest::currentDataTag())}));
        }
        const bool atRemoval = method.isEmpty();
        const QString completion = QStringLiteral("/functions/v1/upload-complete");
        const qsizetype completionsBefore = server->server().requestsTo("POST", completion).size();
        qsizetype stepsBefore = 0;
        if (!atRemoval) {
            stand_in::Fault lost;
            lost.lost = true;
            // Scripted before the launch, so that the child cannot get its answer first. The count
            // taken next leaves out the same requests made by earlier rows.
            server->server().scriptFault(method, step, lost);
            stepsBefore = server->server().requestsTo(method, step).size();
        }

        std::unique_ptr<Program> first = launch(path, atRemoval);
        // A child that ended early stops the wait too; the check after it then fails and prints
        // what the child said.
        QTRY_VERIFY_WITH_TIMEOUT(first->lines.contains(QStringLiteral("dropped"))
                                     || first->process.state() == QProcess::NotRunning,
                                 30000);
        QVERIFY2(first->lines.contains(QStringLiteral("dropped")), qPrintable(first->lines.join(u'\n')));
        if (atRemoval) {
            QTRY_VERIFY_WITH_TIMEOUT(first->lines.contains(QStringLiteral("removing the draft"))
                                         || first->process.state() == QProcess::NotRunning,
                                     30000);
            QVERIFY2(first->lines.contains(QStringLiteral("removing the draft")),
                     qPrintable(first->lines.join(u'\n')));
            // The completion has been sent exactly once by now, so the kill falls between its
            // answer and the removal of the draft.
            QCOMPARE(server->server().requestsTo("POST", completion).size(), completionsBefore + 1);
        } else {
            // The request has arrived but its answer is withheld, so the child is killed still not
            // knowing that the step took effect.
            QTRY_VERIFY_WITH_TIMEOUT(server->server().requestsTo(method, step).size() > stepsBefore, 20000);
        }
        first->process.kill(); // SIGKILL: no chance to tidy up
        // The first process must be gone before the second opens the same folder.
        QTRY_VERIFY_WITH_TIMEOUT(first->process.state() == QProcess::NotRunning, 5000);
        QCOMPARE(starts(), startsBefore + 1);

        std::unique_ptr<Program> second = launch(QString());
        // The limit is the sum of the child's own two waits, 20 seconds each.
        QTRY_VERIFY_WITH_TIMEOUT(second->process.state() == QProcess::NotRunning, 40000);
        QVERIFY2(second->lines.contains(QStringLiteral("drafts left: 0")),
                 qPrintable(second->lines.join(u'\n')));
        // Still one start after both runs: the second went on with the first one's upload.
        QCOMPARE(starts(), startsBefore + 1);
        const QList<json> rows = rowsOfTheUser();
        QCOMPARE(rows.size(), rowsBefore + 1);
        QVERIFY2(rows.back().value("status", std::string()) != "uploading", rows.back().dump().c_str());
        // The last row is taken as the new letter. Being no duplicate shows that the repeated
        // sending was not filed as a copy of the first.
        QVERIFY2(rows.back()["duplicate_of"].is_null(), rows.back().dump().c_str());
    }
};

int main(int argc, char **argv)
{
    // Decided before any QApplication exists, because runProgram() makes its own and a process can
    // have only one.
    if (qEnvironmentVariableIsSet(programModeVariable))
        return runProgram(argc, argv);
    QApplication app(argc, argv);
    TestE2eUploadKilled test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_upload_killed.moc"
