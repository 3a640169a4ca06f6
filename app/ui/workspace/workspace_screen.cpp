/*
 * Builds the main screen, with the documents and the deadlines as tabs of one frame, and keeps it
 * in step with the controller. Changes arrive as signals: follow() maps each to the parts it
 * touches, refreshParts() redraws those, and followPart() then retries what had to wait for a
 * shown screen, the inbox files and a reminder's document. Actions go the other way, as coroutines
 * started with the controller's error reporter. Taking files and searching live in two helper
 * objects whose changes refresh the whole screen. Widgets that a start may not need are built on
 * first use.
 */
#include "ui/workspace/workspace_screen.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "platform/async/for_owner.h"
#include "services/backend/api_failure.h"
#include "services/clock.h"
#include "services/deadlines/deadline_controller.h"
#include "services/deadlines/reminder_service.h"
#include "services/drafts/draft_store_exception.h"
#include "platform/async/background_task.h"
#include "services/uploads/upload_queue.h"
#include "profile_photo_controller.h"
#include "ui/account/account_page.h"
#include "ui/account/profile_avatar.h"
#include "ui/deadlines/deadline_env.h"
#include "ui/deadlines/deadline_overview.h"
#include "ui/domain/deadline_icons.h"
#include "ui/domain/document_icons.h"
#include "ui/kit/launch.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/live_region.h"
#include "ui/kit/notice_dialog.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/menu.h"
#include "ui/kit/message_host.h"
#include "ui/kit/navigator.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/document/document_detail_screen.h"
#include "ui/document_kit/import_report_dialog.h"
#include "ui/document_kit/document_folders.h"
#include "ui/document_kit/document_list_model.h"
#include "ui/document_kit/document_row_delegate.h"
#include "ui/document_kit/document_rows_view.h"
#include "ui/workspace/document_list_header.h"
#include "ui/document_kit/document_menu.h"
#include "ui/document_kit/library_rules.h"
#include "ui/onboarding/demo_sheet.h"
#include "ui/domain/text_helpers.h"
#include "ui/workspace/home_frame.h"
#include "ui/workspace/search_incomplete_hint.h"
#include "ui/workspace/workspace_card.h"
#include "ui/workspace/workspace_intake.h"
#include "ui/workspace/workspace_rules.h"
#include "ui/workspace/workspace_search.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int maxListWidth = 940;
} // namespace

