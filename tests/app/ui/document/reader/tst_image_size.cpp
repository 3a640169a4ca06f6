// The image size probe on real images written by Qt, on hand-made headers of the formats Qt
// cannot write here (WebP, GIF), and on damaged and truncated ones.
#include "ui/document/reader/image_size.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>
#include <QtTest/QTest>

namespace {

// Ends the whole run through qFatal() on failure, because QVERIFY returns without a value and so
// does not fit a function that returns bytes.
QByteArray written(const QSize &size, const char *format, bool progressive = false)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        qFatal("writing the test image failed");
    return bytes;
}

// An EXIF segment (APP1, a little-endian TIFF header) right after the start of image.
QByteArray withExif(const QByteArray &jpeg)
{
    QByteArray exif = QByteArray::fromHex("FFE1");
    // The explicit length of 6 keeps the two zero bytes, which a plain string conversion would cut
    // off.
    const QByteArray body =
        QByteArray("Exif\0\0", 6) + QByteArray::fromHex("49492A0008000000") + QByteArray(64, '\x11');
    // A JPEG segment length is big-endian and counts its own two bytes but not the marker: 6 + 8 +
    // 64 + 2 = 80, written as 00 50.
    exif.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xFF)).append(body);
    return jpeg.left(2) + exif + jpeg.mid(2);
}

QByteArray le32(quint32 v)
{
    QByteArray out(4, 0);
    qToLittleEndian(v, out.data());
    return out;
}

QByteArray riff(const QByteArray &chunk, const QByteArray &payload)
{
    // The outer size covers "WEBP", the chunk header and the payload, but not "RIFF" or the size
    // field itself.
    const QByteArray body = "WEBP" + chunk + le32(quint32(payload.size())) + payload;
    return "RIFF" + le32(quint32(body.size())) + body;
}

QByteArray webpExtended(quint32 width, quint32 height)
{
    // Each side is stored as its value minus one in three little-endian bytes: 1000 becomes 999,
    // or E7 03 00. The result is 30 bytes long with the height at the very end, so cutting it to
    // 29 loses part of the height.
    return riff("VP8X", QByteArray::fromHex("10000000") + le32(width - 1).left(3) + le32(height - 1).left(3));
}

QByteArray webpLossless(quint32 width, quint32 height, char signature = 0x2F)
{
    // Both sides minus one share one 32-bit value, 14 bits each with the width lowest: 17 by 9
    // gives 16 + 8 × 16384 = 131088. A width above 16384 would spill into the height.
    return riff("VP8L",
                QByteArray(1, signature) + le32((width - 1) | ((height - 1) << 14)) + QByteArray(8, 0));
}

QByteArray webpLossy(quint16 width, quint16 height,
                     const QByteArray &signature = QByteArray::fromHex("9D012A"))
{
    QByteArray sizes(4, 0);
    qToLittleEndian(width, sizes.data());
    // Unlike in the other two WebP forms, the sizes are stored as they are, without subtracting
    // one.
    qToLittleEndian(height, sizes.data() + 2);
    return riff("VP8 ", QByteArray::fromHex("100200") + signature + sizes + QByteArray(8, 0));
}

QByteArray gif(quint16 width, quint16 height)
{
    QByteArray sizes(4, 0);
    qToLittleEndian(width, sizes.data());
    qToLittleEndian(height, sizes.data() + 2);
    // The tail is the same for every size, so only gif(1, 1) is used as an image to decode. The
    // sizes end at byte 10, which is why a cut to 9 bytes leaves the height incomplete.
    return "GIF89a" + sizes + QByteArray::fromHex("800000000000FFFFFF2C000000000100010000020244013B");
}

QByteArray pngHeader(quint32 width, quint32 height)
{
    QByteArray header = QByteArray::fromHex("89504E470D0A1A0A0000000D49484452");
    QByteArray sizes(8, 0);
    qToBigEndian(width, sizes.data());
    qToBigEndian(height, sizes.data() + 4);
    // Ends right after the height, at 24 bytes, with no checksum or pixel data; the probe has to
    // manage with just these.
    return header + sizes;
}

} // namespace

using Size = std::optional<QSizeF>;
// Lets Qt Test keep the optional size in a data column and fetch it again; an empty optional
// stands for "no size found".
Q_DECLARE_METATYPE(Size)

