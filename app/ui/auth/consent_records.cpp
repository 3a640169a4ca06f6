/*
 * Works out which consents an account lacks and records them through the session, one request at a
 * time. Terms need an acceptable version from the controller, while the health version is the
 * constant in the header.
 */
#include "ui/auth/consent_records.h"

#include "app_controller.h"
#include "platform/async/for_owner.h"
#include "services/product_config.h"
#include "services/backend/api_failure.h"

#include <QPointer>

QStringList missingConsentKinds(const std::optional<OvraUser> &user)
{
    QStringList kinds;
    if (!user)
        return kinds;
    if (!user->termsVersion)
        kinds << QStringLiteral("terms");
    if (!user->healthConsentVersion)
        kinds << QStringLiteral("health");
    return kinds;
}

bool canAcceptTerms(const AppController &app)
{
    const std::optional<QString> &version = app.customerTermsVersion();
    return version && ProductConfig::isCustomerTermsVersion(*version);
}

// The locale and the kinds are taken by value because the coroutine still needs them after it has
// been suspended. If the second kind fails, the first has already been recorded.
QCoro::Task<int> recordConsents(AppController &app, QString locale, QStringList kinds)
{
    if (!app.session().keepsConsents())
        co_return 0;
    int recorded = 0;
    for (const QString &kind : kinds) {
        QString version;
        if (kind == QLatin1String("terms")) {
            // Checked before the version is dereferenced below, as the controller may have none.
            if (!canAcceptTerms(app))
                throw ApiFailure::genericError();
            version = *app.customerTermsVersion();
        } else {
            // Every kind other than "terms" is recorded with the health version.
            version = currentHealthConsentVersion;
        }
        QCoro::Task<void> recording = forOwner(&app, app.session().recordConsent(kind, locale, version));
        co_await std::move(recording);
        ++recorded;
    }
    co_return recorded;
}
