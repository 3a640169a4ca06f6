/*
 * Gathers what is known about one document's deadlines, paints it and runs the actions on it. Data
 * comes by two paths: reload() puts suggestions and the old reminder into members, while refresh()
 * reads the saved deadlines straight from the controller and paints both. A change in the
 * controller runs the two again. The slow actions are coroutines that set a member such as
 * remembering, repaint, wait through forOwner, clear the member and repaint. Rows are kept between
 * paints by deadline id, whereas suggestion cards are made afresh, so what a card shows must come
 * from members.
 */
#include "ui/deadlines/document_deadlines_section.h"

#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "services/backend/api_failure.h"
#include "services/deadlines/deadline_controller.h"
#include "services/deadlines/deadline_remember.h"
#include "services/deadlines/dismissed_suggestions.h"
#include "ui/domain/deadline_icons.h"
#include "ui/deadlines/deadline_labels.h"
#include "ui/deadlines/deadline_sheet.h"
#include "ui/deadlines/deadline_suggestion_card.h"
#include "ui/deadlines/deadline_widgets.h"
#include "platform/async/for_owner.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/launch.h"
#include "ui/kit/live_region.h"
#include "ui/kit/message_host.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

// The parameter env is moved into the base class, so the body and the store initialiser read
// this->env; the bare name would be the emptied parameter.
DocumentDeadlinesSection::DocumentDeadlinesSection(OvraDocument document, DeadlineEnv env, QWidget *parent)
    : DeadlineListPage(std::move(env), parent), document(std::move(document)), store(this->env.controller)
{
    setObjectName(QStringLiteral("document-deadlines"));
    build();
    if (this->env.controller)
        connect(this->env.controller, &DeadlineController::changed, this,
                &DocumentDeadlinesSection::storeChanged);
    // Runs from the event loop, after the constructor has returned. With the section as context,
    // the call is dropped if the section is destroyed first.
    QTimer::singleShot(0, this, [this] { showDeleteError(); });
    reload();
}

DocumentDeadlinesSection::~DocumentDeadlinesSection()
{
    // Passes the guarded pointer, which reads null once the controller has been destroyed.
    leaveStore(store);
}

void DocumentDeadlinesSection::setDocument(const OvraDocument &next)
{
    // Compared before the assignment overwrites the old document. Other changes, such as a new
    // value of shared, need no new search for suggestions, but refresh() must still run because it
    // hides or shows the body.
    const bool differs = next.id != document.id || next.text != document.text;
    document = next;
    if (differs)
        reload();
    else
        refresh();
}

void DocumentDeadlinesSection::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    body = new QWidget(this);
    outer->addWidget(body);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(OvraSpace::m);
    loading = new ProgressRing(QString(), 40, body);
    identified(QStringLiteral("document-deadlines-loading"), loading);
    column->addWidget(loading, 0, Qt::AlignHCenter);

    content = new QWidget(body);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(OvraSpace::m);
    heading = kit::heading(QString(), OvraType::titleLarge(), OvraColors::ink, content);
    identified(QStringLiteral("document-deadlines-title"), heading);
    contentLayout->addWidget(heading);
    block = new QWidget(content);
    identified(QStringLiteral("document-deadlines-content"), block);
    blockLayout = new QVBoxLayout(block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->setSpacing(OvraSpace::s);
    // The error label, retry button and empty text get a parent here but no place in blockLayout.
    // refresh() adds them on each full pass, so that they fall in the right order among rows and
    // cards.
    errorLabel = liveErrorLabel(block);
    identified(QStringLiteral("document-deadlines-error"), errorLabel);
    retry = kit::textButton(QString(), block);
    identified(QStringLiteral("document-deadlines-retry"), retry);
    connect(retry, &QPushButton::clicked, this, [this] { reloadDeadlines(env.controller, env, false); });
    emptyText = kit::label(QString(), OvraType::bodyMedium(), OvraColors::muted, block);
    identified(QStringLiteral("document-deadlines-empty"), emptyText);
    contentLayout->addWidget(block);

    legacyBox = new QWidget(content);
    auto *legacyLayout = new QVBoxLayout(legacyBox);
    legacyLayout->setContentsMargins(0, 0, 0, 0);
    legacyText = kit::label(QString(), OvraType::bodyMedium(), OvraColors::ink, legacyBox);
    identified(QStringLiteral("legacy-reminder"), legacyText);
    legacyButton = kit::textButton(QString(), legacyBox);
    identified(QStringLiteral("legacy-reminder-save"), legacyButton);
    connect(legacyButton, &QPushButton::clicked, this, [this] { kit::launch(this, legacySave()); });
    legacyLayout->addWidget(legacyText);
    legacyLayout->addWidget(legacyButton, 0, Qt::AlignLeading);
    contentLayout->addWidget(legacyBox);

    addButton = kit::textButton(QString(), content);
    identified(QStringLiteral("add-deadline"), addButton);
    addButton->setIcon(deadlineIcon(DeadlineIcon::plus, OvraColors::brand, 20));
    connect(addButton, &QPushButton::clicked, this, [this] {
        openSheet(manualDraft(AppLocalizations::of(this), document.id), std::nullopt, std::nullopt);
    });
    contentLayout->addWidget(addButton, 0, Qt::AlignLeading);
    column->addWidget(content);
}

