/*
 * Runs the Supabase client against a local HTTPS server and checks sign-in, sessions, table
 * queries, storage and function calls from both ends: what the client answers or throws, and which
 * requests the server recorded. Every test starts with a new server, empty session storage and an
 * unshifted clock. Clients made by newClient share that storage, so destroying one and making
 * another plays a restart of the program. Expiry is played by moving clockOffset, and failures by
 * scripting a fault for a method and path before the request that shall meet it.
 */
#include "platform/supabase/client.h"
#include "support/stand_in/await.h"
#include "support/stand_in/memory_session_storage.h"
#include "support/stand_in/stand_in_server.h"

#include <QTcpServer>
#include <QtTest/QTest>

#include <QCoroTask>

using namespace platform::supabase;
using nlohmann::json;
using stand_in::Fault;
using stand_in::Reply;

namespace {

// Runs the event loop until the task has ended and hands on its result or its exception. The task
// is moved in, since it cannot be copied.
template<typename T>
T run(QCoro::Task<T> task)
{
    return stand_in::await(std::move(task));
}
// The counterpart for tasks without a result. Overload resolution prefers this plain function to
// the template, so callers write run for both kinds.
void run(QCoro::Task<void> task)
{
    stand_in::await(std::move(task));
}

// An address where nothing listens: connections to it are refused, as when offline.
QUrl unreachableUrl()
{
    // Port 0 lets the system choose a free port. It has to be read before close, because a server
    // that no longer listens reports 0.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port));
}

} // namespace

