// The development server under load on the loopback: 50 clients, each signed in as its own user,
// list their documents and upload 1 MiB files in turn for 30 seconds. Prints requests per second
// and latency percentiles, and checks that every upload the server confirmed is listed exactly
// once (none lost, none doubled). Options: --clients N --seconds S --bytes B.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

using nlohmann::json;

namespace {

// One instance is shared by all clients through a pointer. Everything runs on the main thread's
// event loop, so it needs no lock.
struct Figures
{
    std::map<std::string, std::vector<double>> latencies; // kind -> milliseconds
    int failures = 0;
};

// Picks the nearest rank and does not interpolate. With five values, p = 0.5 gives 0.5 * 4 + 0.5 =
// 2.5, cut to index 2, the middle one; p = 0.99 gives 4.46, index 4. An empty list yields 0. The
// values are taken by copy because they are sorted here.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// One user of the load. requestCode() makes the server print a code, main reads it and passes it
// to verify(), and the answer brings the token; run() then starts a chain in which each reply
// triggers the next request. A client thus has at most one request under way, and the number of
// clients is the number of parallel requests.
class Client : public QObject
{
public:
    Client(int number, QUrl server, QString key, QSslConfiguration tls, qint64 bytes, Figures *figures)
        : email(QStringLiteral("client%1@bench.example").arg(number)), base(std::move(server)),
          key(std::move(key)), tls(std::move(tls)), payload(bytes, '\0'), figures(figures)
    {
        // Fills whole 32-bit words, so up to three bytes at the end stay zero when the size is not
        // a multiple of four. Random content gives each client files of its own.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(payload.data()),
                                              payload.size() / 4);
    }

    QString email;
    // Empty until verify() is answered; send() uses the key as bearer in the meantime.
    QString token;
    std::set<std::string> confirmed; // document ids whose upload-complete answered 200
    // Counts attempts, including those that fail later, so a serial number is not used twice by
    // one client.
    int uploadsStarted = 0;
    // Both hooks are set by main before the first request and may be left empty.
    std::function<void()> signedIn;
    std::function<void()> finished;

    // The answer carries nothing that is used: the code arrives through the server's output. If
    // the request fails, this client does not sign in and main's time limit ends the wait.
    void requestCode()
    {
        send("otp", "POST", QStringLiteral("/auth/v1/otp"),
             json{{"email", email.toStdString()}, {"create_user", true}}.dump(), {}, [](const json &) {});
    }

    void verify(const QString &code)
    {
        send("verify", "POST", QStringLiteral("/auth/v1/verify"),
             json{{"email", email.toStdString()}, {"token", code.toStdString()}, {"type", "email"}}.dump(),
             {}, [this](const json &answer) {
                 token = QString::fromStdString(answer.value("access_token", std::string()));
                 if (signedIn)
                     signedIn();
             });
    }

    // The end is measured on the given clock, not from this call. The clock is kept as a pointer
    // and must outlive the chain.
    void run(qint64 endAtMs, QElapsedTimer *clock)
    {
        end = endAtMs;
        this->clock = clock;
        next();
    }

