#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QVariantAnimation;

namespace kit {

// Shows one of several children. A change of child cross-fades: the old one, as it looked,
// fades out over the new one as that fades in, both stacked; the height is the new one's.
class CrossFade : public QWidget
{
    Q_OBJECT
public:
    explicit CrossFade(QWidget *parent = nullptr);

    void addChild(QWidget *child);
    QWidget *shownChild() const { return shownWidget; }
    // Shows child, cross-fading over ms (at once under reduced motion, for 0 ms, or while this
    // is not visible).
    void showChild(QWidget *child, int ms);
    bool running() const;
    // The picture of the old child while it fades out (none otherwise).
    QLabel *fadingPicture() const { return picture; }
    // The opacity of the shown child (1 when nothing runs).
    qreal shownOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    void finish();

    QList<QWidget *> children;
    QPointer<QWidget> shownWidget;
    QPointer<QLabel> picture;
    QGraphicsOpacityEffect *inFade = nullptr;
    QGraphicsOpacityEffect *outFade = nullptr;
    QVariantAnimation *animation = nullptr;
};

} // namespace kit
