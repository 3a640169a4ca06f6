/*
 * Shows the account's settings, data, help, session and deletion rows in one scrolling column and
 * runs their actions as coroutines. build() makes the lasting widgets once; render() sets texts,
 * visibility and active rows from the session, and runs again when its demo state or account
 * changes. Export and deletion share actionRunning, so one excludes the other and the rows
 * concerned are disabled meanwhile. Export progress arrives through a shared PartCounter, whose
 * changes redraw the progress strip alone. Outside work is awaited through forOwner, and OwnerGone
 * is passed on before any member is touched.
 */
#include "ui/account/account_screen.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "platform/async/background_task.h"
#include "platform/async/for_owner.h"
#include "profile_photo_controller.h"
#include "services/backend/api_failure.h"
#include "services/files/document_file_output.h"
#include "services/product_config.h"
#include "ui/account/account_row.h"
#include "ui/account/account_rules.h"
#include "ui/account/avatar_button.h"
#include "ui/account/badge_disc.h"
#include "ui/account/delete_with_code_dialog.h"
#include "ui/account/delete_with_password_dialog.h"
#include "ui/account/export_progress.h"
#include "ui/account/information_dialog.h"
#include "ui/account/profile_avatar.h"
#include "ui/account/profile_photo_sheet.h"
#include "ui/consent/ai_consent_tile.h"
#include "ui/consent/health_consent_withdraw.h"
#include "ui/files/document_output.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/controls.h"
#include "ui/kit/elided_line.h"
#include "ui/kit/forged_by_signature.h"
#include "ui/kit/live_region.h"
#include "ui/kit/surface.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/launch.h"
#include "ui/kit/link_opener.h"
#include "ui/kit/message_host.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/navigator.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/kit/language_sheet.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/theme.h"
#include "ui/kit/type_tokens.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int columnMaxWidth = 680;

} // namespace

// --- screen ---

struct AccountScreen::Section
{
    QString id;
    QWidget *block = nullptr; // title and card
    QLabel *title = nullptr;
    Surface *card = nullptr;
    QVBoxLayout *rows = nullptr;
    QList<QWidget *> entries;
    QList<QWidget *> dividers; // dividers[i] stands before entries[i + 1]
};

AccountScreen::AccountScreen(AppController &app, QWidget *parent)
    : AccountScreen(app, BuildSettings::compiled(), parent)
{
}

AccountScreen::AccountScreen(AppController &app, BuildSettings settings, QWidget *parent)
    : LocalizedView(true, true, parent), app(app), settings(std::move(settings))
{
    identified(QStringLiteral("account-screen"), this);
    build();
    // The rows of the sample workspace differ; the rest shows the account's record.
    for (const auto signal : {&AccountSession::demoChanged, &AccountSession::accountChanged})
        connect(&app.session(), signal, this, [this] { render(); });
    // A photo change touches the head alone, so the rows need no new render.
    connect(&app.profilePhoto(), &ProfilePhotoController::changed, this, &AccountScreen::refreshHead);
    render();
}

// Defined here, where Section is a complete type, as the unique_ptrs in sections need it for
// deletion.
AccountScreen::~AccountScreen() = default;

void AccountScreen::setExportSaver(std::shared_ptr<ExportSaver> newSaver)
{
    // A null saver brings back the platform's own one. saveParts() copies the pointer when it
    // starts, so a change during an export applies to the next one.
    saver = std::move(newSaver);
}

bool AccountScreen::demo() const
{
    return app.session().isDemo();
}

bool AccountScreen::codeBackend() const
{
    return app.session().codeSignIn();
}

