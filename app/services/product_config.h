#pragma once

#include "services/settings/compiled_settings.h"

#include <QString>
#include <QUrl>

#include <optional>

// Static product configuration: the web site, its pages and the rules for customer terms versions.
class ProductConfig
{
public:
    ProductConfig() = delete;

    static inline const QString pilotTermsVersion = QStringLiteral("pilot-2026-11-19.3");

    // Full, case-sensitive match of the customer terms form "customer-YYYY-MM-DD.N" (N from 1 to
    // 9999 without a leading zero).
    static bool isCustomerTermsVersion(const QString &version);

    static QString customerTermsVersion(const BuildSettings &settings = BuildSettings::compiled());

    // The web site origin, or none when the setting is not an https origin.
    static std::optional<QUrl> website(const BuildSettings &settings = BuildSettings::compiled());

    // A page of the web site: path (relative, such as "hilfe/") resolved against the origin.
    static std::optional<QUrl> page(const QString &path,
                                    const BuildSettings &settings = BuildSettings::compiled());

    static bool canAcceptCustomerTerms(const BuildSettings &settings = BuildSettings::compiled());

    // Web site path of the terms a user accepted; no version means the current customer terms.
    static std::optional<QString> accountTermsPath(const std::optional<QString> &version,
                                                   const BuildSettings &settings = BuildSettings::compiled());
};
