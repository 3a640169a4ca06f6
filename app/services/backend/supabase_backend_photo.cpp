/*
 * Reads, stamps, replaces and removes the signed-in user's profile photo in the avatars bucket.
 * Each public method goes through signedIn to its InSession coroutine, which takes the user id
 * from the session and not from the caller. The object's path is that id, a slash and avatar.jpg,
 * so load, save and delete meet at the same object. The stamp comes from the bucket's listing and
 * needs no download of the image.
 */
#include "services/backend/supabase_backend.h"

#include "platform/json/json_text.h"

using nlohmann::json;
using json_text::textOf;

namespace {

const QString avatarBucket = QStringLiteral("avatars");
const QString avatarName = QStringLiteral("avatar.jpg");

} // namespace

QCoro::Task<QByteArray> SupabaseBackend::loadProfilePhoto(std::optional<QString> sessionToken)
{
    return signedIn(sessionToken, &SupabaseBackend::loadProfilePhotoInSession);
}

QCoro::Task<QByteArray> SupabaseBackend::loadProfilePhotoInSession(Session session)
{
    const QString path = session.pair.userId + QLatin1Char('/') + avatarName;
    // A fresh nonce each time, so that no cached copy answers.
    const std::optional<QString> nonce = QString::number(now().microsecondsSinceEpoch());
    QByteArray bytes = co_await session.after(client->storage().download(avatarBucket, path, nonce));
    co_return bytes;
}

QCoro::Task<std::optional<QString>> SupabaseBackend::profilePhotoStamp(std::optional<QString> sessionToken)
{
    return signedIn(sessionToken, &SupabaseBackend::profilePhotoStampInSession);
}

QCoro::Task<std::optional<QString>> SupabaseBackend::profilePhotoStampInSession(Session session)
{
    const json entries = co_await session.after(client->storage().list(avatarBucket, session.pair.userId));
    for (const json &entry : entries) {
        // An entry without a text name compares unequal and is passed over.
        if (textOf(entry, "name") != avatarName)
            continue;
        // The first of the three that the entry has serves as the stamp. updated_at leads because
        // replacing the photo leaves its path as it was.
        std::optional<QString> stamp = textOf(entry, "updated_at");
        if (!stamp)
            stamp = textOf(entry, "created_at");
        if (!stamp)
            stamp = textOf(entry, "id");
        // An empty text means a photo without a stamp, none means no photo.
        co_return stamp.value_or(QString());
    }
    co_return std::nullopt;
}

QCoro::Task<void> SupabaseBackend::saveProfilePhoto(QByteArray jpegBytes, std::optional<QString> sessionToken)
{
    return signedIn(sessionToken, &SupabaseBackend::saveProfilePhotoInSession, jpegBytes);
}

QCoro::Task<void> SupabaseBackend::saveProfilePhotoInSession(Session session, QByteArray jpegBytes)
{
    const QString path = session.pair.userId + QLatin1Char('/') + avatarName;
    co_await session.after(client->storage().upload(avatarBucket, path, jpegBytes,
                                                    QStringLiteral("image/jpeg"), QStringLiteral("0"), true));
    co_return;
}

QCoro::Task<void> SupabaseBackend::deleteProfilePhoto(std::optional<QString> sessionToken)
{
    return signedIn(sessionToken, &SupabaseBackend::deleteProfilePhotoInSession);
}

QCoro::Task<void> SupabaseBackend::deleteProfilePhotoInSession(Session session)
{
    const QStringList paths{session.pair.userId + QLatin1Char('/') + avatarName};
    co_await session.after(client->storage().remove(avatarBucket, paths));
    co_return;
}
