#pragma once

#include "platform/diagnostics/throw_site.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace platform {

// A failure of the operating system's secure store (locked, refused, unavailable). "No such
// entry" is not a failure: read answers std::nullopt for it.
class SecureStoreError : public std::runtime_error, public ThrowSite
{
public:
    using std::runtime_error::runtime_error;
};

// The operating system's secure key-value store. Values are text of any length.
class SecureStore
{
public:
    virtual ~SecureStore() = default;
    // The value under key, or std::nullopt when there is none. Throws SecureStoreError.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Throws SecureStoreError.
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Removing a missing key is not an error. Throws SecureStoreError.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

} // namespace platform
