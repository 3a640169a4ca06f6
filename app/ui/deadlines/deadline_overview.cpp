/*
 * Builds the page's widgets once, without texts, and from then on fills, shows and reorders them
 * in refresh(), which works from a view state computed from the store. The store's changed signal
 * leads to refresh(), which lays the sections out anew, gets rows by key from rowFor() and drops
 * those the new state no longer holds. A tick or reopen runs through startToggle() and toggle() to
 * the base class, and the row moves when a refresh finds the deadline in another section. As that
 * makes a new row, focusFollows carries the keyboard focus from the tick to that later refresh.
 */
#include "ui/deadlines/deadline_overview.h"

#include "l10n/app_localizations.h"
#include "l10n/number_format.h"
#include "services/backend/api_failure.h"
#include "services/deadlines/deadline_controller.h"
#include "services/preferences.h"
#include "ui/kit/live_region.h"
#include "ui/kit/scaled_down_label.h"
#include "ui/kit/keyboard.h"
#include "ui/domain/deadline_icons.h"
#include "ui/deadlines/deadline_reveal.h"
#include "ui/deadlines/deadline_sheet.h"
#include "ui/deadlines/deadline_widgets.h"
#include "ui/kit/chevron.h"
#include "ui/kit/launch.h"
#include "ui/kit/message_host.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QPointer>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The cap includes the column's side margins, because resizeEvent() sets them on the layout inside
// it.
constexpr int maxColumnWidth = 940;

QString sectionText(const AppLocalizations &l, DeadlineSection section)
{
    switch (section) {
    case DeadlineSection::overdue:
        return l.deadlinesOverdue();
    case DeadlineSection::next7Days:
        return l.deadlinesNext7();
    case DeadlineSection::later:
        return l.deadlinesLater();
    case DeadlineSection::done:
        return l.deadlinesDone();
    }
    // Reached only by a value outside the cases above; without a default case a compiler can point
    // out a section added later.
    return {};
}

} // namespace

// Both readHintSeen() and markHintSeen() go by this key: under another name a stored mark is no
// longer found and the hint can show again.
QString DeadlineOverview::hintSeenKey()
{
    return QStringLiteral("deadlines_done_hint_seen");
}

// The order matters: refresh() writes to widgets that build() creates, and it puts doneHintSeen,
// which readHintSeen() sets, into the view state.
DeadlineOverview::DeadlineOverview(DeadlineEnv env, QWidget *parent)
    : DeadlineListPage(std::move(env), parent)
{
    setObjectName(QStringLiteral("deadline-overview-page"));
    build();
    readHintSeen();
    // Needs this-> because the parameter of the same name hides the member and was moved from for
    // the base class.
    if (this->env.controller)
        connect(this->env.controller, &DeadlineController::changed, this, [this] {
            refresh();
            showDeleteError();
        });
    // Put off to the event loop, so the caller can first place the page under a message host,
    // without which hint() drops the text. With the page as context, the call lapses if the page
    // is destroyed before.
    QTimer::singleShot(0, this, [this] { showDeleteError(); });
    refresh();
}

// Done here and not in the base destructor, where a virtual call would no longer reach this
// class's hint() or refresh().
DeadlineOverview::~DeadlineOverview()
{
    leaveStore(env.controller);
}

