// The keyboard in the real window: the host window runs the program's entry over the sample
// workspace or the sign-in page (no server needed), or over the development server for a filed
// letter's pages; the window is active, and every key arrives as a real one does: at the focus
// widget, or at the window when nothing has the focus, through the window's shortcuts first.
#include "e2e_support.h"
#include "support/letter_pdf.h"
#include "ui/document/reader/document_reader.h"
#include "ui/kit/navigator.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/root/ovra_app.h"
#include "ui/kit/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest/QTest>

namespace {

// Nothing listens there: the sample workspace and the sign-in page need no server.
const QUrl deadServer(QStringLiteral("https://127.0.0.1:1"));

} // namespace

class TestE2eKeyboard : public QObject, public E2eDriver
{
    Q_OBJECT

    int starts = 0;

    OvraSheet *openSheet() const
    {
        if (!window)
            return nullptr;
        for (OvraSheet *sheet : window->findChildren<OvraSheet *>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    }

    // A key as the window gets it: at the focus widget, else at the window.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget();
        if (!target || target->window() != window.get())
            target = window.get();
        QTest::keyClick(target, key, modifiers);
    }

    void startProgram(bool onboarded, const QString &language, const QUrl &backend = deadServer)
    {
        // Each start is a fresh installation.
        E2eDriver::startProgram(onboarded, QStringLiteral("customer-2026-11-27.1"), backend, language,
                                QStringLiteral("app-%1").arg(++starts));
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 10000);
        // Offscreen the window is active at once; on X, without a window manager, it asks.
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // The sample workspace with its documents listed, the Documents tab on top.
    void openSampleWorkspace(const QString &language = QStringLiteral("de"))
    {
        startProgram(false, language);
        QTRY_VERIFY_WITH_TIMEOUT(find<QAbstractButton>(QStringLiteral("onboarding-demo")), 15000);
        find<QAbstractButton>(QStringLiteral("onboarding-demo"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("workspace-screen")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(find<QListView>(QStringLiteral("document-list")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(find<QListView>(QStringLiteral("document-list"))->model()->rowCount() > 0,
                                 10000);
    }

    // Opens the first sample document by the keyboard: the list takes the focus, Enter opens its row.
    void openFirstDocument()
    {
        auto *list = find<QListView>(QStringLiteral("document-list"));
        QVERIFY(list);
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(list->model()->index(0, 0));
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-detail")), 10000);
    }

    // Signs in against the development server, drops a letter on the window and opens it once
    // the server has filed it: the document screen with its pages in the reader.
    void openAFiledLetter()
    {
        startProgram(true, QStringLiteral("de"), serverUrl);
        signIn(QStringLiteral("ada@example.org"));

        const QString path = folder.filePath(QStringLiteral("Nebenkosten.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(letterPdf({QStringLiteral("Hausverwaltung Lindenhof"),
                              QStringLiteral("Nebenkostenabrechnung 2026"),
                              QStringLiteral("Bitte zahlen Sie bis zum 15.02.2027.")}));
        file.close();
        QVERIFY(drop({path}));
        QTRY_VERIFY_WITH_TIMEOUT(find<QAbstractButton>(QStringLiteral("filed-card-title")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(find<QAbstractButton>(QStringLiteral("filed-card-title"))
                                     ->text()
                                     .contains(QStringLiteral("Hausverwaltung")),
                                 20000);
        QVERIFY(click(QStringLiteral("filed-card-title")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-detail")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(find<DocumentReader>(QStringLiteral("document-reader")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(find<DocumentReader>(QStringLiteral("document-reader"))
                                     ->decodedPages()
                                     .contains(1),
                                 15000);
    }

    QLineEdit *searchField() const { return find<QLineEdit>(QStringLiteral("document-search")); }

    // Puts the focus where a row of a table says.
    void placeFocus(const QString &where)
    {
        if (where == u"root") {
            root->setFocus(Qt::OtherFocusReason);
        } else if (where == u"nowhere") {
            if (QWidget *focus = QApplication::focusWidget())
                focus->clearFocus();
            QVERIFY(!QApplication::focusWidget());
        } else if (where.isEmpty()) {
            // Where the program put it.
        } else if (where == u"click on a label") {
            // A click on something that takes no focus leaves it where the window put it.
            root->setFocus(Qt::OtherFocusReason);
            QLabel *label = nullptr;
            for (QLabel *candidate : find(QStringLiteral("workspace-screen"))->findChildren<QLabel *>())
                if (candidate->isVisible() && !candidate->text().isEmpty()
                    && candidate->focusPolicy() == Qt::NoFocus) {
                    label = candidate;
                    break;
                }
            QVERIFY(label);
            QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
        } else if (where == u"click on the canvas") {
            root->setFocus(Qt::OtherFocusReason);
            QWidget *canvas = find(QStringLiteral("document-canvas"));
            QVERIFY(canvas);
            QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(4, canvas->height() - 4));
        } else {
            QWidget *target = find(where);
            QVERIFY2(target, qPrintable(where));
            target->setFocus(Qt::TabFocusReason);
            QCOMPARE(QApplication::focusWidget(), target);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        // Before any window: the program's connections take the server's certificate from the start.
        startServer(300);
    }

    void cleanup()
    {
        if (QTest::currentTestFailed() && window) {
            const QString shot = QDir::current().filePath(
                QStringLiteral("keyboard-%1.png").arg(QString::fromLatin1(QTest::currentTestFunction())));
            window->grab().save(shot);
            qWarning("screenshot of the failed test: %s", qPrintable(shot));
            if (!serverLines.isEmpty())
                qWarning("server said:\n%s",
                         qPrintable(
                             serverLines.mid(std::max<qsizetype>(0, serverLines.size() - 15)).join(u'\n')));
        }
    }

    void cleanupTestCase() { stopServer(); }

    // First: the process makes its one backend client with the first start's address, so the
    // start against the server comes before those against an address where nothing listens.
    void theReadersKeysWorkWithoutAClickOnThePage_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("as the screen opens") << QString();
        QTest::newRow("on the back button") << QStringLiteral("document-back");
        QTest::newRow("on the menu button") << QStringLiteral("document-more");
    }

    void theReadersKeysWorkWithoutAClickOnThePage()
    {
        QFETCH(QString, focus);
        if (!find<DocumentReader>(QStringLiteral("document-reader")))
            openAFiledLetter();
        QVERIFY(find<DocumentReader>(QStringLiteral("document-reader")));
        DocumentReader *reader = find<DocumentReader>(QStringLiteral("document-reader"));
        QTRY_VERIFY_WITH_TIMEOUT(reader->state().viewportHeight() > 0, 5000);
        if (!focus.isEmpty())
            placeFocus(focus);
        QVERIFY(!reader->hasFocus());
        QCOMPARE(reader->state().zoom(), 1.0);

        press(Qt::Key_Plus, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(reader->state().zoom(), 1.25, 3000);
        press(Qt::Key_Equal, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(reader->state().zoom(), 1.5625, 3000);
        press(Qt::Key_Minus, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(reader->state().zoom(), 1.25, 3000);
        press(Qt::Key_0, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(reader->state().zoom(), 1.0, 3000);

        const int top = reader->verticalScrollBar()->value();
        QVERIFY(reader->verticalScrollBar()->maximum() > top);
        press(Qt::Key_PageDown);
        QTRY_VERIFY_WITH_TIMEOUT(reader->verticalScrollBar()->value() > top, 3000);
        const int down = reader->verticalScrollBar()->value();
        press(Qt::Key_PageUp);
        QTRY_VERIFY_WITH_TIMEOUT(reader->verticalScrollBar()->value() < down, 3000);
        QVERIFY(find(QStringLiteral("document-detail")));
    }

    // The main Enter key, the keypad's Enter and Space.
    void enterAndSpacePressTheFocusedControl_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (const char *control :
             {"tile", "row", "tool button", "filled button", "text button", "menu entry"}) {
            QTest::addRow("%s, Enter", control)
                << QString::fromLatin1(control) << int(Qt::Key_Return) << int(Qt::NoModifier);
            QTest::addRow("%s, keypad Enter", control)
                << QString::fromLatin1(control) << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
            QTest::addRow("%s, Space", control)
                << QString::fromLatin1(control) << int(Qt::Key_Space) << int(Qt::NoModifier);
        }
    }

    void enterAndSpacePressTheFocusedControl()
    {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        // The key under test, with its modifiers.
        const auto pressKey = [this, key, modifiers] {
            press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        };
        openSampleWorkspace();
        auto focusOn = [](QWidget *widget) {
            QVERIFY(widget);
            widget->setFocus(Qt::TabFocusReason);
            QCOMPARE(QApplication::focusWidget(), widget);
        };
        auto openDemoSheet = [this] {
            press(Qt::Key_V, Qt::ControlModifier);
            QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("demo-sheet")), 5000);
        };
        if (control == u"tile") {
            QAbstractButton *tile = nullptr;
            for (QAbstractButton *candidate : window->findChildren<QAbstractButton *>())
                if (candidate->isVisible() && candidate->objectName().startsWith(u"area-")
                    && !candidate->property("selected").toBool())
                    tile = candidate;
            focusOn(tile);
            const QString name = tile->objectName();
            pressKey();
            QTRY_VERIFY_WITH_TIMEOUT(find(name) && find(name)->property("selected").toBool(), 5000);
        } else if (control == u"row") {
            auto *list = find<QListView>(QStringLiteral("document-list"));
            focusOn(list);
            list->setCurrentIndex(list->model()->index(0, 0));
            pressKey();
            QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-detail")), 5000);
        } else if (control == u"tool button") {
            openFirstDocument();
            focusOn(find(QStringLiteral("document-back")));
            pressKey();
            QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("document-detail")), 5000);
        } else if (control == u"filled button") {
            // "Create account" leaves the sample workspace for the sign-in page.
            openDemoSheet();
            focusOn(find(QStringLiteral("demo-create-account")));
            pressKey();
            QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("auth-screen")), 10000);
        } else if (control == u"text button") {
            openDemoSheet();
            focusOn(find(QStringLiteral("demo-keep-looking")));
            pressKey();
            QTRY_VERIFY_WITH_TIMEOUT(!openSheet(), 5000);
            QVERIFY(find(QStringLiteral("workspace-screen")));
        } else if (control == u"menu entry") {
            openFirstDocument();
            focusOn(find(QStringLiteral("document-more")));
            press(Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), 5000);
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QTest::keyClick(menu, Qt::Key_Down);
            QVERIFY(menu->activeAction());
            QAction *entry = menu->activeAction();
            bool triggered = false;
            connect(entry, &QAction::triggered, this, [&triggered] { triggered = true; });
            QTest::keyClick(menu, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QTRY_VERIFY_WITH_TIMEOUT(triggered, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), 5000);
        }
    }

    // A key held down on a focused control presses it once, not once for each of the key's
    // repeats: a confirmation or a send held a moment too long happens once.
    void aHeldKeyPressesTheFocusedControlOnce_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (const char *control : {"tile", "row"}) {
            QTest::addRow("%s, Enter", control)
                << QString::fromLatin1(control) << int(Qt::Key_Return) << int(Qt::NoModifier);
            QTest::addRow("%s, keypad Enter", control)
                << QString::fromLatin1(control) << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        }
    }

