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

ConsentSaving &ConsentSaving::instance()
{
    static ConsentSaving *flag = new ConsentSaving; // kept for the life of the process
    return *flag;
}

void ConsentSaving::set(bool value)
{
    if (saving == value)
        return;
    saving = value;
    emit changed(value);
}
