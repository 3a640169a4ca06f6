/*
 * Checks that each document command has one look and one action, and that whatever surface shows
 * the command runs that action and nothing else. Some tests compare labels, icons and direction on
 * bare widgets. The others build a Fixture, which signs in over a fake backend, opens a real
 * screen or row menu, and replaces saving and printing with counters. A test then sets off a
 * command through a menu, tool, shortcut or button and compares Fixture::effects() with the list
 * it expects. The counters and the installed save dialog and printer are shared by the whole
 * process, so the Fixture resets them and cleanup() runs between tests.
 */
#include "app/app_controller_fixture.h"
#include "l10n/app_localizations.h"
#include "services/files/document_file_output.h"
#include "ui/document/document_tool.h"
#include "ui/document/document_toolbar.h"
#include "ui/document/document_top_bar.h"
#include "ui/document/document_detail_screen.h"
#include "ui/files/document_output.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/menu.h"
#include "ui/kit/navigator.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/theme.h"
#include "ui/document_kit/document_actions.h"
#include "ui/document_kit/document_menu.h"
#include "ui/explain/explain_button.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSet>
#include <QShortcut>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <functional>
#include <memory>

// QFETCH carries column values in a QVariant, so both column types are registered here. The macro
// has to stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(DocumentAction)
using DocumentActionLabel = std::function<QString(const AppLocalizations &)>;
Q_DECLARE_METATYPE(DocumentActionLabel)

namespace {

using Label = DocumentActionLabel;

// Globals rather than Fixture members, because the installed callbacks capture nothing and may be
// called after a Fixture has gone. Each Fixture sets them back to zero.
int saves = 0;
int prints = 0;

// Takes the place of the save dialog: it counts the call and completes at once with no value, so
// no real dialog can block a test.
QCoro::Task<std::optional<QString>> countSave()
{
    ++saves;
    co_return std::nullopt;
}

// The printing counterpart of countSave(). The function that would produce the PDF bytes is
// dropped by the caller's lambda, so nothing is rendered.
QCoro::Task<void> countPrint()
{
    ++prints;
    co_return;
}

// Searches every widget of the application, not just the fixture's window, because menus and
// dialogs can be top-level windows of their own. A hidden widget with the same name is passed
// over, and null means that nothing visible carries the name.
QWidget *shown(const QString &id)
{
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == id && w->isVisible())
            return w;
    return nullptr;
}

// A document screen (or a list row's menu) in a window of its own, over a signed-in library;
// saves and prints only counted.
struct Fixture
{
    // Declared first and so destroyed last: the window and the screens inside it go before the
    // controller they refer to.
    ControllerFixture app;
    OvraUser user;
    QWidget window;
    Navigator *navigator = nullptr;
    QWidget *home = nullptr;
    // A QPointer turns null when the screen is deleted, so effects() can still be asked after the
    // screen has been closed.
    QPointer<DocumentDetailScreen> screen;
    OvraDocument document;
    // The fixture never raises this itself. A test that expects "opened" has to connect
    // openRequested to it.
    int opened = 0;

    explicit Fixture(const QString &language)
    {
        // Data rows run in one process, so counts left by the previous row would otherwise show up
        // as effects of this one.
        saves = 0;
        prints = 0;
        // Saving and printing are replaced before anything is opened, so no command can reach a
        // real dialog or printer.
        installDocumentSaveDialog([](QByteArray, QString, std::optional<QString>) { return countSave(); });
        PlatformDocumentPrinter::install(std::make_unique<PlatformDocumentPrinter>(
            [](QString, std::function<QByteArray(const QPageLayout &)>) { return countPrint(); }));
        PlatformPrefs::install(std::make_shared<FixedPlatformPrefs>(true));
        user = app.startSignedIn();
        // The language is installed on the window before any child exists, so the navigator and
        // its pages are built in it from the start.
        LocalizationScope::install(&window, language);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(&window);
        layout->addWidget(navigator);
        home = new QWidget;
        navigator->setHome(home);
        window.resize(800, 700);
        window.show();
        // Mouse clicks and focus in the tests need a window that the platform has really put on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        OvraDocument d;
        d.title = QStringLiteral("Stromrechnung");
        d.status = QStringLiteral("ready");
        d.mimeType = QStringLiteral("application/pdf");
        d.sizeBytes = 1536;
        d.pageCount = 2;
        d.originalName = QStringLiteral("rechnung.pdf");
        // The backend's returned record is kept instead of d, since later lookups go by its id.
        document = app.backend->addDocument(user.id, d);
    }

