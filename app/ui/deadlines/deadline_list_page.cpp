/*
 * Holds what pages listing deadlines share: marking a deadline done, showing delete errors and
 * letting go of a store. Work that waits runs in coroutines, and toggling holds the ids of changes
 * still under way. The message host is looked up on show and on a parent change, and leaveStore
 * uses it to close the delete hint.
 */
#include "ui/deadlines/deadline_list_page.h"

#include "l10n/app_localizations.h"
#include "platform/async/for_owner.h"
#include "services/deadlines/deadline_controller.h"
#include "ui/deadlines/deadline_sheet.h"
#include "ui/deadlines/deadline_view_models.h"
#include "ui/kit/launch.h"
#include "ui/domain/text_helpers.h"

#include <QEvent>

DeadlineListPage::DeadlineListPage(DeadlineEnv env, QWidget *parent)
    : LocalizedWidget(parent), env(std::move(env))
{
    retextAlsoOn(RetextOn::direction);
}

void DeadlineListPage::showDeleteError()
{
    if (!env.controller)
        return;
    if (const std::optional<QString> code = env.controller->takeDeleteError()) {
        if (const AppLocalizations *l = AppLocalizations::maybeOf(this))
            hint(errorMessage(*l, *code), nullptr);
    }
}

QCoro::Task<bool> DeadlineListPage::changeDoneShown(Deadline deadline, bool done)
{
    // A second toggle of the same deadline is refused until the first ends; other deadlines can
    // change meanwhile.
    if (toggling.contains(deadline.id) || !env.controller)
        co_return false;
    toggling.insert(deadline.id);
    refresh();
    auto pending = forOwner(this, changeDone(env, deadline.id, done));
    const DoneChange change = co_await std::move(pending);
    // Cleared before the failure check, so the deadline can be toggled again after either result.
    toggling.remove(deadline.id);
    refresh();
    if (change.failed) {
        hint(doneChangeErrorText(AppLocalizations::of(this), deadline.kind, change), nullptr);
        co_return false;
    }
    co_return true;
}

void DeadlineListPage::leaveStore(QPointer<DeadlineController> store)
{
    if (!env.controller || !store)
        return;
    disconnect(env.controller, nullptr, this, nullptr);
    if (env.controller->hasWaitingDeletes())
        closeDeadlineDeleteHint(messenger);
    // The lambda captures nothing and takes its data as parameters, because those are copied into
    // the coroutine frame while captures would vanish with the temporary lambda.
    kit::launch(nullptr, [](QPointer<DeadlineController> target, DeadlineEnv shared) -> QCoro::Task<void> {
        try {
            if (target)
                co_await target->flushDeletes();
        } catch (...) {
            shared.report(std::current_exception());
        }
    }(store, env));
}

void DeadlineListPage::retext()
{
    refresh();
}

void DeadlineListPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        messenger = MessageHost::of(this);
    LocalizedWidget::changeEvent(event);
}

void DeadlineListPage::showEvent(QShowEvent *event)
{
    messenger = MessageHost::of(this);
    refresh();
    QWidget::showEvent(event);
}
