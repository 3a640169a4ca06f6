/*
 * Builds and refreshes the block above the document list: a deadline line, title, upload progress,
 * errors, a card slot, a first-run panel, area tiles and the search field. The constructor makes
 * the parts that are usually needed, and the ensure functions add the rarer ones at their place in
 * the column. render() brings everything in line with the controller's state and can be called any
 * number of times. It moves the keyboard focus to the header itself before it hides or disables
 * controls, and passes it on once the new state stands. User input leaves as signals, except for
 * tile choices and retries, which start controller work directly.
 */
#include "ui/workspace/document_list_header.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "services/deadlines/deadline_controller.h"
#include "platform/async/background_task.h"
#include "ui/domain/deadline_icons.h"
#include "ui/deadlines/deadline_line_view.h"
#include "ui/kit/live_region.h"
#include "ui/kit/scaled_down_label.h"
#include "ui/kit/launch.h"
#include "ui/kit/promise_steps.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/domain/text_helpers.h"
#include "ui/workspace/area_tiles_row.h"
#include "ui/workspace/workspace_rules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QSvgWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Texts stay empty here, because render() writes them once it finds the localizations. The order
// of the addWidget calls matters beyond looks: the ensure functions find their insertion points by
// the index of title, cardSlot and firstRun, so those three must stay direct items of the column.
DocumentListHeader::DocumentListHeader(AppController &owner, QWidget *parent)
    : QWidget(parent), controller(owner)
{
    setObjectName(QStringLiteral("document-list-header"));
    column = new QVBoxLayout(this);
    column->setContentsMargins(OvraSpace::l, OvraSpace::l, OvraSpace::l, OvraSpace::s);
    column->setSpacing(OvraSpace::m);
    QVBoxLayout *layout = column;

    // The deadline line, upload progress, the error line and the load-failed state are built
    // the first time they show (ensure...), in their places in the column (the window's focus
    // order follows it): most starts show none of them, and each widget costs its build and the
    // style sheet's polish before the first paint.
    demoNote = identified(QStringLiteral("demo-label"),
                          kit::label(QString(), OvraType::bodyMedium(), OvraColors::muted));
    layout->addWidget(demoNote);
    title = scaledDownHeading(OvraType::headlineMedium(), OvraColors::ink);
    layout->addWidget(title);

    // A layout of its own keeps the card's place while it is empty; setCard() fills it later.
    cardSlot = new QVBoxLayout;
    cardSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(cardSlot);

    // Only an empty, hidden shell at first. buildFirstRun() fills it, and until then it marks the
    // place before which the load-failed state goes.
    firstRun = new QWidget(this);
    firstRun->hide();
    layout->addWidget(firstRun);

    tiles = new AreaTilesRow(this);
    connect(tiles, &AreaTilesRow::chosen, this, &DocumentListHeader::choose);
    connect(tiles, &AreaTilesRow::foldersRequested, this, &DocumentListHeader::foldersRequested);
    layout->addWidget(tiles);

    searchBlock = new QWidget(this);
    auto *searchLayout = new QVBoxLayout(searchBlock);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->setSpacing(OvraSpace::xs);
    search = identified(QStringLiteral("document-search"), new QLineEdit(searchBlock));
    search->setMinimumHeight(OvraSpace::target);
    // A drawn magnifier: the field's own icon actions land off centre under the theme's padding.
    searchIcon = identified(QStringLiteral("document-search-icon"), new QLabel(search));
    searchIcon->setFixedSize(20, 20);
    // The label lies over the field, so a click on the magnifier has to pass through to the field
    // beneath.
    searchIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    searchIcon->setPixmap(deadlinePixmap(DeadlineIcon::search, OvraColors::muted, 20));
    // The filter places the icon and the clear button whenever the field changes size. It uses
    // both, so both must exist before the layout first sizes the field.
    search->installEventFilter(this);
    // The clear button sits inside the field at its end, so the field keeps its size with text.
    clearButton =
        identified(QStringLiteral("document-search-clear"), kit::iconButton(QIcon(), QString(), search));
    clearButton->hide();
    searchLayout->addWidget(search);
    // textEdited comes from typing, not from setText(), so the text render() writes into the field
    // is not reported back as a search.
    connect(search, &QLineEdit::textEdited, this, [this](const QString &text) {
        showClearButton(!text.isEmpty());
        emit searchChanged(text);
    });
    connect(search, &QLineEdit::returnPressed, this, [this] { emit searchSubmitted(search->text()); });
    connect(clearButton, &QToolButton::clicked, this, &DocumentListHeader::clearSearchRequested);
    example = identified(QStringLiteral("search-example"),
                         kit::label(QString(), OvraType::bodySmall(), OvraColors::muted));
    searchLayout->addWidget(example);
    layout->addWidget(searchBlock);
}

