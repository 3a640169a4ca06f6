/*
 * Encrypts and authenticates with AES-256-GCM through OpenSSL, in one call or piece by piece. A
 * shared base checks key and nonce, sets up the cipher context and feeds the associated data;
 * updates then pass the payload through it, and finish makes or checks the tag and closes the
 * object to further use. The one-call functions run that same sequence, with the tag kept behind
 * the ciphertext. The caller chooses the nonce and must not repeat it under one key, as GCM then
 * loses both secrecy and integrity.
 */
#include "platform/crypto/aes_gcm.h"

#include "platform/crypto/crypto_error.h"
#include "platform/crypto/secure_random.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace platform::crypto {

namespace {
const unsigned char *bytesOf(QByteArrayView view)
{
    return reinterpret_cast<const unsigned char *>(view.data());
}
} // namespace

namespace detail {

void GcmContext::Free::operator()(evp_cipher_ctx_st *ctx) const
{
    ::EVP_CIPHER_CTX_free(ctx);
}

GcmContext::GcmContext(bool encrypt, QByteArrayView key, QByteArrayView nonce, QByteArrayView aad)
    : encrypt(encrypt), ctx(::EVP_CIPHER_CTX_new())
{
    // Both lengths are checked here because the init call takes bare pointers and reads 32 and 12
    // bytes whatever the views hold.
    if (key.size() != AesGcm::keyBytes)
        throw std::invalid_argument("AES-256-GCM needs a 32-byte key");
    if (nonce.size() != AesGcm::nonceBytes)
        throw std::invalid_argument("AES-256-GCM needs a 12-byte nonce");
    if (!ctx)
        throw CryptoError("AES-GCM context unavailable");
    const int ok =
        encrypt ? ::EVP_EncryptInit_ex(ctx.get(), ::EVP_aes_256_gcm(), nullptr, bytesOf(key), bytesOf(nonce))
                : ::EVP_DecryptInit_ex(ctx.get(), ::EVP_aes_256_gcm(), nullptr, bytesOf(key), bytesOf(nonce));
    if (ok != 1)
        throw CryptoError("AES-GCM set-up failed");
    // The associated data goes in before any payload.
    const char *p = aad.data();
    qsizetype left = aad.size();
    while (left > 0) {
        const int chunk = int(std::min<qsizetype>(left, INT_MAX));
        int written = 0;
        // The null output pointer tells OpenSSL that this input is associated data: authenticated,
        // but not encrypted.
        const int fed = encrypt ? ::EVP_EncryptUpdate(ctx.get(), nullptr, &written,
                                                      reinterpret_cast<const unsigned char *>(p), chunk)
                                : ::EVP_DecryptUpdate(ctx.get(), nullptr, &written,
                                                      reinterpret_cast<const unsigned char *>(p), chunk);
        if (fed != 1)
            throw CryptoError("AES-GCM associated data failed");
        p += chunk;
        left -= chunk;
    }
}

GcmContext::~GcmContext() = default;
GcmContext::GcmContext(GcmContext &&) noexcept = default;
GcmContext &GcmContext::operator=(GcmContext &&) noexcept = default;

evp_cipher_ctx_st *GcmContext::context()
{
    return ctx.get();
}

void GcmContext::process(QByteArrayView in, char *out)
{
    if (finished)
        throw std::logic_error("AES-GCM used after finish");
    const char *p = in.data();
    qsizetype left = in.size();
    // OpenSSL counts lengths in int.
    constexpr qsizetype maxChunk = qsizetype(1) << 30;
    while (left > 0) {
        // An input of 2.5 GiB goes in as 1 GiB, 1 GiB and 0.5 GiB; the context carries the cipher
        // state from one chunk to the next.
        const int chunk = int(std::min(left, maxChunk));
        int written = 0;
        auto *dst = reinterpret_cast<unsigned char *>(out);
        auto *src = reinterpret_cast<const unsigned char *>(p);
        const int ok = encrypt ? ::EVP_EncryptUpdate(ctx.get(), dst, &written, src, chunk)
                               : ::EVP_DecryptUpdate(ctx.get(), dst, &written, src, chunk);
        // GCM works as a stream, so an update gives as many bytes as it takes. The step of out
        // below relies on that.
        if (ok != 1 || written != chunk)
            throw CryptoError("AES-GCM update failed");
        p += chunk;
        out += chunk;
        left -= chunk;
    }
}

} // namespace detail

