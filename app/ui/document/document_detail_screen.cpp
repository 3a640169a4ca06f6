/*
 * Builds the window of one open document and turns the state of its DocumentDetailModel into
 * widgets. The model's changed signal leads to render(), which picks the status page or the
 * document page and hands fresh facts to the bars, the notices and the reader. Commands from the
 * menu, the toolbar, the shortcuts and the floating button meet in run(), which starts the
 * matching coroutine. Sheets are awaited through forOwner, so a coroutine does not go on using a
 * screen that has closed, and open flags stop a second press from stacking the same sheet.
 */
#include "ui/document/document_detail_screen.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/number_format.h"
#include "platform/async/background_task.h"
#include "services/backend/api_failure.h"
#include "services/deadlines/deadline_controller.h"
#include "services/files/document_file_output.h"
#include "ui/deadlines/deadline_env.h"
#include "ui/deadlines/document_calendar_sheet.h"
#include "ui/deadlines/document_deadlines_section.h"
#include "ui/document/deadlines_body.h"
#include "ui/document/collapse_band.h"
#include "ui/document/document_notice_view.h"
#include "ui/document/document_toolbar.h"
#include "ui/document/document_top_bar.h"
#include "ui/document/framed_band.h"
#include "ui/document/document_detail_parts.h"
#include "ui/document/document_gone_view.h"
#include "ui/document/document_sheets.h"
#include "ui/document/edit_document_sheet.h"
#include "ui/document/page_skeleton.h"
#include "ui/document/sample_sheet.h"
#include "ui/document/explain_body.h"
#include "ui/document/explain_footer.h"
#include "ui/document/info_body.h"
#include "ui/document/read_aloud_button.h"
#include "ui/document/reader/document_reader.h"
#include "ui/explain/demo_explanation.h"
#include "ui/explain/explain_button.h"
#include "ui/explain/explain_prompts.h"
#include "ui/files/document_output.h"
#include "platform/async/for_owner.h"
#include "ui/kit/launch.h"
#include "ui/kit/chevron.h"
#include "ui/kit/ovra_brand.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/message_host.h"
#include "ui/kit/navigator.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "l10n/date_format.h"
#include "ui/document_kit/delete_confirm_dialog.h"
#include "ui/document_kit/document_folders.h"
#include "ui/document_kit/duplicate_hint.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/document_kit/reader_sheet.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// ---- the screen