WorkspaceScreen::WorkspaceScreen(AppController &owner, IncomingInbox *incoming,
                                 CaptureServiceFactory captureFactory, QWidget *parent, Clock *givenClock)
    : LocalizedWidget(parent), controller(owner), inbox(incoming)
{
    setObjectName(QStringLiteral("workspace-screen"));
    // A given clock stays the caller's and must outlive the screen. Otherwise the screen owns a
    // system clock, which the search and the deadline overview then use as well.
    if (givenClock) {
        clock = givenClock;
    } else {
        ownClock = std::make_unique<SystemClock>();
        clock = ownClock.get();
    }
    MessageHost::install(this, givenClock);

    // The hooks run inside coroutines that can resume after the screen is gone, so they hold a
    // guarded pointer and not this.
    QPointer<WorkspaceScreen> self(this);
    WorkspaceIntake::Hooks hooks;
    hooks.texts = [self]() -> const AppLocalizations & { return AppLocalizations::of(self); };
    hooks.shown = [self] { return self && self->shown(); };
    hooks.report = [self](int imported, CaptureRejections failed, std::optional<QString> note,
                          int total) -> QCoro::Task<void> {
        if (!self)
            co_return;
        const AppLocalizations *l = &AppLocalizations::of(self);
        // Named first: GCC 12 destroys a lambda built inside a co_await expression twice.
        const auto reasonText = [l](const QString &code) { return errorMessage(*l, code); };
        co_await showImportReport(self, imported, failed, note, reasonText, total);
    };
    hooks.notice = [self](QString text) -> QCoro::Task<void> {
        if (self)
            co_await showNotice(self, text);
    };
    // The search object is created only after the intake below. The hook reads the member when it
    // runs, so nothing may call it before the constructor has got that far.
    hooks.resetSearch = [self]() -> QCoro::Task<void> {
        if (self)
            co_await self->searching->resetSearch();
    };
    hooks.askLeaveDemo = [](QWidget *context) { return showDemoSheet(context); };
    imports = new WorkspaceIntake(controller, inbox, captureFactory, hooks, this, this);
    connect(imports, &WorkspaceIntake::message, this, &WorkspaceScreen::message);
    connect(imports, &WorkspaceIntake::leaveDemoRequested, this, &WorkspaceScreen::leaveDemo);
    searching = new WorkspaceSearch(controller, *clock, this);

    homeFrame = new HomeFrame(this);
    connect(homeFrame, &HomeFrame::tabSelected, this, &WorkspaceScreen::setTab);
    connect(homeFrame, &HomeFrame::accountRequested, this, [this] { openAccount(); });
    connect(homeFrame, &HomeFrame::addRequested, this, [this] { add(); });
    MessageHost::of(this)->keepAbove(homeFrame->bottomBar());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(homeFrame);

    // The Documents tab: one scrolling column, at most 940 px wide and centred. Built where it
    // is shown (the frame, the scroll area's viewport), so that nothing polished is moved later.
    documentArea = identified(QStringLiteral("document-area"), new QScrollArea(homeFrame));
    documentArea->setFrameShape(QFrame::NoFrame);
    // The canvas follows the viewport's width, so the rows reflow with the window and need no
    // horizontal scroll bar.
    documentArea->setWidgetResizable(true);
    documentArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *canvas = new QWidget(documentArea->viewport());
    canvas->setObjectName(QStringLiteral("document-canvas"));
    auto *centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget(canvas);
    column->setMaximumWidth(maxListWidth);
    centre->addStretch();
    // The column takes the width up to its maximum, and only what is left goes to the two sides: a
    // canvas of 1200 leaves 130 on each.
    centre->addWidget(column, 100);
    centre->addStretch();
    auto *list = new QVBoxLayout(column);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);

    listHeader = new DocumentListHeader(controller, column);
    connect(listHeader, &DocumentListHeader::deadlinesRequested, this, [this] { setTab(2); });
    connect(listHeader, &DocumentListHeader::searchChanged, this,
            [this](const QString &text) { searching->onSearch(text); });
    connect(listHeader, &DocumentListHeader::searchSubmitted, this,
            [this](const QString &text) { searching->submitSearch(text); });
    connect(listHeader, &DocumentListHeader::clearSearchRequested, this, [this] { searching->clear(); });
    connect(listHeader, &DocumentListHeader::escapePressed, this, [this] { closeSearch(); });
    connect(listHeader, &DocumentListHeader::openDeadlineRequested, this,
            [this](const Deadline &d) { openDeadlineDocument(d); });
    connect(listHeader, &DocumentListHeader::foldersRequested, this,
            [this] { kit::launch(this, showDocumentFolders(this, controller), controller.errorReporter()); });
    // The search field is the fallback where the frame shows no add button to take the focus.
    connect(listHeader, &DocumentListHeader::focusHandedOn, this, [this] {
        if (homeFrame->addButton()->isVisible())
            homeFrame->focusAdd();
        else
            listHeader->searchField()->setFocus(Qt::OtherFocusReason);
    });
    connect(listHeader, &DocumentListHeader::chooseFileRequested, this,
            [this] { add(QStringLiteral("file")); });
    list->addWidget(listHeader);
    cardSlot = new WorkspaceCard(controller, listHeader);
    connect(cardSlot, &WorkspaceCard::retryRequested, this, [this] { add(); });
    connect(cardSlot, &WorkspaceCard::openRequested, this,
            [this](const OvraDocument &d) { openDocument(d, std::nullopt); });
    connect(cardSlot, &WorkspaceCard::deadlinesRequested, this, [this] { setTab(2); });
    connect(cardSlot, &WorkspaceCard::openSuggestionsRequested, this,
            &WorkspaceScreen::openDocumentDeadlines);
    connect(cardSlot, &WorkspaceCard::focusAddRequested, this,
            [this] { homeFrame->addButton()->setFocus(Qt::OtherFocusReason); });
    listHeader->setCard(cardSlot);

    // Between the head and the rows: the uploads waiting on this device, the note on an
    // incomplete search, the progress while the list is empty and loading, and the empty state
    // of a search. Each is built the first time it shows (ensure...), into its slot, so a start
    // with documents builds none of them.
    listColumn = column;
    // The slots are added in the order they appear on the screen. They stay empty layouts until an
    // ensure method fills them, so a late widget still lands in its place.
    draftsSlot = listSlot(list);
    incompleteSlot = listSlot(list);
    // Inset like the header above it, so the line ends where the column's content does.
    waitingRow = new QHBoxLayout;
    waitingRow->setContentsMargins(OvraSpace::l, 0, OvraSpace::l, 0);
    list->addLayout(waitingRow);
    noResultsSlot = listSlot(list);

    rowsView = new DocumentRowsView(column);
    connect(rowsView, &DocumentRowsView::openRequested, this,
            [this](const OvraDocument &d, const std::optional<DocumentSearchMatch> &m) {
                openDocument(d, m);
            });
    rowMenu = new DocumentRowMenu(this, controller);
    connect(rowMenu, &DocumentRowMenu::openRequested, this, &WorkspaceScreen::openDocument);
    connect(rowsView, &DocumentRowsView::menuRequested, rowMenu, &DocumentRowMenu::popup);
    list->addWidget(rowsView);

    // Centred under the last row, as wide as a main action: the list goes on below it.
    moreRow = new QHBoxLayout;
    moreRow->setContentsMargins(OvraSpace::l, OvraSpace::l, OvraSpace::l, 0);
    // ensureLoadMore() inserts its button at index 1, between these two stretches, so both have to
    // be here before it runs.
    moreRow->addStretch(1);
    moreRow->addStretch(1);
    list->addLayout(moreRow);
    // Leaves room after the last row; the stretch then keeps a short list at the top of the
    // column.
    list->addSpacing(96);
    list->addStretch();
    homeFrame->setBody(documentArea);

    // The screen's own command, reload: in a menu of its own on the Documents tab (a right
    // click that no row or field takes, or the menu key), and under its keys wherever the focus
    // is on the screen; both trigger the one action.
    reloadCommand = new QAction(this);
    reloadCommand->setObjectName(QStringLiteral("workspace-reload"));
    connect(reloadCommand, &QAction::triggered, this, &WorkspaceScreen::reload);
    canvas->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives the point in the canvas's own coordinates, while the menu is placed on the
    // global screen.
    connect(canvas, &QWidget::customContextMenuRequested, this,
            [this, canvas](QPoint at) { showCommandMenu(canvas->mapToGlobal(at)); });
    QShortcut *reloadKeys =
        kit::screenShortcut(this, {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)},
                            [this] { reloadCommand->trigger(); });
    reloadKeys->setObjectName(QStringLiteral("workspace-reload-keys"));

    // Keyboard: Ctrl+F to the search; Ctrl+V adds what the clipboard holds (a focused text
    // field keeps its own paste).
    kit::screenShortcut(this, {QKeySequence::Find}, [this] { focusSearch(); });
    if (inbox) {
        QShortcut *paste = kit::screenShortcut(this, {QKeySequence::Paste}, [this] {
            // The key does nothing while files are being added or imported, so a repeated Ctrl+V
            // starts no second batch.
            if (!imports->importing() && !imports->adding())
                add(QStringLiteral("paste"));
        });
        paste->setObjectName(QStringLiteral("workspace-paste"));
        // New files in the inbox are offered at once. If the screen is busy or hidden then,
        // followPart() and setTab() try again later.
        connect(inbox, &IncomingInbox::changed, imports, &WorkspaceIntake::drainIncoming);
    }
    // PageDown and PageUp page through the tab's list wherever the focus is on the screen.
    auto page = [this](QAbstractSlider::SliderAction step) {
        // Read on each key press, because setBody() swaps the body when the tab changes.
        QWidget *body = homeFrame->body();
        // The documents tab is a scroll area itself; for another body the first scroll area inside
        // it is paged. Without one the key does nothing.
        auto *area = qobject_cast<QAbstractScrollArea *>(body);
        if (!area && body)
            area = body->findChild<QScrollArea *>();
        if (area)
            area->verticalScrollBar()->triggerAction(step);
    };
    kit::screenShortcut(this, {QKeySequence(Qt::Key_PageDown)},
                        [page] { page(QAbstractSlider::SliderPageStepAdd); });
    kit::screenShortcut(this, {QKeySequence(Qt::Key_PageUp)},
                        [page] { page(QAbstractSlider::SliderPageStepSub); });

    // Noted before the signals are connected, so that the first session signal is compared with
    // the session the screen began with and does not count as a new one.
    tabSession = controller.session().activeSession();
    follow();
    connect(imports, &WorkspaceIntake::busyChanged, this, &WorkspaceScreen::refresh);
    connect(searching, &WorkspaceSearch::changed, this, &WorkspaceScreen::refresh);
    // Reaches every part, so all widgets, slots and helpers above must exist by now. Without texts
    // it returns early, and showEvent() makes up for it.
    refresh();
    // Given to the scroll area last, which measures it: with its texts in place it is measured once.
    documentArea->setWidget(canvas);
}

