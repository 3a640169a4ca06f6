/*
 * Tests whether consent versions are present, not which ones: a stored version of whatever value
 * counts as given.
 */
#include "ui/auth/consent_gate_rule.h"

#include "app_controller.h"

bool needsConsentGate(const AppController &app)
{
    if (app.session().isDemo() || !app.session().codeSignIn())
        return false;
    const std::optional<OvraUser> &user = app.session().user();
    if (!user)
        return false;
    return !user->healthConsentVersion || !user->termsVersion;
}