DocumentDetailScreen::DocumentDetailScreen(AppController &controller, OvraDocument document,
                                           std::optional<DocumentSearchMatch> match, QWidget *parent)
    : LocalizedWidget(parent), controller(controller)
{
    retextAlsoOn(RetextOn::direction);
    setObjectName(QStringLiteral("document-detail"));
    // The notices size their text by the text scale, and how many fit depends on it.
    connect(&PlatformPrefsSignals::instance(), &PlatformPrefsSignals::changed, this, [this] {
        // A new text scale can leave keys and texts as they were, and renderNotices() would then
        // keep the rows at their old size. Forgetting the signature forces new ones.
        notices.forget();
        renderNotices();
    });
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, OvraColors::canvas);
    setPalette(pal);

    DocumentDetailModel::Hooks hooks;
    QPointer<DocumentDetailScreen> guard(this);
    hooks.confirmExplain = [guard]() -> QCoro::Task<bool> {
        // With the screen gone the answer is no. The fallback coroutine captures nothing: a
        // coroutine lambda's captures live in the closure, and this one is destroyed as soon as it
        // has been called.
        if (!guard)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return confirmExplain(guard, guard->controller);
    };
    hooks.sampleExplanation = [](const QString &id, const QString &language) {
        return demoExplanation(id, language);
    };
    state =
        new DocumentDetailModel(controller, std::move(document), std::move(match), std::move(hooks), this);
    connect(state, &DocumentDetailModel::closeSheetsRequested, this, &DocumentDetailScreen::closeSheets);
    // An empty code is the model's sign for the sample-only text; other codes are turned into
    // their error text in the language of the moment.
    connect(state, &DocumentDetailModel::message, this, [this](const QString &code) {
        const AppLocalizations &l = AppLocalizations::of(this);
        message(code.isEmpty() ? l.demoOnlyAction() : errorMessage(l, code));
    });
    connect(state, &DocumentDetailModel::explainSheetRequested, this,
            &DocumentDetailScreen::ensureExplainSheet);
    commands = new DocumentActions(this, QStringLiteral("document-"), this);
    connect(commands, &DocumentActions::triggered, this, &DocumentDetailScreen::run);

    pages = new QStackedLayout(this);
    statusPage = new QWidget(this);
    statusPage->setObjectName(QStringLiteral("document-status-page"));
    statusPage->setAutoFillBackground(true);
    QPalette white = statusPage->palette();
    white.setColor(QPalette::Window, Qt::white);
    statusPage->setPalette(white);
    auto *statusColumn = new QVBoxLayout(statusPage);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(0);
    auto *statusBar = new FramedBand(FramedBand::Edge::bottom, statusPage);
    auto *statusRow = new QHBoxLayout(statusBar);
    statusRow->setContentsMargins(OvraSpace::xs, OvraSpace::xs, OvraSpace::l, OvraSpace::xs + 1);
    // The status page needs a back button of its own, because the top bar lies on the document
    // page and is hidden with it.
    auto *statusBack = identified(QStringLiteral("document-status-back"), new QToolButton(statusBar));
    kit::setDirectionalIcon(statusBack, [](bool rtl) {
        return documentIcon(DocumentIcon::back, OvraColors::ink, 24, rtl);
    });
    statusBack->setIconSize(QSize(24, 24));
    statusBack->setFixedSize(OvraSpace::target, OvraSpace::target);
    statusBack->setAutoRaise(true);
    connect(statusBack, &QToolButton::clicked, this, &DocumentDetailScreen::closeScreen);
    statusRow->addWidget(statusBack);
    statusRow->addWidget(new OvraBrand(OvraColors::ink, statusBar), 0, Qt::AlignVCenter);
    statusRow->addStretch();
    statusBar->setMinimumHeight(56);
    statusColumn->addWidget(statusBar);
    statusBody = new QWidget(statusPage);
    new QVBoxLayout(statusBody);
    statusColumn->addWidget(statusBody, 1);
    pages->addWidget(statusPage);

    documentPage = new QWidget(this);
    auto *column = new QVBoxLayout(documentPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new QWidget;
    auto *topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(0, 0, 0, 0);
    topColumn->setSpacing(0);
    topBar = new DocumentTopBar(top);
    connect(topBar, &DocumentTopBar::backRequested, this, &DocumentDetailScreen::closeScreen);
    connect(topBar, &DocumentTopBar::titleRequested, commands, [this] { commands->trigger(DocumentAction::info); });
    topBar->setObjectName(QStringLiteral("document-top-bar"));
    topColumn->addWidget(topBar);
    auto *noticeBox = new QWidget(top);
    noticeBox->setObjectName(QStringLiteral("document-notices"));
    auto *noticeLayout = new QVBoxLayout(noticeBox);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    noticeLayout->setSpacing(0);
    notices.attach(noticeBox, noticeLayout);
    topColumn->addWidget(noticeBox);
    topBand = new CollapseBand(top, Qt::AlignTop, documentPage);
    column->addWidget(topBand);

    readerHolder = identified(QStringLiteral("document-original"), new QWidget(documentPage));
    readerStack = new QStackedLayout(readerHolder);
    errorView = new QWidget(readerHolder);
    errorView->setObjectName(QStringLiteral("document-error"));
    auto *errorColumn = new QVBoxLayout(errorView);
    errorColumn->setContentsMargins(OvraSpace::xl, OvraSpace::xl, OvraSpace::xl, OvraSpace::xl);
    errorColumn->addStretch();
    errorText = document_detail::liveLabel(QString(), OvraType::bodyLarge(), OvraColors::danger, errorView);
    errorText->setObjectName(QStringLiteral("document-error-text"));
    errorText->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(errorText);
    errorColumn->addSpacing(OvraSpace::s);
    // The text stays empty here. renderReaderArea() finds the button by this name and sets it, so
    // that a change of language reaches it; the two names must agree.
    QPushButton *retry = identified(QStringLiteral("document-retry"), kit::textButton(QString(), errorView));
    connect(retry, &QPushButton::clicked, this, [this] { start(state->load()); });
    errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch();
    readerStack->addWidget(errorView);
    skeleton = new PageSkeleton(readerHolder);
    connect(skeleton, &PageSkeleton::tapped, this, &DocumentDetailScreen::toggleBars);
    readerStack->addWidget(skeleton);
    column->addWidget(readerHolder, 1);

    toolbar = new DocumentToolbar;
    toolbar->setObjectName(QStringLiteral("document-toolbar"));
    bottomBand = new CollapseBand(toolbar, Qt::AlignBottom, documentPage);
    column->addWidget(bottomBand);

    explainButton = identified(QStringLiteral("document-explain-button"),
                               new ExplainButton(false, false, nullptr, documentPage));
    // The floating button lies over the Explain tool and runs the same command.
    connect(explainButton, &ExplainButton::activated, commands,
            [this] { commands->trigger(DocumentAction::explain); });
    // The floating button is in no layout. This filter sees the page resize or lay itself out anew
    // and has the button placed again.
    documentPage->installEventFilter(this);
    pages->addWidget(documentPage);

    screenMessages = MessageHost::install(this, &controller.clock());
    commands->installShortcuts(this);
    // The screen holds the focus when nothing inside does, so Ctrl+P works at once.
    setFocusPolicy(Qt::ClickFocus);
    // Escape leaves the screen as the back button does; an open sheet keeps Escape for itself.
    kit::screenShortcut(this, {QKeySequence(Qt::Key_Escape)}, [this] { closeScreen(); });

    // Connected after the widgets are made, since render() uses the bars, the notices and the
    // reader area without checking them. The first render comes before load(), whose notifications
    // then redraw a finished screen. A sample is complete and is not loaded.
    connect(state, &DocumentDetailModel::changed, this, &DocumentDetailScreen::render);
    kit::keepFocusOrder(this);
    render();
    if (!state->isSample())
        start(state->load());
}