// Repaints everything from the members and the controller, and can be called at any time after
// build(). It leaves early without localizations or a controller, for a shared document and while
// loading; the rows, cards and contentKey then stay as the last full pass left them.
void DocumentDeadlinesSection::refresh()
{
    const AppLocalizations *found = AppLocalizations::maybeOf(this);
    if (!found || !env.controller)
        return;
    const AppLocalizations &l = *found;
    const DeadlineController &store = *env.controller;
    body->setVisible(!document.shared);
    if (document.shared)
        return;
    // The ring stands in for the content until the first reload() has finished, and later when the
    // store is loading and holds no deadlines at all. A store that loads again with deadlines in
    // hand keeps the list on screen.
    const bool isLoading = !loaded || (store.loading() && store.allDeadlines().isEmpty());
    loading->setLabel(l.loading());
    loading->setVisible(isLoading);
    content->setVisible(!isLoading);
    if (isLoading)
        return;

    heading->setText(l.deadlinesTab());
    const QList<Deadline> shown = documentSectionDeadlines(store.deadlinesFor(document.id));
    // An error is held back while the store loads, so a retry clears the old message at once.
    // offline follows from the same code and is therefore false during loading too.
    const std::optional<QString> code = store.loading() ? std::nullopt : store.errorCode();
    const bool offline = code == u"connection_error";
    const QDateTime now = env.now();

    // A new set of deadlines or suggestions cross-fades with the old one, which is laid under it
    // as a picture taken before the rows change.
    const QString key = documentSectionContentKey(shown, suggestions);
    // contentKey is null until the first full pass, so the first content appears without a fade. A
    // hidden or empty block is left out because there would be no picture to fade from.
    const bool crossFade = key != contentKey && !contentKey.isNull() && !deadlineReducedMotion()
                           && block->isVisible() && !block->size().isEmpty();
    QLabel *old = nullptr;
    if (crossFade) {
        old = new QLabel(content);
        old->setObjectName(QStringLiteral("document-deadlines-old"));
        old->setAttribute(Qt::WA_TransparentForMouseEvents);
        old->setPixmap(block->grab());
        old->setGeometry(block->geometry());
        old->show();
        old->stackUnder(block);
    }

    // Deletes just the layout items. The widgets stay children of block and are added again below
    // in their new order.
    while (QLayoutItem *item = blockLayout->takeAt(0))
        delete item;
    QSet<QString> kept;
    for (const Deadline &d : shown) {
        // Indexing inserts a null pointer for an unknown id, and the reference lets the new row be
        // stored in place. A known id keeps its widget, and with it the keyboard focus.
        DeadlineRow *&row = rows[d.id];
        const bool busy = toggling.contains(d.id);
        if (row) {
            row->update(d, now, busy, offline);
        } else {
            row = new DeadlineRow(d, now, false, busy, offline, block);
            connect(row, &DeadlineRow::ticked, this, [this](const Deadline &x, bool done) {
                kit::launch(this, toggle(x, done), env.reportError);
            });
            connect(row, &DeadlineRow::tapped, this, [this](const Deadline &x) {
                openSheet(DeadlineDraft{x.documentId, x.kind, x.label, x.source, x.dueDate, x.page, x.quote},
                          x, std::nullopt);
            });
        }
        kept.insert(d.id);
        blockLayout->addWidget(row);
    }
    for (auto it = rows.begin(); it != rows.end();) {
        // Rows of deadlines no longer shown are hidden now, since deleteLater() waits for the
        // event loop. That wait also keeps a row alive whose own signal may have led to this pass.
        // erase() returns the next iterator, so the loop advances by hand only in the other
        // branch.
        if (!kept.contains(it.key())) {
            it.value()->hide();
            it.value()->deleteLater();
            it = rows.erase(it);
        } else {
            ++it;
        }
    }
    setLiveText(errorLabel, code ? std::optional<QString>(errorMessage(l, *code)) : std::nullopt);
    retry->setText(l.retry());
    retry->setVisible(code.has_value());
    blockLayout->addWidget(errorLabel);
    blockLayout->addWidget(retry, 0, Qt::AlignLeading);

    // Later: the card may be the one whose button is being pressed.
    for (QWidget *card : std::as_const(cards)) {
        card->hide();
        card->deleteLater();
    }
    cards.clear();
    // Busy state and error are matched to a new card by number: with remembering at 2, the card of
    // suggestion 2 is drawn busy and the others are not. An empty remembering equals no number.
    for (const DeadlineSuggestion &s : std::as_const(suggestions)) {
        std::optional<QString> error;
        if (suggestionError && suggestionError->first == s.number)
            error = suggestionError->second;
        const std::optional<QString> reminder = reminderHintFor(l, env, s.date);
        auto *card = new DeadlineSuggestionCard(s, now, reminder, remembering == s.number, error, block);
        // The suggestion is captured by value because reload() may replace the list while the card
        // is still there.
        connect(card, &DeadlineSuggestionCard::rememberRequested, this,
                [this, s] { kit::launch(this, remember(s), env.reportError); });
        connect(card, &DeadlineSuggestionCard::changeRequested, this, [this, s] {
            openSheet(suggestionDraft(AppLocalizations::of(this), document.id, s), std::nullopt, s);
        });
        cards.append(card);
        blockLayout->addWidget(card);
    }
    // With an error the list may be empty just because loading failed, so the text saying nothing
    // was found is held back.
    const bool nothing = shown.isEmpty() && suggestions.isEmpty() && !code;
    emptyText->setText(l.noSuggestionFound());
    emptyText->setVisible(nothing);
    blockLayout->addWidget(emptyText);

    if (crossFade) {
        // The block owns its effect and deletes the former one when a new one is set. The
        // animation is a child of the effect, so a second change within the 180 ms ends the first
        // fade with it.
        auto *effect = new QGraphicsOpacityEffect(block);
        block->setGraphicsEffect(effect);
        auto *fade = new QPropertyAnimation(effect, "opacity", effect);
        fade->setDuration(180);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        connect(fade, &QPropertyAnimation::finished, block,
                [target = block] { target->setGraphicsEffect(nullptr); });
        fade->start();
        auto *oldEffect = new QGraphicsOpacityEffect(old);
        old->setGraphicsEffect(oldEffect);
        auto *fadeOut = new QPropertyAnimation(oldEffect, "opacity", old);
        fadeOut->setDuration(180);
        fadeOut->setEasingCurve(QEasingCurve::InCubic);
        fadeOut->setStartValue(1.0);
        fadeOut->setEndValue(0.0);
        connect(fadeOut, &QPropertyAnimation::finished, old, &QObject::deleteLater);
        fadeOut->start();
    }
    contentKey = key;

    legacyBox->setVisible(legacy.has_value());
    // The day is read in UTC so that the local time zone cannot shift it. A value of 10 March
    // 00:00 UTC would be 9 March in local time west of Greenwich, but gives 10 March here.
    if (legacy)
        legacyText->setText(
            l.legacyReminder(formatDay(l.localeName(), legacy->day.toUTC().date(), DateSkeleton::yMMMMd)));
    legacyButton->setText(l.legacyReminderSave());
    legacyButton->setEnabled(!legacySaving);
    addButton->setText(l.addDeadline());
}

