/*
 * Checks the settings of a store build and makes the backend the application runs on.
 * storeModeProblems goes through all four settings instead of stopping at the first faulty one, so
 * one start reports everything. create awaits the first-run guard before it builds anything, then
 * follows the compile-time switch between the two backends.
 */
#include "services/backend/backend_config.h"

#include "services/backend/rest_backend_factory.h"
#include "services/backend/supabase_backend.h"

#include "services/product_config.h"

#include <algorithm>

bool BackendConfig::publishableKeyOk(const QString &key)
{
    // Checked at every start: a regular expression would be compiled for it first.
    return !key.isEmpty() && std::none_of(key.cbegin(), key.cend(), [](QChar c) { return c.isSpace(); });
}

QStringList BackendConfig::storeModeProblems(bool storeMode, const BuildSettings &settings)
{
    if (!storeMode)
        return {};
    QStringList problems;
    if (!BuildSettings::httpsOrigin(settings.supabaseUrl))
        problems << supabaseUrlName;
    if (!publishableKeyOk(settings.supabasePublishableKey))
        problems << supabasePublishableKeyName;
    if (!BuildSettings::httpsOrigin(settings.websiteUrl))
        problems << websiteUrlName;
    if (!ProductConfig::isCustomerTermsVersion(settings.customerTermsVersion))
        problems << customerTermsVersionName;
    return problems;
}

QCoro::Task<std::shared_ptr<VorlindBackend>>
BackendConfig::create(BuildSettings settings, std::unique_ptr<platform::SecureStore> sessionStore)
{
    co_await FirstRunKeychainGuard::run();
    // The switch is a constant, so one of the two ways is fixed per build. This branch leaves
    // sessionStore unused.
    if constexpr (restBackendSelected) {
        // A RestBackend over a new API client; nothing further is awaited.
        co_return createRestBackend(settings);
    }
    std::shared_ptr<VorlindBackend> backend =
        co_await createSupabase(std::move(settings), std::move(sessionStore));
    co_return backend;
}

QCoro::Task<void> FirstRunKeychainGuard::run()
{
    co_return;
}
