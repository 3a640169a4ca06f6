/*
 * Shows a box about the other document of a duplicate pair, with one button that keeps and one
 * that deletes, each running a coroutine action handed in by the creator. The state lives in
 * running, error, isKept and isEnded: the handlers change these and call refresh(), which derives
 * texts, icons, enabled buttons and visibility from them. keep() and remove() exclude each other
 * and lead to the kept line, to end(), or back to usable buttons. The kept line stays for a timed
 * while, then the hint collapses and is hidden.
 */
#include "ui/document_kit/duplicate_hint.h"

#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "services/backend/api_failure.h"
#include "services/backend/failure_code.h"
#include "platform/async/background_task.h"
#include "platform/async/for_owner.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/launch.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/live_region.h"
#include "ui/kit/message_host.h"
#include "ui/kit/cross_fade.h"
#include "ui/kit/grow_fade.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/document_kit/library_rules.h"
#include "ui/domain/text_helpers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Its buttons side by side, 8 px apart, from the leading edge; each on a line of its own when
// they do not fit the width (long languages, a narrow card).
class WrappingButtons : public QWidget
{
public:
    explicit WrappingButtons(QWidget *parent) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Without this flag a parent layout would not ask heightForWidth(), and wrapped buttons
        // would get the height of one line.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void add(QPushButton *button)
    {
        button->setParent(this);
        buttons << button;
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override
    {
        int w = 0;
        int h = 0;
        for (const QPushButton *b : buttons) {
            w += b->sizeHint().width() + (w ? OvraSpace::s : 0);
            h = std::max(h, b->sizeHint().height());
        }
        return {w, h};
    }
    QSize minimumSizeHint() const override
    {
        int w = 0;
        // A button counts for at most 120 px here, so a long label does not force a wide card; the
        // height is the one needed at that smallest width.
        for (const QPushButton *b : buttons)
            w = std::max(w, std::min(b->minimumSizeHint().width(), 120));
        return {w, arrange(w, false)};
    }
    // Whether the buttons stand on lines of their own at the current width.
    bool wrapped() const { return arrange(width(), false) > sizeHint().height(); }

protected:
    void resizeEvent(QResizeEvent *) override { arrange(width(), true); }
    bool event(QEvent *event) override
    {
        // There is no QLayout here: a button whose label changes its size only causes a
        // LayoutRequest, so the buttons are placed again without waiting for a resize.
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::LayoutDirectionChange) {
            updateGeometry();
            arrange(width(), true);
        }
        return QWidget::event(event);
    }

private:
    // Measures and places in the same walk, so the reported height matches the real arrangement.
    // Two buttons of 100 px need 100 + 8 + 100 = 208: a width of 220 keeps them on one line, at
    // 200 the second starts a new one.
    int arrange(int width, bool place) const
    {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        int x = 0;
        int y = 0;
        int line = 0;
        for (QPushButton *b : buttons) {
            const QSize hint = b->sizeHint();
            // A button wider than the whole widget is narrowed to it, and never below 1 px.
            const int w = std::min(hint.width(), std::max(1, width));
            // The test of x keeps the first button of a line where it is, so no empty line can
            // arise.
            if (x > 0 && x + OvraSpace::s + w > width) {
                y += line + OvraSpace::s;
                x = 0;
                line = 0;
            }
            // Counted from the leading edge and mirrored right to left: in a width of 300, a 100
            // px button at 108 lands at 300 - 108 - 100 = 92.
            const int left = x > 0 ? x + OvraSpace::s : 0;
            if (place)
                b->setGeometry(rtl ? width - left - w : left, y, w, hint.height());
            x = left + w;
            line = std::max(line, hint.height());
        }
        return y + line;
    }

    QList<QPushButton *> buttons;
};

} // namespace