    // Every document of the user, page by page.
    void listAll(std::function<void(std::vector<std::string>)> done, std::vector<std::string> so = {},
                 std::optional<std::string> cursor = std::nullopt)
    {
        // The first page is asked for without a cursor; later ones pass on the cursor of the
        // answer before.
        json body{{"limit", 100}};
        if (cursor)
            body["cursor"] = *cursor;
        // The ids gathered so far travel by value from page to page, and `mutable` lets the
        // handler append to its own copy.
        send("list-all", "POST", QStringLiteral("/functions/v1/search"), body.dump(), {},
             [this, done, so](const json &answer) mutable {
                 for (const json &row : answer.value("documents", json::array()))
                     so.push_back(row.value("id", std::string()));
                 // Only a string asks for another page; a null or absent cursor ends the listing
                 // and hands the whole list to done.
                 if (answer.contains("next_cursor") && answer["next_cursor"].is_string())
                     listAll(done, so, answer["next_cursor"].get<std::string>());
                 else
                     done(so);
             });
    }

private:
    // One step of the chain, called again from the reply handlers. The time is checked only here,
    // so an upload begun just before the end still goes through its three requests, and finished
    // runs once the last of them is answered.
    void next()
    {
        if (clock->elapsed() >= end) {
            if (finished)
                finished();
            return;
        }
        // Lists and uploads take turns, starting with a list. A failed list also moves on to the
        // upload.
        if (listNext) {
            listNext = false;
            send(
                "list", "POST", QStringLiteral("/functions/v1/search"), json{{"limit", 50}}.dump(), {},
                [this](const json &) { next(); }, [this] { next(); });
            return;
        }
        // Set before the upload starts, so that a failure in any of its three requests still leads
        // to a list next.
        listNext = true;
        // A different file each time: the first bytes count the uploads.
        const QByteArray serial = QByteArray::number(++uploadsStarted).rightJustified(12, '0');
        // Overwrites 12 bytes in place (the first upload writes 000000000001), which keeps the
        // size for payloads of at least 12 bytes. It has to come before the digest, which must
        // match the bytes sent.
        payload.replace(0, serial.size(), serial);
        const QByteArray digest = QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex();
        const json start{{"name", "bench.pdf"},
                         {"mime", "application/pdf"},
                         {"size", payload.size()},
                         {"sha256", digest.toStdString()}};
        send(
            "upload-start", "POST", QStringLiteral("/functions/v1/upload-start"), start.dump(), {},
            [this](const json &answer) {
                const std::string id = answer.value("document_id", std::string());
                const QString path = QString::fromStdString(answer.value("path", std::string()));
                const QString signedToken = QString::fromStdString(answer.value("token", std::string()));
                // Each request needs the answer before it: the path and token come from
                // upload-start, and only a successful PUT leads to upload-complete. The id is
                // captured by value because the answer is gone once its handler returns.
                send(
                    "upload-put", "PUT",
                    QStringLiteral("/storage/v1/object/upload/sign/documents/") + path
                        + QStringLiteral("?token=") + signedToken,
                    payload, QByteArray("application/pdf"),
                    [this, id](const json &) {
                        send(
                            "upload-complete", "POST", QStringLiteral("/functions/v1/upload-complete"),
                            json{{"document_id", id}}.dump(), {},
                            [this, id](const json &) {
                                if (!confirmed.insert(id).second)
                                    ++figures->failures; // the server handed out an id twice
                                next();
                            },
                            [this] { next(); });
                    },
                    [this] { next(); });
            },
            [this] { next(); });
    }

    // Takes the text that json::dump() returns and passes it on as bytes to the overload below,
    // which does the work.
    void send(const char *kind, const QByteArray &method, const QString &path, const std::string &body,
              const QByteArray &contentType, std::function<void(const json &)> ok,
              std::function<void()> failed = {})
    {
        send(kind, method, path, QByteArray::fromStdString(body), contentType, std::move(ok),
             std::move(failed));
    }

    // Sends one request and reports back through exactly one path: ok for a 2xx status, otherwise
    // a counted failure and, if given, failed. `ok` is called without a check and must not be
    // empty.
    void send(const char *kind, const QByteArray &method, const QString &path, const QByteArray &body,
              const QByteArray &contentType, std::function<void(const json &)> ok,
              std::function<void()> failed = {})
    {
        // The path is appended as text and may carry a query; it starts with a slash, so the base
        // should end without one.
        QNetworkRequest request(QUrl(base.toString() + path));
        request.setSslConfiguration(tls);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          contentType.isEmpty() ? QByteArray("application/json") : contentType);
        request.setRawHeader("apikey", key.toUtf8());
        request.setRawHeader("Authorization", "Bearer " + (token.isEmpty() ? key : token).toUtf8());
        // A transfer that stalls for a minute is aborted and then finishes like any other reply,
        // so the chain does not hang on it.
        request.setTransferTimeout(60'000);
        // Shared so that it lives on in the handler after this function has returned.
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        QNetworkReply *reply = network.sendCustomRequest(request, method, body);
        const std::string name(kind);
        // With `this` as context the handler is dropped when the client is destroyed.
        connect(reply, &QNetworkReply::finished, this, [this, reply, timer, name, ok, failed] {
            reply->deleteLater();
            // Recorded before the status is looked at, so failed requests count in the latencies
            // too.
            figures->latencies[name].push_back(double(timer->nsecsElapsed()) / 1e6);
            // Without an HTTP response, as after a refused connection or a timeout, the attribute
            // is empty and reads as 0, which lands in the failure branch.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray answer = reply->readAll();
            if (status < 200 || status >= 300) {
                ++figures->failures;
                std::fprintf(stderr, "%s answered %d: %s\n", name.c_str(), status,
                             answer.left(200).constData());
                if (failed)
                    failed();
                return;
            }
            // Parsing without exceptions: a body that is not JSON, such as an empty one, reaches
            // the handler as null instead of throwing inside the event loop.
            json parsed = json::parse(answer.constData(), answer.constData() + answer.size(), nullptr, false);
            ok(parsed.is_discarded() ? json(nullptr) : parsed);
        });
    }

