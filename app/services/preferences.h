#pragma once

#include "platform/diagnostics/throw_site.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <stdexcept>

class QSettings;

// A read of the preferences store failed.
class PreferencesError : public std::runtime_error, public ThrowSite
{
public:
    PreferencesError();
};

// The user's choices kept on this machine: strings, booleans and integers under lower-case keys.
// Writes answer whether the value is really stored, so that a caller never claims a change that
// was lost. Reads throw PreferencesError when the store cannot be read.
class Preferences
{
public:
    virtual ~Preferences();

    virtual QStringList keys() const = 0;
    // None when the key holds nothing.
    virtual std::optional<QVariant> value(const QString &key) const = 0;
    virtual bool setValue(const QString &key, const QVariant &value) = 0;
    // True also when there was nothing to remove.
    virtual bool remove(const QString &key) = 0;

    // The value when it is a string, else none.
    std::optional<QString> string(const QString &key) const;
    QStringList keysWithPrefix(const QString &prefix) const;
};

// What Qt names the organisation of a program that sets none: earlier versions kept their
// settings under it.
inline constexpr char unnamedOrganization[] = "Unknown Organization";

// Moves every value of earlier into current when current holds none yet, then empties earlier
// and removes its file. True when values moved; an earlier store is kept when current could not
// be written.
bool moveSettings(QSettings &earlier, QSettings &current);

// Moves the entries of an earlier data folder into current when current holds nothing yet
// (current may lie inside earlier: that entry stays). True when something moved.
bool moveDataFolder(const QString &earlier, const QString &current);

// The preferences in a QSettings store.
class SettingsPreferences final : public Preferences
{
public:
    // The application's default settings store; on the first start under the organisation's name
    // it takes over the store an earlier version kept without one.
    SettingsPreferences();
    // An INI file at path (tests use a temporary folder).
    explicit SettingsPreferences(const QString &iniPath);
    ~SettingsPreferences() override;

    QStringList keys() const override;
    std::optional<QVariant> value(const QString &key) const override;
    bool setValue(const QString &key, const QVariant &value) override;
    bool remove(const QString &key) override;

private:
    bool commit();
    std::unique_ptr<QSettings> settings;
};

// Preferences in memory, for tests, with faults to inject.
class MemoryPreferences final : public Preferences
{
public:
    QStringList keys() const override;
    std::optional<QVariant> value(const QString &key) const override;
    bool setValue(const QString &key, const QVariant &value) override;
    bool remove(const QString &key) override;

    QMap<QString, QVariant> values;
    bool failReads = false;
    bool failWrites = false; // setValue answers false and stores nothing
    bool failRemoves = false; // remove answers false and keeps the value
    QSet<QString> failingKeys; // reads, writes and removals of these keys fail
};
