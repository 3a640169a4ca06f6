/*
 * Runs a development server inside the test process and puts the real client and backend on top of
 * it, so a test drives the whole path from backend call to stored state. The server's codeSent
 * signal leaves the newest code in lastCode, which signIn and the tests then use in place of a
 * mailbox. Uploads are read in the background, so a test calls readingDone before it looks at the
 * result.
 */
#pragma once

#include "dev_server.h"
#include "services/backend/supabase_backend.h"
#include "support/letter_pdf.h"
#include "support/stand_in/await.h"
#include "support/stand_in/memory_session_storage.h"

#include "platform/supabase/client.h"

#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace devserver_test {

inline const QString termsVersion = QStringLiteral("customer-2026-11-27.1");

// The development server in a folder of its own, and the real Supabase client and backend over
// it, trusting the server's CA file as a development build does.
class DevBackend
{
public:
    explicit DevBackend(const QString &folder, int stepMs = 20)
    {
        devserver::DevServerOptions options;
        options.dataDirectory = folder;
        options.stepMs = stepMs;
        server = std::make_unique<devserver::DevServer>(options);
        QObject::connect(server.get(), &devserver::DevServer::codeSent, server.get(),
                         [this](const QString &, const QString &code) { lastCode = code; });
        platform::supabase::ClientOptions client;
        client.projectUrl = server->url();
        client.publishableKey = server->publishableKey();
        client.sessionStorage = &storage;
        client.autoRefreshToken = false;
        // The client takes its extra CA certificates as PEM, so each one in the server's file is
        // converted back.
        for (const QSslCertificate &ca : QSslCertificate::fromPath(server->caFile()))
            client.extraCaCertificates << ca.toPem();
        this->client = std::make_unique<platform::supabase::Client>(client);
        backend = std::make_unique<SupabaseBackend>(this->client.get(), CaptchaTokenFunction(),
                                                    SupabaseBackendSettings{{}, {}, {}, termsVersion});
    }
    ~DevBackend()
    {
        // Taken down from the top: the backend holds a plain pointer to the client, and the client
        // talks to the server and uses storage, which as a member outlives all three.
        backend.reset();
        client.reset();
        server.reset();
    }

    SignInResult signIn(const QString &email)
    {
        // The request has to finish first, since it is what fills lastCode for the next call.
        stand_in::await(backend->requestSignInCode(email, QStringLiteral("de")));
        const SignInResult result =
            stand_in::await(backend->verifySignInCode(lastCode, email, QStringLiteral("de")));
        backend->adoptSession(result.sessionId);
        return result;
    }

    // Waits (at most five seconds) until the server has read every uploaded document.
    bool readingDone() const
    {
        // qWaitFor keeps events running while it waits, so the server in this process can go on
        // reading. The result is false when the time runs out.
        return QTest::qWaitFor([this] { return server->readingCount() == 0; }, 5000);
    }

    std::unique_ptr<devserver::DevServer> server;
    stand_in::MemorySessionStorage storage;
    std::unique_ptr<platform::supabase::Client> client;
    std::unique_ptr<SupabaseBackend> backend;
    QString lastCode;
};

} // namespace devserver_test