    // Pushes the screen and lets pending events run once. The first load may still be on its way
    // on return, so callers wait for fresh() and for loading() to end before they act.
    DocumentDetailScreen *open()
    {
        screen = new DocumentDetailScreen(*app.controller, document, std::nullopt);
        navigator->pushPage(screen);
        QCoreApplication::processEvents();
        return screen;
    }

    // What the commands have set off so far.
    QStringList effects() const
    {
        // The order is that of the checks below, not of time, and a counter adds its name once
        // however high it is: two saves and one print still give "share sheet", "print". Tests
        // that care about repetition look at the counter or at a signal spy.
        QStringList seen;
        if (saves)
            seen << QStringLiteral("share sheet");
        if (prints)
            seen << QStringLiteral("print");
        if (opened)
            seen << QStringLiteral("opened");
        if (screen && screen->infoOpen())
            seen << QStringLiteral("information sheet");
        // Deadlines can appear as part of the screen or as a separate sheet. Either one counts,
        // and both together still give one entry.
        if ((screen && screen->deadlinesOpen()) || shown(QStringLiteral("document-calendar-sheet")))
            seen << QStringLiteral("deadlines");
        if (screen && screen->explainOpen())
            seen << QStringLiteral("explanation sheet");
        // For these the object name doubles as the effect's name, so renaming such a widget
        // changes what the tests have to expect.
        for (const char *id : {"export-sheet", "folder-picker", "document-edit-sheet",
                               "document-delete-dialog", "rename-dialog"})
            if (shown(QString::fromLatin1(id)))
                seen << QString::fromLatin1(id);
        return seen;
    }
};

// QIcon has no comparison of its own, so icons are compared as images drawn at the menu's icon
// size. Both sides of a comparison must come through here to have the same size.
QImage pixels(const QIcon &icon)
{
    return icon.pixmap(OvraMenu::iconSize, OvraMenu::iconSize).toImage();
}

} // namespace

