// The account export over HTTPS from the development server, which runs as a process of its own
// on the loopback: 25 originals of 4 MiB are uploaded, then the program's parted export (the real
// client, backend and TLS, its parts saved into a folder beside the cache) is timed beside the
// reference: curl fetching the same objects over one connection with the same credentials, then
// `zip -0` of the fetched files. The two run interleaved, three rounds each; the medians are
// judged: at most 1.2 times the reference. The port is VORLIND_DEV_PORT's, else any free one.
//
//   bench_export_https [rounds]
#include "services/backend/supabase_backend.h"
#include "support/stand_in/await.h"
#include "support/stand_in/memory_session_storage.h"

#include "platform/supabase/client.h"

#include <QCoreApplication>
#include <QCoroAsyncGenerator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// With fileBytes below this makes 100 MiB of originals, so each round moves that much on either
// side.
constexpr int documentCount = 25;
constexpr qsizetype fileBytes = 4 * 1024 * 1024;
const QString email = QStringLiteral("export@bench.example");

template<typename T>
T await(QCoro::Task<T> task)
{
    return stand_in::await(std::move(task), std::chrono::minutes(5));
}

// Fills the file by xorshift from a seed that differs for each index, so every original has its
// own content and a rerun uploads the same bytes. The seed must not be zero, since xorshift would
// then give only zeros; the small indexes used here keep it away from that.
QByteArray generatedFile(int index)
{
    // The buffer starts unset because the loop writes all of it: 1,048,576 words of 4 bytes. That
    // holds only while fileBytes is a multiple of 4.
    QByteArray bytes(fileBytes, Qt::Uninitialized);
    quint32 state = 0x9e3779b9u + quint32(index);
    auto *words = reinterpret_cast<quint32 *>(bytes.data());
    for (qsizetype i = 0; i < fileBytes / 4; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        words[i] = state;
    }
    return bytes;
}

// The development server's process, with what it prints: its address, CA file and sign-in codes.
class ServerProcess
{
public:
    explicit ServerProcess(const QString &dataFolder)
    {
        static const QRegularExpression codeLine(QStringLiteral("^Sign-in code for (\\S+): (\\d+)$"));
        // Runs only while events are processed, so whoever waits for the address or a code must
        // keep the event loop turning, as QTest::qWaitFor does. A line that has arrived in part
        // stays buffered until its end comes.
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [this] {
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).trimmed();
                // The offsets are the prefix lengths: "Listening on " has 13 characters and "CA
                // certificate: " has 16. Changing a prefix means changing its offset too.
                if (line.startsWith(QLatin1String("Listening on ")))
                    url = QUrl(line.mid(13));
                else if (line.startsWith(QLatin1String("CA certificate: ")))
                    caFile = line.mid(16);
                else if (const auto m = codeLine.match(line); m.hasMatch())
                    codes.insert(m.captured(1), m.captured(2));
            }
        });
        // With port 0 the system picks the port, so the real one is known only from the address
        // the server prints.
        const QString port = qEnvironmentVariable("VORLIND_DEV_PORT", QStringLiteral("0"));
        process.setProgram(QStringLiteral(VORLIND_DEVSERVER_PATH));
        process.setArguments({QStringLiteral("--data"), dataFolder, QStringLiteral("--port"), port,
                              QStringLiteral("--step-ms"), QStringLiteral("10")});
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
    }
    // Asks the server to end, and kills it if it is still running after five seconds. In main the
    // server is declared after the temporary folder that holds its data, so it is stopped before
    // that folder is removed.
    ~ServerProcess()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(2000);
    }

    // Both lines are needed, the address to connect and the CA file to verify TLS. False when
    // either is still missing after 30 seconds.
    bool ready()
    {
        return QTest::qWaitFor([this] { return url.isValid() && !caFile.isEmpty(); }, 30000);
    }

    QProcess process;
    QUrl url;
    QString caFile;
    QHash<QString, QString> codes;
};