// Makes an empty titled card and appends it to the given layout. The title stays hidden until
// render() has a text for it; the help and settings cards get one, the session and deletion cards
// don't. The returned pointer stays valid as sections grows, because the vector moves the
// unique_ptrs and not the Section objects.
AccountScreen::Section *AccountScreen::makeSection(const QString &id, QVBoxLayout *into)
{
    auto section = std::make_unique<Section>();
    section->id = id;
    section->block = new QWidget(column);
    auto *blockLayout = new QVBoxLayout(section->block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->setSpacing(OvraSpace::s);
    section->title = kit::heading(QString(), OvraType::labelLarge(), OvraColors::muted, section->block);
    section->title->setContentsMargins(OvraSpace::l, 0, OvraSpace::l, 0);
    section->title->hide();
    blockLayout->addWidget(section->title);
    auto *rowsHolder = new QWidget;
    section->rows = new QVBoxLayout(rowsHolder);
    section->rows->setContentsMargins(0, 0, 0, 0);
    section->rows->setSpacing(0);
    section->card = identified(id, new Surface(rowsHolder, QMargins(0, 0, 0, 0), section->block));
    blockLayout->addWidget(section->card);
    into->addWidget(section->block);
    sections.push_back(std::move(section));
    return sections.back().get();
}

void AccountScreen::addRow(Section &section, QWidget *row)
{
    QWidget *holder = section.rows->parentWidget();
    // A divider is added before each row but the first, so dividers is one shorter than entries.
    // refreshDividers() relies on this when it takes index i - 1.
    if (!section.entries.isEmpty()) {
        QWidget *line = kit::divider(holder);
        section.rows->addWidget(line);
        section.dividers.append(line);
    }
    row->setParent(holder);
    section.rows->addWidget(row);
    section.entries.append(row);
}

// Shows a divider where its row is shown and some earlier row is shown too. With rows A, B and C
// and A hidden, the line before B is hidden and the one before C is shown. In the sample workspace
// only the last privacy row is left, so that card has no line at all. Has to run after each change
// of a row's visibility.
void AccountScreen::refreshDividers(Section &section)
{
    bool before = false;
    for (qsizetype i = 0; i < section.entries.size(); ++i) {
        // isHidden() tells whether the row itself was hidden; isVisible() would be false for each
        // row as long as the screen isn't on display.
        const bool shown = !section.entries.at(i)->isHidden();
        if (i > 0)
            section.dividers.at(i - 1)->setVisible(shown && before);
        before = before || shown;
    }
}

// Runs once, from the constructor. It fixes the order of the sections and connects the rows, but
// leaves texts and the differences between kinds of session to render(), which therefore has to
// follow.
void AccountScreen::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = identified(QStringLiteral("account-list"), new QScrollArea(this));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kit::transparentScroll(scroll);
    outer->addWidget(scroll);
    auto *canvas = new QWidget;
    auto *centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(16, 24, 16, 40);
    column = new QWidget(canvas);
    column->setMaximumWidth(columnMaxWidth);
    // The column's stretch factor takes the width first. Once it has reached columnMaxWidth, the
    // empty stretches on both sides share the rest and keep it centred.
    centre->addStretch(0);
    centre->addWidget(column, 1);
    centre->addStretch(0);
    scroll->setWidget(canvas);
    columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);

    // The head.
    auto *head = identified(QStringLiteral("account-head"), new QWidget(column));
    auto *headLayout = new QVBoxLayout(head);
    headLayout->setContentsMargins(0, 0, 0, 0);
    headLayout->setSpacing(OvraSpace::l);
    // Two avatars stand in the same place: this one can't be tapped, the other sits in a button.
    // refreshHead() shows one of them and hides the other.
    plainAvatar = new ProfileAvatar(96, std::nullopt, QString(), head);
    headLayout->addWidget(plainAvatar, 0, Qt::AlignHCenter);
    avatarButton = identified(QStringLiteral("account-avatar"), new AvatarButton(head));
    avatar = new ProfileAvatar(96, std::nullopt, QString(), avatarButton);
    // Avatar and badge are placed by hand within the button, without a layout. refreshHead() moves
    // the badge according to the reading direction.
    avatar->move(0, 0);
    badge = identified(QStringLiteral("account-avatar-badge"), new BadgeDisc(avatarButton));
    badge->setFixedSize(32, 32);
    // A tap on the badge has to reach the avatar button below it.
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badgeCamera = new QLabel(badge);
    badgeCamera->setPixmap(accountPixmap(AccountIcon::camera, Qt::white, 18));
    // Centred in the badge of 32: (32 - 18) / 2 = 7 for the camera, and (32 - 16) / 2 = 8 for the
    // ring. The two share the place, and refreshHead() shows the ring while the photo is busy.
    badgeCamera->setGeometry(7, 7, 18, 18);
    badgeRing = new ProgressRing(QString(), 16, badge);
    badgeRing->setGeometry(8, 8, 16, 16);
    badgeRing->hide();
    headLayout->addWidget(avatarButton, 0, Qt::AlignHCenter);
    connect(avatarButton, &QAbstractButton::clicked, this, [this] {
        // The button stays in place while a photo is being saved or removed, so a second tap has
        // to be ignored here.
        if (!app.profilePhoto().busy())
            kit::launch(this, changePhoto(), app.errorReporter());
    });
    // An address has no place to wrap: one line, cut with an ellipsis when the column is narrow.
    auto *title = new ElidedLine(head);
    OvraType::titleLarge().applyTo(title);
    kit::setTextColor(title, OvraColors::ink);
    headTitle = identified(QStringLiteral("account-head-title"), title);
    headTitle->setAlignment(Qt::AlignHCenter);
    // An e-mail address reads from left to right in a right-to-left language too.
    headTitle->setLayoutDirection(Qt::LeftToRight);
    headLayout->addWidget(headTitle);
    columnLayout->addWidget(head);
    columnLayout->addSpacing(OvraSpace::xl);

    // Settings.
    settingsSection = makeSection(QStringLiteral("account-card-language"), columnLayout);
    languageRow = new AccountRow(QStringLiteral("language-picker"), AccountIcon::language,
                                 AccountRowKind::inApp, false);
    connect(languageRow, &AccountRow::clicked, this,
            [this] { kit::launch(this, showLanguageSheet(this, app), app.errorReporter()); });
    // Rows start disabled. Language, legal and sign-out are switched on once and stay so; export,
    // withdrawal and deletion follow actionRunning in render().
    languageRow->setActive(true);
    addRow(*settingsSection, languageRow);
    columnLayout->addSpacing(OvraSpace::xl);

    // Data and privacy.
    privacySection = makeSection(QStringLiteral("account-card-privacy"), columnLayout);
    exportRow =
        new AccountRow(QStringLiteral("account-export"), AccountIcon::download, AccountRowKind::plain, false);
    connect(exportRow, &AccountRow::clicked, this,
            [this] { kit::launch(this, exportAccount(), app.errorReporter()); });
    addRow(*privacySection, exportRow);
    exportStrip = identified(QStringLiteral("account-export-progress"), new QWidget);
    {
        auto *strip = new QVBoxLayout(exportStrip);
        strip->setContentsMargins(OvraSpace::l, OvraSpace::s, OvraSpace::l, OvraSpace::s);
        strip->setSpacing(OvraSpace::s);
        auto *line = new QHBoxLayout;
        exportText =
            identified(QStringLiteral("account-export-progress-text"),
                       kit::label(QString(), OvraType::bodyMedium(), OvraColors::muted, exportStrip));
        line->addWidget(exportText, 1);
        exportStopButton =
            identified(QStringLiteral("account-export-stop"), kit::textButton(QString(), exportStrip));
        connect(exportStopButton, &QPushButton::clicked, this, &AccountScreen::stopExport);
        line->addWidget(exportStopButton);
        strip->addLayout(line);
        exportBar = identified(QStringLiteral("account-export-bar"), new QProgressBar(exportStrip));
        exportBar->setTextVisible(false);
        exportBar->setFixedHeight(4);
        strip->addWidget(exportBar);
    }
    exportStrip->hide();
    // The progress strip is an entry of the card like the rows, so that its divider appears and
    // goes with it. It has to stand directly after the export row.
    addRow(*privacySection, exportStrip);
    {
        auto *tile = new QLabel;
        tile->setFixedSize(32, 32);
        tile->setAlignment(Qt::AlignCenter);
        kit::setSurfaceStyle(tile, "iconTile");
        tile->setPixmap(accountPixmap(AccountIcon::sparkle, OvraColors::ink, 20));
        aiTile = new AiConsentTile(app, tile, QMargins(16, 8, 16, 8));
        aiTile->setMinimumHeight(56);
        addRow(*privacySection, aiTile);
    }
    withdrawRow = new AccountRow(QStringLiteral("account-withdraw-e1"), AccountIcon::undo,
                                 AccountRowKind::inApp, false);
    connect(withdrawRow, &AccountRow::clicked, this,
            [this] { kit::launch(this, withdrawHealthConsent(), app.errorReporter()); });
    addRow(*privacySection, withdrawRow);
    legalRow =
        new AccountRow(QStringLiteral("account-legal"), AccountIcon::info, AccountRowKind::inApp, false);
    connect(legalRow, &AccountRow::clicked, this, [this] {
        kit::launch(this,
                    showInformation(
                        this, [](const AppLocalizations &l) { return l.legalTitle(); },
                        [](const AppLocalizations &l) { return l.legalBodyCustomer(); }),
                    app.errorReporter());
    });
    legalRow->setActive(true);
    addRow(*privacySection, legalRow);
    columnLayout->addSpacing(OvraSpace::xl);

    // Help and legal.
    helpSection = makeSection(QStringLiteral("account-card-help"), columnLayout);
    helpBlock = helpSection->block;
    columnLayout->addSpacing(OvraSpace::l);

    // Session.
    sessionSection = makeSection(QStringLiteral("account-card-session"), columnLayout);
    signOutRow =
        new AccountRow(QStringLiteral("account-signout"), AccountIcon::logout, AccountRowKind::plain, false);
    connect(signOutRow, &AccountRow::clicked, this, [this] {
        // The session is asked at the click and not when the row is built, because the same row
        // leaves the sample workspace or signs out.
        if (app.session().isDemo())
            kit::launch(this, app.leaveDemo(), app.errorReporter());
        else
            kit::launch(this, app.signOut(), app.errorReporter());
    });
    signOutRow->setActive(true);
    addRow(*sessionSection, signOutRow);

    // Deletion, apart.
    auto *deleteGap = new QWidget(column);
    deleteGap->setFixedHeight(40);
    columnLayout->addWidget(deleteGap);
    deleteSection = makeSection(QStringLiteral("account-card-delete"), columnLayout);
    deleteRow =
        new AccountRow(QStringLiteral("account-delete"), AccountIcon::remove, AccountRowKind::plain, true);
    connect(deleteRow, &AccountRow::clicked, this,
            [this] { kit::launch(this, deleteAccount(), app.errorReporter()); });
    addRow(*deleteSection, deleteRow);
    deleteBlock = deleteSection->block;
    // The gap belongs to the deletion card but is a separate widget in the column; if the card is
    // destroyed, the gap goes too and leaves no hole.
    connect(deleteBlock, &QObject::destroyed, deleteGap, &QObject::deleteLater);
    // render() finds the gap by this name, so the two strings must stay equal.
    deleteGap->setObjectName(QStringLiteral("account-delete-gap"));

    columnLayout->addSpacing(OvraSpace::xl);
    columnLayout->addWidget(new ForgedBySignature(ForgedBySignature::defaultLaunch, column), 0,
                            Qt::AlignHCenter);
    columnLayout->addStretch(1);
}