void DeadlineOverview::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("deadline-overview"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The canvas follows the viewport's width, which lets the texts wrap; with the horizontal bar
    // off, a wider canvas would be cut off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto *canvas = new QWidget;
    auto *centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(0, 0, 0, 0);
    column = new QWidget(canvas);
    column->setMaximumWidth(maxColumnWidth);
    // The column takes the width up to its maximum; the rest is shared out on both sides (a
    // centring alignment would shrink it to its hint).
    centre->addStretch(1);
    // Stretch 1000 against 1 and 1 gives the column nearly the whole width until its cap: of 800
    // pixels it gets about 798, of 1600 it takes 940 and leaves 330 on either side. AlignTop has
    // no horizontal part, so it does not narrow the column.
    centre->addWidget(column, 1000, Qt::AlignTop);
    centre->addStretch(1);
    scroll->setWidget(canvas);

    columnLayout = new QVBoxLayout(column);
    columnLayout->setSpacing(OvraSpace::m);
    title = scaledDownHeading(OvraType::headlineLarge(), OvraColors::ink, column);
    identified(QStringLiteral("deadlines-title"), title);
    columnLayout->addWidget(title);
    // webHint stays null where reminders are supported, so refresh() tests it before use.
    if (!env.remindersSupported) {
        webHint = deadlineNotePanel(QString(), column);
        identified(QStringLiteral("deadlines-web-hint"), webHint);
        columnLayout->addWidget(webHint);
    }
    errorLabel = liveErrorLabel(column);
    identified(QStringLiteral("deadlines-error"), errorLabel);
    columnLayout->addWidget(errorLabel);
    retry = kit::textButton(QString(), column);
    identified(QStringLiteral("deadlines-retry"), retry);
    connect(retry, &QPushButton::clicked, this, [this] { reloadDeadlines(env.controller, env, true); });
    columnLayout->addWidget(retry, 0, Qt::AlignLeading);
    loading = new ProgressRing(QString(), 40, column);
    identified(QStringLiteral("deadlines-loading"), loading);
    columnLayout->addWidget(loading, 0, Qt::AlignHCenter);

    list = new QWidget(column);
    listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    // The list's labels, headers and rows are children of list but get no place in listLayout
    // here: refresh() empties that layout and adds them in the order of its state.
    allDone = kit::label(QString(), OvraType::titleLarge(), OvraColors::ink, list);
    identified(QStringLiteral("deadlines-all-done"), allDone);
    doneHint = kit::label(QString(), OvraType::bodyMedium(), OvraColors::muted, list);
    identified(QStringLiteral("deadlines-done-hint"), doneHint);
    // refresh() looks these headers up by section and uses the result unchecked, so a section that
    // can turn up in openSections needs an entry here. The done section has a button of its own
    // instead.
    for (const DeadlineSection section :
         {DeadlineSection::overdue, DeadlineSection::next7Days, DeadlineSection::later}) {
        auto *header = new QWidget(list);
        identified(QStringLiteral("deadlines-section-") + deadlineSectionKey(section), header);
        auto *row = new QHBoxLayout(header);
        row->setContentsMargins(0, OvraSpace::l, 0, OvraSpace::xs);
        row->setSpacing(OvraSpace::s);
        const bool overdue = section == DeadlineSection::overdue;
        if (overdue) {
            auto *icon = new QLabel(header);
            icon->setPixmap(deadlinePixmap(DeadlineIcon::clock, OvraColors::amberInk, 20));
            icon->setFixedSize(20, 20);
            row->addWidget(icon);
        }
        QLabel *text = kit::heading(QString(), OvraType::titleMedium(),
                                    overdue ? OvraColors::amberInk : OvraColors::ink, header);
        // The overdue header holds two labels, the icon and the text; refresh() finds the text by
        // this name.
        text->setObjectName(QStringLiteral("section-title"));
        row->addWidget(text, 1);
        headers.insert(section, header);
    }
    doneHeader = kit::textButton(QString(), list);
    identified(QStringLiteral("deadlines-done"), doneHeader);
    OvraType::titleMedium().applyTo(doneHeader);
    doneHeader->setProperty("heading", true);
    connect(doneHeader, &QPushButton::clicked, this, [this] {
        // The flag changes first, as both the reveal and the chevron set in refresh() go by it.
        doneOpen = !doneOpen;
        doneBody->setOpen(doneOpen);
        refresh();
    });
    auto *doneContent = new QWidget(list);
    doneLayout = new QVBoxLayout(doneContent);
    doneLayout->setContentsMargins(0, 0, 0, 0);
    doneLayout->setSpacing(0);
    doneBody = new DeadlineReveal(doneContent, false, list);
    // A DeadlineReveal starts out open, so it is closed here at once to agree with doneOpen, which
    // starts false.
    doneBody->setOpen(false, false);
    columnLayout->addWidget(list);

    empty = new QWidget(column);
    auto *emptyLayout = new QVBoxLayout(empty);
    emptyLayout->setContentsMargins(0, OvraSpace::xl, 0, 0);
    emptyTitle = kit::label(QString(), OvraType::titleLarge(), OvraColors::ink, empty);
    identified(QStringLiteral("deadlines-empty-title"), emptyTitle);
    kit::makeLiveRegion(emptyTitle);
    emptyBody = kit::label(QString(), OvraType::bodyMedium(), OvraColors::muted, empty);
    emptyLayout->addWidget(emptyTitle);
    emptyLayout->addWidget(emptyBody);
    columnLayout->addWidget(empty);
    columnLayout->addStretch(1);
}

