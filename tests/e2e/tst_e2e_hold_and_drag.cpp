// A key held down and a drag of the reader sheet's handle, in the real window, as the system sends
// them: a held key arrives as one press, then a release and a press marked as repeats for as long
// as it is held, then one release, each at the focus of that moment; the pointer's press, moves
// and release come through the window, which hands the release to the widget that took the press.
#include "e2e_support.h"
#include "ui/document/document_notice_view.h"
#include "ui/document_kit/document_rows_view.h"
#include "ui/document_kit/reader_sheet.h"
#include "ui/kit/link_opener.h"
#include "ui/kit/navigator.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/kit/tap_area.h"
#include "ui/root/ovra_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QWindow>
#include <QtTest/QTest>

#include <memory>

namespace {

// Counts the addresses handed to the browser, and starts none.
class CountingLinkOpener final : public LinkOpener
{
public:
    bool open(const QUrl &) override
    {
        ++opened;
        return true;
    }
    int opened = 0;
};

// Counts how often a window of that name is shown (a dialog a control opens).
class ShowCounter : public QObject
{
public:
    explicit ShowCounter(QString name) : name(std::move(name)) { qApp->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow() && watched->objectName() == name)
            ++shown;
        return false;
    }
    QString name;
    int shown = 0;
};

} // namespace

class TestE2eHoldAndDrag : public QObject, public E2eDriver
{
    Q_OBJECT

    int starts = 0;
    std::shared_ptr<CountingLinkOpener> links;

    // The control under the key, and how often it has been pressed so far.
    struct Control
    {
        QPointer<QWidget> widget;
        std::function<int()> presses;
    };

    OvraSheet *openSheet() const
    {
        if (!window)
            return nullptr;
        for (OvraSheet *sheet : window->findChildren<OvraSheet *>())
            if (sheet->isVisible())
                return sheet;
        return nullptr;
    }

    // Every start is a fresh installation over the development server: the process keeps the
    // client of its first start, so the sample workspace, which needs none, has it too.
    void startProgram(bool onboarded)
    {
        E2eDriver::startProgram(onboarded, QStringLiteral("customer-2026-11-27.1"), serverUrl,
                                QStringLiteral("de"), QStringLiteral("app-%1").arg(++starts));
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 10000);
        window->resize(1280, 720);
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    void openSampleWorkspace()
    {
        startProgram(false);
        enterSampleWorkspace();
    }


    // The document's information sheet, a reader sheet, open and settled at half the height.
    ReaderSheet *openInformationSheet()
    {
        openSampleWorkspace();
        if (QTest::currentTestFailed())
            return nullptr;
        openFirstDocument();
        if (QTest::currentTestFailed() || !click(QStringLiteral("document-info")))
            return nullptr;
        ReaderSheet *sheet = nullptr;
        const bool settled = QTest::qWaitFor(
            [&] {
                sheet = qobject_cast<ReaderSheet *>(openSheet());
                return sheet && find(QStringLiteral("reader-sheet-handle"))
                       && qAbs(sheet->sheetSize() - ReaderSheet::initialSize) < 0.01;
            },
            10000);
        return settled ? sheet : nullptr;
    }

    // Counts the button's presses.
    static std::function<int()> clicksOf(QAbstractButton *button)
    {
        auto count = std::make_shared<int>(0);
        if (button)
            QObject::connect(button, &QAbstractButton::clicked, button, [count] { ++*count; });
        return [count] { return *count; };
    }

