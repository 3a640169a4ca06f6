/*
 * Checks how a profile photo is made, cached and picked, and how initials are formed from an
 * address. Pictures are mostly drawn and encoded in memory, normalised, decoded again and then
 * judged by size, JPEG segments and the colour of chosen pixels, with a tolerance for lossy
 * encoding. Cache tests look at the raw entries in MemoryPreferences beside what the cache
 * returns. File tests compare what is read with the size bound; where the GNU C library is used, a
 * statx defined here lets a file grow between the check of its size and the reading.
 */
#include "services/open_file_dialog.h"
#include "services/preferences.h"
#include "services/profile/profile_photo.h"
#include "support/stand_in/await.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#if defined(__GLIBC__)
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
// Tells the test of growing files that the hook below is compiled in; without it that test is
// skipped.
#define VORLIND_TEST_GROWS_FILES 1

namespace {
// A file that grows right after its size was taken: the next look at the metadata of a path
// ending in this name is answered as it is, then the file gets this many bytes more.
std::atomic<const char *> growingName = nullptr;
// To be set before growingName, because a name that is set arms the hook and the next matching
// look uses this amount.
std::atomic<qint64> growBy = 0;
} // namespace

// Qt takes a file's metadata with statx; this program's own comes first and grows the file once.
extern "C" int statx(int dirfd, const char *path, int flags, unsigned int mask, struct statx *buffer)
{
    using Real = int (*)(int, const char *, int, unsigned int, struct statx *);
    // Finds the next definition after this program's own, the one in the C library. A plain call
    // to statx here would end up in this function again.
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "statx"));
    // The real call comes first, so the buffer already holds the old size when the file grows
    // below.
    const int result = real(dirfd, path, flags, mask, buffer);
    const char *name = growingName.load();
    const size_t length = name ? std::strlen(name) : 0;
    const size_t pathLength = std::strlen(path);
    // Compares the end of the path: "/tmp/x/wachsend.jpg" matches the name "/wachsend.jpg". The
    // exchange clears the name in the same step, so just one call grows the file, even if several
    // threads look at it at once.
    if (name && pathLength >= length && std::strcmp(path + pathLength - length, name) == 0
        && growingName.compare_exchange_strong(name, nullptr)) {
        const int fd = ::open(path, O_WRONLY | O_APPEND);
        if (fd >= 0) {
            const QByteArray more(growBy.load(), 'g');
            // A write may take fewer bytes than it was given, so it is repeated from where it
            // stopped. An error or a write of nothing ends the loop, and the file then stays
            // shorter than planned.
            for (qsizetype at = 0; at < more.size();) {
                const ssize_t written = ::write(fd, more.constData() + at, size_t(more.size() - at));
                if (written <= 0)
                    break;
                at += written;
            }
            ::close(fd);
        }
    }
    // The caller receives the answer from before the growth, which is the gap between check and
    // reading that the test needs.
    return result;
}
#endif

