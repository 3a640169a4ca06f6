#pragma once

#include "platform/secure_store/secure_store.h"
#include "services/settings/compiled_settings.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>

class SupabaseBackend;
class VorlindBackend;

class BackendConfig
{
public:
    BackendConfig() = delete;

    static inline const QString supabaseUrlName = QStringLiteral("SUPABASE_URL");
    static inline const QString supabasePublishableKeyName = QStringLiteral("SUPABASE_PUBLISHABLE_KEY");
    static inline const QString websiteUrlName = QStringLiteral("WEBSITE_URL");
    static inline const QString customerTermsVersionName = QStringLiteral("VORLIND_CUSTOMER_TERMS_VERSION");

    // Names of the missing or malformed settings, in the order of the names above, each at most
    // once. Empty without looking at anything when storeMode is false.
    static QStringList storeModeProblems(bool storeMode,
                                         const BuildSettings &settings = BuildSettings::compiled());

    // Not blank and no white space anywhere.
    static bool publishableKeyOk(const QString &key);

    // Build-time switch between the two backends; the shipped build takes the e-mail code one.
    static constexpr bool restBackendSelected = false;

    // The backend that the application controller owns for the life of the process, built from
    // the settings start-up checked. sessionStore: where the client keeps its session; none
    // takes the system's secure store. Only the first call of a process builds the client, so
    // later calls drop the store they pass.
    static QCoro::Task<std::shared_ptr<VorlindBackend>>
    create(BuildSettings settings, std::unique_ptr<platform::SecureStore> sessionStore = {});

    // Initialises the process-wide client of the hosted service once and builds the backend on
    // it. Throws std::logic_error for a project origin that is not https.
    static QCoro::Task<std::shared_ptr<SupabaseBackend>>
    createSupabase(BuildSettings settings = BuildSettings::compiled(),
                   std::unique_ptr<platform::SecureStore> sessionStore = {});
};

// Runs before the backend client is built. Nothing to protect against on this platform.
class FirstRunKeychainGuard
{
public:
    FirstRunKeychainGuard() = delete;
    static QCoro::Task<void> run();
};
