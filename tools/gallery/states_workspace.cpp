// Gallery states of the main screen and the library's menus and dialogs.

#include "gallery.h"

#include "app/app_controller_fixture.h"
#include "l10n/app_localizations.h"
#include "platform/async/background_task.h"
#include "services/deadlines/deadline_controller.h"
#include "support/fake_deadline_backend.h"
#include "support/test_data.h"
#include "ui/kit/navigator.h"
#include "ui/document_kit/delete_confirm_dialog.h"
#include "ui/document_kit/import_report_dialog.h"
#include "ui/document_kit/document_folders.h"
#include "ui/document_kit/document_rows_view.h"
#include "ui/document_kit/document_menu.h"
#include "ui/root/ovra_app.h"
#include "ui/domain/text_helpers.h"
#include "ui/workspace/capture_sheet.h"
#include "ui/workspace/workspace_screen.h"
#include "ui/kit/tokens.h"
#include "ui/deadlines/deadline_row.h"
#include "services/backend/api_failure.h"

#include <algorithm>
#include <QContextMenuEvent>
#include <QFile>
#include <QVBoxLayout>

#include <tuple>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QPushButton>
#include <QTest>

namespace {

// The main screen as the program's root shows it.
WorkspaceScreen *screenIn(GalleryContext &context)
{
    ControllerFixture &sample = context.sample();
    OvraApp *root = programRoot(sample);
    // Its first page on the sample's clock, so that "in 3 days" agrees with the sample's dates.
    auto *screen =
        new WorkspaceScreen(*sample.controller, nullptr, {}, root->navigator()->pageParent(), &sample.clock);
    // The root already has a home of its own. Its pointer is taken before setHome, since home()
    // answers with the new screen afterwards.
    QWidget *routed = root->navigator()->home();
    root->navigator()->setHome(screen);
    delete routed; // now, so that nothing finds it before the event loop would delete it
    return screen;
}

// The root view the screen is the first page of.
QWidget *navigatorOf(WorkspaceScreen *screen)
{
    // Climbs until it meets the OvraApp. Without one above the screen it ends at the topmost
    // parent, so the result is not null for a screen that exists.
    QWidget *w = screen;
    while (w->parentWidget() && !qobject_cast<OvraApp *>(w))
        w = w->parentWidget();
    return w;
}

OvraDocument stored(ControllerFixture &sample, const QString &owner, const QString &title,
                    const QString &category, int daysAgo, const QString &status = QStringLiteral("ready"))
{
    // Dates count back from the sample's clock, not the machine's: daysAgo 3 is the clock's now
    // minus three days. Callers go on with the returned document, since that is the one whose id
    // the backend knows.
    OvraDocument d;
    d.title = title;
    d.category = category;
    d.status = status;
    d.createdAt = Instant::fromDateTime(sample.clock.now().addDays(-daysAgo));
    return sample.backend->addDocument(owner, d);
}

// A library with folders, several categories, a document being read and a failed one.
void fillLibrary(ControllerFixture &sample, const OvraUser &user)
{
    // This writes to the fake backend only. The controller sees nothing of it until a reload, so
    // the callers reload after filling.
    sample.backend->addFolder(user.id, QStringLiteral("Steuern 2026"), QStringLiteral("finance"));
    sample.backend->addFolder(user.id, QStringLiteral("Wohnung"));
    stored(sample, user.id, QStringLiteral("Nebenkostenabrechnung 2025"), QStringLiteral("housing"), 3);
    stored(sample, user.id, QStringLiteral("Beitragsanpassung Krankenversicherung"), QStringLiteral("health"),
           5);
    stored(sample, user.id, QStringLiteral("Lohnsteuerbescheinigung"), QStringLiteral("finance"), 9);
    stored(sample, user.id, QStringLiteral("Kfz-Versicherung Jahresrechnung"), QStringLiteral("insurance"),
           14);
    stored(sample, user.id, QStringLiteral("Arbeitsvertrag Nachtrag"), QStringLiteral("work"), 20);
    OvraDocument failed = stored(sample, user.id, QStringLiteral("Scan 12"), QStringLiteral("other"), 1);
    // Stored as ready like the others and turned into a failed document afterwards, by the id the
    // backend returned.
    sample.backend->failDocument(failed.id);
    // Zero days old, this is the newest document. It has no title because it is still being
    // processed, which openRename has to allow for.
    stored(sample, user.id, QString(), QStringLiteral("other"), 0, QStringLiteral("processing"));
}

QWidget *listed(GalleryContext &context)
{
    ControllerFixture &sample = context.sample();
    const OvraUser user = sample.startSignedIn();
    fillLibrary(sample, user);
    // The controller holds the documents before the screen is built, so the screen starts with a
    // filled library. What is returned is the root around the screen; overListed looks the screen
    // up inside it.
    stand_in::await(sample.controller->reload());
    context.settle(std::chrono::seconds(1));
    return navigatorOf(screenIn(context));
}

// A library whose rent contract has these deadlines: id, label and days from today.
void withDeadlines(ControllerFixture &sample, const OvraUser &user,
                   const QList<std::tuple<QString, QString, int>> &deadlines)
{
    // Fills the library itself, so callers only sign in first. Together with the rent contract
    // below, the library then has eight documents.
    fillLibrary(sample, user);
    // The day is the sample clock's, in local time. Offsets are added to it, so -2 is a deadline
    // two days overdue whatever day the gallery runs on.
    const QDate today = sample.clock.now().toLocalTime().date();
    const OvraDocument rent =
        stored(sample, user.id, QStringLiteral("Mietvertrag Neustadt"), QStringLiteral("housing"), 30);
    QList<Deadline> rows;
    for (const auto &[id, label, days] : deadlines) {
        // Each deadline points at the rent contract by its id and also carries a copy of that
        // document's title and category.
        Deadline d = makeDeadline(id, rent.id, today.addDays(days));
        d.label = label;
        d.documentTitle = rent.title;
        d.documentCategory = rent.category;
        rows << d;
    }
    // The table is replaced as a whole, and before the two loads: the reload fetches the
    // documents, then the deadline controller fetches these rows.
    sample.codeBackend->deadlineTable.rows = rows;
    stand_in::await(sample.controller->reload());
    stand_in::await(sample.controller->deadlines().load());
}

} // namespace

