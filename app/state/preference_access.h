#pragma once

#include <QString>
#include <QVariant>

#include <optional>

class Preferences;

// A preference read that fails counts as no value: the start goes on with the defaults.
std::optional<QVariant> readPreference(const Preferences &preferences, const QString &key);
// False when the value could not be written.
bool writePreference(Preferences &preferences, const QString &key, const QVariant &value);

// The preference that says the onboarding was completed on this device.
QString onboardedPreferenceKey();
