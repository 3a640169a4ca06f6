/*
 * Runs the form for entering or editing a deadline, from opening it to the result its caller gets.
 * The free functions put a DeadlineSheet into an OvraSheet and await the result: a QString means
 * saved and is shown as a message, a DeadlineSheetEnd is passed on, and anything else counts as
 * closed. Inside, the handlers change plain state such as date, remind, saving and the errors, and
 * render() writes that state into the widgets build() made. save() checks the input, locks the
 * form through saving and finishes the host. The delete hint at the end is one slot shared with
 * the delete action.
 */
#include "ui/deadlines/deadline_sheet.h"

#include "l10n/app_localizations.h"
#include "platform/async/for_owner.h"
#include "services/backend/api_failure.h"
#include "services/deadlines/deadline_remember.h"
#include "ui/deadlines/deadline_labels.h"
#include "ui/deadlines/deadline_quote_block.h"
#include "ui/deadlines/deadline_sheet_actions.h"
#include "ui/deadlines/deadline_widgets.h"
#include "ui/domain/deadline_icons.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/controls.h"
#include "ui/kit/launch.h"
#include "ui/kit/message_host.h"
#include "ui/kit/notice_footnote.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/tap_area.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The button's text gives way to a small progress ring while busy.
void setButtonBusy(QPushButton *button, ProgressRing *ring, const QString &text, bool busy,
                   const QString &loading)
{
    // An empty text would leave the button without a name for screen readers, so the accessible
    // name carries the loading text while busy.
    button->setText(busy ? QString() : text);
    button->setAccessibleName(busy ? loading : text);
    ring->setLabel(loading);
    ring->setVisible(busy);
}

// Puts a hidden ring in the centre of the button through a layout of its own. The button is the
// ring's parent and so owns it; setButtonBusy() shows and hides it.
ProgressRing *ringInside(QPushButton *button)
{
    auto *ring = new ProgressRing(QString(), 20, button);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ring, 0, Qt::AlignCenter);
    ring->hide();
    return ring;
}

// Takes draft, env and existing by value so that they live in the coroutine frame, because the
// function that starts this returns long before the sheet closes. Every exception ends at
// env.report, as nobody awaits this task for its result.
QCoro::Task<void> runSheet(QWidget *context, DeadlineDraft draft, DeadlineEnv env,
                           std::optional<Deadline> existing)
{
    try {
        auto pending7 = showDeadlineSheetWithActions(context, draft, env, existing);
        co_await std::move(pending7);
    } catch (...) {
        env.report(std::current_exception());
    }
}

} // namespace

// --- DeadlineSheet ---

DeadlineSheet::DeadlineSheet(OvraSheet &sheet, DeadlineEnv env, DeadlineSheetSubject subject,
                             DeadlineSheetActionsBuilder actions, bool offerNotADeadline, QWidget *parent)
    : LocalizedView(false, parent ? parent : &sheet), host(&sheet), env(std::move(env)),
      subject(std::move(subject)), actions(std::move(actions)), offerNotADeadline(offerNotADeadline)
{
    setObjectName(QStringLiteral("deadline-sheet"));
    // The parameter named subject has already been moved from, so this-> is needed to read the
    // member.
    date = this->subject.initialDate();
    remind = this->subject.initialRemind();
    host->installEventFilter(this);
    // build() has to come before render(), which uses most of the widget pointers without a null
    // check.
    build();
    render();
    // With no date yet, the date row gets the focus first. The zero timer waits for the next turn
    // of the event loop, after construction, and having the row as its context cancels it if the
    // row is destroyed before that.
    if (!date)
        QTimer::singleShot(0, dateRow, [row = dateRow] { row->setFocus(Qt::OtherFocusReason); });
}

DeadlineSheet::~DeadlineSheet() = default;

