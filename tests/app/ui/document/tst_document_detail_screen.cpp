/*
 * Drives the document detail screen as a user would, against a fake backend, and checks what
 * becomes visible, what the backend was asked for and which coroutines end. Most tests build a
 * Fixture, add a document to the backend, open the screen on it and wait until its model is fresh
 * before they act; two focus tests build a bare widget instead and examine its pixels.
 * Long-running actions such as edit() or openInfo() are started with follow(), so that the test
 * can work the sheet they wait for, while gates hold a print or a file request open at a chosen
 * point. Widgets are found by object name across the whole application. The printer, the save
 * dialog, the platform prefs and the output guard are process-wide, so what one test installs can
 * reach the next. main() runs the whole set once in German and once in Persian, which covers both
 * layout directions.
 */
#include "app/app_controller_fixture.h"
#include "l10n/app_localizations.h"
#include "services/files/document_file_output.h"
#include "support/chevron_way.h"
#include "ui/document/document_tool.h"
#include "ui/document/info_row.h"
#include "ui/kit/keyboard.h"
#include "ui/document/document_rules.h"
#include "ui/document/document_notice_view.h"
#include "ui/document/document_top_bar.h"
#include "ui/document/document_detail_screen.h"
#include "ui/document/edit_document_sheet.h"
#include "ui/document/reader/document_reader.h"
#include "ui/files/document_output.h"
#include "ui/kit/chevron.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/message_host.h"
#include "ui/kit/navigator.h"
#include "ui/kit/platform_prefs.h"
#include "ui/document_kit/delete_confirm_dialog.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <QCoroSignal>

#include <memory>

using nlohmann::json;

namespace {

// Searches the widgets of the whole application, not just the screen's children, so sheets and
// dialogs are found wherever they are parented. The name, the type and the visibility must all
// match; a widget under a hidden parent counts as not visible. Returns null when nothing matches,
// which is why the tests poll it with QTRY_VERIFY, or use it negated to show that something has
// gone.
template<typename T = QWidget>
T *shown(const QString &id)
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->objectName() == id && t->isVisible())
            return t;
    return nullptr;
}

// A print that is counted and, with a gate, held until it opens.
QCoro::Task<void> countPrint(int *printed, FakeGate *gate)
{
    // Counted before the wait, so a print held at the gate already shows as 1.
    // ctrlPTwicePrintsOnce depends on that to see the first print while it is still running.
    ++*printed;
    // A gate that is already open is passed at once; waiting then would be for a signal that has
    // had its turn. Null means that nothing holds the print.
    if (gate && !gate->isOpen())
        co_await qCoro(gate, &FakeGate::opened);
}

// The document screen pushed over an empty home page, in a window of its own.
struct Fixture
{
    // Declared before the window, so it is destroyed after it: the widgets in the window, which
    // work on the controller, go while the controller is still there.
    ControllerFixture app;
    OvraUser user;
    QWidget window;
    Navigator *navigator = nullptr;
    // Becomes null when the screen is destroyed, so the tests read !f.screen as proof that it
    // closed. The plain pointer returned by open() gives no such sign and must not be used after
    // that.
    QPointer<DocumentDetailScreen> screen;

    // The prefs are installed before any widget exists. With signIn false, user stays
    // default-constructed, so add(), which files the document under user.id, is meant for
    // signed-in fixtures only.
    explicit Fixture(const QString &language, bool signIn = true)
    {
        PlatformPrefs::install(std::make_shared<FixedPlatformPrefs>(true));
        if (signIn)
            user = app.startSignedIn();
        // The scope goes on the window before its children are built, so lookups that start from
        // the navigator or the screen find the test's language.
        LocalizationScope::install(&window, language);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(&window);
        layout->addWidget(navigator);
        navigator->setHome(new QWidget);
        window.resize(800, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    // Puts a ready PDF of two pages into the backend and returns the backend's copy, whose id and
    // version the tests go on to use. The values matter elsewhere: the information sheet's test
    // expects the label for 1536 bytes, and the page pill's test relies on there being two pages.
    OvraDocument add(const QString &title, const QString &mime = QStringLiteral("application/pdf"))
    {
        OvraDocument d;
        d.title = title;
        d.status = QStringLiteral("ready");
        d.mimeType = mime;
        d.sizeBytes = 1536;
        d.pageCount = 2;
        d.originalName = QStringLiteral("rechnung.pdf");
        return app.backend->addDocument(user.id, d);
    }

    // Pushes the screen and lets one round of events run, but doesn't wait for the load. Callers
    // wait for model().fresh(), mostly together with !loading(), before they check anything.
    DocumentDetailScreen *open(const OvraDocument &document)
    {
        screen = new DocumentDetailScreen(*app.controller, document, std::nullopt);
        navigator->pushPage(screen);
        QCoreApplication::processEvents();
        return screen;
    }

    // Looked up at every call and not stored, so after a change of locale it gives the new
    // language's texts.
    const AppLocalizations &texts() const { return AppLocalizations::of(navigator); }

    // Builds the top bar's menu without showing it and returns the entries' object names in menu
    // order, separators left out. Tests compare the whole list, so an entry that is added, dropped
    // or moved shows up as a difference. The menu is deleted on return.
    QStringList menuIds() const
    {
        auto *bar = screen->findChild<DocumentTopBar *>();
        std::unique_ptr<QMenu> menu(bar->buildMenu(nullptr));
        QStringList ids;
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                ids << a->objectName();
        return ids;
    }
};

} // namespace

class TestDocumentDetailScreen : public QObject
{
    Q_OBJECT
public:
    explicit TestDocumentDetailScreen(QString language) : language(std::move(language)) {}

private slots:
    // Qt Test calls this after each test function and each data row. The printers installed by the
    // tests hold pointers to local counters and gates, which are gone by then, so the printer has
    // to be removed before anything else can print.
    void cleanup() { PlatformDocumentPrinter::install(nullptr); }