// Brings the help card into line with the pages that exist for this user and these settings. It
// runs with each render, so it compares the ids first and usually only sets the texts again.
void AccountScreen::rebuildHelpRows()
{
    // Without a signed-in user there is no terms version; accountHelpRows() then decides with an
    // empty optional whether there is a terms row.
    const std::optional<QString> terms = app.session().user() ? app.session().user()->termsVersion
                                                              : std::nullopt;
    const QList<AccountHelpRow> wanted = accountHelpRows(terms, settings);
    QStringList ids;
    for (const AccountHelpRow &row : wanted)
        ids << row.id;
    helpBlock->setVisible(!wanted.isEmpty());
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    if (ids != helpIds) {
        // Rows keyed by their page: made again only when the list of pages changes.
        for (QWidget *entry : std::as_const(helpSection->entries))
            entry->deleteLater();
        for (QWidget *line : std::as_const(helpSection->dividers))
            line->deleteLater();
        helpSection->entries.clear();
        helpSection->dividers.clear();
        helpRows.clear();
        for (const AccountHelpRow &row : wanted) {
            const AccountIcon icon = row.link == AccountHelpLink::help      ? AccountIcon::help
                                     : row.link == AccountHelpLink::terms   ? AccountIcon::document
                                     : row.link == AccountHelpLink::privacy ? AccountIcon::shield
                                                                            : AccountIcon::article;
            auto *item = new AccountRow(row.id, icon, AccountRowKind::external, false);
            // The lambda outlives the loop and the local list, so it captures a copy of the path.
            const QString path = row.path;
            connect(item, &AccountRow::clicked, this, [this, path] { openPage(path); });
            item->setActive(true);
            // The kind of link is kept on the row itself. The texts can then be set again in
            // another language without making the rows anew.
            item->setProperty("helpLink", int(row.link));
            addRow(*helpSection, item);
            helpRows.append(item);
        }
        helpIds = ids;
    }
    // The rows are made even without localizations; their texts follow with the first render that
    // has them.
    if (!l)
        return;
    for (AccountRow *row : std::as_const(helpRows)) {
        switch (AccountHelpLink(row->property("helpLink").toInt())) {
        case AccountHelpLink::help:
            row->setTexts(l->helpLink());
            break;
        case AccountHelpLink::terms:
            row->setTexts(l->customerTermsLink());
            break;
        case AccountHelpLink::privacy:
            row->setTexts(l->privacyLink());
            break;
        case AccountHelpLink::imprint:
            row->setTexts(l->imprintLink());
            break;
        }
    }
}

