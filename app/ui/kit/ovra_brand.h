#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <optional>

class QSvgRenderer;

// The brand mark: the symbol and the word mark "Vorlind", always left to right, scaled down to
// the space it gets. Its place follows the layout direction: it starts at the start edge and
// lies at the right in right-to-left layouts, unmirrored. One image named "Vorlind" for assistive technology.
class OvraBrand : public QWidget
{
    Q_OBJECT
public:
    explicit OvraBrand(QColor color = QColor(0x19, 0x25, 0x43), QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QColor color() const { return wordColor; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The word's faces, chosen once for the widget (see the source).
    struct Faces
    {
        QFont letters;
        std::optional<QFont> lineBox;
    };
    const Faces &faces() const;

    QColor wordColor;
    QSvgRenderer *symbol;
    mutable std::optional<Faces> chosenFaces;
};