    void aHeldKeyPressesTheFocusedControlOnce()
    {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        openSampleWorkspace();
        // As the system sends a held key: one press, its repeats, one release, each to the
        // focus of that moment.
        const auto hold = [this, key, modifiers] {
            const auto target = [this]() -> QWidget * {
                QWidget *focus = QApplication::focusWidget();
                return focus && focus->window() == window.get() ? focus : window.get();
            };
            const QString text = QStringLiteral("\r");
            for (int i = 0; i < 4; ++i) {
                QKeyEvent down(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text, i > 0);
                QApplication::sendEvent(target(), &down);
                QApplication::processEvents();
            }
            QKeyEvent up(QEvent::KeyRelease, key, Qt::KeyboardModifiers(modifiers), text);
            QApplication::sendEvent(target(), &up);
            QApplication::processEvents();
        };
        if (control == u"tile") {
            QAbstractButton *tile = nullptr;
            for (QAbstractButton *candidate : window->findChildren<QAbstractButton *>())
                if (candidate->isVisible() && candidate->objectName().startsWith(u"area-")
                    && !candidate->property("selected").toBool())
                    tile = candidate;
            QVERIFY(tile);
            tile->setFocus(Qt::TabFocusReason);
            int presses = 0;
            connect(tile, &QAbstractButton::clicked, this, [&presses] { ++presses; });
            hold();
            QCOMPARE(presses, 1);
        } else {
            auto *list = find<QListView>(QStringLiteral("document-list"));
            QVERIFY(list);
            list->setFocus(Qt::TabFocusReason);
            list->setCurrentIndex(list->model()->index(0, 0));
            Navigator *navigator = Navigator::of(list);
            QVERIFY(navigator);
            const int depth = navigator->depth();
            hold();
            QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-detail")), 5000);
            QApplication::processEvents();
            // One document screen over the library: one step back is the library again.
            QCOMPARE(navigator->depth(), depth + 1);
        }
    }