// Child objects are deleted only after this body has run, so both helpers can still be used here.
// The files a drain took but did not read go back to the inbox instead of being lost with the
// screen.
WorkspaceScreen::~WorkspaceScreen()
{
    searching->cancel();
    imports->returnUnread();
}

// Being visible is not enough, since a page pushed on top may leave this widget visible
// underneath. Callers use this before they show a message, take a reminder or open something.
bool WorkspaceScreen::shown() const
{
    if (!isVisible())
        return false;
    // Without a navigator no page can cover the screen, so its visibility decides.
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return true;
    // A page pushed over the screen hides it; so does the sheet of another page.
    for (const QWidget *w = this; w; w = w->parentWidget())
        if (navigator->isOnTop(w))
            return true;
    // Neither the screen nor a parent is the top page. It still counts as shown while the
    // navigator holds it and has at most one page.
    return navigator->depth() <= 1 && navigator->contains(this);
}

void WorkspaceScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The texts come from the window's language, known once the screen is in it.
    refresh();
    // Later shows only refresh the texts and parts; the reminder, the inbox and the first focus
    // are dealt with once.
    if (started)
        return;
    started = true;
    QPointer<WorkspaceScreen> self(this);
    // Waits one turn of the event loop, so that the window has finished showing and has placed its
    // own focus before that is compared and changed.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // Where the window put the focus by itself (the first control of its chain, the account
        // avatar, once the sign-in page has gone): nobody chose it yet.
        QWidget *before = QApplication::focusWidget();
        // Both calls may open something that takes the focus, which is why the focus is read
        // before and after them.
        self->openReminderDocument();
        self->imports->drainIncoming();
        QWidget *focus = QApplication::focusWidget();
        // The focus is left alone if it moved meanwhile or sits outside this screen, for instance
        // in a dialog.
        if (focus != before || (focus && focus != self && !self->isAncestorOf(focus)))
            return;
        // The screen's own first action takes the keys, not the avatar at the window's top; the
        // search field would take Ctrl+V, which adds what the clipboard holds.
        QPushButton *choose = self->listHeader->chooseFileButton();
        // The button for choosing a file may be missing, hidden or disabled; the frame's add
        // button takes its place then.
        QWidget *primary = choose && choose->isVisible() && choose->isEnabled()
                               ? static_cast<QWidget *>(choose)
                               : static_cast<QWidget *>(self->homeFrame->addButton());
        if (primary && primary->isVisible() && primary->isEnabled())
            primary->setFocus(Qt::OtherFocusReason);
        else if (!focus)
            self->setFocus(Qt::OtherFocusReason);
    });
}

void WorkspaceScreen::retext()
{
    // The draft rows are rebuilt only when their key changes, and the key holds no language.
    // Without forgetting it, the rows would keep their old texts after a language change.
    draftRows.forget();
    refresh();
}

