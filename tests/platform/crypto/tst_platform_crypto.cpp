/*
 * Checks AES-256-GCM against known answers and checks that altered input is refused. Sealed data
 * is the ciphertext with a 16-byte tag behind it; the first table drives the one-shot calls and
 * the streaming classes, which have to agree byte for byte. The second table changes one input per
 * row and expects open to return nothing. Wrong sizes and use after finish are caller errors and
 * throw instead.
 */
#include "platform/crypto/aes_gcm.h"
#include "platform/crypto/secure_random.h"

#include <QTest>

#include <stdexcept>

using platform::crypto::AesGcm;
using platform::crypto::AesGcmDecryptor;
using platform::crypto::AesGcmEncryptor;

namespace {
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Used by both tables: a 32-byte key, a 12-byte nonce and a 64-byte text, which is four AES
// blocks.
const char *const key15 = "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308";
const char *const nonce15 = "cafebabefacedbaddecaf888";
const char *const plain15 = "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
                            "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255";
} // namespace

class TestPlatformCrypto : public QObject
{
    Q_OBJECT
private slots:
    // The AES-256 cases of the GCM reference paper (McGrew and Viega, test cases 13 to 16).
    void aesGcmKnownAnswers_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("nonce");
        QTest::addColumn<QByteArray>("aad");
        QTest::addColumn<QByteArray>("plain");
        // Ciphertext and tag in one array: the empty text gives the 16 tag bytes alone, one block
        // gives 32 bytes.
        QTest::addColumn<QByteArray>("sealed");
        const QByteArray zeroKey(32, '\0');
        const QByteArray zeroNonce(12, '\0');
        QTest::newRow("empty") << zeroKey << zeroNonce << QByteArray() << QByteArray()
                               << hex("530f8afbc74536b9a963b4f1c4cb738b");
        QTest::newRow("one block") << zeroKey << zeroNonce << QByteArray() << QByteArray(16, '\0')
                                   << hex("cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919");
        QTest::newRow("four blocks") << hex(key15) << hex(nonce15) << QByteArray() << hex(plain15)
                                     << hex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
                                            "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad"
                                            "b094dac5d93471bdec1a502270e3cc6c");
        // 60 bytes leave a last block of 12, and the ciphertext isn't padded, so sealed has 60 +
        // 16 = 76 bytes. The aad affects the tag but is not part of the output.
        QTest::newRow("partial block with aad")
            << hex(key15) << hex(nonce15) << hex("feedfacedeadbeeffeedfacedeadbeefabaddad2")
            << hex(plain15).first(60)
            << hex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
                   "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662"
                   "76fc6ece0f4e1768cddf8853bb2d551b");
    }
    void aesGcmKnownAnswers()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, nonce);
        QFETCH(QByteArray, aad);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, sealed);

        QCOMPARE(AesGcm::seal(key, nonce, aad, plain).toHex(), sealed.toHex());
        // For the empty text this expects an optional that holds an empty array, which is not the
        // same as nullopt.
        QCOMPARE(AesGcm::open(key, nonce, aad, sealed), std::optional<QByteArray>(plain));

        // Fed in uneven pieces, the streaming form gives the same bytes and tag.
        AesGcmEncryptor encryptor(key, nonce, aad);
        QByteArray streamed(plain.size(), Qt::Uninitialized);
        // Pieces grow by 6: a 64-byte text goes in as 1, 7, 13, 19 and a last piece cut from 25 to
        // 24. They don't line up with the 16-byte blocks, so a started block has to carry over to
        // the next update. An empty text skips the loop and yields just the tag.
        for (qsizetype at = 0, step = 1; at < plain.size(); at += step, step += 6) {
            const qsizetype n = std::min(step, plain.size() - at);
            encryptor.update(QByteArrayView(plain).sliced(at, n), streamed.data() + at);
        }
        QCOMPARE((streamed + encryptor.finish()).toHex(), sealed.toHex());

        // Decrypting in place.
        QByteArray buffer = sealed.first(plain.size());
        AesGcmDecryptor decryptor(key, nonce, aad);
        decryptor.update(buffer, buffer.data());
        // update has written the text before the tag is checked, so the buffer may be used only if
        // finish returns true.
        QVERIFY(decryptor.finish(QByteArrayView(sealed).last(AesGcm::tagBytes)));
        QCOMPARE(buffer, plain);
    }

    void aesGcmRefusesWhatWasChanged_data()
    {
        QTest::addColumn<int>("flipAt"); // in sealed; -1: none
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("nonce");
        QTest::addColumn<QByteArray>("aad");
        QTest::addColumn<int>("cut");
        // The same values that the test seals with. The two places must agree, or rows would be
        // refused for a reason other than the one they name.
        const QByteArray key = hex(key15), nonce = hex(nonce15), aad = "owner/id";
        QTest::newRow("first ciphertext byte") << 0 << key << nonce << aad << 0;
        QTest::newRow("last ciphertext byte") << 63 << key << nonce << aad << 0;
        // Sealed data is 80 bytes here: 0 to 63 are ciphertext, 64 to 79 the tag.
        QTest::newRow("tag byte") << 70 << key << nonce << aad << 0;
        QTest::newRow("other aad") << -1 << key << nonce << QByteArray("owner/id2") << 0;
        QTest::newRow("no aad") << -1 << key << nonce << QByteArray() << 0;
        QTest::newRow("other nonce") << -1 << key << hex("cafebabefacedbaddecaf889") << aad << 0;
        QTest::newRow("other key") << -1 << QByteArray(32, '\1') << nonce << aad << 0;
        QTest::newRow("tag cut") << -1 << key << nonce << aad << 1;
        // 80 - 70 leaves 10 bytes, fewer than a tag, so open has to check the length before it
        // splits the tag off.
        QTest::newRow("only part of the tag") << -1 << key << nonce << aad << 70;
    }
    void aesGcmRefusesWhatWasChanged()
    {
        QFETCH(int, flipAt);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, nonce);
        QFETCH(QByteArray, aad);
        QFETCH(int, cut);
        // Sealed with the unchanged values; those of the row go to open alone.
        QByteArray sealed = AesGcm::seal(hex(key15), hex(nonce15), "owner/id", hex(plain15));
        if (flipAt >= 0)
            sealed[flipAt] = char(sealed[flipAt] ^ 0x01);
        sealed.chop(cut);
        QCOMPARE(AesGcm::open(key, nonce, aad, sealed), std::nullopt);
    }

    void aesGcmRejectsWrongSizes()
    {
        // 16 bytes would be a valid AES-128 key, but a key has to be 32 bytes here.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 AesGcm::seal(QByteArray(16, 'k'), QByteArray(12, 'n'), {}, "x"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 AesGcm::seal(QByteArray(32, 'k'), QByteArray(16, 'n'), {}, "x"));
        AesGcmEncryptor encryptor(QByteArray(32, 'k'), QByteArray(12, 'n'), {});
        // finish gives out the tag, which could not cover text added later, so the encryptor is
        // closed from here on.
        encryptor.finish();
        char out[1];
        QVERIFY_THROWS_EXCEPTION(std::logic_error, encryptor.update("x", out));
    }

    void secureRandomBytes()
    {
        // Whole words of the system source, the last cut to fit.
        for (qsizetype n : {0, 1, 3, 5, 32, 4095})
            QCOMPARE(platform::crypto::secureRandomBytes(n).size(), n);
        // Two random draws of 32 bytes are equal with a chance of 1 in 2^256, so a failure here
        // points to the source and not to bad luck.
        const QByteArray a = platform::crypto::secureRandomBytes(32);
        const QByteArray b = platform::crypto::secureRandomBytes(32);
        QVERIFY(a != b);
        QVERIFY(a != QByteArray(32, '\0'));
        QCOMPARE(AesGcm::generateKey().size(), AesGcm::keyBytes);
        QVERIFY(AesGcm::generateKey() != AesGcm::generateKey());
    }
};

QTEST_GUILESS_MAIN(TestPlatformCrypto)
#include "tst_platform_crypto.moc"
