// What the development server holds a client to before it does any work: the request's head
// decides before its body is read, and is itself bounded; sign-in codes expire and cannot be
// guessed at speed, and its data folder is its owner's alone.
#include "devserver_fixture.h"

#include "services/backend/api_failure.h"
#include "support/api_failure_of.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QSslSocket>
#include <QTest>

#include <sys/stat.h>

using devserver_test::DevBackend;
using stand_in::await;

namespace {

constexpr QFile::Permissions ownerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                           | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
constexpr QFile::Permissions ownerFile = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                         | QFile::WriteUser;

// A TLS connection to the server that speaks HTTP by hand.
struct RawClient
{
    QSslSocket socket;

    explicit RawClient(const devserver::DevServer &server)
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(server.caFile()));
        socket.setSslConfiguration(tls);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.url().port());
    }

    // Waits in the event loop: the server answers the handshake in this thread.
    bool ready()
    {
        return QTest::qWaitFor([this] { return socket.isEncrypted(); }, 10'000);
    }

    // The answer's status line and body, or an empty status when none came in time.
    std::pair<QByteArray, QByteArray> answer(int timeoutMs = 5000)
    {
        QByteArray received;
        qint64 length = -1;
        qsizetype headEnd = -1;
        // What came in time is judged below: a missing head answers an empty status.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                received += socket.readAll();
                if (headEnd < 0) {
                    headEnd = received.indexOf("\r\n\r\n");
                    if (headEnd >= 0) {
                        for (const QByteArray &line : received.left(headEnd).split('\n'))
                            if (line.toLower().startsWith("content-length:"))
                                length = line.mid(15).trimmed().toLongLong();
                    }
                }
                return headEnd >= 0 && length >= 0 && received.size() >= headEnd + 4 + length;
            },
            timeoutMs));
        if (headEnd < 0)
            return {};
        return {received.left(received.indexOf("\r\n")), received.mid(headEnd + 4)};
    }
};

QByteArray head(const QByteArray &requestLine, const QByteArray &headers)
{
    return requestLine + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

} // namespace

class TestDevserverLimits : public QObject
{
    Q_OBJECT

private slots:
    // Only the head is sent: an answer proves the server decided without waiting for the body.
    void refusedBeforeTheBody_data()
    {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("drained"); // bytes the server still takes before it closes

        const QByteArray key = "apikey: vorlind-dev-publishable-key\r\n";
        QTest::newRow("huge body, no key") << QByteArray("Content-Length: 268435456\r\n") << QByteArray("401")
                                           << QByteArray("No API key") << qint64(0);
        QTest::newRow("huge body, wrong key") << QByteArray("apikey: guess\r\nContent-Length: 268435456\r\n")
                                              << QByteArray("401") << QByteArray("No API key") << qint64(0);
        QTest::newRow("huge body with the key")
            << (key + "Content-Length: 268435456\r\n") << QByteArray("413") << QByteArray("payload_too_large")
            << qint64(0);
        QTest::newRow("just above the bound") << (key + "Content-Length: 16777217\r\n") << QByteArray("413")
                                              << QByteArray("payload_too_large") << qint64(16777217);
        QTest::newRow("small body, no key") << QByteArray("Content-Length: 2000\r\n") << QByteArray("401")
                                            << QByteArray("No API key") << qint64(2000);
        QTest::newRow("body without a length") << (key + "Transfer-Encoding: chunked\r\n")
                                               << QByteArray("411") << QByteArray("length") << qint64(0);
        QTest::newRow("two lengths") << (key + "Content-Length: 5\r\nContent-Length: 500000000\r\n")
                                     << QByteArray("411") << QByteArray("length") << qint64(0);
    }

