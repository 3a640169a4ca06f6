#include "services/product_config.h"

#include <QRegularExpression>

bool ProductConfig::isCustomerTermsVersion(const QString &version)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(
            QStringLiteral("customer-[0-9]{4}-[0-9]{2}-[0-9]{2}\\.[1-9][0-9]{0,3}")));
    return pattern.match(version).hasMatch();
}

QString ProductConfig::customerTermsVersion(const BuildSettings &settings)
{
    return settings.customerTermsVersion;
}

std::optional<QUrl> ProductConfig::website(const BuildSettings &settings)
{
    if (!BuildSettings::httpsOrigin(settings.websiteUrl))
        return std::nullopt;
    return QUrl(settings.websiteUrl, QUrl::TolerantMode);
}

std::optional<QUrl> ProductConfig::page(const QString &path, const BuildSettings &settings)
{
    const auto origin = website(settings);
    if (!origin)
        return std::nullopt;
    QUrl base = *origin;
    if (base.path().isEmpty())
        base.setPath(QStringLiteral("/"));
    return base.resolved(QUrl(path));
}

bool ProductConfig::canAcceptCustomerTerms(const BuildSettings &settings)
{
    return website(settings).has_value() && isCustomerTermsVersion(settings.customerTermsVersion);
}

std::optional<QString> ProductConfig::accountTermsPath(const std::optional<QString> &version,
                                                       const BuildSettings &settings)
{
    if (!version)
        return QStringLiteral("agb/") + settings.customerTermsVersion + QLatin1Char('/');
    if (isCustomerTermsVersion(*version))
        return QStringLiteral("agb/") + *version + QLatin1Char('/');
    if (*version == pilotTermsVersion)
        return QStringLiteral("pilotbedingungen/");
    return std::nullopt;
}