// Carries the session's state into the widgets and may be called at any time after build().
// Visibility is settled first, the dividers come after it, since they depend on which rows are
// shown.
void AccountScreen::render()
{
    const bool isDemo = demo();
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    rebuildHelpRows();
    exportRow->setVisible(!isDemo);
    withdrawRow->setVisible(!isDemo);
    // The consent tile needs a real account and a backend with sign-in by code.
    aiTile->setVisible(!isDemo && codeBackend());
    deleteBlock->setVisible(!isDemo);
    // Looked up by name, and tested because the gap is deleted together with the deletion card.
    if (QWidget *gap = column->findChild<QWidget *>(QStringLiteral("account-delete-gap")))
        gap->setVisible(!isDemo);
    // The three rows are locked together while one of their actions runs. Language, legal text,
    // help pages and sign-out stay usable.
    exportRow->setActive(!actionRunning);
    withdrawRow->setActive(!actionRunning);
    deleteRow->setActive(!actionRunning);
    if (l) {
        settingsSection->title->setText(l->accountSectionSettings());
        settingsSection->title->show();
        privacySection->title->setText(l->accountSectionData());
        privacySection->title->show();
        helpSection->title->setText(l->accountSectionHelp());
        helpSection->title->show();
        // Stays empty when the current code isn't among the choices; the row then shows no value.
        QString languageName;
        const QString code = currentLanguageCode(app);
        for (const LanguageChoice &choice : languageChoices())
            if (choice.code == code)
                languageName = choice.name;
        languageRow->setTexts(l->language(), std::nullopt, languageName);
        exportRow->setTexts(l->exportAccount());
        withdrawRow->setTexts(l->healthConsentWithdrawEntry());
        legalRow->setTexts(l->legalTitle());
        signOutRow->setTexts(isDemo ? l->leaveDemo() : l->signOut());
        deleteRow->setTexts(l->deleteAccount());
    }
    refreshExportProgress();
    for (const std::unique_ptr<Section> &section : sections)
        refreshDividers(*section);
    refreshHead();
}