namespace {

// A phone photo of the Debian forensics samples whose EXIF says "rotate by 180 degrees".
const QString phoneJpeg =
    QStringLiteral("/usr/share/forensics-samples/original-files/pic2/IMG_20200124_231153.jpg");

// A negative quality leaves the writer at its default, which also suits formats such as PNG where
// the tests give none.
QByteArray encode(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

// A JPEG with an APP1 segment holding only the EXIF orientation, as cameras write it.
QByteArray withOrientation(const QByteArray &jpeg, quint16 orientation)
{
    // The explicit length keeps the zero byte inside the text. "MM" announces big-endian numbers,
    // so the helpers below write the highest byte first: be32(8) appends 00 00 00 08.
    QByteArray tiff("MM\0*", 4);
    auto be16 = [&tiff](quint16 v) { tiff.append(char(v >> 8)).append(char(v & 0xFF)); };
    auto be32 = [&tiff](quint32 v) {
        for (int s = 24; s >= 0; s -= 8)
            tiff.append(char((v >> s) & 0xFF));
    };
    // An offset from the start of this block: four bytes of header and the four of this number, so
    // the directory follows at once.
    be32(8); // the first directory
    be16(1); // one entry
    be16(0x0112); // orientation
    be16(3); // SHORT
    be32(1); // one value
    be16(orientation);
    // The value field of an entry has four bytes and a SHORT fills the first two; this pads the
    // rest.
    be16(0);
    be32(0); // no further directory
    QByteArray app1("\xFF\xE1", 2);
    // A segment's length counts its own two bytes but not the marker. Here that is 2 + 6 + 26 =
    // 34, written as 00 22.
    const int length = 2 + 6 + int(tiff.size());
    app1.append(char(length >> 8)).append(char(length & 0xFF));
    app1.append(QByteArray("Exif\0\0", 6)).append(tiff);
    // The segment goes directly behind the two bytes that start a JPEG, ahead of all other
    // segments.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// The segments of a JPEG up to the start of the scan: marker and payload.
QList<QPair<int, QByteArray>> segments(const QByteArray &jpeg)
{
    QList<QPair<int, QByteArray>> found;
    // Skips the two-byte start marker, which has no length and no payload.
    int i = 2;
    while (i + 4 <= jpeg.size() && quint8(jpeg[i]) == 0xFF) {
        const int marker = quint8(jpeg[i + 1]);
        // The length includes its own two bytes. For a segment at 2 with length 16 the payload is
        // the 14 bytes from 6 on, and the next marker is at 2 + 2 + 16 = 20.
        const int length = (quint8(jpeg[i + 2]) << 8) | quint8(jpeg[i + 3]);
        found.append({marker, jpeg.mid(i + 4, length - 2)});
        // Compressed picture data follows the scan header, and it is not divided into segments
        // with lengths.
        if (marker == 0xDA)
            break;
        i += 2 + length;
    }
    return found;
}

// Joins the payloads of all quantisation segments in file order. The encoder derives these tables
// from the quality setting, so equal tables show that two files were written with the same
// quality, whatever their pixels are.
QByteArray quantTables(const QByteArray &jpeg)
{
    QByteArray tables;
    for (const auto &segment : segments(jpeg))
        if (segment.first == 0xDB)
            tables += segment.second;
    return tables;
}

// An APP1 segment can carry other metadata too, so the marker alone is not enough and the payload
// has to begin with "Exif".
bool hasExif(const QByteArray &jpeg)
{
    for (const auto &segment : segments(jpeg))
        if (segment.first == 0xE1 && segment.second.startsWith(QByteArray("Exif", 4)))
            return true;
    return false;
}

// Mean absolute difference per channel, 0 to 255.
double difference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    // Pictures of different size count as entirely different: 255 is the largest possible mean, so
    // a check for closeness fails.
    if (x.size() != y.size())
        return 255;
    double sum = 0;
    // Looks at every second pixel in both directions, which is a quarter of them. For 512 by 512
    // that makes 256 * 256 samples of three channels, the number the sum is divided by.
    for (int row = 0; row < x.height(); row += 2)
        for (int column = 0; column < x.width(); column += 2) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * (x.width() / 2) * (x.height() / 2));
}

// What the photo must look like: the pixels as the camera stored them, turned as given, the
// shorter side at 512 and the middle square.
QImage expectedSquare(QImage stored, int degrees)
{
    stored = stored.transformed(QTransform().rotate(degrees));
    const int shorter = std::min(stored.width(), stored.height());
    // Whole-number scaling: 1000 by 2000 becomes 512 by 1024, and the copy below then starts at
    // column 0 and row (1024 - 512) / 2 = 256.
    const QImage scaled = stored.scaled(stored.width() * 512 / shorter, stored.height() * 512 / shorter,
                                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled.copy((scaled.width() - 512) / 2, (scaled.height() - 512) / 2, 512, 512);
}

// The distance of up to 39 in each channel leaves room for what scaling and JPEG encoding change,
// while the test colours lie much further apart.
bool near(QRgb pixel, QColor colour)
{
    return std::abs(qRed(pixel) - colour.red()) < 40 && std::abs(qGreen(pixel) - colour.green()) < 40
           && std::abs(qBlue(pixel) - colour.blue()) < 40;
}

// Answers the paths it was given and remembers what it was asked for.
class AnsweringDialog final : public OpenFileDialog
{
public:
    // Left empty, this is the answer of a dialog that was cancelled.
    QStringList answer;
    // Stays empty when the dialog is never opened, which the row without a dialog relies on.
    QStringList asked;
    QCoro::Task<QStringList> chooseOpenPaths(QStringList extensions) override
    {
        asked = extensions;
        co_return answer;
    }
};

} // namespace

Q_DECLARE_METATYPE(QColor)

class ProfilePhotoTest : public QObject
{
    Q_OBJECT

private slots:
    void phoneJpegComesOutUpright();
    void exifOrientationTurnsThePixels_data();
    void exifOrientationTurnsThePixels();
    void portraitKeepsItsMiddle();
    void transparencyBecomesWhite();
    void unreadableBytesGiveNone_data();
    void unreadableBytesGiveNone();
    void runsOnAWorker();
    void initials_data();
    void initials();
    void cacheReadsAndCleansEntries_data();
    void cacheReadsAndCleansEntries();
    void cacheWritesAndRemovesOthers();
    void pickedFileIsOnlyRead();
    void pickedFileSizeBound_data();
    void pickedFileSizeBound();
    void pickedFileGrowingAfterItsSizeCheck_data();
    void pickedFileGrowingAfterItsSizeCheck();
    void dialogSourceReadsTheChosenFile_data();
    void dialogSourceReadsTheChosenFile();
};

void ProfilePhotoTest::phoneJpegComesOutUpright()
{
    QFile file(phoneJpeg);
    if (!file.open(QIODevice::ReadOnly))
        QSKIP("forensics-samples-files is not installed (scripts/deps.sh installs it)");
    const QByteArray original = file.readAll();
    // Makes sure the sample carries EXIF data; otherwise its absence in the result would prove
    // nothing.
    QVERIFY(hasExif(original));

    const std::optional<QByteArray> photo = normalizeProfilePhoto(original);
    QVERIFY(photo);
    QVERIFY(photo->startsWith("\xFF\xD8"));
    QVERIFY(!hasExif(*photo));
    const QImage shown = QImage::fromData(*photo, "JPEG");
    QCOMPARE(shown.size(), QSize(512, 512));
    QVERIFY(!shown.hasAlphaChannel());
    // Quality 85: the quantisation tables of an 85 encode, not those of Qt's default 75.
    QCOMPARE(quantTables(*photo), quantTables(encode(shown, "jpeg", 85)));
    QVERIFY(quantTables(*photo) != quantTables(encode(shown, "jpeg", 75)));

    // Upright: like the stored pixels turned by 180 degrees, unlike them unturned.
    QBuffer buffer;
    buffer.setData(original);
    QImageReader raw(&buffer);
    // The reference must show the pixels as they lie in the file, so the reader may not apply the
    // orientation itself.
    raw.setAutoTransform(false);
    const QImage stored = raw.read();
    QVERIFY(!stored.isNull());
    // Both candidates go through the same scaling and cropping, so the turn is the only difference
    // between them.
    const double upright = difference(shown, expectedSquare(stored, 180));
    const double unturned = difference(shown, expectedSquare(stored, 0));
    QVERIFY2(upright < 8, qPrintable(QString::number(upright)));
    // A small difference alone could also come from a picture that looks alike both ways up. With
    // a difference of 3 for the right turn, the unturned one has to exceed 9.
    QVERIFY2(unturned > 3 * upright, qPrintable(QStringLiteral("%1 vs %2").arg(unturned).arg(upright)));
}

void ProfilePhotoTest::exifOrientationTurnsThePixels_data()
{
    // A landscape picture, red on its left half and blue on its right, tagged by a camera.
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QColor>("left");
    QTest::addColumn<QColor>("right");
    QTest::addColumn<QColor>("top");
    QTest::addColumn<QColor>("bottom");
    // A default QColor is invalid. It marks the sides on which both colours meet, and the test
    // reads from it which pair of sides to check.
    const QColor red(220, 20, 20), blue(20, 20, 220), mixed;
    QTest::newRow("1: as stored") << 1 << red << blue << mixed << mixed;
    QTest::newRow("3: turned half way") << 3 << blue << red << mixed << mixed;
    // A quarter turn clockwise brings the left half to the top, so red is above blue; the turn the
    // other way, in the next row, puts blue on top.
    QTest::newRow("6: turned right") << 6 << mixed << mixed << red << blue;
    QTest::newRow("8: turned left") << 8 << mixed << mixed << blue << red;
}

void ProfilePhotoTest::exifOrientationTurnsThePixels()
{
    QFETCH(int, orientation);
    QFETCH(QColor, left);
    QFETCH(QColor, right);
    QFETCH(QColor, top);
    QFETCH(QColor, bottom);
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(QColor(220, 20, 20));
    // The unnamed painter ends with this statement, so the drawing is complete before the picture
    // is encoded.
    QPainter(&image).fillRect(200, 0, 200, 200, QColor(20, 20, 220));
    const QByteArray tagged = withOrientation(encode(image, "jpeg", 95), quint16(orientation));

    const std::optional<QByteArray> photo = normalizeProfilePhoto(tagged);
    QVERIFY(photo);
    QVERIFY(!hasExif(*photo));
    const QImage shown = QImage::fromData(*photo);
    QCOMPARE(shown.size(), QSize(512, 512));
    if (left.isValid()) {
        // 400 by 200 scales to 1024 by 512, and the columns 256 to 768 are kept. Red and blue
        // therefore meet at column 256 of the result, and the points 60 and 450 are well away from
        // that edge.
        QVERIFY(near(shown.pixel(60, 256), left));
        QVERIFY(near(shown.pixel(450, 256), right));
    } else {
        QVERIFY(near(shown.pixel(256, 60), top));
        QVERIFY(near(shown.pixel(256, 450), bottom));
    }
}

void ProfilePhotoTest::portraitKeepsItsMiddle()
{
    // 1000 by 2000 in three bands: 512 by 1024 scaled, the rows 256 to 768 kept.
    QImage image(1000, 2000, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 1000, 667, QColor(220, 20, 20));
    painter.fillRect(0, 667, 1000, 666, QColor(20, 200, 20));
    painter.fillRect(0, 1333, 1000, 667, QColor(20, 20, 220));
    // The painter has to let go of the picture before it is encoded below.
    painter.end();
    const std::optional<QByteArray> photo = normalizeProfilePhoto(encode(image, "png"));
    QVERIFY(photo);
    const QImage shown = QImage::fromData(*photo);
    QCOMPARE(shown.size(), QSize(512, 512));
    QVERIFY(near(shown.pixel(256, 20), QColor(220, 20, 20)));
    QVERIFY(near(shown.pixel(256, 256), QColor(20, 200, 20)));
    QVERIFY(near(shown.pixel(256, 490), QColor(20, 20, 220)));
    // The band edges sit where the middle square of the scaled picture puts them.
    QVERIFY(near(shown.pixel(256, 75), QColor(220, 20, 20)));
    // The first edge, row 667 of 2000, scales to about 341.5 and lies at about 85.5 once the 256
    // rows above the square are gone. Rows 75 and 95 are some ten rows to either side, so a crop
    // that is off by more than that fails.
    QVERIFY(near(shown.pixel(256, 95), QColor(20, 200, 20)));
}

void ProfilePhotoTest::transparencyBecomesWhite()
{
    QImage image(300, 300, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(100, 100, 100, 100, QColor(10, 10, 10));
    // Half-transparent black over white reads mid grey.
    QPainter(&image).fillRect(0, 0, 60, 60, QColor(0, 0, 0, 128));
    const std::optional<QByteArray> photo = normalizeProfilePhoto(encode(image, "png"));
    QVERIFY(photo);
    QVERIFY(photo->startsWith("\xFF\xD8"));
    const QImage shown = QImage::fromData(*photo);
    QCOMPARE(shown.size(), QSize(512, 512));
    // The result is larger than the source by 512 / 300. Point 480 therefore lies at about 281 in
    // the source, where nothing was drawn, 256 at 150 inside the dark square, and 40 at about 23
    // inside the half-transparent one.
    QVERIFY(near(shown.pixel(480, 480), Qt::white));
    QVERIFY(near(shown.pixel(256, 256), QColor(10, 10, 10)));
    // Black with alpha 128 lets 127 of 255 parts of the white through.
    QVERIFY(near(shown.pixel(40, 40), QColor(127, 127, 127)));
}

void ProfilePhotoTest::unreadableBytesGiveNone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("this is not a picture at all");
    QTest::newRow("PDF") << QByteArray("%PDF-1.4\n1 0 obj\n<<>>\nendobj\n");
    // The length is given because the text contains a zero byte, at which it would otherwise end.
    QTest::newRow("JPEG start only") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
    QByteArray png = encode(QImage(8, 8, QImage::Format_RGB32), "png");
    // The PNG signature takes 8 bytes and the header fields run up to byte 29, so 30 bytes still
    // give width and height but no pixel data. Knowing the size must not be enough to count as a
    // picture.
    QTest::newRow("PNG cut after its header") << png.left(30);
}

void ProfilePhotoTest::unreadableBytesGiveNone()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(normalizeProfilePhoto(bytes), std::nullopt);
}

