#pragma once

#include "platform/diagnostics/throw_site.h"

#include <stdexcept>

namespace platform::crypto {

// A failure inside the crypto library itself (out of memory, a cipher that cannot be set up).
// A failed authentication is not one: the decryptor answers false for it.
class CryptoError : public std::runtime_error, public ThrowSite
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace platform::crypto