// Updates photo, badge and title of the head. It is called by each photo change as well as by
// render(), so it has to give the same result when repeated.
void AccountScreen::refreshHead()
{
    ProfilePhotoController &photo = app.profilePhoto();
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    // Changing the photo needs both a user and sign-in by code; otherwise the plain avatar is
    // shown.
    const bool tappable = photo.hasUser() && codeBackend();
    const bool busy = photo.busy();
    plainAvatar->setVisible(!tappable);
    avatarButton->setVisible(tappable);
    plainAvatar->setPhoto(photo.photo(), photo.initials());
    avatar->setPhoto(photo.photo(), photo.initials());
    static_cast<AvatarButton *>(avatarButton)->setBusyState(busy);
    badgeCamera->setVisible(!busy);
    badgeRing->setVisible(busy);
    // The badge sits in the bottom trailing corner: at x = 96 - 32 = 64 from left to right, at x =
    // 0 from right to left, and at y = 64 in both.
    badge->move(avatarButton->layoutDirection() == Qt::RightToLeft ? 0 : 96 - 32, 96 - 32);
    if (l) {
        // removingPhoto is set by changePhoto() around a removal and is what tells the two busy
        // states apart here.
        const QString busyLabel = removingPhoto ? l->loading() : l->profilePhotoSaving();
        const QString label = busy ? busyLabel : l->profilePhotoChange();
        // The label is compared first, so that repeated calls in the same state don't announce it
        // again. Only the step into a busy state is announced, and only while the button is on
        // display.
        if (avatarButton->accessibleName() != label) {
            avatarButton->setAccessibleName(label);
            avatarButton->setToolTip(label);
            if (busy && avatarButton->isVisible()) {
                kit::announce(avatarButton);
            }
        }
        // The sample workspace outranks the user: its label is shown even if the session has a
        // user record.
        const QString title = demo()                 ? l->demoLabel()
                              : app.session().user() ? app.session().user()->email
                                                     : QString();
        headTitle->setFullText(title);
        headTitle->setAccessibleName(title);
    }
}

