/*
 * Derives web site addresses and terms paths from the build settings, and checks the form of terms
 * versions. Methods that need the site go through website(), so a setting that is no https origin
 * gives none or false there.
 */
#include "services/product_config.h"

#include "services/ascii_digits.h"

#include <utility>

// customer-YYYY-MM-DD.N, N from 1 to 9999 without a leading zero.
bool ProductConfig::isCustomerTermsVersion(const QString &version)
{
    static constexpr QLatin1StringView prefix("customer-");
    if (!version.startsWith(prefix))
        return false;
    const QStringView text(version);
    qsizetype at = prefix.size();
    // Width and following separator of year, month and day. In "customer-YYYY-MM-DD.3" at starts
    // at 9, the separators are met at 13, 16 and 19, and the last number starts at 20.
    static constexpr std::pair<qsizetype, char16_t> fields[] = {{4, u'-'}, {2, u'-'}, {2, u'.'}};
    for (const auto &[width, separator] : fields) {
        at = asciiDigitRun(text, at, width, width);
        if (at < 0 || at >= text.size() || text[at] != separator)
            return false;
        ++at;
    }
    if (at >= text.size() || text[at] == u'0')
        return false;
    // The digits must reach the end of the text, so a fifth digit or a trailing character fails.
    return asciiDigitRun(text, at, 1, 4) == text.size();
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
    // Gives the base a root path, so that "hilfe/" resolves to "/hilfe/".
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
    // The form is checked before the version goes into the path, so arbitrary text never becomes
    // part of it.
    if (isCustomerTermsVersion(*version))
        return QStringLiteral("agb/") + *version + QLatin1Char('/');
    if (*version == pilotTermsVersion)
        return QStringLiteral("pilotbedingungen/");
    return std::nullopt;
}
