#pragma once

#include "platform/async/background_task.h"
#include "platform/diagnostics/throw_site.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

class OpenFileDialog;

class Preferences;

// The stored profile picture: always this many pixels square, at this JPEG quality.
inline constexpr int profilePhotoSide = 512;
inline constexpr int profilePhotoQuality = 85;

// Decodes any image Qt reads, applies its EXIF orientation, scales its shorter side to 512 and
// crops the centre square, flattens transparency onto white and encodes a JPEG of quality 85
// without metadata. None when the bytes are no readable image. Pure: safe on any thread.
std::optional<QByteArray> normalizeProfilePhoto(const QByteArray &bytes);
// The same on a worker thread, with the bytes copied in and out.
QCoro::Task<std::optional<QByteArray>> normalizeProfilePhotoInBackground(QByteArray bytes);

// At most two upper-case characters for the avatar: an e-mail address gives those of its local
// part (without a "+" suffix), split at ".", "_" and "-"; the first letter or digit of the first
// and of the last piece.
QString profileInitials(const QString &text);

// One cached photo: what the server called its version, and the JPEG.
struct CachedProfilePhoto
{
    QByteArray bytes;
    QString stamp;
};

// The photos kept on this machine so that the avatar shows at once on the next start: one
// preferences entry per user, "profile_photo_<user>" = stamp + "|" + Base64 of the JPEG.
class ProfilePhotoCache
{
public:
    static inline const QString keyPrefix = QStringLiteral("profile_photo_");

    explicit ProfilePhotoCache(Preferences &preferences) : preferences(preferences) {}

    // None without a usable entry; a damaged entry is removed. Store failures throw.
    std::optional<CachedProfilePhoto> read(const QString &userId) const;
    void write(const QString &userId, const QString &stamp, const QByteArray &bytes) const;
    void remove(const QString &userId) const;
    // Removes the entries of everybody but userId; without one, every entry.
    void removeOthers(const std::optional<QString> &userId) const;

private:
    Preferences &preferences;
};

// Access to the photos was refused by the system.
class ProfilePhotoDenied : public std::runtime_error, public ThrowSite, public ExpectedFailure
{
public:
    ProfilePhotoDenied() : std::runtime_error("profile photo access denied") {}
};

// Where a new photo comes from.
class ProfilePhotoSource
{
public:
    virtual ~ProfilePhotoSource() = default;
    // The image's bytes; none when the person cancelled. May throw ProfilePhotoDenied.
    virtual QCoro::Task<std::optional<QByteArray>> pick(bool camera) = 0;
};

// Files bigger than this are not read into memory; they count as unreadable.
inline constexpr qint64 profilePhotoMaxFileBytes = 40 * 1024 * 1024;

// The picture picker of the desktop: an open dialog for image files. The chosen file is the
// person's own and is only read, never moved or deleted. There is no camera here.
class FileDialogPhotoSource final : public ProfilePhotoSource
{
public:
    // dialog: not owned; none picks nothing.
    explicit FileDialogPhotoSource(OpenFileDialog *dialog) : dialog(dialog) {}
    // The image file types offered, as extensions without the dot.
    static const QStringList &extensions();
    QCoro::Task<std::optional<QByteArray>> pick(bool camera) override;

private:
    OpenFileDialog *dialog;
};

// Reads the picked file: its bytes, or empty bytes (unreadable) when it is missing, not a plain
// file or too big. Never changes the file.
QByteArray readPickedPhoto(const QString &path);