// Redraws the export strip from the running export's counter. exportProgress is null when no
// export runs, and the strip is hidden then.
void AccountScreen::refreshExportProgress()
{
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    exportStrip->setVisible(exportProgress != nullptr && !demo());
    // Needed here too, because the counter's changed signal calls this method without a render().
    refreshDividers(*privacySection);
    if (!exportProgress || !l)
        return;
    const PartCounter &counter = *exportProgress->counter;
    // A total of 0 means the number of parts isn't known yet. The range from 0 to 0 turns the bar
    // into a moving busy indicator; with 2 of 5 parts saved it stands at 2 in a range up to 5.
    if (counter.total > 0) {
        exportText->setText(l->exportProgress(counter.saved, counter.total));
        exportBar->setRange(0, counter.total);
        exportBar->setValue(counter.saved);
    } else {
        exportText->setText(l->exportPreparing());
        exportBar->setRange(0, 0);
    }
    exportStopButton->setText(l->exportStop());
    // An export fetched in one piece has no point between parts at which it could stop, so it gets
    // no button.
    exportStopButton->setVisible(exportProgress->parted);
    // After a stop request the strip stays until the export has ended; the disabled button shows
    // that the wish was taken.
    exportStopButton->setEnabled(!counter.stopRequested);
}

// Turns a failed action into a message. An ApiFailure is expected and shown by its code; anything
// else gets the general text and goes to the error reporter as well.
void AccountScreen::reportFailure(const std::exception_ptr &error)
{
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    if (!l)
        return;
    try {
        // Thrown again just to sort it by type; both handlers end here, so nothing leaves this
        // method.
        std::rethrow_exception(error);
    } catch (const ApiFailure &failure) {
        message(errorMessage(*l, failure.code()));
    } catch (...) {
        message(l->genericError());
        kit::reportUnexpected(error, app.errorReporter());
    }
}

void AccountScreen::message(const QString &text)
{
    showMessage(this, text);
}

void AccountScreen::stopExport()
{
    if (!exportProgress)
        return;
    // Marks the wish on the shared counter and cancels nothing itself. saveParts() goes on waiting
    // for save() and then words the result by this flag.
    exportProgress->counter->stopRequested = true;
    refreshExportProgress();
}

// Saves a parted export and says how it ended. Called by exportAccount(), which sets actionRunning
// and handles the failures. The shared_ptr is taken by value, so the progress lives as long as
// this coroutine.
QCoro::Task<void> AccountScreen::saveParts(std::shared_ptr<ExportProgress> progress)
{
    std::shared_ptr<ExportSaver> useSaver = saver ? saver : platformExportSaver();
    // The screen's rectangle in global coordinates, taken before the wait while the screen surely
    // exists.
    const std::optional<QRect> anchor = QRect(mapToGlobal(QPoint(0, 0)), size());
    std::shared_ptr<PartCounter> counter = progress->counter;
    // The counter is the sender and is made anew for each export, so the connection ends with it
    // and they don't pile up.
    connect(counter.get(), &PartCounter::changed, this, &AccountScreen::refreshExportProgress);
    QCoro::Task<ExportOutcome> saving =
        forOwner(this, useSaver->save(countedParts(app.session().exportAccountParts(), counter), anchor));
    const ExportOutcome outcome = co_await std::move(saving);
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    if (!l)
        co_return;
    // The larger of the two totals counts, in case the outcome knows fewer parts than were
    // announced: with an outcome total of 0, a counter total of 5 and 2 saved, the message says 2
    // of 5.
    const int total = std::max(outcome.total, counter->total);
    // A stop that came too late, with 3 of 3 saved, fails this test and is reported below as a
    // complete export. A single part saved without a stop gives no message.
    if (counter->stopRequested && total > 0 && outcome.saved < total) {
        // Stopping always says how far it got, also for an export of one part.
        message(l->exportPartsStopped(outcome.saved, total));
    } else if (outcome.total > 1) {
        message(outcome.saved < outcome.total ? l->exportPartsStopped(outcome.saved, outcome.total)
                                              : l->exportPartsSaved(outcome.saved, outcome.total));
    }
}