void WorkspaceScreen::message(const QString &text)
{
    showMessage(this, text);
}

void WorkspaceScreen::setKeyboardOpen(bool open)
{
    homeFrame->setKeyboardOpen(open);
}

void WorkspaceScreen::reload()
{
    // What pulling the list down does on a touch screen.
    kit::launch(this, controller.reload(), controller.errorReporter());
}

void WorkspaceScreen::showCommandMenu(QPoint globalPosition)
{
    auto *menu = new OvraMenu(this);
    menu->setObjectName(QStringLiteral("workspace-menu"));
    // The menu deletes itself when it closes. The action belongs to the screen and survives it,
    // ready for the keys and the next menu.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The entries are the screen's own actions: choosing one triggers it.
    menu->addAction(reloadCommand);
    popupMenu(menu, globalPosition);
}

// True while the typed text is ahead of the library's answer: with "rent" typed and "ren" as the
// library's query, the rows on hand belong to the wrong search. The sample workspace is searched
// locally and is never pending.
bool WorkspaceScreen::searchPending() const
{
    return !controller.session().isDemo() && searching->searchText() != controller.library().query();
}

void WorkspaceScreen::listRows(const AppLocalizations &l, const QString &language)
{
    DocumentListModel &rows = *rowsView->listModel();
    rows.setLibrary(controller.library());
    rows.setTexts(l, language);
    const bool demo = controller.session().isDemo();
    // Everything the listing's functions depend on, so that an equal value means they can stay.
    // The category matters only for the sample workspace, the only case filtered here. The texts'
    // address is part of it because the functions below capture them by reference and must be
    // rebuilt when another language brings other texts.
    RowsListing wanted{demo, searchPending(), demo ? controller.library().category() : std::nullopt,
                       searching->searchText(), demo ? &l : nullptr};
    // Library and texts were handed to the model above in any case; only the filter and match
    // functions are spared a reset.
    if (wanted == rowsListing)
        return;
    rowsListing = wanted;
    DocumentListModel::Listing listing;
    const QString searchText = wanted.searchText;
    if (demo) {
        // The sample workspace is filtered and searched here: the server never sees it.
        listing.accepts = [&l, category = wanted.category, searchText](const OvraDocument &d) {
            return sampleDocumentListed(l, d, category, searchText);
        };
        if (!searchText.isEmpty())
            listing.match = [&l, searchText](const OvraDocument &d) { return demoMatch(l, d, searchText); };
    } else if (wanted.searchPending) {
        // The rows of the last search are not the answer to the text being typed.
        listing.accepts = [](const OvraDocument &) { return false; };
    } else if (!searchText.isEmpty()) {
        // Outside the sample workspace the match comes with the document, so it is only passed on.
        listing.match = [](const OvraDocument &d) { return d.searchMatch; };
    }
    // With no search outside the sample workspace both functions stay unset, and the rows are
    // neither filtered nor marked.
    rows.setListing(std::move(listing));
}

// The add button and the card's retry come without a source and so lead to the chooser; the paste
// key and the choose-file button name theirs.
void WorkspaceScreen::add(std::optional<QString> direct)
{
    kit::launch(this, imports->add(direct), controller.errorReporter());
}

QVBoxLayout *WorkspaceScreen::listSlot(QVBoxLayout *list)
{
    auto *slot = new QVBoxLayout;
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(0);
    list->addLayout(slot);
    return slot;
}

// Called by refreshDrafts() when the first draft appears. The block then stays and is only hidden
// when the drafts run out; its heading gets its text there too.
void WorkspaceScreen::ensureDrafts()
{
    if (draftRows.block())
        return;
    auto *draftsBlock = new QWidget(listColumn);
    auto *draftsLayout = new QVBoxLayout(draftsBlock);
    draftsLayout->setContentsMargins(OvraSpace::l, OvraSpace::s, OvraSpace::l, OvraSpace::s);
    draftsHeading = kit::heading(QString(), OvraType::titleMedium(), OvraColors::ink, draftsBlock);
    draftsLayout->addWidget(draftsHeading);
    auto *draftsRows = new QVBoxLayout;
    draftsLayout->addLayout(draftsRows);
    draftRows.attach(draftsBlock, draftsRows);
    draftsSlot->addWidget(draftsBlock);
}

void WorkspaceScreen::ensureIncompleteHint()
{
    if (incompleteHint)
        return;
    incompleteHint = new SearchIncompleteHint(listColumn);
    incompleteSlot->addWidget(incompleteHint);
}

void WorkspaceScreen::ensureWaiting()
{
    if (waiting)
        return;
    waiting = identified(QStringLiteral("document-list-progress"), new QProgressBar(listColumn));
    // Equal minimum and maximum make the bar a busy indicator without a percentage, as the length
    // of the loading is unknown.
    waiting->setRange(0, 0);
    waiting->setTextVisible(false);
    waiting->setMaximumHeight(4);
    waitingRow->addWidget(waiting);
}