GALLERY_STATE("workspace-first-run", "the main screen with an empty library")
{
    context.sample().startSignedIn();
    return navigatorOf(screenIn(context));
}

GALLERY_STATE("workspace-loading", "the main screen while the first page loads")
{
    ControllerFixture &sample = context.sample();
    const OvraUser user = sample.startSignedIn();
    stored(sample, user.id, QStringLiteral("Mietvertrag"), QStringLiteral("housing"), 2);
    // The root first: it reads the account's consents back, which a held load would keep waiting.
    QWidget *page = navigatorOf(screenIn(context));
    // Static, because the held request still waits on the gate after this function has returned.
    // Nothing here opens it, which keeps the page loading.
    static FakeGate gate;
    sample.backend->next(QStringLiteral("listDocuments")).waitFor(gate);
    // Started without awaiting it: the gate stays shut, so an await here would not come back.
    startInBackground(sample.controller->reload(), {});
    return page;
}

GALLERY_STATE("workspace-error", "the main screen when the library could not be loaded")
{
    ControllerFixture &sample = context.sample();
    sample.startSignedIn();
    // The prepared failure applies to the next listDocuments call, so it has to be set right
    // before the reload that should meet it.
    sample.backend->next(QStringLiteral("listDocuments")).fail(QStringLiteral("connection_error"), 0);
    // The failure is wanted here. Catching it lets the state go on to build the screen over what
    // the failed reload left in the controller.
    try {
        stand_in::await(sample.controller->reload());
    } catch (...) {
    }
    return navigatorOf(screenIn(context));
}