// Adding the card to the slot makes this header its parent. A second call adds another card below
// the first instead of replacing it.
void DocumentListHeader::setCard(QWidget *card)
{
    cardSlot->addWidget(card);
}

void DocumentListHeader::ensureDeadlineLine()
{
    if (deadlineLineView)
        return;
    deadlineLineView = new DeadlineLineView(this);
    connect(deadlineLineView, &DeadlineLineView::openDocumentRequested, this,
            &DocumentListHeader::openDeadlineRequested);
    connect(deadlineLineView, &DeadlineLineView::deadlinesRequested, this,
            &DocumentListHeader::deadlinesRequested);
    // Inserted at the title's index, so the line lands directly above the title and pushes it
    // down.
    column->insertWidget(column->indexOf(title), deadlineLineView);
}

void DocumentListHeader::ensureProgress()
{
    if (progress)
        return;
    progress = identified(QStringLiteral("header-progress"), new QProgressBar(this));
    // An empty range makes the bar show a busy animation instead of a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumHeight(4);
    uploadingText = identified(QStringLiteral("header-uploading"),
                               kit::label(QString(), OvraType::bodyMedium(), OvraColors::muted, this));
    kit::makeLiveRegion(uploadingText);
    // The index is looked up now because it shifts with the deadline line. Without that line the
    // title is item 1 and the progress goes to 2 and its text to 3; with it the title is item 2
    // and they go to 3 and 4.
    const int at = column->indexOf(title) + 1;
    column->insertWidget(at, progress);
    column->insertWidget(at + 1, uploadingText);
}

void DocumentListHeader::ensureErrorRow()
{
    if (errorRow)
        return;
    AppController *app = &controller;
    errorRow = new QWidget(this);
    auto *errorLayout = new QHBoxLayout(errorRow);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorText = identified(QStringLiteral("header-error"),
                           kit::label(QString(), OvraType::bodyMedium(), OvraColors::danger, errorRow));
    errorLayout->addWidget(errorText, 1);
    errorRetry = kit::textButton(QString(), errorRow);
    errorLayout->addWidget(errorRetry);
    connect(errorRetry, &QPushButton::clicked, this,
            [this, app] { kit::launch(this, app->reload(), app->errorReporter()); });
    // After the progress, before the card slot.
    column->insertWidget(column->indexOf(cardSlot), errorRow);
}

// The large failure state for when there is nothing else to show. It sits between the card slot
// and the first-run panel, and its retry starts the same reload as the one in the error row.
void DocumentListHeader::ensureLoadFailed()
{
    if (loadFailed)
        return;
    AppController *app = &controller;
    loadFailed = new QWidget(this);
    auto *failedLayout = new QVBoxLayout(loadFailed);
    failedLayout->setContentsMargins(0, OvraSpace::xl, 0, 0);
    loadFailedTitle = identified(QStringLiteral("load-failed-title"),
                                 kit::heading(QString(), OvraType::titleLarge(), OvraColors::ink, loadFailed));
    kit::makeLiveRegion(loadFailedTitle);
    loadFailedBody = kit::label(QString(), OvraType::bodyLarge(), OvraColors::muted, loadFailed);
    loadFailedRetry = identified(QStringLiteral("header-retry"), kit::filledButton(QString(), loadFailed));
    connect(loadFailedRetry, &QPushButton::clicked, this,
            [this, app] { kit::launch(this, app->reload(), app->errorReporter()); });
    failedLayout->addWidget(loadFailedTitle);
    failedLayout->addWidget(loadFailedBody);
    failedLayout->addWidget(loadFailedRetry, 0, Qt::AlignLeading);
    column->insertWidget(column->indexOf(firstRun), loadFailed);
}

// Fills the shell made by the constructor. firstRunTitle doubles as the sign that the contents
// exist, here and in render(), so chooseFile may only be used once it is set.
void DocumentListHeader::buildFirstRun()
{
    if (firstRunTitle)
        return;
    auto *firstLayout = new QVBoxLayout(firstRun);
    firstLayout->setContentsMargins(0, OvraSpace::l, 0, 0);
    firstLayout->setSpacing(OvraSpace::l);
    auto *picture = new QSvgWidget(QStringLiteral(":/assets/brand/vorlind-capture.svg"), firstRun);
    picture->setFixedSize(176, 99);
    firstLayout->addWidget(picture, 0, Qt::AlignLeading);
    firstRunTitle = kit::heading(QString(), OvraType::headlineSmall(), OvraColors::ink, firstRun);
    firstLayout->addWidget(firstRunTitle);
    firstLayout->addWidget(new PromiseSteps(firstRun));
    chooseFile = identified(QStringLiteral("empty-choose-file"), kit::filledButton(QString(), firstRun));
    chooseFile->setIcon(kit::icon(KitIcon::upload, Qt::white, 20));
    chooseFile->setMinimumHeight(56);
    connect(chooseFile, &QPushButton::clicked, this, &DocumentListHeader::chooseFileRequested);
    firstLayout->addWidget(chooseFile);
}

