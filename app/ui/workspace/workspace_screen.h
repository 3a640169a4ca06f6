#pragma once

#include "app_controller.h"
#include "models/deadline.h"
#include "models/document.h"

#include "ui/kit/rows_block.h"
#include "ui/kit/localized_view.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppLocalizations;
class CaptureService;
class Clock;
class DeadlineOverview;
class DocumentDetailScreen;
class DocumentListHeader;
class DocumentRowMenu;
class DocumentRowsView;
class HomeFrame;
class ProfileAvatar;
class IncomingInbox;
class QAction;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SearchIncompleteHint;
class WorkspaceCard;
class WorkspaceIntake;
class WorkspaceSearch;

// Makes the capture service of one add action or intake.
using CaptureServiceFactory = std::function<std::unique_ptr<CaptureService>()>;

// The main screen of a signed-in user or of the sample workspace: the navigation frame with the
// Documents tab (the list header, the filed card slot, the uploads waiting on this device, the
// document rows and paging) or the Deadlines tab. Files enter the upload queue only here.
class WorkspaceScreen : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    // clock: the search debounce and the snack bars; the system clock when none.
    WorkspaceScreen(AppController &controller, IncomingInbox *inbox, CaptureServiceFactory captureFactory,
                    QWidget *parent = nullptr, Clock *clock = nullptr);
    ~WorkspaceScreen() override;

    WorkspaceIntake &intake() const { return *imports; }
    WorkspaceSearch &search() const { return *searching; }
    HomeFrame *frame() const { return homeFrame; }
    DocumentRowsView *rows() const { return rowsView; }
    DocumentListHeader *header() const { return listHeader; }

    void add(std::optional<QString> direct = std::nullopt);
    void openDocument(const OvraDocument &document, const std::optional<DocumentSearchMatch> &match);
    void message(const QString &text);
    // The on-screen keyboard is open (a platform reports it): the add button hides.
    void setKeyboardOpen(bool open);
    // The screen's own command, reload: its menu (a right click or the menu key on the Documents
    // tab) shows it and F5 and Ctrl+R trigger it.
    QAction *reloadAction() const { return reloadCommand; }
    // The list rows' menu and its commands.
    DocumentRowMenu &rowCommands() const { return *rowMenu; }
    // The selected tab: 0 the documents, 2 the deadlines (0 while deadlines are not offered).
    // A new session starts on the documents.
    int selectedTab() const;
    // Selects the tab; the deadlines tab loads the deadlines again.
    void setTab(int index);

protected:
    void retext() override;
    void showEvent(QShowEvent *event) override;

private:
    // What the screen shows, each brought up to date on its own.
    enum class Part : unsigned {
        frame = 1u << 0, // the tabs, the badge, the account picture, the body
        card = 1u << 1, // the filed card slot
        header = 1u << 2, // the list's header: greeting, tiles, search
        drafts = 1u << 3, // uploads waiting on this device
        list = 1u << 4, // the rows and their hints
        all = 0x1Fu,
    };
    Q_DECLARE_FLAGS(Parts, Part)

    void refresh();
    // Brings up to date the given parts of the screen.
    void refreshParts(Parts what);
    // Follows the state: what of the screen shows each of the controller's parts.
    void follow();
    void followSession();
    void followPart(Parts what);
    void refreshDrafts();
    // The menu of a file waiting to be uploaded, and what its entries do.
    QCoro::Task<void> showDraftMenu(LocalDraft draft, QPointer<QWidget> anchor);
    QCoro::Task<void> actOnDraft(LocalDraft draft, bool uploadNow);
    bool shown() const;
    // Puts the rows on the library's documents, filtered and searched as the screen shows them.
    void listRows(const AppLocalizations &l, const QString &language);
    bool searchPending() const;
    void focusSearch();
    void closeSearch();
    void openDeadlineDocument(const Deadline &deadline);
    // The document with its deadline sheet open, where every suggestion is offered.
    void openDocumentDeadlines(const OvraDocument &document);
    // The document screen, its requests of the main screen connected.
    DocumentDetailScreen *followedDocument(DocumentDetailScreen *screen);
    void openReminderDocument();
    void openAccount();
    void showAccountPicture();
    void leaveDemo();
    void resetSearchNow();
    void reload();
    void showCommandMenu(QPoint globalPosition);

    AppController &controller;
    int tab = 0;
    std::optional<SessionKey> tabSession; // the session the tab was chosen in
    QPointer<IncomingInbox> inbox;
    std::unique_ptr<Clock> ownClock;
    Clock *clock = nullptr;
    WorkspaceIntake *imports = nullptr;
    WorkspaceSearch *searching = nullptr;
    bool started = false;
    bool focusSearchAfterTab = false;

    HomeFrame *homeFrame = nullptr;
    QScrollArea *documentArea = nullptr;
    QPointer<DeadlineOverview> deadlineOverview;
    QPointer<ProfileAvatar> frameAvatar;
    // The list's parts that most starts never show, each built into its slot the first time it does.
    static QVBoxLayout *listSlot(QVBoxLayout *list);
    void ensureDrafts();
    void ensureIncompleteHint();
    void ensureWaiting();
    void ensureNoResults();
    void ensureLoadMore();
    QWidget *listColumn = nullptr;
    QVBoxLayout *draftsSlot = nullptr;
    QVBoxLayout *incompleteSlot = nullptr;
    QHBoxLayout *waitingRow = nullptr;
    QVBoxLayout *noResultsSlot = nullptr;
    QHBoxLayout *moreRow = nullptr;
    DocumentListHeader *listHeader = nullptr;
    WorkspaceCard *cardSlot = nullptr;
    RowsBlock draftRows;
    QLabel *draftsHeading = nullptr;
    SearchIncompleteHint *incompleteHint = nullptr;
    QProgressBar *waiting = nullptr;
    QWidget *noResults = nullptr;
    QLabel *noResultsTitle = nullptr;
    QPushButton *resetFilters = nullptr;
    QLabel *noResultsBody = nullptr;
    DocumentRowsView *rowsView = nullptr;
    // What the rows were last listed by: a change filters them anew.
    struct RowsListing
    {
        bool demo = false;
        bool searchPending = false;
        std::optional<QString> category; // the sample workspace's
        QString searchText;
        const AppLocalizations *texts = nullptr; // the sample workspace's
        bool operator==(const RowsListing &) const = default;
    };
    std::optional<RowsListing> rowsListing;
    QPushButton *loadMore = nullptr;
    QAction *reloadCommand = nullptr;
    DocumentRowMenu *rowMenu = nullptr;
};