    // Tabs through each place and compares every control focused with itself a step later: the
    // focus shows, and it neither resizes nor moves the control.
    void everyFocusedControlShowsIt_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("place");
        for (const char *language : {"de", "ar"})
            for (const char *place : {"main screen", "document screen", "sheet", "sign-in page"})
                QTest::addRow("%s, %s", place, language)
                    << QString::fromLatin1(language) << QString::fromLatin1(place);
    }

    void everyFocusedControlShowsIt()
    {
        QFETCH(QString, language);
        QFETCH(QString, place);
        if (place == u"sign-in page") {
            startProgram(true, language);
            QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("auth-email")), 15000);
        } else {
            openSampleWorkspace(language);
        }
        window->resize(1280, 720);
        if (place == u"document screen")
            openFirstDocument();
        else if (place == u"sheet")
            press(Qt::Key_V, Qt::ControlModifier);
        if (place == u"sheet")
            QTRY_VERIFY_WITH_TIMEOUT(openSheet(), 5000);
        root->setFocus(Qt::OtherFocusReason);
        if (OvraSheet *sheet = openSheet())
            sheet->setFocus(Qt::OtherFocusReason);
        QTest::qWait(50);

        QStringList unmarked;
        QStringList moved;
        QList<QWidget *> seen;
        for (int step = 0; step < 80; ++step) {
            press(Qt::Key_Tab);
            QPointer<QWidget> focused = QApplication::focusWidget();
            QVERIFY(focused);
            if (seen.contains(focused.data()))
                break;
            seen << focused;
            QTest::qWait(20);
            const QImage marked = focused->grab().toImage();
            const QRect where = focused->geometry();
            // Away from it: to the sheet itself, else the window's root.
            if (OvraSheet *sheet = openSheet())
                sheet->setFocus(Qt::OtherFocusReason);
            else
                root->setFocus(Qt::OtherFocusReason);
            QTest::qWait(20);
            QVERIFY(focused);
            const QImage plain = focused->grab().toImage();
            const QString name =
                QStringLiteral("%1 \"%2\"")
                    .arg(QString::fromLatin1(focused->metaObject()->className()), focused->objectName());
            if (marked == plain)
                unmarked << name;
            if (focused->geometry() != where)
                moved << name;
            focused->setFocus(Qt::TabFocusReason);
        }
        QVERIFY2(seen.size() >= 2, qPrintable(QString::number(seen.size())));
        QVERIFY2(unmarked.isEmpty(), qPrintable(QStringLiteral("no visible focus: ") + unmarked.join(u", ")));
        QVERIFY2(moved.isEmpty(), qPrintable(QStringLiteral("moved by its focus: ") + moved.join(u", ")));
    }

    void theSignInPageFocusesTheEmailField()
    {
        startProgram(true, QStringLiteral("de"));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("auth-screen")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(find<QLineEdit>(QStringLiteral("auth-email")), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), find<QWidget>(QStringLiteral("auth-email")),
                                  5000);
        // Typing goes straight into it.
        for (QChar c : QStringLiteral("ada"))
            press(Qt::Key(c.toUpper().unicode()));
        QCOMPARE(find<QLineEdit>(QStringLiteral("auth-email"))->text(), QStringLiteral("ada"));
    }

    void theMainScreensShortcutsWorkWhereverTheFocusIs_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("as the screen starts") << QString();
        QTest::newRow("root") << QStringLiteral("root");
        QTest::newRow("nowhere") << QStringLiteral("nowhere");
        QTest::newRow("click on a label") << QStringLiteral("click on a label");
        QTest::newRow("click on the canvas") << QStringLiteral("click on the canvas");
        QTest::newRow("a tile") << QStringLiteral("area-all");
        QTest::newRow("the list") << QStringLiteral("document-list");
        QTest::newRow("the add button") << QStringLiteral("add-document");
    }

    void theMainScreensShortcutsWorkWhereverTheFocusIs()
    {
        QFETCH(QString, where);
        if (!window || !find(QStringLiteral("workspace-screen")) || openSheet())
            openSampleWorkspace();
        QVERIFY(find(QStringLiteral("workspace-screen")));

        // Ctrl+V adds what the clipboard holds; in the sample workspace that asks to leave it.
        placeFocus(where);
        QVERIFY(!openSheet());
        press(Qt::Key_V, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("demo-sheet")), 5000);
        QPointer<OvraSheet> sheet = openSheet();
        // The screen's shortcuts rest under the sheet, which keeps Escape for itself.
        press(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(QApplication::focusWidget() != searchField());
        QVERIFY(sheet->isAncestorOf(QApplication::focusWidget()));
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet, 5000);
        QVERIFY(find(QStringLiteral("workspace-screen")));
        // The add that asked ends once the sheet's answer is through.
        QTest::qWait(200);

        // Ctrl+F puts the focus in the search field; Escape there gives it back.
        placeFocus(where);
        press(Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(searchField());
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), searchField(), 2000);
        press(Qt::Key_Escape);
        QTRY_VERIFY(QApplication::focusWidget() != searchField());
    }

    void aFocusedTextFieldKeepsItsPaste()
    {
        openSampleWorkspace();
        QApplication::clipboard()->setText(QStringLiteral("Miete"));
        press(Qt::Key_F, Qt::ControlModifier);
        QTRY_COMPARE(QApplication::focusWidget(), searchField());
        press(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(searchField()->text(), QStringLiteral("Miete"));
        QTest::qWait(200);
        QVERIFY(!openSheet());
    }

    void escapeLeavesTheDocumentScreenWhenNoSheetIsOpen()
    {
        openSampleWorkspace();
        openFirstDocument();
        // An open sheet takes the first Escape.
        auto *title = find<QAbstractButton>(QStringLiteral("document-bar-title-button"));
        QVERIFY(title);
        title->click();
        QTRY_VERIFY_WITH_TIMEOUT(openSheet(), 5000);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!openSheet(), 5000);
        QVERIFY(find(QStringLiteral("document-detail")));
        // Then Escape leaves the screen, wherever the focus is on it.
        find(QStringLiteral("document-more"))->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("document-detail")), 5000);
        QVERIFY(find(QStringLiteral("workspace-screen")));
        // And once more from a document opened afresh, before anything was touched.
        openFirstDocument();
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("document-detail")), 5000);
    }
};

QTEST_MAIN(TestE2eKeyboard)
#include "tst_e2e_keyboard.moc"