// The launch gets no owner: tied to this screen, the sending would depend on an object that is
// just ending.
DocumentDetailScreen::~DocumentDetailScreen()
{
    // Deletions waiting in their undo window are sent now that nothing lists them.
    if (controller.deadlinesActive())
        kit::launch(nullptr, controller.deadlines().flushDeletes(), controller.errorReporter());
}

// Runs a coroutine without waiting for it, tied to this screen. Its errors go to the application's
// reporter, as the caller has already moved on.
void DocumentDetailScreen::start(QCoro::Task<void> task)
{
    kit::launch(this, std::move(task), controller.errorReporter());
}

// renderStatus() skips its work when the kind is unchanged, and the kind holds no translated text.
// Unless it is cleared, the status page would stay in the old language.
void DocumentDetailScreen::retext()
{
    // The reader stays (its pages, zoom and place); render() gives it the new texts.
    statusKind.clear();
    notices.forget();
    render();
}

void DocumentDetailScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    render();
    // The screen holds the keyboard focus, so Ctrl+P works without a click first.
    if (!isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

bool DocumentDetailScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Put off to the next turn of the event loop: at this moment the layout may not have moved the
    // bottom band yet, and the button's place is worked out from that band.
    if (watched == documentPage
        && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        QTimer::singleShot(0, this, &DocumentDetailScreen::placeExplainButton);
    return QWidget::eventFilter(watched, event);
}

void DocumentDetailScreen::render()
{
    // There may be no localizations until the widget has its place in the window. showEvent()
    // renders again, so nothing is lost by leaving here.
    if (!AppLocalizations::maybeOf(this))
        return;
    const DocumentView view = documentView(state->viewFacts());
    if (view == DocumentView::document) {
        pages->setCurrentWidget(documentPage);
        renderDocument();
    } else {
        pages->setCurrentWidget(statusPage);
        renderStatus();
    }
}

void DocumentDetailScreen::renderStatus()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    const DocumentViewFacts facts = state->viewFacts();
    const DocumentView view = documentView(facts);
    // The kind names what the page shows, and the page is rebuilt just when it changes. A failed
    // load followed by a retry goes from "error:" with its code to "loading" and back, so even the
    // same error is built and announced anew. Lost access wins over a running load.
    const QString kind = view == DocumentView::gone           ? QStringLiteral("gone")
                         : facts.loading && !facts.accessLost ? QStringLiteral("loading")
                         : facts.accessLost                   ? QStringLiteral("lost")
                                            : QStringLiteral("error:") + facts.error.value_or(QString());
    if (kind == statusKind)
        return;
    statusKind = kind;
    QLayout *layout = statusBody->layout();
    document_detail::clearLayout(layout);
    if (view == DocumentView::gone) {
        const OvraDocument &d = state->document();
        const bool deadlines = controller.deadlinesActive();
        auto *gone =
            new DocumentGoneView(d.title.isEmpty() ? std::nullopt : std::optional(documentTitle(l, d)),
                                 deadlines, statusBody);
        // deadlines is the value the view was built with, so the button does what it says even if
        // the feature is switched meanwhile. The request goes out before the screen closes.
        connect(gone, &DocumentGoneView::actionRequested, this, [this, deadlines] {
            if (deadlines)
                emit deadlinesRequested();
            closeScreen();
        });
        layout->addWidget(gone);
        return;
    }
    if (kind == QStringLiteral("loading")) {
        layout->addWidget(
            makeProgressPage(QStringLiteral("document-status-loading"), l.loading(), statusBody));
        return;
    }
    auto *box = new QWidget(statusBody);
    box->setObjectName(QStringLiteral("document-shared-status"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(OvraSpace::xl, OvraSpace::xl, OvraSpace::xl, OvraSpace::xl);
    QLabel *text = document_detail::liveLabel(facts.accessLost
                                                  ? l.shareDocumentUnavailable()
                                                  : errorMessage(l, facts.error.value_or(QString())),
                                              OvraType::bodyLarge(), OvraColors::ink, box);
    text->setObjectName(QStringLiteral("document-shared-status-text"));
    column->addWidget(text);
    QPushButton *button = identified(QStringLiteral("document-shared-status-action"),
                                     kit::textButton(facts.accessLost ? l.close() : l.retry(), box));
    // Copied out because facts is gone by the time the button is clicked.
    const bool lost = facts.accessLost;
    connect(button, &QPushButton::clicked, this, [this, lost] {
        if (lost)
            closeScreen();
        else
            start(state->load());
    });
    column->addWidget(button, 0, Qt::AlignLeading);
    column->addStretch();
    layout->addWidget(box);
}

// Passes the whole state on at each change. This is cheap enough to repeat because tools of the
// same kinds are updated in place, and notices and reader are rebuilt just when their signature or
// key differs.
void DocumentDetailScreen::renderDocument()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    DocumentDetailModel &m = *state;
    const OvraDocument &d = m.document();

    // Top bar and its menu.
    topBar->setTitle(displayTitle(l, d), l.documentInfo());
    topBar->setEntries(commands,
                       documentMenuItems(d, controller.session().isDemo(),
                                         canPrint(d, controller.session().isDemo())),
                       l.moreActions());

    renderNotices();
    renderReaderArea();

    // Toolbar.
    DocumentToolFacts facts;
    facts.shared = d.shared;
    facts.processing = d.isProcessing();
    facts.failed = d.isFailed();
    facts.loading = m.loading();
    facts.deadlinesOn = m.deadlinesOn();
    facts.due = m.dueDeadlines();
    facts.explainEnabled = m.explainEnabled();
    facts.explaining = m.explaining();
    facts.explanationShown = m.explanationShown();
    facts.sharing = m.sharing();
    facts.deleting = m.deleting();
    // The time comes from the application's clock, as it does for the notices, so both judge due
    // dates by the same clock.
    toolbar->setTools(documentTools(l, facts, controller.clock().now().toLocalTime()), *commands);

    // Bars: always shown under accessible navigation.
    const bool showBars = bars || PlatformPrefs::current().accessibleNavigation();
    // toggleBars() still flips bars under accessible navigation, but showBars stays true. The
    // choice shows once that mode is off.
    topBand->setShown(showBars);
    bottomBand->setShown(showBars);

    // The floating Explain button.
    const bool floating = showBars && !d.shared;
    // A shared document gets no floating button, whatever the bars do.
    explainButton->setVisible(floating);
    explainButton->setActive(m.explainEnabled());
    explainButton->setDone(m.explainDone());
    // Must follow setTools(), which may have replaced the tools; asked earlier, it could name the
    // widget of a removed one.
    explainButton->setFocusSource(toolbar->explainFocus());
    placeExplainButton();
}

void DocumentDetailScreen::renderNotices()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    const DocumentDetailModel &m = *state;
    DocumentNoticeFacts facts;
    facts.document = m.document();
    facts.loading = m.loading();
    facts.hasPair = m.pair().has_value();
    facts.match = m.shownMatch();
    facts.due = m.dueDeadlines();
    facts.language = l.localeName();
    const QList<DocumentNoticeSpec> shown =
        cutNotices(documentNoticeCandidates(l, facts, controller.clock().now().toLocalTime()),
                   PlatformPrefs::current().textScale());
    // Key and text together form the signature. The same notice with a new text, such as another
    // due date, therefore counts as a change.
    QStringList signature;
    for (const DocumentNoticeSpec &n : shown)
        signature << n.key + QLatin1Char('|') + n.text;
    // Without a change the rows stay, and with them their keyboard focus.
    if (!notices.replace(signature))
        return;
    for (const DocumentNoticeSpec &n : shown) {
        auto *view = new DocumentNoticeView(n, notices.block());
        // tap is copied into the slot, since n refers to an entry of a list that ends with this
        // method.
        connect(view, &DocumentNoticeView::tapped, this, [this, tap = n.tap] {
            if (tap == DocumentNoticeTap::info)
                start(openInfo());
            else if (tap == DocumentNoticeTap::deadlines)
                start(openDeadlines());
        });
        notices.rows()->addWidget(view);
    }
    // The rows decide how high the band is, so the layout around it must ask for its size again.
    topBand->updateGeometry();
}

