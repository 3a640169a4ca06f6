#pragma once

#include "services/backend/supabase_backend.h"
#include "support/stand_in/await.h"
#include "support/stand_in/memory_session_storage.h"
#include "support/stand_in/stand_in_server.h"

#include <memory>

namespace stand_in {

inline const QString testTermsVersion = QStringLiteral("customer-2026-11-27.1");

// The e-mail code backend over a fresh stand-in server, before anyone signs in: what the tests of
// the application and its screens build the controller on.
class HostedStandIn
{
public:
    explicit HostedStandIn(const QString &customerTermsVersion = testTermsVersion)
    {
        platform::supabase::ClientOptions options;
        options.projectUrl = server.url();
        options.publishableKey = server.publishableKey();
        options.sessionStorage = &storage;
        options.autoRefreshToken = false;
        options.extraCaCertificates = server.caCertificates();
        client = std::make_unique<platform::supabase::Client>(options);
        await(client->auth().initialize());
        backend = std::make_shared<SupabaseBackend>(client.get(), CaptchaTokenFunction(),
                                                    SupabaseBackendSettings{{}, {}, {}, customerTermsVersion});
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
