/*
 * Turns a picked image file into a small square JPEG, caches such photos per user in the
 * preferences and derives initials from a text. FileDialogPhotoSource::pick delivers the raw bytes
 * and normalizeProfilePhoto decodes, scales, crops and encodes them, on a worker thread when
 * called through normalizeProfilePhotoInBackground. ProfilePhotoCache stores the bytes as text
 * together with a stamp, under one key per user. Bytes that cannot be used end as none or as an
 * empty array, not as an exception.
 */
#include "services/profile/profile_photo.h"

#include "services/open_file_dialog.h"
#include "services/preferences.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>

namespace {

// Images beyond this many megapixels are refused before decoding (a bomb in a small file).
constexpr qint64 maxSourcePixels = 100'000'000;

// Copying a QByteArray normally just shares its buffer. This constructor allocates a new one, so
// that two threads never hold the same data.
QByteArray detachedCopy(const QByteArray &bytes)
{
    return QByteArray(bytes.constData(), bytes.size());
}

} // namespace

std::optional<QByteArray> normalizeProfilePhoto(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true); // the EXIF orientation
    const QSize declared = reader.size();
    // Multiplied in 64 bits: 50,000 by 50,000 is 2,500,000,000, which would overflow an int and
    // could slip past the limit.
    if (declared.isValid() && qint64(declared.width()) * declared.height() > maxSourcePixels)
        return std::nullopt;
    QImage source = reader.read();
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        return std::nullopt;

    // The shorter side becomes 512, the longer one in proportion, truncated.
    const int shorter = std::min(source.width(), source.height());
    // For 1000 by 750 the factor is 512 / 750, about 0.6827: the width becomes 682, the height
    // 512, and the crop below starts at left 85, top 0.
    const double factor = double(profilePhotoSide) / double(shorter);
    // The shorter side is set directly, since a rounding error in the product could truncate it to
    // one pixel too few. The max keeps the longer side from falling below the square.
    const int scaledWidth = source.width() == shorter
                                ? profilePhotoSide
                                : std::max(profilePhotoSide, int(source.width() * factor));
    const int scaledHeight = source.height() == shorter
                                 ? profilePhotoSide
                                 : std::max(profilePhotoSide, int(source.height() * factor));
    const bool palette = source.format() == QImage::Format_Indexed8 || source.format() == QImage::Format_Mono
                         || source.format() == QImage::Format_MonoLSB;
    // Premultiplied alpha keeps the colour of transparent pixels from bleeding into their
    // neighbours when smoothed. Palette images keep their format and are scaled without smoothing,
    // so no colours are mixed.
    if (!palette && source.format() != QImage::Format_ARGB32_Premultiplied)
        source = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage scaled = source.scaled(scaledWidth, scaledHeight, Qt::IgnoreAspectRatio,
                                        palette ? Qt::FastTransformation : Qt::SmoothTransformation);
    if (scaled.isNull())
        return std::nullopt;
    const int left = (scaled.width() - profilePhotoSide) / 2;
    const int top = (scaled.height() - profilePhotoSide) / 2;

    // Three channels on white: what was transparent becomes white.
    QImage result(profilePhotoSide, profilePhotoSide, QImage::Format_RGB32);
    result.fill(Qt::white);
    {
        // The block ends the painter before result is converted and reassigned.
        QPainter painter(&result);
        painter.drawImage(QPoint(0, 0), scaled, QRect(left, top, profilePhotoSide, profilePhotoSide));
    }
    result = result.convertToFormat(QImage::Format_RGB888);

    // A fresh image carries no text or metadata, so the JPEG holds no EXIF.
    QByteArray out;
    QBuffer target(&out);
    target.open(QIODevice::WriteOnly);
    QImageWriter writer(&target, "jpeg");
    writer.setQuality(profilePhotoQuality);
    if (!writer.write(result))
        return std::nullopt;
    return out;
}

QCoro::Task<std::optional<QByteArray>> normalizeProfilePhotoInBackground(QByteArray bytes)
{
    // The copy is made on the calling thread, before the work starts, so the worker never touches
    // the caller's buffer.
    QFuture<std::optional<QByteArray>> work = QtConcurrent::run([copy = detachedCopy(bytes)]() {
        std::optional<QByteArray> result = normalizeProfilePhoto(copy);
        if (result)
            result = detachedCopy(*result);
        return result;
    });
    std::optional<QByteArray> result = co_await work;
    // Copied again because the future's stored result may still share the buffer that the worker
    // filled.
    if (result)
        result = detachedCopy(*result);
    co_return result;
}

