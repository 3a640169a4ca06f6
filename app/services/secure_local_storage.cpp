/*
 * Keeps one session string under one key of a secure store that it does not own and that must
 * outlive it. Reading turns a store error into "no session", while writing and removing let it
 * through to the caller.
 */
#include "services/secure_local_storage.h"
#include "services/logging.h"

#include <QLoggingCategory>

SecureLocalStorage::SecureLocalStorage(platform::SecureStore &store) : store(store) {}

QCoro::Task<void> SecureLocalStorage::initialize()
{
    co_return;
}

QCoro::Task<std::optional<QString>> SecureLocalStorage::accessToken()
{
    try {
        co_return co_await store.read(storageKey);
    } catch (const std::exception &) {
        // A locked or broken store means no session; the user signs in again.
        qCWarning(servicesLog, "session store unreadable; continuing signed out");
    }
    co_return std::nullopt;
}

QCoro::Task<bool> SecureLocalStorage::hasAccessToken()
{
    // Goes through accessToken, so a store that throws gives false here.
    const std::optional<QString> token = co_await accessToken();
    co_return token.has_value();
}

QCoro::Task<void> SecureLocalStorage::persistSession(QString persistSessionString)
{
    co_await store.write(storageKey, std::move(persistSessionString));
}

QCoro::Task<void> SecureLocalStorage::removePersistedSession()
{
    co_await store.remove(storageKey);
}