class SupabaseClientTest : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that init can replace it for every test.
    std::unique_ptr<stand_in::StandInServer> server;
    // Outlives the clients, which are locals of the tests and are given its address; what one
    // client stored is there for the next.
    stand_in::MemorySessionStorage storage;
    // Seconds added to the real time. The clients' clock reads it at every call, so a change also
    // reaches a client that already exists.
    qint64 clockOffset = 0;

    // With trustServer false, the server's certificate authority is left out of the options; a url
    // given here replaces the server's own address.
    std::unique_ptr<Client> newClient(bool trustServer = true, std::optional<QUrl> url = std::nullopt)
    {
        ClientOptions options;
        options.projectUrl = url.value_or(server->url());
        options.publishableKey = server->publishableKey();
        options.sessionStorage = &storage;
        // Keeps refreshes out of the background, so the token requests counted in the tests come
        // from initialize or from a request that needs a fresh token.
        options.autoRefreshToken = false;
        if (trustServer)
            options.extraCaCertificates = server->caPem();
        options.clock = [this] { return QDateTime::currentSecsSinceEpoch() + clockOffset; };
        return std::make_unique<Client>(options);
    }

    // Signs a new user in by e-mailed code and answers the user id.
    QString signIn(Client &client, const QString &email)
    {
        run(client.auth().signInWithOtp(email, true, json{{"locale", "de"}}, std::nullopt));
        // Reads the code from the server, in place of the mailbox. Without a code or a session the
        // answer is an empty id, so a test that needs the user checks for that.
        const std::optional<QString> code = server->lastCode(email);
        if (!code)
            return {};
        const std::optional<AuthSession> session = run(client.auth().verifyOtp(email, *code));
        return session ? session->user.id : QString();
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and again for every data row, so request
    // counts and stored sessions start from nothing each time.
    void init()
    {
        server = std::make_unique<stand_in::StandInServer>();
        storage = {};
        clockOffset = 0;
    }

    void signInByCodePersistsTheSessionAndAuthorizesQueries()
    {
        auto client = newClient();
        const QString userId = signIn(*client, QStringLiteral("anna@example.org"));
        QVERIFY(!userId.isEmpty());
        QVERIFY(server->user(userId)["user_metadata"]["locale"] == "de");
        QCOMPARE(client->auth().currentUser()->id, userId);
        QVERIFY(storage.value.has_value());

        // Both rows go straight into the server's table. The query below has no filter on the
        // user, so the other person's row can stay out only because the server knows the user from
        // the token.
        server->table("accounts").push_back(json{{"user_id", userId.toStdString()}, {"locale", "de"}});
        server->table("accounts").push_back(json{{"user_id", "someone-else"}, {"locale", "en"}});
        const json rows =
            run(client->from(QStringLiteral("accounts")).select(QStringLiteral("locale")).get());
        QVERIFY(rows == json::parse(R"([{"locale":"de"}])"));
        // Tells the user's access token from the publishable key, which is sent as bearer when
        // nobody is signed in.
        const QString bearer = server->requests().last().bearer();
        QVERIFY(bearer.startsWith(QLatin1String("at-")));
    }

    void wrongCodeIsAnAuthErrorWithTheServiceCode()
    {
        auto client = newClient();
        run(client->auth().signInWithOtp(QStringLiteral("b@example.org"), true, nullptr,
                                         QStringLiteral("captcha-1")));
        QVERIFY(server->requests().last().json()["gotrue_meta_security"]["captcha_token"] == "captcha-1");
        try {
            run(client->auth().verifyOtp(QStringLiteral("b@example.org"), QStringLiteral("000000")));
            // Fails the test if the call returns; without it a missing exception would pass
            // unnoticed.
            QFAIL("no error");
        } catch (const AuthError &error) {
            QCOMPARE(error.kind(), AuthError::Kind::Api);
            QCOMPARE(error.status(), 403);
            QCOMPARE(error.code(), QStringLiteral("otp_expired"));
        }
        // A refused code must leave no session behind, neither in memory nor in storage.
        QVERIFY(!client->auth().currentSession());
        QVERIFY(!storage.value);
    }

    void restartRestoresTheStoredSession()
    {
        QString userId;
        {
            // The block destroys the first client before the second is made, as when the program
            // quits; the stored session is all that passes between them.
            auto first = newClient();
            userId = signIn(*first, QStringLiteral("c@example.org"));
        }
        // Drops the requests of the sign-in, so that the check for an empty list speaks of the
        // restart alone.
        server->clearRequests();
        auto second = newClient();
        run(second->auth().initialize());
        QVERIFY(second->auth().currentSession());
        QCOMPARE(second->auth().currentUser()->id, userId);
        QVERIFY(server->requests().isEmpty()); // a fresh token needs no refresh
        const AuthUser user = run(second->auth().getUser());
        QCOMPARE(user.id, userId);
    }

    void restartRefreshesAnExpiredSessionOrDropsARefusedOne_data()
    {
        QTest::addColumn<bool>("refreshTokenKnown");
        QTest::newRow("refreshed") << true;
        QTest::newRow("refused") << false;
    }
    void restartRefreshesAnExpiredSessionOrDropsARefusedOne()
    {
        QFETCH(bool, refreshTokenKnown);
        {
            auto first = newClient();
            signIn(*first, QStringLiteral("d@example.org"));
        }
        const QString before = storage.value.value();
        // Swaps the refresh token and leaves the rest of the stored session intact, so that the
        // client reads it without trouble and the refusal comes from the server.
        if (!refreshTokenKnown) {
            json stored = json::parse(before.toStdString());
            stored["refresh_token"] = "rt-unknown";
            storage.value = QString::fromStdString(stored.dump());
        }
        clockOffset = 7200; // the stored access token has run out
        auto second = newClient();
        run(second->auth().initialize());
        // One attempt in both rows: a refusal is not tried again. The sign-in adds nothing to this
        // count, as it does not use this path.
        QCOMPARE(server->requestsTo("POST", QStringLiteral("/auth/v1/token")).size(), 1);
        QCOMPARE(bool(second->auth().currentSession()), refreshTokenKnown);
        QCOMPARE(storage.value.has_value(), refreshTokenKnown);
        // The refreshed session must be written back, or the next start would find the old tokens.
        if (refreshTokenKnown)
            QVERIFY(storage.value != before);
    }

    // Starting offline or meeting a brief outage of the auth service keeps the person signed in;
    // only the service's refusal of the refresh token ends the session.
    // Starting offline or meeting a brief outage of the auth service keeps the person signed in;
    // only the service's refusal of the refresh token ends the session.
    void failedRefreshKeepsTheSessionUnlessRefused_data()
    {
        QTest::addColumn<int>("status"); // 0: no connection at all
        QTest::addColumn<bool>("kept");
        QTest::newRow("offline") << 0 << true;
        QTest::newRow("502") << 502 << true;
        QTest::newRow("503") << 503 << true;
        QTest::newRow("504") << 504 << true;
        QTest::newRow("refused") << 400 << false;
    }
    void failedRefreshKeepsTheSessionUnlessRefused()
    {
        QFETCH(int, status);
        QFETCH(bool, kept);
        const bool offline = status == 0;
        // Scripts one failing answer, which the next refresh uses up, so it is called again before
        // each refresh that shall fail. Offline there is nothing to script, as the client never
        // reaches the server.
        const auto failRefresh = [this, status, offline] {
            if (offline)
                return;
            const char *code = status == 400 ? "refresh_token_not_found" : "upstream_unavailable";
            server->scriptFault("POST", QStringLiteral("/auth/v1/token"),
                                Fault::answer(Reply::json(status, json{{"error_code", code},
                                                                       {"msg", "refresh failed"}})));
        };
        // Counts since the start of the test, so the numbers add up: 1 after the start, 2 after
        // the failed request and 3 after the refresh that succeeds. Offline they are 0, 0 and 1.
        const auto refreshes = [this] {
            return server->requestsTo("POST", QStringLiteral("/auth/v1/token")).size();
        };
        {
            auto first = newClient();
            signIn(*first, QStringLiteral("k@example.org"));
        }
        // Kept word for word, to show later that a failed refresh left the stored session
        // untouched and that a successful one replaced it.
        const QString stored = storage.value.value();
        const std::optional<QUrl> url = offline ? std::optional<QUrl>(unreachableUrl()) : std::nullopt;

        // At start, with the stored access token run out.
        clockOffset = 7200;
        failRefresh();
        // Uses the same storage as the first client, but offline it is given an address that
        // refuses connections.
        auto client = newClient(true, url);
        run(client->auth().initialize());
        QCOMPARE(refreshes(), offline ? 0 : 1);
        QCOMPARE(bool(client->auth().currentSession()), kept);
        QCOMPARE(storage.value, kept ? std::optional<QString>(stored) : std::nullopt);
        // After a refusal the session is gone, so there is nothing left to keep or to refresh.
        if (!kept)
            return;

        // While running: a request that needs a fresh token fails, the session stays.
        failRefresh();
        // The base class is expected because one check serves both the offline row and the rows
        // with a status. The access token has still run out, so the request depends on a refresh
        // that fails.
        QVERIFY_THROWS_EXCEPTION(std::exception, run(client->from(QStringLiteral("documents")).get()));
        QCOMPARE(refreshes(), offline ? 0 : 2);
        QVERIFY(client->auth().currentSession());
        QCOMPARE(storage.value, std::optional<QString>(stored));

        // Back online (after a restart when there was no connection), the stored session refreshes.
        if (offline) {
            // The offline client is bound to the unreachable address, so going online takes a new
            // client with the server's own. In the other rows the same client goes on, and its
            // next request refreshes.
            client = newClient();
            run(client->auth().initialize());
        } else {
            run(client->from(QStringLiteral("documents")).get());
        }
        QCOMPARE(refreshes(), offline ? 1 : 3);
        QVERIFY(client->auth().currentSession());
        QVERIFY(storage.value.has_value());
        // A changed text shows that the new tokens reached the storage, not just the memory.
        QVERIFY(storage.value != std::optional<QString>(stored));
    }

    void unreadableStoredSessionIsRemoved()
    {
        // Broken JSON must not make initialize throw, as run would pass the exception on and fail
        // the test. The entry is removed, so the next start does not meet it again.
        storage.value = QStringLiteral("{not json");
        auto client = newClient();
        run(client->auth().initialize());
        QVERIFY(!client->auth().currentSession());
        QVERIFY(!storage.value);
    }

    void expiringTokenIsRefreshedBeforeARequest()
    {
        auto client = newClient();
        signIn(*client, QStringLiteral("e@example.org"));
        const QString oldToken = client->auth().currentSession()->accessToken;
        // 3570 seconds after sign-in the token has about 30 seconds left: still valid by the
        // clock, but too close to its end to be used.
        clockOffset = 3600 - 30; // within the refresh margin
        // Makes the server refuse the old token too, so the query below can succeed only with a
        // new one.
        server->expireAccessTokens();
        run(client->from(QStringLiteral("documents")).get());
        QCOMPARE(server->requestsTo("POST", QStringLiteral("/auth/v1/token")).size(), 1);
        // Looks at the token the query really carried: not the old one, but the one now in the
        // session.
        const QString used = server->requestsTo("GET", QStringLiteral("/rest/v1/documents")).last().bearer();
        QVERIFY(used != oldToken);
        QCOMPARE(used, client->auth().currentSession()->accessToken);
    }

    void signOutEndsTheServerSessionAndForgetsTheLocalOne()
    {
        auto client = newClient();
        signIn(*client, QStringLiteral("f@example.org"));
        // Taken before signing out, as the session is gone afterwards.
        const QString token = client->auth().currentSession()->accessToken;
        run(client->auth().signOut());
        QVERIFY(!client->auth().currentSession());
        QVERIFY(!storage.value);
        const auto logout = server->requestsTo("POST", QStringLiteral("/auth/v1/logout"));
        QCOMPARE(logout.size(), 1);
        QCOMPARE(logout.first().bearer(), token);
        // The local scope ends this session and leaves the user's sessions on other devices alone.
        QCOMPARE(logout.first().queryValue(QStringLiteral("scope")), QStringLiteral("local"));
        run(client->from(QStringLiteral("documents")).get());
        // Without a session, requests go out with the publishable key as bearer, not with the
        // token of the ended session.
        QCOMPARE(server->requests().last().bearer(), server->publishableKey());
    }

    void filterValuesCannotChangeTheQuery_data()
    {
        // The values hold characters with a meaning of their own in a URL or in a PostgREST
        // filter. Sent unescaped, the first would add limit=0 and give no rows, and a plus sign
        // would arrive as a space.
        QTest::addColumn<QString>("value");
        QTest::newRow("ampersand") << QStringLiteral("a&limit=0");
        QTest::newRow("list syntax") << QStringLiteral("x),id.neq.(");
        QTest::newRow("quotes and backslash") << QStringLiteral("say \"hi\" \\ bye");
        QTest::newRow("quote closing a list value") << QStringLiteral("x\",id.neq.\"y");
        QTest::newRow("percent and plus") << QStringLiteral("50%+1 #frag?q");
        QTest::newRow("non-latin") << QStringLiteral("Gr\u00fc\u00dfe \U0001F600");
    }
    void filterValuesCannotChangeTheQuery()
    {
        QFETCH(QString, value);
        auto client = newClient();
        json &rows = server->table(QStringLiteral("notes"));
        rows.push_back(json{{"id", "1"}, {"name", value.toStdString()}});
        rows.push_back(json{{"id", "2"}, {"name", "other"}});
        // A trap for values cut short: if "x),id.neq.(" ended at its bracket, the filter would
        // look for the name x and find row 3 instead of row 1.
        rows.push_back(json{{"id", "3"}, {"name", "x"}});

        const json byEq = run(client->from(QStringLiteral("notes"))
                                  .select(QStringLiteral("id"))
                                  .eq(QStringLiteral("name"), value)
                                  .get());
        QVERIFY2(byEq == json::parse(R"([{"id":"1"}])"), byEq.dump().c_str());
        // The same value inside a list of alternatives, where commas, brackets and quotes separate
        // the conditions. No row has the id "none", so the result rests on the name alone.
        const json byList =
            run(client->from(QStringLiteral("notes"))
                    .select(QStringLiteral("id"))
                    .anyOf({{QStringLiteral("name"), QStringLiteral("eq"), value},
                            {QStringLiteral("id"), QStringLiteral("eq"), QStringLiteral("none")}})
                    .get());
        QVERIFY2(byList == json::parse(R"([{"id":"1"}])"), byList.dump().c_str());
        // The selection and the list of alternatives make two parameters; an ampersand that
        // escaped from the value would make a third.
        QCOMPARE(server->requests().last().query.size(), 2);
    }

    void orderOffsetLimitAndExactCount()
    {
        auto client = newClient();
        json &rows = server->table(QStringLiteral("items"));
        // The ranks are 0, 1, null, 3 and 4. Descending with null last, the ids come as 4, 3, 1,
        // 0, 2; skipping one and taking three leaves 3, 1, 0.
        for (int i = 0; i < 5; ++i)
            rows.push_back(json{{"id", std::to_string(i)}, {"rank", i == 2 ? json(nullptr) : json(i)}});
        const json page = run(client->from(QStringLiteral("items"))
                                  .select(QStringLiteral("id"))
                                  .order(QStringLiteral("rank"), false, false)
                                  .offset(1)
                                  .limit(3)
                                  .get());
        QVERIFY2(page == json::parse(R"([{"id":"3"},{"id":"1"},{"id":"0"}])"), page.dump().c_str());
        QCOMPARE(server->requests().last().queryValue(QStringLiteral("order")),
                 QStringLiteral("rank.desc.nullslast"));

        // Five rows without the one whose id is 4.
        QCOMPARE(run(client->from(QStringLiteral("items"))
                         .neq(QStringLiteral("id"), QStringLiteral("4"))
                         .count()),
                 4);
        const auto head = server->requests().last();
        // An answer to HEAD has no body, so the number has to come from the headers; the Prefer
        // header asks the server to count exactly.
        QCOMPARE(head.method, QByteArray("HEAD"));
        QVERIFY(head.header("Prefer").contains("count=exact"));
        // No match is a count of 0, not an error.
        QCOMPARE(run(client->from(QStringLiteral("items"))
                         .eq(QStringLiteral("id"), QStringLiteral("9"))
                         .count()),
                 0);
    }

    void updateInsertRemoveAnswerTheRowsTouched()
    {
        auto client = newClient();
        const QString userId = signIn(*client, QStringLiteral("g@example.org"));
        const json inserted = run(client->from(QStringLiteral("folders"))
                                      .select(QStringLiteral("id,name"))
                                      .insert(json{{"user_id", userId.toStdString()}, {"name", "Bank"}}));
        QCOMPARE(inserted.size(), 1u);
        // The insert named no id, so this one was given by the server and is known only from the
        // answered row.
        const QString id = QString::fromStdString(inserted[0]["id"].get<std::string>());
        const json updated = run(client->from(QStringLiteral("folders"))
                                     .eq(QStringLiteral("id"), id)
                                     .select(QStringLiteral("name"))
                                     .update(json{{"name", "Haus"}}));
        // The answer holds the selected column alone, though the row has more.
        QVERIFY(updated == json::parse(R"([{"name":"Haus"}])"));
        QVERIFY(server->requests().last().header("Prefer").contains("return=representation"));
        // An update that matches no row answers an empty list and does not throw, so a caller has
        // to look at the size to learn whether anything changed.
        QCOMPARE(run(client->from(QStringLiteral("folders"))
                         .eq(QStringLiteral("id"), QStringLiteral("nope"))
                         .update(json{{"name", "x"}}))
                     .size(),
                 0u);
        // The removed row is answered as well, so a caller can tell a removal from a filter that
        // matched nothing.
        QCOMPARE(run(client->from(QStringLiteral("folders"))
                         .eq(QStringLiteral("id"), id)
                         .select(QStringLiteral("id"))
                         .remove())
                     .size(),
                 1u);
        QVERIFY(server->table(QStringLiteral("folders")).empty());
    }

    void restRefusalCarriesTheDatabaseCode()
    {
        auto client = newClient();
        // Both faults are set before any request. They are bound to a method, so the insert meets
        // the 409 and the query the 503, whatever order they are scripted in.
        server->scriptFault("POST", QStringLiteral("/rest/v1/folders"),
                            Fault{Reply::json(409, json{{"code", "23505"}, {"message", "duplicate key"}}), 0,
                                  false});
        server->scriptFault("GET", QStringLiteral("/rest/v1/folders"),
                            Fault{Reply{503, "<html>down</html>", {}}, 0, false});
        try {
            run(client->from(QStringLiteral("folders")).insert(json{{"name", "a"}}));
            QFAIL("no error");
        } catch (const PostgrestError &error) {
            QCOMPARE(error.code(), QStringLiteral("23505"));
            QCOMPARE(error.httpStatus(), 409);
        }
        try {
            run(client->from(QStringLiteral("folders")).get());
            QFAIL("no error");
        } catch (const PostgrestError &error) {
            // The body is HTML and carries no database code, so the HTTP status takes its place as
            // the code.
            QCOMPARE(error.code(), QStringLiteral("503"));
        }
        // Gives the request's body back, which shows that the arguments travel as the JSON body.
        server->setProcedure(QStringLiteral("give"),
                             [](const stand_in::RecordedRequest &request, const QString &) {
                                 return Reply::json(request.json());
                             });
        QVERIFY(run(client->rpc(QStringLiteral("give"), json{{"p_version", "v1"}}))
                == json({{"p_version", "v1"}}));
        QVERIFY_THROWS_EXCEPTION(PostgrestError, run(client->rpc(QStringLiteral("missing"), json::object())));
    }

    void storageUploadDownloadListRemove()
    {
        auto client = newClient();
        const QString userId = signIn(*client, QStringLiteral("h@example.org"));
        const QString path = userId + QStringLiteral("/avatar.jpg");
        // Uploaded twice with overwriting allowed: the second call replaces the first, as the
        // download of "jpeg-2" shows. The cache time "0" becomes the header max-age=0.
        run(client->storage().upload(QStringLiteral("avatars"), path, "jpeg-1", QStringLiteral("image/jpeg"),
                                     QStringLiteral("0"), true));
        const auto uploadRequest = server->requests().last();
        QCOMPARE(uploadRequest.header("x-upsert"), QByteArray("true"));
        QCOMPARE(uploadRequest.header("Cache-Control"), QByteArray("max-age=0"));
        run(client->storage().upload(QStringLiteral("avatars"), path, "jpeg-2", QStringLiteral("image/jpeg"),
                                     QStringLiteral("0"), true));
        QCOMPARE(run(client->storage().download(QStringLiteral("avatars"), path, QStringLiteral("123"))),
                 QByteArray("jpeg-2"));
        // The last argument of the download travels as the query parameter t; a new value gives a
        // new URL, which a cache cannot answer from an older copy.
        QCOMPARE(server->requests().last().queryValue(QStringLiteral("t")), QStringLiteral("123"));

        const json entries = run(client->storage().list(QStringLiteral("avatars"), userId));
        QCOMPARE(entries.size(), 1u);
        // Names are relative to the listed folder, here the user's id, so the id is not repeated
        // in them.
        QVERIFY(entries[0]["name"] == "avatar.jpg");

        try {
            // The same path again, now without permission to overwrite: the object exists, so the
            // upload must fail.
            run(client->storage().upload(QStringLiteral("avatars"), path, "x", QStringLiteral("image/jpeg"),
                                         QStringLiteral("0"), false));
            QFAIL("no error");
        } catch (const StorageError &error) {
            QCOMPARE(error.statusText(), QStringLiteral("409")); // the body's status, not HTTP 400
        }
        QCOMPARE(run(client->storage().remove(QStringLiteral("avatars"), {path})).size(), 1u);
        try {
            run(client->storage().download(QStringLiteral("avatars"), path));
            QFAIL("no error");
        } catch (const StorageError &error) {
            QCOMPARE(error.statusText(), QStringLiteral("404"));
        }
    }

    void signedUploadNeverOverwrites()
    {
        auto client = newClient();
        const QString userId = signIn(*client, QStringLiteral("i@example.org"));
        const QString path = userId + QStringLiteral("/doc-1/original");
        // Taken directly from the server; the client under test merely uses the token.
        const QString token = server->createSignedUploadToken(QStringLiteral("documents"), path);
        run(client->storage().uploadToSignedUrl(QStringLiteral("documents"), path, token, "%PDF-1",
                                                QStringLiteral("application/pdf"), QStringLiteral("3600")));
        QCOMPARE(server->object(QStringLiteral("documents"), path), QByteArray("%PDF-1"));
        const auto sent = server->requests().last();
        QCOMPARE(sent.header("x-upsert"), QByteArray("false"));
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/pdf"));
        try {
            // The same token and path a second time, with other content. The check after it makes
            // sure that the refusal also left the first content in place.
            run(client->storage().uploadToSignedUrl(QStringLiteral("documents"), path, token, "%PDF-2",
                                                    QStringLiteral("application/pdf"),
                                                    QStringLiteral("3600")));
            QFAIL("no error");
        } catch (const StorageError &error) {
            QCOMPARE(error.statusText(), QStringLiteral("409"));
        }
        QCOMPARE(server->object(QStringLiteral("documents"), path), QByteArray("%PDF-1"));
    }

    void objectPathsAreEncodedAndRelativeSegmentsRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("plain") << QStringLiteral("u/d/original") << QByteArray("u/d/original");
        // The question mark and the number sign are escaped, as they would otherwise end the path;
        // the slashes stay, because they separate its segments.
        QTest::newRow("query and fragment") << QStringLiteral("u/a?b#c") << QByteArray("u/a%3Fb%23c");
        // An empty result marks a path that must be refused. Such segments could be resolved on
        // the way, so that u/../other would name an object outside the folder u.
        QTest::newRow("parent") << QStringLiteral("u/../other") << QByteArray();
        QTest::newRow("empty segment") << QStringLiteral("u//x") << QByteArray();
        QTest::newRow("dot") << QStringLiteral("./x") << QByteArray();
    }
    void objectPathsAreEncodedAndRelativeSegmentsRefused()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, encoded);
        if (encoded.isEmpty())
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, encodeObjectPath(path));
        else
            QCOMPARE(encodeObjectPath(path), encoded);
    }

    void functionCallsAndTheirFailures_data()
    {
        QTest::addColumn<int>("mode"); // 0 ok, 1 http error, 2 relay, 3 dropped, 4 time-out
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        // The kinds -1 and -2 stand for no kind of FunctionsError: a good answer has none, and a
        // time-out is thrown as another type.
        QTest::newRow("answer") << 0 << -1 << 200;
        QTest::newRow("error answer") << 1 << int(FunctionsError::Kind::Http) << 410;
        QTest::newRow("relay") << 2 << int(FunctionsError::Kind::Relay) << 502;
        QTest::newRow("dropped") << 3 << int(FunctionsError::Kind::Fetch) << 0;
        QTest::newRow("time-out") << 4 << -2 << 0;
    }
    void functionCallsAndTheirFailures()
    {
        QFETCH(int, mode);
        QFETCH(int, kind);
        QFETCH(int, status);
        auto client = newClient();
        server->setFunction(QStringLiteral("echo"),
                            [](const stand_in::RecordedRequest &request, const QString &) {
                                return Reply::json(json{{"got", request.json()}});
                            });
        if (mode == 1)
            server->scriptFault("POST", QStringLiteral("/functions/v1/echo"),
                                Fault{Reply::json(410, json{{"error", "upload_expired"}}), 0, false});
        if (mode == 2)
            server->scriptFault("POST", QStringLiteral("/functions/v1/echo"),
                                Fault{Reply{502, "relay", {{"x-relay-error", "true"}}}, 0, false});
        // Every one of the four attempts has to be dropped; with fewer faults a resend would be
        // answered and the call would succeed.
        if (mode == 3)
            server->scriptFault("POST", QStringLiteral("/functions/v1/echo"), Fault{std::nullopt, 0, true},
                                4); // the network stack itself resends up to three times
        // The server waits 2000 ms and the call allows 200 ms, so the limit ends it well before an
        // answer. The other modes get 5000 ms, which keeps a slow machine from timing out.
        if (mode == 4)
            server->scriptFault("POST", QStringLiteral("/functions/v1/echo"),
                                Fault{std::nullopt, 2000, false});
        try {
            const json answer =
                run(client->functions().invoke(QStringLiteral("echo"), json{{"a", 1}}, {},
                                               std::chrono::milliseconds(mode == 4 ? 200 : 5000)));
            // All modes share this block, so a failure mode that is answered after all is caught
            // here.
            QCOMPARE(mode, 0);
            QVERIFY(answer["got"]["a"] == 1);
            QCOMPARE(server->requests().last().header("x-region"), QByteArray("eu-central-1"));
        } catch (const FunctionsError &error) {
            QCOMPARE(int(error.kind()), kind);
            // Without any HTTP answer, as with a dropped connection, the status is 0.
            QCOMPARE(error.status(), status);
            if (mode == 1)
                QVERIFY(error.body()["error"] == "upload_expired");
        } catch (const TimeoutError &error) {
            QCOMPARE(mode, 4);
            // The message names the function that was called, so the text alone tells which call
            // ran out of time.
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Funktion echo"));
        }
    }

    void serverCertificateIsVerified()
    {
        auto client = newClient(false);
        QVERIFY_THROWS_EXCEPTION(TransportError, run(client->from(QStringLiteral("documents")).get()));
        // The TLS handshake fails before any HTTP is sent, so neither the key nor the query
        // reaches a server whose certificate does not check out.
        QVERIFY(server->requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(SupabaseClientTest)
#include "tst_supabase_client.moc"