DuplicateHint::DuplicateHint(QString shown, DuplicatePair duplicatePair, Actions hintActions,
                             DuplicatePlacement where, DuplicateKeptStyle kept, Clock &timers,
                             QWidget *parent)
    : LocalizedWidget(parent), shownId(std::move(shown)), pair(std::move(duplicatePair)),
      actions(std::move(hintActions)), placement(where), keptStyle(kept), clock(timers)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Without the shown document in the pair there is nothing to tell. The hint ends before its
    // widgets are built, which is why showEvent() and refresh() test box first.
    if (!pair.contains(shownId)) {
        isEnded = true;
        setVisible(false);
        return;
    }
    // The hint grows in from its top (16 px below what precedes it), the box and the kept line
    // cross-fade inside it.
    auto *inner = new QWidget(this);
    inner->setObjectName(QStringLiteral("duplicate-hint-body"));
    auto *innerLayout = new QVBoxLayout(inner);
    // The gap above the box belongs to the growing widget, so it opens and closes with it and
    // leaves no empty space behind.
    innerLayout->setContentsMargins(0, OvraSpace::l, 0, 0);
    bodySwitch = new kit::CrossFade(inner);
    bodySwitch->setObjectName(QStringLiteral("duplicate-hint-bodies"));
    innerLayout->addWidget(bodySwitch);
    appear = new kit::GrowFade(inner, this);
    outer->addWidget(appear);
    // Collapsed after it was kept: gone for good.
    connect(appear, &kit::GrowFade::finished, this, [this](bool shown) {
        // The signal also comes after growing in, which changes no state.
        if (shown)
            return;
        isEnded = true;
        refresh();
    });

    box = new QFrame(bodySwitch);
    box->setObjectName(QStringLiteral("duplicate-hint"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    kit::setSurfaceStyle(box, placement == DuplicatePlacement::card ? "hintOnCard" : "hint");
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(OvraSpace::l, OvraSpace::l, OvraSpace::l, OvraSpace::l);
    column->setSpacing(OvraSpace::s);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel(box);
    icon->setPixmap(
        kit::iconPixmap(KitIcon::file, OvraColors::muted, 20, layoutDirection() == Qt::RightToLeft));
    identified(QStringLiteral("duplicate-hint-icon"), icon);
    top->addWidget(icon, 0, Qt::AlignTop);
    text = identified(QStringLiteral("duplicate-hint-text"), kit::label(QString(), OvraType::bodyMedium()));
    top->addWidget(text, 1);
    column->addLayout(top);
    auto *buttons = new WrappingButtons(box);
    buttons->setObjectName(QStringLiteral("duplicate-buttons"));
    keepButton = identified(QStringLiteral("duplicate-keep"), kit::outlinedButton(QString()));
    // Destructive: the danger style, pale while it runs, so the action under way stays marked.
    deleteButton = identified(QStringLiteral("duplicate-delete"), kit::dangerTextButton(QString()));
    buttons->add(keepButton);
    buttons->add(deleteButton);
    column->addWidget(buttons);
    errorLabel = kit::label(QString(), OvraType::bodyMedium(), OvraColors::danger);
    errorLabel->setObjectName(QStringLiteral("duplicate-error"));
    column->addWidget(errorLabel);
    bodySwitch->addChild(box);
    keptLine = identified(QStringLiteral("duplicate-kept"), kit::label(QString(), OvraType::bodyMedium()));
    bodySwitch->addChild(keptLine);

    // The running action's button shows a turning ring before its label.
    ring = new ProgressRing(QString(), 16, box);
    // The ring lies over the button as a child of the box, so mouse events have to pass through to
    // what is beneath.
    ring->setAttribute(Qt::WA_TransparentForMouseEvents);
    ring->hide();
    // The buttons move and resize when they wrap or change their labels; eventFilter() then lets
    // the ring follow.
    keepButton->installEventFilter(this);
    deleteButton->installEventFilter(this);

    connect(keepButton, &QPushButton::clicked, this, [this] { kit::launch(this, keep()); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { kit::launch(this, remove()); });
    // Starts collapsed; showEvent() plays the growth.
    appear->setValue(0.0);
    refresh();
}

DuplicateHint::~DuplicateHint()
{
    // The callback uses this object, so a pending timer must not outlive it. The callback sets the
    // id to 0, hence a nonzero id means still pending.
    if (keptTimer)
        clock.cancelTimer(keptTimer);
}

void DuplicateHint::retext()
{
    refresh();
}

// A hint built before it joined a screen found no texts then: it takes them when first shown.
void DuplicateHint::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!box)
        return;
    if (text->text().isEmpty())
        refresh();
    // Grows in when it first joins the screen (at once under reduced motion).
    if (!started && !isEnded) {
        // Set once, so hiding and showing the hint again does not replay the growth.
        started = true;
        appear->run(true, motionMs, QEasingCurve::OutCubic);
    }
}

