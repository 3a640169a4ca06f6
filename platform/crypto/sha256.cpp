/*
 * Computes SHA-256 digests through the lazily loaded libcrypto table. One OpenSSL context is set
 * up at construction, takes input in any number of updates, and is set up afresh by finish, so one
 * object can serve several messages in turn.
 */
#include "platform/crypto/sha256.h"

#include "platform/crypto/crypto_error.h"
#include "platform/crypto/libcrypto.h"

#include <algorithm>
#include <climits>

namespace platform::crypto {

void Sha256::Free::operator()(evp_md_ctx_st *ctx) const
{
    // Runs only for a context that the same table created, so the library is already loaded here.
    libcrypto().EVP_MD_CTX_free(ctx);
}

Sha256::Sha256() : m_ctx(libcrypto().EVP_MD_CTX_new())
{
    if (!m_ctx || libcrypto().EVP_DigestInit_ex(m_ctx.get(), libcrypto().EVP_sha256(), nullptr) != 1)
        throw CryptoError("SHA-256 unavailable");
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256 &&) noexcept = default;
Sha256 &Sha256::operator=(Sha256 &&) noexcept = default;

void Sha256::update(QByteArrayView data)
{
    const char *p = data.data();
    qsizetype left = data.size();
    while (left > 0) {
        const qsizetype chunk = std::min<qsizetype>(left, INT_MAX);
        if (libcrypto().EVP_DigestUpdate(m_ctx.get(), p, std::size_t(chunk)) != 1)
            throw CryptoError("SHA-256 update failed");
        p += chunk;
        left -= chunk;
    }
}

QByteArray Sha256::finish()
{
    QByteArray digest(digestBytes, Qt::Uninitialized);
    unsigned int length = 0;
    const LibCrypto &crypto = libcrypto();
    // The last condition starts the next message; without it, an update after finish would feed a
    // finalised context.
    if (crypto.EVP_DigestFinal_ex(m_ctx.get(), reinterpret_cast<unsigned char *>(digest.data()), &length) != 1
        || length != digestBytes
        || crypto.EVP_DigestInit_ex(m_ctx.get(), crypto.EVP_sha256(), nullptr) != 1)
        throw CryptoError("SHA-256 final failed");
    return digest;
}

QByteArray Sha256::hash(QByteArrayView data)
{
    Sha256 sha;
    sha.update(data);
    return sha.finish();
}

} // namespace platform::crypto
