/*
 * Hands out the build's compiled-in constants as QString values and decides whether a text is a
 * bare https origin. That check parses the text once and then rejects step by step, so little more
 * than scheme, host, port and a lone slash can pass.
 */
#include "services/settings/compiled_settings.h"

#include "build_settings.h"

#include <QUrl>

BuildSettings BuildSettings::compiled()
{
    return BuildSettings{
        QString::fromUtf8(build_settings::supabaseUrl),
        QString::fromUtf8(build_settings::supabasePublishableKey),
        QString::fromUtf8(build_settings::websiteUrl),
        QString::fromUtf8(build_settings::customerTermsVersion),
        QString::fromUtf8(build_settings::reviewEmail),
    };
}

QString BuildSettings::developmentCaFile()
{
    return QString::fromUtf8(build_settings::developmentCaFile);
}

bool BuildSettings::httpsOrigin(const QString &value)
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