// Updates the row already kept for this section and deadline, or makes one with its signals
// connected once. The result refers into the rows hash, so use it before the next call, whose
// insert may move the entries.
DeadlineOverview::RowItem &DeadlineOverview::rowFor(DeadlineSection section, const Deadline &deadline,
                                                    bool offline)
{
    // The section is part of the key, so a deadline's old and new row can both exist until
    // refresh() drops the old one.
    const QString key = deadlineRowKey(section, deadline.id);
    const QDateTime now = env.now();
    const bool busy = toggling.contains(deadline.id);
    auto found = rows.find(key);
    if (found != rows.end()) {
        found->row->update(deadline, now, busy, offline);
        if (found->reopen)
            found->reopen->setEnabled(!offline && !busy);
        return *found;
    }
    // Done rows live inside the collapsible body and fold with it; the others sit directly in the
    // list.
    QWidget *container = section == DeadlineSection::done ? doneBody->child() : list;
    auto *holder = new QWidget(container);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    RowItem item;
    item.deadlineId = deadline.id;
    item.row = new DeadlineRow(deadline, now, true, busy, offline, holder);
    connect(item.row, &DeadlineRow::ticked, this,
            [this](const Deadline &d, bool done) { startToggle(d, done); });
    connect(item.row, &DeadlineRow::tapped, this, &DeadlineOverview::openDocumentRequested);
    layout->addWidget(item.row);
    if (section == DeadlineSection::done) {
        item.reopen = kit::textButton(AppLocalizations::of(this).deadlineReopen(), holder);
        identified(QStringLiteral("deadline-reopen-") + deadline.id, item.reopen);
        item.reopen->setEnabled(!offline && !busy);
        // The row outlives the copy it was made from, so the button keeps the id and looks up the
        // current deadline at the click. An id the store no longer holds does nothing.
        const QString id = deadline.id;
        connect(item.reopen, &QPushButton::clicked, this, [this, id] {
            for (const Deadline &d : env.controller->deadlines()) {
                if (d.id == id)
                    startToggle(d, false);
            }
        });
        auto *indent = new QHBoxLayout;
        // The indent is as wide as the row's checkbox slot, which puts the button below the texts.
        indent->setContentsMargins(OvraSpace::target, 0, 0, 0);
        indent->addWidget(item.reopen, 0, Qt::AlignLeading);
        layout->addLayout(indent);
    }
    item.reveal = new DeadlineReveal(holder, revealKeys.reveals(key), container);
    item.reveal->setObjectName(QStringLiteral("reveal-") + key);
    return *rows.insert(key, item);
}