void DocumentDetailScreen::renderReaderArea()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    DocumentDetailModel &m = *state;
    const OvraDocument &d = m.document();
    // The first three cases show their widget and return. The reader case leaves the switch,
    // because it may need a new reader.
    switch (readerAreaView(m.viewFacts())) {
    case ReaderAreaView::error:
        errorText->setText(errorMessage(l, m.error().value_or(QString())));
        errorView->findChild<QPushButton *>(QStringLiteral("document-retry"))->setText(l.retry());
        readerStack->setCurrentWidget(errorView);
        return;
    case ReaderAreaView::skeleton:
        readerStack->setCurrentWidget(skeleton);
        return;
    case ReaderAreaView::sample:
        // Made when first needed and then kept. setTexts() runs at each pass, so a new language or
        // text reaches it.
        if (!sample) {
            sample = new SampleSheet(l.sampleLabel(), shownDocumentText(d), readerHolder);
            connect(sample, &SampleSheet::tapped, this, &DocumentDetailScreen::toggleBars);
            readerStack->addWidget(sample);
        }
        sample->setTexts(l.sampleLabel(), shownDocumentText(d));
        readerStack->setCurrentWidget(sample);
        return;
    case ReaderAreaView::reader:
        break;
    }
    const bool previews = controller.session().pagePreviewsEnabled();
    const int n = readerPageCount(d, previews);
    // Version 3 of document "a" with 5 pages gives "reader-a-3-5". A change of any of the three
    // makes a new reader, as its pages may no longer be the right ones.
    const QString key = QStringLiteral("reader-%1-%2-%3").arg(d.id).arg(d.version).arg(n);
    if (key != readerKey || !reader) {
        // A new version of the same pages (a rename, a move or a new category counts up the
        // version) keeps the page being read instead of going back to the first.
        const QString pagesKey = QStringLiteral("reader-%1-").arg(d.id);
        // From "reader-a-3-5" to "reader-a-4-5" both the start "reader-a-" and the end "-5" match,
        // so the page is kept. With 6 pages the end differs, and the reader opens at its initial
        // page.
        const bool samePages = reader && readerKey.startsWith(pagesKey)
                               && readerKey.endsWith(QStringLiteral("-%1").arg(n));
        // Read before the old reader is given up; -1 stands for no page to keep, since page 0 is a
        // valid one.
        const int keptPage = samePages ? reader->state().currentPage() : -1;
        readerKey = key;
        // Deleted later because render() can be running inside one of this reader's own signals.
        // The pointer is replaced just below, so the old reader is not used again.
        if (reader)
            reader->deleteLater();
        DocumentDetailModel *model = state;
        QPointer<DocumentDetailModel> modelGuard(model);
        // The loader is no coroutine itself: it returns the model's task, so its capture need not
        // live longer than the call.
        auto loader = [modelGuard](int page) -> QCoro::Task<QByteArray> {
            if (!modelGuard)
                throw OwnerGone(); // the screen is going: so is its reader
            return modelGuard->loadPage(page);
        };
        reader = new DocumentReader(n, loader,
                                    keptPage >= 0 ? keptPage : readerInitialPage(m.match(), previews, n),
                                    d.pageCount < 2 ? l.original() : l.originalFirstPage(),
                                    &controller.clock(), readerHolder);
        connect(reader, &DocumentReader::tapped, this, &DocumentDetailScreen::toggleBars);
        reader->setProperty("readerKey", key);
        readerStack->addWidget(reader);
    } else {
        // The pages stay as they are; the label can still change with the language.
        reader->setSinglePageLabel(d.pageCount < 2 ? l.original() : l.originalFirstPage());
    }
    readerStack->setCurrentWidget(reader);
    // A new reader does not know the floating button yet, and placing the button also sets the
    // reader's bottom clearance.
    placeExplainButton();
}