// The icon is drawn the first time the button shows, so a start without search text does not pay
// for it.
void DocumentListHeader::showClearButton(bool shown)
{
    if (shown && clearButton->icon().isNull())
        clearButton->setIcon(kit::icon(KitIcon::clear, OvraColors::muted, 20));
    kit::setShown(clearButton, shown);
}

// Both controls float over the field outside any layout, so their places are worked out here and
// mirrored for right-to-left. The text margins come on top of the theme's padding, which is why
// the clear button's gap subtracts inset: a button 40 wide in a field 48 high has a clearInset of
// 4 and needs 40 + 4 - 16 = 28, plus the small space. That gap is kept while the button is hidden
// too, so the text does not shift when it appears.
void DocumentListHeader::placeSearchIcon()
{
    const bool rtl = search->layoutDirection() == Qt::RightToLeft;
    const int inset = 16; // the theme's padding of text fields
    const int gap = searchIcon->width() + OvraSpace::s;
    searchIcon->move(rtl ? search->width() - inset - searchIcon->width() : inset,
                     (search->height() - searchIcon->height()) / 2);
    const int clearInset = (search->height() - clearButton->height()) / 2;
    const int clearGap = clearButton->width() + clearInset - inset + OvraSpace::xs;
    clearButton->move(rtl ? clearInset : search->width() - clearInset - clearButton->width(), clearInset);
    search->setTextMargins(rtl ? clearGap : gap, 0, rtl ? gap : clearGap, 0);
}

