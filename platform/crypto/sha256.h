#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

struct evp_md_ctx_st;

namespace platform::crypto {

// SHA-256, fed in pieces. Throws CryptoError when the library cannot set it up.
class Sha256
{
public:
    static constexpr qsizetype digestBytes = 32;

    Sha256();
    ~Sha256();
    Sha256(Sha256 &&) noexcept;
    Sha256 &operator=(Sha256 &&) noexcept;

    void update(QByteArrayView data);
    // The 32-byte digest of everything fed so far; the object starts over afterwards.
    QByteArray finish();

    static QByteArray hash(QByteArrayView data);

private:
    struct Free { void operator()(evp_md_ctx_st *ctx) const; };
    std::unique_ptr<evp_md_ctx_st, Free> m_ctx;
};

} // namespace platform::crypto