// Creates the widgets once, from top to bottom, mostly with empty texts that render() fills in.
// Parts that don't apply are not created and their pointers stay null, which render() tests for.
void DeadlineSheet::build()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    QVBoxLayout *column =
        deadlineSheetColumn(this, QStringLiteral("deadline-sheet-title"), OvraType::headlineLarge(), title);
    source = kit::label(QString(), OvraType::bodyMedium(), OvraColors::muted, this);
    column->addWidget(source);
    if (!subject.quote().isEmpty()) {
        quoteBlock = new DeadlineQuoteBlock(subject.quote(),
                                            deadlineQuoteHead(l, subject.source(), subject.page()), this);
        column->addWidget(quoteBlock);
    }

    dateRow = deadlineFieldRow(QStringLiteral("deadline-date"), DeadlineIcon::calendar, dateTitle,
                               dateSubtitle, true, this);
    connect(dateRow, &TapArea::tapped, this, [this] {
        if (!saving)
            kit::launch(this, chooseDate());
    });
    column->addWidget(dateRow);
    dateErrorLabel = liveErrorLabel(this);
    identified(QStringLiteral("deadline-date-error"), dateErrorLabel);
    kit::bindFieldError(dateRow, dateErrorLabel);
    column->addWidget(dateErrorLabel);

    noteLabel = kit::label(QString(), OvraType::labelLarge(), OvraColors::muted, this);
    column->addWidget(noteLabel);
    note = new QLineEdit(subject.initialNote(), this);
    identified(QStringLiteral("deadline-note"), note);
    // QLineEdit cuts text it already holds to a new maximum, so an initial note of 230 characters
    // keeps its first 200 here.
    note->setMaxLength(200);
    note->setMinimumHeight(OvraSpace::target);
    noteLabel->setBuddy(note);
    // The first edit after a failed check takes the error away. While there is no error, typing
    // causes no render().
    connect(note, &QLineEdit::textChanged, this, [this] {
        if (noteError) {
            noteError.reset();
            render();
        }
    });
    connect(note, &QLineEdit::returnPressed, this, [this] { startSave(); });
    column->addWidget(note);
    noteErrorLabel = liveErrorLabel(this);
    identified(QStringLiteral("deadline-note-error"), noteErrorLabel);
    kit::bindFieldError(note, noteErrorLabel);
    column->addWidget(noteErrorLabel);

    // Without reminder support there is no switch, so remind keeps its initial value and is still
    // passed on by save().
    if (env.remindersSupported) {
        auto *row = new QWidget(this);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(OvraSpace::xs, 0, 0, 0);
        auto *texts = new QVBoxLayout;
        remindSwitch = kit::switchButton(QString(), row);
        identified(QStringLiteral("deadline-remind"), remindSwitch);
        // Set before the toggled handler is connected. Otherwise a change here would call render()
        // while closeButton and saveButton are still null.
        remindSwitch->setChecked(remind);
        remindSubtitle = kit::label(QString(), OvraType::bodyMedium(), OvraColors::muted, row);
        texts->addWidget(remindSwitch);
        texts->addWidget(remindSubtitle);
        layout->addLayout(texts, 1);
        connect(remindSwitch, &QCheckBox::toggled, this, [this](bool on) {
            remind = on;
            render();
        });
        column->addWidget(row);
    } else {
        webHint = deadlineNotePanel(l.deadlinesWebHint(), this);
        identified(QStringLiteral("deadline-web-hint"), webHint);
        column->addWidget(webHint);
    }

    // Only a saved deadline gets extra actions, and the builder may be empty or return null. It
    // runs in the middle of build(), so the sheet it receives has no close or save button yet.
    if (subject.existing && actions) {
        if (QWidget *extra = actions(*this, *subject.existing))
            column->addWidget(extra);
    }

    // Needs all three: the opener offered it, nothing is saved yet and the draft came from a
    // suggestion. A deadline typed in by hand therefore has no such button.
    if (offerNotADeadline && !subject.existing && subject.draft.source == DeadlineSource::suggestion) {
        notADeadline = kit::textButton(QString(), this);
        identified(QStringLiteral("deadline-not-a-deadline"), notADeadline);
        notADeadline->setIcon(deadlineIcon(DeadlineIcon::block, OvraColors::brand, 20));
        connect(notADeadline, &QPushButton::clicked, this, [this] {
            if (!saving)
                host->finishWith(DeadlineSheetEnd::notADeadline);
        });
        column->addWidget(notADeadline, 0, Qt::AlignLeading);
    }

    if (!subject.quote().isEmpty()) {
        auto *notice = new NoticeFootnote(l.calendarCheckSource(), OvraSpace::s, this);
        footnote = identified(QStringLiteral("deadline-check-source"), notice);
        column->addWidget(footnote);
    }

    closeButton = kit::textButton(QString(), this);
    identified(QStringLiteral("deadline-close"), closeButton);
    connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
    saveButton = kit::filledButton(QString(), this);
    identified(QStringLiteral("deadline-save"), saveButton);
    saveButton->setMinimumWidth(120);
    saveRing = ringInside(saveButton);
    connect(saveButton, &QPushButton::clicked, this, [this] { startSave(); });
    addDeadlineSheetButtons(column, closeButton, saveButton, OvraSpace::s);
    saveErrorLabel = liveErrorLabel(this);
    identified(QStringLiteral("deadline-save-error"), saveErrorLabel);
    column->addWidget(saveErrorLabel);
}

