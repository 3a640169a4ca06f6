/*
 * Adds calendar export and deletion below the form of a saved deadline. Export runs as a coroutine
 * that locks its button and ends in a feedback line. Deletion is only scheduled with the
 * controller; the sheet then closes and a message offers to undo it. That message is recorded in
 * the slot of deadlineDeleteHint() under a serial, and two one-time connections empty the slot
 * when another message appears or the undo window closes.
 */
#include "ui/deadlines/deadline_sheet_actions.h"

#include "l10n/app_localizations.h"
#include "platform/async/for_owner.h"
#include "services/deadlines/deadline_calendar.h"
#include "services/deadlines/deadline_remember.h"
#include "ui/deadlines/deadline_labels.h"
#include "ui/deadlines/deadline_quote_block.h"
#include "ui/deadlines/deadline_widgets.h"
#include "ui/domain/deadline_icons.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/launch.h"
#include "ui/kit/message_host.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Counts from 1, so a real deletion differs from the default serial 0 of a DeadlineDeleteHint.
quint64 nextHintSerial()
{
    static quint64 serial = 0;
    return ++serial;
}

} // namespace

// --- DeadlineSheetActions ---

DeadlineSheetActions::DeadlineSheetActions(DeadlineSheet &sheet, const Deadline &deadline, DeadlineEnv env,
                                           QWidget *parent)
    : LocalizedView(false, parent ? parent : &sheet), sheet(&sheet), deadline(deadline), env(std::move(env))
{
    setObjectName(QStringLiteral("deadline-actions"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(OvraSpace::xs);
    calendarButton = kit::textButton(QString(), this);
    identified(QStringLiteral("deadline-calendar"), calendarButton);
    calendarButton->setIcon(deadlineIcon(DeadlineIcon::download, OvraColors::brand, 20));
    connect(calendarButton, &QPushButton::clicked, this, [this] { kit::launch(this, exportEvent()); });
    column->addWidget(calendarButton, 0, Qt::AlignLeading);
    deleteButton = kit::dangerTextButton(QString(), this);
    identified(QStringLiteral("deadline-delete"), deleteButton);
    deleteButton->setIcon(deadlineIcon(DeadlineIcon::remove, OvraColors::danger, 20));
    connect(deleteButton, &QPushButton::clicked, this, [this] { remove(); });
    column->addWidget(deleteButton, 0, Qt::AlignLeading);
    feedbackLabel = kit::label(QString(), OvraType::bodyMedium(), OvraColors::ink, this);
    identified(QStringLiteral("deadline-calendar-feedback"), feedbackLabel);
    feedbackLabel->hide();
    column->addWidget(feedbackLabel);
    render();
}

void DeadlineSheetActions::render()
{
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    if (!l)
        return;
    calendarButton->setText(exporting ? l->loading() : l->calendarExportFile());
    calendarButton->setEnabled(!exporting);
    deleteButton->setText(deadline.kind == DeadlineKind::appointment ? l->appointmentDelete()
                                                                     : l->deadlineDelete());
    setLiveText(feedbackLabel, feedback);
}

QCoro::Task<void> DeadlineSheetActions::exportEvent()
{
    if (exporting)
        co_return;
    // The button is disabled while it waits, which sends the focus on; it comes back after.
    const bool focused = window()->focusWidget() == calendarButton;
    exporting = true;
    // Feedback from an earlier export goes away before the new one starts.
    feedback.reset();
    render();
    std::optional<QDateTime> alarm;
    // Without a reminder on the deadline, alarm stays empty and is passed on that way.
    if (deadline.remind)
        alarm = calendarReminderFor(deadline.dueDate, env.now());
    auto adding = forOwner(this, exportDeadlineEvent(env, deadline.dueDate, deadline.label,
                                                     AppLocalizations::of(this).calendarEventNote(), alarm));
    const CalendarOutcome outcome = co_await std::move(adding);
    exporting = false;
    feedback = calendarFeedback(AppLocalizations::of(this), outcome);
    render();
    // Comes after render(), because a disabled button can't take the focus. If the focus was
    // elsewhere at the start, it is left there.
    if (focused && calendarButton->isVisible())
        calendarButton->setFocus(Qt::OtherFocusReason);
}

// Schedules the deletion without asking first, closes the sheet and offers an undo in a message.
void DeadlineSheetActions::remove()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    // The host is looked up in order: the one env supplies, the nearest one around the sheet, then
    // the one showDeadlineSheet() left in the contextHost property.
    MessageHost *messages = env.messenger ? env.messenger() : nullptr;
    if (!messages)
        messages = MessageHost::of(sheet);
    if (!messages)
        messages = qobject_cast<MessageHost *>(sheet->property("contextHost").value<QObject *>());
    // Whatever is needed after sheet->close() is copied into locals first, since this widget is a
    // child of the sheet and may go with it.
    DeadlineController *controller = env.controller;
    const QString id = deadline.id;
    const QString text = deadline.kind == DeadlineKind::appointment ? l.appointmentDeleted()
                                                                    : l.deadlineDeleted();
    const QString undo = l.deadlineUndo();
    controller->scheduleDelete(id);
    sheet->close();
    // With no host the deletion stays scheduled; only the undo offer is missing.
    if (!messages)
        return;
    messages->dismiss();
    messages->show(text, kit::messageAction(undo, controller, [controller, id] { controller->undoDelete(id); }));
    const quint64 serial = nextHintSerial();
    // The slot is filled and the shown handler connected after show(), so a signal sent during
    // that call can't clear this new hint.
    deadlineDeleteHint() = DeadlineDeleteHint{messages, id, serial};
    // Another message replaces this one: the hint no longer names what is shown.
    auto replaced = std::make_shared<QMetaObject::Connection>();
    *replaced = QObject::connect(messages, &MessageHost::shown, messages, [serial, replaced] {
        // Only the hint with this serial is cleared. The handler then disconnects itself through
        // the shared handle, which the lambda needs because connect() returns it only afterwards.
        std::optional<DeadlineDeleteHint> &hint = deadlineDeleteHint();
        if (hint && hint->serial == serial)
            hint.reset();
        QObject::disconnect(*replaced);
    });
    // The undo offer ends with the undo window.
    auto closed = std::make_shared<QMetaObject::Connection>();
    *closed = QObject::connect(controller, &DeadlineController::undoWindowClosed, messages,
                               [serial, id, closed, messages](const QString &closedId) {
                                   // Other deadlines may close their undo windows first, so the
                                   // connection stays until this id comes. The host is the context
                                   // object, which ends the connection before the captured pointer
                                   // could dangle.
                                   if (closedId != id)
                                       return;
                                   std::optional<DeadlineDeleteHint> &hint = deadlineDeleteHint();
                                   // If the serial no longer matches, the host may be showing
                                   // something else, so nothing is dismissed.
                                   if (hint && hint->serial == serial) {
                                       hint.reset();
                                       messages->dismiss();
                                   }
                                   QObject::disconnect(*closed);
                               });
}
