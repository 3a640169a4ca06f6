/*
 * Shows one message at a time in a bar near the bottom of a page, with an optional action button,
 * until its time is up, the button is clicked or dismiss() is called. The host is a child of its
 * page and is found again through a property on it, so showMessage() can start from a widget deep
 * inside the page. show() replaces the earlier message, fills and places the bar and starts a
 * timer; timer and button both end in dismiss(). An event filter on the page, and on a docked bar
 * if one is set, places the bar anew when they change.
 */
#include "ui/kit/message_host.h"

#include "services/clock.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/kit/theme.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/live_region.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTimer>
#include <QTimerEvent>
#include <QWidget>

#include <algorithm>

namespace {

const char *const hostProperty = "ovraMessageHost";

} // namespace

MessageHost::MessageHost(QWidget *page, Clock *clock) : QObject(page), page(page), clock(clock)
{
    // The bar is made with the first message: most pages never show one.
    page->installEventFilter(this);
    page->setProperty(hostProperty, QVariant::fromValue<QObject *>(this));
}

void MessageHost::ensureBar()
{
    if (barWidget)
        return;
    barWidget = new QWidget(page);
    barWidget->setObjectName(QStringLiteral("snack-bar"));
    barWidget->setAttribute(Qt::WA_StyledBackground, true);
    kit::setSurfaceStyle(barWidget, "snackBar");
    auto *row = new QHBoxLayout(barWidget);
    row->setContentsMargins(OvraSpace::l, OvraSpace::xs, OvraSpace::s, OvraSpace::xs);
    row->setSpacing(OvraSpace::s);
    textLabel = new QLabel(barWidget);
    textLabel->setObjectName(QStringLiteral("snack-bar-text"));
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setWordWrap(true);
    textLabel->setMinimumHeight(OvraSpace::target);
    OvraType::bodyMedium().applyTo(textLabel);
    // A message that comes and goes by itself is told to assistive technology as it shows.
    kit::makeLiveRegion(textLabel);
    row->addWidget(textLabel, 1);
    actionButton = new QPushButton(barWidget);
    actionButton->setObjectName(QStringLiteral("snack-bar-action"));
    actionButton->setProperty("buttonStyle", QStringLiteral("text"));
    row->addWidget(actionButton);
    // Remembers where the focus came from only when it enters from outside the bar, so that the
    // click below can give it back there.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (now == actionButton && old && !barWidget->isAncestorOf(old))
            focusBefore = old;
    });
    connect(actionButton, &QPushButton::clicked, this, [this] {
        // Taken first: what it triggers may show the next message, or end the page and this host.
        QPointer<QAction> chosen = action;
        // Cleared so that dismiss() below does not delete the action before it is triggered.
        action.clear();
        // The bar goes with the focus in it: the page holds it (not the window's first control,
        // where Qt would pass it on), and after the action it goes back to where it came from,
        // once the page has shown what the action changed (an undone deadline's row).
        const bool hadFocus = actionButton->hasFocus();
        QPointer<QWidget> back = focusBefore;
        QPointer<QWidget> holder = this->page;
        if (hadFocus)
            holder->setFocus(Qt::OtherFocusReason);
        dismiss();
        // The trigger may destroy this host and, as its child, the action: from here on only the
        // guarded local pointers are used, no member.
        if (chosen) {
            chosen->trigger();
            delete chosen.data();
        }
        if (!hadFocus || !holder)
            return;
        QTimer::singleShot(0, holder, [holder, back] {
            if (QApplication::focusWidget() != holder && holder->window()->focusWidget() != holder)
                return; // the person or the page moved it meanwhile
            // The action may have removed, hidden or disabled the old widget; the focus then stays
            // on the page.
            if (back && back->isVisible() && back->isEnabled() && (back->focusPolicy() & Qt::TabFocus)
                && back->window() == holder->window())
                back->setFocus(Qt::OtherFocusReason);
        });
    });
    // An explicit hide: without it, showing the page later would show the bar along with the
    // page's other children, before there is a message.
    barWidget->hide();
}

QWidget *MessageHost::bar() const
{
    const_cast<MessageHost *>(this)->ensureBar();
    return barWidget;
}

MessageHost::~MessageHost()
{
    stopTimer();
}

// A page has one host: a second call returns the first one and leaves its clock as it was.
MessageHost *MessageHost::install(QWidget *page, Clock *clock)
{
    if (auto *host = qobject_cast<MessageHost *>(page->property(hostProperty).value<QObject *>()))
        return host;
    return new MessageHost(page, clock);
}

MessageHost *MessageHost::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *host = qobject_cast<MessageHost *>(w->property(hostProperty).value<QObject *>()))
            return host;
    }
    return nullptr;
}

