#pragma once

#include <QEasingCurve>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace kit {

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

    // Runs to shown or gone in ms with the curve, then done (also when it ran at once: under
    // reduced motion, for 0 ms, or when already there). A new run replaces one under way,
    // whose done is dropped.
    void run(bool shown, int ms, QEasingCurve curve, std::function<void()> done = {});
    // Jumps to the value.
    void setValue(qreal value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply(qreal value);
    int fullHeight() const;

    QWidget *content;
    QGraphicsOpacityEffect *fade = nullptr;
    QVariantAnimation *animation = nullptr;
    std::function<void()> whenDone;
    qreal current = 1.0;
    bool hiddenByFade = false;
};

} // namespace kit
