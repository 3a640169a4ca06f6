#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

// The round profile picture: the photo covering the circle, else the initials, else a person
// outline, on light blue. Not announced by assistive technology: its owner says what it is.
class ProfileAvatar : public QWidget
{
    Q_OBJECT
public:
    ProfileAvatar(int size, std::optional<QByteArray> photo, QString initials, QWidget *parent = nullptr);

    void setPhoto(std::optional<QByteArray> photo, QString initials);
    int side() const { return size; }
    // Whether the photo is drawn (false: initials or the person icon).
    bool showsPhoto() const { return !image.isNull(); }
    const QString &initials() const { return letters; }
    // The type size the initials are drawn at (after shrinking to fit).
    double initialsPixelSize() const;
    // The space kept free on every side of the initials.
    int initialsInset() const { return size >= 64 ? 16 : 4; }

    QSize sizeHint() const override { return QSize(size, size); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont initialsFont() const;

    int size;
    std::optional<QByteArray> bytes;
    QImage image;
    QString letters;
};