// Cuts the text at "@" and then at "+", splits it at dots, underscores and hyphens, and keeps the
// first letter or digit of the first and last usable pieces. "ab.cd-ef+x" gives "AE". Spaces do
// not split, so "ab cd" gives "A"; a text without letters or digits gives an empty string.
QString profileInitials(const QString &text)
{
    QString rest = text.trimmed();
    if (const qsizetype at = rest.indexOf(QLatin1Char('@')); at >= 0)
        rest.truncate(at);
    if (const qsizetype plus = rest.indexOf(QLatin1Char('+')); plus >= 0)
        rest.truncate(plus);

    QList<QString> firsts;
    QString piece;
    auto takePiece = [&firsts](const QString &part) {
        // Letters and digits by code point, so that scripts outside the BMP count too.
        const QList<uint> points = part.toUcs4();
        for (const uint point : points) {
            const QChar::Category category = QChar::category(char32_t(point));
            // The range tests rely on the order of QChar::Category, where the letter categories
            // lie side by side, as do the number categories.
            const bool letter = category >= QChar::Letter_Uppercase && category <= QChar::Letter_Other;
            const bool digit = category >= QChar::Number_DecimalDigit && category <= QChar::Number_Other;
            if (letter || digit) {
                firsts.append(QString::fromUcs4(reinterpret_cast<const char32_t *>(&point), 1));
                // One character per piece is enough. A piece without a letter or digit adds
                // nothing, so doubled separators do no harm.
                return;
            }
        }
    };
    for (const QChar c : rest) {
        if (c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-')) {
            takePiece(piece);
            piece.clear();
        } else {
            piece.append(c);
        }
    }
    takePiece(piece);

    QStringList kept;
    if (!firsts.isEmpty())
        kept.append(firsts.first());
    // With a single piece, first and last are the same character, which must not appear twice.
    if (firsts.size() > 1)
        kept.append(firsts.last());
    QString initials;
    for (const QString &character : kept) {
        // Upper case can be longer than the original, so just its first code point is kept: "ß"
        // adds one "S".
        const QList<uint> upper = character.toUpper().toUcs4(); // "ß" becomes "SS"
        if (!upper.isEmpty())
            initials += QString::fromUcs4(reinterpret_cast<const char32_t *>(upper.constData()), 1);
    }
    return initials;
}

// An entry has the form stamp, bar, Base64. A string without a bar, with broken Base64 or with no
// bytes is removed, so it is not parsed again next time. A value that is no string reads as none
// and stays. A PreferencesError from the store passes through to the caller.
std::optional<CachedProfilePhoto> ProfilePhotoCache::read(const QString &userId) const
{
    const QString key = keyPrefix + userId;
    const std::optional<QString> value = preferences.string(key);
    if (!value)
        return std::nullopt;
    const qsizetype bar = value->indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        const QByteArray encoded = value->mid(bar + 1).toLatin1();
        const QByteArray::FromBase64Result decoded =
            QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && !decoded.decoded.isEmpty())
            return CachedProfilePhoto{decoded.decoded, value->left(bar)};
    }
    preferences.remove(key);
    return std::nullopt;
}

void ProfilePhotoCache::write(const QString &userId, const QString &stamp, const QByteArray &bytes) const
{
    QString cleanStamp = stamp;
    // read() splits at the first bar, so the stamp must not contain one: "a|b" is stored, and
    // later returned, as "ab".
    cleanStamp.remove(QLatin1Char('|'));
    preferences.setValue(keyPrefix + userId,
                         cleanStamp + QLatin1Char('|') + QString::fromLatin1(bytes.toBase64()));
}

void ProfilePhotoCache::remove(const QString &userId) const
{
    preferences.remove(keyPrefix + userId);
}

void ProfilePhotoCache::removeOthers(const std::optional<QString> &userId) const
{
    // Without a user id kept is empty and matches no cached key, so every cached photo is removed.
    const QString kept = userId ? keyPrefix + *userId : QString();
    for (const QString &key : preferences.keysWithPrefix(keyPrefix)) {
        if (key != kept)
            preferences.remove(key);
    }
}

const QStringList &FileDialogPhotoSource::extensions()
{
    static const QStringList list{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                  QStringLiteral("webp"), QStringLiteral("gif"),  QStringLiteral("bmp"),
                                  QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("tif"),
                                  QStringLiteral("tiff")};
    return list;
}

// An empty array stands for a path that is no file, a file that is too large or one that cannot be
// opened. normalizeProfilePhoto turns it into none.
QByteArray readPickedPhoto(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > profilePhotoMaxFileBytes)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The file may grow after the size check: past the bound it is refused, never cut.
    QByteArray bytes = file.read(profilePhotoMaxFileBytes + 1);
    // One byte more than allowed was asked for, so a longer file shows itself here without being
    // read whole.
    if (bytes.size() > profilePhotoMaxFileBytes)
        return {};
    return bytes;
}

// None means that there is no dialog or nothing was chosen. A chosen file that was refused gives
// an empty array instead, so the caller can tell the two apart.
QCoro::Task<std::optional<QByteArray>> FileDialogPhotoSource::pick(bool camera)
{
    Q_UNUSED(camera); // no camera on the desktop
    if (!dialog)
        co_return std::nullopt;
    QCoro::Task<QStringList> choosing = dialog->chooseOpenPaths(extensions());
    const QStringList paths = co_await std::move(choosing);
    if (paths.isEmpty())
        co_return std::nullopt;
    // The dialog may return several paths; the first one is used.
    co_return readPickedPhoto(paths.first());
}