// Writes the current state into the widgets and can be repeated at any time after build(). While
// saving is true it disables every input and button of the form itself. If no localizations are
// found it returns early and the widgets stay as they were.
void DeadlineSheet::render()
{
    const AppLocalizations *found = AppLocalizations::maybeOf(this);
    if (!found)
        return;
    const AppLocalizations &l = *found;
    title->setText(deadlineSheetTitle(l, subject));
    source->setText(deadlineSourceLabel(l, subject.source()));
    // Only the panel's pointer is kept, so its text label is looked up among the children.
    if (webHint) {
        if (auto *hint = webHint->findChild<QLabel *>())
            hint->setText(l.deadlinesWebHint());
    }
    setDeadlineField(dateRow, dateTitle, dateSubtitle, deadlineSheetDateTitle(l, subject),
                     deadlineSheetDateSubtitle(l, subject, date), !saving);
    setLiveText(dateErrorLabel, dateError);
    noteLabel->setText(l.deadlineNote());
    note->setEnabled(!saving);
    note->setAccessibleName(l.deadlineNote());
    setLiveText(noteErrorLabel, noteError);
    if (remindSwitch) {
        remindSwitch->setText(l.deadlineRemind());
        remindSwitch->setEnabled(!saving);
        remindSubtitle->setText(remind ? l.deadlineRemindWhen() : l.deadlineRemindOff());
    }
    if (notADeadline) {
        notADeadline->setText(l.deadlineNotADeadline());
        notADeadline->setEnabled(!saving);
    }
    closeButton->setText(l.close());
    closeButton->setEnabled(!saving);
    setButtonBusy(saveButton, saveRing, l.deadlineSave(), saving, l.loading());
    saveButton->setEnabled(!saving);
    setLiveText(saveErrorLabel, saveError);
}

bool DeadlineSheet::eventFilter(QObject *watched, QEvent *event)
{
    // While saving nothing closes the sheet: not Escape, not a click on the scrim.
    if (saving && watched == host) {
        if (event->type() == QEvent::MouseButtonPress)
            return true;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            return true;
    }
    // Events that are not held back, such as paint or resize, must still reach the host during a
    // save.
    return QWidget::eventFilter(watched, event);
}

// Finishes without a result, which showDeadlineSheet() reports as closed. During a save the call
// does nothing.
void DeadlineSheet::close()
{
    if (!saving)
        host->finish();
}