void ProfilePhotoTest::runsOnAWorker()
{
    QImage image(600, 600, QImage::Format_RGB32);
    image.fill(QColor(20, 200, 20));
    const std::optional<QByteArray> photo =
        stand_in::await(normalizeProfilePhotoInBackground(encode(image, "png")));
    QVERIFY(photo);
    QCOMPARE(QImage::fromData(*photo).size(), QSize(512, 512));
    // Unreadable input has to come back through the task as an empty optional, just as from the
    // direct call.
    QCOMPARE(stand_in::await(normalizeProfilePhotoInBackground(QByteArray("garbage"))), std::nullopt);
}

// The rows fix these rules: what follows the at sign or a plus is ignored, dots, underscores and
// hyphens separate the names, and the first letter or digit of the first and last name is taken in
// upper case. "mary_ann-lee" has three names and gives "ML".
void ProfilePhotoTest::initials_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("initials");
    QTest::newRow("one name") << "anna@example.org"
                              << "A";
    QTest::newRow("two names") << "red.fox@example.org"
                               << "RF";
    QTest::newRow("three names keep first and last") << "one.two.three"
                                                     << "OT";
    QTest::newRow("underscore and hyphen") << "mary_ann-lee@example.org"
                                           << "ML";
    QTest::newRow("plus suffix dropped") << "blue+news@example.org"
                                         << "B";
    QTest::newRow("lower case and digits") << "7eleven.shop@example.org"
                                           << "7S";
    // The upper case of this letter is the pair "SS", of which one may be used; otherwise the
    // result would have three letters.
    QTest::newRow("sharp s becomes S") << "ß.x"
                                       << "SX";
    // Parts without a letter or digit do not count as names, and signs in front of a letter are
    // passed over: "(jo)" gives J and "'ke'" gives K.
    QTest::newRow("punctuation skipped") << "..(jo).__.'ke'@x.org"
                                         << "JK";
    QTest::newRow("blanks trimmed") << "  lena.hoffmann@example.org  "
                                    << "LH";
    QTest::newRow("Cyrillic") << "иван.петров@example.org"
                              << "ИП";
    QTest::newRow("Arabic") << "علي.حسن@example.org"
                            << "عح";
    QTest::newRow("Persian") << "زهرا@example.org"
                             << "ز";
    QTest::newRow("Greek") << "άλφα.ωμέγα"
                           << "ΆΩ";
    // The first letter takes two UTF-16 units. Taking one QChar would cut it in half and leave an
    // invalid character.
    QTest::newRow("outside the BMP") << QString::fromUtf8("𝒜lpha.beta") << QString::fromUtf8("𝒜B");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only an at sign") << "@example.org"
                                     << "";
    QTest::newRow("no letters") << "._-.@x"
                                << "";
}

