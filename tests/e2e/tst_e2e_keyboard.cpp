// The keyboard in the real window: the host window runs the program's entry over the sample
// workspace or the sign-in page (no server needed), or over the development server for a filed
// letter's pages; the window is active, and every key arrives as a real one does: at the focus
// widget, or at the window when nothing has the focus, through the window's shortcuts first.
#include "e2e_support.h"
#include "support/letter_pdf.h"
#include "ui/document/document_detail_screen.h"
#include "ui/document_kit/document_list_model.h"
#include "ui/document/reader/document_reader.h"
#include "ui/explain/explain_button.h"
#include "ui/explain/explain_callout.h"
#include "ui/kit/message_host.h"
#include "ui/kit/navigator.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/root/ovra_app.h"
#include "ui/kit/theme.h"
#include "l10n/app_localizations.h"

#include <QSignalSpy>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDialog>
#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollArea>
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
        enterSampleWorkspace();
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("workspace-screen")), 15000);
    }


    // Signs in against the development server, drops a letter on the window and opens it once
    // the server has filed it: the document screen with its pages in the reader.
    void openAFiledLetter()
    {
        // The process talks to one server from its first start: a start signed in is kept.
        if (!window || !root || !root->controller().session().user()
            || !find(QStringLiteral("workspace-screen"))) {
            startProgram(true, QStringLiteral("de"), serverUrl);
            signIn(QStringLiteral("ada@example.org"));
        }

        const QString path = folder.filePath(QStringLiteral("Nebenkosten.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(letterPdf({QStringLiteral("Hausverwaltung Lindenhof"),
                              QStringLiteral("Nebenkostenabrechnung 2026"),
                              QStringLiteral("Bitte zahlen Sie bis zum 15.02.2027.")}));
        file.close();
        QVERIFY(drop({path}));
        // The card of a letter filed before may still be shown: it is closed for this one's.
        QVERIFY(filedCardOf(QStringLiteral("Hausverwaltung")));
        QVERIFY(click(QStringLiteral("filed-card-title")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-detail")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(find<DocumentReader>(QStringLiteral("document-reader")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(find<DocumentReader>(QStringLiteral("document-reader"))
                                     ->decodedPages()
                                     .contains(1),
                                 15000);
    }

    // Chooses the language in the account's language sheet, as a person does, and comes back to
    // the library.
    bool chooseLanguage(const QString &code)
    {
        if (root->controller().locale() != code) {
            if (!click(QStringLiteral("nav-account"))
                || !QTest::qWaitFor([&] { return find(QStringLiteral("language-picker")) != nullptr; }, 5000))
                return false;
            // The drop-down opens the language sheet.
            find(QStringLiteral("language-picker"))->setFocus(Qt::TabFocusReason);
            press(Qt::Key_Return);
            if (!click(QStringLiteral("language-") + code))
                return false;
            if (!QTest::qWaitFor([&] { return root->controller().locale() == code && !openSheet(); }, 10000))
                return false;
        }
        if (find(QStringLiteral("account-page")) && !click(QStringLiteral("account-back")))
            return false;
        return QTest::qWaitFor([&] { return !find(QStringLiteral("account-page")); }, 5000);
    }

    // The server goes away, and comes back on its address with all it held.
    void stopTheServer()
    {
        server.terminate();
        QVERIFY(server.waitForFinished(5000));
    }

    void startTheServerAgain()
    {
        const qsizetype before = serverLines.filter(QStringLiteral("Listening on")).size();
        server.setArguments({QStringLiteral("--data"), folder.filePath(QStringLiteral("server")),
                             QStringLiteral("--port"), QString::number(serverUrl.port()),
                             QStringLiteral("--step-ms"), QStringLiteral("300")});
        server.start();
        QVERIFY(server.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(serverLines.filter(QStringLiteral("Listening on")).size() > before, 10000);
    }

    // Opens the first row of the library with a click.
    bool clickFirstRow()
    {
        auto *list = find<QListView>(QStringLiteral("document-list"));
        if (!list || list->model()->rowCount() == 0)
            return false;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(0, 0)).center());
        return true;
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

    // A control's name in the listed focus order: its identifier, else its class and label.
    static QString nameOf(const QWidget *w)
    {
        if (!w)
            return QStringLiteral("(none)");
        if (!w->objectName().isEmpty())
            return w->objectName();
        return QStringLiteral("%1 \"%2\"")
            .arg(QString::fromLatin1(w->metaObject()->className()), w->accessibleName());
    }

    static QString focusName() { return nameOf(QApplication::focusWidget()); }

    // Whether the person sees the control: inside the window and inside every area that scrolls
    // it (wholly where it fits, else filling the view).
    static bool onScreen(const QWidget *w)
    {
        const QWidget *top = w->window();
        const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
        if (!QRect(QPoint(0, 0), top->size()).intersects(r))
            return false;
        for (const QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget()) {
            const auto *area = qobject_cast<const QAbstractScrollArea *>(p);
            if (!area)
                continue;
            const QWidget *port = area->viewport();
            const QRect view(port->mapTo(top, QPoint(0, 0)), port->size());
            const QRect seen = view.intersected(r);
            const int wanted = std::min(r.width(), view.width()) * std::min(r.height(), view.height());
            // A pixel row under a fade or a rounded edge does not hide it.
            if (seen.width() * seen.height() < wanted * 9 / 10)
                return false;
        }
        return true;
    }

    // What a mouse can use inside scope: shown, enabled, taking the focus by Tab.
    static QList<QWidget *> controlsIn(const QWidget *scope)
    {
        QList<QWidget *> controls;
        for (QWidget *w : scope->findChildren<QWidget *>())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->isWindow()
                && !qobject_cast<QScrollArea *>(w) && w->width() > 0 && w->height() > 0)
                controls << w;
        return controls;
    }

    struct Walk
    {
        QStringList order; // the controls in the order Tab reached them
        QStringList problems; // unreachable, off screen, outside the screen
    };

    // Tab alone, from where the focus is, round the screen once: every control once, each one
    // seen when it has the focus.
    Walk walkByTab(QWidget *scope)
    {
        Walk walk;
        QList<QWidget *> seen;
        for (int step = 0; step < 300; ++step) {
            press(Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            if (!focus) {
                walk.problems << QStringLiteral("no focus after %1 Tabs").arg(step + 1);
                break;
            }
            if (seen.contains(focus))
                break;
            seen << focus;
            if (!scope->isAncestorOf(focus)) {
                walk.order << QStringLiteral("[outside] ") + nameOf(focus);
                continue;
            }
            walk.order << nameOf(focus);
            if (!onScreen(focus))
                walk.problems << QStringLiteral("focused out of sight: ") + nameOf(focus);
        }
        for (QWidget *control : controlsIn(scope))
            if (!seen.contains(control))
                walk.problems << QStringLiteral("unreachable by Tab: ") + nameOf(control);
        return walk;
    }

    static bool comesBefore(const QStringList &order, const QString &first, const QString &second)
    {
        const qsizetype a = order.indexOf(first);
        const qsizetype b = order.indexOf(second);
        return a >= 0 && b >= 0 && a < b;
    }

    QAbstractButton *buttonReading(const QString &text) const
    {
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
            if (button->isVisible() && button->text() == text)
                return button;
        return nullptr;
    }

    // Tabs until the control has the focus; false when a round of the screen never reaches it.
    bool tabTo(const QString &id)
    {
        for (int step = 0; step < 120; ++step) {
            if (QApplication::focusWidget() && QApplication::focusWidget()->objectName() == id)
                return true;
            press(Qt::Key_Tab);
        }
        return false;
    }

    // Walks the screen shown (or its open sheet) by Tab and checks what a person would meet.
    void walkAndCheck(const QString &place)
    {
        QWidget *scope = find(QStringLiteral("workspace-screen"));
        if (place == u"welcome screen") {
            scope = find(QStringLiteral("onboarding-screen"));
        } else if (place == u"sign-in page") {
            scope = find(QStringLiteral("auth-screen"));
        } else if (place == u"deadlines overview") {
            QVERIFY(click(QStringLiteral("nav-deadlines")));
            QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("deadline-overview-page")), 5000);
        } else if (place == u"account screen") {
            QVERIFY(click(QStringLiteral("nav-account")));
            QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("account-page")), 5000);
            scope = find(QStringLiteral("account-page"));
        } else if (place == u"document screen" || place == u"deadlines sheet" || place == u"explain sheet") {
            openFirstDocument();
            scope = find(QStringLiteral("document-detail"));
            // The tools are on once the sample is read.
            QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-explain"))
                                         && find(QStringLiteral("document-explain"))->isEnabled(),
                                     5000);
        }
        if (place == u"deadlines sheet") {
            auto deadlinesTool = [this] {
                auto *tool = find<QAbstractButton>(QStringLiteral("document-deadlines"));
                return tool ? tool : find<QAbstractButton>(QStringLiteral("document-calendar"));
            };
            QTRY_VERIFY_WITH_TIMEOUT(deadlinesTool() && deadlinesTool()->isEnabled(), 5000);
            QAbstractButton *tool = deadlinesTool();
            tool->click();
            QTRY_VERIFY_WITH_TIMEOUT(openSheet(), 5000);
            // The sheet opens with the focus on one of its controls, where the person sees it.
            QTRY_VERIFY_WITH_TIMEOUT(openSheet()->isAncestorOf(QApplication::focusWidget()), 5000);
            QVERIFY2(onScreen(QApplication::focusWidget()), qPrintable(nameOf(QApplication::focusWidget())));
            scope = openSheet()->panel();
        } else if (place == u"explain sheet") {
            // With the explanation shown: its text, its read-aloud and deadline rows, its footer.
            QVERIFY(click(QStringLiteral("document-explain")));
            QTRY_VERIFY_WITH_TIMEOUT(openSheet(), 5000);
            if (!find(QStringLiteral("explanation-summary")))
                QVERIFY(click(QStringLiteral("document-explain-start")));
            QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("explanation-summary")), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(openSheet()->isAncestorOf(QApplication::focusWidget()), 5000);
            scope = openSheet()->panel();
        } else {
            root->setFocus(Qt::OtherFocusReason);
        }
        QVERIFY(scope);
        QTest::qWait(50);

        const Walk walk = walkByTab(scope);
        qInfo("%s: %s", qPrintable(place), qPrintable(walk.order.join(QStringLiteral(" → "))));
        QVERIFY2(walk.problems.isEmpty(), qPrintable(walk.problems.join(u'\n')));
        QVERIFY(walk.order.size() >= 2);

        // Reading order where the screen was out of it.
        const QStringList &order = walk.order;
        if (place == u"main screen" || place == u"empty library") {
            QCOMPARE(order.first(), QStringLiteral("nav-account"));
            QVERIFY2(order.indexOf(QStringLiteral("add-document")) == order.size() - 1,
                     "the add button comes after the screen's body");
            if (place == u"empty library")
                QVERIFY(
                    comesBefore(order, QStringLiteral("empty-choose-file"), QStringLiteral("add-document")));
            else
                QVERIFY(
                    comesBefore(order, QStringLiteral("document-search"), QStringLiteral("document-list")));
        } else if (place == u"account screen") {
            QCOMPARE(order.first(), QStringLiteral("account-back"));
            // The rows in the cards' order, the signature at the foot of the page last.
            QVERIFY(comesBefore(order, QStringLiteral("language-picker"), QStringLiteral("account-legal")));
            QVERIFY(comesBefore(order, QStringLiteral("account-legal"), QStringLiteral("account-signout")));
            QCOMPARE(order.last(), QStringLiteral("forged-by"));
        } else if (place == u"document screen") {
            QCOMPARE(order.first(), QStringLiteral("document-back"));
            QStringList tools;
            for (const QString &name : order)
                if (name == u"document-info" || name == u"document-explain" || name == u"document-download"
                    || name == u"document-tool-delete")
                    tools << name;
            QCOMPARE(tools, (QStringList{QStringLiteral("document-info"), QStringLiteral("document-explain"),
                                         QStringLiteral("document-download"),
                                         QStringLiteral("document-tool-delete")}));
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

    // Signing in by the keyboard alone: each step opens with the focus on what the person does
    // there next (the terms box, the code field), never on the step's Back button, and the
    // empty library opens with it on its file choice, not on the account avatar.
    // The first start of all: the process keeps one client to the server, and this account is
    // the one of the next tests.
    void signingInByKeyboardPutsTheFocusOnEachStepsField()
    {
        startProgram(true, QStringLiteral("de"), serverUrl);
        window->resize(1280, 720);
        const QString email = QStringLiteral("ada@example.org");
        QTRY_VERIFY_WITH_TIMEOUT(find<QLineEdit>(QStringLiteral("auth-email")), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("auth-email"), 5000);
        QTest::keyClicks(QApplication::focusWidget(), email);
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("auth-terms")), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(find(QStringLiteral("auth-terms"))->isAncestorOf(QApplication::focusWidget())
                                      || focusName() == u"auth-terms",
                                  qPrintable(focusName()), 5000);
        press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(find<QCheckBox>(QStringLiteral("auth-terms"))->isChecked(), 5000);
        QVERIFY(tabTo(QStringLiteral("health-consent")));
        press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(find<QCheckBox>(QStringLiteral("health-consent"))->isChecked(), 5000);
        QVERIFY(tabTo(QStringLiteral("auth-submit")));
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("auth-code")), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("auth-code"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(codeFor(email), 10000);
        // The full code sends itself.
        QTest::keyClicks(QApplication::focusWidget(), *codeFor(email));
        if (find(QStringLiteral("auth-code")))
            press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("workspace-screen")), 20000);
        QTRY_VERIFY2_WITH_TIMEOUT(focusName() == u"empty-choose-file", qPrintable(focusName()), 5000);
        QVERIFY(onScreen(QApplication::focusWidget()));
    }

    // The empty library of the new account: the process talks to the server of its first start, and the letter of the next tests is dropped into this account.
    void theEmptyLibraryIsWalkedByTab_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("place");
        // One account, its library empty; German last, as the next tests go on in it.
        QTest::newRow("empty library, ar") << QStringLiteral("ar") << QStringLiteral("empty library");
        QTest::newRow("empty library, de") << QStringLiteral("de") << QStringLiteral("empty library");
    }

    void theEmptyLibraryIsWalkedByTab() { everyScreenIsWalkedByTab(); }

    // A long quote in the deadline sheet wraps within what its scroll area shows, however the
    // window makes the sheet scroll: no line runs under the scroll bar or past the sheet's edge.
    void theDeadlineSheetsQuoteWrapsInsideWhatItShows()
    {
        {
            if (!window || !root || !root->controller().session().user()
                || !find(QStringLiteral("workspace-screen"))) {
                startProgram(true, QStringLiteral("de"), serverUrl);
                signIn(QStringLiteral("ada@example.org"));
            }
            // In Arabic the sheet is taller than in German: it scrolls as it opens.
            QVERIFY(chooseLanguage(QStringLiteral("ar")));
            const QString path = folder.filePath(QStringLiteral("Jahresabrechnung.pdf"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(letterPdf(
                {QStringLiteral("Stadtwerke Musterstadt GmbH"), QStringLiteral("Jahresabrechnung 2026"),
                 QStringLiteral("Sehr geehrte Damen und Herren, wir bitten Sie, den offenen Betrag von"),
                 QStringLiteral("245,80 Euro aus der Jahresabrechnung der Stadtwerke Musterstadt für den"),
                 QStringLiteral("Abrechnungszeitraum des vergangenen Jahres für die Lieferung von Strom,"),
                 QStringLiteral("Gas und Wasser an die Verbrauchsstelle Lindenallee 12 in Musterstadt"),
                 QStringLiteral("unter Angabe der Kundennummer 4711 und der Rechnungsnummer 815 bis"),
                 QStringLiteral("zum 15.03.2027 auf das unten genannte Konto zu überweisen.")}));
            file.close();
            QVERIFY(drop({path}));
            QVERIFY(filedCardOf(QStringLiteral("Stadtwerke")));
            QVERIFY(click(QStringLiteral("filed-card-title")));
            QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-detail")), 10000);
            QVERIFY(click(QStringLiteral("document-deadlines")));
            QTRY_VERIFY_WITH_TIMEOUT(rememberButton(), 15000);
            const QString card = rememberButton()->objectName().chopped(int(qstrlen("-remember")));
            QVERIFY(click(card + QStringLiteral("-change")));
            QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("deadline-quote-text")), 5000);
        }
        const QSize before = window->size();
        // Down to the smallest window, where the sheet scrolls; and back.
        const QSize smallest = window->minimumSize().expandedTo(QSize(360, 360));
        bool scrolled = false;
        for (const QSize size : {QSize(1280, 720), QSize(smallest.width() + 200, smallest.height()), smallest,
                                 QSize(1280, 720)}) {
            window->resize(size);
            QTRY_COMPARE_WITH_TIMEOUT(window->size(), size, 5000);
            QTest::qWait(100);
            OvraSheet *sheet = nullptr;
            for (OvraSheet *open : window->findChildren<OvraSheet *>())
                if (open->isVisible() && open->findChild<QWidget *>(QStringLiteral("deadline-quote-text")))
                    sheet = open;
            QVERIFY(sheet);
            QWidget *text = sheet->findChild<QWidget *>(QStringLiteral("deadline-quote-text"));
            QWidget *viewport = sheet->scrollArea()->viewport();
            const QRect inViewport(text->mapTo(viewport, QPoint(0, 0)), text->size());
            const QString where = QStringLiteral("quote %1..%2, viewport 0..%3, content %4, bar %5")
                                      .arg(inViewport.left())
                                      .arg(inViewport.right())
                                      .arg(viewport->width() - 1)
                                      .arg(sheet->scrollArea()->widget()->width())
                                      .arg(sheet->scrollArea()->verticalScrollBar()->isVisible());
            qInfo("%s", qPrintable(where));
            scrolled = scrolled || sheet->scrollArea()->verticalScrollBar()->isVisible();
            QVERIFY2(inViewport.left() >= 0 && inViewport.right() < viewport->width(), qPrintable(where));
            // What is drawn: no ink in the pixel columns at the quote's two ends.
            const QImage shot = text->grab().toImage();
            int first = shot.width(), last = -1;
            for (int x = 0; x < shot.width(); ++x)
                for (int y = 0; y < shot.height(); ++y)
                    if (qGray(shot.pixel(x, y)) < 160) {
                        first = std::min(first, x);
                        last = std::max(last, x);
                    }
            QVERIFY(last >= 0);
            QVERIFY2(first > 0 && last < shot.width() - 1,
                     qPrintable(
                         where
                         + QStringLiteral(", ink %1..%2 of %3").arg(first).arg(last).arg(shot.width())));
        }
        QVERIFY(scrolled);
        window->resize(before);
        // Back to the library, for the next tests.
        for (OvraSheet *open : window->findChildren<OvraSheet *>())
            open->finish();
        QTRY_VERIFY_WITH_TIMEOUT(!openSheet(), 5000);
        QVERIFY(click(QStringLiteral("document-back")));
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("document-detail")), 5000);
        QVERIFY(chooseLanguage(QStringLiteral("de")));
    }

    // A suggestion changed and saved in the document's deadlines sheet: its card gives way to the
    // deadline's row, and the focus goes to that row, not to the sheet's top.
    void savingASuggestionPutsTheFocusOnItsRow()
    {
        if (!find<DocumentReader>(QStringLiteral("document-reader")))
            openAFiledLetter();
        QVERIFY(find(QStringLiteral("document-detail")));
        QVERIFY(click(QStringLiteral("document-deadlines")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-deadlines-content")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(rememberButton(), 10000);
        const QString card = rememberButton()->objectName().chopped(int(qstrlen("-remember")));
        QVERIFY(!deadlineRow());
        QVERIFY(tabTo(card + QStringLiteral("-change")));
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("deadline-save")), 5000);
        QVERIFY(tabTo(QStringLiteral("deadline-save")));
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("deadline-save")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(deadlineRow(), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(deadlineRow() && QApplication::focusWidget()
                                      && (deadlineRow() == QApplication::focusWidget()
                                          || deadlineRow()->isAncestorOf(QApplication::focusWidget())),
                                  qPrintable(focusName()), 5000);
        QVERIFY(onScreen(QApplication::focusWidget()));
        // Once the saved message shows, the sheet still shows its title and the whole row: the
        // view moved no further than the row needs.
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("snack-bar")), 5000);
        QTest::qWait(100);
        QVERIFY(onScreen(deadlineRow()));
        QVERIFY(onScreen(find(QStringLiteral("document-deadlines-title"))));
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!openSheet(), 5000);
    }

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

    // Enter in the new folder's name does what its button does: creates the folder, and with
    // no name does nothing at all (it never closes the dialog without acting).
    void enterInTheFolderFieldCreatesTheFolder()
    {
        if (!find<DocumentReader>(QStringLiteral("document-reader")))
            openAFiledLetter();
        QVERIFY(find(QStringLiteral("document-detail")));
        // The menu by the keyboard, so that its button is the one the focus returns to.
        find(QStringLiteral("document-more"))->setFocus(Qt::TabFocusReason);
        QTest::keyClick(find(QStringLiteral("document-more")), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), 5000);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QAction *move = nullptr;
        for (QAction *action : menu->actions())
            if (action->objectName() == u"document-move")
                move = action;
        QVERIFY(move);
        menu->setActiveAction(move);
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("folder-picker")), 10000);
        // Once the folders are in, the focus is on the letter's place, not on the sheet itself or
        // its handle (the window's focus: the offscreen platform leaves no window active after a menu).
        QTRY_COMPARE_WITH_TIMEOUT(nameOf(window->focusWidget()), QStringLiteral("folder-none"), 10000);
        // Pressed where it has the focus, as Enter does.
        auto *create = find<QAbstractButton>(QStringLiteral("folder-create"));
        QVERIFY(create);
        create->setFocus(Qt::TabFocusReason);
        create->click();
        QTRY_VERIFY_WITH_TIMEOUT(find<QDialog>(QStringLiteral("folder-editor")), 10000);
        QPointer<QDialog> editor = find<QDialog>(QStringLiteral("folder-editor"));
        auto *name = find<QLineEdit>(QStringLiteral("folder-name"));
        QVERIFY(name);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget *>(name), 5000);

        // No name yet: the button is off, and so is Enter.
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY2(editor && editor->isVisible(), "Enter in the empty name closed the dialog");

        const QString folderName = QStringLiteral("Hausverwaltung");
        QTest::keyClicks(name, folderName);
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!editor || !editor->isVisible(), 5000);
        // The window the dialog came from is active again.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), static_cast<QWidget *>(window.get()), 5000);
        QTRY_VERIFY2_WITH_TIMEOUT(buttonReading(folderName), "the folder was not created", 10000);
        // Back on the entry that opened the dialog, made anew with the list.
        QTRY_COMPARE_WITH_TIMEOUT(nameOf(QApplication::focusWidget()), QStringLiteral("folder-create"), 5000);

        // The picker goes with Escape, and the menu button that opened it has the focus again.
        QTRY_VERIFY2_WITH_TIMEOUT(openSheet() && openSheet()->isAncestorOf(QApplication::focusWidget()),
                                  qPrintable(QStringLiteral("the focus is on ")
                                             + nameOf(QApplication::focusWidget())
                                             + QStringLiteral(", the active window ")
                                             + nameOf(QApplication::activeWindow())),
                                  5000);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("folder-picker")), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(nameOf(QApplication::focusWidget()), QStringLiteral("document-more"), 5000);
    }

    // A deadline ticked by the keyboard in the overview, and opened again: the row moves to the
    // other section and the focus goes with it, where the person sees it, never to the top of the
    // window (the account avatar) or nowhere.
    void theFocusFollowsADeadlineTickedAndReopened()
    {
        if (!find<DocumentReader>(QStringLiteral("document-reader")))
            openAFiledLetter();
        QVERIFY(find(QStringLiteral("document-detail")));
        QVERIFY(click(QStringLiteral("document-deadlines")));
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-deadlines-content")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(rememberButton() || deadlineRow(), 10000);
        if (!deadlineRow())
            rememberButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(deadlineRow(), 15000);
        const QString deadlineId = deadlineRow()->objectName().mid(4);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!openSheet(), 5000);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("document-detail")), 5000);
        QVERIFY(click(QStringLiteral("nav-deadlines")));
        QTRY_VERIFY_WITH_TIMEOUT(find<QCheckBox>(QStringLiteral("deadline-") + deadlineId), 10000);
        QWidget *overview = find(QStringLiteral("deadline-overview-page"));
        QVERIFY(overview);
        const auto focusIsSeenIn = [this](QWidget *scope) {
            QWidget *focus = QApplication::focusWidget();
            return focus && scope->isAncestorOf(focus) && focus->isVisible() && onScreen(focus)
                   && focus->objectName() != u"nav-account" && focus->objectName() != u"account-avatar";
        };

        root->setFocus(Qt::OtherFocusReason);
        QVERIFY(tabTo(QStringLiteral("deadline-") + deadlineId));
        press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("deadlines-done")), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(focusIsSeenIn(overview), qPrintable(nameOf(QApplication::focusWidget())),
                                  5000);
        // The row went into the done section, closed: its header holds the focus, and Enter opens it.
        QTRY_COMPARE_WITH_TIMEOUT(nameOf(QApplication::focusWidget()), QStringLiteral("deadlines-done"),
                                  5000);
        press(Qt::Key_Return);
        // Its reopen button takes the keys once the server has answered for the tick.
        QTRY_VERIFY_WITH_TIMEOUT(find<QAbstractButton>(QStringLiteral("deadline-reopen-") + deadlineId)
                                     && find<QAbstractButton>(QStringLiteral("deadline-reopen-") + deadlineId)
                                            ->isEnabled(),
                                 10000);
        if (!tabTo(QStringLiteral("deadline-reopen-") + deadlineId)) {
            const Walk walk = walkByTab(overview);
            QFAIL(qPrintable(QStringLiteral("Tab does not reach the reopen button: ")
                             + walk.order.join(u" → ") + u'\n' + walk.problems.join(u'\n')));
        }
        press(Qt::Key_Return);
        // Open again: the focus is on its row in the open section.
        QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("deadline-reopen-") + deadlineId), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(focusIsSeenIn(overview), qPrintable(nameOf(QApplication::focusWidget())),
                                  5000);
        QTRY_VERIFY2_WITH_TIMEOUT(deadlineRow() && deadlineRow()->isAncestorOf(QApplication::focusWidget()),
                                  qPrintable(nameOf(QApplication::focusWidget())), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(find<QCheckBox>(QStringLiteral("deadline-") + deadlineId)
                                     && !find<QCheckBox>(QStringLiteral("deadline-") + deadlineId)
                                             ->isChecked(),
                                 10000);

        // Ticked again and undone from the message bar by the keyboard: the focus stays in the
        // overview, where it was before the bar, not on the avatar at the window's top.
        QVERIFY(tabTo(QStringLiteral("deadline-") + deadlineId));
        press(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("snack-bar-action")), 10000);
        QVERIFY2(tabTo(QStringLiteral("snack-bar-action")), qPrintable(nameOf(QApplication::focusWidget())));
        press(Qt::Key_Return);
        QTRY_VERIFY2_WITH_TIMEOUT(focusIsSeenIn(overview), qPrintable(nameOf(QApplication::focusWidget())),
                                  5000);
        // And the deadline is open again.
        QTRY_VERIFY_WITH_TIMEOUT(find<QCheckBox>(QStringLiteral("deadline-") + deadlineId)
                                     && !find<QCheckBox>(QStringLiteral("deadline-") + deadlineId)
                                             ->isChecked(),
                                 10000);
    }

    // The deadlines overview with a deadline open and one done (the sample workspace has none),
    // walked by Tab in German and Arabic in the account's session.
    void theDeadlinesOverviewIsWalkedByTab_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("place");
        QTest::newRow("deadlines overview, ar")
            << QStringLiteral("ar") << QStringLiteral("deadlines overview");
        QTest::newRow("deadlines overview, de")
            << QStringLiteral("de") << QStringLiteral("deadlines overview");
    }

    void theDeadlinesOverviewIsWalkedByTab()
    {
        QFETCH(QString, language);
        QFETCH(QString, place);
        QVERIFY(root && root->controller().session().user());
        if (find(QStringLiteral("document-detail")))
            QVERIFY(click(QStringLiteral("document-back")));
        QVERIFY(chooseLanguage(language));
        walkAndCheck(place);
    }

    // An explanation whose request could not be made (the server is gone) leaves its sheet whole:
    // no "Loading…" stays, closed it opens again on the next press, and the next start explains,
    // with the focus on the explanation it brought.
    void theExplainSheetOpensAgainAfterAFailure()
    {
        if (!find<DocumentReader>(QStringLiteral("document-reader"))) {
            // The letter of the tests before, else one filed now.
            if (find(QStringLiteral("workspace-screen"))
                && root->controller().library().documents().isEmpty()) {
                openAFiledLetter();
            } else if (find(QStringLiteral("workspace-screen"))) {
                QVERIFY(click(QStringLiteral("nav-documents")));
                QTRY_VERIFY_WITH_TIMEOUT(find<QListView>(QStringLiteral("document-list"))
                                             && find<QListView>(QStringLiteral("document-list"))
                                                        ->model()
                                                        ->rowCount()
                                                    > 0,
                                         10000);
                QVERIFY(clickFirstRow());
            } else {
                openAFiledLetter();
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-detail")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-explain"))
                                     && find(QStringLiteral("document-explain"))->isEnabled(),
                                 10000);
        const AppLocalizations &l = *AppLocalizations::maybeOf(root);
        const auto explainOnce = [this] {
            QVERIFY(click(QStringLiteral("document-explain")));
            QTRY_VERIFY_WITH_TIMEOUT(openSheet(), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(nameOf(QApplication::focusWidget()),
                                      QStringLiteral("document-explain-start"), 5000);
            press(Qt::Key_Return);
            // The AI consent is asked for first, and given.
            QTRY_VERIFY_WITH_TIMEOUT(find<QDialog>(QStringLiteral("ai-consent-dialog")), 10000);
            QVERIFY(click(QStringLiteral("ai-consent-turn-on")));
            QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("ai-consent-dialog")), 10000);
            // The offscreen platform may leave no window active after a dialog; a window manager
            // gives the window back its activation.
            if (!QApplication::activeWindow())
                QApplication::setActiveWindow(window.get());
        };

        stopTheServer();
        explainOnce();
        if (QTest::currentTestFailed())
            return;
        auto *start = find<QPushButton>(QStringLiteral("document-explain-start"));
        QTRY_VERIFY_WITH_TIMEOUT(start && start->isEnabled() && start->text() == l.explain(), 30000);
        QVERIFY(!find(QStringLiteral("explanation-summary")));
        // The focus is back on the start button, so the next Enter tries again (in the window
        // active again, as above).
        if (!QApplication::activeWindow())
            QApplication::setActiveWindow(window.get());
        QTRY_VERIFY2_WITH_TIMEOUT(nameOf(QApplication::focusWidget()) == u"document-explain-start",
                                  qPrintable(nameOf(QApplication::focusWidget())
                                             + QStringLiteral(", active: ")
                                             + nameOf(QApplication::activeWindow())),
                                  5000);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!openSheet(), 5000);

        startTheServerAgain();
        explainOnce();
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("explanation-summary")), 30000);
        if (!QApplication::activeWindow())
            QApplication::setActiveWindow(window.get());
        QTRY_VERIFY2_WITH_TIMEOUT(openSheet() && openSheet()->isAncestorOf(QApplication::focusWidget())
                                      && nameOf(QApplication::focusWidget()) != u"reader-sheet-handle",
                                  qPrintable(nameOf(QApplication::focusWidget())), 5000);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!openSheet(), 5000);
    }

    // A sheet of the document screen opened by Enter on its tool opens on what it shows, never on
    // its drag handle, where the next Enter would close it (the information sheet opened on its
    // handle); Escape gives the focus back to the tool.
    void aDocumentSheetOpensOnWhatItShows_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::newRow("information") << QStringLiteral("document-info");
        QTest::newRow("deadlines") << QStringLiteral("document-deadlines");
    }

    void aDocumentSheetOpensOnWhatItShows()
    {
        QFETCH(QString, tool);
        openSampleWorkspace();
        openFirstDocument();
        if (QTest::currentTestFailed())
            return;
        QAbstractButton *opener = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((opener = find<QAbstractButton>(tool))
                                     || (opener = find<QAbstractButton>(QStringLiteral("document-calendar"))),
                                 5000);
        QTRY_VERIFY_WITH_TIMEOUT(opener->isEnabled(), 5000);
        opener->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(openSheet(), 5000);
        QTRY_VERIFY2_WITH_TIMEOUT(openSheet()->isAncestorOf(QApplication::focusWidget())
                                      && nameOf(QApplication::focusWidget()) != u"reader-sheet-handle",
                                  qPrintable(nameOf(QApplication::focusWidget())), 5000);
        QVERIFY2(onScreen(QApplication::focusWidget()), qPrintable(nameOf(QApplication::focusWidget())));
        // Tab and Shift+Tab go round the sheet's controls and never onto its drag handle.
        for (const Qt::KeyboardModifiers way : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)})
            for (int i = 0; i < 12; ++i) {
                press(Qt::Key_Tab, way);
                QVERIFY2(nameOf(QApplication::focusWidget()) != u"reader-sheet-handle",
                         qPrintable(QStringLiteral("Tab %1 reached the drag handle").arg(i + 1)));
            }
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!openSheet(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget *>(opener), 5000);
    }

    // The Explain sheet with an explanation shown opens on the explanation, never on the drag
    // handle, where Enter would close the sheet: on its text, or where the explanation is longer
    // than the sheet, on the sheet's text area, which scrolls by the keys; either way in view with
    // its ring, the sheet's header too. The start button's focus goes on to the explanation it
    // brings.
    void theExplainSheetOpensOnTheExplanationShown_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        for (const char *language : {"de", "ar"}) {
            QTest::addRow("%s, 1280x720", language) << QString::fromLatin1(language) << QSize(1280, 720);
            QTest::addRow("%s, 800x660", language) << QString::fromLatin1(language) << QSize(800, 660);
        }
    }

    void theExplainSheetOpensOnTheExplanationShown()
    {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        openSampleWorkspace(language);
        window->resize(size);
        openFirstDocument();
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-explain"))
                                     && find(QStringLiteral("document-explain"))->isEnabled(),
                                 5000);
        const auto onTheExplanation = [this] {
            QWidget *focus = QApplication::focusWidget();
            OvraSheet *sheet = openSheet();
            return sheet && focus
                   && (focus == sheet->scrollArea() || focus->objectName() == u"explanation-summary");
        };
        QVERIFY(tabTo(QStringLiteral("document-explain")));
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(nameOf(QApplication::focusWidget()),
                                  QStringLiteral("document-explain-start"), 5000);
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("explanation-summary")), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(onTheExplanation(), qPrintable(nameOf(QApplication::focusWidget())), 5000);

        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!openSheet(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(nameOf(QApplication::focusWidget()), QStringLiteral("document-explain"),
                                  5000);
        // The screen has heard of the sheet's end, as it has before the person's next key.
        QTRY_VERIFY_WITH_TIMEOUT(!find<DocumentDetailScreen>(QStringLiteral("document-detail"))->explainOpen(),
                                 5000);
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(openSheet(), 5000);
        QTRY_VERIFY2_WITH_TIMEOUT(onTheExplanation(), qPrintable(nameOf(QApplication::focusWidget())), 5000);
        // Settled: the focus stays there once the sheet is laid out.
        QTest::qWait(50);
        QVERIFY2(onTheExplanation(), qPrintable(nameOf(QApplication::focusWidget())));
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(onScreen(focus), qPrintable(nameOf(focus)));
        auto *callout = find<ExplainCallout>(QStringLiteral("document-explain-callout"));
        QVERIFY(callout);
        QVERIFY2(onScreen(callout->title()), "the sheet opened scrolled past its header");

        // The ring shows, and goes with the focus.
        QWidget *panel = openSheet()->panel();
        const QImage ringed = panel->grab().toImage();
        openSheet()->setFocus(Qt::OtherFocusReason);
        QTest::qWait(20);
        QVERIFY2(panel->grab().toImage() != ringed, "no ring on the focused explanation");
        focus->setFocus(Qt::OtherFocusReason);
        // The text area scrolls by the keys.
        if (QScrollArea *area = openSheet()->scrollArea(); focus == area) {
            const int top = area->verticalScrollBar()->value();
            press(Qt::Key_PageDown);
            QTRY_VERIFY_WITH_TIMEOUT(area->verticalScrollBar()->value() > top, 3000);
        }
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!openSheet(), 5000);
    }

    // Explain is a control of the bottom bar like the others: Tab reaches it between Info and
    // Share, its floating button shows the focus, and Enter explains.
    void explainIsReachedByTabAndEnterExplains()
    {
        openSampleWorkspace();
        window->resize(1280, 720);
        openFirstDocument();
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-explain"))
                                     && find(QStringLiteral("document-explain"))->isEnabled(),
                                 5000);
        QStringList tools;
        bool reached = false;
        for (int step = 0; step < 60 && !reached; ++step) {
            press(Qt::Key_Tab);
            const QString name = nameOf(QApplication::focusWidget());
            if (!tools.contains(name))
                tools << name;
            reached = name == u"document-explain";
        }
        QVERIFY2(reached, qPrintable(QStringLiteral("Tab reached: ") + tools.join(u", ")));
        QVERIFY(comesBefore(tools, QStringLiteral("document-info"), QStringLiteral("document-explain")));
        auto *floating = find<ExplainButton>(QStringLiteral("document-explain-button"));
        QVERIFY(floating);
        QVERIFY(floating->focused());
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("document-explain-body")), 5000);
        // The sheet opens with the focus on its own Explain button, not on its drag handle.
        QTRY_COMPARE_WITH_TIMEOUT(nameOf(QApplication::focusWidget()),
                                  QStringLiteral("document-explain-start"), 5000);
        // Shift+Tab reaches it too, once the sheet is gone, and the focus came back to it.
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!openSheet(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(nameOf(QApplication::focusWidget()), QStringLiteral("document-explain"),
                                  5000);
        press(Qt::Key_Tab);
        QVERIFY(nameOf(QApplication::focusWidget()) != u"document-explain");
        press(Qt::Key_Backtab);
        QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("document-explain"));
    }

    // Every screen by Tab alone, in German and Arabic: the focus order is listed; every control
    // is reached, in reading order, and seen when it has the focus.
    void everyScreenIsWalkedByTab_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("place");
        for (const char *language : {"de", "ar"})
            for (const char *place : {"welcome screen", "sign-in page", "main screen", "account screen",
                                      "document screen", "deadlines sheet", "explain sheet"})
                QTest::addRow("%s, %s", place, language)
                    << QString::fromLatin1(language) << QString::fromLatin1(place);
    }

    void everyScreenIsWalkedByTab()
    {
        QFETCH(QString, language);
        QFETCH(QString, place);
        if (place == u"empty library") {
            // The process keeps one client to the server for its life: one start, one account, its
            // language switched in place as a person does in the account.
            if (!window || !root || !root->controller().session().user()) {
                startProgram(true, QStringLiteral("de"), serverUrl);
                window->resize(1280, 720);
                signIn(QStringLiteral("ada@example.org"));
            }
            QVERIFY(chooseLanguage(language));
            QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("empty-choose-file")), 10000);
        } else if (place == u"welcome screen") {
            startProgram(false, language);
            window->resize(1280, 720);
            QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("onboarding-demo")), 15000);
        } else if (place == u"sign-in page") {
            startProgram(true, language);
            window->resize(1280, 720);
            QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("auth-email")), 15000);
        } else {
            openSampleWorkspace(language);
            window->resize(1280, 720);
        }
        walkAndCheck(place);
    }

    // Sheets and pages give the focus back to the control that opened them when they close, as
    // dialogs do; a sheet with a field opens with the focus in it.
    void theFocusComesBackToTheControlThatOpened_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("what");
        for (const char *language : {"de", "ar"})
            for (const char *what : {"document from the list", "account screen", "language sheet",
                                     "edit sheet", "information sheet", "a clicked tile"})
                QTest::addRow("%s, %s", what, language)
                    << QString::fromLatin1(language) << QString::fromLatin1(what);
        // The last of the languages: the sheet scrolls to it in the small window.
        QTest::addRow("language sheet, fa") << QStringLiteral("fa") << QStringLiteral("language sheet");
    }

    void theFocusComesBackToTheControlThatOpened()
    {
        QFETCH(QString, language);
        QFETCH(QString, what);
        openSampleWorkspace(language);
        window->resize(language == u"fa" ? QSize(800, 660) : QSize(1280, 720));
        auto focusName = [] { return nameOf(QApplication::focusWidget()); };
        if (what == u"document from the list") {
            openFirstDocument();
            press(Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("document-detail")), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("document-list"), 5000);
        } else if (what == u"account screen" || what == u"language sheet") {
            root->setFocus(Qt::OtherFocusReason);
            QVERIFY(tabTo(QStringLiteral("nav-account")));
            press(Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("account-page")), 5000);
            // The page opens on its first control, not on nothing, where the first Tab would begin.
            QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("account-back"), 5000);
            if (what == u"language sheet") {
                QVERIFY(tabTo(QStringLiteral("language-picker")));
                press(Qt::Key_Return);
                QTRY_VERIFY_WITH_TIMEOUT(openSheet(), 5000);
                // On the language in use, in view.
                QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("language-") + language, 5000);
                QTRY_VERIFY_WITH_TIMEOUT(onScreen(QApplication::focusWidget()), 5000);
                press(Qt::Key_Escape);
                QTRY_VERIFY_WITH_TIMEOUT(!openSheet(), 5000);
                QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("language-picker"), 5000);
                return;
            }
            // Escape leaves the account screen as its back button does.
            press(Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("account-page")), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("nav-account"), 5000);
        } else if (what == u"edit sheet") {
            openFirstDocument();
            QVERIFY(tabTo(QStringLiteral("document-more")));
            press(Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), 5000);
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QAction *edit = nullptr;
            for (QAction *action : menu->actions())
                if (action->objectName() == u"document-edit")
                    edit = action;
            QVERIFY(edit);
            menu->setActiveAction(edit);
            QTest::keyClick(menu, Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(openSheet(), 5000);
            // The offscreen platform leaves no window active after a menu; a window manager gives
            // the window back its activation.
            QApplication::setActiveWindow(window.get());
            // Typing goes into the title at once.
            QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("document-title"), 5000);
            press(Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!openSheet(), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("document-more"), 5000);
        } else if (what == u"information sheet") {
            openFirstDocument();
            QVERIFY(tabTo(QStringLiteral("document-bar-title-button")));
            press(Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(openSheet(), 5000);
            QTRY_VERIFY_WITH_TIMEOUT(openSheet()->isAncestorOf(QApplication::focusWidget()), 5000);
            press(Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!openSheet(), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("document-bar-title-button"), 5000);
        } else if (what == u"a clicked tile") {
            QAbstractButton *tile = nullptr;
            for (QAbstractButton *candidate : window->findChildren<QAbstractButton *>())
                if (candidate->isVisible() && candidate->objectName().startsWith(u"area-")
                    && candidate->objectName() != u"area-folders"
                    && !candidate->property("selected").toBool())
                    tile = candidate;
            QVERIFY(tile);
            const QString name = tile->objectName();
            QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, tile->rect().center());
            QTRY_VERIFY_WITH_TIMEOUT(find(name) && find(name)->property("selected").toBool(), 5000);
            QTRY_COMPARE_WITH_TIMEOUT(focusName(), name, 5000);
            // Still there once the list has followed the choice.
            QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("document-list-progress")), 5000);
            QCOMPARE(focusName(), name);
        }
    }

    // Escape goes back from the sign-in steps after the first, wherever the focus is.
    void escapeGoesBackFromTheSecondSignInStep()
    {
        startProgram(true, QStringLiteral("de"));
        QTRY_VERIFY_WITH_TIMEOUT(find<QLineEdit>(QStringLiteral("auth-email")), 15000);
        QVERIFY(type(QStringLiteral("auth-email"), QStringLiteral("ada@example.org")));
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("auth-terms")), 10000);
        QVERIFY(!find(QStringLiteral("auth-email")));
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("auth-email")), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), find<QWidget>(QStringLiteral("auth-email")),
                                  5000);
        QCOMPARE(find<QLineEdit>(QStringLiteral("auth-email"))->text(), QStringLiteral("ada@example.org"));
    }

    // PageDown and PageUp page through the main list wherever the focus is on the screen.
    void pageDownScrollsTheMainList_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("as the screen starts") << QString();
        QTest::newRow("the list") << QStringLiteral("document-list");
        QTest::newRow("the search") << QStringLiteral("document-search");
    }

    void pageDownScrollsTheMainList()
    {
        QFETCH(QString, where);
        openSampleWorkspace();
        window->resize(800, 660);
        auto *area = find<QScrollArea>(QStringLiteral("document-area"));
        QVERIFY(area);
        QTRY_VERIFY_WITH_TIMEOUT(area->verticalScrollBar()->maximum() > 0, 5000);
        placeFocus(where);
        // A control given the focus may have brought itself into view first.
        const int start = area->verticalScrollBar()->value();
        press(Qt::Key_PageDown);
        QTRY_VERIFY_WITH_TIMEOUT(area->verticalScrollBar()->value() > start, 3000);
        press(Qt::Key_PageUp);
        QTRY_VERIFY_WITH_TIMEOUT(area->verticalScrollBar()->value() <= start, 3000);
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

    // A snack bar's action (the undo after a deadline ticked done or deleted) is reached by Tab,
    // wears the ring on the bar's dark ground, and Enter runs it.
    void theSnackBarsActionIsReachedAndShowsItsFocus_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("de") << QStringLiteral("de");
        QTest::newRow("ar") << QStringLiteral("ar");
    }

    void theSnackBarsActionIsReachedAndShowsItsFocus()
    {
        QFETCH(QString, language);
        openSampleWorkspace(language);
        window->resize(1280, 720);
        openFirstDocument();
        MessageHost *messages = MessageHost::of(find(QStringLiteral("document-detail")));
        QVERIFY(messages);
        auto *undo = new QAction(QStringLiteral("Rückgängig"));
        QSignalSpy undone(undo, &QAction::triggered);
        messages->show(QStringLiteral("Erledigt."), undo, std::chrono::minutes(5));
        root->setFocus(Qt::OtherFocusReason);
        QVERIFY2(tabTo(QStringLiteral("snack-bar-action")), qPrintable(focusName()));
        QWidget *action = QApplication::focusWidget();
        QTest::qWait(20);
        const QImage marked = action->grab().toImage();
        root->setFocus(Qt::OtherFocusReason);
        QTest::qWait(20);
        const QImage plain = action->grab().toImage();
        QVERIFY2(marked != plain, "no visible focus on the snack bar's action");
        action->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Return);
        QCOMPARE(undone.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!messages->isShowing(), 5000);
    }

    // The calendar sheet's export by Enter: the button waits disabled while the save dialog is
    // open, and the focus is back on it once the file is saved, not lost outside the sheet.
    void theCalendarExportKeepsTheFocusOnItsButton()
    {
        openSampleWorkspace(QStringLiteral("ar"));
        window->resize(1280, 720);
        openFirstDocument();
        QTRY_VERIFY_WITH_TIMEOUT(find<QAbstractButton>(QStringLiteral("document-calendar"))
                                     && find<QAbstractButton>(QStringLiteral("document-calendar"))
                                            ->isEnabled(),
                                 5000);
        QVERIFY(click(QStringLiteral("document-calendar")));
        QTRY_VERIFY_WITH_TIMEOUT(openSheet(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(find<QAbstractButton>(QStringLiteral("calendar-export-ics"))
                                     && find<QAbstractButton>(QStringLiteral("calendar-export-ics"))
                                            ->isEnabled(),
                                 5000);
        QVERIFY2(tabTo(QStringLiteral("calendar-export-ics")), qPrintable(focusName()));
        press(Qt::Key_Return);
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (auto *shown = qobject_cast<QFileDialog *>(top); shown && shown->isVisible())
                        dialog = shown;
                return dialog != nullptr;
            }(),
            10000);
        dialog->setDirectory(folder.path());
        dialog->selectFile(QStringLiteral("frist.ics"));
        static_cast<QDialog *>(dialog)->accept();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder.filePath(QStringLiteral("frist.ics"))), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("calendar-message"))
                                     && find(QStringLiteral("calendar-message"))->isVisible(),
                                 5000);
        // Offscreen no window is active after a dialog; a window manager gives it back.
        QApplication::setActiveWindow(window.get());
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), QStringLiteral("calendar-export-ics"), 5000);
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

    // The Menu key and Shift+F10 open the focused row's menu at that row, with the row's
    // entries; F10 alone opens nothing.
    void theMenuKeysOpenTheFocusedRowsMenu_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier) << true;
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << true;
        QTest::newRow("F10 alone") << int(Qt::Key_F10) << int(Qt::NoModifier) << false;
    }

    void theMenuKeysOpenTheFocusedRowsMenu()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, opens);
        // A fresh sample workspace: no search or filter left by another case.
        openSampleWorkspace();
        auto *list = find<QListView>(QStringLiteral("document-list"));
        QVERIFY(list && list->model()->rowCount() > 1);
        // The second row, so that the menu is seen to belong to the focused one.
        const QModelIndex row = list->model()->index(1, 0);
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(row);
        list->scrollTo(row);
        press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (!opens) {
            QTest::qWait(300);
            QVERIFY(!QApplication::activePopupWidget());
            QVERIFY(!find(QStringLiteral("document-detail")));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), 5000);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QCOMPARE(menu->objectName(), QStringLiteral("row-menu"));
        QStringList entries;
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                entries << action->objectName();
        // The sample workspace offers only opening.
        QCOMPARE(entries, QStringList{QStringLiteral("row-menu-open")});
        const QRect rowOnScreen(list->viewport()->mapToGlobal(list->visualRect(row).topLeft()),
                                list->visualRect(row).size());
        QVERIFY2(rowOnScreen.contains(menu->geometry().topLeft())
                     || rowOnScreen.contains(menu->geometry().bottomLeft())
                     || rowOnScreen.contains(menu->geometry().topRight()),
                 qPrintable(QStringLiteral("menu at %1,%2, row %3,%4 %5x%6")
                                .arg(menu->x())
                                .arg(menu->y())
                                .arg(rowOnScreen.x())
                                .arg(rowOnScreen.y())
                                .arg(rowOnScreen.width())
                                .arg(rowOnScreen.height())));
        // Chosen, it opens that row's document.
        const QString id = list->model()->data(row, DocumentListModel::IdRole).toString();
        QVERIFY(!id.isEmpty());
        menu->setActiveAction(menu->actions().constFirst());
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(find<DocumentDetailScreen>(QStringLiteral("document-detail")), 5000);
        QCOMPARE(find<DocumentDetailScreen>(QStringLiteral("document-detail"))->document().id, id);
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
