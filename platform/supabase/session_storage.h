#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace platform::supabase {

// Where the client keeps its authentication session between runs. The value is the session as
// JSON text, opaque to the store.
class SessionStorage
{
public:
    virtual ~SessionStorage() = default;
    virtual QCoro::Task<void> initialize() = 0;
    // The stored value, or none; an unreadable store answers none.
    virtual QCoro::Task<std::optional<QString>> accessToken() = 0;
    virtual QCoro::Task<bool> hasAccessToken() = 0;
    // Errors of the store propagate.
    virtual QCoro::Task<void> persistSession(QString value) = 0;
    virtual QCoro::Task<void> removePersistedSession() = 0;
};

} // namespace platform::supabase