GALLERY_STATE("workspace-listed", "the library with folders, counts, a document being read and a failed one")
{
    return listed(context);
}

// What the window says when a file cannot be kept because the system's secure store failed (a
// desktop without a keyring).
GALLERY_STATE("workspace-no-keyring",
              "the library after a chosen file could not be kept: no keyring holds the key to encrypt it")
{
    ControllerFixture &sample = context.sample();
    sample.startSignedIn();
    WorkspaceScreen *screen = screenIn(context);
    QWidget *page = navigatorOf(screen);
    context.afterShown([screen, &context] {
        context.settle();
        // The message is looked up by its error code in the screen's language. It is shown after a
        // first settle, over a finished page, and the settle after it gives the message time to
        // appear.
        screen->message(
            errorMessage(AppLocalizations::of(screen), QStringLiteral("secure_store_unavailable")));
        context.settle();
    });
    return page;
}

GALLERY_STATE("workspace-deadline-line", "the library with an overdue deadline named above the list")
{
    ControllerFixture &sample = context.sample();
    withDeadlines(sample, sample.startSignedIn(),
                  {{QStringLiteral("rent"), QStringLiteral("Miete überweisen"), -2}});
    QWidget *page = navigatorOf(screenIn(context));
    context.settle(std::chrono::seconds(1));
    return page;
}

GALLERY_STATE("workspace-deadlines-tab", "the main screen on its Deadlines tab")
{
    ControllerFixture &sample = context.sample();
    withDeadlines(sample, sample.startSignedIn(),
                  {{QStringLiteral("rent"), QStringLiteral("Miete überweisen"), -2},
                   {QStringLiteral("meter"), QStringLiteral("Zählerstand melden"), 3},
                   {QStringLiteral("tax"), QStringLiteral("Steuererklärung abgeben"), 40}});
    WorkspaceScreen *screen = screenIn(context);
    // Index 2 is the Deadlines tab, which kit-snack-bar opens the same way.
    screen->setTab(2);
    QWidget *page = navigatorOf(screen);
    context.settle(std::chrono::seconds(1));
    return page;
}

GALLERY_STATE("workspace-search-incomplete", "a search whose server page was incomplete")
{
    ControllerFixture &sample = context.sample();
    const OvraUser user = sample.startSignedIn();
    fillLibrary(sample, user);
    // The library as loaded first (its tiles and counts), then the search.
    stand_in::await(sample.controller->reload());
    // Switched on between the reload and the search, so that only the search gets an incomplete
    // answer.
    sample.backend->incompleteSearch = true;
    stand_in::await(sample.controller->library().search(QStringLiteral("Versicherung")));
    return navigatorOf(screenIn(context));
}

GALLERY_STATE("workspace-sample", "the sample workspace")
{
    ControllerFixture &sample = context.sample();
    // Nobody signs in here: the controller is initialized and then switched to the sample
    // workspace before the screen is built on it.
    stand_in::await(sample.controller->initialize());
    sample.controller->enterDemo();
    return navigatorOf(screenIn(context));
}

namespace {

CapturedFile letterFile(const QString &name)
{
    // Every name gets the bytes of the same test PDF, so the two files of
    // workspace-waiting-uploads differ in name only.
    QFile file(testDataPath(QStringLiteral("capture/pdf/plain-1.pdf")));
    file.open(QIODevice::ReadOnly);
    return CapturedFile(file.readAll(), name, QStringLiteral("application/pdf"));
}

// The first visible widget of that name in the window, or none.
template<typename W = QWidget>
W *visibleIn(QWidget *root, const QString &name)
{
    // Several widgets may share a name, and findChild could return a hidden one. Nothing counts as
    // visible before the window shows, so this is for use inside afterShown. The root itself is
    // not searched.
    for (W *candidate : root->findChildren<W *>(name))
        if (candidate->isVisible())
            return candidate;
    return nullptr;
}

// Scrolls the page that holds the widget until it is in view, as a person scrolling down would.
void scrollTo(QWidget *widget)
{
    // A null widget is allowed and does nothing, so the result of visibleIn can be passed straight
    // in. The climb stops at the nearest scroll area; without one nothing moves.
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            // No margin sideways, but some above and below, so that the widget does not end flush
            // with the edge of the view.
            area->ensureWidgetVisible(widget, 0, OvraSpace::xl);
            return;
        }
}

