#include "ui/kit/reading_area.h"

#include "ui/kit/keyboard.h"
#include "ui/kit/tokens.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace {

// The ring's two tones and a pixel clear of the text.
constexpr int ringBand = 5;

// The view's margins are the area's own to set: reached through a member pointer taken where it
// may be named.
struct ViewportMargins : QAbstractScrollArea
{
    static void set(QAbstractScrollArea *area, const QMargins &margins)
    {
        void (QAbstractScrollArea::*setter)(const QMargins &) = &ViewportMargins::setViewportMargins;
        (area->*setter)(margins);
    }
};

class ReadingKeys : public QObject
{
public:
    explicit ReadingKeys(QScrollArea *area) : QObject(area), area(area)
    {
        // The ring round the text it scrolls, in a band of its own outside the view: the lines
        // scroll under the view's edge, never under the ring.
        ViewportMargins::set(area, QMargins(ringBand, ringBand, ringBand, ringBand));
        kit::overlayFocusRing(
            area,
            [area] { return area->viewport()->geometry().adjusted(-ringBand, -ringBand, ringBand, ringBand); },
            false, OvraRadius::small);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != area)
            return false;
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        QScrollBar *bar = area->verticalScrollBar();
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        switch (key->key()) {
        case Qt::Key_Space:
            if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)
                return false;
            bar->triggerAction(modifiers == Qt::ShiftModifier ? QAbstractSlider::SliderPageStepSub
                                                              : QAbstractSlider::SliderPageStepAdd);
            return true;
        case Qt::Key_Home:
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
            return true;
        case Qt::Key_End:
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
            return true;
        case Qt::Key_PageDown:
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            return true;
        case Qt::Key_PageUp:
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
            return true;
        case Qt::Key_Down:
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            return true;
        case Qt::Key_Up:
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            return true;
        default:
            return false;
        }
    }

    // Tab stops here only while there is something to scroll.
    void follow()
    {
        const bool scrolls = area->verticalScrollBar()->maximum() > 0;
        area->setFocusPolicy(scrolls ? Qt::StrongFocus : Qt::ClickFocus);
    }

private:
    QScrollArea *area;
};

} // namespace

namespace kit {

void readByKeyboard(QScrollArea *area)
{
    static const QString keysName = QStringLiteral("kit-reading-keys");
    if (!area || area->findChild<QObject *>(keysName, Qt::FindDirectChildrenOnly))
        return;
    // Polished first: the keyboard rules take Tab from scroll areas as they are polished.
    area->ensurePolished();
    auto *keys = new ReadingKeys(area);
    keys->setObjectName(keysName);
    area->installEventFilter(keys);
    QObject::connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, keys, [keys] { keys->follow(); });
    keys->follow();
}

} // namespace kit