// Runs one export from start to end: takes actionRunning, shows the strip, saves in parts or as
// one file, then gives both back. Failures are turned into messages here, so the caller sees none
// but OwnerGone.
QCoro::Task<void> AccountScreen::exportAccount()
{
    // The disabled row isn't enough, since the withdrawal dialog can start an export as well.
    if (actionRunning)
        co_return;
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    if (demo()) {
        if (l)
            message(l->demoOnlyAction());
        co_return;
    }
    actionRunning = true;
    auto progress = std::make_shared<ExportProgress>();
    progress->parted = codeBackend() && app.session().partedExport();
    // Set before render(), which shows the strip and disables the rows from these two members.
    exportProgress = progress;
    render();
    try {
        if (progress->parted) {
            QCoro::Task<void> saving = saveParts(progress);
            co_await std::move(saving);
        } else {
            QCoro::Task<QByteArray> exporting = forOwner(this, app.session().exportAccount());
            const QByteArray bytes = co_await std::move(exporting);
            // bytes lives in the coroutine's frame and so lasts until the sharing has ended.
            QCoro::Task<void> sharing = forOwner(this, exportBytes(bytes, QStringLiteral("Vorlind-Export.zip"),
                                                                   QStringLiteral("application/zip"), this));
            co_await std::move(sharing);
        }
    } catch (const OwnerGone &) {
        throw;
    } catch (...) {
        reportFailure(std::current_exception());
    }
    // Cleared before render(), which would otherwise leave the strip on display and the rows
    // disabled.
    exportProgress.reset();
    actionRunning = false;
    render();
}