bool DuplicateHint::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == keepButton || watched == deleteButton)
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeSpinner();
    return QWidget::eventFilter(watched, event);
}

ProgressRing *DuplicateHint::spinner() const
{
    // The ring exists all the time, but counts as a spinner only while an action runs.
    return ring && running ? ring : nullptr;
}

// The ring stands where the button draws its icon: a blank icon keeps the room before the label.
void DuplicateHint::placeSpinner()
{
    if (!ring)
        return;
    // With no action running there is no button, and the ring is hidden.
    QPushButton *button = running == Action::keep     ? keepButton
                          : running == Action::remove ? deleteButton
                                                      : nullptr;
    ring->setVisible(button != nullptr);
    if (!button)
        return;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const int textWidth = button->fontMetrics().horizontalAdvance(button->text());
    // Repeats the centring of icon, gap and text. In contents 100 px wide, a 60 px text gives 16 +
    // 4 + 60 = 80, so the icon starts 10 px in; a label too wide for the contents starts at their
    // edge.
    const int labelWidth = option.iconSize.width() + 4 + textWidth;
    const int left = contents.x() + std::max(0, (contents.width() - labelWidth) / 2);
    QRect iconRect(left, contents.y() + (contents.height() - option.iconSize.height()) / 2,
                   option.iconSize.width(), option.iconSize.height());
    // The rectangle was worked out left to right; this mirrors it within the contents for
    // right-to-left buttons.
    iconRect = QStyle::visualRect(button->layoutDirection(), contents, iconRect);
    // The ring's parent is the box, not the button, so the position is mapped into the box's
    // coordinates.
    ring->setGeometry(QRect(button->mapTo(box, iconRect.topLeft()), ring->sizeHint()));
    ring->raise();
}

// Callers change the state fields first and call this afterwards. Where no texts can be found it
// returns before touching anything, visibility included; retext() or the first show runs it again.
void DuplicateHint::refresh()
{
    if (!box)
        return;
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    if (!l)
        return;
    LocalizationScope *scope = LocalizationScope::nearest(this);
    const QString language = scope ? scope->locale() : QStringLiteral("en");
    const DuplicateSide other = pair.other(shownId);
    text->setText(
        l->duplicateHint(isolated(other.name),
                         formatLocalDay(language, other.createdAt.toDateTime(), DateSkeleton::yMd)));
    keepButton->setText(l->duplicateKeep());
    deleteButton->setText(l->duplicateDelete());
    // A blank icon of the ring's size keeps its room before the running button's label.
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    // Either action disables both buttons, but only the one under way gets the blank icon.
    for (QPushButton *b : {keepButton, deleteButton}) {
        const bool runs = (b == keepButton && running == Action::keep)
                          || (b == deleteButton && running == Action::remove);
        b->setIcon(runs ? QIcon(blank) : QIcon());
        b->setIconSize(QSize(16, 16));
        b->setEnabled(!running);
    }
    ring->setLabel(l->loading());
    placeSpinner();
    // Compared before the label takes the new text: the old text tells whether this error is
    // already shown, so another refresh does not announce it twice. A new attempt clears the label
    // first, so the same error is announced again.
    const bool errorAppears = error && errorLabel->text() != *error;
    errorLabel->setVisible(error.has_value());
    errorLabel->setText(error.value_or(QString()));
    if (errorAppears)
        kit::announce(errorLabel);
    keptLine->setText(l->duplicateKept());
    bodySwitch->showChild(isKept ? static_cast<QWidget *>(keptLine) : box, motionMs);
    setVisible(!isEnded);
}