// An upload of the library whose reading the server has not finished (or has failed), as the
// main screen tracks it after the person added it.
QWidget *withUpload(GalleryContext &context,
                    std::function<void(ControllerFixture &, const OvraDocument &)> server)
{
    ControllerFixture &sample = context.sample();
    const OvraUser user = sample.startSignedIn();
    fillLibrary(sample, user);
    stand_in::await(sample.controller->reload());
    const std::optional<OvraDocument> up =
        stand_in::await(sample.controller->uploads().import(letterFile(QStringLiteral("Rechnung.pdf"))));
    // The server step is skipped when the import returned no document or the caller passed an
    // empty function. With an empty one the upload stays as it was, still being read, which is
    // what workspace-reading-card shows.
    if (up && server)
        server(sample, *up);
    QWidget *page = navigatorOf(screenIn(context));
    // The server step changed the backend behind the controller's back, so the program gets longer
    // than in the other states to notice and show the card.
    context.settle(std::chrono::seconds(3));
    return page;
}

// The listed library with what the main screen opens over it (a dialog, a sheet, a menu) and
// then the steps, each run in the window after the one before.
using Opener = std::function<void(WorkspaceScreen *screen, AppController &controller)>;
QWidget *overListed(GalleryContext &context, Opener opener,
                    QList<std::function<void(QWidget *window)>> steps = {})
{
    QWidget *page = listed(context);
    AppController *controller = context.sample().controller.get();
    // The opener runs only once the window shows, because dialogs, sheets and menus need a visible
    // screen to lie over. The screen is found inside the root that listed() returned.
    context.afterShown(
        [page, controller, opener] { opener(page->findChild<WorkspaceScreen *>(), *controller); });
    for (const auto &step : std::as_const(steps)) {
        QWidget *window = context.window();
        // The step is captured by value, since the list is gone by the time it runs. Each step is
        // registered on its own and in order, because a later one may need what an earlier one
        // opened.
        context.afterShown([step, window, &context] {
            step(window);
            // The settles let a dialog opened by this step appear before the next step looks for
            // it by name.
            context.settle();
            context.settle();
        });
    }
    return page;
}

// The first visible widget of that name in any window of the program.
template<typename W = QWidget>
W *visibleAnywhere(const QString &name)
{
    // Dialogs can be windows of their own, so the search covers the whole program and not only the
    // gallery's window. Widgets of the right name but another class are passed over.
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == name && w->isVisible())
            if (auto *found = qobject_cast<W *>(w))
                return found;
    return nullptr;
}

void click(const QString &name)
{
    // Without a visible button of that name the click is dropped silently, and the picture simply
    // shows the state before it.
    if (auto *button = visibleAnywhere<QAbstractButton>(name))
        button->click();
}

// Types into the named field of the named dialog (emptied first) and presses its button.
std::function<void(QWidget *)> saveWith(const QString &dialog, const QString &field, const QString &text,
                                        const QString &button)
{
    // Captured by value, because the returned step runs long after saveWith has returned. The
    // dialog is looked up when the step runs, as it does not exist earlier; without it the step
    // does nothing.
    return [=](QWidget *) {
        auto *top = visibleAnywhere(dialog);
        if (!top)
            return;
        if (auto *edit = top->findChild<QLineEdit *>(field)) {
            // A field may open with a text already in it, so it is emptied before typing. An empty
            // text types no keys and leaves the field empty, as workspace-rename-empty needs.
            edit->clear();
            QTest::keyClicks(edit, text);
        }
        if (auto *save = top->findChild<QPushButton *>(button))
            save->click();
    };
}