// Without localizations or a controller the page stays as it is. Otherwise it can be called at any
// time after build(), since texts, visibility and order are set anew from the current state.
void DeadlineOverview::refresh()
{
    const AppLocalizations *found = AppLocalizations::maybeOf(this);
    if (!found || !env.controller)
        return;
    const AppLocalizations &l = *found;
    const DeadlineOverviewState state =
        deadlineOverviewState(DeadlineStoreView::of(*env.controller), env.now(), doneHintSeen);

    title->setText(l.deadlinesTab());
    if (webHint) {
        if (auto *text = webHint->findChild<QLabel *>())
            text->setText(l.deadlinesWebHint());
    }
    setLiveText(errorLabel,
                state.errorCode ? std::optional<QString>(errorMessage(l, *state.errorCode)) : std::nullopt);
    retry->setText(l.retry());
    retry->setVisible(state.errorCode.has_value());
    loading->setLabel(l.loading());
    loading->setVisible(state.body == DeadlineOverviewState::Body::loading);
    list->setVisible(state.body == DeadlineOverviewState::Body::list);
    empty->setVisible(state.body == DeadlineOverviewState::Body::empty);
    emptyTitle->setText(l.deadlinesEmptyTitle());
    emptyBody->setText(l.deadlinesEmptyBody());

    // Lay the list out anew in the order of this frame, keeping the rows it already has.
    while (QLayoutItem *item = listLayout->takeAt(0))
        delete item;
    // Deleting a layout item frees the place, not the widget in it, so the rows stay alive and can
    // be added again.
    while (QLayoutItem *item = doneLayout->takeAt(0))
        delete item;
    // The row keys of this frame; whatever is in rows but not in here is removed below.
    QSet<QString> kept;
    setLiveText(allDone, state.allDone ? std::optional<QString>(l.deadlinesAllDone()) : std::nullopt);
    listLayout->addWidget(allDone);
    doneHint->setText(l.deadlinesDoneHint());
    doneHint->setVisible(state.showDoneHint);
    listLayout->addWidget(doneHint);
    // Hidden first, then shown again for the sections in the state, so a section that has become
    // empty loses its header.
    for (QWidget *header : std::as_const(headers))
        header->hide();
    for (const auto &[section, deadlines] : state.openSections) {
        QWidget *header = headers.value(section);
        header->findChild<QLabel *>(QStringLiteral("section-title"))->setText(sectionText(l, section));
        header->show();
        listLayout->addWidget(header);
        for (const Deadline &d : deadlines) {
            RowItem &item = rowFor(section, d, state.offline);
            kept.insert(deadlineRowKey(section, d.id));
            listLayout->addWidget(item.reveal);
        }
    }
    const bool hasDone = !state.done.isEmpty();
    doneHeader->setVisible(hasDone);
    // Nothing happens here for a closed section: the reveal hides itself when its closing
    // animation ends, and hiding it now would cut that short.
    if (!hasDone)
        doneBody->hide();
    else if (doneOpen)
        doneBody->show();
    if (hasDone) {
        doneHeader->setText(l.deadlinesDone() + QStringLiteral(" (")
                            + formatDecimal(l.localeName(), state.done.size()) + u')');
        kit::setSectionChevron(doneHeader, doneOpen);
        listLayout->addWidget(doneHeader, 0, Qt::AlignLeading);
        listLayout->addWidget(doneBody);
        for (const Deadline &d : state.done) {
            RowItem &item = rowFor(DeadlineSection::done, d, state.offline);
            kept.insert(deadlineRowKey(DeadlineSection::done, d.id));
            item.reopen->setText(l.deadlineReopen());
            doneLayout->addWidget(item.reveal);
        }
    }
    // A ticked or reopened deadline moves to another section as a new row: the focus follows it
    // there (to the done section's header while that is closed) instead of getting lost.
    QWidget *focus = QApplication::focusWidget();
    // Has to be found before the dropped rows are hidden, because hiding a widget takes the focus
    // away from inside it. A row counts when it leaves this frame and either holds the focus or
    // belongs to the deadline in focusFollows.
    std::optional<QString> movedFocus;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        if (!kept.contains(it.key())
            && ((focus && it->reveal->isAncestorOf(focus)) || focusFollows == it->deadlineId))
            movedFocus = it->deadlineId;
    // Used up by this move, so a later move of the same deadline does not pull the focus along
    // again.
    if (movedFocus)
        focusFollows.reset();
    for (auto it = rows.begin(); it != rows.end();) {
        if (!kept.contains(it.key())) {
            // Hidden at once, as deleteLater() leaves the widget until control is back in the
            // event loop. It is not deleted directly because this pass may run inside a signal of
            // the same row.
            it->reveal->hide();
            it->reveal->deleteLater();
            it = rows.erase(it);
        } else {
            ++it;
        }
    }
    // Comes after the rowFor() calls of this pass, which ask revealKeys whether a new row is to
    // open with the animation.
    revealKeys.settle(state);
    if (movedFocus) {
        QPointer<QWidget> reveal;
        QPointer<QWidget> row;
        // The old rows are out of the table by now, so a match by id is the row in its new place.
        for (const RowItem &item : std::as_const(rows))
            if (item.deadlineId == *movedFocus) {
                reveal = item.reveal;
                row = item.row;
                break;
            }
        // A row made in this pass is shown by its layout only later; the focus cannot wait.
        if (reveal && reveal->isHidden() && reveal->parentWidget()->isVisibleTo(this))
            reveal->show();
        QWidget *target = row && row->isVisibleTo(this) ? kit::initialFocusIn(row) : nullptr;
        // With the done section closed, the new row exists but is not visible, so its header takes
        // the focus. A deadline that is gone altogether leaves both pointers null, and no focus is
        // set.
        if (!target && doneHeader->isVisibleTo(this) && (row || reveal))
            target = doneHeader;
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    }
}