// Disabling a focused button makes Qt take the focus from it, so it is given back after an action
// that did not finish the hint. That waits for the next turn of the event loop, by which time the
// button may be deleted, hence the QPointer.
void DuplicateHint::refocusLater(QPushButton *button)
{
    QPointer<QPushButton> target(button);
    QTimer::singleShot(0, this, [target] {
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    });
}

// Closes the hint whatever state it is in. Callers pass false when done() is not to be emitted
// here, as keep() does to show its message first.
void DuplicateHint::end(bool tell)
{
    running.reset();
    error.reset();
    isEnded = true;
    // Gone at once: no collapse.
    appear->setValue(0.0);
    refresh();
    // Emitted last, since a receiver may delete the hint.
    if (tell)
        emit done();
}

void DuplicateHint::failed(const QString &code, QPushButton *used)
{
    // A document that no longer exists leaves nothing to decide, so this code closes the hint
    // instead of showing an error.
    if (code == QLatin1String("document_not_found")) {
        end(true);
        return;
    }
    // Cleared before refresh(), which enables the buttons only when nothing runs; a disabled
    // button could not take the focus back.
    running.reset();
    error = errorMessage(AppLocalizations::of(this), code);
    refresh();
    refocusLater(used);
}

QCoro::Task<void> DuplicateHint::keep()
{
    // The same guard stands in remove(): one action at a time, and none once the hint is kept or
    // ended.
    if (running || isEnded || isKept)
        co_return;
    QPointer<DuplicateHint> self(this);
    running = Action::keep;
    error.reset();
    refresh();
    QCoro::Task<std::optional<QString>> keeping = failureCodeOf(actions.keep, QStringLiteral("unknown"));
    QCoro::Task<std::optional<QString>> owned = forOwner(this, std::move(keeping));
    // No code means success; anything else goes to failed().
    const std::optional<QString> code = co_await std::move(owned);
    if (code) {
        failed(*code, keepButton);
        co_return;
    }
    // In this style the hint vanishes at once and the confirmation appears as a message, so the
    // kept line and its timer are not used.
    if (keptStyle == DuplicateKeptStyle::snackBar) {
        end(false);
        showMessage(this, AppLocalizations::of(this).duplicateKept());
        emit done();
        co_return;
    }
    running.reset();
    isKept = true;
    refresh();
    kit::announce(keptLine);
    emit done();
    // A receiver of done() may have deleted the hint, and the timer below would then be started on
    // a dead object.
    if (!self)
        co_return;
    keptTimer = clock.startTimer(keptFor, this, [this] {
        // The timer has fired, so the destructor has nothing left to cancel.
        keptTimer = 0;
        // Collapses, then is gone.
        appear->run(false, motionMs, QEasingCurve::InCubic);
    });
}

QCoro::Task<void> DuplicateHint::remove()
{
    if (running || isEnded || isKept)
        co_return;
    running = Action::remove;
    error.reset();
    refresh();
    std::optional<QString> code;
    bool deleted = false;
    try {
        // The action is called inside the try, so an exception thrown before its first suspension
        // is handled as well.
        QCoro::Task<bool> removing = forOwner(this, actions.remove());
        deleted = co_await std::move(removing);
    } catch (const OwnerGone &) {
        // Has to be caught ahead of the catch-all and leave the coroutine: the code below works on
        // this widget's members.
        throw;
    } catch (const ApiFailure &failure) {
        code = failure.code();
    } catch (...) {
        code = QStringLiteral("unknown"); // told below like a failure
        kit::reportUnexpected(std::current_exception());
    }
    if (code) {
        failed(*code, deleteButton);
        co_return;
    }
    if (deleted) {
        // done() is emitted only when the shown document is not the pair's duplicate. With A shown
        // and B as the duplicate it is; with B itself shown the hint just disappears.
        end(pair.duplicate.id != shownId);
        co_return;
    }
    // Neither deleted nor failed: the buttons come back without an error, and the focus returns to
    // the one used.
    running.reset();
    refresh();
    refocusLater(deleteButton);
}