void WorkspaceScreen::ensureNoResults()
{
    if (noResults)
        return;
    // An empty state of its own, centred under the search: a magnifier in a round, the sentence,
    // the way back to every document and what else to try.
    noResults = new QWidget(listColumn);
    auto *noLayout = new QVBoxLayout(noResults);
    noLayout->setContentsMargins(OvraSpace::l, OvraSpace::xxl, OvraSpace::l, OvraSpace::l);
    noLayout->setSpacing(OvraSpace::m);
    auto *noMark = identified(QStringLiteral("no-results-icon"), new QLabel(noResults));
    noMark->setFixedSize(64, 64);
    noMark->setAlignment(Qt::AlignCenter);
    kit::setSurfaceStyle(noMark, "iconBox");
    noMark->setPixmap(deadlinePixmap(DeadlineIcon::search, OvraColors::ink, 28));
    noLayout->addWidget(noMark, 0, Qt::AlignHCenter);
    // The title, the button and the body start empty. refreshParts() sets their texts on each pass
    // over the list, which also carries a language change to them.
    noResultsTitle = identified(QStringLiteral("no-results-title"),
                                kit::heading(QString(), OvraType::titleMedium(), OvraColors::ink, noResults));
    noResultsTitle->setAlignment(Qt::AlignHCenter);
    kit::makeLiveRegion(noResultsTitle);
    noLayout->addWidget(noResultsTitle);
    resetFilters = identified(QStringLiteral("document-reset-filters"), kit::outlinedButton(QString(), noResults));
    connect(resetFilters, &QPushButton::clicked, this, [this] { resetSearchNow(); });
    noLayout->addWidget(resetFilters, 0, Qt::AlignHCenter);
    noResultsBody = kit::label(QString(), OvraType::bodyMedium(), OvraColors::muted, noResults);
    noResultsBody->setAlignment(Qt::AlignHCenter);
    noLayout->addWidget(noResultsBody);
    noResultsSlot->addWidget(noResults);
}

void WorkspaceScreen::ensureLoadMore()
{
    if (loadMore)
        return;
    loadMore = identified(QStringLiteral("document-load-more"), kit::outlinedButton(QString(), listColumn));
    connect(loadMore, &QPushButton::clicked, this,
            [this] { kit::launch(this, controller.library().loadMore(), controller.errorReporter()); });
    // As wide as a main action (a width of the button's own would give way to the theme's
    // minimum), between the row's two stretches.
    loadMore->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    loadMore->setMaximumWidth(320);
    // With stretches of 1, 2 and 1 the button gets half of the row, up to its maximum: 300 of 600,
    // but 320 of 800.
    moreRow->insertWidget(1, loadMore, 2);
}

void WorkspaceScreen::refresh()
{
    refreshParts(Part::all);
}

// Each signal names only the parts that depend on it, so new counts, for example, redraw the
// header and leave the rows alone. A part that starts to read another source needs that source's
// signal here, or it goes stale.
void WorkspaceScreen::follow()
{
    using App = AppController;
    connect(&controller.session(), &AccountSession::sessionChanged, this, &WorkspaceScreen::followSession);
    connect(&controller.session(), &AccountSession::demoChanged, this, &WorkspaceScreen::followSession);
    // Deadlines are there only where the backend has them.
    connect(&controller.session(), &AccountSession::capabilitiesChanged, this,
            [this] { followPart(Parts(Part::frame) | Part::header); });
    connect(&controller.session(), &AccountSession::accountChanged, this,
            [this] { followPart(Parts(Part::frame) | Part::header | Part::list); });
    connect(&controller.library(), &DocumentLibrary::changed, this,
            [this] { followPart(Parts(Part::card) | Part::header | Part::drafts | Part::list); });
    connect(&controller.library(), &DocumentLibrary::countsChanged, this,
            [this] { followPart(Part::header); });
    connect(&controller.uploads(), &Uploads::changed, this,
            [this] { followPart(Parts(Part::card) | Part::drafts); });
    connect(&controller.uploads(), &Uploads::filedCardChanged, this, [this] { followPart(Part::card); });
    connect(&controller, &App::deadlinesChanged, this,
            [this] { followPart(Parts(Part::frame) | Part::header); });
}

// Only a different session resets the tab; a change within the same one leaves it. The tab is set
// before the refresh, so the frame is drawn with the documents at once.
void WorkspaceScreen::followSession()
{
    // A new session starts on the documents.
    if (controller.session().activeSession() != tabSession) {
        tabSession = controller.session().activeSession();
        tab = 0;
    }
    // The sign-in state reaches every part.
    followPart(Part::all);
}

// The change that caused the refresh may also be what the inbox or a reminder was waiting for,
// such as a sign-in. Both are tried after the parts are up to date.
void WorkspaceScreen::followPart(Parts what)
{
    refreshParts(what);
    imports->drainIncoming();
    openReminderDocument();
}

// The chosen tab is kept while deadlines are inactive and merely reads as the documents. If they
// become active again, the deadlines tab is back without a new choice.
int WorkspaceScreen::selectedTab() const
{
    return tab == 2 && !controller.deadlinesActive() ? 0 : tab;
}

void WorkspaceScreen::setTab(int index)
{
    tab = index;
    // A tab change swaps the body and leaves the other parts as they are; their signals keep them
    // current even when hidden.
    refreshParts(Part::frame);
    imports->drainIncoming();
    openReminderDocument();
    // Each choice of the deadlines tab asks for them again, after the frame has already switched,
    // so the tab does not wait for the answer.
    if (index == 2)
        startInBackground(controller.deadlines().load(), controller.errorReporter());
}