// Each test with a _data() partner runs once per row of its table. Every run builds its own
// widgets, so rows do not depend on each other's order.
class TestDocumentActions : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after every test function and after every data row. It removes the
    // counting printer but leaves a counting save dialog in place; that callback captures nothing,
    // so it cannot point into a destroyed Fixture.
    void cleanup()
    {
        PlatformDocumentPrinter::install(nullptr);
        installDocumentSaveDialog([](QByteArray, QString, std::optional<QString>) { return countSave(); });
    }

    // Every command has its own identifier key, label, glyph and shortcut; the table lists them
    // all, so a command added without its row fails here.
    void everyCommandHasItsOwnLook_data()
    {
        QTest::addColumn<DocumentAction>("command");
        QTest::addColumn<QString>("key");
        QTest::addColumn<Label>("label");
        QTest::addColumn<int>("glyph"); // -1: the kit's open icon
        QTest::addColumn<bool>("mirrors");
        QTest::addColumn<bool>("destructive");
        QTest::addColumn<int>("shortcut");
        // The key serves twice, as the row's name in the test output and as the expected value.
        // The shortcut defaults to UnknownKey, so only the print row has to name one.
        const auto row = [](DocumentAction command, const char *key, Label label, int glyph, bool mirrors,
                            bool destructive, QKeySequence::StandardKey shortcut = QKeySequence::UnknownKey) {
            QTest::newRow(key) << command << QString::fromLatin1(key) << label << glyph << mirrors
                               << destructive << int(shortcut);
        };
        row(DocumentAction::open, "open", &AppLocalizations::contextOpen, -1, true, false);
        row(DocumentAction::share, "share", &AppLocalizations::download, int(DocumentIcon::share), false,
            false);
        row(DocumentAction::print, "print", &AppLocalizations::printDocument, int(DocumentIcon::printer),
            false, false, QKeySequence::Print);
        row(DocumentAction::saveCopy, "save", &AppLocalizations::saveInFolder, int(DocumentIcon::folderCopy),
            false, false);
        row(DocumentAction::move, "move", &AppLocalizations::moveToFolder, int(DocumentIcon::folderMove),
            true, false);
        // Rename and edit share the pencil, as info and explain share their glyph further down.
        // That is why the test below looks for duplicates among labels but not among glyphs.
        row(DocumentAction::rename, "rename", &AppLocalizations::contextRename, int(DocumentIcon::pencil),
            true, false);
        row(DocumentAction::edit, "edit", &AppLocalizations::editDocument, int(DocumentIcon::pencil), true,
            false);
        // The key can differ from the enumerator's name: remove has "delete" and saveCopy has
        // "save". Object names are built from the key, which gives "document-delete" for a
        // screen's action.
        row(DocumentAction::remove, "delete", &AppLocalizations::deleteAction, int(DocumentIcon::dustbin),
            false, true);
        row(DocumentAction::info, "info", &AppLocalizations::documentInfo, int(DocumentIcon::info), false,
            false);
        row(DocumentAction::deadlines, "deadlines", &AppLocalizations::deadlinesTab,
            int(DocumentIcon::calendarCheck), false, false);
        row(DocumentAction::explain, "explain", &AppLocalizations::explain, int(DocumentIcon::info), false,
            false);
    }
    void everyCommandHasItsOwnLook()
    {
        QFETCH(DocumentAction, command);
        QFETCH(QString, key);
        QFETCH(Label, label);
        QFETCH(int, glyph);
        QFETCH(bool, mirrors);
        QFETCH(bool, destructive);
        QFETCH(int, shortcut);
        const DocumentActionLook look = documentActionLook(command);
        QCOMPARE(look.key, key);
        // The glyph is optional, and a look without one is turned into -1 to match the table, as
        // for open.
        QCOMPARE(look.glyph ? int(*look.glyph) : -1, glyph);
        QCOMPARE(look.mirrors, mirrors);
        QCOMPARE(look.destructive, destructive);
        QCOMPARE(int(look.shortcut), shortcut);

        // One left-to-right and one right-to-left language, so that text and icon are both checked
        // in each direction.
        for (const QString &language : {QStringLiteral("de"), QStringLiteral("ar")}) {
            QWidget root;
            LocalizationScope::install(&root, language);
            const AppLocalizations &l = AppLocalizations::of(&root);
            DocumentActions actions(&root, QStringLiteral("row-menu-"), nullptr);
            QAction *action = actions.action(command);
            // The object name is the prefix given to DocumentActions followed by the key, for
            // example "row-menu-print". Other tests find widgets and entries by such names.
            QCOMPARE(action->objectName(), QStringLiteral("row-menu-") + key);
            QCOMPARE(action->text(), label(l));
            QCOMPARE(documentActionLabel(l, command), label(l));
            QCOMPARE(OvraMenu::isDestructive(action), destructive);
            // The key is the screen's shortcut (installShortcuts), never the action's as well.
            QVERIFY(action->shortcut().isEmpty());
            // The expected icon is drawn for the direction that root took from its language, so an
            // action that ignored the direction would fail in Arabic for the mirrored glyphs.
            QCOMPARE(pixels(action->icon()), pixels(documentActionIcon(command, root.layoutDirection())));
            // No two commands share a label in a language.
            QSet<QString> labels;
            // A set drops repeated labels, so two commands with the same text would make it
            // smaller than the list of commands.
            for (const DocumentAction other : everyDocumentAction)
                labels.insert(documentActionLabel(l, other));
            QCOMPARE(labels.size(), qsizetype(everyDocumentAction.size()));
        }
        // Draws the icon both ways and compares the mirrors flag with what really happens to the
        // picture. A glyph that is flagged but looks the same when turned would fail, and so would
        // one that turns without the flag.
        const bool turned = pixels(documentActionIcon(command, Qt::RightToLeft))
                            != pixels(documentActionIcon(command, Qt::LeftToRight));
        QCOMPARE(turned, mirrors);
    }

    void everyCommandIsListedOnce()
    {
        // A command listed twice, or two commands with the same key, would leave the set smaller
        // than the list.
        QSet<QString> keys;
        for (const DocumentAction command : everyDocumentAction)
            keys.insert(documentActionLook(command).key);
        QCOMPARE(keys.size(), qsizetype(everyDocumentAction.size()));
    }

    // The actions take the language and direction of their screen: when its window switches
    // language, when the screen comes into a window of another language, and when the screen
    // alone turns right to left. Pointing glyphs turn round in right-to-left layouts and back.
    void actionsFollowTheirScreen_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("how"); // "switch" its window, "place" it in another, "turn" it
        QTest::addColumn<QString>("to");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("switch from German to Arabic") << "de"
                                                      << "switch"
                                                      << "ar" << Qt::RightToLeft;
        QTest::newRow("switch from Arabic to German") << "ar"
                                                      << "switch"
                                                      << "de" << Qt::LeftToRight;
        QTest::newRow("placed in an Arabic window") << "de"
                                                    << "place"
                                                    << "ar" << Qt::RightToLeft;
        QTest::newRow("placed in a German window") << "ar"
                                                   << "place"
                                                   << "de" << Qt::LeftToRight;
        QTest::newRow("turned right to left in a German window") << "de"
                                                                 << "turn"
                                                                 << "de" << Qt::RightToLeft;
    }
    // Builds the actions first and changes the surroundings afterwards, so it tests updating and
    // not creation. No event loop runs between the change and the checks: the new text and icons
    // must be there as soon as the change returns.
    void actionsFollowTheirScreen()
    {
        QFETCH(QString, from);
        QFETCH(QString, how);
        QFETCH(QString, to);
        QFETCH(Qt::LayoutDirection, direction);
        // The second window has the target language in every row, though only "place" moves the
        // screen into it.
        QWidget first, second;
        LocalizationScope *scope = LocalizationScope::install(&first, from);
        LocalizationScope::install(&second, to);
        // The screen has no LocalizationScope of its own and takes language and direction from the
        // window it sits in.
        auto *screen = new QWidget(&first);
        DocumentActions actions(screen, QStringLiteral("document-"), nullptr);
        // In the "turn" row both languages are "de" and only the direction changes: the texts must
        // stay German while the pointing glyphs are mirrored.
        if (how == u"place")
            screen->setParent(&second);
        else if (how == u"switch")
            scope->setLocale(to);
        else
            screen->setLayoutDirection(direction);
        const AppLocalizations &l = AppLocalizations::of(screen);
        // First confirms that the change itself took effect. Without this, the loop below could
        // compare old texts with old texts and pass.
        QCOMPARE(l.localeName(), to);
        QCOMPARE(screen->layoutDirection(), direction);
        for (const DocumentAction command : everyDocumentAction) {
            QAction *action = actions.action(command);
            QCOMPARE(action->text(), documentActionLabel(l, command));
            QCOMPARE(pixels(action->icon()), pixels(documentActionIcon(command, direction)));
        }
    }

    // Each entry of the screen's menu and each tool of its toolbar runs its own command, and
    // nothing else: no entry falls through to deleting the document.
    void eachEntryOfTheScreenRunsItsOwnCommand_data()
    {
        // The surface column picks the branch in the test: "menu", "toolbar" or "shortcut". Any
        // other value, here "commands", triggers the action directly, for commands that are tested
        // without a surface.
        QTest::addColumn<DocumentAction>("command");
        QTest::addColumn<QString>("surface");
        QTest::addColumn<QStringList>("effects");
        const auto row = [](const char *name, DocumentAction command, const char *surface,
                            QStringList effects) {
            QTest::newRow(name) << command << QString::fromLatin1(surface) << effects;
        };
        row("menu: move", DocumentAction::move, "menu", {"folder-picker"});
        row("menu: save a copy", DocumentAction::saveCopy, "menu", {"export-sheet"});
        row("menu: print", DocumentAction::print, "menu", {"print"});
        row("menu: edit", DocumentAction::edit, "menu", {"document-edit-sheet"});
        row("menu: delete", DocumentAction::remove, "menu", {"document-delete-dialog"});
        row("tool: deadlines", DocumentAction::deadlines, "toolbar", {"deadlines"});
        row("tool: info", DocumentAction::info, "toolbar", {"information sheet"});
        row("tool: explain", DocumentAction::explain, "toolbar", {"explanation sheet"});
        row("tool: share", DocumentAction::share, "toolbar", {"share sheet"});
        row("tool: delete", DocumentAction::remove, "toolbar", {"document-delete-dialog"});
        row("shortcut: print", DocumentAction::print, "shortcut", {"print"});
        // The row's own commands do nothing here.
        row("open", DocumentAction::open, "commands", {});
        row("rename", DocumentAction::rename, "commands", {});
    }
    void eachEntryOfTheScreenRunsItsOwnCommand()
    {
        QFETCH(DocumentAction, command);
        QFETCH(QString, surface);
        QFETCH(QStringList, effects);
        Fixture f(QStringLiteral("de"));
        DocumentDetailScreen *screen = f.open();
        // Waits for the first load to finish, so that the command acts on a settled screen and no
        // late load changes it during the comparison.
        QTRY_VERIFY(screen->model().fresh() && !screen->model().loading());
        if (surface == u"menu") {
            // The menu is built without a parent, so the test owns it and deletes it at the end of
            // this branch. It is never shown; its entries are only looked up and triggered.
            std::unique_ptr<QMenu> menu(screen->findChild<DocumentTopBar *>()->buildMenu(nullptr));
            QAction *entry = nullptr;
            // Entries are matched by pointer and not by text: the menu has to contain the screen's
            // own action, and an equal copy would not do.
            for (QAction *a : menu->actions())
                if (a == screen->actions().action(command))
                    entry = a;
            QVERIFY(entry);
            QCOMPARE(entry->objectName(), QStringLiteral("document-") + documentActionLook(command).key);
            QCOMPARE(entry->text(), documentActionLabel(AppLocalizations::of(screen), command));
            entry->trigger();
        } else if (surface == u"toolbar") {
            DocumentTool *tool = screen->findChild<DocumentToolbar *>()->tool(command);
            QVERIFY(tool && tool->isEnabled());
            tool->click();
        } else if (surface == u"shortcut") {
            // Qt delivers a shortcut only in the active window, so the window is activated and the
            // screen focused before the key is pressed.
            f.window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&f.window));
            screen->setFocus();
            QTest::keyClick(screen, Qt::Key_P, Qt::ControlModifier);
        } else {
            screen->actions().trigger(command);
        }
        // The first comparison waits for the effect to appear. The second, after another round of
        // events, catches anything that arrives late on top of it. For open and rename the
        // expected list is empty and the first passes at once, so there the second does the work.
        QTRY_COMPARE(f.effects(), effects);
        QCoreApplication::processEvents();
        QCOMPARE(f.effects(), effects);
        // Holds for the delete rows too: the command only opens its dialog, and the document stays
        // until that is confirmed.
        QVERIFY(f.app.backend->document(f.document.id));
    }

    // The screen has one path for its commands: its menu entries, its tools (their default
    // action), the floating Explain button, the title and Ctrl+P reach the screen's one action
    // of each command, each activation triggers it once, and a disabled action leaves every
    // surface without it. Ctrl+P is one shortcut, the screen's; no action carries it as well.
    void everySurfaceRunsTheScreensOneAction()
    {
        Fixture f(QStringLiteral("de"));
        DocumentDetailScreen *screen = f.open();
        QTRY_VERIFY(screen->model().fresh() && !screen->model().loading());
        DocumentActions &commands = screen->actions();
        // The reverse of action(): finds the command by the action's address. An action from
        // elsewhere, such as a separator, gives no value.
        const auto commandOf = [&commands](const QAction *a) -> std::optional<DocumentAction> {
            for (const DocumentAction command : everyDocumentAction)
                if (commands.action(command) == a)
                    return command;
            return std::nullopt;
        };
        auto *bar = screen->findChild<DocumentTopBar *>();
        auto *toolbar = screen->findChild<DocumentToolbar *>();
        // Builds a new menu on each call and returns only whether it holds the action, so no
        // pointer to a deleted menu gets out. The action itself must outlive the menu, as the test
        // goes on using it.
        const auto menuEntry = [bar](QAction *wanted) {
            std::unique_ptr<QMenu> menu(bar->buildMenu(nullptr));
            const QList<QAction *> entries = menu->actions();
            return entries.contains(wanted);
        };
        {
            std::unique_ptr<QMenu> menu(bar->buildMenu(nullptr));
            for (QAction *entry : menu->actions())
                QVERIFY2(entry->isSeparator() || commandOf(entry), qPrintable(entry->objectName()));
        }
        QVERIFY(!toolbar->tools().isEmpty());
        for (DocumentTool *tool : toolbar->tools()) {
            QCOMPARE(tool->defaultAction(), commands.action(tool->toolSpec().kind));
            // QAction derives iconText from its text when none is set, so this ties the tool's
            // caption to the action's label.
            QCOMPARE(tool->text(), tool->defaultAction()->iconText());
            // An action without a tooltip of its own reports its text as one. The tool must not
            // pass that on, as it would repeat the caption.
            QVERIFY(tool->toolTip().isEmpty());
        }
        // Delete is in the menu and in the toolbar: one action.
        QAction *remove = commands.action(DocumentAction::remove);
        QVERIFY(menuEntry(remove));
        QCOMPARE(toolbar->tool(DocumentAction::remove)->defaultAction(), remove);

        // One shortcut for print, on the screen.
        int printKeys = 0;
        for (QShortcut *shortcut : screen->findChildren<QShortcut *>())
            printKeys += shortcut->keys().contains(QKeySequence(QKeySequence::Print)) ? 1 : 0;
        // Exactly one: with two shortcuts on the same key in reach, Qt reports the press as
        // ambiguous and activates neither normally.
        QCOMPARE(printKeys, 1);
        // An action's own shortcut would compete with the screen's QShortcut in the same way, so
        // no action anywhere in the window may have one.
        for (QAction *a : f.window.findChildren<QAction *>())
            QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->objectName()));

        // Records every run of a command from here to the end of the test. The sizes checked below
        // are running totals.
        QSignalSpy ran(&commands, &DocumentActions::triggered);
        // Reads the command from the latest signal. Use it only after the size has been checked,
        // since constLast() needs a list that is not empty.
        const auto lastRun = [&ran] { return ran.constLast().at(0).value<DocumentAction>(); };

        // Disabled, a command is gone from every surface at once.
        QAction *print = commands.action(DocumentAction::print);
        // The three commands cover the different ways in: print by key, remove by menu and
        // toolbar, explain by the floating button.
        commands.setEnabled(DocumentAction::print, false);
        commands.setEnabled(DocumentAction::remove, false);
        commands.setEnabled(DocumentAction::explain, false);
        QVERIFY(!toolbar->tool(DocumentAction::remove)->isEnabled());
        {
            std::unique_ptr<QMenu> menu(bar->buildMenu(nullptr));
            // Looks at the menu afresh, since it is built on demand and has to pick up the
            // disabled state of the shared actions.
            for (QAction *entry : menu->actions())
                if (entry == print || entry == remove)
                    QVERIFY(!entry->isEnabled());
        }
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        screen->setFocus();
        QTest::keyClick(screen, Qt::Key_P, Qt::ControlModifier);
        QTest::mouseClick(toolbar->tool(DocumentAction::remove), Qt::LeftButton);
        auto *floating = screen->findChild<ExplainButton *>(QStringLiteral("document-explain-button"));
        QVERIFY(floating && floating->isVisible());
        // The click aims at the centre of the drawn circle, not at the centre of the widget, so
        // that it lands on the part that counts as the button.
        QTest::mouseClick(floating, Qt::LeftButton, {}, floating->circle().center());
        QCoreApplication::processEvents();
        // No signal at all is the stronger check: it shows that the actions did not run, not
        // merely that no effect became visible.
        QCOMPARE(ran.size(), 0);
        QCOMPARE(f.effects(), QStringList());
        commands.setEnabled(DocumentAction::print, true);
        commands.setEnabled(DocumentAction::remove, true);
        commands.setEnabled(DocumentAction::explain, true);
        QVERIFY(toolbar->tool(DocumentAction::remove)->isEnabled());

        // Enabled, each surface triggers its action once.
        QTest::keyClick(screen, Qt::Key_P, Qt::ControlModifier);
        // The signal comes during the key press and is compared at once, while the print job
        // behind it may need the event loop and is waited for.
        QCOMPARE(ran.size(), 1);
        QCOMPARE(lastRun(), DocumentAction::print);
        QTRY_COMPARE(prints, 1);
        QTest::mouseClick(toolbar->tool(DocumentAction::info), Qt::LeftButton);
        QCOMPARE(ran.size(), 2);
        QCOMPARE(lastRun(), DocumentAction::info);
        QTRY_VERIFY(screen->infoOpen());
        // The title opens the information as the tool does (the sheet is open already).
        auto *title = screen->findChild<QAbstractButton *>(QStringLiteral("document-bar-title-button"));
        QVERIFY(title);
        QTest::mouseClick(title, Qt::LeftButton);
        // The sheet was open before this click, so effects() could not show a difference. Only the
        // count going from 2 to 3 proves that the title ran the command.
        QCOMPARE(ran.size(), 3);
        QCOMPARE(lastRun(), DocumentAction::info);
        QTest::mouseClick(floating, Qt::LeftButton, {}, floating->circle().center());
        QCOMPARE(ran.size(), 4);
        QCOMPARE(lastRun(), DocumentAction::explain);
    }

    // Every row's menu shows the screen's one action of each command; the chosen entry runs
    // once, on the row its menu opened on, not on the row of an earlier menu.
    void theRowMenuRunsOnTheRowItOpenedOn()
    {
        Fixture f(QStringLiteral("de"));
        OvraDocument other;
        other.title = QStringLiteral("Mietvertrag");
        other.status = QStringLiteral("ready");
        other = f.app.backend->addDocument(f.user.id, other);
        // One DocumentRowMenu serves both popups below, so a row remembered from the first would
        // show up in the second.
        DocumentRowMenu rows(f.home, *f.app.controller);
        QSignalSpy opened(&rows, &DocumentRowMenu::openRequested);
        QAction *open = rows.actions().action(DocumentAction::open);
        // Opens the menu for a document and returns the visible one, or null if none appeared.
        const auto popup = [&](const OvraDocument &d) {
            rows.popup(d, std::nullopt, f.home->mapToGlobal(QPoint(40, 40)));
            QMenu *menu = qobject_cast<QMenu *>(shown(QStringLiteral("row-menu")));
            return menu;
        };
        QMenu *first = popup(f.document);
        QVERIFY(first);
        QVERIFY(first->actions().contains(open));
        // The first menu has to be gone before the second opens, because shown() returns whichever
        // visible "row-menu" it meets first.
        first->hide();
        QTRY_VERIFY(!shown(QStringLiteral("row-menu")));
        QMenu *second = popup(other);
        QVERIFY(second);
        QVERIFY(second->actions().contains(open));
        // A real click on the entry, and not trigger(), so that the menu's own order of closing
        // and triggering is part of the test.
        QTest::mouseClick(second, Qt::LeftButton, {}, second->actionGeometry(open).center());
        QTRY_COMPARE(opened.size(), 1);
        QCOMPARE(opened.constFirst().at(0).value<OvraDocument>().id, other.id);
        // Without a menu open again, the entry has no row to run on.
        open->trigger();
        // Gives a queued signal the chance to arrive before the count is taken as final.
        QCoreApplication::processEvents();
        QCOMPARE(opened.size(), 1);
    }

    // Each entry of a list row's menu runs its own command.
    void eachEntryOfTheRowMenuRunsItsOwnCommand_data()
    {
        // Only "opened" depends on the test itself, through its connection to openRequested. The
        // other effects come from widgets and counters.
        QTest::addColumn<DocumentAction>("command");
        QTest::addColumn<QStringList>("effects");
        QTest::newRow("open") << DocumentAction::open << QStringList{"opened"};
        QTest::newRow("share") << DocumentAction::share << QStringList{"share sheet"};
        QTest::newRow("print") << DocumentAction::print << QStringList{"print"};
        QTest::newRow("rename") << DocumentAction::rename << QStringList{"rename-dialog"};
        QTest::newRow("move") << DocumentAction::move << QStringList{"folder-picker"};
        QTest::newRow("delete") << DocumentAction::remove << QStringList{"document-delete-dialog"};
    }
    void eachEntryOfTheRowMenuRunsItsOwnCommand()
    {
        QFETCH(DocumentAction, command);
        QFETCH(QStringList, effects);
        Fixture f(QStringLiteral("ar"));
        DocumentRowMenu rows(f.home, *f.app.controller);
        // Holds a pointer into the fixture. That is sound because rows is declared after f and so
        // is destroyed before it.
        QObject::connect(&rows, &DocumentRowMenu::openRequested, &rows, [o = &f.opened] { ++*o; });
        rows.popup(f.document, std::nullopt, f.home->mapToGlobal(QPoint(40, 40)));
        QMenu *menu = nullptr;
        // The macro evaluates the assignment again until a visible menu is found. The extra
        // parentheses mark it as an intended assignment.
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(shown(QStringLiteral("row-menu")))));
        QAction *entry = nullptr;
        for (QAction *a : menu->actions())
            if (a == rows.actions().action(command))
                entry = a;
        QVERIFY(entry);
        QCOMPARE(entry->objectName(), QStringLiteral("row-menu-") + documentActionLook(command).key);
        // Triggered while the menu is still open, because the entry needs a row to run on. A
        // trigger from code does not close the menu, so it is hidden by hand afterwards.
        entry->trigger();
        menu->hide();
        QTRY_COMPARE(f.effects(), effects);
        QCoreApplication::processEvents();
        QCOMPARE(f.effects(), effects);
    }
};

// Written out instead of using QTEST_MAIN so that the theme is applied to the application before a
// test creates its first widget. The exit code is the number of failed tests.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ovraTheme().apply(app);
    TestDocumentActions test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_document_actions.moc"