// Deletes the account by a code or by the password, depending on the backend. Also the last step
// of withdrawHealthConsent().
QCoro::Task<void> AccountScreen::deleteAccount()
{
    if (actionRunning)
        co_return;
    if (demo()) {
        if (const AppLocalizations *l = AppLocalizations::maybeOf(this))
            message(l->demoOnlyAction());
        co_return;
    }
    if (!codeBackend()) {
        // actionRunning must not be set yet: deleteWithPassword() tests it after its dialog and
        // would give up at once.
        co_await deleteWithPassword();
        co_return;
    }
    actionRunning = true;
    render();
    // Keeps the failure until the flag is released and the rows are active again. Unlike in
    // exportAccount() it then goes on to the caller, without a message from here.
    std::exception_ptr failure;
    try {
        QPointer<DeleteWithCodeDialog> dialog = new DeleteWithCodeDialog(app, window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QCoro::Task<std::optional<int>> asking = forOwner(this, awaitDialog(dialog));
        co_await std::move(asking);
    } catch (const OwnerGone &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    actionRunning = false;
    render();
    if (failure)
        std::rethrow_exception(failure);
}

// Asks for the password and deletes with it. Nothing is locked while the dialog is open; the flag
// is taken after the answer.
QCoro::Task<void> AccountScreen::deleteWithPassword()
{
    QPointer<DeleteWithPasswordDialog> dialog = new DeleteWithPasswordDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QString password;
    // The dialog deletes itself when it closes, so the password is read as it is accepted and not
    // after the wait.
    connect(dialog, &QDialog::accepted, this, [dialog, &password] {
        if (dialog)
            password = dialog->typed();
    });
    QCoro::Task<std::optional<int>> asking = forOwner(this, awaitDialog(dialog));
    const std::optional<int> answer = co_await std::move(asking);
    // No answer, or one other than Accepted, ends here without a change. The flag is tested again
    // because another action may have begun while the dialog was open.
    if (!answer || *answer != QDialog::Accepted || actionRunning)
        co_return;
    actionRunning = true;
    render();
    try {
        AppController *controller = &app;
        QCoro::Task<void> deleting = forOwner(this, controller->deleteAccount(password));
        co_await std::move(deleting);
    } catch (const OwnerGone &) {
        throw;
    } catch (...) {
        reportFailure(std::current_exception());
    }
    actionRunning = false;
    render();
}

// Explains the withdrawal, offers an export on the way and goes on to the deletion if the user
// agrees. actionRunning is tested but not taken here: exportAccount() and deleteAccount() take it
// themselves and would return at once if it were already set.
QCoro::Task<void> AccountScreen::withdrawHealthConsent()
{
    if (actionRunning)
        co_return;
    QPointer<AccountScreen> self(this);
    std::function<QCoro::Task<void>()> onExport = [self]() -> QCoro::Task<void> {
        // The dialog keeps this function and may call it when the screen is gone, hence the
        // QPointer. The caller still needs a task to wait for, so it gets one that ends at once.
        if (self)
            return self->exportAccount();
        return []() -> QCoro::Task<void> { co_return; }();
    };
    QCoro::Task<bool> asking = forOwner(this, confirmHealthConsentWithdraw(this, std::move(onExport)));
    const bool goOn = co_await std::move(asking);
    if (goOn)
        co_await deleteAccount();
}

void AccountScreen::openPage(const QString &path)
{
    // A page without an address and a link that can't be opened end in the same message.
    const std::optional<QUrl> address = ProductConfig::page(path, settings);
    if (!address || !openLink(*address)) {
        if (const AppLocalizations *l = AppLocalizations::maybeOf(this))
            message(l->linkOpenFailed());
    }
}

// Lets the user choose between removing and replacing the photo, runs the choice and shows its
// outcome. It doesn't take actionRunning; the controller's busy() guards the photo instead.
QCoro::Task<void> AccountScreen::changePhoto()
{
    ProfilePhotoController *controller = &app.profilePhoto();
    // The controller could vanish during a wait, so this pointer is tested after the choice and
    // again after the picking. The reporter is copied beforehand for the same reason.
    QPointer<ProfilePhotoController> photo(controller);
    const kit::ErrorReport report = app.errorReporter();
    const bool hasPhoto = controller->photo().has_value();
    QCoro::Task<std::optional<ProfilePhotoChoice>> choosing =
        forOwner(this, showProfilePhotoSheet(this, false, hasPhoto));
    const std::optional<ProfilePhotoChoice> choice = co_await std::move(choosing);
    if (!choice || !photo)
        co_return;
    ProfilePhotoResult result;
    if (*choice == ProfilePhotoChoice::remove) {
        // Set before refreshHead(), and reset on both ways out below, so that a later save isn't
        // labelled as a removal.
        removingPhoto = true;
        refreshHead();
        try {
            QCoro::Task<ProfilePhotoResult> removing = forOwner(this, controller->remove());
            result = co_await std::move(removing);
        } catch (const OwnerGone &) {
            throw;
        } catch (...) {
            removingPhoto = false;
            refreshHead();
            throw;
        }
        removingPhoto = false;
        refreshHead();
    } else {
        std::optional<QByteArray> bytes;
        try {
            QCoro::Task<std::optional<QByteArray>> picking =
                forOwner(this, controller->source().pick(*choice == ProfilePhotoChoice::camera));
            bytes = co_await std::move(picking);
        } catch (const OwnerGone &) {
            throw;
        } catch (const ProfilePhotoDenied &) {
            if (const AppLocalizations *l = AppLocalizations::maybeOf(this))
                message(l->profilePhotoAccessDenied());
            co_return;
        } catch (...) {
            if (const AppLocalizations *l = AppLocalizations::maybeOf(this))
                message(l->genericError());
            kit::reportUnexpected(std::current_exception(), report);
            co_return;
        }
        // Without picked bytes there is nothing to save, and the photo stays as it is without a
        // message.
        if (!bytes || !photo)
            co_return;
        QCoro::Task<ProfilePhotoResult> saving = forOwner(this, controller->save(*bytes));
        result = co_await std::move(saving);
    }
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    if (!l)
        co_return;
    // Reached by removal and saving alike. The busy outcome stays silent, as nothing was changed
    // by this call.
    switch (result.outcome) {
    case ProfilePhotoOutcome::saved:
        message(l->profilePhotoSaved());
        break;
    case ProfilePhotoOutcome::removed:
        message(l->profilePhotoRemoved());
        break;
    case ProfilePhotoOutcome::unreadable:
        message(l->profilePhotoUnreadable());
        break;
    case ProfilePhotoOutcome::failed:
        message(result.code ? errorMessage(*l, *result.code) : QString());
        break;
    case ProfilePhotoOutcome::busy:
        break;
    }
}

// Widens the margins from a width of 720 on. At 720 the sides take 32 each, which leaves up to 656
// for the column; it reaches its full 680 at 744, scroll bar aside. The bottom margin is 40 at
// both sizes.
void AccountScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (QWidget *canvas = column->parentWidget()) {
        const bool wide = width() >= 720;
        canvas->layout()->setContentsMargins(wide ? 32 : 16, wide ? 56 : 24, wide ? 32 : 16, 40);
    }
}
