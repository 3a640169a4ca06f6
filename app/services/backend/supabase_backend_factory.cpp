#include "services/backend/backend_config.h"
#include "services/backend/supabase_backend.h"
#include "services/backend/turnstile.h"
#include "services/secure_local_storage.h"

#include "platform/secure_store/keychain_secure_store.h"
#include "platform/supabase/client.h"
#include "services/logging.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrl>

#include <stdexcept>

namespace {

// The client's session store over the secure store, under "vorlind-supabase-session".
class SecureSessionStorage : public platform::supabase::SessionStorage
{
public:
    explicit SecureSessionStorage(platform::SecureStore &store) : local(store) {}
    QCoro::Task<void> initialize() override { co_await local.initialize(); }
    QCoro::Task<std::optional<QString>> accessToken() override
    {
        const std::optional<QString> value = co_await local.accessToken();
        co_return value;
    }
    QCoro::Task<bool> hasAccessToken() override
    {
        const bool has = co_await local.hasAccessToken();
        co_return has;
    }
    QCoro::Task<void> persistSession(QString value) override { co_await local.persistSession(value); }
    QCoro::Task<void> removePersistedSession() override { co_await local.removePersistedSession(); }

private:
    SecureLocalStorage local;
};

// A certificate authority's file is a few KiB.
constexpr qint64 maxCaFileBytes = 1024 * 1024;

struct ProcessClient
{
    std::unique_ptr<platform::SecureStore> store;
    std::unique_ptr<SecureSessionStorage> sessions;
    std::unique_ptr<platform::supabase::Client> client;
};

} // namespace

QCoro::Task<std::shared_ptr<SupabaseBackend>>
BackendConfig::createSupabase(BuildSettings settings, std::unique_ptr<platform::SecureStore> sessionStore)
{
    const QUrl origin(settings.supabaseUrl, QUrl::TolerantMode);
    if (!origin.isValid() || origin.host().isEmpty() || !origin.userInfo().isEmpty()
        || origin.scheme().toLower() != QLatin1String("https"))
        throw std::logic_error(
            "SUPABASE_URL (https) und SUPABASE_PUBLISHABLE_KEY fehlen oder sind ungueltig.");

    // One client for the process; a second call reuses it.
    static ProcessClient process;
    if (!process.client) {
        process.store = sessionStore ? std::move(sessionStore) : platform::makeSystemSecureStore();
        process.sessions = std::make_unique<SecureSessionStorage>(*process.store);
        platform::supabase::ClientOptions options;
        options.projectUrl = origin;
        options.publishableKey = settings.supabasePublishableKey;
        options.sessionStorage = process.sessions.get();
        options.autoRefreshToken = true;
        const QString caFile = BuildSettings::developmentCaFile();
        if (!caFile.isEmpty()) {
            // A development build: the local server's authority, read once at start-up. An
            // unreadable file adds nothing, so the connection fails rather than trusting more.
            QFile file(caFile);
            const QByteArray pem = file.open(QIODevice::ReadOnly) ? file.read(maxCaFileBytes) : QByteArray();
            if (pem.contains("-----BEGIN CERTIFICATE-----"))
                options.extraCaCertificates = {pem};
            else
                qCWarning(servicesLog, "Vorlind: the development CA file %s holds no certificate",
                          qUtf8Printable(caFile));
        }
        process.client = std::make_unique<platform::supabase::Client>(options);
        // The client outlives the application, but its connections must not: Qt's TLS backend
        // goes with the application, and a connection closed after that finds none. The backend
        // keeps the client, which answers "client disposed" from then on.
        if (QCoreApplication *application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit, process.client.get(),
                             [client = process.client.get()] { client->release(); });
        co_await process.client->auth().initialize();
    }
    CaptchaTokenFunction captcha = [](QString siteKey, QString baseUrl,
                                      std::chrono::milliseconds timeout) -> QCoro::Task<QString> {
        const QString token = co_await turnstileToken(siteKey, baseUrl, timeout);
        co_return token;
    };
    SupabaseBackendSettings backendSettings;
    backendSettings.customerTermsVersion = settings.customerTermsVersion;
    backendSettings.reviewEmail = settings.reviewEmail;
    co_return std::make_shared<SupabaseBackend>(process.client.get(), captcha, backendSettings);
}
