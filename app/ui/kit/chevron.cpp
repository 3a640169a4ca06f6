/*
 * Draws one chevron shape for three uses: a widget, a pixmap and a button's icon. All go through
 * the same drawing routine, which turns or mirrors a single set of points. The widget reads its
 * direction at each paint, while an icon is a fixed picture, so a small keeper object on the
 * button remembers open state, colour and size and makes the icon anew when the direction changes.
 */
#include "ui/kit/chevron.h"

#include "ui/kit/line_icon.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>

namespace {

// Drawn on a 24 by 24 grid, the point on the right; mirrored for right to left, turned for down.
void drawChevron(QPainter &p, const QColor &ink, QSizeF area, Qt::LayoutDirection direction, bool down)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(area.width() / 24.0, area.height() / 24.0);
    // Down is tested first, so an open section looks the same in both directions.
    if (down) {
        p.translate(24, 0);
        // Turning and then shifting maps (x, y) to (24 - y, x): the tip (15.5, 12) lands on (12,
        // 15.5), below the two ends at y 9.5.
        p.rotate(90);
    } else if (direction == Qt::RightToLeft) {
        p.translate(24, 0);
        // Maps x to 24 - x, so the tip moves from 15.5 to 8.5 and points left.
        p.scale(-1, 1);
    }
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(9.5, 6), QPointF(15.5, 12), QPointF(9.5, 18)}));
}

// Keeps a section button's chevron in step with the button's layout direction.
class SectionChevron : public QObject
{
public:
    static constexpr const char *name = "section-chevron";

    explicit SectionChevron(QAbstractButton *button) : QObject(button), button(button)
    {
        // The name is how setSectionChevron finds this keeper again on a later call.
        setObjectName(QLatin1String(name));
        button->installEventFilter(this);
    }

    void set(bool isOpen, const QColor &color, int size)
    {
        open = isOpen;
        ink = color;
        side = size;
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The icon does not follow the direction by itself, so it is redrawn from the stored
        // values.
        if (watched == button && event->type() == QEvent::LayoutDirectionChange)
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        button->setIconSize(QSize(side, side));
        button->setIcon(QIcon(kit::chevronPixmap(ink, side, button->layoutDirection(), open)));
    }

    QAbstractButton *button;
    bool open = false;
    QColor ink;
    int side = 20;
};

} // namespace

ChevronMark::ChevronMark(const QColor &color, int size, QWidget *parent)
    : QWidget(parent), ink(color), side(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void ChevronMark::setColor(const QColor &color)
{
    if (ink == color)
        return;
    ink = color;
    update();
}

QSize ChevronMark::sizeHint() const
{
    return {side, side};
}

void ChevronMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    drawChevron(p, ink, size(), layoutDirection(), false);
}

void ChevronMark::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The direction is read only while painting, so a repaint is all that is needed.
    if (event->type() == QEvent::LayoutDirectionChange)
        update();
}

namespace kit {

ChevronMark *chevron(const QColor &color, int size, QWidget *parent)
{
    return new ChevronMark(color, size, parent);
}

QPixmap chevronPixmap(const QColor &color, int size, Qt::LayoutDirection direction, bool down)
{
    QPixmap pixmap = blankIconPixmap(size);
    QPainter p(&pixmap);
    drawChevron(p, color, QSizeF(size, size), direction, down);
    return pixmap;
}

void setSectionChevron(QAbstractButton *button, bool open, const QColor &color, int size)
{
    if (!button)
        return;
    // The cast is unchecked and relies on the name alone: no other direct child of the button may
    // carry it. Reusing the keeper avoids a second event filter on each call.
    auto *keeper = static_cast<SectionChevron *>(
        button->findChild<QObject *>(QLatin1String(SectionChevron::name), Qt::FindDirectChildrenOnly));
    if (!keeper)
        keeper = new SectionChevron(button);
    keeper->set(open, color, size);
}

} // namespace kit