void ProfilePhotoTest::initials()
{
    QFETCH(QString, text);
    QFETCH(QString, initials);
    QCOMPARE(profileInitials(text), initials);
}

// An entry is the stamp, a bar and the photo in Base64. The stamp may be empty, but an entry
// without a bar, without photo bytes or with bad Base64 is unusable.
void ProfilePhotoTest::cacheReadsAndCleansEntries_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("stamp");
    QTest::newRow("stamp and photo") << "2026-12-01|"
                                            + QString::fromLatin1(QByteArray("\xFF\xD8jpeg").toBase64())
                                     << true << QByteArray("\xFF\xD8jpeg") << "2026-12-01";
    QTest::newRow("empty stamp") << "|" + QString::fromLatin1(QByteArray("abc").toBase64()) << true
                                 << QByteArray("abc") << "";
    // Base64 contains no bar, so a bar among the photo's own bytes cannot be mistaken for the
    // separator.
    QTest::newRow("split at the first bar")
        << "a|" + QString::fromLatin1(QByteArray("x|y").toBase64()) << true << QByteArray("x|y") << "a";
    QTest::newRow("nothing after the bar") << "2026-12-01|" << false << QByteArray() << "";
    QTest::newRow("no bar") << QString::fromLatin1(QByteArray("abc").toBase64()) << false << QByteArray()
                            << "";
    // By default QByteArray skips characters outside the Base64 alphabet and would still make
    // bytes of this text, so a strict check is needed to refuse it.
    QTest::newRow("not Base64") << "s|***not base64***" << false << QByteArray() << "";
}

