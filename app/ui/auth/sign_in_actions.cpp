#include "ui/auth/sign_in_actions.h"

#include "app_controller.h"
#include "platform/async/for_owner.h"
#include "services/backend/api_failure.h"
#include "ui/auth/consent_gate_rule.h"
#include "ui/auth/consent_records.h"
#include "ui/consent/ai_consent_choice.h"

#include <QPointer>

#include <exception>

QCoro::Task<void> guardedSignIn(QCoro::Task<void> action)
{
    try {
        co_await std::move(action);
    } catch (const ApiFailure &) {
        throw;
    } catch (const OwnerGone &) {
        throw;
    } catch (...) {
        throw ApiFailure::genericError(0);
    }
}

QCoro::Task<void> recordMissingConsents(AppController &app, QString locale)
{
    if (!app.session().keepsConsents() || !app.session().user())
        co_return;
    QCoro::Task<int> recording = forOwner(&app, recordConsents(app, locale, missingConsentKinds(app.session().user())));
    const int recorded = co_await std::move(recording);
    if (recorded > 0)
        co_await app.session().refreshAccount();
}

QCoro::Task<void> signInWithConsents(AppController &app, bool askConsents, QString locale,
                                     std::function<QCoro::Task<void>()> signIn)
{
    QPointer<AppController> guard(&app);
    if (!askConsents) {
        co_await signIn();
        if (guard)
            co_await applyAiConsentChoice(app);
        co_return;
    }
    app.session().setSavingConsents(true);
    std::exception_ptr failure;
    try {
        co_await signIn();
    } catch (...) {
        if (guard)
            guard->session().setSavingConsents(false);
        throw;
    }
    try {
        if (guard)
            co_await recordMissingConsents(app, locale);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        if (guard)
            co_await applyAiConsentChoice(app);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (guard)
        guard->session().setSavingConsents(false);
    if (failure)
        std::rethrow_exception(failure);
}
