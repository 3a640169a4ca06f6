/*
 * Tells the person that the shown document has a duplicate and offers to keep it or delete it.
 * keep() and remove() record their progress in running, error, isKept and isEnded, and refresh()
 * redraws the widgets from those fields. Both actions share running, so neither can start while
 * the other is under way. Once isEnded is set nothing here clears it, and the hint stays hidden.
 */
#include "ui/library/duplicate_hint.h"

#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "services/backend/api_failure.h"
#include "services/backend/failure_code.h"
#include "platform/async/background_task.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/launch.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/message_host.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/library/library_rules.h"
#include "ui/kit/text_helpers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

DuplicateHint::DuplicateHint(QString shown, DuplicatePair duplicatePair, Actions hintActions,
                             DuplicatePlacement where, DuplicateKeptStyle kept, Clock &timers,
                             QWidget *parent)
    : QWidget(parent), shownId(std::move(shown)), pair(std::move(duplicatePair)),
      actions(std::move(hintActions)), placement(where), keptStyle(kept), clock(timers)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, OvraSpace::l, 0, 0);
    // A pair that does not include the shown document has no other side to name, so the hint ends
    // before box is created; refresh() tests for that.
    if (!pair.contains(shownId)) {
        isEnded = true;
        setVisible(false);
        return;
    }
    box = new QFrame(this);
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
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(OvraSpace::s);
    keepButton = identified(QStringLiteral("duplicate-keep"), kit::outlinedButton(QString()));
    // Destructive: the danger style, pale while it runs, so the action under way stays marked.
    deleteButton = identified(QStringLiteral("duplicate-delete"), kit::dangerTextButton(QString()));
    buttons->addWidget(keepButton);
    buttons->addWidget(deleteButton);
    buttons->addStretch();
    column->addLayout(buttons);
    errorLabel = kit::label(QString(), OvraType::bodyMedium(), OvraColors::danger);
    column->addWidget(errorLabel);
    outer->addWidget(box);
    keptLine = identified(QStringLiteral("duplicate-kept"), kit::label(QString(), OvraType::bodyMedium()));
    outer->addWidget(keptLine);

    connect(keepButton, &QPushButton::clicked, this, [this] { kit::launch(this, keep()); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { kit::launch(this, remove()); });
    refresh();
}

DuplicateHint::~DuplicateHint()
{
    // Nonzero only while the kept line is waiting to disappear, as the callback resets it when it
    // fires.
    if (keptTimer)
        clock.cancelTimer(keptTimer);
}

void DuplicateHint::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        refresh();
}

// A hint built before it joined a screen found no texts then: it takes them when first shown.
void DuplicateHint::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (text->text().isEmpty())
        refresh();
}

// Redraws everything from the state fields. Without localizations it returns before touching a
// widget, so visibility does not change either until texts can be found.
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
    // The name is wrapped in direction isolates, so a right-to-left name does not reorder the date
    // and words around it.
    text->setText(
        l->duplicateHint(isolated(other.name),
                         formatLocalDay(language, other.createdAt.toDateTime(), DateSkeleton::yMd)));
    // Marks the button whose action is running. Comparing an empty running with an action gives
    // false, so an idle hint has no mark.
    const QString spinner = QStringLiteral("◌ ");
    keepButton->setText((running == Action::keep ? spinner : QString()) + l->duplicateKeep());
    deleteButton->setText((running == Action::remove ? spinner : QString()) + l->duplicateDelete());
    keepButton->setEnabled(!running);
    deleteButton->setEnabled(!running);
    errorLabel->setVisible(error.has_value());
    errorLabel->setText(error.value_or(QString()));
    keptLine->setText(l->duplicateKept());
    // At most one part shows: the box while the question is open, the kept line after keeping, and
    // neither once the hint has ended.
    box->setVisible(!isEnded && !isKept);
    keptLine->setVisible(!isEnded && isKept);
    setVisible(!isEnded);
}

// A button loses the focus when it is disabled for its action, so it is given back here. The zero
// timer runs from the event loop, and with this as its context it is dropped if the hint is
// destroyed first.
void DuplicateHint::refocusLater(QPushButton *button)
{
    QPointer<QPushButton> target(button);
    QTimer::singleShot(0, this, [target] {
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    });
}

// Puts the hint in its final state. With tell false the caller decides about done(); otherwise
// done() runs last, after the hint has hidden itself.
void DuplicateHint::end(bool tell)
{
    running.reset();
    error.reset();
    isEnded = true;
    refresh();
    if (tell && actions.done)
        actions.done();
}

void DuplicateHint::failed(const QString &code, QPushButton *used)
{
    // A document that no longer exists leaves nothing to decide, so this failure ends the hint and
    // calls done() instead of showing an error.
    if (code == QLatin1String("document_not_found")) {
        end(true);
        return;
    }
    // running must be cleared before refresh(), or the button would still be disabled when
    // refocusLater reaches it.
    running.reset();
    error = errorMessage(AppLocalizations::of(this), code);
    refresh();
    refocusLater(used);
}

QCoro::Task<void> DuplicateHint::keep()
{
    // Covers a second click, the other action still running and a hint that is already settled.
    if (running || isEnded || isKept)
        co_return;
    QPointer<DuplicateHint> self(this);
    running = Action::keep;
    error.reset();
    refresh();
    QCoro::Task<std::optional<QString>> keeping = failureCodeOf(actions.keep, QStringLiteral("unknown"));
    const std::optional<QString> code = co_await std::move(keeping);
    // The hint may have been destroyed during the wait, so no member may be touched before this
    // test.
    if (!self)
        co_return;
    if (code) {
        failed(*code, keepButton);
        co_return;
    }
    if (keptStyle == DuplicateKeptStyle::snackBar) {
        // done() is held back here so that the message goes out before the callback runs.
        end(false);
        showMessage(this, AppLocalizations::of(this).duplicateKept());
        if (actions.done)
            actions.done();
        co_return;
    }
    running.reset();
    isKept = true;
    refresh();
    if (actions.done)
        actions.done();
    // The kept line stays for keptFor and then the hint ends. done() has been called above, so the
    // callback only hides the hint.
    keptTimer = clock.startTimer(keptFor, [self] {
        if (!self)
            return;
        self->keptTimer = 0;
        self->isEnded = true;
        self->refresh();
    });
}

QCoro::Task<void> DuplicateHint::remove()
{
    if (running || isEnded || isKept)
        co_return;
    QPointer<DuplicateHint> self(this);
    running = Action::remove;
    error.reset();
    refresh();
    // The outcome is kept in locals because the hint may be gone when the wait ends; members are
    // touched only after self has been tested.
    std::optional<QString> code;
    bool deleted = false;
    try {
        deleted = co_await actions.remove();
    } catch (const ApiFailure &failure) {
        code = failure.code();
    } catch (...) {
        code = QStringLiteral("unknown"); // told below like a failure
        kit::reportUnexpected(std::current_exception());
    }
    if (!self)
        co_return;
    if (code) {
        failed(*code, deleteButton);
        co_return;
    }
    if (deleted) {
        // done() is called only when the shown document is not the pair's duplicate. With
        // duplicate id "b", a hint shown on "a" calls it and one shown on "b" just hides.
        end(pair.duplicate.id != shownId);
        co_return;
    }
    // Nothing was deleted and nothing failed, so the question returns as it was, without a
    // message.
    running.reset();
    refresh();
    refocusLater(deleteButton);
}
