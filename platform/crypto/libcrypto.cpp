/*
 * Fills a table of OpenSSL function pointers on first use and hands out that same table
 * afterwards. The accessor owns the lazy loader, which calls bind once to look up the functions by
 * name.
 */
#include "platform/crypto/libcrypto.h"

#include "platform/crypto/crypto_error.h"

// The name comes from the build: the soname of the libcrypto it found (the DLL's name on Windows).
#ifndef VORLIND_LIBCRYPTO_NAME
#error "VORLIND_LIBCRYPTO_NAME: the build names the libcrypto to load"
#endif

namespace platform::crypto {

// Each slot of the struct needs its line here: one left out stays null without being reported as
// missing, while a name the library lacks makes the whole table fail.
void LibCrypto::bind(LibrarySymbols &symbols)
{
    VORLIND_BIND(symbols, EVP_CIPHER_CTX_new);
    VORLIND_BIND(symbols, EVP_CIPHER_CTX_free);
    VORLIND_BIND(symbols, EVP_CIPHER_CTX_ctrl);
    VORLIND_BIND(symbols, EVP_CIPHER_CTX_set_padding);
    VORLIND_BIND(symbols, EVP_EncryptInit_ex);
    VORLIND_BIND(symbols, EVP_EncryptUpdate);
    VORLIND_BIND(symbols, EVP_EncryptFinal_ex);
    VORLIND_BIND(symbols, EVP_DecryptInit_ex);
    VORLIND_BIND(symbols, EVP_DecryptUpdate);
    VORLIND_BIND(symbols, EVP_DecryptFinal_ex);
    VORLIND_BIND(symbols, EVP_aes_256_gcm);
    VORLIND_BIND(symbols, EVP_aes_128_cbc);
    VORLIND_BIND(symbols, EVP_MD_CTX_new);
    VORLIND_BIND(symbols, EVP_MD_CTX_free);
    VORLIND_BIND(symbols, EVP_DigestInit_ex);
    VORLIND_BIND(symbols, EVP_DigestUpdate);
    VORLIND_BIND(symbols, EVP_DigestFinal_ex);
    VORLIND_BIND(symbols, EVP_Digest);
    VORLIND_BIND(symbols, EVP_md5);
    VORLIND_BIND(symbols, EVP_sha256);
    VORLIND_BIND(symbols, EVP_sha384);
    VORLIND_BIND(symbols, EVP_sha512);
    VORLIND_BIND(symbols, RAND_bytes);
}

const LibCrypto &libcrypto()
{
    static LazyLibrary<LibCrypto> library(VORLIND_LIBCRYPTO_NAME);
    try {
        return library.functions();
    } catch (const LibraryLoadError &error) {
        // Callers then need to handle only the crypto layer's error type. A failed load is
        // remembered, so later calls throw again without another attempt.
        throw CryptoError(error.what());
    }
}

} // namespace platform::crypto