// Looks up suggestions and the old reminder again, then repaints. Without the service concerned,
// the suggestions become empty or the reminder none. Results go into locals first and are dropped
// if another reload() began during the lookups, so an older answer cannot overwrite a newer one.
void DocumentDeadlinesSection::reload()
{
    const int kept = generation.begin();
    QList<DeadlineSuggestion> found;
    std::optional<DocumentReminder> reminder;
    if (env.remember)
        found = env.remember->suggestionsFor(document, env.now());
    if (env.dismissed)
        reminder = env.dismissed->legacyFor(document.id);
    if (!generation.isCurrent(kept))
        return;
    suggestions = found;
    legacy = reminder;
    loaded = true;
    refresh();
}

// The first refresh() shows the controller's new state at once. reload() follows because a change
// in the saved deadlines can also change which suggestions remain, and it repaints again with the
// result.
void DocumentDeadlinesSection::storeChanged()
{
    refresh();
    showDeleteError();
    reload();
}

// Takes over the action: it goes to the host with the text, or is deleted here when neither the
// widget tree nor env.messenger gives a host.
void DocumentDeadlinesSection::hint(const QString &text, QAction *action)
{
    MessageHost *host = MessageHost::of(this);
    if (!host && env.messenger)
        host = env.messenger();
    if (!host) {
        delete action;
        return;
    }
    host->dismiss();
    host->show(text, action);
    // Clears the name that announcedHint() may have put on the bar for an earlier message, which
    // would otherwise be read in place of this text.
    host->bar()->setAccessibleName(QString());
}

