#include "services/preferences.h"

#include "services/private_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

namespace {

// The preferences hold passages of letters and the profile photo: only the user may read them,
// whatever the umask, as with the drafts.
constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser
                                         | QFile::WriteUser;

// The store's file, when it is one: on Windows the native store is the registry.
std::optional<QString> storeFile(const QSettings &settings)
{
    const QString path = settings.fileName();
    if (path.isEmpty() || path.startsWith(QLatin1String("\\HKEY_")))
        return std::nullopt;
    return path;
}

void narrowRights(const QString &path)
{
    if (QFileInfo::exists(path) && (QFile::permissions(path) & ~ownerOnly) != 0)
        QFile::setPermissions(path, ownerOnly);
}

// The file is made owner-only before anything is written to it; each save replaces it by a new
// file that keeps the rights of the one before. Its folder is the owner's too; narrowFolder for
// the program's own folder.
void makeOwnerOnly(const QSettings &settings, bool narrowFolder)
{
    const std::optional<QString> path = storeFile(settings);
    if (!path)
        return;
    makePrivateFolder(QFileInfo(*path).absolutePath(), narrowFolder);
    if (!QFileInfo::exists(*path)) {
        QFile file(*path);
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly);
    }
    narrowRights(*path);
}

} // namespace

bool moveSettings(QSettings &earlier, QSettings &current)
{
    const QStringList keys = earlier.allKeys();
    if (keys.isEmpty() || !current.allKeys().isEmpty() || earlier.fileName() == current.fileName())
        return false;
    for (const QString &key : keys)
        current.setValue(key, earlier.value(key));
    current.sync();
    if (current.status() != QSettings::NoError)
        return false;
    earlier.clear();
    earlier.sync();
    if (const std::optional<QString> path = storeFile(earlier)) {
        QFile::remove(*path);
        QDir().rmdir(QFileInfo(*path).absolutePath()); // only when nothing else is in it
    }
    return true;
}

bool moveDataFolder(const QString &earlier, const QString &current)
{
    const QString from = QDir::cleanPath(earlier);
    const QString to = QDir::cleanPath(current);
    if (from == to || !QFileInfo(from).isDir())
        return false;
    if (QFileInfo(to).isDir()
        && !QDir(to).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return false;
    if (!makePrivateFolder(to, false))
        return false;
    bool moved = false;
    const QDir source(from);
    for (const QString &entry :
         source.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString path = source.filePath(entry);
        if (to.startsWith(path + QLatin1Char('/')) || to == path)
            continue; // the new folder inside the old one
        moved = QDir().rename(path, QDir(to).filePath(entry)) || moved;
    }
    return moved;
}

SettingsPreferences::SettingsPreferences() : settings(std::make_unique<QSettings>())
{
    // The organisation's folder is the program's own; without one, the file lies in the user's.
    makeOwnerOnly(*settings, !QCoreApplication::organizationName().isEmpty());
    if (QCoreApplication::organizationName() != QLatin1String(unnamedOrganization)) {
        QSettings earlier(settings->format(), settings->scope(), QString::fromLatin1(unnamedOrganization),
                          QCoreApplication::applicationName());
        if (moveSettings(earlier, *settings))
            if (const std::optional<QString> path = storeFile(*settings))
                narrowRights(*path);
    }
}

SettingsPreferences::SettingsPreferences(const QString &iniPath)
    : settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
    makeOwnerOnly(*settings, false);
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
    // A save that could not replace the file wrote into it directly; a file made by someone else
    // in between is narrowed too.
    if (const std::optional<QString> path = storeFile(*settings))
        narrowRights(*path);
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