// Resizes and direction changes are acted on and still reach the field. Escape is used up here, so
// neither the field nor its parents see that key press.
bool DocumentListHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == search
        && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
        placeSearchIcon();
    if (watched == search && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        emit escapePressed();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Passes the field's current text along, so choosing another tile keeps the search. No category
// stands for every document.
void DocumentListHeader::choose(std::optional<QString> category)
{
    kit::launch(this, controller.library().setFilters(category, search->text(), true),
                controller.errorReporter());
}

// True only when nothing is listed, no draft is waiting and no search, category or folder could be
// the reason for the emptiness. Both the field and the library's query are checked, since the two
// can differ while a search is typed but not yet applied. Spaces alone in the field count as no
// search.
bool DocumentListHeader::blank() const
{
    return controller.library().documents().isEmpty() && controller.uploads().drafts().isEmpty()
           && search->text().trimmed().isEmpty() && controller.library().query().isEmpty()
           && !controller.library().category() && !controller.library().folder();
}

// Without localizations in reach it returns before touching anything. Otherwise each rare part
// follows one pattern: build it if it is needed now, then update it if it exists, so that a part
// built earlier is also hidden again.
void DocumentListHeader::render(const QDateTime &now, const QString &searchText, bool uploading)
{
    const AppLocalizations *maybe = AppLocalizations::maybeOf(this);
    if (!maybe)
        return;
    const AppLocalizations &l = *maybe;
    LocalizationScope *scope = LocalizationScope::nearest(this);
    const QString language = scope ? scope->locale() : QStringLiteral("en");
    // Written only when it differs, because setText() moves the cursor to the end and drops the
    // undo history. It must come before blank(), which reads the field.
    if (search->text() != searchText)
        search->setText(searchText);
    const bool isBlank = blank();
    const bool demo = controller.session().isDemo();

    kit::setShown(demoNote, demo);
    demoNote->setText(l.demoLabel());

    // The next deadline.
    DeadlineLine line;
    if (!isBlank) {
        const DeadlineController &deadlines = controller.deadlines();
        const DeadlineLoad load = deadlineLoadOf(deadlines.loaded(), deadlines.errorCode().has_value());
        // The total is trusted only when the counts are known; otherwise the documents loaded so
        // far decide whether there are any.
        const bool countsKnown = demo
                                 || (controller.session().codeSignIn()
                                     && controller.library().countStatus() == CountStatus::known);
        const bool hasDocuments = countsKnown ? controller.library().countTotal().value_or(0) > 0
                                              : !controller.library().documents().isEmpty();
        line = deadlineLine(deadlines.deadlines(), hasDocuments, load, controller.deadlinesActive(), now);
    }
    if (line.state != DeadlineLineState::hidden && !deadlineLineView) {
        ensureDeadlineLine();
        // Shown after earlier renders hid it: it appears as a line that was there, hidden, does.
        if (rendered)
            deadlineLineView->setLine(DeadlineLine{}, now);
    }
    if (deadlineLineView)
        deadlineLineView->setLine(line, now);

    title->setText(l.documentsTitle());
    if (uploading)
        ensureProgress();
    if (progress) {
        kit::setShown(progress, uploading);
        kit::setShown(uploadingText, uploading);
        uploadingText->setText(l.uploading());
    }

    // An error from the library takes precedence over one from the account.
    const std::optional<QString> code = controller.library().loadError()
                                            ? controller.library().loadError()
                                            : controller.session().accountError();
    // The two error displays exclude each other: with an error and a blank list the large state
    // shows, with an error over existing content or an active filter only the row does.
    const bool showLoadFailed = isBlank && code.has_value();
    const bool showError = code.has_value() && !showLoadFailed;
    if (showError)
        ensureErrorRow();
    if (errorRow) {
        kit::setShown(errorRow, showError);
        if (code)
            errorText->setText(errorMessage(l, *code, !searchText.trimmed().isEmpty()));
        errorRetry->setText(l.retry());
    }

    if (showLoadFailed)
        ensureLoadFailed();
    if (loadFailed) {
        kit::setShown(loadFailed, showLoadFailed);
        loadFailedTitle->setText(l.loadFailedTitle());
        loadFailedBody->setText(l.loadFailedBody());
        loadFailedRetry->setText(l.retry());
    }
    // Set after the deadline line was handled, so the first render still sees false and gives a
    // new line its state directly.
    rendered = true;
    const bool showFirstRun = isBlank && !code && !controller.library().loading();
    // Has to run before the panel and the search block are hidden or the button is disabled below,
    // while the focus is still where the user left it. An upload counts as leaving the first-run
    // panel because it disables the panel's button.
    holdFocus(uploading || !showFirstRun, isBlank);
    if (showFirstRun)
        buildFirstRun();
    if (firstRunTitle) {
        firstRunTitle->setText(l.emptyFirstTitle());
        chooseFile->setText(l.emptyChooseFile());
        chooseFile->setEnabled(!uploading);
    }
    kit::setShown(firstRun, showFirstRun);

    const CountStatus status = demo ? CountStatus::known
                               : controller.session().codeSignIn()
                                   ? controller.library().countStatus()
                                   : CountStatus::unknown;
    const QList<AreaTile> shownTiles =
        isBlank ? QList<AreaTile>()
                : areaTiles(controller.library().category(), controller.library().categoryCounts(),
                            controller.library().folder()
                                ? std::optional<QString>(controller.library().folder()->name)
                                : std::nullopt,
                            !demo, status, controller.library().countTotal());
    kit::setShown(tiles, !shownTiles.isEmpty());
    tiles->setTiles(l, language, shownTiles);

    kit::setShown(searchBlock, !isBlank);
    search->setPlaceholderText(l.searchHint());
    search->setAccessibleName(l.searchHint());
    // Needed here as well, since a text set by the program does not trigger textEdited.
    showClearButton(!search->text().isEmpty());
    clearButton->setToolTip(l.clearSearch());
    clearButton->setAccessibleName(l.clearSearch());
    example->setText(l.searchExample());
    // Comes last because it checks which controls are now enabled and shown.
    handOnFocus(showFirstRun);
}

// Parks the focus on the header when the control holding it is about to go, and notes that in
// holdingFocus. Focus anywhere else is left alone.
void DocumentListHeader::holdFocus(bool firstRunLeaving, bool searchLeaving)
{
    // The window's focus, also while the window waits to be activated again after a file
    // dialog. A disabled or hidden control would hand it to the next enabled one, which wraps to
    // the window's first (the library settles through several renders as a first file goes in),
    // or keep it hidden where no Tab finds it.
    QWidget *focus = window()->focusWidget();
    if (!focus)
        return;
    if ((firstRunLeaving && firstRun && firstRun->isAncestorOf(focus))
        || (searchLeaving && searchBlock->isAncestorOf(focus))) {
        holdingFocus = true;
        setFocus(Qt::OtherFocusReason);
    }
}

void DocumentListHeader::handOnFocus(bool firstRunShown)
{
    if (!holdingFocus)
        return;
    if (window()->focusWidget() != this) {
        holdingFocus = false; // the person or the program put it elsewhere meanwhile
        return;
    }
    // When neither branch applies, the header keeps the focus for a later render. With a first
    // file, the panel may still show with its button disabled, so nothing happens; once the
    // document is listed the search block is shown and focusHandedOn goes out. If the upload ends
    // with the list still blank and no error, the enabled button gets the focus back.
    if (firstRunShown && chooseFile->isEnabled()) {
        holdingFocus = false;
        chooseFile->setFocus(Qt::OtherFocusReason);
    } else if (!firstRunShown && !searchBlock->isHidden()) {
        // Not the search field: it would take the next Ctrl+V, which adds what the clipboard holds.
        holdingFocus = false;
        emit focusHandedOn();
    }
}
