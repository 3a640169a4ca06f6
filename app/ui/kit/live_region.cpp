#include "ui/kit/live_region.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace kit {

namespace {

// Watches one label: its appearance, and a text change, which shows as the next paint.
class LiveRegion : public QObject
{
public:
    LiveRegion(QLabel *label, QWidget *region) : QObject(label), label(label), region(region)
    {
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == label && (event->type() == QEvent::Show || event->type() == QEvent::Paint))
            tellLater();
        // Told again when it comes back.
        if (watched == label && event->type() == QEvent::Hide)
            told.clear();
        return QObject::eventFilter(watched, event);
    }

private:
    // After the event: a label shown with its window is told once it is on screen.
    void tellLater()
    {
        if (pending)
            return;
        pending = true;
        QPointer<QLabel> target(label);
        QTimer::singleShot(0, this, [this, target] {
            pending = false;
            if (!target || !target->isVisible() || target->text().isEmpty() || target->text() == told)
                return;
            told = target->text();
            announce(region ? region.data() : target.data());
        });
    }

    QLabel *label;
    QPointer<QWidget> region;
    QString told;
    bool pending = false;
};

std::function<void(QWidget *)> &listener()
{
    static std::function<void(QWidget *)> heard;
    return heard;
}

} // namespace

void setAnnouncementListener(std::function<void(QWidget *)> heard)
{
    listener() = std::move(heard);
}

void announce(QWidget *widget)
{
    if (!widget)
        return;
    if (listener())
        listener()(widget);
    QAccessibleEvent event(widget, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

void makeLiveRegion(QLabel *label, QWidget *region)
{
    if (!label || isLiveRegion(label))
        return;
    label->setProperty("liveRegion", true);
    new LiveRegion(label, region);
}

bool isLiveRegion(const QLabel *label)
{
    return label && label->property("liveRegion").toBool();
}

} // namespace kit
