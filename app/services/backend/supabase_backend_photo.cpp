#include "services/backend/supabase_backend.h"

#include "services/backend/supabase_backend_json.h"

using nlohmann::json;
using supabase_json::textOf;

namespace {

const QString avatarBucket = QStringLiteral("avatars");
const QString avatarName = QStringLiteral("avatar.jpg");

} // namespace

QCoro::Task<QByteArray> SupabaseBackend::loadProfilePhoto(std::optional<QString> sessionToken)
{
    QPointer<SupabaseBackend> self(this);
    std::exception_ptr failure;
    try {
        const SessionPair pair = resolve(sessionToken);
        const QString path = pair.userId + QLatin1Char('/') + avatarName;
        // A fresh nonce each time, so that no cached copy answers.
        const std::optional<QString> nonce = QString::number(now().microsecondsSinceEpoch());
        QByteArray bytes = co_await client->storage().download(avatarBucket, path, nonce);
        check(self, pair);
        co_return bytes;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowAsApiFailure(failure);
}

QCoro::Task<std::optional<QString>>
SupabaseBackend::profilePhotoStamp(std::optional<QString> sessionToken)
{
    QPointer<SupabaseBackend> self(this);
    std::exception_ptr failure;
    try {
        const SessionPair pair = resolve(sessionToken);
        const json entries = co_await client->storage().list(avatarBucket, pair.userId);
        check(self, pair);
        for (const json &entry : entries) {
            if (textOf(entry, "name") != avatarName)
                continue;
            std::optional<QString> stamp = textOf(entry, "updated_at");
            if (!stamp)
                stamp = textOf(entry, "created_at");
            if (!stamp)
                stamp = textOf(entry, "id");
            co_return stamp.value_or(QString());
        }
        co_return std::nullopt;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowAsApiFailure(failure);
}

QCoro::Task<void> SupabaseBackend::saveProfilePhoto(QByteArray jpegBytes,
                                                    std::optional<QString> sessionToken)
{
    QPointer<SupabaseBackend> self(this);
    std::exception_ptr failure;
    try {
        const SessionPair pair = resolve(sessionToken);
        const QString path = pair.userId + QLatin1Char('/') + avatarName;
        co_await client->storage().upload(avatarBucket, path, jpegBytes, QStringLiteral("image/jpeg"),
                                          QStringLiteral("0"), true);
        check(self, pair);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowAsApiFailure(failure);
}

QCoro::Task<void> SupabaseBackend::deleteProfilePhoto(std::optional<QString> sessionToken)
{
    QPointer<SupabaseBackend> self(this);
    std::exception_ptr failure;
    try {
        const SessionPair pair = resolve(sessionToken);
        const QStringList paths{pair.userId + QLatin1Char('/') + avatarName};
        co_await client->storage().remove(avatarBucket, paths);
        check(self, pair);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    rethrowAsApiFailure(failure);
}