void DeadlineOverview::resizeEvent(QResizeEvent *event)
{
    // Goes by the page's width, not the column's: 719 still gets the narrow margin, 720 the wide
    // one. build() can leave these margins out because Qt sends a resize event before a widget is
    // first shown.
    const int side = width() >= 720 ? OvraSpace::xxl : OvraSpace::l;
    columnLayout->setContentsMargins(side, OvraSpace::xl, side, OvraSpace::xl);
    QWidget::resizeEvent(event);
}

void DeadlineOverview::startToggle(const Deadline &deadline, bool done, bool follow)
{
    // A message of an earlier change (its Undo) no longer says what the rows show: an Undo pressed
    // on it while this change runs would be dropped, so it goes.
    if (MessageHost *host = MessageHost::of(this))
        host->dismiss();
    if (follow)
        focusFollows = deadline.id;
    // Noted before the change starts: the busy state swaps the checkbox for the ring and disables
    // the reopen button, which would lose the focus.
    const QWidget *focus = QApplication::focusWidget();
    for (const RowItem &item : std::as_const(rows))
        if (item.deadlineId == deadline.id && focus && item.reveal->isAncestorOf(focus))
            focusFollows = deadline.id;
    kit::launch(this, toggle(deadline, done), env.reportError);
}

// Takes the deadline by value, since the coroutine can outlive the reference startToggle() was
// given.
QCoro::Task<void> DeadlineOverview::toggle(Deadline deadline, bool done)
{
    QPointer<DeadlineOverview> self(this);
    QPointer<DeadlineController> store(env.controller);
    auto pending4 = changeDoneShown(deadline, done);
    // The change is awaited for both directions, but only a successful marking as done goes on to
    // the message. A false result can also mean the page is gone, so no member may be touched on
    // that path.
    if (!co_await std::move(pending4) || !done)
        co_return;
    const AppLocalizations &l = AppLocalizations::of(this);
    markHintSeen();
    // The undo outlives the overview: without it, the store opens the deadline again.
    hint(l.deadlineMarkedDone(), kit::messageAction(l.deadlineUndo(), [self, store, deadline] {
             if (!self) {
                 kit::launch(nullptr, reopenQuietly(store, deadline.id));
                 return;
             }
             // Undone by the keyboard from the bar, which took the focus with it: the focus goes
             // to the row that comes back.
             QWidget *focus = QApplication::focusWidget();
             self->startToggle(deadline, false, !focus || !self->isAncestorOf(focus));
         }));
}

// Takes over the action: it goes to the host with the text or, without a host, is deleted. A
// message still showing is replaced.
void DeadlineOverview::hint(const QString &text, QAction *action)
{
    MessageHost *host = MessageHost::of(this);
    if (!host) {
        delete action;
        return;
    }
    host->dismiss();
    host->show(text, action);
}

void DeadlineOverview::readHintSeen()
{
    if (!env.preferences) {
        // Counts as seen when it cannot be remembered, or the hint would come back with each new
        // page. A failed read is treated alike; a readable store without the key means not seen.
        doneHintSeen = true;
        return;
    }
    try {
        const std::optional<QVariant> stored = env.preferences->value(hintSeenKey());
        doneHintSeen = stored ? stored->toBool() : false;
    } catch (...) {
        doneHintSeen = true;
    }
}

void DeadlineOverview::markHintSeen()
{
    // An empty optional is also unequal to false, so this returns both when the hint was seen and
    // when that was not read yet.
    if (doneHintSeen != false)
        return;
    // Set before refresh(), which hides the hint by it, and before the write, whose failure then
    // does not bring the hint back on this page.
    doneHintSeen = true;
    refresh();
    if (!env.preferences)
        return;
    try {
        env.preferences->setValue(hintSeenKey(), true);
    } catch (...) {
        // Shown again next time; nothing is lost.
    }
}
