#include "services/preferences.h"

#include <QSettings>

PreferencesError::PreferencesError() : std::runtime_error("preferences unreadable") {}

Preferences::~Preferences() = default;

std::optional<QString> Preferences::string(const QString &key) const
{
    const std::optional<QVariant> stored = value(key);
    if (!stored || stored->typeId() != QMetaType::QString)
        return std::nullopt;
    return stored->toString();
}

QStringList Preferences::keysWithPrefix(const QString &prefix) const
{
    QStringList matching;
    for (const QString &key : keys())
        if (key.startsWith(prefix))
            matching << key;
    return matching;
}

SettingsPreferences::SettingsPreferences() : settings(std::make_unique<QSettings>()) {}

SettingsPreferences::SettingsPreferences(const QString &iniPath)
    : settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

SettingsPreferences::~SettingsPreferences() = default;

QStringList SettingsPreferences::keys() const
{
    if (settings->status() == QSettings::FormatError)
        throw PreferencesError();
    return settings->allKeys();
}

std::optional<QVariant> SettingsPreferences::value(const QString &key) const
{
    if (settings->status() == QSettings::FormatError)
        throw PreferencesError();
    if (!settings->contains(key))
        return std::nullopt;
    return settings->value(key);
}

bool SettingsPreferences::commit()
{
    settings->sync();
    return settings->status() == QSettings::NoError;
}

bool SettingsPreferences::setValue(const QString &key, const QVariant &value)
{
    settings->setValue(key, value);
    return commit();
}

bool SettingsPreferences::remove(const QString &key)
{
    settings->remove(key);
    return commit();
}

QStringList MemoryPreferences::keys() const
{
    if (failReads)
        throw PreferencesError();
    return values.keys();
}

std::optional<QVariant> MemoryPreferences::value(const QString &key) const
{
    if (failReads || failingKeys.contains(key))
        throw PreferencesError();
    const auto found = values.constFind(key);
    if (found == values.cend())
        return std::nullopt;
    return *found;
}

bool MemoryPreferences::setValue(const QString &key, const QVariant &value)
{
    if (failWrites || failingKeys.contains(key))
        return false;
    values.insert(key, value);
    return true;
}

bool MemoryPreferences::remove(const QString &key)
{
    if (failRemoves || failingKeys.contains(key))
        return false;
    values.remove(key);
    return true;
}