void openRename(WorkspaceScreen *screen, AppController &controller)
{
    // A filed document: the first of the list is still being read and has no title to change.
    const QList<OvraDocument> documents = controller.library().documents();
    // Takes the first document with a title and falls back to the first of the list when none has
    // one. The list must not be empty; listed() sees to that.
    const auto titled = std::find_if(documents.begin(), documents.end(),
                                     [](const OvraDocument &d) { return !d.title.isEmpty(); });
    // Runs in the background because the task waits for an answer in the dialog, which nobody
    // gives while the opener is running.
    startInBackground(renameDocument(screen, controller,
                                     titled != documents.end() ? *titled : documents.first()),
                      {});
}

void openFolders(WorkspaceScreen *screen, AppController &controller)
{
    startInBackground(showDocumentFolders(screen, controller), {});
}

// A step for overListed after openFolders: the button it clicks belongs to the folder picker.
const auto createFolder = [](QWidget *) { click(QStringLiteral("folder-create")); };

} // namespace

GALLERY_STATE("workspace-waiting-uploads",
              "two files added without a connection, waiting on this device for their upload")
{
    ControllerFixture &sample = context.sample();
    const OvraUser user = sample.startSignedIn();
    fillLibrary(sample, user);
    stand_in::await(sample.controller->reload());
    for (const QString &name :
         {QStringLiteral("Kontoauszug November.pdf"), QStringLiteral("Rezept Apotheke.pdf")}) {
        // Inside the loop because a prepared failure serves one call only; each file needs its
        // own.
        sample.backend->next(QStringLiteral("uploadDocument")).fail(ApiFailure::connectionError());
        // The failed upload is expected. Catching it lets the second file follow and the screen be
        // built with both still waiting.
        try {
            stand_in::await(sample.controller->uploads().import(letterFile(name)));
        } catch (...) {
        }
    }
    QWidget *page = navigatorOf(screenIn(context));
    context.settle(std::chrono::seconds(1));
    return page;
}

GALLERY_STATE("workspace-load-more", "the end of a library page with more to load: its \"load more\" button")
{
    ControllerFixture &sample = context.sample();
    const OvraUser user = sample.startSignedIn();
    // Set before the reload, so that the first page is cut: of the seven documents from
    // fillLibrary five are loaded, and the two left over bring up the button.
    sample.backend->pageSize = 5;
    fillLibrary(sample, user);
    stand_in::await(sample.controller->reload());
    QWidget *page = navigatorOf(screenIn(context));
    context.afterShown([page, &context] {
        context.settle();
        scrollTo(visibleIn(page, QStringLiteral("document-load-more")));
    });
    return page;
}

GALLERY_STATE("workspace-no-results", "a search that finds no document")
{
    ControllerFixture &sample = context.sample();
    const OvraUser user = sample.startSignedIn();
    fillLibrary(sample, user);
    stand_in::await(sample.controller->reload());
    QWidget *page = navigatorOf(screenIn(context));
    context.afterShown([page, &context] {
        // Typed into the field of the shown screen, unlike workspace-search-incomplete, which
        // searches through the library before the screen exists. No title in fillLibrary contains
        // the word.
        if (auto *field = visibleIn<QLineEdit>(page, QStringLiteral("document-search"))) {
            field->setFocus();
            QTest::keyClicks(field, QStringLiteral("Hundesteuer"));
        }
        context.settle(std::chrono::seconds(1));
        context.settle(std::chrono::seconds(1));
    });
    return page;
}

GALLERY_STATE("workspace-reading-card", "the reading card of an upload the server is still reading")
{
    return withUpload(context, {});
}

GALLERY_STATE("workspace-unreadable-card", "the unreadable card of an upload the server could not read")
{
    return withUpload(context, [](ControllerFixture &sample, const OvraDocument &up) {
        sample.backend->failDocument(up.id);
    });
}