void DocumentDeadlinesSection::announcedHint(const QString &text)
{
    // Must come before the name is set below, because hint() blanks the accessible name of the
    // bar.
    hint(text);
    // Read out once, as an alert of the bar that shows it (or of the section without one).
    MessageHost *host = MessageHost::of(this);
    if (!host && env.messenger)
        host = env.messenger();
    QWidget *speaker = host && host->isShowing() ? host->bar() : static_cast<QWidget *>(this);
    speaker->setAccessibleName(text);
    kit::announce(speaker);
    emit announced(text);
}

void DocumentDeadlinesSection::openSheet(const DeadlineDraft &draft, const std::optional<Deadline> &existing,
                                         const std::optional<DeadlineSuggestion> &suggestion)
{
    // runSheet() takes its arguments by value, so they live in the coroutine's frame. The
    // references passed here may end with the click handler.
    kit::launch(this, runSheet(draft, existing, suggestion));
}

// A suggestion's sheet offers to hide it as no deadline.
QCoro::Task<void> DocumentDeadlinesSection::runSheet(DeadlineDraft draft, std::optional<Deadline> existing,
                                                     std::optional<DeadlineSuggestion> suggestion)
{
    // The ids present before the sheet opens let placeFocusAfter() recognise a row that was added
    // meanwhile. The opener is a guarded pointer since a repaint can delete the card it sits in,
    // and the opened id is copied before existing is moved away.
    const QList<QString> ids = rows.keys();
    const QSet<QString> before(ids.begin(), ids.end());
    const QPointer<QWidget> opener = QApplication::focusWidget();
    const std::optional<QString> opened = existing ? std::optional<QString>(existing->id) : std::nullopt;
    const DeadlineEnv shared = env;
    DeadlineSheetEnd end = DeadlineSheetEnd::closed;
    try {
        auto showing = showDeadlineSheetWithActions(this, std::move(draft), shared, std::move(existing),
                                                    suggestion.has_value());
        auto owned = forOwner(this, std::move(showing));
        end = co_await std::move(owned);
    } catch (const OwnerGone &) {
        // Passed on instead of reported, and it leaves before the code below that uses the
        // section.
        throw;
    } catch (...) {
        shared.report(std::current_exception());
        co_return;
    }
    if (suggestion && end == DeadlineSheetEnd::notADeadline)
        dismiss(*suggestion);
    // After the sheet has given the focus back to the control that opened it, when it could.
    QPointer<DocumentDeadlinesSection> self(this);
    QTimer::singleShot(0, this, [self, before, opener, opened] {
        if (self)
            self->placeFocusAfter(before, opener, opened);
    });
}

