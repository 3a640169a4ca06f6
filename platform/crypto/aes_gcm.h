#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <optional>

struct evp_cipher_ctx_st;

namespace platform::crypto {

// AES-256-GCM with a 12-byte nonce and a 16-byte tag. A key or nonce of another length is a
// programming error (std::invalid_argument); library failures throw CryptoError.
struct AesGcm
{
    static constexpr qsizetype keyBytes = 32;
    static constexpr qsizetype nonceBytes = 12;
    static constexpr qsizetype tagBytes = 16;

    // A fresh random key.
    static QByteArray generateKey();

    // Ciphertext followed by the tag.
    static QByteArray seal(QByteArrayView key, QByteArrayView nonce, QByteArrayView aad,
                           QByteArrayView plaintext);
    // The plaintext of ciphertext-and-tag, or none when it does not authenticate.
    static std::optional<QByteArray> open(QByteArrayView key, QByteArrayView nonce, QByteArrayView aad,
                                          QByteArrayView sealed);
};

namespace detail {
class GcmContext
{
public:
    GcmContext(bool encrypt, QByteArrayView key, QByteArrayView nonce, QByteArrayView aad);
    ~GcmContext();
    GcmContext(GcmContext &&) noexcept;
    GcmContext &operator=(GcmContext &&) noexcept;

protected:
    void process(QByteArrayView in, char *out);
    evp_cipher_ctx_st *context();

    bool encrypt;
    bool finished = false;

private:
    struct Free
    {
        void operator()(evp_cipher_ctx_st *ctx) const;
    };
    std::unique_ptr<evp_cipher_ctx_st, Free> ctx;
};
} // namespace detail

// Encrypts in pieces, so large inputs need not be joined first. Each update writes exactly
// in.size() bytes to out; out may be in.data() itself (in place) but must not overlap it otherwise.
class AesGcmEncryptor : private detail::GcmContext
{
public:
    AesGcmEncryptor(QByteArrayView key, QByteArrayView nonce, QByteArrayView aad);
    void update(QByteArrayView in, char *out);
    // The tag. No update may follow.
    QByteArray finish();
};

// Decrypts in pieces; the output must not be trusted before finish() answers true.
class AesGcmDecryptor : private detail::GcmContext
{
public:
    AesGcmDecryptor(QByteArrayView key, QByteArrayView nonce, QByteArrayView aad);
    void update(QByteArrayView in, char *out);
    // Whether everything fed so far authenticates under tag. No update may follow.
    [[nodiscard]] bool finish(QByteArrayView tag);
};

} // namespace platform::crypto