// Lets the person pick a day and stores it. picking keeps a second tap from opening another picker
// while the first one is awaited, and an env without pickDate makes the row do nothing.
QCoro::Task<void> DeadlineSheet::chooseDate()
{
    if (saving || picking || !env.pickDate)
        co_return;
    picking = true;
    // The picker starts at the chosen day, or at today's date by env's clock if there is none yet.
    auto pending1 = forOwner(this, pickDeadlineDay(env, this, date.value_or(env.now().date())));
    const std::optional<QDate> picked = co_await std::move(pending1);
    picking = false;
    // An empty answer leaves both the date and its error as they were.
    if (picked) {
        date = *picked;
        dateError.reset();
        render();
    }
}

// Shared by the save button and the Return key in the note. It doesn't wait for the save, and
// save() itself turns away a second start.
void DeadlineSheet::startSave()
{
    kit::launch(this, save());
}

// Checks the form, closes it at once if nothing changed, and otherwise locks it while the deadline
// is created or updated. Success finishes the host with the confirmation text; failure unlocks the
// form and shows an error with the entries kept.
QCoro::Task<void> DeadlineSheet::save()
{
    if (saving)
        co_return;
    const DeadlineSheetCheck check = checkDeadlineSheet(AppLocalizations::of(this), date, note->text());
    // Old errors are replaced and rendered before the early return, so a corrected field loses its
    // message even when the other one still fails.
    saveError.reset();
    dateError = check.dateError;
    noteError = check.noteError;
    render();
    if (!check.ok())
        co_return;
    // The dereference relies on check.ok() being true only with a date set. The local copies keep
    // the values being saved fixed across the co_await below.
    const QDate day = *date;
    const bool remindNow = remind;
    const DeadlineEnv shared = env;
    const std::optional<Deadline> existing = subject.existing;
    // An existing deadline with the same day, note and reminder needs no update. The sheet ends
    // without a result, so the caller sees closed rather than saved and no confirmation appears.
    if (existing && deadlineSheetChanges(*existing, day, check.note, remindNow).isEmpty()) {
        host->finish();
        co_return;
    }
    // Must be set before the first co_await: from here on another click or Return leaves save() at
    // its first test, and eventFilter() holds the sheet open.
    saving = true;
    render();

    RememberOutcome outcome = RememberOutcome::none;
    bool failed = false;
    std::optional<QString> code;
    try {
        if (!existing) {
            auto pending2 = forOwner(
                this, shared.remember->rememberDraft(enteredDraft(subject.draft, check.note, day), remindNow));
            outcome = co_await std::move(pending2);
        } else {
            const DeadlineSheetChanges changes = deadlineSheetChanges(*existing, day, check.note, remindNow);
            auto pending3 = forOwner(
                this, shared.controller->update(existing->id, changes.dueDate, changes.label, changes.remind));
            co_await std::move(pending3);
            // The update itself gives no reminder outcome, so it is read from the controller's
            // last reconcile. With no reconcile result it is none where reminders are supported
            // and web where they are not.
            const std::optional<ReconcileResult> reconciled = shared.controller->lastReconcile();
            outcome = reconciled                  ? reconciled->outcomeFor(existing->id)
                      : shared.remindersSupported ? RememberOutcome::none
                                                  : RememberOutcome::web;
        }
    } catch (const OwnerGone &) {
        // This handler has to stand before catch (...). The sheet no longer exists in this case,
        // and the code after the try block uses its members.
        throw;
    } catch (const ApiFailure &failure) {
        failed = true;
        // A failure from the backend is only shown to the person, through its code. Other
        // exceptions also go to the reporter and leave code empty.
        code = failure.code();
    } catch (...) {
        failed = true;
        shared.report(std::current_exception());
    }
    if (failed) {
        saving = false;
        saveError = deadlineSaveErrorText(AppLocalizations::of(this), subject.kind(), code);
        render();
        co_return;
    }
    // The result has to be a QString, since showDeadlineSheet() recognises a save by that type.
    // saving stays true, so the form remains locked until it is gone.
    host->finish(
        QVariant::fromValue(rememberedMessage(AppLocalizations::of(this), outcome, day, shared.now())));
}

