#pragma once

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// The round Explain button that floats over the document's bottom bar. It takes no keyboard
// focus of its own: it reflects the focus of the caller's focus widget, which also carries the
// accessible name.
class ExplainButton : public QWidget
{
    Q_OBJECT
public:
    static constexpr int diameter = 52;
    // Room around the circle for the done badge and the focus ring.
    static constexpr int margin = 9;

    // active: it tells activated when pressed; else it shows disabled.
    ExplainButton(bool active, bool done, QWidget *focusSource, QWidget *parent = nullptr);

    void setActive(bool active);
    void setDone(bool done);
    void setFocusSource(QWidget *focusSource);
    bool isEnabledLook() const { return isActive; }
    bool done() const { return isDone; }
    bool focused() const;
    // The circle inside the widget.
    QRect circle() const;
    QSize sizeHint() const override;

signals:
    void activated();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void animateColour();

    bool isActive = false;
    bool isDone = false;
    bool pressed = false;
    QPointer<QWidget> focusOrigin;
    QColor baseFill;
    QVariantAnimation *colour;
};