void WorkspaceScreen::refreshParts(Parts what)
{
    const bool frameDue = what.testFlag(Part::frame);
    const bool cardDue = what.testFlag(Part::card);
    const bool headerDue = what.testFlag(Part::header);
    const bool draftsDue = what.testFlag(Part::drafts);
    const bool listDue = what.testFlag(Part::list);
    if (!frameDue && !cardDue && !headerDue && !draftsDue && !listDue)
        return;
    // Outside a window with texts there is nothing to draw yet. The pass is dropped, and
    // showEvent() runs a full one.
    const AppLocalizations *maybe = AppLocalizations::maybeOf(this);
    if (!maybe)
        return;
    const AppLocalizations &l = *maybe;
    LocalizationScope *scope = LocalizationScope::nearest(this);
    const QString language = scope ? scope->locale() : QStringLiteral("en");
    const bool importing = imports->importing();
    const bool adding = imports->adding();
    const bool demo = controller.session().isDemo();

    QPointer<WorkspaceScreen> self(this);

    reloadCommand->setText(l.reload());

    // The frame.
    if (frameDue) {
        HomeFrame::Inputs inputs;
        inputs.selectedTab = selectedTab() == 2 ? 2 : 0;
        inputs.deadlinesActive = controller.deadlinesActive();
        // Counted against local time, since whether a deadline is due depends on the user's day.
        // Without deadlines the badge is 0, which shows no number.
        inputs.badgeCount =
            inputs.deadlinesActive ? int(controller.deadlines().badgeCount(clock->now().toLocalTime())) : 0;
        inputs.canAdd = true;
        inputs.importing = importing;
        homeFrame->setInputs(inputs);
        showAccountPicture();
        const bool deadlinesTab = inputs.deadlinesActive && inputs.selectedTab == 2;
        if (deadlinesTab) {
            // Built when the tab is first opened and reused afterwards. It gets the screen's
            // clock, so that the overview and the badge judge deadlines by the same time.
            if (!deadlineOverview) {
                DeadlineEnv env = DeadlineEnv::of(controller);
                env.clock = clock;
                deadlineOverview = new DeadlineOverview(env, homeFrame);
                connect(deadlineOverview, &DeadlineOverview::openDocumentRequested, this,
                        &WorkspaceScreen::openDeadlineDocument);
            }
            homeFrame->setBody(deadlineOverview);
        } else {
            homeFrame->setBody(documentArea);
            // focusSearch() asked for the field while the other tab was up. The focus waits for
            // the next turn of the event loop, after the body has been swapped, and is dropped if
            // the screen is no longer shown by then.
            if (focusSearchAfterTab) {
                focusSearchAfterTab = false;
                QTimer::singleShot(0, this, [self] {
                    if (self && self->shown())
                        self->listHeader->searchField()->setFocus(Qt::ShortcutFocusReason);
                });
            }
        }
    }

    // The card slot.
    if (cardDue) {
        // A retry would start another add, so it stays off while one is running or files are being
        // imported.
        cardSlot->setRetryEnabled(!importing && !adding);
        cardSlot->refresh();
    }

    // The header.
    if (headerDue) {
        listHeader->render(clock->now().toLocalTime(), searching->text(), importing);
    }

    // Uploads waiting on this device.
    if (draftsDue) {
        refreshDrafts();
    }

    // The list.
    if (listDue) {
        // The header part runs ahead of this one, and the calls that refresh the list refresh the
        // header with it, so the answer belongs to the same pass.
        const bool blank = listHeader->blank();
        const bool pending = searchPending();
        const QString searchText = searching->searchText();
        // The hint speaks about the answer to the text in the field. It is held back while another
        // answer is pending, without a search text, and in the sample workspace.
        const bool showIncomplete =
            controller.library().searchIncomplete() && !searchText.isEmpty() && !pending && !demo;
        if (showIncomplete)
            ensureIncompleteHint();
        // Built only when needed, but updated whenever it exists, so that a hint shown earlier is
        // hidden again. The progress bar, the empty state and the more button below work the same
        // way.
        if (incompleteHint) {
            kit::setShown(incompleteHint, showIncomplete);
            incompleteHint->refresh(l);
        }

        // Has to come before the row count is read, because the listing decides which rows there
        // are.
        listRows(l, language);
        const bool empty = rowsView->listModel()->rowCount() == 0;
        // Rows that are already there stay in view during loading; the progress shows only in
        // place of an empty list.
        const bool showWaiting = empty && (controller.library().loading() || pending);
        if (showWaiting)
            ensureWaiting();
        if (waiting)
            kit::setShown(waiting, showWaiting);
        // Claims "no results" only for a settled answer: not while loading or pending, not after a
        // load or account error, and not when the header is blank.
        const bool showNoResults = empty && !controller.library().loading() && !pending
                                   && !controller.library().loadError()
                                   && !controller.session().accountError() && !blank;
        if (showNoResults)
            ensureNoResults();
        if (noResults) {
            kit::setShown(noResults, showNoResults);
            noResultsTitle->setText(l.noResultsTitle());
            resetFilters->setText(l.allDocuments());
            // The way back to all documents is offered only if a category, a folder or a search
            // text is there to be reset.
            kit::setShown(resetFilters, controller.library().category() || controller.library().folder()
                                            || !searchText.isEmpty());
            noResultsBody->setText(l.noResultsBody());
        }

        kit::setShown(rowsView, !empty);

        // A cursor means the library has a further page. During a pending search it belongs to the
        // previous query, so the button is hidden.
        const bool showMore = controller.library().nextCursor().has_value() && !demo && !pending;
        if (showMore)
            ensureLoadMore();
        if (loadMore) {
            kit::setShown(loadMore, showMore);
            // Stays in place but disabled during loading, so a second click does not ask for the
            // same page again.
            loadMore->setEnabled(!controller.library().loading());
            loadMore->setText(l.continueAction());
        }
    }
}

