#pragma once

#include "app_controller.h"
#include "platform/secure_store/memory_secure_store.h"
#include "services/clock.h"
#include "services/preferences.h"
#include "support/stand_in/await.h"
#include "support/stand_in/hosted_stand_in.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <exception>
#include <memory>
#include <optional>

namespace stand_in {

// The application state over the hosted-service backend and a fresh local HTTPS stand-in: the
// controller's timers run in virtual time, the network is real. Nobody is signed in yet.
struct HostedController
{
    struct Options
    {
        QString systemLanguage = QStringLiteral("de_DE");
        // The terms version the build asks for; none: the build's own, while the backend
        // records testTermsVersion.
        std::optional<QString> customerTermsVersion;
        QString reviewEmail; // the build's store-review address; empty: none
    };

    HostedController() : HostedController(Options()) {}
    explicit HostedController(const Options &options)
        : hosted(options.customerTermsVersion.value_or(testTermsVersion), options.reviewEmail)
    {
        AppControllerDeps deps;
        deps.backend = hosted.backend;
        deps.clock = &clock;
        deps.preferences = &preferences;
        deps.secureStore = std::make_shared<platform::MemorySecureStore>();
        deps.applicationSupportDirectory = folder.path();
        deps.systemLanguage = options.systemLanguage;
        deps.customerTermsVersion = options.customerTermsVersion;
        deps.reportError = [this](std::exception_ptr error) { backgroundErrors << error; };
        controller = std::make_unique<AppController>(std::move(deps));
    }
    ~HostedController() { controller.reset(); }

    // Signs email in with the code the stand-in mailed, after giving the account a German
    // profile row. Gives the user's id.
    QString signInWithCode(const QString &email)
    {
        await(controller->requestSignInCode(email));
        const QString userId = server.userIdByEmail(email).value();
        server.table(QStringLiteral("accounts"))
            .push_back(nlohmann::json{{"user_id", userId.toStdString()}, {"locale", "de"}});
        await(controller->signInWithCode(email, server.lastCode(email).value()));
        return userId;
    }

    HostedStandIn hosted;
    StandInServer &server = hosted.server;
    QTemporaryDir folder;
    ManualClock clock{QDateTime(QDate(2026, 12, 10), QTime(9, 0), QTimeZone::utc())};
    MemoryPreferences preferences;
    QList<std::exception_ptr> backgroundErrors;
    std::unique_ptr<AppController> controller;
};

} // namespace stand_in
