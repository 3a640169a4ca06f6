// What the desktop lends the program, in the real window through the program's own paths: the
// system's save dialog (the one sharing, a copy, the calendar and the export open) and the
// host's speech channel. The home folder is a temporary one, so the dialogs' folders are known.
#include "e2e/e2e_support.h"
#include "host/speech_handler.h"
#include "profile_photo_controller.h"
#include "l10n/app_localizations.h"
#include "platform/channels/binary_messenger.h"
#include "support/double_click.h"
#include "support/letter_pdf.h"
#include "ui/document/document_detail_screen.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/document_kit/document_rows_view.h"
#include "ui/workspace/workspace_intake.h"
#include "ui/workspace/workspace_screen.h"

#include <QFile>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>

namespace {

const QString terms = QStringLiteral("customer-2026-11-27.1");

// A machine without a sound server: speech starts, then the audio connection fails.
class SilentEngine final : public SpeechEngine
{
public:
    bool speak(const QString &, const QString &) override { return true; }
    Progress progress() override { return Progress::Failed; }
    void stop() override {}
};

QFileDialog *shownFileDialog()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QFileDialog *>(top); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

} // namespace

class TestE2eDesktop : public QObject, public E2eDriver
{
    Q_OBJECT

    QTemporaryDir home;
    int saves = 0;

    QString at(const QString &name) const { return QDir::cleanPath(home.filePath(name)); }

    // In an X session with xdotool at hand, keys go through the X server as a person's do: to
    // the window the window manager has given the focus.
    static bool onX()
    {
        return QGuiApplication::platformName() == u"xcb"
               && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
    }