void ProfilePhotoTest::cacheReadsAndCleansEntries()
{
    QFETCH(QString, stored);
    QFETCH(bool, usable);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, stamp);
    MemoryPreferences preferences;
    preferences.values.insert(QStringLiteral("profile_photo_u1"), stored);
    // The cache is const but only refers to the preferences, so reading can still remove a damaged
    // entry from them.
    const ProfilePhotoCache cache(preferences);
    const std::optional<CachedProfilePhoto> read = cache.read(QStringLiteral("u1"));
    QCOMPARE(read.has_value(), usable);
    if (usable) {
        QCOMPARE(read->bytes, bytes);
        QCOMPARE(read->stamp, stamp);
    }
    // A damaged entry is gone; a good one stays.
    QCOMPARE(preferences.values.contains(QStringLiteral("profile_photo_u1")), usable);
    QCOMPARE(cache.read(QStringLiteral("u2")), std::nullopt);
}

void ProfilePhotoTest::cacheWritesAndRemovesOthers()
{
    MemoryPreferences preferences;
    preferences.values.insert(QStringLiteral("locale"), QStringLiteral("de"));
    const ProfilePhotoCache cache(preferences);
    // The bars in the stamp are dropped when writing, "v|1|" becoming "v1"; kept, they would make
    // the reader split the entry too early. The length 7 preserves the leading zero byte of the
    // photo.
    cache.write(QStringLiteral("u1"), QStringLiteral("v|1|"), QByteArray("\x00\xFFphoto", 7));
    QCOMPARE(preferences.values.value(QStringLiteral("profile_photo_u1")).toString(),
             QStringLiteral("v1|") + QString::fromLatin1(QByteArray("\x00\xFFphoto", 7).toBase64()));
    const std::optional<CachedProfilePhoto> read = cache.read(QStringLiteral("u1"));
    QVERIFY(read);
    QCOMPARE(read->stamp, QStringLiteral("v1"));
    QCOMPARE(read->bytes, QByteArray("\x00\xFFphoto", 7));

    cache.write(QStringLiteral("u2"), QStringLiteral("s"), QByteArray("b"));
    cache.write(QStringLiteral("u3"), QStringLiteral("s"), QByteArray("c"));
    cache.removeOthers(QStringLiteral("u2"));
    QCOMPARE(preferences.keysWithPrefix(QStringLiteral("profile_photo_")),
             QStringList{QStringLiteral("profile_photo_u2")});
    // Without a user to keep, all photo entries go, including the one spared by the call before.
    cache.removeOthers(std::nullopt);
    QVERIFY(preferences.keysWithPrefix(QStringLiteral("profile_photo_")).isEmpty());
    QVERIFY(preferences.values.contains(QStringLiteral("locale"))); // other settings stay

    preferences.failReads = true;
    // A failing store must reach the caller as an error and not look like a photo that was never
    // cached.
    QVERIFY_THROWS_EXCEPTION(PreferencesError, cache.read(QStringLiteral("u1")));
}

