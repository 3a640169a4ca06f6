#include "services/backend/backend_config.h"

#include "services/backend/supabase_backend.h"

#include "build_settings.h"
#include "product_config.h"

#include <QRegularExpression>
#include <QUrl>

BuildSettings BuildSettings::compiled()
{
    return BuildSettings{
        QString::fromUtf8(build_settings::supabaseUrl),
        QString::fromUtf8(build_settings::supabasePublishableKey),
        QString::fromUtf8(build_settings::websiteUrl),
        QString::fromUtf8(build_settings::customerTermsVersion),
    };
}

bool BackendConfig::httpsOrigin(const QString &value)
{
    const QUrl url(value, QUrl::TolerantMode);
    if (value.isEmpty() || !url.isValid())
        return false;
    // QUrl keeps schemes in lower case.
    if (url.scheme() != QLatin1String("https"))
        return false;
    if (url.host().isEmpty())
        return false;
    // "https://@host" has an empty but present user part: that is user information too.
    if (!url.userInfo().isEmpty() || url.authority(QUrl::FullyEncoded).contains(QLatin1Char('@')))
        return false;
    if (url.hasQuery() || url.hasFragment())
        return false;
    const QString path = url.path(QUrl::FullyEncoded);
    return path.isEmpty() || path == QLatin1String("/");
}

bool BackendConfig::publishableKeyOk(const QString &key)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return !key.trimmed().isEmpty() && !whiteSpace.match(key).hasMatch();
}

QStringList BackendConfig::storeModeProblems(bool storeMode, const BuildSettings &settings)
{
    if (!storeMode)
        return {};
    QStringList problems;
    if (!httpsOrigin(settings.supabaseUrl))
        problems << supabaseUrlName;
    if (!publishableKeyOk(settings.supabasePublishableKey))
        problems << supabasePublishableKeyName;
    if (!httpsOrigin(settings.websiteUrl))
        problems << websiteUrlName;
    if (!ProductConfig::isCustomerTermsVersion(settings.customerTermsVersion))
        problems << customerTermsVersionName;
    return problems;
}

QCoro::Task<std::shared_ptr<VorlindBackend>>
BackendConfig::create(BuildSettings settings, std::unique_ptr<platform::SecureStore> sessionStore)
{
    co_await FirstRunKeychainGuard::run();
    if constexpr (restBackendSelected) {
        // REST branch wired once the REST backend exists (a RestBackend over a new API client,
        // nothing further awaited); until then the switch falls through to the e-mail code
        // backend.
    }
    std::shared_ptr<VorlindBackend> backend =
        co_await createSupabase(std::move(settings), std::move(sessionStore));
    co_return backend;
}

QCoro::Task<void> FirstRunKeychainGuard::run()
{
    co_return;
}