void DocumentDetailScreen::placeExplainButton()
{
    if (!explainButton || !documentPage)
        return;
    const QSize size = explainButton->sizeHint();
    ExplainButtonLocation location;
    // The button stands above the toolbar while that band is visible, and above the page's lower
    // edge once it is gone.
    location.contentBottom = bottomBand->isVisible() ? bottomBand->geometry().top() : documentPage->height();
    location.scaffoldWidth = documentPage->width();
    // A message bar at the bottom would cover the button, so its height goes into the location as
    // well.
    if (screenMessages && screenMessages->isShowing() && screenMessages->bar())
        location.messageBarHeight = screenMessages->bar()->height();
    const QPointF circle = location.offset();
    // The offset is that of the circle, while the widget has a margin around it. A circle at x =
    // 300.6 puts the widget at 301 less the margin.
    explainButton->setGeometry(int(std::round(circle.x())) - ExplainButton::margin,
                               int(std::round(circle.y())) - ExplainButton::margin, size.width(),
                               size.height());
    // The page's other children may have been stacked above it, and it has to stay visible and
    // clickable.
    explainButton->raise();
    // The page pill stands above the floating button rather than under it.
    if (reader) {
        int clearance = 0;
        // isHidden() asks whether the button itself was hidden. isVisible() would also be false
        // before the window is shown, and the first clearance would then be 0.
        if (!explainButton->isHidden()) {
            // The two have different parents, so they are compared in global coordinates. A reader
            // ending at 700 with the button starting at 640 gives 60; a button starting at 720
            // would give -20, which is raised to 0.
            const int readerBottom = reader->mapToGlobal(QPoint(0, reader->height())).y();
            const int buttonTop = explainButton->mapToGlobal(QPoint(0, 0)).y();
            clearance = std::max(0, readerBottom - buttonTop);
        }
        reader->setBottomClearance(clearance);
    }
}

