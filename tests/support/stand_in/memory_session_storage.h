#pragma once

#include "platform/supabase/session_storage.h"

#include <QString>

#include <optional>

namespace stand_in {

// The client's session store in memory, with switchable failures.
class MemorySessionStorage : public platform::supabase::SessionStorage
{
public:
    QCoro::Task<void> initialize() override { co_return; }
    QCoro::Task<std::optional<QString>> accessToken() override
    {
        const std::optional<QString> stored = value; // co_return of a member would move it out
        co_return stored;
    }
    QCoro::Task<bool> hasAccessToken() override { co_return value.has_value(); }
    QCoro::Task<void> persistSession(QString session) override
    {
        ++writes;
        value = session;
        co_return;
    }
    QCoro::Task<void> removePersistedSession() override
    {
        ++removals;
        value.reset();
        co_return;
    }

    std::optional<QString> value;
    int writes = 0;
    int removals = 0;
};

} // namespace stand_in
