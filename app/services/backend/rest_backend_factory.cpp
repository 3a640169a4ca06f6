/*
 * Builds the REST backend from the build's settings: the API address is made from the web site's
 * and goes, with clock and certificates, into a new client that the backend owns.
 */
#include "services/backend/rest_backend_factory.h"

#include "services/backend/api_client.h"
#include "services/backend/rest_backend.h"

QString restApiBaseUrl(const BuildSettings &settings)
{
    QString base = settings.websiteUrl;
    // "host/" and "host" both give "host/api".
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/api");
}

std::shared_ptr<VorlindBackend> createRestBackend(const BuildSettings &settings, std::shared_ptr<Clock> clock,
                                                  QList<QByteArray> extraCaCertificates)
{
    ApiClientOptions options;
    options.baseUrl = restApiBaseUrl(settings);
    options.clock = std::move(clock);
    options.extraCaCertificates = std::move(extraCaCertificates);
    return std::make_shared<RestBackend>(std::make_unique<ApiClient>(std::move(options)));
}