    // The information sheet's folder row, focused by the keyboard, wears its ring outside the row:
    // its texts run to the row's edges (the first Persian letter at the right one) and keep clear.
    void aFocusedInfoRowKeepsItsTextsClearOfTheRing()
    {
        QWidget host;
        LocalizationScope::install(&host, language);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(16, 16, 16, 16);
        auto *other = new QPushButton(QStringLiteral("x"), &host);
        layout->addWidget(other);
        auto *row = new InfoRow(QStringLiteral("document-folder"), true, &host);
        const AppLocalizations &l = AppLocalizations::of(&host);
        row->setTexts(l.infoFolder(), l.infoFolder() + l.infoFolder());
        layout->addWidget(row);
        host.resize(500, 200);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QApplication::setActiveWindow(&host);
        // The neighbour takes focus first, for a reason that isn't the keyboard, and a real Tab
        // key then moves it on. Setting the focus on the row directly would not show that it
        // arrived by keyboard, which is what draws the ring.
        other->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(other, Qt::Key_Tab);
        QTRY_VERIFY(row->hasFocus());
        QVERIFY(kit::hasKeyboardFocus(row));
        QCoreApplication::processEvents();
        // The host is grabbed and not the row, because the ring lies outside the row's rectangle.
        // The image is in device pixels, so widget coordinates are multiplied by dpr below.
        const QImage image = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal dpr = image.devicePixelRatio();
        // Adds up the differences of the three channels and accepts a sum below 60, which leaves
        // room for smoothed edges. Differences of 10, 20 and 29 make 59 and match; 10, 20 and 30
        // make 60 and don't.
        const auto near = [](QRgb a, const QColor &b) {
            return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue()) < 60;
        };
        const QRect rowArea(row->mapTo(&host, QPoint(0, 0)), row->size());
        QRect ink;
        // QRect::bottom() and right() name the last pixel inside, so 1 is added before scaling to
        // get an exclusive end.
        for (int y = int(rowArea.top() * dpr); y < int((rowArea.bottom() + 1) * dpr); ++y)
            for (int x = int(rowArea.left() * dpr); x < int((rowArea.right() + 1) * dpr); ++x)
                if (qGray(image.pixel(x, y)) < 140 && !near(image.pixel(x, y), OvraColors::ink))
                    continue;
                else if (qGray(image.pixel(x, y)) < 140)
                    ink |= QRect(x, y, 1, 1);
        QVERIFY(!ink.isEmpty());
        int amber = 0;
        // Widens the texts' box by 3 logical pixels on each side. With ink from x 40 to 200, no
        // amber may lie between 37 and 203 at a ratio of 1; at a ratio of 2 the margin is 6 device
        // pixels.
        const QRect clear = ink.adjusted(-int(3 * dpr), -int(3 * dpr), int(3 * dpr), int(3 * dpr));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (near(image.pixel(x, y), OvraColors::amber)) {
                    ++amber;
                    QVERIFY2(!clear.contains(x, y), qPrintable(QStringLiteral("ring at %1,%2").arg(x).arg(y)));
                }
        // Without this count the loop would also pass when no ring was drawn at all.
        QVERIFY(amber > 20);
        // Focus gone, the ring goes.
        other->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!row->hasFocus());
        const QImage after = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int left = 0;
        // Only the band of the row is counted, with 8 device pixels above and below it and over
        // the full width, since the ring stood outside the row's own rectangle.
        for (int y = int(rowArea.top() * dpr) - 8; y < int((rowArea.bottom() + 1) * dpr) + 8; ++y)
            for (int x = 0; x < after.width(); ++x)
                if (near(after.pixel(x, y), OvraColors::amber))
                    ++left;
        QCOMPARE(left, 0);
    }

    // A tappable notice focused by the keyboard wears its ring outside the pill: its text keeps
    // clear of it on both ends (in Persian too, where the first letter stands at the right).
    void aFocusedNoticeKeepsItsTextClearOfTheRing()
    {
        QWidget host;
        LocalizationScope::install(&host, language);
        auto *layout = new QVBoxLayout(&host);
        auto *other = new QPushButton(QStringLiteral("x"), &host);
        layout->addWidget(other);
        // This local hides the shown() helper for the rest of the function, so the text label
        // below is looked up with findChild.
        DocumentNoticeSpec shown;
        shown.key = QStringLiteral("document-notice-deadline");
        shown.text = AppLocalizations::of(&host).readerDeadlineChip(QStringLiteral("3"));
        shown.tap = DocumentNoticeTap::deadlines;
        auto *notice = new DocumentNoticeView(shown, &host);
        layout->addWidget(notice);
        host.resize(600, 200);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QApplication::setActiveWindow(&host);
        other->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(other, Qt::Key_Tab);
        QTRY_VERIFY(notice->hasFocus());
        QVERIFY(kit::hasKeyboardFocus(notice));
        // Here the notice itself is grabbed: its ring is drawn within the widget, round the pill.
        // All coordinates below are therefore relative to the notice and not to the host.
        const QImage image = notice->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal dpr = image.devicePixelRatio();
        const auto near = [](QRgb a, const QColor &b) {
            return std::abs(qRed(a) - b.red()) + std::abs(qGreen(a) - b.green()) + std::abs(qBlue(a) - b.blue()) < 60;
        };
        auto *text = notice->findChild<QWidget *>(QStringLiteral("document-notice-text"));
        QVERIFY(text);
        const QRect textArea(text->mapTo(notice, QPoint(0, 0)), text->size());
        // The text's ink: what differs from the pill's white inside the label.
        QRect ink;
        for (int y = int(textArea.top() * dpr); y < int((textArea.bottom() + 1) * dpr); ++y)
            for (int x = int(textArea.left() * dpr); x < int((textArea.right() + 1) * dpr); ++x)
                if (qGray(image.pixel(x, y)) < 200)
                    ink |= QRect(x, y, 1, 1);
        QVERIFY(!ink.isEmpty());
        int amber = 0;
        const QRect clear = ink.adjusted(-int(3 * dpr), -int(3 * dpr), int(3 * dpr), int(3 * dpr));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (near(image.pixel(x, y), OvraColors::amber)) {
                    ++amber;
                    QVERIFY2(!clear.contains(x, y), qPrintable(QStringLiteral("ring at %1,%2 by the text %3")
                                                                   .arg(x).arg(y).arg(shown.text)));
                }
        // Shows that a ring was really drawn; with no amber pixel the loop above would have had
        // nothing to object to.
        QVERIFY(amber > 20);
    }

    void aLoadedDocumentShowsItsBarsAndTools()
    {
        Fixture f(language);
        const OvraDocument d = f.add(QStringLiteral("Stromrechnung Dezember"));
        DocumentDetailScreen *screen = f.open(d);
        // Both conditions are waited for because many of the checks that follow look at the
        // widgets once and don't poll.
        QTRY_VERIFY(screen->model().fresh() && !screen->model().loading());
        QVERIFY(shown(QStringLiteral("document-original")));
        QTRY_VERIFY(screen->findChild<DocumentReader *>());
        QCOMPARE(f.menuIds(), (QStringList{"document-move", "document-save", "document-print",
                                           "document-edit", "document-delete"}));
        // Each tool is checked by its own name, and the name is passed on as the message, so a
        // failure says which one is absent.
        for (const char *id : {"document-deadlines", "document-info", "document-explain", "document-download",
                               "document-tool-delete"})
            QVERIFY2(shown(QString::fromLatin1(id)), id);
        auto *title = shown<QAbstractButton>(QStringLiteral("document-bar-title-button"));
        QCOMPARE(title->text(), displayTitle(f.texts(), d));
        // Right to left follows the language.
        QCOMPARE(screen->layoutDirection(), language == u"fa" ? Qt::RightToLeft : Qt::LeftToRight);
    }

    // A change of language re-texts the screen in place: the page reader stays, gets the event
    // once and shows the new language.
    void aChangeOfLanguageKeepsTheReader()
    {
        Fixture f(language);
        const OvraDocument d = f.add(QStringLiteral("Zwei Seiten"));
        DocumentDetailScreen *screen = f.open(d);
        QTRY_VERIFY(screen->model().fresh() && !screen->model().loading());
        // Would turn null if the change of language destroyed the reader. Together with the check
        // for exactly one reader further down, it shows that the same object is still in use.
        QPointer<DocumentReader> reader;
        QTRY_VERIFY((reader = screen->findChild<DocumentReader *>()));
        int events = 0;
        // Counts the LanguageChange events that reach the reader and returns false, so each event
        // still goes on to it. The counter dies before the fixture does, and Qt drops a destroyed
        // filter object by itself.
        struct Counter : QObject
        {
            int *count;
            explicit Counter(int *c) : count(c) {}
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::LanguageChange)
                    ++*count;
                return false;
            }
        } counter(&events);
        reader->installEventFilter(&counter);
        // The German run changes to Arabic and the Persian run to German, so the layout direction
        // flips in both, once each way.
        const QString other = language == u"de" ? QStringLiteral("ar") : QStringLiteral("de");
        LocalizationScope::nearest(&f.window)->setLocale(other);
        QCoreApplication::processEvents();
        QVERIFY(reader);
        QCOMPARE(screen->findChildren<DocumentReader *>().size(), 1);
        // Exactly one: none would leave the old texts standing, and two would mean that the reader
        // does its re-texting twice.
        QCOMPARE(events, 1);
        QCOMPARE(reader->pagePill()->text(),
                 f.texts().readerPageIndicator(reader->state().currentPage(), reader->state().pageCount()));
        auto *title = shown<QAbstractButton>(QStringLiteral("document-bar-title-button"));
        QCOMPARE(title->accessibleDescription(), f.texts().documentInfo());
        QCOMPARE(screen->layoutDirection(), other == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
    }

    void aDocumentDeletedWhileOpenShowsTheGoneView()
    {
        Fixture f(language);
        const OvraDocument d = f.add(QStringLiteral("Kündigung"));
        DocumentDetailScreen *screen = f.open(d);
        QTRY_VERIFY(screen->model().fresh() && !screen->model().loading());
        // Removing the row tells the open screen nothing in this test; the load that follows is
        // what finds the document gone.
        f.app.backend->removeDocument(d.id);
        stand_in::await(screen->model().load());
        QTRY_VERIFY(shown(QStringLiteral("document-gone")));
        QVERIFY(shown<QLabel>(QStringLiteral("document-gone-text"))->text() == f.texts().documentNotFound());
        auto *action = shown<QPushButton>(QStringLiteral("document-gone-action"));
        QCOMPARE(action->text(), f.texts().goToDeadlines()); // deadlines are on here
        // The spy is attached before the click. It keeps its own record of the signals, so it can
        // still be read after the screen has been destroyed.
        QSignalSpy deadlinesAsked(screen, &DocumentDetailScreen::deadlinesRequested);
        QTest::mouseClick(action, Qt::LeftButton);
        QTRY_VERIFY(!f.screen);
        QCOMPARE(deadlinesAsked.count(), 1);
    }

    void aSharedDocumentWhoseAccessEndsShowsTheUnavailableText()
    {
        Fixture f(language);
        OvraDocument d = f.add(QStringLiteral("Geteilt"));
        d.shared = true;
        // The flag is set twice: d is what the screen opens with, and the backend's row is what
        // its load reads. With the row left unshared, the load would bring back an ordinary
        // document.
        f.app.backend->row(d.id)->document.shared = true;
        DocumentDetailScreen *screen = f.open(d);
        QTRY_VERIFY(screen->model().fresh() && !screen->model().loading());
        // A shared document offers no move, edit or delete, only the entries that leave it
        // unchanged.
        QCOMPARE(f.menuIds(), (QStringList{"document-save", "document-print"}));
        QVERIFY(!shown(QStringLiteral("document-tool-delete")));
        QVERIFY(!shown(QStringLiteral("document-explain-button")));
        f.app.backend->removeDocument(d.id);
        stand_in::await(screen->model().load());
        // Losing access to a shared document leads to a view of its own, with a text and a closing
        // button that differ from the gone view in the test above.
        QTRY_VERIFY(shown(QStringLiteral("document-shared-status")));
        QCOMPARE(shown<QLabel>(QStringLiteral("document-shared-status-text"))->text(),
                 f.texts().shareDocumentUnavailable());
        QCOMPARE(shown<QPushButton>(QStringLiteral("document-shared-status-action"))->text(),
                 f.texts().close());
    }

    void ctrlPTwicePrintsOnce()
    {
        Fixture f(language);
        int printed = 0;
        FakeGate gate;
        // The lambda is no coroutine itself; it hands its pointers to countPrint() as arguments,
        // which the coroutine's frame copies. A print held at the gate thus doesn't depend on the
        // lambda's captures.
        PlatformDocumentPrinter::install(std::make_unique<PlatformDocumentPrinter>(
            [p = &printed, g = &gate](QString, std::function<QByteArray(const QPageLayout &)>) {
                return countPrint(p, g);
            }));
        const OvraDocument d = f.add(QStringLiteral("Rechnung"));
        DocumentDetailScreen *screen = f.open(d);
        QTRY_VERIFY(screen->model().fresh() && !screen->model().loading());
        // Key shortcuts need an active window, and the key press is sent to the screen, so the
        // window is activated and the screen focused first.
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        screen->setFocus();
        QTest::keyClick(screen, Qt::Key_P, Qt::ControlModifier);
        QTRY_COMPARE(printed, 1);
        // The first print is still held at the gate here. The events are processed before the
        // count is read again, so a second print would have had its chance to start.
        QTest::keyClick(screen, Qt::Key_P, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QCOMPARE(printed, 1);
        gate.open();
        // The guard is asked by kind and without an object, so its state is shared by the tests.
        // Waiting for its release ends the first print before the gate and the counter go out of
        // scope.
        QTRY_VERIFY(!OutputGuard::running(OutputGuard::Kind::print));
    }

    // The screen closes while its print, share or saved copy waits for the document's file: the
    // output ends there, with no print and no save dialog, and nothing is reported.
    void anOutputWhoseScreenClosedWhileItsFileLoadsEndsQuietly_data()
    {
        // The enum values travel through the data table as plain ints and are cast back to
        // DocumentAction and OutputGuard::Kind in the test.
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("kind");
        QTest::newRow("print") << int(DocumentAction::print) << int(OutputGuard::Kind::print);
        QTest::newRow("share") << int(DocumentAction::share) << int(OutputGuard::Kind::share);
        QTest::newRow("save a copy") << int(DocumentAction::saveCopy) << int(OutputGuard::Kind::saveCopy);
    }
    void anOutputWhoseScreenClosedWhileItsFileLoadsEndsQuietly()
    {
        QFETCH(int, command);
        QFETCH(int, kind);
        Fixture f(language);
        int printed = 0;
        PlatformDocumentPrinter::install(std::make_unique<PlatformDocumentPrinter>(
            [p = &printed](QString, std::function<QByteArray(const QPageLayout &)>) {
                return countPrint(p, nullptr);
            }));
        // Static, so that the dialog's lambdas reach it without a capture, and reset here because
        // it keeps its value from one data row to the next. The dialog also stays installed after
        // the test, since cleanup() only removes the printer; a plain local would then be gone.
        static int saved = 0;
        saved = 0;
        installDocumentSaveDialog([](QByteArray, QString, std::optional<QString>) {
            // Called on the spot to produce the task. It captures nothing, so the coroutine
            // doesn't need the lambda object once it is running. It returns no value, as if no
            // file had been chosen.
            return []() -> QCoro::Task<std::optional<QString>> {
                ++saved;
                co_return std::nullopt;
            }();
        });
        DocumentDetailScreen *screen = f.open(f.add(QStringLiteral("Rechnung")));
        QTRY_VERIFY(screen->model().fresh() && !screen->model().loading());
        FakeGate gate;
        f.app.backend->next(QStringLiteral("originalFile")).waitFor(gate);
        screen->actions().action(DocumentAction(command))->trigger();
        // Shows that the output has reached its request for the file and is held there. Deleting
        // the screen any earlier would test a different case.
        QTRY_COMPARE(gate.waiting(), 1);
        // Deleted directly, so the output resumes, once the gate opens, in a world where its
        // screen no longer exists.
        delete screen;
        gate.open();

        // The release shows that the output came to its end and isn't left hanging. For sharing
        // this and the empty list of background errors are the checks that count, as neither
        // counter covers it.
        QTRY_VERIFY(!OutputGuard::running(OutputGuard::Kind(kind)));
        QCoreApplication::processEvents();
        QCOMPARE(printed, 0);
        QCOMPARE(saved, 0);
        QVERIFY(f.app.backgroundErrors.isEmpty());
    }

    void ctrlPOnAnUnprintableTypeDoesNothing()
    {
        Fixture f(language);
        int printed = 0;
        PlatformDocumentPrinter::install(std::make_unique<PlatformDocumentPrinter>(
            [p = &printed](QString, std::function<QByteArray(const QPageLayout &)>) {
                return countPrint(p, nullptr);
            }));
        const OvraDocument d = f.add(QStringLiteral("Bild"), QStringLiteral("image/webp"));
        DocumentDetailScreen *screen = f.open(d);
        QTRY_VERIFY(screen->model().fresh());
        // print() is called directly and awaited, so whatever it would do has happened by the time
        // the counts are read. No request for the original file means that the type is turned down
        // before anything is fetched.
        stand_in::await(screen->print());
        QCOMPARE(printed, 0);
        QCOMPARE(f.app.backend->count(QStringLiteral("originalFile")), 0);
    }

    void theEditSheetRefusesABlankNameAndSavesAChange()
    {
        Fixture f(language);
        const OvraDocument d = f.add(QStringLiteral("Alt"));
        DocumentDetailScreen *screen = f.open(d);
        QTRY_VERIFY(screen->model().fresh() && !screen->model().loading());
        screen->findChild<DocumentTopBar *>(); // the menu entry runs edit()
        Run<void> editing;
        // edit() runs until its sheet has closed, so it is followed and not awaited: awaiting it
        // here would leave nobody to fill in the sheet. editing.done tells when it has ended.
        follow(screen->edit(), &editing);
        EditDocumentSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = shown<EditDocumentSheet>(QStringLiteral("document-edit-sheet"))));
        QCOMPARE(sheet->nameField()->maxLength(), 180);
        // Three spaces are not an empty string, yet they must be refused like one: the error for a
        // required field appears and no update is sent.
        sheet->nameField()->setText(QStringLiteral("   "));
        QTest::mouseClick(shown<QPushButton>(QStringLiteral("document-file")), Qt::LeftButton);
        QTRY_VERIFY(shown<QLabel>(QStringLiteral("document-title-error")));
        QCOMPARE(shown<QLabel>(QStringLiteral("document-title-error"))->text(), f.texts().requiredField());
        QCOMPARE(f.app.backend->count(QStringLiteral("updateDocument")), 0);

        sheet->nameField()->setText(QStringLiteral("Neu"));
        // The combo box is set by position, so its entries must stand in the order of
        // categoryKeys(). An unknown key would give -1 and so no selection.
        sheet->categoryField()->setCurrentIndex(int(categoryKeys().indexOf(QStringLiteral("health"))));
        QTest::mouseClick(shown<QPushButton>(QStringLiteral("document-file")), Qt::LeftButton);
        QTRY_VERIFY(editing.done);
        const FakeCall call = f.app.backend->lastCall(QStringLiteral("updateDocument"));
        QCOMPARE(call.update.title, QStringLiteral("Neu"));
        QCOMPARE(call.update.category, QStringLiteral("health"));
        // Polled, because the new title may reach the screen's document a little later than the
        // end of edit().
        QTRY_COMPARE(screen->document().title, QStringLiteral("Neu"));
    }

    // A rename counts up the version and so builds a new reader: it opens at the page being read.
    void aRenameKeepsThePageBeingRead()
    {
        Fixture f(language);
        OvraDocument d;
        d.title = QStringLiteral("Drei Seiten");
        d.status = QStringLiteral("ready");
        d.mimeType = QStringLiteral("application/pdf");
        d.pageCount = 3;
        d = f.app.backend->addDocument(f.user.id, d);
        DocumentDetailScreen *screen = f.open(d);
        QTRY_VERIFY(screen->model().fresh() && !screen->model().loading());
        QPointer<DocumentReader> reader;
        QTRY_VERIFY((reader = screen->findChild<DocumentReader *>()));
        // The scroll range has to exist first: while the maximum is 0, setting the value to it
        // would leave the reader on the first page.
        QTRY_VERIFY(reader->verticalScrollBar()->maximum() > 0);
        reader->verticalScrollBar()->setValue(reader->verticalScrollBar()->maximum());
        QTRY_COMPARE(reader->state().currentPage(), 3);

        Run<void> editing;
        follow(screen->edit(), &editing);
        EditDocumentSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = shown<EditDocumentSheet>(QStringLiteral("document-edit-sheet"))));
        sheet->nameField()->setText(QStringLiteral("Drei Seiten, umbenannt"));
        QTest::mouseClick(shown<QPushButton>(QStringLiteral("document-file")), Qt::LeftButton);
        QTRY_VERIFY(editing.done);
        // d is the copy from before the rename, so a different version shows that the screen has
        // taken over the saved document.
        QTRY_VERIFY(screen->document().version != d.version);
        DocumentReader *renamed = nullptr;
        // The old reader may still be among the children for a while, so the search is repeated
        // until it gives a visible one that isn't the old one.
        QTRY_VERIFY((renamed = screen->findChild<DocumentReader *>()) && renamed != reader.data()
                    && renamed->isVisible());
        // Polled, since the new reader needs its layout before it can stand at page 3. One that
        // started from the beginning would stay at page 1.
        QTRY_COMPARE(renamed->state().currentPage(), 3);
    }

    void theEditSheetsCloseButtonLeavesTheDocumentAsItWas()
    {
        Fixture f(language);
        const OvraDocument d = f.add(QStringLiteral("Alt"));
        DocumentDetailScreen *screen = f.open(d);
        QTRY_VERIFY(screen->model().fresh() && !screen->model().loading());
        Run<void> editing;
        follow(screen->edit(), &editing);
        EditDocumentSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = shown<EditDocumentSheet>(QStringLiteral("document-edit-sheet"))));
        sheet->nameField()->setText(QStringLiteral("Neu"));
        QPushButton *close = shown<QPushButton>(QStringLiteral("document-edit-close"));
        QVERIFY(close);
        QCOMPARE(close->text(), f.texts().close());
        // Closing ends edit() as saving does, but the typed name is dropped: there is no update
        // call and the title remains.
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(editing.done);
        QVERIFY(!shown<EditDocumentSheet>(QStringLiteral("document-edit-sheet")));
        QCOMPARE(f.app.backend->count(QStringLiteral("updateDocument")), 0);
        QCOMPARE(screen->document().title, QStringLiteral("Alt"));
    }

    void aConflictKeepsTheEditSheetOpen()
    {
        Fixture f(language);
        const OvraDocument d = f.add(QStringLiteral("Alt"));
        DocumentDetailScreen *screen = f.open(d);
        QTRY_VERIFY(screen->model().fresh() && !screen->model().loading());
        // Makes the next update fail with a conflict. It is set before the sheet opens, so the
        // first attempt to save meets it.
        f.app.backend->next(QStringLiteral("updateDocument")).fail(QStringLiteral("conflict"), 409);
        Run<void> editing;
        follow(screen->edit(), &editing);
        EditDocumentSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = shown<EditDocumentSheet>(QStringLiteral("document-edit-sheet"))));
        sheet->nameField()->setText(QStringLiteral("Neu"));
        // Awaited directly and not clicked, so the error label is there, or not, as soon as this
        // returns and needs no polling.
        stand_in::await(sheet->save());
        QVERIFY(shown<QLabel>(QStringLiteral("document-edit-error")));
        QCOMPARE(shown<QLabel>(QStringLiteral("document-edit-error"))->text(),
                 errorMessage(f.texts(), QStringLiteral("conflict")));
        QVERIFY(!editing.done);
        QCOMPARE(sheet->nameField()->text(), QStringLiteral("Neu"));
        // The sheet stays open after the error, so it is closed here to let edit() end while the
        // local it reports to still exists.
        f.navigator->closeOverlays();
        QTRY_VERIFY(editing.done);
    }

    void theInformationSheetShowsTheFacts()
    {
        Fixture f(language);
        const OvraDocument d = f.add(QStringLiteral("Info"));
        DocumentDetailScreen *screen = f.open(d);
        QTRY_VERIFY(screen->model().fresh() && !screen->model().loading());
        Run<void> opening;
        follow(screen->openInfo(), &opening);
        QTRY_VERIFY(shown(QStringLiteral("document-info-body")));
        QVERIFY(screen->infoOpen());
        // 1536 is the size that add() gives the document; the two have to be changed together.
        QCOMPARE(shown<QLabel>(QStringLiteral("document-info-size-value"))->text(),
                 documentSizeLabel(f.texts(), 1536));
        QCOMPARE(shown<QLabel>(QStringLiteral("document-folder-value"))->text(), f.texts().withoutFolder());
        QVERIFY(shown(QStringLiteral("document-meta")));
        // A second request while it is open is ignored.
        stand_in::await(screen->openInfo());
        f.navigator->closeOverlays();
        QTRY_VERIFY(opening.done);
        QVERIFY(!screen->infoOpen());
    }

    void aSampleDocumentNeedsNoServer()
    {
        // No sign-in: the demo is entered on the controller before the screen opens, and the
        // document comes from sampleDocuments() and not from the backend.
        Fixture f(language, false);
        f.app.controller->enterDemo();
        const OvraDocument sample = sampleDocuments().first();
        DocumentDetailScreen *screen = f.open(sample);
        QTRY_VERIFY(shown(QStringLiteral("document-sample-sheet")));
        QCOMPARE(f.menuIds(), (QStringList{"document-edit", "document-delete"}));
        // For a sample, downloading ends in a message. The two counts below show that neither
        // opening nor downloading it asked the backend for the document or its file.
        stand_in::await(screen->download());
        QTRY_VERIFY(MessageHost::of(screen)->isShowing());
        QCOMPARE(MessageHost::of(screen)->text(), f.texts().demoOnlyAction());
        QCOMPARE(f.app.backend->count(QStringLiteral("readDocument")), 0);
        QCOMPARE(f.app.backend->count(QStringLiteral("originalFile")), 0);
    }

    void deletingClosesTheScreen()
    {
        Fixture f(language);
        const OvraDocument d = f.add(QStringLiteral("Weg damit"));
        DocumentDetailScreen *screen = f.open(d);
        QTRY_VERIFY(screen->model().fresh() && !screen->model().loading());
        Run<void> deleting;
        follow(screen->remove(), &deleting);
        DeleteConfirmDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shown<DeleteConfirmDialog>(QStringLiteral("document-delete-dialog"))));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("document-delete-confirm")),
                          Qt::LeftButton);
        QTRY_VERIFY(deleting.done);
        // The screen closes as part of this very coroutine's work, so it is also checked that
        // remove() ended without an error.
        QVERIFY(!deleting.failure);
        QTRY_VERIFY(!f.screen);
        QVERIFY(!f.app.backend->document(d.id));
    }

    // A message in the explanation sheet takes room of its own: the Explain button stays in view
    // and uncovered while it shows, in a wide window and in a narrow one.
    void aMessageInTheSheetLeavesTheExplainButtonFree_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 800;
        QTest::newRow("narrow") << 360;
    }

    void aMessageInTheSheetLeavesTheExplainButtonFree()
    {
        QFETCH(int, width);
        Fixture f(language);
        // Sized before the screen opens, so the sheet is laid out for this width from the start.
        f.window.resize(width, 560);
        const OvraDocument d = f.add(QStringLiteral("Bescheid"));
        DocumentDetailScreen *screen = f.open(d);
        QTRY_VERIFY(screen->model().fresh() && !screen->model().loading());
        Run<void> opening;
        follow(screen->openExplain(), &opening);
        QPushButton *start = nullptr;
        QTRY_VERIFY((start = shown<QPushButton>(QStringLiteral("document-explain-start"))));
        QTest::qWait(400); // the sheet's entry
        // The message bar and the button have different parents, so they can only be compared in
        // global coordinates.
        const auto globalRect = [](const QWidget *w) { return QRect(w->mapToGlobal(QPoint()), w->size()); };
        // Climbs from the widget to the nearest scroll area and asks whether that area's viewport
        // holds the whole widget; a button that is partly scrolled out fails. Without a scroll
        // area above it, the answer is no.
        const auto inView = [&globalRect](QWidget *w) {
            auto *area = qobject_cast<QAbstractScrollArea *>(w->parentWidget());
            for (QWidget *up = w->parentWidget(); up && !area; up = up->parentWidget())
                area = qobject_cast<QAbstractScrollArea *>(up);
            return area && globalRect(area->viewport()).contains(globalRect(w));
        };
        QVERIFY(inView(start));
        screen->message(errorMessage(f.texts(), ApiFailure::connectionError().code()));
        QWidget *bar = screen->sheetHost()->bar();
        // Both conditions are polled together for up to two seconds, since the sheet makes room
        // only after the message has appeared. A button covering y 500 to 539 is free of a bar
        // that starts at 540, but not of one that starts at 539.
        QTRY_VERIFY2_WITH_TIMEOUT(!globalRect(bar).intersects(globalRect(start)) && inView(start),
                                  qPrintable(QStringLiteral("bar %1,%2 %3x%4; button %5,%6 %7x%8; in view %9")
                                                 .arg(globalRect(bar).x())
                                                 .arg(globalRect(bar).y())
                                                 .arg(bar->width())
                                                 .arg(bar->height())
                                                 .arg(globalRect(start).x())
                                                 .arg(globalRect(start).y())
                                                 .arg(start->width())
                                                 .arg(start->height())
                                                 .arg(inView(start))),
                                  2000);
        // The message and the sheets are ended by hand, so that openExplain() finishes within the
        // test.
        screen->sheetHost()->dismiss();
        for (OvraSheet *sheet : f.window.findChildren<OvraSheet *>())
            sheet->finish();
        QTRY_VERIFY(opening.done);
    }

    void theExplanationSheetShowsAStoredExplanation()
    {
        Fixture f(language);
        const OvraDocument d = f.add(QStringLiteral("Bescheid"));
        // The key is made of the document's id, the language of the explanation and the document's
        // version. It says de in the Persian run too, so the explanation's language isn't taken
        // from the interface, and a different version would not match.
        f.app.backend->explanations.insert(QStringLiteral("%1|de|%2").arg(d.id).arg(d.version),
                                           json{{"summary", "Sie müssen zahlen."},
                                                {"actions", json::array({"Zahlen"})},
                                                {"deadline_quotes", json::array()}});
        DocumentDetailScreen *screen = f.open(d);
        QTRY_VERIFY(screen->model().explanationShown());
        auto *tool = shown<DocumentTool>(QStringLiteral("document-explain"));
        QCOMPARE(tool->accessibleName(), f.texts().explainWithExplanation());
        Run<void> opening;
        follow(screen->openExplain(), &opening);
        QTRY_VERIFY(shown(QStringLiteral("explanation-summary")));
        QCOMPARE(shown<QLabel>(QStringLiteral("explanation-summary"))->text(),
                 QStringLiteral("Sie müssen zahlen."));
        QVERIFY(shown(QStringLiteral("explanation-ai-notice")));
        // Messages go into the open sheet.
        screen->message(QStringLiteral("im Blatt"));
        // sheetHost() is there while the sheet is open and null again once it has closed, as
        // checked below; in between, messages show in the sheet.
        QVERIFY(screen->sheetHost() && screen->sheetHost()->isShowing());
        QTest::mouseClick(shown<QPushButton>(QStringLiteral("explanation-close")), Qt::LeftButton);
        QTRY_VERIFY(opening.done);
        QVERIFY(!screen->sheetHost());
        // The stored explanation was enough: showing it started no new one.
        QCOMPARE(f.app.backend->count(QStringLiteral("explainDocument")), 0);
    }

    // The page pill of a document of two pages stands above the floating Explain button, not
    // on it, and the pages lie on the reader's ground colour, not white.
    void thePagePillClearsTheExplainButton()
    {
        Fixture f(language);
        const OvraDocument d = f.add(QStringLiteral("Zwei Seiten"));
        DocumentDetailScreen *screen = f.open(d);
        QTRY_VERIFY(screen->model().fresh() && !screen->model().loading());
        DocumentReader *reader = nullptr;
        QTRY_VERIFY((reader = screen->findChild<DocumentReader *>()));
        QWidget *button = nullptr;
        QTRY_VERIFY((button = shown(QStringLiteral("document-explain-button"))));
        QTRY_VERIFY(reader->pagePill()->isVisible());
        // The pill belongs to the reader and the button may have another parent, so both are
        // measured in global coordinates.
        const QRect pill(reader->pagePill()->mapToGlobal(QPoint()), reader->pagePill()->size());
        const QRect explain(button->mapToGlobal(QPoint()), button->size());
        // QRect::bottom() is the last row inside, so the comparison has to be strict. A pill
        // ending at 629 clears a button that starts at 630, while one that starts at 629 already
        // shares a row with it.
        QVERIFY2(pill.bottom() < explain.top(), qPrintable(QStringLiteral("pill %1..%2, button from %3")
                                                               .arg(pill.top())
                                                               .arg(pill.bottom())
                                                               .arg(explain.top())));
        QCOMPARE(reader->viewport()->palette().color(reader->viewport()->backgroundRole()),
                 OvraColors::canvas);
    }

    void tappingThePagesTogglesTheBars()
    {
        Fixture f(language);
        const OvraDocument d = f.add(QStringLiteral("Seiten"));
        DocumentDetailScreen *screen = f.open(d);
        QTRY_VERIFY(screen->model().fresh());
        screen->toggleBars();
        QVERIFY(!screen->barsVisible());
        QTRY_VERIFY(!shown(QStringLiteral("document-explain-button")));
        // Under accessible navigation the bars stay.
        PlatformPrefs::install(std::make_shared<FixedPlatformPrefs>(true, 1.0, true));
        // Toggled twice on purpose. The bars are hidden at this point, so plain toggling would
        // show them and hide them again; the button is visible at the end only if the second call
        // leaves them alone.
        screen->toggleBars();
        screen->toggleBars();
        QTRY_VERIFY(shown(QStringLiteral("document-explain-button")));
        // Put back because the prefs are process-wide and the two focus tests, which have no
        // Fixture, take them as they find them.
        PlatformPrefs::install(std::make_shared<FixedPlatformPrefs>(true));
    }

    // The notices and the bar's title follow a text scale chosen while the screen is open: the
    // type grows and, beyond 22.4 px lines, one notice is left. The notice's chevron points
    // onwards in the screen's direction.
    void noticesAndTitleFollowTheTextScale()
    {
        auto prefs = std::make_shared<FixedPlatformPrefs>(true);
        Fixture f(language);
        // Installed after the fixture, whose constructor installs prefs of its own. The test keeps
        // its pointer, so it can change the scale later on.
        PlatformPrefs::install(prefs);
        OvraDocument d = f.add(QStringLiteral("Mahnung"));
        // The row is changed in the backend and the screen opened with that same document, so its
        // first state and the result of its load agree on both notices.
        FakeDocumentRow *row = f.app.backend->row(d.id);
        row->document.status = QStringLiteral("failed");
        row->document.pagesUnread = 2;
        DocumentDetailScreen *screen = f.open(row->document);
        QTRY_VERIFY(screen->model().fresh() && !screen->model().loading());
        QTRY_VERIFY(shown(QStringLiteral("document-notice-failed")));
        QVERIFY(shown(QStringLiteral("document-notice-unread")));
        // Looked up afresh at each use, since a change of scale may replace the notices; null
        // while there is none.
        auto noticeText = [] {
            QWidget *notice = shown(QStringLiteral("document-notice-failed"));
            return notice ? notice->findChild<QWidget *>(QStringLiteral("document-notice-text")) : nullptr;
        };
        auto *title = shown<QAbstractButton>(QStringLiteral("document-bar-title-button"));
        QCOMPARE(noticeText()->font().pixelSize(), 12);
        QCOMPARE(title->font().pixelSize(), 16);
        auto *chevron = shown<ChevronMark>(QStringLiteral("document-notice-chevron"));
        QVERIFY(chevron);
        QCOMPARE(chevron->pointsLeft(), screen->layoutDirection() == Qt::RightToLeft);

        prefs->scale = 1.7;
        // Writing the field alone tells nobody; the announcement is what makes the open screen
        // read the scale again.
        PlatformPrefs::announceChange();
        // At 1.7 the text would be 20.4 px, but its growth stops at 1.3: 12 × 1.3 = 15.6, which
        // rounds to 16. The title stops sooner, at 16 × 1.15 = 18.4, which rounds to 18.
        QTRY_VERIFY(noticeText() && noticeText()->font().pixelSize() == 16); // 12 × 1.3 at most
        QCOMPARE(title->font().pixelSize(), 18); // 16 × 1.15 at most
        QTRY_VERIFY(!shown(QStringLiteral("document-notice-unread")));

        // The way back is checked as well: the second notice has to return and both sizes have to
        // shrink again.
        prefs->scale = 1.0;
        PlatformPrefs::announceChange();
        QTRY_VERIFY(shown(QStringLiteral("document-notice-unread")));
        QCOMPARE(noticeText()->font().pixelSize(), 12);
        QCOMPARE(title->font().pixelSize(), 16);
        PlatformPrefs::install(std::make_shared<FixedPlatformPrefs>(true));
    }

    // The recognised text opens under its title: closed, the title's chevron points onwards in
    // the screen's direction; open, it points down.
    void recognisedTextOpensUnderAChevron()
    {
        Fixture f(language);
        const OvraDocument d = f.add(QStringLiteral("Bescheid"));
        DocumentDetailScreen *screen = f.open(d);
        QTRY_VERIFY(screen->model().fresh() && !screen->model().loading());
        Run<void> opening;
        follow(screen->openInfo(), &opening);
        QToolButton *toggle = nullptr;
        QTRY_VERIFY((toggle = shown<QToolButton>(QStringLiteral("document-recognized-text"))));
        const QString onwards = screen->layoutDirection() == Qt::RightToLeft ? QStringLiteral("left")
                                                                             : QStringLiteral("right");
        QVERIFY(!toggle->isChecked());
        // The direction is read from the icon itself, so the test sees what is drawn and not just
        // the button's checked state.
        QCOMPARE(chevronWay(toggle->icon()), onwards);
        QVERIFY(!shown(QStringLiteral("document-recognized-text-body")));
        // click() takes effect before it returns, so the icon and the text body are checked
        // without polling.
        toggle->click();
        QCOMPARE(chevronWay(toggle->icon()), QStringLiteral("down"));
        QVERIFY(shown(QStringLiteral("document-recognized-text-body")));
        toggle->click();
        QCOMPARE(chevronWay(toggle->icon()), onwards);
    }

private:
    // Decides the texts, and through them the layout direction that several tests expect: right to
    // left for fa, left to right for de.
    QString language;
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Applied before any widget is built; the focus tests compare pixels with the theme's colours.
    ovraTheme().apply(app);
    int failures = 0;
    for (const QString &language : {QStringLiteral("de"), QStringLiteral("fa")}) {
        TestDocumentDetailScreen test(language);
        // A new test object for each language. qExec() returns the number of failed tests, so one
        // failure in German and two in Persian give 3, and the program returns 0 only if both runs
        // passed.
        failures += QTest::qExec(&test, argc, argv);
    }
    return failures;
}

#include "tst_document_detail_screen.moc"
