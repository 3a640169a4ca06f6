#pragma once

#include "platform/secure_store/secure_store.h"

#include <memory>

namespace platform {

// The operating system's secure store through QtKeychain (Windows credential store, Secret
// Service, macOS keychain). Never falls back to a plain-text file. Values are limited by the
// system store (the Windows credential store refuses secrets over 2,560 bytes): wrap this store
// in a ChunkedSecureStore for values of any length.
class KeychainSecureStore : public SecureStore
{
public:
    explicit KeychainSecureStore(QString service);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QString service;
};

// The secure store of this machine for the application: the system store, holding long values
// in chunks.
std::unique_ptr<SecureStore> makeSystemSecureStore();

} // namespace platform