// --- opening ---

QCoro::Task<DeadlineSheetEnd> showDeadlineSheet(QWidget *context, DeadlineSheetActionsBuilder actions,
                                                std::optional<DeadlineDraft> draft, DeadlineEnv env,
                                                std::optional<Deadline> existing, bool offerNotADeadline)
{
    // A QPointer, because the message host may be destroyed while the sheet is open.
    QPointer<MessageHost> messages = MessageHost::of(context);
    DeadlineSheetSubject subject{existing, draft.value_or(DeadlineDraft{})};
    // Captures by value, so the builder doesn't depend on the locals of this coroutine.
    OvraSheet::Builder builder = [env, subject, actions, offerNotADeadline,
                                  messages](OvraSheet &sheet) -> QWidget * {
        auto *content = new DeadlineSheet(sheet, env, subject, actions, offerNotADeadline);
        // Leaves the opener's message host on the sheet, where DeadlineSheetActions::remove()
        // looks when it finds no other.
        content->setProperty("contextHost", QVariant::fromValue<QObject *>(messages.data()));
        return content;
    };
    auto pending5 = showOvraSheetResult(context, builder);
    const QVariant result = co_await std::move(pending5);
    // The result's type decides. The not-a-deadline button gives a DeadlineSheetEnd, which is
    // returned unchanged; a save gives a QString, which is shown and becomes saved; closing gives
    // neither and becomes closed.
    if (result.metaType() == QMetaType::fromType<DeadlineSheetEnd>())
        co_return result.value<DeadlineSheetEnd>();
    if (result.metaType() != QMetaType::fromType<QString>())
        co_return DeadlineSheetEnd::closed;
    if (messages)
        messages->show(result.toString());
    co_return DeadlineSheetEnd::saved;
}

QCoro::Task<DeadlineSheetEnd> showDeadlineSheetWithActions(QWidget *context, DeadlineDraft draft,
                                                           DeadlineEnv env, std::optional<Deadline> existing,
                                                           bool offerNotADeadline)
{
    // build() calls this only for a saved deadline, so passing the builder for a new draft adds
    // nothing.
    DeadlineSheetActionsBuilder actions = [env](DeadlineSheet &sheet, const Deadline &deadline) -> QWidget * {
        return new DeadlineSheetActions(sheet, deadline, env);
    };
    auto pending6 = showDeadlineSheet(context, actions, draft, env, existing, offerNotADeadline);
    const DeadlineSheetEnd end = co_await std::move(pending6);
    co_return end;
}

void startDeadlineSheetWithActions(QWidget *context, DeadlineDraft draft, DeadlineEnv env,
                                   std::optional<Deadline> existing)
{
    kit::launch(context, runSheet(context, std::move(draft), std::move(env), std::move(existing)));
}

std::optional<DeadlineDeleteHint> &deadlineDeleteHint()
{
    // One slot for the whole program, so a newer deletion overwrites the hint of an older one.
    // Callers assign or reset it through the returned reference.
    static std::optional<DeadlineDeleteHint> hint;
    return hint;
}

void closeDeadlineDeleteHint(MessageHost *host)
{
    const std::optional<DeadlineDeleteHint> &hint = deadlineDeleteHint();
    if (!host || !hint)
        return;
    // The serial is copied because the slot may hold another deletion by the time the timer fires.
    // If 4 was noted and a new deletion has stored 5, the test below fails and the newer message
    // stays.
    const quint64 serial = hint->serial;
    QPointer<MessageHost> guarded(host);
    QTimer::singleShot(0, host, [guarded, serial] {
        std::optional<DeadlineDeleteHint> &current = deadlineDeleteHint();
        if (!guarded || !current || current->serial != serial || current->host != guarded)
            return;
        // The slot is emptied before dismissing, so code that runs during dismiss() finds no hint.
        current.reset();
        if (guarded->isShowing())
            guarded->dismiss();
    });
}