class TestImageSize : public QObject
{
    Q_OBJECT
private slots:
    void probes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Size>("expected");
        const QByteArray baseline = written(QSize(640, 480), "jpeg");
        const QByteArray progressive = written(QSize(321, 123), "jpeg", true);
        // Without this check, a writer that ignored the flag would turn the progressive rows into
        // a second baseline test unnoticed.
        QVERIFY(progressive.contains(QByteArray::fromHex("FFC2"))); // Qt wrote a progressive frame
        QTest::newRow("png by Qt") << written(QSize(37, 21), "png") << Size(QSizeF(37, 21));
        QTest::newRow("png header 1x1") << pngHeader(1, 1) << Size(QSizeF(1, 1));
        QTest::newRow("png width 0") << pngHeader(0, 5) << Size();
        QTest::newRow("png 23 bytes") << pngHeader(3, 3).left(23) << Size();
        QTest::newRow("jpeg baseline by Qt") << baseline << Size(QSizeF(640, 480));
        QTest::newRow("jpeg progressive by Qt") << progressive << Size(QSizeF(321, 123));
        QTest::newRow("jpeg with exif") << withExif(progressive) << Size(QSizeF(321, 123));
        // Extra FF bytes before a marker are padding to be skipped. The frame header gives the
        // height first: 0040 is 64 and 0080 is 128, hence 128 by 64.
        QTest::newRow("jpeg fill bytes, app, sof2")
            << QByteArray::fromHex("FFD8FFFFFFE000104A46494600010100000100010000FFC2000B0800400080010111")
            << Size(QSizeF(128, 64));
        QTest::newRow("jpeg scan first") << QByteArray::fromHex("FFD8FFDA000801010000003F00FFD9") << Size();
        QTest::newRow("jpeg ends in frame header") << QByteArray::fromHex("FFD8FFC0000B0800") << Size();
        QTest::newRow("jpeg truncated by Qt")
            << baseline.left(baseline.indexOf(QByteArray::fromHex("FFC0")) + 6) << Size();
        // A length below 2 cannot even cover its own field. A valid frame header follows on
        // purpose: the probe must give up instead of going on to find it.
        QTest::newRow("jpeg segment length 1")
            << QByteArray::fromHex("FFD8FFE00001FFC0000B08004000800101") << Size();
        QTest::newRow("jpeg no marker") << QByteArray::fromHex("FFD800E000104A46") << Size();
        QTest::newRow("webp extended") << webpExtended(1000, 700) << Size(QSizeF(1000, 700));
        // Three FF bytes are 16777215, plus one makes 16777216, the largest side this form can
        // hold.
        QTest::newRow("webp extended all 0xFF")
            << riff("VP8X", QByteArray::fromHex("10000000FFFFFFFFFFFF")) << Size(QSizeF(16777216, 16777216));
        QTest::newRow("webp lossless") << webpLossless(17, 9) << Size(QSizeF(17, 9));
        QTest::newRow("webp lossless bad signature") << webpLossless(17, 9, 0x2E) << Size();
        QTest::newRow("webp lossy") << webpLossy(320, 200) << Size(QSizeF(320, 200));
        QTest::newRow("webp lossy bad signature")
            << webpLossy(320, 200, QByteArray::fromHex("9D012B")) << Size();
        QTest::newRow("webp other chunk") << riff("ALPH", QByteArray(20, 0)) << Size();
        QTest::newRow("webp 29 bytes") << webpExtended(10, 10).left(29) << Size();
        QTest::newRow("gif") << gif(5, 4) << Size(QSizeF(5, 4));
        QTest::newRow("gif 9 bytes") << gif(5, 4).left(9) << Size();
        QTest::newRow("gif zero height") << gif(5, 0) << Size();
        QTest::newRow("empty") << QByteArray() << Size();
        // Starts with "GIF" and is long enough to hold sizes, so only a check of the rest of the
        // signature can reject it.
        QTest::newRow("text") << QByteArray("GIF is a format") << Size();
    }
    void probes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Size, expected);
        QCOMPARE(imageSizeOf(bytes), expected);
    }

    void theHandMadeGifIsAnImage()
    {
        // The hand-made GIF above is a real one: Qt reads it at the probed size.
        const QImage image = QImage::fromData(gif(1, 1), "gif");
        QCOMPARE(image.size(), QSize(1, 1));
    }

    void everyPrefixIsSafe()
    {
        const QByteArray samples[] = {withExif(written(QSize(50, 40), "jpeg", true)),
                                      written(QSize(9, 9), "png"),
                                      webpExtended(3, 3),
                                      webpLossless(4, 4),
                                      webpLossy(5, 5),
                                      gif(6, 6)};
        for (const QByteArray &sample : samples) {
            // Runs from the empty prefix to the full sample, so each field is cut at every byte. A
            // prefix may yield no size, but a size that is found must be at least 1 by 1.
            for (qsizetype n = 0; n <= sample.size(); ++n) {
                const Size found = imageSizeOf(QByteArrayView(sample).first(n));
                QVERIFY(!found || (found->width() >= 1 && found->height() >= 1));
            }
        }
    }
};

QTEST_MAIN(TestImageSize)
#include "tst_image_size.moc"
