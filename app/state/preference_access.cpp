/*
 * Wraps preference reads and writes so that a failing store costs the caller a value, not an
 * exception: a read turns only PreferencesError into an empty optional, while a write turns
 * whatever is thrown into false.
 */
#include "preference_access.h"

#include "services/preferences.h"
#include "state_logging.h"

std::optional<QVariant> readPreference(const Preferences &preferences, const QString &key)
{
    try {
        return preferences.value(key);
    } catch (const PreferencesError &) {
        qCWarning(stateLog) << "a preference could not be read";
        return std::nullopt;
    }
}

bool writePreference(Preferences &preferences, const QString &key, const QVariant &value)
{
    try {
        return preferences.setValue(key, value);
    } catch (...) {
        // the caller learns of it by the false
        return false;
    }
}

QString onboardedPreferenceKey()
{
    return QStringLiteral("onboarded");
}