    void refusedBeforeTheBody()
    {
        QFETCH(QByteArray, headers);
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        QFETCH(qint64, drained);
        QTemporaryDir dir;
        DevBackend s(dir.path());
        RawClient client(*s.server);
        QVERIFY(client.ready());
        client.socket.write(
            head("POST /functions/v1/search", headers + "Content-Type: application/json\r\n"));
        const auto [statusLine, answer] = client.answer();
        QVERIFY2(statusLine.contains(" " + status + " "), statusLine.constData());
        QVERIFY2(answer.contains(body), answer.constData());
        // A body of moderate size is taken to its end and dropped; then, or at once for any other,
        // the connection ends.
        if (drained > 0) {
            client.socket.write(QByteArray(drained - 1, 'x'));
            QTest::qWait(200);
            QCOMPARE(client.socket.state(), QAbstractSocket::ConnectedState);
            client.socket.write("x");
        }
        QVERIFY(QTest::qWaitFor([&] { return client.socket.state() == QAbstractSocket::UnconnectedState; },
                                10'000));
    }

    // A refused request later on a connection that has already served one is caught as well.
    void refusedLaterOnTheSameConnection()
    {
        QTemporaryDir dir;
        DevBackend s(dir.path());
        RawClient client(*s.server);
        QVERIFY(client.ready());
        const QByteArray body = R"({"email":"not an address"})";
        client.socket.write(head("POST /auth/v1/otp",
                                 "apikey: vorlind-dev-publishable-key\r\nContent-Type: application/json\r\n"
                                 "Content-Length: "
                                     + QByteArray::number(body.size()) + "\r\n")
                            + body);
        const auto first = client.answer();
        QVERIFY2(first.first.contains(" 400 "), first.first.constData());
        QVERIFY(first.second.contains("email_address_invalid"));
        client.socket.write(head("POST /auth/v1/otp", "Content-Length: 268435456\r\n"));
        const auto second = client.answer();
        QVERIFY2(second.first.contains(" 401 "), second.first.constData());
        // The server goes on serving new connections.
        QCOMPARE(s.signIn(QStringLiteral("after@example.org")).user.email,
                 QStringLiteral("after@example.org"));
    }

    // A body of exactly the bound is read to its end and answered: the server waits for it after
    // the head, and then its request is served, here refused for the address it names.
    void aBodyOfTheBoundIsRead()
    {
        QTemporaryDir dir;
        DevBackend s(dir.path());
        RawClient client(*s.server);
        QVERIFY(client.ready());
        const QByteArray json = R"({"email":"not an address"})";
        const qint64 bound = 16 * 1024 * 1024;
        client.socket.write(head("POST /auth/v1/otp",
                                 "apikey: vorlind-dev-publishable-key\r\nContent-Type: application/json\r\n"
                                 "Content-Length: "
                                     + QByteArray::number(bound) + "\r\n"));
        QTest::qWait(300);
        QCOMPARE(client.socket.bytesAvailable(), qint64(0));
        QCOMPARE(client.socket.state(), QAbstractSocket::ConnectedState);
        client.socket.write(json + QByteArray(bound - json.size(), ' '));
        const auto [statusLine, answer] = client.answer(20'000);
        QVERIFY2(statusLine.contains(" 400 "), statusLine.constData());
        QVERIFY2(answer.contains("email_address_invalid"), answer.constData());
    }

    // A head that never ends is refused once it is longer than any head needs to be, and the
    // connection ends however long its sender goes on.
    void aHeadThatNeverEndsIsCutOff()
    {
        QTemporaryDir dir;
        DevBackend s(dir.path());
        RawClient client(*s.server);
        QVERIFY(client.ready());
        client.socket.write("POST /auth/v1/otp HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "apikey: vorlind-dev-publishable-key\r\n");
        const QByteArray line = "X-Filler: " + QByteArray(1000, 'a') + "\r\n";
        QByteArray received;
        qint64 sent = 0;
        // Up to 4 MiB, a line at a time, until the server answers or hangs up.
        const bool ended = QTest::qWaitFor(
            [&] {
                received += client.socket.readAll();
                if (client.socket.state() != QAbstractSocket::ConnectedState || received.contains("\r\n\r\n"))
                    return true;
                if (sent < 4 * 1024 * 1024 && client.socket.bytesToWrite() < 64 * 1024) {
                    client.socket.write(line.repeated(16));
                    sent += 16 * line.size();
                }
                return false;
            },
            20'000);
        QVERIFY2(ended, qPrintable(QStringLiteral("no answer after %1 bytes of head").arg(sent)));
        QVERIFY2(received.startsWith("HTTP/1.1 431 "), received.left(200).constData());
        QVERIFY(QTest::qWaitFor([&] { return client.socket.state() == QAbstractSocket::UnconnectedState; },
                                10'000));
        QVERIFY2(sent < 1024 * 1024, qPrintable(QString::number(sent)));
    }

    // The body of a request that was let through is skipped, not read as the next request's head,
    // whatever it holds; the next request on the connection is served.
    void aBodyIsNotTakenForTheNextHead_data()
    {
        QTest::addColumn<QByteArray>("padding"); // after the JSON, which may end in white space
        QTest::newRow("a blank line, as after a head") << QByteArray("\r\n\r\n");
        QTest::newRow("longer than any head") << QByteArray(100 * 1024, ' ');
    }

    void aBodyIsNotTakenForTheNextHead()
    {
        QFETCH(QByteArray, padding);
        QTemporaryDir dir;
        DevBackend s(dir.path());
        RawClient client(*s.server);
        QVERIFY(client.ready());
        auto otp = [](const QByteArray &body) {
            return head("POST /auth/v1/otp",
                        "apikey: vorlind-dev-publishable-key\r\nContent-Type: application/json\r\n"
                        "Content-Length: "
                            + QByteArray::number(body.size()) + "\r\n")
                   + body;
        };
        client.socket.write(otp(R"({"email":"not an address"})" + padding));
        const auto first = client.answer();
        QVERIFY2(first.first.contains(" 400 "), first.first.constData());
        QVERIFY2(first.second.contains("email_address_invalid"), first.second.constData());
        client.socket.write(otp(R"({"email":"next@example.org"})"));
        const auto second = client.answer();
        QVERIFY2(second.first.contains(" 200 "), second.first.constData());
        QVERIFY(s.server->server().lastCode(QStringLiteral("next@example.org")));
    }

    // A code holds for a limited time only, as with the hosted service.
    void codesExpire()
    {
        QTemporaryDir dir;
        DevBackend s(dir.path());
        const QString email = QStringLiteral("late@example.org");
        await(s.backend->requestSignInCode(email, QStringLiteral("de")));
        s.server->server().expireCodes();
        try {
            await(s.backend->verifySignInCode(s.lastCode, email, QStringLiteral("de")));
            QFAIL("an expired code signed in");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.code(), QStringLiteral("invalid_verification_code"));
        }
        // A new code works.
        QCOMPARE(s.signIn(email).user.email, email);
    }

    // A code holds for an hour from when it was sent, a restart of the server in between or not.
    void codesHoldForAnHour_data()
    {
        QTest::addColumn<qint64>("later"); // seconds after sending
        QTest::addColumn<bool>("restart");
        QTest::addColumn<bool>("signsIn");
        QTest::newRow("at once") << qint64(0) << false << true;
        QTest::newRow("a second short of an hour") << qint64(3599) << false << true;
        QTest::newRow("an hour") << qint64(3600) << false << false;
        QTest::newRow("a day") << qint64(86'400) << false << false;
        QTest::newRow("at once, after a restart") << qint64(0) << true << true;
        QTest::newRow("a second short of an hour, after a restart") << qint64(3599) << true << true;
        QTest::newRow("an hour, after a restart") << qint64(3600) << true << false;
    }

    void codesHoldForAnHour()
    {
        QFETCH(qint64, later);
        QFETCH(bool, restart);
        QFETCH(bool, signsIn);
        QTemporaryDir dir;
        const QString email = QStringLiteral("slow@example.org");
        qint64 clock = QDateTime::currentSecsSinceEpoch();
        auto s = std::make_unique<DevBackend>(dir.path());
        s->server->server().codeClock = [&clock] { return clock; };
        await(s->backend->requestSignInCode(email, QStringLiteral("de")));
        const QString code = s->lastCode;
        if (restart) {
            s.reset();
            s = std::make_unique<DevBackend>(dir.path());
            s->server->server().codeClock = [&clock] { return clock; };
        }
        clock += later;
        try {
            const SignInResult result =
                await(s->backend->verifySignInCode(code, email, QStringLiteral("de")));
            QVERIFY2(signsIn, "a code too old signed in");
            QCOMPARE(result.user.email, email);
        } catch (const ApiFailure &failure) {
            QVERIFY2(!signsIn, qPrintable(failure.code()));
            QCOMPARE(failure.code(), QStringLiteral("invalid_verification_code"));
        }
    }

    // 30 wrong guesses use up the code guessed at, the right one with it, so that the codes cannot
    // be tried one after the other; a new code then holds at once, so that whoever knows an address
    // cannot lock its owner out, and other addresses never notice.
    void guessesUseUpOnlyTheCodeGuessedAt_data()
    {
        QTest::addColumn<int>("wrong");
        QTest::addColumn<bool>("newCode"); // asked for after the wrong guesses, and guessed at once
        QTest::addColumn<bool>("rightCodeHolds");
        QTest::newRow("29 wrong guesses") << 29 << false << true;
        QTest::newRow("30 wrong guesses") << 30 << false << false;
        QTest::newRow("29 at one code, 1 at the next") << 29 << true << true;
    }

    void guessesUseUpOnlyTheCodeGuessedAt()
    {
        QFETCH(int, wrong);
        QFETCH(bool, newCode);
        QFETCH(bool, rightCodeHolds);
        QTemporaryDir dir;
        DevBackend s(dir.path());
        const QString email = QStringLiteral("target@example.org");
        int guess = 0;
        auto guessWrong = [&](int times, const QString &right) {
            for (int guessed = 0; guessed < times; ++guess) {
                const QString code = QStringLiteral("%1").arg(guess, 8, 10, QLatin1Char('0'));
                if (code == right)
                    continue;
                ++guessed;
                QCOMPARE(failureOf([&] {
                             await(s.backend->verifySignInCode(code, email, QStringLiteral("de")));
                         }).code(),
                         QStringLiteral("invalid_verification_code"));
            }
        };
        await(s.backend->requestSignInCode(email, QStringLiteral("de")));
        guessWrong(wrong, s.lastCode);
        if (newCode) {
            await(s.backend->requestSignInCode(email, QStringLiteral("de")));
            guessWrong(1, s.lastCode);
        }
        try {
            await(s.backend->verifySignInCode(s.lastCode, email, QStringLiteral("de")));
            QVERIFY2(rightCodeHolds, "the right code held after 30 wrong guesses");
        } catch (const ApiFailure &failure) {
            QVERIFY2(!rightCodeHolds, qPrintable(failure.code()));
            QCOMPARE(failure.code(), QStringLiteral("invalid_verification_code"));
        }
        // The owner asks for a new code and signs in with it; so does someone at another address.
        QCOMPARE(s.signIn(email).user.email, email);
        QCOMPARE(s.signIn(QStringLiteral("other@example.org")).user.email,
                 QStringLiteral("other@example.org"));
    }

    // Folders 0700 and files 0600 under the usual umask: for a new folder, for one left by an
    // earlier run with wider rights, and for what the server writes while it runs.
    void dataFolderIsTheOwnersAlone()
    {
        const mode_t previous = ::umask(022);
        const auto restore = qScopeGuard([previous] { ::umask(previous); });
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(data + QStringLiteral("/objects/documents/someone")));
        QFile old(data + QStringLiteral("/objects/documents/someone/original"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("%PDF-1.4 letter");
        old.close();
        QCOMPARE(QFileInfo(old).permissions() & QFile::ReadOther, QFile::ReadOther);
        {
            DevBackend s(data);
            s.signIn(QStringLiteral("anna@example.org"));
            await(s.backend->uploadDocument(CapturedFile(letterPdf({QStringLiteral("Brief")}),
                                                         QStringLiteral("a.pdf"),
                                                         QStringLiteral("application/pdf")),
                                            QStringLiteral("a"), std::nullopt));
            QVERIFY(s.readingDone());
            QVERIFY(QFileInfo::exists(s.server->databaseFile()));
            int files = 0;
            QDirIterator entries(data, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                 QDirIterator::Subdirectories);
            while (entries.hasNext()) {
                entries.next();
                const QFileInfo entry = entries.fileInfo();
                if (!entry.isDir())
                    ++files;
                QVERIFY2(entry.permissions() == (entry.isDir() ? ownerFolder : ownerFile),
                         qPrintable(entry.filePath()
                                    + QStringLiteral(" %1").arg(int(entry.permissions()), 0, 16)));
            }
            // Database, certificates, the old letter and the new one with its previews.
            QVERIFY2(files >= 6, qPrintable(QString::number(files)));
        }
        QCOMPARE(QFileInfo(data).permissions(), ownerFolder);
    }
};

QTEST_MAIN(TestDevserverLimits)
#include "tst_devserver_limits.moc"