// Null when no sheet with messages is open or its host has been destroyed.
MessageHost *DocumentDetailScreen::sheetHost() const
{
    return sheetMessenger.data();
}

void DocumentDetailScreen::toggleBars()
{
    bars = !bars;
    render();
}

void DocumentDetailScreen::message(const QString &text)
{
    // An open sheet lies over the screen, so a message shown below it would be covered.
    if (sheetMessenger) {
        sheetMessenger->show(text);
        return;
    }
    if (screenMessages)
        screenMessages->show(text);
}

void DocumentDetailScreen::closeSheets()
{
    if (Navigator *navigator = Navigator::of(this))
        navigator->closeOverlays();
}

void DocumentDetailScreen::closeScreen()
{
    // Several paths lead here, such as Escape, the back button and a finished deletion. The check
    // lets a repeated call pass without popping another page, and the sheets above go first.
    if (Navigator *navigator = Navigator::of(this); navigator && navigator->contains(this)) {
        navigator->closeOverlays();
        navigator->popPage(this);
    }
}

void DocumentDetailScreen::focusExplainLater()
{
    // The tool is looked up when the timer fires, not now, because a render in between may have
    // replaced the toolbar's tools.
    QTimer::singleShot(0, this, [this] {
        if (QWidget *focus = toolbar->explainFocus())
            focus->setFocus(Qt::OtherFocusReason);
    });
}

// ---- actions

void DocumentDetailScreen::run(DocumentAction command)
{
    // start() returns while the work still runs, so this switch does not keep commands apart. The
    // coroutines do that themselves, with the sharing and deleting flags and those of the open
    // sheets.
    switch (command) {
    case DocumentAction::share:
        start(download());
        return;
    case DocumentAction::print:
        start(print());
        return;
    case DocumentAction::saveCopy:
        start(saveDocumentCopy(this, controller, document()));
        return;
    case DocumentAction::move:
        start(moveToFolder());
        return;
    case DocumentAction::edit:
        start(edit());
        return;
    case DocumentAction::remove:
        start(remove());
        return;
    case DocumentAction::info:
        start(openInfo());
        return;
    case DocumentAction::deadlines:
        start(openDeadlines());
        return;
    case DocumentAction::explain:
        start(openExplain());
        return;
    case DocumentAction::open:
    case DocumentAction::rename:
        // The list row's commands: this screen shows the document and renames it by edit.
        return;
    }
}

QCoro::Task<void> DocumentDetailScreen::download()
{
    if (state->sharing())
        co_return;
    const AppLocalizations &l = AppLocalizations::of(this);
    if (state->isSample()) {
        message(l.demoOnlyAction());
        co_return;
    }
    // Set before the first wait, so a second press during the sharing returns at the top.
    state->setSharing(true);
    QCoro::Task<ShareOutcome> sharing = shareDocument(this, controller, state->document());
    QCoro::Task<ShareOutcome> owned = forOwner(this, std::move(sharing));
    const ShareOutcome outcome = co_await std::move(owned);
    // Three outcomes are told apart: a failure with a code, a failure without one, and neither,
    // which shows no message. Lost access to a shared document switches to the status page instead
    // of showing a message.
    if (outcome.failure) {
        if (state->lostSharedAccess(outcome.failure->code()))
            state->invalidateSharedAccess();
        else
            message(errorMessage(AppLocalizations::of(this), outcome.failure->code()));
    } else if (outcome.failed) {
        message(AppLocalizations::of(this).genericError());
    }
    state->setSharing(false);
}

QCoro::Task<void> DocumentDetailScreen::print()
{
    // A copy, because the model may replace its record while the printing runs. canPrint() is
    // asked here too, so that the command does not depend on the menu having left it out.
    const OvraDocument d = state->document();
    if (!canPrint(d, controller.session().isDemo()))
        co_return;
    // printDocument holds the print guard: a second Ctrl+P while one runs does nothing.
    QCoro::Task<void> printing = printDocument(this, controller, d);
    co_await std::move(printing);
}

QCoro::Task<void> DocumentDetailScreen::moveToFolder()
{
    QCoro::Task<std::optional<OvraDocument>> picking =
        showDocumentFolders(this, controller, state->document());
    QCoro::Task<std::optional<OvraDocument>> owned = forOwner(this, std::move(picking));
    const std::optional<OvraDocument> moved = co_await std::move(owned);
    if (moved)
        state->replaceDocument(*moved);
    // Comes after replaceDocument(), because loadFolders() looks at the shown record's folder: a
    // document just moved into its first folder would otherwise fetch nothing. It runs without a
    // move as well.
    QCoro::Task<void> loading = state->loadFolders();
    co_await std::move(loading);
}

