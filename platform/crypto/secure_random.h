#pragma once

#include <QByteArray>

#include <cstddef>

namespace platform::crypto {

// Fills the buffer from the system's cryptographically secure source (QRandomGenerator::system()).
void fillSecureRandom(char *buffer, std::size_t size);

// count bytes from the system's cryptographically secure source.
QByteArray secureRandomBytes(qsizetype count);

} // namespace platform::crypto
