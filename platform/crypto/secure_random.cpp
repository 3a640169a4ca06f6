#include "platform/crypto/secure_random.h"

#include <QRandomGenerator>

#include <cstring>
#include <vector>

namespace platform::crypto {

void fillSecureRandom(char *buffer, std::size_t size)
{
    // The system's source (getrandom, BCryptGenRandom) in whole words; the last one cut to fit.
    std::vector<quint32> words((size + sizeof(quint32) - 1) / sizeof(quint32));
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    if (size > 0)
        std::memcpy(buffer, words.data(), size);
}

QByteArray secureRandomBytes(qsizetype count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    fillSecureRandom(bytes.data(), std::size_t(count));
    return bytes;
}

} // namespace platform::crypto