    static bool xKeys(const QStringList &arguments)
    {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), arguments);
        if (!xdotool.waitForStarted(5000))
            return false;
        return QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 10000)
               && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
    }
    const AppLocalizations &l() const { return *AppLocalizations::maybeOf(root); }

    // Waits until no add, paste or intake of dropped files runs on the main screen.
    bool intakeIdle() const
    {
        auto *screen = find<WorkspaceScreen>(QStringLiteral("workspace-screen"));
        const bool idle =
            screen
            && QTest::qWaitFor([&] { return !screen->intake().adding() && !screen->intake().importing(); },
                               20000);
        if (!idle)
            qWarning("the main screen's intake is still busy: adding %d, importing %d",
                     screen && screen->intake().adding(), screen && screen->intake().importing());
        return idle;
    }

    // Waits for the program's save dialog and answers it as a person does: the name offered,
    // in the folder given (none: where it opened). Gives the folder it opened in.
    QString answerSaveDialog(const std::optional<QString> &into)
    {
        QFileDialog *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = shownFileDialog()) != nullptr; }, 15000))
            return QStringLiteral("(no dialog)");
        const QString openedIn = QDir::cleanPath(dialog->directory().absolutePath());
        const QStringList offered = dialog->selectedFiles();
        // A name of its own each time: the dialog would ask before replacing a file.
        const QString name = QStringLiteral("%1-%2").arg(++saves).arg(
            offered.isEmpty() ? QString() : QFileInfo(offered.first()).fileName());
        dialog->setDirectory(into.value_or(openedIn));
        dialog->selectFile(name);
        static_cast<QDialog *>(dialog)->accept(); // as its save button does
        if (!QTest::qWaitFor([] { return !shownFileDialog(); }, 5000))
            return QStringLiteral("(the dialog stayed)");
        return openedIn;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(at(QStringLiteral(".config"))));
        for (const char *name : {".config", "Documents", "Steuer"})
            QVERIFY(QDir().mkpath(at(QLatin1String(name))));
        QCOMPARE(QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)),
                 at(QStringLiteral("Documents")));
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            reportFailure(QTest::currentTestFunction());
        if (QFileDialog *dialog = shownFileDialog())
            dialog->reject();
    }

    void cleanupTestCase() { stopServer(); }

    // A file chosen by the keyboard, the first of an empty library by "Choose a file", another by
    // the add button, which opens the open dialog at once (the main screen offers no sheet of
    // sources): its name typed into the system's open dialog and Enter (on X through the X server, so the completions'
    // list opens as the name is typed). The empty page gives way to the library, the window is
    // active again and the focus lands on a control of it that shows the focus; Tab goes on from
    // there. Under openbox the focus was gone: Tab changed no pixel of the window, as the
    // completions left open made Qt ignore the window's activation; offscreen it went to the
    // window's first control, as the disabled and then hidden button handed it on (and the add
    // button, disabled while the file went in, did the same).
    void theFocusLandsAfterAFileIsAdded_data()
    {
        QTest::addColumn<QString>("by");
        QTest::addColumn<QString>("sender");
        QTest::newRow("the first, by Choose a file")
            << QStringLiteral("empty-choose-file") << QStringLiteral("Stadtwerke Lindenhof");
        QTest::newRow("another, by the add button")
            << QStringLiteral("add-document") << QStringLiteral("Versicherung Aurel");
    }

    void theFocusLandsAfterAFileIsAdded()
    {
        QFETCH(QString, by);
        QFETCH(QString, sender);
        if (by == u"empty-choose-file") {
            // First: the account's library is empty, and a second start of the program in this
            // process could not sign in (the later cases go on in this window).
            startServer(100);
            startProgram(true, terms);
            signIn(QStringLiteral("greta@example.org"));
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(window && root && root->controller().session().user());
        window->activateWindow();
        if (!onX())
            QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Outside the documents folder, which the save cases count.
        const QString letter = folder.filePath(sender.section(u' ', 0, 0) + QStringLiteral(".pdf"));
        {
            QFile file(letter);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(letterPdf({sender, QStringLiteral("Jahresabrechnung 2026")}));
        }
        auto *rows = find<DocumentRowsView>(QStringLiteral("document-list"));
        const int listed = rows ? rows->model()->rowCount() : 0;
        QAbstractButton *opener = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((opener = find<QAbstractButton>(by)) && opener->isEnabled(), 15000);
        if (by == u"empty-choose-file")
            QCOMPARE(opener->text(), l().emptyChooseFile());
        opener->setFocus(Qt::TabFocusReason);
        QTest::keyClick(opener, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(shownFileDialog(), 10000);
        // No sheet of sources came first.
        QVERIFY(!findPrefix<OvraSheet>(QString()));
        QFileDialog *dialog = shownFileDialog();
        // The person types once the dialog is in front.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), static_cast<QWidget *>(dialog), 5000);
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        if (onX()) {
            // Typed on the X server's keyboard into the field that has the focus.
            QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget *>(name), 5000);
            QVERIFY(xKeys({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), letter}));
            QTRY_COMPARE_WITH_TIMEOUT(name->text(), letter, 5000);
            QVERIFY(xKeys({QStringLiteral("key"), QStringLiteral("Return")}));
        } else {
            const bool typed = QTest::qWaitFor(
                [&] {
                    name->setText(letter);
                    return dialog->selectedFiles() == QStringList{letter};
                },
                5000);
            QVERIFY2(typed, qPrintable(dialog->selectedFiles().join(u", ")));
            QTest::keyClick(name, Qt::Key_Return);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!shownFileDialog(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT((rows = find<DocumentRowsView>(QStringLiteral("document-list")))
                                     && rows->model()->rowCount() > listed
                                     && !find(QStringLiteral("empty-choose-file")),
                                 20000);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), static_cast<QWidget *>(window.get()), 5000);

        // On the add control, which takes the place of the one gone (and came back on after the
        // file went in); not in the search field, which would take the next Ctrl+V.
        const auto landed = [&] {
            QWidget *focus = QApplication::focusWidget();
            return focus && focus->window() == window.get() && focus->isVisible()
                   && focus->objectName() == u"add-document";
        };
        QTRY_VERIFY2_WITH_TIMEOUT(landed(),
                                  qPrintable(QApplication::focusWidget()
                                                 ? QApplication::focusWidget()->objectName()
                                                 : QStringLiteral("(no focus)")),
                                  5000);
        QWidget *focused = QApplication::focusWidget();
        const QRect area(focused->mapTo(window.get(), QPoint(0, 0)), focused->size());

        // What the screen shows: the focused control's ring goes with Tab, and the next one is seen.
        const auto shown = [&] {
            QCoreApplication::processEvents();
            return window->screen()->grabWindow(window->winId()).toImage().copy(area);
        };
        QImage before;
        QTRY_VERIFY_WITH_TIMEOUT(!(before = shown()).isNull(), 5000);
        QTest::keyClick(focused, Qt::Key_Tab);
        QWidget *next = QApplication::focusWidget();
        QVERIFY(next && next != focused && next->window() == window.get());
        QVERIFY(next->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(shown() != before, 5000);
    }

    // The main screen's capture service has neither a channel nor a photo library: nothing
    // offers a sheet of sources, Ctrl+V pastes at once, and a HEIF photo, chosen or dropped, is
    // refused as one this device cannot convert (the host would answer a conversion with no file).
    void theMainScreenAddsWithoutASheet_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a HEIF photo chosen by the add button") << QStringLiteral("add button");
        QTest::newRow("a HEIF photo dropped") << QStringLiteral("drop");
        QTest::newRow("an image pasted by Ctrl+V") << QStringLiteral("paste");
    }

    void theMainScreenAddsWithoutASheet()
    {
        QFETCH(QString, how);
        if (!window || !root || !root->controller().session().user()) {
            if (server.state() != QProcess::Running)
                startServer(100);
            startProgram(true, terms);
            signIn(QStringLiteral("greta@example.org"));
            if (QTest::currentTestFailed())
                return;
        }
        if (find(QStringLiteral("document-detail")))
            QVERIFY(click(QStringLiteral("document-back")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("workspace-screen")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(find<QAbstractButton>(QStringLiteral("add-document"))
                                     && find<QAbstractButton>(QStringLiteral("add-document"))->isEnabled(),
                                 20000);
        QVERIFY(intakeIdle());
        const auto messageReads = [this](const QString &expected) {
            for (QLabel *label : window->findChildren<QLabel *>(QStringLiteral("snack-bar-text")))
                if (label->isVisible() && label->text() == expected)
                    return true;
            return false;
        };
        const QString photo = folder.filePath(QStringLiteral("Zaehler.heic"));
        {
            QFile file(photo);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A HEIF file type box, then the image.
            file.write(QByteArray("\0\0\0\x18"
                                  "ftypheic\0\0\0\0mif1heic",
                                  24)
                       + QByteArray(4000, '\x11'));
        }
        if (how == u"add button") {
            QVERIFY(click(QStringLiteral("add-document")));
            QTRY_VERIFY_WITH_TIMEOUT(shownFileDialog(), 10000);
            QVERIFY(!findPrefix<OvraSheet>(QString()));
            QFileDialog *dialog = shownFileDialog();
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            QVERIFY(QTest::qWaitFor(
                [&] {
                    name->setText(photo);
                    return dialog->selectedFiles() == QStringList{photo};
                },
                5000));
            QTest::keyClick(name, Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(!shownFileDialog(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(messageReads(l().heifUnsupportedHere()), 10000);
        } else if (how == u"drop") {
            QVERIFY(drop({photo}));
            QTRY_VERIFY_WITH_TIMEOUT(messageReads(l().heifUnsupportedHere()), 10000);
        } else {
            auto *rows = find<DocumentRowsView>(QStringLiteral("document-list"));
            const int listed = rows ? rows->model()->rowCount() : 0;
            QImage picture(120, 80, QImage::Format_RGB32);
            picture.fill(QColor(0x3D, 0x55, 0xA0));
            QApplication::clipboard()->setImage(picture);
            window->activateWindow();
            QApplication::setActiveWindow(window.get());
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
            QWidget *add = find<QWidget>(QStringLiteral("add-document"));
            add->setFocus(Qt::TabFocusReason);
            QTest::keyClick(add, Qt::Key_V, Qt::ControlModifier);
            // The clipboard's image goes in at once: no sheet asks where from.
            QTRY_VERIFY_WITH_TIMEOUT((rows = find<DocumentRowsView>(QStringLiteral("document-list")))
                                         && rows->model()->rowCount() > listed,
                                     20000);
        }
        QVERIFY(!findPrefix<OvraSheet>(QString()));
        // The row leaves the screen as it found it (on a busy machine the next row's file would
        // join this batch): nothing being taken in, no report open.
        QVERIFY(intakeIdle());
        if (auto *close = find<QAbstractButton>(QStringLiteral("import-report-close")))
            close->click();
    }

    // Shared into another folder, the letter's copy is offered there: the save dialog opens
    // where the last save went, not in the documents folder again.
    void theSaveDialogOpensWhereTheLastSaveWent()
    {
        if (!window || !root || !root->controller().session().user()) {
            if (server.state() != QProcess::Running)
                startServer(100);
            startProgram(true, terms);
            signIn(QStringLiteral("greta@example.org"));
            if (QTest::currentTestFailed())
                return;
        }
        const QString path = folder.filePath(QStringLiteral("Nebenkosten.pdf"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(letterPdf({QStringLiteral("Hausverwaltung Lindenhof"),
                                  QStringLiteral("Nebenkostenabrechnung 2026 für Ihre Wohnung")}));
        }
        QVERIFY(drop({path}));
        QTRY_VERIFY_WITH_TIMEOUT(filedCard(), 20000);
        // A card still on show from before stays until it is closed; this letter's card waits.
        QVERIFY(filedCardOf(QStringLiteral("Hausverwaltung")));
        QVERIFY(click(QStringLiteral("filed-card-title")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-detail")), 10000);

        // Sharing by the keyboard, the save dialog closed by Escape: the focus is back on the share
        // tool, not on the next tool (delete) that the tool, off while it shares, handed it to.
        // The toolbar is built anew while the document's details arrive (on a busy machine after
        // the tool was found): the share tool there now is focused and pressed until its dialog
        // shows; once pressed it is off until the dialog closes, so it shares once.
        QPointer<QWidget> share;
        QElapsedTimer sincePress;
        const auto pressShare = [&] {
            if (shownFileDialog())
                return true;
            // On a busy machine a file an earlier case dropped can join this letter's batch, whose
            // report then opens over the document: not what this case is about, so it goes.
            if (auto *close = find<QAbstractButton>(QStringLiteral("import-report-close"))) {
                close->click();
                return false;
            }
            share = find(QStringLiteral("document-download"));
            if (share && share->isEnabled() && (!sincePress.isValid() || sincePress.elapsed() > 1000)) {
                share->setFocus(Qt::TabFocusReason);
                QTest::keyClick(share, Qt::Key_Return);
                sincePress.start();
            }
            return false;
        };
        QVERIFY2(QTest::qWaitFor(pressShare, 15000),
                 qPrintable(QStringLiteral(
                                "no save dialog after Enter on the share tool; active %1, focus %2, share %3")
                                .arg(QApplication::activeWindow()
                                         ? QApplication::activeWindow()->metaObject()->className()
                                         : "none")
                                .arg(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                 : QStringLiteral("none"))
                                .arg(share ? share->hasFocus() : -1)
                            + [] {
                                  QStringList texts;
                                  if (QWidget *w = QApplication::activeWindow())
                                      for (QLabel *label : w->findChildren<QLabel *>())
                                          texts << label->text();
                                  return texts.join(u'|');
                              }()));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), static_cast<QWidget *>(shownFileDialog()),
                                  5000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!shownFileDialog(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(window->focusWidget(), share, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(share->isEnabled(), 5000);

        // Sharing: the first save of the run opens in the documents folder; the person picks
        // another one.
        QVERIFY(click(QStringLiteral("document-download")));
        QCOMPARE(answerSaveDialog(at(QStringLiteral("Steuer"))), at(QStringLiteral("Documents")));
        QTRY_COMPARE_WITH_TIMEOUT(QDir(at(QStringLiteral("Steuer"))).entryList(QDir::Files).size(), 1, 10000);

        // "Save on this device" opens where the shared file went, and saves there. Reached by
        // the keyboard: the focus on the menu button.
        find(QStringLiteral("document-more"))->setFocus(Qt::TabFocusReason);
        QVERIFY(click(QStringLiteral("document-more")));
        QVERIFY(choose(QStringLiteral("document-menu"), QStringLiteral("document-save")));
        // Cancelled first: the focus is back on the button that opened the dialog.
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("export-sheet-choose")), 10000);
        find(QStringLiteral("export-sheet-choose"))->setFocus(Qt::TabFocusReason);
        QVERIFY(click(QStringLiteral("export-sheet-choose")));
        QTRY_VERIFY_WITH_TIMEOUT(shownFileDialog(), 10000);
        shownFileDialog()->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!shownFileDialog(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(window->focusWidget(), find<QWidget>(QStringLiteral("export-sheet-choose")),
                                  5000);
        QVERIFY(click(QStringLiteral("export-sheet-choose")));
        QCOMPARE(answerSaveDialog(std::nullopt), at(QStringLiteral("Steuer")));
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("export-sheet")), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(QDir(at(QStringLiteral("Steuer"))).entryList(QDir::Files).size(), 2, 10000);
        // The focus is back on the menu button that began it, not on the first control of the
        // screen once the window is active again.
        QCOMPARE(window->focusWidget(), find<QWidget>(QStringLiteral("document-more")));
        QCOMPARE(QDir(at(QStringLiteral("Documents"))).entryList(QDir::Files), QStringList());

        // The open dialog starts in the documents folder, not where the program was started.
        QVERIFY(click(QStringLiteral("document-back")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("workspace-screen"))
                                     && !find(QStringLiteral("document-detail")),
                                 10000);
        // The letter's own intake has ended (a press while it runs adds nothing).
        QVERIFY(intakeIdle());
        QVERIFY(click(QStringLiteral("add-document")));
        QTRY_VERIFY_WITH_TIMEOUT(shownFileDialog(), 10000);
        QCOMPARE(QDir::cleanPath(shownFileDialog()->directory().absolutePath()),
                 at(QStringLiteral("Documents")));
        shownFileDialog()->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!shownFileDialog(), 5000);
    }

    // The profile photo chosen by the keyboard in the system's open dialog, or the dialog
    // cancelled: once it is gone the window is active again and the avatar that opened it has the
    // focus, visibly, and Tab goes on from there (under openbox the focus was gone: Tab cycled with
    // no visible focus).
    void theFocusComesBackAfterThePhotoDialog_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("a photo chosen") << true;
        QTest::newRow("cancelled") << false;
    }

    void theFocusComesBackAfterThePhotoDialog()
    {
        QFETCH(bool, choose);
        if (!window || !root || !root->controller().session().user()) {
            if (server.state() != QProcess::Running)
                startServer(100);
            startProgram(true, terms);
            signIn(QStringLiteral("greta@example.org"));
            if (QTest::currentTestFailed())
                return;
        }
        if (!find(QStringLiteral("account-page"))) {
            if (find(QStringLiteral("document-detail")))
                QVERIFY(click(QStringLiteral("document-back")));
            if (OvraSheet *sheet = findPrefix<OvraSheet>(QString()))
                sheet->finish();
            QVERIFY(click(QStringLiteral("nav-account")));
            QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("account-page")), 10000);
        }
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QAbstractButton *avatar = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((avatar = find<QAbstractButton>(QStringLiteral("account-avatar")))
                                     && avatar->isEnabled(),
                                 10000);
        QTRY_COMPARE_WITH_TIMEOUT(avatar->accessibleName(), l().profilePhotoChange(), 10000);
        const QString photo = at(QStringLiteral("Documents/greta.png"));
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(QColor(0x2a, 0x6f, 0x97));
        QVERIFY(picture.save(photo));
        avatar->setFocus(Qt::TabFocusReason);
        QTest::keyClick(avatar, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("profile-photo-sheet")), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(),
                                  find<QWidget>(QStringLiteral("profile-photo-gallery")), 5000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(shownFileDialog(), 10000);
        QFileDialog *dialog = shownFileDialog();
        if (choose) {
            // The name typed into its field, once the dialog has listed its folder.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            const bool picked = QTest::qWaitFor(
                [&] {
                    name->setText(QStringLiteral("greta.png"));
                    return dialog->selectedFiles() == QStringList{photo};
                },
                5000);
            QVERIFY2(picked, qPrintable(dialog->directory().absolutePath() + QStringLiteral(": ")
                                        + dialog->selectedFiles().join(u", ")));
            static_cast<QDialog *>(dialog)->accept(); // as its open button does
        } else {
            dialog->reject();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!shownFileDialog(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), static_cast<QWidget *>(window.get()), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget *>(avatar), 5000);
        if (choose) {
            // Saved, and still there once the photo is shown.
            QTRY_VERIFY_WITH_TIMEOUT(root->controller().profilePhoto().photo().has_value(), 20000);
            QTRY_COMPARE_WITH_TIMEOUT(avatar->accessibleName(), l().profilePhotoChange(), 10000);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(avatar));
        }
        // The ring shows over the picture.
        QWidget *ring = avatar->findChild<QWidget *>(QStringLiteral("kit-focus-overlay"));
        QVERIFY(ring && ring->isVisible());
        // Tab goes on to the next control of the page, which shows the focus too.
        QTest::keyClick(avatar, Qt::Key_Tab);
        QWidget *next = QApplication::focusWidget();
        QVERIFY(next && next != avatar);
        QVERIFY(find(QStringLiteral("account-page"))->isAncestorOf(next));
        QVERIFY(next->isVisible());
        QVERIFY(!ring->isVisible());
    }

    // Read aloud where speech cannot be heard: the button returns to "Read aloud" and the line
    // under it says that no voice could read it. Once through the engine's seam (speech begins,
    // then fails), once through the system's own engine with no sound server to reach.
    void readAloudThatFailsSaysSo_data()
    {
        QTest::addColumn<bool>("systemEngine");
        QTest::newRow("failing engine") << false;
        QTest::newRow("no sound server") << true;
    }

    void readAloudThatFailsSaysSo()
    {
        QFETCH(bool, systemEngine);
        if (systemEngine) {
            // Wherever the test runs: Qt's audio finds no server at this address.
            qputenv("PULSE_SERVER", QFile::encodeName(home.filePath(QStringLiteral("no-sound-server"))));
            channels = HostWindow::systemChannels();
        } else {
            channels.speech = [](QWidget *window) -> std::unique_ptr<QObject> {
                return std::make_unique<SpeechHandler>(&platform::BinaryMessenger::hostInstance(), window,
                                                       std::make_unique<SilentEngine>());
            };
        }
        // Nothing listens on port 1: the sample workspace needs no server.
        startProgram(false, terms, QUrl(QStringLiteral("https://127.0.0.1:1")), QStringLiteral("en"));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("onboarding-screen")), 15000);
        QVERIFY(click(QStringLiteral("onboarding-demo")));
        QTRY_VERIFY_WITH_TIMEOUT(documentRowsShown(), 15000);
        auto *rows = find<DocumentRowsView>(QStringLiteral("document-list"));
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                          rows->visualRect(rows->model()->index(0, 0)).center());
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-detail")), 10000);
        // The toolbar's Explain, as a person reaches it.
        QVERIFY(click(QStringLiteral("document-explain")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-explain-start"))
                                     || find(QStringLiteral("read-aloud")),
                                 10000);
        if (!find(QStringLiteral("read-aloud")))
            QVERIFY(click(QStringLiteral("document-explain-start")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("read-aloud")), 10000);
        auto *button = find<QPushButton>(QStringLiteral("read-aloud"));
        QCOMPARE(button->text(), l().readAloud());
        // Twice: a second try fails the same way, and its line is there again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QTest::mouseClick(button, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(find<QLabel>(QStringLiteral("read-aloud-failed"))
                                         && find<QLabel>(QStringLiteral("read-aloud-failed"))->isVisible(),
                                     15000);
            QCOMPARE(find<QLabel>(QStringLiteral("read-aloud-failed"))->text(), l().voiceUnavailable());
            QTRY_COMPARE(button->text(), l().readAloud());
        }
        channels = HostWindow::systemChannels();
        qunsetenv("PULSE_SERVER");
    }

    // A row opened by a double click, as a desktop user opens things: the second click lands on
    // the document screen, which opens with its bars shown all the same.
    void rowOpenedByDoubleClickKeepsTheBars()
    {
        startProgram(false, terms, QUrl(QStringLiteral("https://127.0.0.1:1")), QStringLiteral("en"));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("onboarding-screen")), 15000);
        QVERIFY(click(QStringLiteral("onboarding-demo")));
        QTRY_VERIFY_WITH_TIMEOUT(documentRowsShown(), 15000);
        auto *rows = find<DocumentRowsView>(QStringLiteral("document-list"));
        const QPoint at =
            rows->viewport()->mapTo(window.get(), rows->visualRect(rows->model()->index(0, 0)).center());
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->viewport()->mapFrom(window.get(), at));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-detail")), 10000);
        // The second click goes where the pointer is: on the page of the screen the first opened.
        QWidget *under = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((under = window->childAt(at)) && find(QStringLiteral("document-sample"))
                                     && find(QStringLiteral("document-sample"))->isAncestorOf(under),
                                 10000);
        secondClick(under, under->mapFrom(window.get(), at));
        QVERIFY(find<DocumentDetailScreen>(QStringLiteral("document-detail"))->barsVisible());
        QVERIFY(find(QStringLiteral("document-more")));
    }

private:
    bool documentRowsShown() const
    {
        auto *rows = find<DocumentRowsView>(QStringLiteral("document-list"));
        return rows && rows->model()->rowCount() > 0;
    }
};

QTEST_MAIN(TestE2eDesktop)
#include "tst_e2e_desktop.moc"
