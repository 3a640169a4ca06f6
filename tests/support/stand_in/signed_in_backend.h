/*
 * Building one of these runs the complete e-mail code sign-in against its own local server: the
 * client and backend are created, a code is requested, read straight from the server's state,
 * verified, and the resulting session adopted. The request log is cleared last, so a test sees
 * only the traffic it causes itself.
 */
#pragma once

#include "services/backend/supabase_backend.h"
#include "support/api_failure_of.h"
#include "support/stand_in/hosted_stand_in.h"
#include "support/stand_in/await.h"
#include "support/stand_in/memory_session_storage.h"
#include "support/stand_in/stand_in_server.h"

#include <functional>
#include <memory>
#include <stdexcept>

namespace stand_in {

// The e-mail code backend over a fresh stand-in server, with a user signed in and the session
// adopted.
class SignedInBackend
{
public:
    explicit SignedInBackend(const QString &email = QStringLiteral("anna@example.org"),
                             const QString &customerTermsVersion = testTermsVersion,
                             const std::function<void(platform::supabase::ClientOptions &)> &configure = {})
    {
        platform::supabase::ClientOptions options = standInClientOptions(server, storage);
        // The hook runs before the client is built, so its changes to the options take effect.
        if (configure)
            configure(options);
        client = std::make_unique<platform::supabase::Client>(options);
        backend =
            std::make_unique<SupabaseBackend>(client.get(), CaptchaTokenFunction(),
                                              SupabaseBackendSettings{{}, {}, {}, customerTermsVersion});

        await(backend->requestSignInCode(email, QStringLiteral("de")));
        userId = server.userIdByEmail(email).value();
        // The account row is in place before the code is verified, so it already exists when the
        // session is adopted.
        server.table(QStringLiteral("accounts"))
            .push_back(nlohmann::json{{"user_id", userId.toStdString()}, {"locale", "de"}});
        const SignInResult result =
            await(backend->verifySignInCode(server.lastCode(email).value(), email, QStringLiteral("de")));
        sessionId = result.sessionId;
        backend->adoptSession(sessionId);
        server.clearRequests();
    }
    ~SignedInBackend()
    {
        // The backend was given a bare pointer to the client, so it has to go first.
        backend.reset();
        client.reset();
    }

    StandInServer server;
    MemorySessionStorage storage;
    std::unique_ptr<platform::supabase::Client> client;
    std::unique_ptr<SupabaseBackend> backend;
    QString userId;
    QString sessionId;
};

using ::failureOf;

} // namespace stand_in
