// A development server killed without warning loses nothing it had confirmed: the account, a
// folder, an uploaded file and its row come back with the next start, and the reading that was
// under way when it died is finished then.
#include "support/built_paths.h"
#include "services/backend/supabase_backend.h"
#include "support/letter_pdf.h"
#include "support/stand_in/await.h"
#include "support/stand_in/memory_session_storage.h"

#include "platform/supabase/client.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QtTest/QTest>

using stand_in::await;

namespace {

// One run of the server program over the data folder, with the real client and backend over it.
class Run
{
public:
    // Port 0 lets the system pick a free port, so runs don't clash, but the address is then known
    // only from what the server prints. Starting returns at once; connect() does the waiting.
    Run(const QString &data, int stepMs)
    {
        process.setProgram(builtPath(Built::devServer));
        process.setArguments({QStringLiteral("--data"), data, QStringLiteral("--port"), QStringLiteral("0"),
                              QStringLiteral("--step-ms"), QString::number(stepMs)});
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Takes whole lines only; an unfinished one stays in the process's buffer until the rest
        // arrives. Both output channels are merged, so messages on either end up in lines.
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [this] {
            while (process.canReadLine())
                lines << QString::fromUtf8(process.readLine()).trimmed();
        });
        process.start();
    }
    ~Run()
    {
        // The backend works through the client's raw pointer, so it goes first, and both go before
        // the server does. The kill is skipped when the test has already ended the process.
        backend.reset();
        client.reset();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Waits for the certificate line, then reads the address and the certificate from the lines
    // gathered by then. It must succeed before backend is used, which is null until this point.
    bool connect()
    {
        if (!QTest::qWaitFor([this] { return !lines.filter(QStringLiteral("CA certificate: ")).isEmpty(); },
                             10000))
            return false;
        platform::supabase::ClientOptions options;
        for (const QString &line : lines) {
            // The prefix "Listening on " is 13 characters long and "CA certificate: " is 16, so
            // mid() leaves just the address and the path.
            if (line.startsWith(QLatin1String("Listening on ")))
                options.projectUrl = QUrl(line.mid(13));
            if (line.startsWith(QLatin1String("CA certificate: ")))
                for (const QSslCertificate &ca : QSslCertificate::fromPath(line.mid(16)))
                    options.extraCaCertificates << ca.toPem();
        }
        options.publishableKey = QStringLiteral("vorlind-dev-publishable-key");
        options.sessionStorage = &storage;
        options.autoRefreshToken = false;
        client = std::make_unique<platform::supabase::Client>(options);
        backend = std::make_unique<SupabaseBackend>(client.get(), CaptchaTokenFunction(),
                                                    SupabaseBackendSettings{{},
                                                                            {},
                                                                            {},
                                                                            QStringLiteral(
                                                                                "customer-2026-11-27.1")});
        return true;
    }

    // Counts the code lines for this address before asking, then waits for one more and cuts the
    // prefix off the last, leaving the bare code. Returns an empty id when no code arrives within
    // ten seconds.
    QString signIn(const QString &email)
    {
        const QString prefix = QStringLiteral("Sign-in code for %1: ").arg(email);
        const qsizetype before = lines.filter(prefix).size();
        await(backend->requestSignInCode(email, QStringLiteral("de")));
        if (!QTest::qWaitFor([&] { return lines.filter(prefix).size() > before; }, 10000))
            return {};
        const QString code = lines.filter(prefix).last().mid(prefix.size());
        const SignInResult result = await(backend->verifySignInCode(code, email, QStringLiteral("de")));
        backend->adoptSession(result.sessionId);
        return result.user.id;
    }

    QProcess process;
    QStringList lines;
    // Declared before the client, which keeps a pointer to it: members are destroyed in reverse
    // order, so the storage outlives its user.
    stand_in::MemorySessionStorage storage;
    std::unique_ptr<platform::supabase::Client> client;
    std::unique_ptr<SupabaseBackend> backend;
};

} // namespace

class TestE2eServerKilled : public QObject
{
    Q_OBJECT

private slots:
    // Two runs share one data folder. The first confirms its work and is killed; the second has to
    // find all of it there.
    void nothingConfirmedIsLost()
    {
        QTemporaryDir data;
        const QString email = QStringLiteral("ada@example.org");
        const QByteArray pdf = letterPdf({QStringLiteral("Versicherung: Ihre Police")});
        QString userId;
        QString documentId;
        {
            // Steps of 60,000 ms keep the reading unfinished until the kill. The second run uses
            // 50 ms, so the same reading can end within the ten seconds allowed below.
            Run run(data.path(), 60'000); // still reading when it is killed
            QVERIFY(run.connect());
            userId = run.signIn(email);
            QVERIFY(!userId.isEmpty());
            // Waiting for the answer is what makes the upload, and the folder after it, confirmed
            // before the kill.
            documentId = await(run.backend->uploadDocument(CapturedFile(pdf, QStringLiteral("police.pdf"),
                                                                        QStringLiteral("application/pdf")),
                                                           QStringLiteral("k1"), std::nullopt))
                             .id;
            await(
                run.backend->saveFolder(std::nullopt, std::nullopt, QStringLiteral("Belege"), std::nullopt));
            run.process.kill(); // SIGKILL: no chance to tidy up
            // The first server must be gone before the second opens the same folder.
            QVERIFY(run.process.waitForFinished(5000));
        }
        Run run(data.path(), 50);
        QVERIFY(run.connect());
        // The second run starts with an empty session storage, so it signs in again; the same id
        // shows that the account was found and not created anew.
        QCOMPARE(run.signIn(email), userId);
        const QList<DocumentFolder> folders = await(run.backend->listFolders(std::nullopt));
        QCOMPARE(folders.size(), 1);
        QCOMPARE(folders.front().name, QStringLiteral("Belege"));
        QCOMPARE(await(run.backend->originalFile(documentId, std::nullopt, false)), pdf);
        QString status;
        // Asks again until the status is "ready". Nothing here restarts the reading, so the server
        // has to take it up by itself after the start.
        QVERIFY(QTest::qWaitFor(
            [&] {
                status = await(run.backend->readDocument(documentId, std::nullopt)).status;
                return status == QLatin1String("ready");
            },
            10000));
        QCOMPARE(await(run.backend->readDocument(documentId, std::nullopt)).category,
                 QStringLiteral("insurance"));
    }
};

QTEST_MAIN(TestE2eServerKilled)
#include "tst_e2e_server_killed.moc"