GALLERY_STATE("workspace-filed-card-suggestion",
              "the filed card of a freshly read letter with a payment deadline to save")
{
    return withUpload(context, [](ControllerFixture &sample, const OvraDocument &up) {
        // The text goes into the row before the document is filed, so that it is already there
        // when the upload turns up as filed. The sentence holds the amount and the date for the
        // suggested deadline.
        if (FakeDocumentRow *row = sample.backend->row(up.id))
            row->document.text =
                QStringLiteral("Stadtwerke Neustadt\n\nBitte zahlen Sie den Betrag von 80,00 EUR bis "
                               "zum 07.01.2027 auf unser Konto.\n");
        sample.backend->fileDocument(up.id, QStringLiteral("finance"),
                                     QStringLiteral("Rechnung Stadtwerke Dezember"));
    });
}

GALLERY_STATE("workspace-duplicate-hint",
              "the filed card of an upload that repeats an earlier letter, with its duplicate hint")
{
    return withUpload(context, [](ControllerFixture &sample, const OvraDocument &up) {
        // The earlier letter must belong to the same user, so its owner is read from the upload's
        // own row.
        const QString owner = sample.backend->row(up.id) ? sample.backend->row(up.id)->ownerId : QString();
        const OvraDocument earlier = stored(sample, owner, QStringLiteral("Rechnung Stadtwerke Dezember"),
                                            QStringLiteral("finance"), 12);
        // The row is asked for again, since a pointer from before stored() might not survive the
        // added document. The link is set before filing, so that the filed card can show the hint
        // from the start.
        if (FakeDocumentRow *row = sample.backend->row(up.id))
            row->document.duplicateOf = earlier.id;
        sample.backend->fileDocument(up.id, QStringLiteral("finance"),
                                     QStringLiteral("Rechnung Stadtwerke Dezember"));
    });
}

GALLERY_STATE("kit-snack-bar",
              "a message with an action at the bottom of a page: a deadline ticked done, with its undo")
{
    ControllerFixture &sample = context.sample();
    withDeadlines(sample, sample.startSignedIn(),
                  {{QStringLiteral("rent"), QStringLiteral("Miete überweisen"), -2},
                   {QStringLiteral("meter"), QStringLiteral("Zählerstand melden"), 3}});
    WorkspaceScreen *screen = screenIn(context);
    screen->setTab(2);
    QWidget *page = navigatorOf(screen);
    context.afterShown([page, &context] {
        context.settle(std::chrono::seconds(1));
        for (DeadlineRow *row : page->findChildren<DeadlineRow *>())
            if (auto *box = row->findChild<QCheckBox *>(); box && box->isVisible()) {
                // One tick is enough for the message. Leaving the loop at once also avoids
                // touching rows that the tick may have removed from the list.
                box->click();
                break;
            }
        for (int i = 0; i < 5; ++i)
            context.settle();
    });
    return page;
}

GALLERY_STATE("workspace-filed-card", "the filed card of a freshly read upload")
{
    return withUpload(context, [](ControllerFixture &sample, const OvraDocument &up) {
        sample.backend->fileDocument(up.id, QStringLiteral("finance"),
                                     QStringLiteral("Rechnung Stadtwerke Dezember"));
    });
}

GALLERY_STATE("workspace-context-menu",
              "the row menu of a filed document, every entry down to the destructive one")
{
    return overListed(context, [](WorkspaceScreen *screen, AppController &) {
        auto *rows = screen->findChild<DocumentRowsView *>();
        // The third row, or the last one of a shorter list: seven rows give min(2, 6) = 2, two
        // rows give 1. The newest rows are passed over because they hold the unfinished and the
        // failed document.
        const QModelIndex index = rows->model()->index(std::min(2, rows->model()->rowCount() - 1), 0);
        const QRect r = rows->visualRect(index);
        // The event needs the point twice, in the viewport's coordinates and in the screen's. It
        // can live on the stack because sendEvent delivers it before returning and does not take
        // ownership.
        QContextMenuEvent event(QContextMenuEvent::Mouse, r.center(),
                                rows->viewport()->mapToGlobal(r.center()));
        QCoreApplication::sendEvent(rows->viewport(), &event);
    });
}

