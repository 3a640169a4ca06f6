#pragma once

#include <QString>

// The four settings compiled into the build. Passed around as a value so that checks can be run
// on settings other than the compiled ones.
struct BuildSettings
{
    QString supabaseUrl;
    QString supabasePublishableKey;
    QString websiteUrl;
    QString customerTermsVersion;
    // The store-review account's address; empty: the build has none. Not one of the four
    // required settings.
    QString reviewEmail{};

    // The values of this build (CMake cache values).
    static BuildSettings compiled();

    // The CA file of the local development server this build trusts besides the system's
    // authorities; empty (trust only the system's) unless the build names one.
    static QString developmentCaFile();

    // An https origin: scheme https, a host, no user information, no query or fragment (not even
    // empty ones), path empty or "/". A port is allowed.
    static bool httpsOrigin(const QString &value);
};