namespace {

// The arguments are taken by value, since the coroutine goes on after the form's callback has
// returned and must not refer to its variables.
QCoro::Task<void> saveEdit(QPointer<DocumentDetailScreen> screen, AppController *controller,
                           OvraDocument document, QString title, QString category)
{
    if (!screen)
        co_return;
    const QString written = titleToWrite(AppLocalizations::of(screen), document, title);
    const DocumentUpdate change{.category = category, .title = written};
    QCoro::Task<OvraDocument> updating = forOwner(screen.data(), controller->update(document, change));
    OvraDocument updated = co_await std::move(updating);
    // Used without a check: had the screen closed during the wait, forOwner would have thrown
    // OwnerGone above.
    screen->model().replaceDocument(updated);
}

// The flag is set when the deletion itself begins, not when its confirmation opens; remove()
// clears it. The deletion is not tied to the screen, so closing the screen does not drop its
// result here.
QCoro::Task<DeletionResult> runDelete(QPointer<DocumentDetailScreen> screen, AppController *controller,
                                      OvraDocument document)
{
    if (screen)
        screen->model().setDeleting(true);
    QCoro::Task<DeletionResult> deleting = controller->deleteDocument(document);
    co_return co_await std::move(deleting);
}

QCoro::Task<DeletionResult> runDeleteDuplicate(AppController *controller, DuplicatePair pair)
{
    QCoro::Task<DeletionResult> deleting = controller->deleteDuplicate(pair);
    co_return co_await std::move(deleting);
}

} // namespace

QCoro::Task<void> DocumentDetailScreen::edit()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    const OvraDocument d = state->document();
    QPointer<DocumentDetailScreen> self(this);
    AppController *app = &controller;
    const QString title = documentTitle(l, d);
    // Saving happens while the sheet is open: the form calls back into saveEdit() and asks for its
    // closing through closeRequested. Title, record and controller are copied into the callbacks,
    // because they are used after this call.
    QCoro::Task<QVariant> showing =
        showOvraSheetResult(this, [self, app, d, title](OvraSheet &sheet) -> QWidget * {
            auto *form = new EditDocumentSheet(
                title, d.category,
                [self, app, d](QString newTitle, QString category) {
                    return saveEdit(self, app, d, std::move(newTitle), std::move(category));
                },
                &sheet);
            QObject::connect(form, &EditDocumentSheet::closeRequested, &sheet, [&sheet] { sheet.finish(); });
            return form;
        });
    co_await std::move(showing);
}

QCoro::Task<void> DocumentDetailScreen::remove()
{
    if (state->deleting())
        co_return;
    QPointer<DocumentDetailScreen> self(this);
    AppController *app = &controller;
    const OvraDocument d = state->document();
    std::optional<ApiFailure> failure;
    std::exception_ptr other;
    bool ok = false;
    try {
        QCoro::Task<bool> confirming =
            confirmAndDeleteDocument(this, [self, app, d] { return runDelete(self, app, d); });
        QCoro::Task<bool> owned = forOwner(this, std::move(confirming));
        ok = co_await std::move(owned);
    } catch (const OwnerGone &) {
        throw;
    } catch (const ApiFailure &f) {
        failure = f;
    } catch (...) {
        // Kept so that the deleting flag is cleared first; the error then goes on to the reporter.
        // With the flag left set, remove() would return at once from then on.
        other = std::current_exception();
    }
    if (failure)
        message(errorMessage(AppLocalizations::of(this), failure->code()));
    // Also reached after a refusal or a failure, so that the command can be used again. ok is true
    // just after a confirmed deletion, and the screen then closes.
    state->setDeleting(false);
    if (ok)
        closeScreen();
    if (other)
        std::rethrow_exception(other);
}

QCoro::Task<bool> DocumentDetailScreen::deleteDuplicate(DuplicatePair pair)
{
    // Decided before the wait, while the shown record is still the one the pair was offered for.
    // If the duplicate is the document on screen, the screen closes after the deletion; if it is
    // the other one, the screen stays.
    const bool shownGoes = pair.duplicate.id == state->document().id;
    AppController *app = &controller;
    QCoro::Task<bool> confirming = confirmAndDeleteDocument(
        this, [app, pair] { return runDeleteDuplicate(app, pair); }, pair.duplicate);
    QCoro::Task<bool> owned = forOwner(this, std::move(confirming));
    const bool ok = co_await std::move(owned);
    if (ok && shownGoes)
        closeScreen();
    co_return ok;
}

QCoro::Task<void> DocumentDetailScreen::explain()
{
    QCoro::Task<void> explaining = state->explain();
    co_await std::move(explaining);
}