GALLERY_STATE("workspace-rename", "the rename dialog of a document")
{
    return overListed(context, &openRename);
}

GALLERY_STATE("workspace-rename-empty", "the rename dialog saved with an empty name: its field in error")
{
    return overListed(context, &openRename,
                      {saveWith(QStringLiteral("rename-dialog"), QStringLiteral("rename-name"), {},
                                QStringLiteral("rename-save"))});
}

GALLERY_STATE("workspace-add-sheet",
              "the \"Add a document\" sheet opened with the add button: the ways of adding one")
{
    // With something to paste, so that the sheet offers more than the file dialog alone.
    return overListed(context, [](WorkspaceScreen *screen, AppController &) {
        startInBackground(showCaptureSheet(screen, true, false), {});
    });
}

GALLERY_STATE("workspace-folders", "the folder picker in filter mode")
{
    return overListed(context, &openFolders);
}

GALLERY_STATE("workspace-folder-editor", "the folder editor over the picker, for a new folder")
{
    return overListed(context, &openFolders, {createFolder});
}

GALLERY_STATE(
    "workspace-folder-name-taken",
    "the folder picker after the editor saved a new folder under the name of one that exists: its message (the editor has closed)")
{
    // The steps depend on their order: the first opens the editor that the second fills and saves.
    // "Wohnung" is a folder fillLibrary has already added, so the name is taken.
    return overListed(context, &openFolders,
                      {createFolder, saveWith(QStringLiteral("folder-editor"), QStringLiteral("folder-name"),
                                              QStringLiteral("Wohnung"), QStringLiteral("folder-save"))});
}

GALLERY_STATE("workspace-delete", "the delete confirmation of a document")
{
    return overListed(context, [](WorkspaceScreen *screen, AppController &) {
        // The deletion passed in ends at once with a default result, so even a confirmed dialog
        // would remove nothing from the sample.
        startInBackground(confirmAndDeleteDocument(screen,
                                                   []() -> QCoro::Task<DeletionResult> {
                                                       co_return DeletionResult{};
                                                   }),
                          {});
    });
}

GALLERY_STATE("workspace-import-report", "the report after a batch with refused files")
{
    return overListed(context, [](WorkspaceScreen *screen, AppController &) {
        // A pointer, so that the lambda below can copy it. The report stays open after this opener
        // has returned, when its locals are gone.
        const AppLocalizations *l = &AppLocalizations::of(screen);
        startInBackground(showImportReport(
                              screen, 1,
                              {{QStringLiteral("Kontoauszug.exe"), QStringLiteral("unsupported_file")},
                               {QStringLiteral("Fotos-Urlaub.zip"), QStringLiteral("file_too_large")}},
                              l->localDraftSaved(),
                              [l](const QString &code) { return errorMessage(*l, code); }, 3),
                          {});
    });
}

GALLERY_STATE("workspace-delete-duplicate", "the delete confirmation of one document of a duplicate pair")
{
    return overListed(context, [](WorkspaceScreen *screen, AppController &) {
        // The other half of the pair is made up here and not stored in the library. Its time is a
        // fixed number of milliseconds since 1970, not counted back from the sample's clock as in
        // stored().
        const DuplicateSide other{QStringLiteral("other"),
                                  QStringLiteral("Nebenkostenabrechnung 2026 der Hausverwaltung Lindenhof"),
                                  Instant::fromMillisecondsSinceEpoch(1'790'000'000'000)};
        // The same call as in workspace-delete, with the other document as an extra argument; that
        // argument makes it the confirmation for a duplicate pair.
        startInBackground(confirmAndDeleteDocument(
                              screen, []() -> QCoro::Task<DeletionResult> { co_return DeletionResult{}; },
                              other),
                          {});
    });
}
