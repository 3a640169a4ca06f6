#pragma once

#include <QEasingCurve>
#include <QPointer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QVariantAnimation;

namespace kit {

// Whether the platform asks for animations to finish at once.
bool reducedMotion();

// Holds one child that grows from its top edge while it fades in, and shrinks while it fades
// out: its height and the child's opacity follow one value, from 0 (gone) to 1 (shown).
class GrowFade : public QWidget
{
    Q_OBJECT
public:
    explicit GrowFade(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return content; }
    qreal value() const { return current; }
    bool running() const;
    // The animation's length in milliseconds (0 when the last run was at once).
    int duration() const;

    // Runs to shown or gone in ms with the curve, then says finished (also when it ran at once:
    // under reduced motion, for 0 ms, or when already there). A new run replaces one under way,
    // which then does not finish.
    void run(bool shown, int ms, QEasingCurve curve);
    // Jumps to the value.
    void setValue(qreal value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    // A run reached its end: the child is shown, or gone.
    void finished(bool shown);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply(qreal value);
    int fullHeight() const;

    QWidget *content;
    QGraphicsOpacityEffect *fade = nullptr;
    QVariantAnimation *animation = nullptr;
    qreal current = 1.0;
    bool runsToShown = true; // where the run under way ends
    bool hiddenByFade = false;
};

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
