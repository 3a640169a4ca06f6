#pragma once

#include <QAbstractButton>
#include <QWidget>

class QVariantAnimation;

// The round floating add button ("add-document"), with two focus rings while focused; hidden
// and out of the focus chain while the on-screen keyboard is open.
class AddButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit AddButton(QWidget *parent = nullptr);
    // Scales to 0 (hidden, out of the focus chain, taking no clicks) or back to 1 over
    // scaleMs, at once under reduced motion.
    void setShown(bool visible);
    bool shown() const { return isShown; }
    // The current scale ("add-document-scale"), 0 to 1.
    qreal scale() const { return currentScale; }
    QVariantAnimation *scaling() const { return scaleAnimation; }
    QSize sizeHint() const override { return {64, 64}; }

    static constexpr int scaleMs = 120;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool isShown = true;
    qreal currentScale = 1.0;
    QVariantAnimation *scaleAnimation = nullptr;
};