QCoro::Task<void> DocumentDetailScreen::openInfo()
{
    if (infoIsOpen)
        co_return;
    // Set before the first wait, so a second press in the meantime does not open another sheet.
    infoIsOpen = true;
    QPointer<DocumentDetailScreen> self(this);
    // Started beside the sheet rather than awaited, so the sheet opens at once and the folders
    // follow through the model's changed signal.
    start(state->loadFolders());
    const AppLocalizations &l = AppLocalizations::of(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<void> showing = showReaderSheet(
            this, displayTitle(l, state->document()),
            [self](OvraSheet &sheet) -> QWidget * { return new InfoBody(*self, &sheet); }, {}, false);
        QCoro::Task<void> owned = forOwner(this, std::move(showing));
        co_await std::move(owned);
    } catch (const OwnerGone &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared after a failure too, since a flag left set would keep the sheet from opening again.
    infoIsOpen = false;
    if (failure)
        std::rethrow_exception(failure);
}

// Shows a reader sheet and sends the screen's messages to it for as long as it is open. Used for
// the deadlines and the explanation; the information sheet does without it.
QCoro::Task<void> DocumentDetailScreen::showSheetWithMessages(QString label,
                                                              std::function<QWidget *(OvraSheet &)> body,
                                                              std::function<QWidget *(OvraSheet &)> footer)
{
    QPointer<DocumentDetailScreen> self(this);
    // The messenger belongs to the sheet that set it last; only that one clears it.
    const int owner = ++sheetGeneration;
    sheetOwner = owner;
    std::exception_ptr failure;
    try {
        // The sheet's own host is there before its body is built.
        std::function<QWidget *(OvraSheet &)> withMessenger = [self, owner, body](OvraSheet &sheet) {
            auto *reader = qobject_cast<ReaderSheet *>(&sheet);
            // A sheet that is no ReaderSheet sets no messenger, and neither does one built after a
            // newer sheet took over. Messages then go where they went before.
            if (reader && self && self->sheetOwner == owner)
                self->sheetMessenger = reader->messages();
            return body(sheet);
        };
        QCoro::Task<void> showing =
            showReaderSheet(this, std::move(label), std::move(withMessenger), std::move(footer), true);
        QCoro::Task<void> owned = forOwner(this, std::move(showing));
        co_await std::move(owned);
    } catch (const OwnerGone &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // If sheet 1 is followed by sheet 2 before it has ended, sheetOwner is 2 when sheet 1
    // finishes. Its own number no longer matches, so the messenger of sheet 2 stays.
    if (sheetOwner == owner)
        sheetMessenger = nullptr;
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> DocumentDetailScreen::openDeadlines()
{
    if (deadlinesIsOpen)
        co_return;
    QPointer<DocumentDetailScreen> self(this);
    const AppLocalizations &l = AppLocalizations::of(this);
    // With the deadlines active and the document not shared, its own deadlines are shown. In other
    // cases the separate deadline sheet below opens, which works from the record and the reminder
    // service.
    if (state->deadlinesOn()) {
        deadlinesIsOpen = true;
        std::exception_ptr failure;
        try {
            QCoro::Task<void> showing = showSheetWithMessages(l.deadlinesTab(),
                                                              [self](OvraSheet &sheet) -> QWidget * {
                                                                  return new DeadlinesBody(*self, &sheet);
                                                              },
                                                              {});
            QCoro::Task<void> owned = forOwner(this, std::move(showing));
            co_await std::move(owned);
        } catch (const OwnerGone &) {
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
        // Also after a failure: the next press opens it again.
        deadlinesIsOpen = false;
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
    // The session id is read whenever the sheet asks for it. A copy taken now would not show that
    // the session changed while the sheet was open.
    const AccountSession *session = &controller.session();
    QCoro::Task<void> showing = showDocumentDeadlineSheet(
        this, state->document(), &controller.reminderService(), [session] { return session->sessionId(); },
        DeadlineEnv::of(controller));
    co_await std::move(showing);
}

// Opened through showSheetWithMessages(), so that a failed explanation, which arrives by the
// model's message signal, is shown in this sheet and not beneath it.
QCoro::Task<void> DocumentDetailScreen::openExplain()
{
    if (explainIsOpen)
        co_return;
    explainIsOpen = true;
    QPointer<DocumentDetailScreen> self(this);
    const AppLocalizations &l = AppLocalizations::of(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<void> showing = showSheetWithMessages(
            l.explain(), [self](OvraSheet &sheet) -> QWidget * { return new ExplainBody(*self, &sheet); },
            [self](OvraSheet &sheet) -> QWidget * { return new ExplainFooter(*self, sheet, &sheet); });
        QCoro::Task<void> owned = forOwner(this, std::move(showing));
        co_await std::move(owned);
    } catch (const OwnerGone &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // Also after a failure: the next press opens it again.
    explainIsOpen = false;
    if (failure)
        std::rethrow_exception(failure);
}

// Answers the model's signal that an explanation has arrived. An open sheet is left as it is; one
// that was closed during the wait is opened again to show the result.
void DocumentDetailScreen::ensureExplainSheet()
{
    if (!explainIsOpen)
        start(openExplain());
}
