#include "platform/crypto/secure_random.h"

#include "platform/crypto/crypto_error.h"
#include "platform/crypto/libcrypto.h"

#include <algorithm>
#include <climits>

namespace platform::crypto {

void fillSecureRandom(char *buffer, std::size_t size)
{
    while (size > 0) {
        const int chunk = int(std::min<std::size_t>(size, INT_MAX));
        if (libcrypto().RAND_bytes(reinterpret_cast<unsigned char *>(buffer), chunk) != 1)
            throw CryptoError("secure random source failed");
        buffer += chunk;
        size -= std::size_t(chunk);
    }
}

QByteArray secureRandomBytes(qsizetype count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    fillSecureRandom(bytes.data(), std::size_t(count));
    return bytes;
}

} // namespace platform::crypto
