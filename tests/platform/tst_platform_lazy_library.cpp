#include "platform/crypto/libcrypto.h"
#include "platform/lazy_library.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <QTest>

#include <thread>
#include <vector>

using platform::LazyLibrary;
using platform::LibraryLoadError;
using platform::LibrarySymbols;

namespace {

// Two functions of libcrypto, which this program also links directly.
struct VersionTable
{
    decltype(&::OpenSSL_version_num) OpenSSL_version_num;
    decltype(&::EVP_sha256) EVP_sha256;

    void bind(LibrarySymbols &symbols)
    {
        VORLIND_BIND(symbols, OpenSSL_version_num);
        VORLIND_BIND(symbols, EVP_sha256);
    }
};

// One real function and one name the library does not have.
struct TableWithMissingFunction
{
    decltype(&::OpenSSL_version_num) OpenSSL_version_num;
    decltype(&::OpenSSL_version_num) absent;

    void bind(LibrarySymbols &symbols)
    {
        VORLIND_BIND(symbols, OpenSSL_version_num);
        symbols(absent, "vorlind_no_such_function");
    }
};

QString errorOf(auto &library)
{
    try {
        library.functions();
    } catch (const LibraryLoadError &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

class TestPlatformLazyLibrary : public QObject
{
    Q_OBJECT
private slots:
    // The library is already in the process: the table reaches that same copy, not a second one
    // (EVP_sha256 answers the library's own static description of the digest).
    void resolvesFromTheLoadedLibrary()
    {
        LazyLibrary<VersionTable> library(VORLIND_LIBCRYPTO_NAME);
        const VersionTable &table = library.functions();
        QCOMPARE(table.OpenSSL_version_num(), ::OpenSSL_version_num());
        QCOMPARE(table.EVP_sha256(), ::EVP_sha256());
        QCOMPARE(&library.functions(), &table);
        // The program's own table over the same library.
        QCOMPARE(platform::crypto::libcrypto().EVP_sha256(), ::EVP_sha256());
    }

    void missingLibraryOrFunctionIsAnError()
    {
        LazyLibrary<VersionTable> noLibrary("libvorlind-no-such-library.so.0");
        const QString loadError = errorOf(noLibrary);
        QVERIFY2(loadError.contains(QStringLiteral("libvorlind-no-such-library.so.0")), qPrintable(loadError));
        // Asked again, it fails again rather than answering a table of null pointers.
        QCOMPARE(errorOf(noLibrary), loadError);

        LazyLibrary<TableWithMissingFunction> noFunction(VORLIND_LIBCRYPTO_NAME);
        const QString functionError = errorOf(noFunction);
        QVERIFY2(functionError.contains(QStringLiteral("vorlind_no_such_function")), qPrintable(functionError));
        QCOMPARE(errorOf(noFunction), functionError);
    }

    // Threads of the pool ask at once: one load, and every thread gets the whole table.
    void concurrentFirstUse()
    {
        LazyLibrary<VersionTable> library(VORLIND_LIBCRYPTO_NAME);
        constexpr int threadCount = 8;
        std::vector<const VersionTable *> seen(threadCount, nullptr);
        std::vector<const EVP_MD *> digests(threadCount, nullptr);
        std::vector<std::thread> threads;
        for (int i = 0; i < threadCount; ++i) {
            threads.emplace_back([&library, &seen, &digests, i] {
                seen[size_t(i)] = &library.functions();
                digests[size_t(i)] = seen[size_t(i)]->EVP_sha256();
            });
        }
        for (auto &thread : threads)
            thread.join();
        for (int i = 0; i < threadCount; ++i) {
            QCOMPARE(seen[size_t(i)], seen[0]);
            QCOMPARE(digests[size_t(i)], ::EVP_sha256());
        }
    }
};

QTEST_GUILESS_MAIN(TestPlatformLazyLibrary)
#include "tst_platform_lazy_library.moc"