void ProfilePhotoTest::pickedFileIsOnlyRead()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Urlaub.png"));
    QImage image(50, 50, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(path));
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();

    QCOMPARE(readPickedPhoto(path), bytes);
    // The person's own file stays where it was, unchanged.
    QVERIFY(QFile::exists(path));
    QFile again(path);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), bytes);

    QVERIFY(readPickedPhoto(folder.filePath(QStringLiteral("missing.png"))).isEmpty());
    // A folder exists but cannot be read as a file; like the missing file it gives empty bytes.
    QVERIFY(readPickedPhoto(folder.path()).isEmpty());
}

void ProfilePhotoTest::pickedFileSizeBound_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("read");
    // The bound itself still counts as allowed; the first size to be refused is one byte more.
    QTest::newRow("exactly the bound") << profilePhotoMaxFileBytes << true;
    QTest::newRow("one byte past") << profilePhotoMaxFileBytes + 1 << false;
}

void ProfilePhotoTest::pickedFileSizeBound()
{
    QFETCH(qint64, size);
    QFETCH(bool, read);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("gross.jpg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Gives the file its size without writing a picture. That is enough, since reading looks at
    // the size and leaves the content to the later steps.
    QVERIFY(file.resize(size));
    file.close();
    const QByteArray bytes = readPickedPhoto(path);
    // Never a photo cut at the bound: the whole file or nothing.
    QCOMPARE(bytes.size(), read ? size : 0);
}

// The file grows between the look at its size and its reading (being copied in, or changed on
// purpose): past the bound it is refused as unreadable, never cut at the bound and then taken
// for a broken image; within it, it is read whole as it is then.
void ProfilePhotoTest::pickedFileGrowingAfterItsSizeCheck_data()
{
    QTest::addColumn<qint64>("sizeAtTheCheck");
    QTest::addColumn<qint64>("growth");
    QTest::addColumn<bool>("read");
    QTest::newRow("at the bound, one byte more") << profilePhotoMaxFileBytes << qint64(1) << false;
    QTest::newRow("small, then far past the bound") << qint64(1 << 20) << profilePhotoMaxFileBytes << false;
    // Starts at 1 MiB and ends at 2 MiB, that is 2097152 bytes, so this row holds only while the
    // bound is at least that large.
    QTest::newRow("small, still within the bound") << qint64(1 << 20) << qint64(1 << 20) << true;
}

void ProfilePhotoTest::pickedFileGrowingAfterItsSizeCheck()
{
#ifndef VORLIND_TEST_GROWS_FILES
    QSKIP("files are grown behind the program's back only with the GNU C library");
#else
    QFETCH(qint64, sizeAtTheCheck);
    QFETCH(qint64, growth);
    QFETCH(bool, read);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("wachsend.jpg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(sizeAtTheCheck));
    file.close();
    // The amount and the full size of the file must be in place before the name is set, because
    // the name arms the hook. Its leading slash keeps files whose names merely end alike from
    // matching.
    growBy = growth;
    growingName = "/wachsend.jpg";
    const QByteArray bytes = readPickedPhoto(path);
    // The hook clears the name when it fires, so a null pointer means that the file grew. This has
    // to be read before the reset in the next line.
    const bool grew = growingName.load() == nullptr;
    // Disarms the hook in case it never fired. A failed check leaves the test early, and the look
    // at the size below could otherwise trigger the growth itself.
    growingName = nullptr;
    QVERIFY2(grew, "the size was never looked at");
    // Confirms that all the additional bytes arrived, so the result below is judged against the
    // size the file really has.
    QCOMPARE(QFileInfo(path).size(), sizeAtTheCheck + growth);
    QCOMPARE(bytes.size(), read ? sizeAtTheCheck + growth : 0);
#endif
}

void ProfilePhotoTest::dialogSourceReadsTheChosenFile_data()
{
    QTest::addColumn<bool>("withDialog");
    QTest::addColumn<bool>("chooses");
    QTest::newRow("chosen") << true << true;
    QTest::newRow("cancelled") << true << false;
    QTest::newRow("no dialog") << false << false;
}

void ProfilePhotoTest::dialogSourceReadsTheChosenFile()
{
    QFETCH(bool, withDialog);
    QFETCH(bool, chooses);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Portrait.png"));
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(path));
    AnsweringDialog dialog;
    if (chooses)
        dialog.answer = {path};
    // A source without a dialog is allowed and picks nothing, with the same result as a cancelled
    // dialog.
    FileDialogPhotoSource source(withDialog ? &dialog : nullptr);
    const std::optional<QByteArray> picked = stand_in::await(source.pick(false));
    QCOMPARE(picked.has_value(), chooses);
    if (chooses)
        QCOMPARE(*picked, readPickedPhoto(path));
    // The dialog must be asked for exactly the source's own extensions, also when it is then
    // cancelled.
    QCOMPARE(dialog.asked, withDialog ? FileDialogPhotoSource::extensions() : QStringList());
}

// Runs with a core application and without a display; drawing on a QImage and encoding it need no
// window system.
QTEST_GUILESS_MAIN(ProfilePhotoTest)
#include "tst_profile_photo.moc"