void MessageHost::show(const QString &text, QAction *messageAction, std::chrono::milliseconds duration)
{
    stopTimer();
    ensureBar();
    // The label's live region tells a new text; the same message again is told here.
    const bool repeated = barWidget->isVisible() && textLabel->text() == text;
    textLabel->setText(text);
    // The host owns the action, so the replaced one is deleted here; the same action passed again
    // must survive.
    if (action != messageAction)
        delete action.data();
    action = messageAction;
    if (messageAction)
        messageAction->setParent(this);
    actionButton->setVisible(messageAction != nullptr);
    if (messageAction)
        actionButton->setText(messageAction->text());
    barWidget->show();
    barWidget->raise();
    place();
    if (repeated)
        kit::announce(textLabel);
    // Each show() and dismiss() raises the generation, so a clock callback left from an earlier
    // message finds another number and leaves the present one alone. With a duration of zero or
    // less no timer starts, and the message stays until replaced or dismissed.
    const quint64 shownGeneration = ++generation;
    if (duration.count() > 0) {
        if (clock) {
            clockTimer = clock->startTimer(duration, this, [this, shownGeneration] {
                // This timer has fired, so dismiss() must not cancel it.
                clockTimer = 0;
                if (generation == shownGeneration)
                    dismiss();
            });
        } else {
            qtTimer = startTimer(duration);
        }
    }
    emit shown(text);
}

void MessageHost::timerEvent(QTimerEvent *event)
{
    // Qt's object timers repeat until killed, hence the stop before the message goes.
    if (event->timerId() == qtTimer) {
        stopTimer();
        dismiss();
    }
}

void MessageHost::stopTimer()
{
    if (clockTimer && clock)
        clock->cancelTimer(clockTimer);
    clockTimer = 0;
    if (qtTimer)
        killTimer(qtTimer);
    qtTimer = 0;
}

void MessageHost::dismiss()
{
    stopTimer();
    ++generation;
    delete action.data();
    if (barWidget)
        barWidget->hide();
    releaseSpace();
}

bool MessageHost::isShowing() const
{
    // isHidden() rather than isVisible(): a message shown while the page itself is not on screen
    // counts as showing.
    return barWidget && !barWidget->isHidden();
}

QString MessageHost::text() const
{
    return isShowing() ? textLabel->text() : QString();
}

void MessageHost::place()
{
    if (!barWidget || barWidget->isHidden())
        return;
    const int margin = OvraSpace::l;
    const int width = qMax(0, qMin(maxWidth, page->width() - 2 * margin));
    const int height = barWidget->heightForWidth(width) > 0 ? barWidget->heightForWidth(width)
                                                            : barWidget->sizeHint().height();
    // The bar stands on the page's bottom edge or on the top of the docked bar, whichever is
    // higher. In a page 800 high with a docked bar at 740, a message 48 high and a margin of 16 go
    // to y = 740 - 48 - 16 = 676.
    int floor = page->height();
    if (docked && docked->isVisible())
        floor = std::min(floor, docked->mapTo(page, QPoint(0, 0)).y());
    barWidget->setGeometry((page->width() - width) / 2, floor - height - margin, width, height);
    if (QLayout *layout = keepsClear ? page->layout() : nullptr) {
        QMargins margins = layout->contentsMargins();
        // Read once per message period: later the layout's margin already includes the bar's room,
        // and reading it again would add that room at each placing. An own margin of 8, a height
        // of 48 and a margin of 16 give 8 + 48 + 32 = 88.
        if (!ownBottomMargin)
            ownBottomMargin = margins.bottom();
        const int wanted = *ownBottomMargin + height + 2 * margin;
        if (margins.bottom() != wanted) {
            margins.setBottom(wanted);
            layout->setContentsMargins(margins);
        }
    }
}

void MessageHost::keepAbove(QWidget *bar)
{
    if (docked)
        docked->removeEventFilter(this);
    docked = bar;
    if (docked)
        docked->installEventFilter(this);
    place();
}

void MessageHost::setKeepsContentClear(bool keep)
{
    keepsClear = keep;
    if (!keep)
        releaseSpace();
    else
        place();
}

void MessageHost::releaseSpace()
{
    if (!ownBottomMargin)
        return;
    if (QLayout *layout = page->layout()) {
        QMargins margins = layout->contentsMargins();
        margins.setBottom(*ownBottomMargin);
        layout->setContentsMargins(margins);
    }
    // Forgotten once restored, so that the next message reads the page's margin afresh.
    ownBottomMargin.reset();
}

bool MessageHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == page && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    else if (watched == docked && docked
             && (event->type() == QEvent::Show || event->type() == QEvent::Hide
                 || event->type() == QEvent::Move || event->type() == QEvent::Resize))
        place();
    return QObject::eventFilter(watched, event);
}

// Takes the action over in either case: the host owns it, or it is deleted here when neither the
// widget nor an ancestor has a host, which false reports.
bool showMessage(const QWidget *widget, const QString &text, QAction *action, std::chrono::milliseconds duration)
{
    MessageHost *host = MessageHost::of(widget);
    if (!host) {
        delete action;
        return false;
    }
    host->show(text, action, duration);
    return true;
}