void DocumentDeadlinesSection::placeFocusAfter(const QSet<QString> &rowsBefore, const QPointer<QWidget> &opener,
                                               const std::optional<QString> &openedRow)
{
    if (!isVisible())
        return;
    QWidget *focus = QApplication::focusWidget();
    // Another window (a dialog) or a sheet over this one keeps what it has.
    if (focus && focus->window() != window())
        return;
    // A null opener counts as lost, which is how remember() asks for the focus to be moved. So
    // does a focus that no longer rests on the opener, even if another control of this window has
    // it.
    const bool lost = !opener || !opener->isVisible() || focus != opener;
    DeadlineRow *target = nullptr;
    for (auto it = rows.cbegin(); it != rows.cend() && !target; ++it)
        if (!rowsBefore.contains(it.key()))
            target = it.value();
    // Without a new row, a focus still on its opener is left alone. Otherwise the order of choice
    // is the new row, the opened row, then the add button.
    if (!target && !lost)
        return;
    if (!target && openedRow)
        target = rows.value(*openedRow);
    // A row made in this pass is shown by its layout only later; the focus cannot wait.
    if (target && target->isHidden() && target->parentWidget()->isVisibleTo(this))
        target->show();
    QWidget *next = target && target->isVisibleTo(this) ? kit::initialFocusIn(target) : nullptr;
    if (!next && addButton->isVisibleTo(this) && addButton->isEnabled())
        next = addButton;
    if (next)
        next->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<void> DocumentDeadlinesSection::toggle(Deadline deadline, bool done)
{
    // The undo button can be pressed after the section has gone, so it holds its own guarded
    // pointer and the id, and is launched without an owner.
    QPointer<DeadlineController> store(env.controller);
    auto pending3 = changeDoneShown(deadline, done);
    if (!co_await std::move(pending3))
        co_return;
    const AppLocalizations &l = AppLocalizations::of(this);
    // Only ticking offers an undo. Unticking shows no message, and neither does a change that
    // changeDoneShown() answers with false.
    if (done)
        hint(l.deadlineMarkedDone(), kit::messageAction(l.deadlineUndo(), [store, id = deadline.id] {
                                                           kit::launch(nullptr, reopenQuietly(store, id));
                                                       }));
}

// Saves a suggestion straight from its card, one at a time: while remembering is set, further
// requests are ignored. On success the message is announced, and the focus moves if it was in a
// card. On failure the error is kept with the suggestion's number for refresh() to show.
QCoro::Task<void> DocumentDeadlinesSection::remember(DeadlineSuggestion s)
{
    if (remembering || !env.remember)
        co_return;
    // A suggestion without a date cannot be saved directly, so the sheet opens to have one chosen.
    // This check is also what makes reading *s.date after the wait valid.
    if (!s.date) {
        openSheet(suggestionDraft(AppLocalizations::of(this), document.id, s), std::nullopt, s);
        co_return;
    }
    const QList<QString> ids = rows.keys();
    const QSet<QString> before(ids.begin(), ids.end());
    QWidget *focus = QApplication::focusWidget();
    // Must be worked out before refresh(), which hides and replaces the cards and so takes the
    // focus from the button pressed.
    const bool fromCard = std::any_of(cards.cbegin(), cards.cend(),
                                      [focus](const QWidget *card) { return focus && card->isAncestorOf(focus); });
    remembering = s.number;
    suggestionError.reset();
    refresh();
    // The work uses copies and not the section's members, as setDocument() may switch the document
    // during the wait.
    const DeadlineEnv shared = env;
    DeadlineRemember *remember = shared.remember;
    const OvraDocument doc = document;
    auto attempting = attemptDeadlineWork<RememberOutcome>(shared, [remember, doc, s] {
        return remember->remember(doc, s);
    });
    auto pending4 = forOwner(this, std::move(attempting));
    const DeadlineAttempt<RememberOutcome> attempt = co_await std::move(pending4);
    remembering.reset();
    const AppLocalizations &l = AppLocalizations::of(this);
    if (attempt.failed) {
        suggestionError = std::pair(s.number, errorMessage(l, attempt.code.value_or(QString())));
        refresh();
        // The store evidently holds less than the backend in this case, so the deadlines are
        // loaded again to bring in the existing one.
        if (attempt.code == u"deadline_exists")
            reloadDeadlines(shared.controller, shared, false);
        co_return;
    }
    refresh();
    announcedHint(rememberedMessage(l, attempt.result, *s.date, shared.now()));
    // The card whose button had the focus has gone; its deadline's row takes it.
    if (fromCard)
        placeFocusAfter(before, nullptr, std::nullopt);
}

// Hides a suggestion by its quote within this document. If that cannot be stored, the card stays
// and shows an error; otherwise reload() builds the list anew and a message offers the undo.
void DocumentDeadlinesSection::dismiss(const DeadlineSuggestion &s)
{
    if (!env.dismissed)
        return;
    const bool stored = env.dismissed->dismiss(document.id, s.quote);
    const AppLocalizations &l = AppLocalizations::of(this);
    if (!stored) {
        suggestionError = std::pair(s.number, l.genericError());
        refresh();
        return;
    }
    reload();
    QPointer<DocumentDeadlinesSection> self(this);
    DismissedSuggestions *dismissed = env.dismissed;
    // Id and quote are copied so that the undo reaches the right document even if the section has
    // since been given another one.
    const QString id = document.id;
    const QString quote = s.quote;
    // The undo outlives the section: the hidden suggestion comes back also after it went.
    hint(l.suggestionDismissed(), kit::messageAction(l.deadlineUndo(), [self, dismissed, id, quote] {
                                                        dismissed->undo(id, quote);
                                                        if (self)
                                                            self->reload();
                                                    }));
}

// Turns the old reminder into a saved deadline. legacySaving blocks a second start and disables
// the button through refresh(). After a failure legacy is left as it is, so the button works again
// for another try.
QCoro::Task<void> DocumentDeadlinesSection::legacySave()
{
    if (legacySaving || !env.remember)
        co_return;
    legacySaving = true;
    refresh();
    const DeadlineEnv shared = env;
    DeadlineRemember *remember = shared.remember;
    const OvraDocument doc = document;
    // Saving removes the old reminder, and the reload that follows forgets it before the wait
    // ends: its day is kept for the confirmation.
    const std::optional<QDate> legacyDay = legacy ? std::optional<QDate>(legacy->day.toUTC().date())
                                                  : std::nullopt;
    auto attempting = attemptDeadlineWork<std::optional<RememberOutcome>>(shared, [remember, doc] {
        return remember->legacySave(doc);
    });
    auto pending5 = forOwner(this, std::move(attempting));
    const DeadlineAttempt<std::optional<RememberOutcome>> attempt = co_await std::move(pending5);
    legacySaving = false;
    const AppLocalizations &l = AppLocalizations::of(this);
    if (attempt.failed) {
        refresh();
        hint(errorMessage(l, attempt.code.value_or(QString())));
        co_return;
    }
    // The work can succeed without an outcome, as its result is itself optional. Then nothing is
    // announced, but reload() still runs.
    if (attempt.result && legacyDay)
        announcedHint(rememberedMessage(l, *attempt.result, *legacyDay, shared.now()));
    reload();
}
