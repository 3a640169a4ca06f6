#pragma once

#include "services/backend/supabase_backend.h"
#include "support/stand_in/await.h"
#include "support/stand_in/memory_session_storage.h"
#include "support/stand_in/stand_in_server.h"

#include <memory>

namespace stand_in {

inline const QString testTermsVersion = QStringLiteral("customer-2026-11-27.1");

// A client of server: its address, key and certificate, the session kept in storage, and no
// refresh timer of its own.
inline platform::supabase::ClientOptions standInClientOptions(StandInServer &server,
                                                              MemorySessionStorage &storage)
{
    platform::supabase::ClientOptions options;
    options.projectUrl = server.url();
    options.publishableKey = server.publishableKey();
    options.sessionStorage = &storage;
    options.autoRefreshToken = false;
    options.extraCaCertificates = server.caPem();
    return options;
}

// The e-mail code backend over a fresh stand-in server, before anyone signs in: what the tests of
// the application and its screens build the controller on.
class HostedStandIn
{
public:
    explicit HostedStandIn(const QString &customerTermsVersion = testTermsVersion,
                           const QString &reviewEmail = QString())
    {
        client = std::make_unique<platform::supabase::Client>(standInClientOptions(server, storage));
        await(client->auth().initialize());
        backend = std::make_shared<SupabaseBackend>(client.get(), CaptchaTokenFunction(),
                                                    SupabaseBackendSettings{reviewEmail,
                                                                            {},
                                                                            {},
                                                                            customerTermsVersion});
    }
    ~HostedStandIn()
    {
        backend.reset();
        client.reset();
    }

    StandInServer server;
    MemorySessionStorage storage;
    std::unique_ptr<platform::supabase::Client> client;
    std::shared_ptr<SupabaseBackend> backend;
};

} // namespace stand_in