    QUrl base;
    QString key;
    QSslConfiguration tls;
    QByteArray payload;
    // Not owned; main holds it for all clients.
    Figures *figures;
    // One manager per client, so each keeps its own connections as separate programs would.
    QNetworkAccessManager network;
    qint64 end = 0;
    QElapsedTimer *clock = nullptr;
    bool listNext = true;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption clientsOption(QStringLiteral("clients"), QStringLiteral("Clients."),
                                           QStringLiteral("n"), QStringLiteral("50"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Seconds of load."),
                                           QStringLiteral("s"), QStringLiteral("30"));
    const QCommandLineOption bytesOption(QStringLiteral("bytes"), QStringLiteral("Bytes per upload."),
                                         QStringLiteral("b"), QStringLiteral("1048576"));
    parser.addOptions({clientsOption, secondsOption, bytesOption});
    parser.addHelpOption();
    parser.process(app);
    const int clientCount = parser.value(clientsOption).toInt();
    const int seconds = parser.value(secondsOption).toInt();
    const qint64 bytes = parser.value(bytesOption).toLongLong();

    QTemporaryDir data;
    QProcess server;
    QStringList lines;
    QHash<QString, QString> codes;
    server.setProgram(QStringLiteral(VORLIND_DEVSERVER_PATH));
    server.setArguments({QStringLiteral("--data"), data.path(), QStringLiteral("--port"), QStringLiteral("0"),
                         QStringLiteral("--step-ms"), QStringLiteral("100")});
    // Merged so that lines the server writes to its error output pass through the same handler.
    server.setProcessChannelMode(QProcess::MergedChannels);
    static const QRegularExpression codeLine(QStringLiteral("^Sign-in code for (\\S+): (\\d+)$"));
    // Declared before the output handler, which searches it by reference; it is still empty while
    // the server starts.
    std::vector<std::unique_ptr<Client>> clients;
    QObject::connect(&server, &QProcess::readyReadStandardOutput, &server, [&] {
        // Takes whole lines only. Half a line stays in the buffer until the rest arrives, so a
        // code is not cut short.
        while (server.canReadLine()) {
            const QString line = QString::fromUtf8(server.readLine()).trimmed();
            lines << line;
            if (const auto m = codeLine.match(line); m.hasMatch()) {
                for (auto &client : clients)
                    if (client->email == m.captured(1))
                        client->verify(m.captured(2));
            }
        }
    });
    server.start();
    if (!server.waitForStarted(5000))
        return 1;
    // Also the clock of the sign-in limit below: the 30 seconds include the time the server took
    // to start.
    QElapsedTimer clock;
    clock.start();
    // The handler above fills `lines` only while events are processed, so the wait has to run the
    // event loop.
    while (lines.filter(QStringLiteral("CA certificate:")).isEmpty() && clock.elapsed() < 10'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    QUrl url;
    QString caFile;
    for (const QString &line : lines) {
        // 13 and 16 are the lengths of the two prefixes, the trailing space included.
        if (line.startsWith(QLatin1String("Listening on ")))
            url = QUrl(line.mid(13));
        if (line.startsWith(QLatin1String("CA certificate: ")))
            caFile = line.mid(16);
    }
    // The URL stays empty, and so invalid, when the address line did not come in time.
    if (!url.isValid()) {
        std::fprintf(stderr, "the development server did not start\n");
        return 1;
    }
    // Adds the server's own authority to the default ones, so that its certificate passes the
    // normal check.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(caFile));

    Figures figures;
    int signedIn = 0;
    int done = 0;
    for (int i = 0; i < clientCount; ++i) {
        // Held by pointer, so a client keeps its address while the vector grows; its handlers
        // capture `this`.
        clients.push_back(std::make_unique<Client>(i, url, QStringLiteral("vorlind-dev-publishable-key"), tls,
                                                   bytes, &figures));
        clients.back()->signedIn = [&signedIn] { ++signedIn; };
        clients.back()->finished = [&done] { ++done; };
        clients.back()->requestCode();
    }
    while (signedIn < clientCount && clock.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    if (signedIn < clientCount) {
        std::fprintf(stderr, "only %d of %d clients signed in\n", signedIn, clientCount);
        return 1;
    }
    // Drops the sign-in requests, so the table and the failure count cover the load alone.
    figures.latencies.clear();
    figures.failures = 0;

    std::printf("%d clients, %d s, uploads of %lld bytes, server %s\n", clientCount, seconds,
                (long long)bytes, qPrintable(url.toString()));
    QElapsedTimer load;
    load.start();
    // All clients share one clock and one end, however late in this loop they are started.
    for (auto &client : clients)
        client->run(qint64(seconds) * 1000, &load);
    // Waits for the steps still under way at the end as well; `elapsed` is therefore usually a
    // little above the requested seconds, and the rates are computed with it.
    while (done < clientCount)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const double elapsed = double(load.elapsed()) / 1000.0;

    size_t total = 0;
    std::vector<double> all;
    for (const auto &[kind, values] : figures.latencies) {
        total += values.size();
        all.insert(all.end(), values.begin(), values.end());
    }
    std::printf("requests: %zu in %.1f s = %.0f requests/s, %d failed\n", total, elapsed,
                double(total) / elapsed, figures.failures);
    std::printf("%-16s %8s %9s %9s %9s\n", "request", "count", "p50 ms", "p99 ms", "max ms");
    for (const auto &[kind, values] : figures.latencies)
        std::printf("%-16s %8zu %9.1f %9.1f %9.1f\n", kind.c_str(), values.size(), percentile(values, 0.5),
                    percentile(values, 0.99), percentile(values, 1.0));
    std::printf("%-16s %8zu %9.1f %9.1f %9.1f\n", "all", all.size(), percentile(all, 0.5),
                percentile(all, 0.99), percentile(all, 1.0));

    // Every confirmed upload listed exactly once, and nothing listed that was not confirmed.
    int checked = 0;
    int lost = 0;
    int doubled = 0;
    int confirmedTotal = 0;
    for (auto &client : clients) {
        confirmedTotal += int(client->confirmed.size());
        // The client is captured as a plain pointer by value because the loop variable is gone
        // when the answer arrives; the counters are references and stay alive through the wait
        // below.
        client->listAll([&, c = client.get()](std::vector<std::string> listed) {
            std::map<std::string, int> seen;
            for (const std::string &id : listed)
                ++seen[id];
            for (const std::string &id : c->confirmed)
                lost += seen.count(id) ? 0 : 1;
            // Counts ids, not extra copies. With a and b confirmed and a, a, c listed, lost is 1
            // (b) and doubled is 2: a appears twice and c was not confirmed.
            for (const auto &[id, n] : seen)
                doubled += (n > 1 || !c->confirmed.count(id)) ? 1 : 0;
            ++checked;
        });
    }
    while (checked < clientCount)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    std::printf("uploads confirmed: %d (%.1f MiB/s), lost: %d, doubled: %d\n", confirmedTotal,
                double(confirmedTotal) * double(bytes) / 1048576.0 / elapsed, lost, doubled);

    server.terminate();
    server.waitForFinished(5000);
    // Failed requests are printed but do not change the exit code; only lost or doubled uploads
    // do.
    return lost == 0 && doubled == 0 ? 0 : 1;
}