void WorkspaceScreen::refreshDrafts()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    const QList<LocalDraft> &drafts = controller.uploads().drafts();
    const bool slotsFull = controller.uploads().queue().waitingForSlots();
    // The rows depend on the reason for waiting and on the drafts in their order. Drafts a and b
    // give "offline, a, b"; once the slots are full it becomes "slots, a, b", and the rows are
    // rebuilt with the other sentence.
    QStringList key{slotsFull ? QStringLiteral("slots") : QStringLiteral("offline")};
    for (const LocalDraft &d : drafts)
        key << d.id;
    // No block and no drafts: nothing is built just to be hidden.
    if (!draftRows.block()) {
        if (drafts.isEmpty())
            return;
        ensureDrafts();
    }
    kit::setShown(draftRows.block(), !drafts.isEmpty());
    draftsHeading->setText(l.pendingUploads());
    // With an unchanged key the rows stay, and with them the buttons a menu may be anchored to.
    if (!draftRows.replace(key))
        return;
    for (const LocalDraft &draft : drafts) {
        // Laid out like a document row: a box with the mark, the name and its line, the action last.
        auto *row = identified(QStringLiteral("draft-") + draft.id, new QWidget(draftRows.block()));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, OvraSpace::s, 0, OvraSpace::s);
        layout->setSpacing(OvraSpace::l);
        auto *icon = identified(QStringLiteral("draft-icon-") + draft.id, new QLabel(row));
        icon->setFixedSize(DocumentRowDelegate::boxWidth, DocumentRowDelegate::boxHeight);
        icon->setAlignment(Qt::AlignCenter);
        kit::setSurfaceStyle(icon, "iconTile");
        icon->setPixmap(kit::iconPixmap(KitIcon::cloudUpload, OvraColors::ink, 24));
        layout->addWidget(icon, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(kit::label(isolated(draft.file.name()), OvraType::bodyLarge()));
        texts->addWidget(kit::label(slotsFull ? l.uploadWaitingForSlots() : l.offlineBody(),
                                    OvraType::bodyMedium(), OvraColors::muted));
        layout->addLayout(texts, 1);
        auto *more =
            identified(QStringLiteral("draft-menu-") + draft.id,
                       kit::iconButton(documentIcon(DocumentIcon::more, OvraColors::ink), l.moreActions()));
        layout->addWidget(more, 0, Qt::AlignTop);
        QPointer<QWidget> anchor(more);
        // The draft is copied into the handler, since the list it came from can change before the
        // click. The button is held by a guarded pointer, as a rebuild may remove it.
        connect(more, &QToolButton::clicked, this, [this, draft, anchor] {
            kit::launch(this, showDraftMenu(draft, anchor), controller.errorReporter());
        });
        draftRows.rows()->addWidget(row);
    }
}