    // Puts the program where a control of the kind is shown, gives it the focus and counts what
    // pressing it does.
    void reach(const QString &kind, Control &control)
    {
        control = {};
        auto button = [&](const QString &id) {
            if (!QTest::qWaitFor(
                    [&] { return find<QAbstractButton>(id) && find<QAbstractButton>(id)->isEnabled(); },
                    10000))
                return;
            control.widget = find<QAbstractButton>(id);
            control.presses = clicksOf(find<QAbstractButton>(id));
        };
        if (kind == u"push button" || kind == u"filled button") {
            openSampleWorkspace();
            // The sample workspace's add button offers an account in a sheet.
            QVERIFY(click(QStringLiteral("add-document")));
            button(kind == u"push button" ? QStringLiteral("demo-keep-looking")
                                          : QStringLiteral("demo-create-account"));
        } else if (kind == u"tool button") {
            openSampleWorkspace();
            button(QStringLiteral("nav-account"));
        } else if (kind == u"tab") {
            openSampleWorkspace();
            button(QStringLiteral("nav-documents"));
        } else if (kind == u"tile") {
            openSampleWorkspace();
            button(QStringLiteral("area-housing"));
        } else if (kind == u"add button") {
            openSampleWorkspace();
            button(QStringLiteral("add-document"));
        } else if (kind == u"document tool") {
            openSampleWorkspace();
            openFirstDocument();
            button(QStringLiteral("document-info"));
        } else if (kind == u"account row") {
            openSampleWorkspace();
            QVERIFY(click(QStringLiteral("nav-account")));
            button(QStringLiteral("account-legal"));
        } else if (kind == u"row") {
            openSampleWorkspace();
            auto *list = find<DocumentRowsView>(QStringLiteral("document-list"));
            list->setCurrentIndex(list->model()->index(0, 0));
            auto count = std::make_shared<int>(0);
            connect(list, &DocumentRowsView::openRequested, list, [count] { ++*count; });
            control = {list, [count] { return *count; }};
        } else if (kind == u"tap area") {
            openSampleWorkspace();
            openFirstDocument();
            QVERIFY(click(QStringLiteral("document-info")));
            QTRY_VERIFY_WITH_TIMEOUT(find<TapArea>(QStringLiteral("document-meta")), 10000);
            auto *area = find<TapArea>(QStringLiteral("document-meta"));
            auto count = std::make_shared<int>(0);
            connect(area, &TapArea::tapped, area, [count] { ++*count; });
            control = {area, [count] { return *count; }};
        } else if (kind == u"notice") {
            // A found word's notice on the document screen, which opens the information.
            openSampleWorkspace();
            QVERIFY(type(QStringLiteral("document-search"), QStringLiteral("Meldebescheinigung")));
            QTRY_COMPARE_WITH_TIMEOUT(find<QListView>(QStringLiteral("document-list"))->model()->rowCount(),
                                      1, 10000);
            openFirstDocument();
            QTRY_VERIFY_WITH_TIMEOUT(find<DocumentNoticeView>(QStringLiteral("document-notice-match")),
                                     10000);
            auto *notice = find<DocumentNoticeView>(QStringLiteral("document-notice-match"));
            auto count = std::make_shared<int>(0);
            connect(notice, &DocumentNoticeView::tapped, notice, [count] { ++*count; });
            control = {notice, [count] { return *count; }};
        } else if (kind == u"signature") {
            openSampleWorkspace();
            QVERIFY(click(QStringLiteral("nav-account")));
            QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("forged-by")), 10000);
            links->opened = 0;
            control = {find(QStringLiteral("forged-by")), [opener = links] { return opener->opened; }};
        } else if (kind == u"menu entry") {
            openSampleWorkspace();
            openFirstDocument();
            QVERIFY(click(QStringLiteral("document-more")));
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), 5000);
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QTest::keyClick(menu, Qt::Key_Down);
            QVERIFY(menu->activeAction());
            auto count = std::make_shared<int>(0);
            connect(menu, &QMenu::triggered, menu, [count] { ++*count; });
            control = {menu, [count] { return *count; }};
        } else if (kind == u"check box") {
            // The sign-in page's consent step.
            startProgram(true);
            QVERIFY(type(QStringLiteral("auth-email"), QStringLiteral("boxes@example.org")));
            QVERIFY(click(QStringLiteral("auth-submit")));
            QTRY_VERIFY_WITH_TIMEOUT(find<QCheckBox>(QStringLiteral("auth-terms")), 10000);
            auto *box = find<QCheckBox>(QStringLiteral("auth-terms"));
            auto count = std::make_shared<int>(0);
            connect(box, &QCheckBox::toggled, box, [count] { ++*count; });
            control = {box, [count] { return *count; }};
        } else if (kind == u"field") {
            // The sign-in page's e-mail field: Enter in it submits the step.
            startProgram(true);
            QTRY_VERIFY_WITH_TIMEOUT(find<QLineEdit>(QStringLiteral("auth-email")), 15000);
            auto *field = find<QLineEdit>(QStringLiteral("auth-email"));
            QVERIFY(type(QStringLiteral("auth-email"), QStringLiteral("fields@example.org")));
            auto count = std::make_shared<int>(0);
            connect(field, &QLineEdit::returnPressed, field, [count] { ++*count; });
            control = {field, [count] { return *count; }};
        } else if (kind == u"consent tile") {
            // The AI consent's entry on the account screen: pressed, it asks in a dialog. The
            // process signs in once (its client to the server is that of its first start).
            if (!window || !root || !root->controller().session().user()) {
                startProgram(true);
                signIn(QStringLiteral("held@example.org"));
                if (QTest::currentTestFailed())
                    return;
            }
            root->navigator()->popToFirst();
            QVERIFY(click(QStringLiteral("nav-account")));
            QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("account-ai-off")), 10000);
            auto dialogs = std::make_shared<ShowCounter>(QStringLiteral("ai-consent-dialog"));
            control = {find(QStringLiteral("account-ai-off")), [dialogs] { return dialogs->shown; }};
        }
        // Once the screen has settled (it places its first focus a moment after it shows).
        if (control.widget && !qobject_cast<QMenu *>(control.widget)
            && !QTest::qWaitFor(
                [&] {
                    control.widget->setFocus(Qt::TabFocusReason);
                    QTest::qWait(200);
                    return !control.widget || control.widget->hasFocus();
                },
                5000))
            qWarning("the focus does not stay on %s", qPrintable(kind));
    }

    // The key held down, through the window system as the platform reports it: the first press
    // unless it went down elsewhere, then repeats, then the release. Returns the widgets that had
    // the keys when each repeat came.
    QList<QWidget *> hold(int key, Qt::KeyboardModifiers modifiers, bool pressedHere)
    {
        const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r");
        QList<QWidget *> reached;
        auto send = [&](QEvent::Type type, bool repeat) {
            QWindow *to = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()
                                                         : window->windowHandle();
            if (repeat && type == QEvent::KeyPress)
                reached << (QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                              : QApplication::focusWidget());
            qt_handleKeyEvent(to, type, key, modifiers, text, repeat);
            QApplication::processEvents();
        };
        if (pressedHere)
            send(QEvent::KeyPress, false);
        for (int i = 0; i < 4; ++i) {
            send(QEvent::KeyRelease, true);
            send(QEvent::KeyPress, true);
        }
        send(QEvent::KeyRelease, false);
        // What a press starts (a sheet, a dialog) has its turn.
        QTest::qWait(100);
        return reached;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        links = std::make_shared<CountingLinkOpener>();
        LinkOpener::install(links);
        startServer(300);
    }

    void cleanup()
    {
        if (QTest::currentTestFailed() && window) {
            const QString shot = QDir::current().filePath(
                QStringLiteral("hold-and-drag-%1.png").arg(QString::fromLatin1(QTest::currentDataTag())));
            window->grab().save(shot);
            qWarning("screenshot of the failed test: %s", qPrintable(shot));
            qWarning("server said:\n%s",
                     qPrintable(
                         serverLines.mid(std::max<qsizetype>(0, serverLines.size() - 15)).join(u'\n')));
        }
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && (qobject_cast<QMenu *>(top) || qobject_cast<QDialog *>(top)))
                top->close();
    }

    void cleanupTestCase()
    {
        LinkOpener::install(nullptr);
        stopServer();
    }

    // A key held down presses the focused control once, whatever kind it is; and a key that went
    // down while the focus was elsewhere (on the control whose press brought the focus here)
    // does not press it at all: a confirmation, a send or a switch held a moment too long
    // happens once.
    void aHeldKeyPressesTheFocusedControlOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // The signed-in one first: the process keeps the client of its first start.
        const QList<const char *> kinds{
            "consent tile", "push button",   "filled button", "tool button", "tab",      "tile",
            "add button",   "document tool", "account row",   "row",         "tap area", "notice",
            "signature",    "menu entry",    "check box",     "field",
        };
        for (const char *kind : kinds) {
            const QString name = QString::fromLatin1(kind);
            // Enter leaves a check box alone; Space types into a field.
            if (name != u"check box") {
                QTest::addRow("%s, Enter", kind) << name << int(Qt::Key_Return) << int(Qt::NoModifier);
                QTest::addRow("%s, keypad Enter", kind)
                    << name << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
            }
            if (name != u"field")
                QTest::addRow("%s, Space", kind) << name << int(Qt::Key_Space) << int(Qt::NoModifier);
        }
    }

    void aHeldKeyPressesTheFocusedControlOnce()
    {
        QFETCH(QString, kind);
        QFETCH(int, key);
        QFETCH(int, modifiers);

        // Held since before the focus came here: nothing is pressed, and the repeats did reach
        // the control (the focus stayed on it).
        {
            Control control;
            reach(kind, control);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(control.widget, "no control of the kind to press");
            QVERIFY2(control.widget->hasFocus() || control.widget == QApplication::activePopupWidget(),
                     "the control did not take the focus");
            QPointer<QWidget> widget = control.widget;
            const QList<QWidget *> reached = hold(key, Qt::KeyboardModifiers(modifiers), false);
            QCOMPARE(control.presses(), 0);
            QVERIFY(!reached.isEmpty());
            for (QWidget *at : reached)
                QCOMPARE(at, widget.data());
        }
        // Pressed and held here: one press.
        {
            Control control;
            reach(kind, control);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(control.widget);
            hold(key, Qt::KeyboardModifiers(modifiers), true);
            QTRY_COMPARE_WITH_TIMEOUT(control.presses(), 1, 5000);
            QTest::qWait(100);
            QCOMPARE(control.presses(), 1);
        }
    }

    // Letting go of the reader sheet's handle after a drag leaves the sheet at the stop nearest
    // to where it was let go; only a tap, or a drag below its smallest size, closes it. The
    // handle moves with the pointer, so the release lands on it.
    void aDraggedSheetStaysOpenWhereItWasLetGo_data()
    {
        QTest::addColumn<QList<qreal>>("moves"); // shares of the window's height, down positive
        QTest::addColumn<qreal>("size"); // the sheet's size after the release; 0: closed
        QTest::newRow("a tap") << QList<qreal>{} << 0.0;
        QTest::newRow("up to the top") << QList<qreal>{-0.1, -0.2, -0.35} << ReaderSheet::maxSize;
        QTest::newRow("a little, back to a half") << QList<qreal>{0.02, 0.04} << ReaderSheet::initialSize;
        QTest::newRow("down to a quarter") << QList<qreal>{0.1, 0.22} << ReaderSheet::minSize;
        QTest::newRow("down and up again") << QList<qreal>{0.2, 0.1, 0.0} << ReaderSheet::initialSize;
        QTest::newRow("below the smallest") << QList<qreal>{0.2, 0.4} << 0.0;
    }

    void aDraggedSheetStaysOpenWhereItWasLetGo()
    {
        QFETCH(QList<qreal>, moves);
        QFETCH(qreal, size);
        ReaderSheet *sheet = openInformationSheet();
        QVERIFY(sheet);
        QPointer<ReaderSheet> shown(sheet);
        bool closed = false;
        connect(sheet, &OvraSheet::finished, this, [&closed] { closed = true; });
        QWidget *handle = sheet->findChild<QWidget *>(QStringLiteral("reader-sheet-handle"));
        QVERIFY(handle);
        QWindow *surface = window->windowHandle();
        const QPoint start = handle->mapTo(window.get(), handle->rect().center());
        QTest::mousePress(surface, Qt::LeftButton, {}, start);
        QPoint at = start;
        for (qreal share : moves) {
            // In small steps, as a hand moves.
            const QPoint to = start + QPoint(0, qRound(share * sheet->height()));
            for (int step = 1; step <= 4; ++step) {
                QTest::mouseMove(surface, at + (to - at) * step / 4);
                QApplication::processEvents();
            }
            at = to;
        }
        if (!moves.isEmpty())
            // The handle is under the pointer where it is let go.
            QVERIFY(handle->rect().contains(handle->mapFrom(window.get(), at)));
        QTest::mouseRelease(surface, Qt::LeftButton, {}, at);
        QTest::qWait(100);
        if (size == 0) {
            QTRY_VERIFY_WITH_TIMEOUT(closed, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!shown || !shown->isVisible(), 5000);
            return;
        }
        QTest::qWait(300); // a close would have begun by now
        QVERIFY2(!closed && shown && shown->isVisible(), "the sheet closed");
        QCOMPARE(shown->sheetSize(), size);
    }
};

QTEST_MAIN(TestE2eHoldAndDrag)
#include "tst_e2e_hold_and_drag.moc"