// Takes a copy, so sorting leaves the caller's rounds in order and front() is still the first
// round. An even count gives the mean of the two middle values: 10, 20, 30, 40 gives 25. The list
// must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One run of a program to its end, in milliseconds; -1 when it fails.
double timedRun(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // The clock starts before the process does, so the cost of launching curl or zip is part of
    // the reference.
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    // Covers a program that never started, one still running after five minutes, a crash and a
    // non-zero exit code.
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir base;
    // The parts are spooled in the cache folder's "export"; on the file system of the folder they
    // are saved to, saving one is a rename, as for a person whose downloads lie beside the cache.
    // It outlives main: the export's lock beside its parts is let go as the process ends.
    static QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", base.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    // At least one round, so the medians have a value: "0" or a word that is no number gives 1.
    const int rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 3;
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    if (curl.isEmpty() || zip.isEmpty()) {
        std::printf("not run: curl or zip missing\n");
        return 1;
    }

    ServerProcess server(base.path() + QStringLiteral("/server"));
    if (!server.ready()) {
        std::fprintf(stderr, "the development server did not start\n");
        return 1;
    }
    stand_in::MemorySessionStorage storage;
    platform::supabase::ClientOptions options;
    options.projectUrl = server.url;
    options.publishableKey = QStringLiteral("vorlind-dev-publishable-key");
    options.sessionStorage = &storage;
    // The access token is copied once for curl before the rounds, so the session should not be
    // renewed on its own in between.
    options.autoRefreshToken = false;
    for (const QSslCertificate &ca : QSslCertificate::fromPath(server.caFile))
        options.extraCaCertificates << ca.toPem();
    platform::supabase::Client client(options);
    SupabaseBackend backend(&client, CaptchaTokenFunction(),
                            SupabaseBackendSettings{{}, {}, {}, QStringLiteral("customer-2026-11-27.1")});

    // Signing in goes round through the server's output: the request makes it print a code, the
    // handler in ServerProcess files it under the address, and the wait below lets that handler
    // run.
    await(backend.requestSignInCode(email, QStringLiteral("de")));
    if (!QTest::qWaitFor([&] { return server.codes.contains(email); }, 30000)) {
        std::fprintf(stderr, "no sign-in code\n");
        return 1;
    }
    const SignInResult signedIn =
        await(backend.verifySignInCode(server.codes.value(email), email, QStringLiteral("de")));
    backend.adoptSession(signedIn.sessionId);

    QStringList ids;
    for (int i = 0; i < documentCount; ++i) {
        const OvraDocument d =
            await(backend.uploadDocument(CapturedFile(generatedFile(i), QStringLiteral("Brief-%1.pdf").arg(i),
                                                      QStringLiteral("application/pdf")),
                                         QStringLiteral("bench-%1").arg(i), std::nullopt));
        ids << d.id;
    }
    // The server reads what arrives; the export is timed once it has read all of it.
    const bool read = QTest::qWaitFor(
        [&] {
            const DocumentPage page = await(backend.listDocuments(DocumentQuery{}, std::nullopt));
            // Only these two states hold the benchmark back; any other status counts as finished.
            return std::none_of(page.documents.cbegin(), page.documents.cend(), [](const OvraDocument &d) {
                return d.status == QLatin1String("processing") || d.status == QLatin1String("uploading");
            });
        },
        120000);
    if (!read) {
        std::fprintf(stderr, "the server did not read the uploads\n");
        return 1;
    }

    // curl's arguments: the same objects, credentials and CA, one connection for all.
    const QString token = client.auth().currentSession()->accessToken;
    const QString userId = signedIn.user.id;
    // With -f an HTTP error makes curl exit with a failure, so the run stops instead of timing and
    // zipping an error page.
    QStringList curlArguments{QStringLiteral("-s"),
                              QStringLiteral("-f"),
                              QStringLiteral("--cacert"),
                              server.caFile,
                              QStringLiteral("-H"),
                              QStringLiteral("apikey: vorlind-dev-publishable-key"),
                              QStringLiteral("-H"),
                              QStringLiteral("Authorization: Bearer ") + token};
    QStringList zipArguments{QStringLiteral("-0"), QStringLiteral("-q"), QStringLiteral("-X"),
                             QStringLiteral("reference.zip")};
    // curl pairs each -o with a URL, here in upload order. The names are relative to the working
    // folder given to timedRun, so zip finds the files under the same names.
    for (int i = 0; i < ids.size(); ++i) {
        const QString name = QStringLiteral("originals/Brief-%1.pdf").arg(i);
        curlArguments << QStringLiteral("-o") << name
                      << server.url.toString() + QStringLiteral("/storage/v1/object/documents/") + userId
                             + QLatin1Char('/') + ids[i] + QStringLiteral("/original");
        zipArguments << name;
    }

    std::vector<double> exportMs;
    std::vector<double> referenceMs;
    std::vector<double> curlMs;
    qint64 exportBytes = 0;
    qint64 referenceBytes = 0;
    for (int round = 0; round < rounds; ++round) {
        // A new folder each round means zip creates its archive afresh instead of updating an
        // earlier one.
        const QString folder = base.path() + QStringLiteral("/round-%1").arg(round);
        QDir().mkpath(folder + QStringLiteral("/saved"));
        QDir().mkpath(folder + QStringLiteral("/reference/originals"));
        for (int k = 0; k < 2; ++k) {
            // The order alternates so that neither side always runs first: rounds 0 and 2 start
            // with the export, round 1 with the reference.
            if ((round + k) % 2 == 0) {
                QElapsedTimer timer;
                timer.start();
                // Reset each round, so the printed size is that of the last export and not a sum
                // over the rounds.
                exportBytes = 0;
                QCoro::AsyncGenerator<ExportPart> stream = backend.exportAccountParts();
                // The coroutine uses the lambda's captures by reference, and the lambda is a
                // temporary. It lives to the end of this statement, which is enough because await
                // runs the task to its end within it.
                await([&]() -> QCoro::Task<void> {
                    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
                        const QString target = folder + QStringLiteral("/saved/") + (*it).fileName;
                        // A part without a file or one that cannot be moved must not pass as
                        // exported, or the time would cover less work than the reference.
                        if (!(*it).file || !(*it).file->moveTo(target))
                            throw std::runtime_error("cannot save a part");
                        exportBytes += QFileInfo(target).size();
                    }
                }());
                exportMs.push_back(double(timer.nsecsElapsed()) / 1e6);
            } else {
                const QString folderOfReference = folder + QStringLiteral("/reference");
                // curl has to finish first, since zip reads the files it wrote; their times are
                // added as one reference figure.
                const double fetched = timedRun(curl, curlArguments, folderOfReference);
                const double zipped = timedRun(zip, zipArguments, folderOfReference);
                if (fetched < 0 || zipped < 0) {
                    std::fprintf(stderr, "curl or zip failed\n");
                    return 1;
                }
                curlMs.push_back(fetched);
                referenceMs.push_back(fetched + zipped);
                referenceBytes = QFileInfo(folderOfReference + QStringLiteral("/reference.zip")).size();
            }
        }
        // Done after both sides have been timed, so deleting counts for neither, and the copies do
        // not pile up on the disk from round to round.
        QDir(folder).removeRecursively();
    }

    std::printf("account export over HTTPS from the development server (loopback): %d originals of %.0f MiB, "
                "%d rounds\n",
                documentCount, double(fileBytes) / 1048576.0, rounds);
    std::printf("%-34s %10s %10s %12s\n", "", "median ms", "first ms", "archive MiB");
    std::printf("%-34s %10.1f %10.1f %12.1f\n", "export in parts (program)", median(exportMs),
                exportMs.front(), double(exportBytes) / 1048576.0);
    std::printf("%-34s %10.1f %10.1f %12.1f\n", "curl fetching + zip -0 (reference)", median(referenceMs),
                referenceMs.front(), double(referenceBytes) / 1048576.0);
    std::printf("%-34s %10.1f %10.1f\n", "  of it curl", median(curlMs), curlMs.front());
    // A ratio of the two medians: 1150 ms against 1000 ms gives 1.15 and passes, 1300 ms gives
    // 1.30 and exits with 1. The unrounded value is judged, so 1.204 prints as 1.20 and is still
    // OVER.
    const double ratio = median(exportMs) / median(referenceMs);
    std::printf("export / reference: ratio %.2f (at most 1.2): %s\n", ratio, ratio > 1.2 ? "OVER" : "within");
    return ratio > 1.2 ? 1 : 0;
}