QCoro::Task<void> WorkspaceScreen::showDraftMenu(LocalDraft draft, QPointer<QWidget> anchor)
{
    // The rows may have been rebuilt since the click, and there is no place for the menu then.
    if (!anchor)
        co_return;
    const AppLocalizations &texts = AppLocalizations::of(this);
    auto *menu = new OvraMenu(anchor);
    menu->setObjectName(QStringLiteral("draft-menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addEntry(texts.uploadNow(), QStringLiteral("draft-upload"));
    menu->addEntry(texts.removeDraft(), QStringLiteral("draft-remove"), true);
    // The lines after the wait use the screen without checking for it, so the wait has to be bound
    // to this screen through forOwner().
    QCoro::Task<QAction *> choosing = forOwner(this, awaitMenu(menu, menu->positionBelow(anchor)));
    QAction *chosen = co_await std::move(choosing);
    // The menu was closed without a choice.
    if (!chosen)
        co_return;
    // Told apart by object name, because the visible texts change with the language. The name is
    // copied, so the entry of the closing menu is not needed after the next wait.
    const QString choice = chosen->objectName();
    if (choice == QLatin1String("draft-upload") || choice == QLatin1String("draft-remove"))
        co_await actOnDraft(draft, choice == QLatin1String("draft-upload"));
}

QCoro::Task<void> WorkspaceScreen::actOnDraft(LocalDraft draft, bool uploadNow)
{
    const AppLocalizations *l = &AppLocalizations::of(this);
    AppController *app = &controller;
    // Failures of the backend and of the draft store both carry a code that becomes a sentence,
    // shown only while the screen is. Other exceptions pass on to the error reporter the task was
    // launched with.
    try {
        if (uploadNow) {
            QCoro::Task<void> uploading = forOwner(this, app->uploads().uploadDraft(draft));
            co_await std::move(uploading);
            // The upload can take a while. If the user has gone to another page by now, neither
            // the search is reset nor a message shown.
            if (!shown())
                co_return;
            // A return without an exception does not prove the upload: a draft that is still
            // listed goes on waiting, and the message says so.
            const bool stillWaiting = std::any_of(app->uploads().drafts().cbegin(),
                                                  app->uploads().drafts().cend(),
                                                  [&draft](const LocalDraft &d) { return d.id == draft.id; });
            if (stillWaiting) {
                message(l->uploadWaitingForSlots());
            } else {
                // The search and filters could hide the new document, so they are cleared before
                // the success is reported. That is another wait, hence the second check below.
                QCoro::Task<void> resetting = forOwner(this, searching->resetSearch());
                co_await std::move(resetting);
                if (shown())
                    message(l->cloudSaved());
            }
        } else {
            // Success needs no message: the row goes when the uploads signal their change and
            // follow() refreshes the drafts.
            QCoro::Task<void> removing = forOwner(this, app->uploads().removeDraft(draft));
            co_await std::move(removing);
        }
    } catch (const ApiFailure &failure) {
        if (shown())
            message(errorMessage(*l, failure.code()));
    } catch (const DraftStoreException &failure) {
        if (shown())
            message(errorMessage(*l, failure.code()));
    }
}

void WorkspaceScreen::focusSearch()
{
    if (controller.deadlinesActive() && selectedTab() == 2) {
        // Set before setTab(), whose frame refresh reads and clears it. The other way round the
        // field would get the focus only at a later refresh.
        focusSearchAfterTab = true;
        setTab(0);
        return;
    }
    listHeader->searchField()->setFocus(Qt::ShortcutFocusReason);
}

void WorkspaceScreen::closeSearch()
{
    searching->closeSearch();
    listHeader->searchField()->clearFocus();
    // The screen itself takes the focus, so the keyboard does not end up without a target after
    // the field gave it away.
    setFocus(Qt::OtherFocusReason);
}

void WorkspaceScreen::resetSearchNow()
{
    kit::launch(this, searching->resetSearch(), controller.errorReporter());
}

// Both ways of opening a document pass through here, so that a page's request for the deadlines
// switches the tab below it. The screen is returned to allow use in the middle of an expression.
DocumentDetailScreen *WorkspaceScreen::followedDocument(DocumentDetailScreen *screen)
{
    connect(screen, &DocumentDetailScreen::deadlinesRequested, this, [this] { setTab(2); });
    return screen;
}

void WorkspaceScreen::openDocument(const OvraDocument &document,
                                   const std::optional<DocumentSearchMatch> &match)
{
    // The focus stays where it was: the navigator gives it back there when the document closes.
    if (Navigator *navigator = Navigator::of(this))
        navigator->pushPage(followedDocument(new DocumentDetailScreen(controller, document, match)));
}

void WorkspaceScreen::openDocumentDeadlines(const OvraDocument &document)
{
    // Unlike openDocument(), this gives up the focus first, so the navigator has no focused widget
    // to go back to when the page closes.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    auto *screen = followedDocument(new DocumentDetailScreen(controller, document, std::nullopt));
    navigator->pushPage(screen);
    // Started after the push, when the page is in the window, and owned by the page, so the task
    // is tied to the page and not to this screen.
    kit::launch(screen, screen->openDeadlines(), controller.errorReporter());
}

void WorkspaceScreen::openDeadlineDocument(const Deadline &deadline)
{
    for (const OvraDocument &d : controller.library().documents())
        if (d.id == deadline.documentId) {
            openDocument(d, std::nullopt);
            return;
        }
    openDocument(placeholderDocument(deadline.documentId, deadline.documentTitle, deadline.documentCategory,
                                     clock->now()),
                 std::nullopt);
}

void WorkspaceScreen::openReminderDocument()
{
    // Checked before the id is taken, so a hidden screen leaves the reminder with the controller
    // for a later try from followPart() or setTab().
    if (!shown())
        return;
    const std::optional<QString> id = controller.takeReminderDocument();
    if (!id)
        return;
    for (const OvraDocument &d : controller.library().documents())
        if (d.id == *id) {
            openDocument(d, std::nullopt);
            return;
        }
    QPointer<WorkspaceScreen> self(this);
    const auto reminder = controller.reminderService().find(*id);
    const QString title = reminder ? reminder->title : QString();
    openDocument(placeholderDocument(*id, title, QStringLiteral("other"), clock->now()), std::nullopt);
}

void WorkspaceScreen::showAccountPicture()
{
    // The signed-in person's picture; the frame's person icon otherwise.
    const bool wanted = controller.session().user() && !controller.session().isDemo();
    ProfilePhotoController &photo = controller.profilePhoto();
    if (wanted && !frameAvatar) {
        frameAvatar = new ProfileAvatar(32, photo.photo(), photo.initials());
        homeFrame->setAvatar(frameAvatar);
        QPointer<WorkspaceScreen> self(this);
        // The avatar is the receiver, so the connection ends with it. A changed photo or changed
        // initials lead back into this method, which then updates the existing avatar.
        connect(&photo, &ProfilePhotoController::changed, frameAvatar, [self] {
            if (self)
                self->showAccountPicture();
        });
    } else if (!wanted && frameAvatar) {
        homeFrame->setAvatar(nullptr);
    }
    if (frameAvatar)
        frameAvatar->setPhoto(photo.photo(), photo.initials());
}

void WorkspaceScreen::openAccount()
{
    if (Navigator *navigator = Navigator::of(this))
        navigator->pushPage(new AccountPage(controller));
}

void WorkspaceScreen::leaveDemo()
{
    QPointer<WorkspaceScreen> self(this);
    // The task starts running when called and reads the captured pointer before its first wait.
    // The closure ends with this function, so nothing after the wait may use the capture.
    auto leave = [self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        co_await self->controller.leaveDemo();
    };
    kit::launch(this, leave(), controller.errorReporter());
}