AesGcmEncryptor::AesGcmEncryptor(QByteArrayView key, QByteArrayView nonce, QByteArrayView aad)
    : GcmContext(true, key, nonce, aad)
{
}

void AesGcmEncryptor::update(QByteArrayView in, char *out)
{
    process(in, out);
}

QByteArray AesGcmEncryptor::finish()
{
    if (finished)
        throw std::logic_error("AES-GCM finished twice");
    // Set before the library calls, so the object stays closed even when one of them throws.
    finished = true;
    unsigned char rest[32];
    int written = 0;
    // GCM holds no payload back, so the final step writes no bytes. It completes the tag, which
    // can be read only afterwards.
    if (::EVP_EncryptFinal_ex(context(), rest, &written) != 1 || written != 0)
        throw CryptoError("AES-GCM final failed");
    QByteArray tag(AesGcm::tagBytes, Qt::Uninitialized);
    if (::EVP_CIPHER_CTX_ctrl(context(), EVP_CTRL_GCM_GET_TAG, int(AesGcm::tagBytes), tag.data()) != 1)
        throw CryptoError("AES-GCM tag unavailable");
    return tag;
}

AesGcmDecryptor::AesGcmDecryptor(QByteArrayView key, QByteArrayView nonce, QByteArrayView aad)
    : GcmContext(false, key, nonce, aad)
{
}

void AesGcmDecryptor::update(QByteArrayView in, char *out)
{
    process(in, out);
}

bool AesGcmDecryptor::finish(QByteArrayView tag)
{
    if (finished)
        throw std::logic_error("AES-GCM finished twice");
    finished = true;
    // A tag of the wrong length counts as failed authentication, not as an error, and still closes
    // the object.
    if (tag.size() != AesGcm::tagBytes)
        return false;
    // The control call takes a non-const pointer, hence the copy. The tag must be set before the
    // final step, which compares it with the computed one.
    QByteArray expected = tag.toByteArray();
    if (::EVP_CIPHER_CTX_ctrl(context(), EVP_CTRL_GCM_SET_TAG, int(AesGcm::tagBytes), expected.data()) != 1)
        throw CryptoError("AES-GCM tag not accepted");
    unsigned char rest[32];
    int written = 0;
    return ::EVP_DecryptFinal_ex(context(), rest, &written) == 1;
}

QByteArray AesGcm::generateKey()
{
    return secureRandomBytes(keyBytes);
}

QByteArray AesGcm::seal(QByteArrayView key, QByteArrayView nonce, QByteArrayView aad,
                        QByteArrayView plaintext)
{
    AesGcmEncryptor encryptor(key, nonce, aad);
    // A plaintext of 100 bytes gives 116: ciphertext at 0 to 99, tag at 100 to 115.
    QByteArray sealed(plaintext.size() + tagBytes, Qt::Uninitialized);
    encryptor.update(plaintext, sealed.data());
    const QByteArray tag = encryptor.finish();
    std::copy(tag.cbegin(), tag.cend(), sealed.data() + plaintext.size());
    return sealed;
}

std::optional<QByteArray> AesGcm::open(QByteArrayView key, QByteArrayView nonce, QByteArrayView aad,
                                       QByteArrayView sealed)
{
    // Fewer than 16 bytes cannot hold a tag. Exactly 16 is a sealed empty text, which opens to an
    // empty array rather than to none.
    if (sealed.size() < tagBytes)
        return std::nullopt;
    AesGcmDecryptor decryptor(key, nonce, aad);
    const qsizetype length = sealed.size() - tagBytes;
    QByteArray plaintext(length, Qt::Uninitialized);
    decryptor.update(sealed.first(length), plaintext.data());
    // The bytes are already decrypted at this point, but leave the function only when the tag
    // matches.
    if (!decryptor.finish(sealed.sliced(length)))
        return std::nullopt;
    return plaintext;
}

} // namespace platform::crypto
