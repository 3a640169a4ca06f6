#pragma once

#include "platform/secure_store/secure_store.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// Keeps the backend client's session (JSON text, opaque here) in the secure store under one key.
class SecureLocalStorage
{
public:
    static inline const QString storageKey = QStringLiteral("vorlind-supabase-session");

    explicit SecureLocalStorage(platform::SecureStore &store);

    QCoro::Task<void> initialize();
    // The stored session; an unreadable store counts as none.
    QCoro::Task<std::optional<QString>> accessToken();
    QCoro::Task<bool> hasAccessToken();
    // Errors of the store reach the caller.
    QCoro::Task<void> persistSession(QString persistSessionString);
    QCoro::Task<void> removePersistedSession();

private:
    platform::SecureStore &store;
};
