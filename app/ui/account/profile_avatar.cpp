/*
 * Paints a round picture from whichever content is present: decoded photo, initials or icon.
 * setPhoto stores the bytes, the decoded image and the letters, then asks for a repaint.
 * initialsFont works out the shrunken font on demand, and both paintEvent and initialsPixelSize
 * use it, so the reported size matches the drawn one.
 */
#include "ui/account/profile_avatar.h"

#include "ui/domain/account_icons.h"
#include "ui/kit/theme.h"
#include "ui/kit/type_tokens.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

ProfileAvatar::ProfileAvatar(int size, std::optional<QByteArray> photo, QString initials, QWidget *parent)
    : QWidget(parent), size(size)
{
    setFixedSize(size, size);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setPhoto(std::move(photo), std::move(initials));
}

void ProfileAvatar::setPhoto(std::optional<QByteArray> photo, QString initials)
{
    letters = std::move(initials);
    // Equal bytes keep the decoded image, so a change of initials alone does not decode the photo
    // again.
    if (photo != bytes) {
        bytes = std::move(photo);
        // Stored photos are small JPEGs: decoding one here is quick. Undecodable bytes fall
        // back to the initials.
        image = bytes ? QImage::fromData(*bytes) : QImage();
    }
    update();
}

QFont ProfileAvatar::initialsFont() const
{
    QFont font = (size >= 64 ? OvraType::headlineLarge() : OvraType::labelLarge()).font();
    // Not scaled by the system text size; shrunk until the initials fit.
    const double room = std::max(1, size - 2 * initialsInset());
    QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(letters);
    const double height = metrics.height();
    // The tighter of width and height decides, and 1.0 keeps the font from growing. At size 64 the
    // inset of 16 leaves 32; initials 40 wide and 32 high give 0.8, so a 30 pixel font becomes 24.
    const double factor = std::min({1.0, width > 0 ? room / width : 1.0, height > 0 ? room / height : 1.0});
    // A font set in points reports no positive pixel size, so points are converted at 4/3 (12
    // points are 16 pixels). Cutting to int rounds down, and the minimum of 1 keeps the size valid
    // for setPixelSize.
    if (factor < 1.0)
        font.setPixelSize(std::max(1, int(font.pixelSize() > 0 ? font.pixelSize() * factor
                                                               : font.pointSizeF() * factor * 4 / 3)));
    return font;
}

double ProfileAvatar::initialsPixelSize() const
{
    const QFont font = initialsFont();
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4 / 3;
}

void ProfileAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, size, size));
    // Set before any drawing, so the corners of a photo are cut to the circle too.
    painter.setClipPath(circle);
    painter.fillPath(circle, OvraColors::tint);
    if (!image.isNull()) {
        // Cover the circle: scale the shorter side to fit and crop the rest.
        const QSizeF source = image.size();
        // For size 64 and a 200 by 100 photo the scales are 0.32 and 0.64. The larger one draws it
        // 128 by 64, starting at x -32, so 32 pixels are cropped on each side.
        const double scale = std::max(size / source.width(), size / source.height());
        const QSizeF drawn = source * scale;
        const QRectF target((size - drawn.width()) / 2, (size - drawn.height()) / 2, drawn.width(),
                            drawn.height());
        painter.drawImage(target, image);
        return;
    }
    if (!letters.isEmpty()) {
        painter.setFont(initialsFont());
        painter.setPen(OvraColors::ink);
        painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter | Qt::TextSingleLine, letters);
        return;
    }
    const int iconSize = size / 2;
    painter.drawPixmap((size - iconSize) / 2, (size - iconSize) / 2,
                       accountPixmap(AccountIcon::person, OvraColors::ink, iconSize));
}
