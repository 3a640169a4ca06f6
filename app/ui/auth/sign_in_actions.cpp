/*
 * Runs a sign-in together with the consent work that follows it. signInWithConsents awaits the
 * sign-in, then records missing consents if asked to, then applies the remembered AI choice; each
 * step is bound to the controller's lifetime. The order matters, since both later steps read the
 * signed-in user from the session.
 */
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
        // The two known types are passed on before the catch-all, which would otherwise turn them
        // into the generic error and lose the failure's own code.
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
    // With nothing recorded the cached account is still right, so the request is saved.
    if (recorded > 0)
        co_await app.session().refreshAccount();
}

namespace {

// The consent-saving flag, up while it lives: it goes down however the sign-in's work ends,
// unless the application state went first.
class SavingConsents
{
public:
    explicit SavingConsents(AppController &app) : app(&app) { app.session().setSavingConsents(true); }
    SavingConsents(const SavingConsents &) = delete;
    SavingConsents &operator=(const SavingConsents &) = delete;
    ~SavingConsents()
    {
        if (app)
            app->session().setSavingConsents(false);
    }

private:
    // Becomes null when the controller is destroyed, which is what the destructor checks.
    QPointer<AppController> app;
};

} // namespace

QCoro::Task<void> signInWithConsents(AppController &app, bool askConsents, QString locale,
                                     std::function<QCoro::Task<void>()> signIn)
{
    if (!askConsents) {
        QCoro::Task<void> signingIn = forOwner(&app, signIn());
        co_await std::move(signingIn);
        QCoro::Task<int> applying = forOwner(&app, applyAiConsentChoice(app));
        co_await std::move(applying);
        co_return;
    }
    const SavingConsents saving(app);
    QCoro::Task<void> signingIn = forOwner(&app, signIn());
    co_await std::move(signingIn);
    // Holds the first failure while the next step still runs. If recording fails with A and
    // applying the choice fails with B, the caller gets A.
    std::exception_ptr failure;
    try {
        QCoro::Task<void> recording = forOwner(&app, recordMissingConsents(app, locale));
        co_await std::move(recording);
    } catch (const OwnerGone &) {
        // Once the controller is gone, the next step must not run, because it would use app.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        QCoro::Task<int> applying = forOwner(&app, applyAiConsentChoice(app));
        co_await std::move(applying);
    } catch (const OwnerGone &) {
        throw;
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure); // the flag goes down first, as the frame unwinds
}
