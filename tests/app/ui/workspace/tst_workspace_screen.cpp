#include "app/ui/workspace/screen_fixture.h"

#include "services/capture/capture_service.h"
#include "services/deadlines/deadline_controller.h"
#include "services/intake/incoming_inbox.h"
#include "support/fake_deadline_backend.h"
#include "support/test_data.h"
#include "services/backend/api_failure.h"
#include "ui/domain/account_icons.h"
#include "ui/kit/chevron.h"
#include "ui/kit/menu.h"
#include "ui/kit/message_host.h"
#include "ui/document_kit/document_list_model.h"
#include "ui/document_kit/library_rules.h"
#include "ui/document_kit/document_row_delegate.h"
#include "ui/document_kit/document_rows_view.h"
#include "ui/workspace/document_list_header.h"
#include "ui/document_kit/document_menu.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/tokens.h"
#include "ui/workspace/add_button.h"
#include "ui/workspace/home_frame.h"
#include "ui/workspace/tab_target.h"
#include "ui/workspace/area_tile_view.h"
#include "ui/kit/type_tokens.h"
#include "ui/workspace/workspace_intake.h"
#include "ui/workspace/workspace_search.h"

#include <QAbstractItemModelTester>
#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QPointingDevice>
#include <QAbstractButton>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QTest>
#include <QToolButton>

namespace {

// Whether the chevron drawn on the button points right: its tip, the ink on the middle row, lies
// right of the centre.
bool pointsRight(QWidget *button)
{
    const QImage image = button->grab().toImage();
    const int y = image.height() / 2;
    qint64 sum = 0;
    int count = 0;
    for (int x = 0; x < image.width(); ++x)
        if (QColor(image.pixel(x, y)).lightness() < 110) {
            sum += x;
            ++count;
        }
    return count > 0 && sum / count > image.width() / 2;
}

// A host that counts clipboard reads and has nothing on it.
class CountingChannel : public IncomingChannel
{
public:
    int clipboardReads = 0;
    QCoro::Task<IncomingFiles> takePending() override { co_return IncomingFiles(); }
    void listen(std::function<void(IncomingFiles)>) override {}
    QCoro::Task<IncomingFiles> readClipboard(qint64) override
    {
        ++clipboardReads;
        co_return IncomingFiles();
    }
    QCoro::Task<void> discard(QStringList) override { co_return; }
    QCoro::Task<std::optional<QString>> convertToJpeg(QString) override { co_return std::nullopt; }
};

QStringList searchedQueries(const FakeBackend &backend)
{
    QStringList queries;
    for (const FakeCall &call : backend.callsOf(QStringLiteral("listDocuments")))
        if (!call.query.query.isEmpty())
            queries << call.query.query;
    return queries;
}

// A one-page PDF letter as the capture hands it over.
CapturedFile plainLetter()
{
    QFile file(testDataPath(QStringLiteral("capture/pdf/plain-1.pdf")));
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return CapturedFile(bytes, QStringLiteral("Rechnung.pdf"), QStringLiteral("application/pdf"));
}

QStringList actionNames(QMenu *menu)
{
    QStringList names;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            names << a->objectName();
    return names;
}

template<typename T>
T *topDialog(const QString &id)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<T *>(w); d && d->objectName() == id && d->isVisible())
            return d;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *d = qobject_cast<T *>(w); d && d->objectName() == id && d->isVisible())
            return d;
    return nullptr;
}

} // namespace

class TestWorkspaceScreen : public QObject
{
    Q_OBJECT
public:
    explicit TestWorkspaceScreen(QString lang) : language(std::move(lang)) {}

private slots:
    void frameFollowsTheWidth()
    {
        ScreenFixture f(language);
        f.window.resize(1000, 720);
        QCoreApplication::processEvents();
        HomeFrame *frame = f.screen->frame();
        QVERIFY(frame->sideRail());
        QVERIFY(frame->rail()->isVisible());
        QVERIFY(!frame->bottomBar()->isVisible());
        f.window.resize(999, 720);
        QCoreApplication::processEvents();
        QVERIFY(!frame->sideRail());
        QVERIFY(!frame->rail()->isVisible());
        QVERIFY(frame->bottomBar()->isVisible());
        // The Deadlines tab selects tab 2.
        auto *deadlines = f.find<TabTarget>(QStringLiteral("nav-deadlines"));
        QVERIFY(deadlines);
        QTest::mouseClick(deadlines, Qt::LeftButton);
        QCOMPARE(f.screen->selectedTab(), 2);
        QVERIFY(deadlines->selected());
    }

    // The side rail's labels use the pill's room: a label that fits there is whole (Hungarian
    // "Dokumentumok" included); one longer ends in an ellipsis inside that room, never cut off.
    void railLabelsUseThePillAndEndInAnEllipsis()
    {
        const QFontMetrics metrics(OvraType::labelLarge().font());
        // This run's language, and Hungarian, whose "Dokumentumok" is the longest label.
        for (const QString &lang : {language, QStringLiteral("hu")}) {
            ScreenFixture f(lang);
            f.window.resize(1280, 720);
            QCoreApplication::processEvents();
            QVERIFY(f.screen->frame()->sideRail());
            for (const QString &id : {QStringLiteral("nav-documents"), QStringLiteral("nav-deadlines")}) {
                auto *tab = f.find<TabTarget>(id);
                QVERIFY(tab);
                QRect room;
                const QString shown = tab->railLabel(&room);
                QVERIFY(!shown.isEmpty());
                QVERIFY2(metrics.horizontalAdvance(shown) <= room.width(), qPrintable(shown));
                QVERIFY(room.left() >= 0 && room.right() < tab->width());
                if (metrics.horizontalAdvance(tab->text()) <= room.width())
                    QCOMPARE(shown, tab->text());
                else
                    QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
            }
            if (lang == QLatin1String("hu"))
                QCOMPARE(f.find<TabTarget>(QStringLiteral("nav-documents"))->railLabel(),
                         QStringLiteral("Dokumentumok"));
            // Narrowed, the label shortens to an ellipsis rather than running under the pill's end.
            auto *documents = f.find<TabTarget>(QStringLiteral("nav-documents"));
            documents->setFixedWidth(52 + 16 + metrics.horizontalAdvance(documents->text()) / 2);
            QCoreApplication::processEvents();
            QVERIFY2(documents->railLabel().endsWith(QChar(0x2026)), qPrintable(documents->railLabel()));
        }
    }

    // A message sits above the bottom bar while that shows, and at the page's foot beside the
    // rail; it follows a change of width while it shows.
    void messageSitsAboveTheBottomBar()
    {
        ScreenFixture f(language);
        f.window.resize(800, 900);
        QCoreApplication::processEvents();
        HomeFrame *frame = f.screen->frame();
        QVERIFY(frame->bottomBar()->isVisible());
        QVERIFY(showMessage(f.screen, f.texts().genericError()));
        QWidget *bar = MessageHost::of(f.screen)->bar();
        QVERIFY(bar->isVisible());
        const auto rectIn = [&](QWidget *w) { return QRect(w->mapTo(&f.window, QPoint(0, 0)), w->size()); };
        const QRect nav = rectIn(frame->bottomBar());
        QVERIFY(rectIn(bar).bottom() < nav.top());
        QVERIFY(!rectIn(bar).intersects(nav));
        f.window.resize(1280, 720);
        QCoreApplication::processEvents();
        QVERIFY(!frame->bottomBar()->isVisible());
        QCOMPARE(bar->geometry().bottom() + 1 + OvraSpace::l, f.screen->height());
    }

    // The bottom bar and its labels grow with the text scale, up to one and a half times.
    void bottomBarFollowsTheTextScale()
    {
        ScreenFixture f(language);
        f.window.resize(600, 720);
        QCoreApplication::processEvents();
        HomeFrame *frame = f.screen->frame();
        QVERIFY(frame->bottomBar()->isVisible());
        auto *documents = f.find<TabTarget>(QStringLiteral("nav-documents"));
        // How many pixel rows the label takes below the icon and the marker.
        const auto labelRows = [&] {
            const QImage image = documents->grab().toImage();
            const QRgb ground = image.pixel(1, image.height() - 1);
            int rows = 0;
            for (int y = 40; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixel(x, y) != ground) {
                        ++rows;
                        break;
                    }
            return rows;
        };
        QCOMPARE(frame->bottomBar()->height(), 64);
        const int normalRows = labelRows();
        QVERIFY(normalRows > 0);

        for (const auto &[scale, height] : {std::pair{1.25, 68}, std::pair{2.0, 72}, std::pair{1.0, 64}}) {
            PlatformPrefs::install(std::make_shared<FixedPlatformPrefs>(true, scale));
            QCoreApplication::processEvents();
            QCOMPARE(frame->bottomBar()->height(), height);
            QVERIFY(documents->geometry().bottom() < frame->bottomBar()->height());
            // The add button floats above the bar, whatever its height.
            QVERIFY(frame->addButton()->geometry().bottom() < frame->bottomBar()->geometry().top());
            if (scale >= 1.5)
                QVERIFY2(labelRows() >= normalRows * 1.3, qPrintable(QString::number(labelRows())));
        }
    }

    // The account button shows the person icon whenever no picture covers it.
    void accountButtonShowsThePersonIconWithoutAPicture_data()
    {
        QTest::addColumn<bool>("pictureFirst");
        QTest::addColumn<bool>("pictureRemoved");
        QTest::newRow("no picture") << false << false;
        QTest::newRow("picture before the frame shows") << true << false;
        QTest::newRow("picture removed later") << true << true;
    }

    void accountButtonShowsThePersonIconWithoutAPicture()
    {
        QFETCH(bool, pictureFirst);
        QFETCH(bool, pictureRemoved);
        HomeFrame frame;
        frame.resize(1280, 720);
        QPointer<QWidget> picture;
        if (pictureFirst) {
            picture = new QWidget;
            picture->resize(36, 36);
            frame.setAvatar(picture);
        }
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        if (pictureRemoved)
            frame.setAvatar(nullptr);
        const bool covered = pictureFirst && !pictureRemoved;
        QCOMPARE(frame.accountButton()->icon().isNull(), covered);
        if (covered) {
            QVERIFY(picture && picture->isVisible());
            return;
        }
        // The outline of a person, as the account screen draws it, in the band's white.
        const QSize size = frame.accountButton()->iconSize();
        QCOMPARE(size, QSize(24, 24));
        QCOMPARE(frame.accountButton()->icon().pixmap(size).toImage(),
                 accountPixmap(AccountIcon::person, Qt::white, size.width()).toImage());
    }

    void badgeCounts()
    {
        ScreenFixture f(language);
        HomeFrame *frame = f.screen->frame();
        HomeFrame::Inputs inputs;
        inputs.deadlinesActive = true;
        inputs.badgeCount = 99;
        inputs.canAdd = true;
        frame->setInputs(inputs);
        auto *deadlines = f.find<TabTarget>(QStringLiteral("nav-deadlines"));
        QCOMPARE(deadlines->badge()->text(), QStringLiteral("99"));
        QVERIFY(deadlines->badge()->isVisible());
        QCOMPARE(deadlines->badge()->accessibleName(), f.texts().deadlinesBadge(99));
        inputs.badgeCount = 100;
        frame->setInputs(inputs);
        QCOMPARE(deadlines->badge()->text(), QStringLiteral("99+"));
        inputs.badgeCount = 0;
        frame->setInputs(inputs);
        QVERIFY(!deadlines->badge()->isVisible());
    }

    void addButtonWithKeyboardAndImport()
    {
        ScreenFixture f(language);
        AddButton *add = f.screen->frame()->addButton();
        QVERIFY(add->isVisible());
        QVERIFY(add->isEnabled());
        QCOMPARE(add->accessibleName(), f.texts().addDocument());
        f.screen->setKeyboardOpen(true);
        QVERIFY(!add->isVisible());
        QCOMPARE(add->focusPolicy(), Qt::NoFocus);
        f.find<QLineEdit>(QStringLiteral("document-search"))->setFocus();
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != add);
        }
        f.screen->setKeyboardOpen(false);
        QVERIFY(add->isVisible());
        // While a batch imports the button is shown disabled.
        HomeFrame::Inputs inputs;
        inputs.canAdd = true;
        inputs.importing = true;
        f.screen->frame()->setInputs(inputs);
        QVERIFY(add->isVisible());
        QVERIFY(!add->isEnabled());
    }

    void searchThroughTheField()
    {
        ScreenFixture f(language);
        f.addDocument(QStringLiteral("Winter charge"));
        auto *field = f.find<QLineEdit>(QStringLiteral("document-search"));
        QVERIFY(field && field->isVisible());
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("win"));
        f.app.clock.advance(std::chrono::milliseconds(279));
        QCoreApplication::processEvents();
        QCOMPARE(searchedQueries(*f.app.backend), QStringList());
        // Typed but not applied: nothing listed, a progress line.
        QVERIFY(!f.screen->rows()->isVisible());
        f.app.clock.advance(std::chrono::milliseconds(1));
        QTRY_COMPARE(searchedQueries(*f.app.backend), QStringList{QStringLiteral("win")});
        // Escape clears the field and searches for everything.
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(field->text().isEmpty());
        QVERIFY(!field->hasFocus());
        QTRY_VERIFY(f.app.controller->library().query().isEmpty());
        // Ctrl+F moves to the search, also from the Deadlines tab.
        f.screen->setFocus();
        QTest::keyClick(f.screen, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(field->hasFocus());
        f.screen->setTab(2);
        QCoreApplication::processEvents();
        f.screen->setFocus();
        QTest::keyClick(f.screen, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(f.screen->selectedTab(), 0);
        QTRY_VERIFY(field->hasFocus());
    }

    void controlsThatShowLaterComeWhole()
    {
        // An empty library: the first-run block with its button, made when it first shows.
        ScreenFixture f(language);
        const AppLocalizations &l = f.texts();
        auto *choose = f.find<QPushButton>(QStringLiteral("empty-choose-file"));
        QVERIFY(choose && choose->isVisible());
        QCOMPARE(choose->text(), l.emptyChooseFile());
        QVERIFY(!choose->icon().isNull());
        // With a document the block goes; the search's clear button shows, with its icon, once
        // something is typed, and goes again when it clears the field.
        f.addDocument(QStringLiteral("Winter charge"));
        QVERIFY(!choose->isVisible());
        auto *field = f.find<QLineEdit>(QStringLiteral("document-search"));
        auto *clear = f.find<QToolButton>(QStringLiteral("document-search-clear"));
        QVERIFY(field && field->isVisible());
        QVERIFY(clear && !clear->isVisible());
        field->setFocus();
        const int emptyHeight = field->height();
        QTest::keyClicks(field, QStringLiteral("w"));
        QVERIFY(clear->isVisible());
        QVERIFY(!clear->icon().isNull());
        // The button lies inside the field at its trailing end, and the field keeps its height.
        QCoreApplication::processEvents();
        QCOMPARE(field->height(), emptyHeight);
        const QRect inField(clear->mapTo(field, QPoint(0, 0)), clear->size());
        QVERIFY(field->rect().contains(inField));
        QCOMPARE(inField.center().x() > field->width() / 2, !field->isRightToLeft());
        QCOMPARE(clear->accessibleName(), l.clearSearch());
        QTest::mouseClick(clear, Qt::LeftButton);
        QTRY_VERIFY(field->text().isEmpty());
        QTRY_VERIFY(!clear->isVisible());
    }

    // The deadline line and the error line are made when they first show, after the rest of the
    // head: each sits in its place, and Tab reaches the head's controls from top to bottom.
    void partsThatShowLaterKeepTheTabOrder()
    {
        ScreenFixture f(language);
        const OvraDocument d = f.addDocument(QStringLiteral("Rent"));
        Deadline late =
            makeDeadline(QStringLiteral("late"), d.id, f.app.clock.now().toLocalTime().date().addDays(-2));
        late.documentTitle = d.title;
        f.app.codeBackend->deadlineTable.rows = {late};
        stand_in::await(f.app.controller->deadlines().load());
        f.app.backend->next(QStringLiteral("listDocuments")).fail(QStringLiteral("connection_error"), 0);
        stand_in::await(f.app.controller->reload());
        QTRY_VERIFY(f.find(QStringLiteral("deadline-line")) && f.find(QStringLiteral("deadline-line"))->isVisible());
        QTRY_VERIFY(f.find(QStringLiteral("header-error")) && f.find(QStringLiteral("header-error"))->isVisible());
        auto *header = f.find<DocumentListHeader>(QStringLiteral("document-list-header"));
        QVERIFY(header);
        const auto tabChain = [&] {
            QList<QWidget *> chain;
            for (QWidget *w = f.window.nextInFocusChain(); w != &f.window; w = w->nextInFocusChain())
                if (header->isAncestorOf(w) && w->isVisible() && (w->focusPolicy() & Qt::TabFocus))
                    chain << w;
            return chain;
        };
        // The order is set again on the next turn of the event loop, before a key can reach it.
        QTRY_VERIFY(tabChain().size() >= 4
                    && tabChain().at(1)->parentWidget() == f.find(QStringLiteral("header-error"))->parentWidget());
        const QList<QWidget *> tabbed = tabChain();
        // The line, the error's retry, the tiles and the search field, in that order.
        QCOMPARE(tabbed.first(), f.find(QStringLiteral("deadline-line")));
        QCOMPARE(tabbed.last(), f.find(QStringLiteral("document-search")));
        for (qsizetype i = 1; i < tabbed.size(); ++i)
            QVERIFY2(tabbed[i - 1]->mapTo(header, QPoint(0, 0)).y() <= tabbed[i]->mapTo(header, QPoint(0, 0)).y(),
                     qPrintable(tabbed[i - 1]->objectName() + QStringLiteral(" before ") + tabbed[i]->objectName()));
    }

    void pasteLeavesTextFieldsAlone()
    {
        auto *channel = new CountingChannel;
        IncomingInbox inbox{std::unique_ptr<IncomingChannel>(channel)};
        ScreenFixture f(language, &inbox, [channel] {
            CaptureService::Sources sources;
            sources.incoming = channel;
            return std::make_unique<CaptureService>(sources);
        });
        f.addDocument(QStringLiteral("Rent"));
        auto *field = f.find<QLineEdit>(QStringLiteral("document-search"));
        field->setFocus();
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
        QCOMPARE(channel->clipboardReads, 0);
        f.screen->rows()->setFocus();
        QTest::keyClick(f.screen->rows(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(channel->clipboardReads, 1);
        QTRY_VERIFY(!f.screen->intake().adding());
    }

    void sampleWorkspaceFiltersOnTheSpot()
    {
        ScreenFixture f(language, nullptr, {}, false);
        stand_in::await(f.app.controller->initialize());
        f.app.controller->enterDemo();
        QCoreApplication::processEvents();
        const int all = f.screen->rows()->listModel()->rowCount();
        QVERIFY(all >= 2);
        QVERIFY(f.find<QWidget>(QStringLiteral("demo-label"))->isVisible());
        // No further page in the sample workspace (the button is made only when it shows).
        QWidget *more = f.find<QWidget>(QStringLiteral("document-load-more"));
        QVERIFY(!more || !more->isVisible());
        const OvraDocument first = f.app.controller->library().documents().first();
        auto *field = f.find<QLineEdit>(QStringLiteral("document-search"));
        // Category names hold letters the test keyboard cannot type: edit as an input method would.
        const QString typed = categoryLabel(f.texts(), first.category);
        field->setText(typed);
        emit field->textEdited(typed);
        QCoreApplication::processEvents();
        const int shown = f.screen->rows()->listModel()->rowCount();
        QVERIFY(shown >= 1 && shown < all);
        // Nothing is sent to a server in the sample workspace.
        f.app.clock.advance(std::chrono::seconds(1));
        QCOMPARE(searchedQueries(*f.app.backend), QStringList());
        field->setText(QStringLiteral("qqzzxx"));
        emit field->textEdited(field->text());
        QCoreApplication::processEvents();
        QVERIFY(!f.screen->rows()->isVisible());
        QVERIFY(f.find<QWidget>(QStringLiteral("document-reset-filters"))->isVisible());
    }

    void renameFromTheMenu()
    {
        ScreenFixture f(language);
        const OvraDocument d = f.addDocument(QStringLiteral("Heating bill"));
        DocumentRowsView *rows = f.screen->rows();
        const QRect r = rows->rowRect(d.id);
        QVERIFY(r.isValid());
        QContextMenuEvent event(QContextMenuEvent::Mouse, r.center(),
                                rows->viewport()->mapToGlobal(r.center()));
        QCoreApplication::sendEvent(rows->viewport(), &event);
        QMenu *menu = openPopup();
        QVERIFY(menu);
        QCOMPARE(actionNames(menu), (QStringList{"row-menu-open", "row-menu-share", "row-menu-print",
                                                 "row-menu-rename", "row-menu-move", "row-menu-delete"}));
        // The menu shows the screen's row commands.
        QAction *rename = f.screen->rowCommands().actions().action(DocumentAction::rename);
        QVERIFY(menu->actions().contains(rename));
        rename->trigger();
        menu->hide();
        RenameDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = topDialog<RenameDialog>(QStringLiteral("rename-dialog"))));
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("rename-name"));
        QCOMPARE(name->text(), QStringLiteral("Heating bill"));
        QCOMPARE(name->maxLength(), 180);
        // Blank names are refused in place.
        name->setText(QStringLiteral("   "));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("rename-save")), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        // The server refuses with a version conflict: its sentence in the snack bar.
        f.app.backend->next(QStringLiteral("updateDocument")).fail(QStringLiteral("version_conflict"), 409);
        name->setText(QStringLiteral("  Heating 2026 "));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("rename-save")), Qt::LeftButton);
        QTRY_COMPARE(f.app.backend->count(QStringLiteral("updateDocument")), 1);
        QCOMPARE(f.app.backend->lastCall(QStringLiteral("updateDocument")).update.title,
                 std::optional<QString>(QStringLiteral("Heating 2026")));
        MessageHost *host = MessageHost::of(f.screen);
        QTRY_VERIFY(host->isShowing());
        QCOMPARE(host->text(), errorMessage(f.texts(), QStringLiteral("version_conflict")));
    }

    void renameToTheSameTitleSendsNothing()
    {
        ScreenFixture f(language);
        const OvraDocument d = f.addDocument(QStringLiteral("Heating bill"));
        QCoro::Task<void> running =
            renameDocument(f.screen, *f.app.controller, f.app.controller->library().documents().first());
        RenameDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = topDialog<RenameDialog>(QStringLiteral("rename-dialog"))));
        dialog->findChild<QLineEdit *>(QStringLiteral("rename-name"))
            ->setText(QStringLiteral(" Heating bill  "));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("rename-save")), Qt::LeftButton);
        stand_in::await(std::move(running));
        QCOMPARE(f.app.backend->count(QStringLiteral("updateDocument")), 0);
    }

    void sharedDocumentMenu()
    {
        ScreenFixture f(language);
        OvraDocument d = f.addDocument(QStringLiteral("From a friend"));
        d.shared = true;
        std::unique_ptr<QMenu> menu(f.screen->rowCommands().build(d));
        QCOMPARE(actionNames(menu.get()), (QStringList{"row-menu-open", "row-menu-share", "row-menu-print"}));
    }

    // The filed card closes with a flat cross (no frame drawn around it) that is named "close"
    // for assistive technology.
    void filedCardClosesWithItsCross()
    {
        ScreenFixture f(language);
        const std::optional<OvraDocument> up =
            stand_in::await(f.app.controller->uploads().import(plainLetter()));
        QVERIFY(up);
        f.app.backend->fileDocument(up->id, QStringLiteral("finance"), QStringLiteral("Rechnung Stadtwerke"));
        QToolButton *close = nullptr;
        for (int i = 0; i < 50 && !(close && close->isVisible()); ++i) {
            f.app.clock.advance(std::chrono::milliseconds(500));
            QTest::qWait(20);
            close = f.find<QToolButton>(QStringLiteral("filed-card-close"));
        }
        QVERIFY(close && close->isVisible());
        QCOMPARE(close->accessibleName(), f.texts().close());
        QCOMPARE(close->toolTip(), f.texts().close());
        QVERIFY(close->autoRaise());
        const QImage cross = close->icon().pixmap(24, 24).toImage();
        QVERIFY(qAlpha(cross.pixel(12, 12)) > 96);
        for (const QPoint edge : {QPoint(12, 1), QPoint(12, 22), QPoint(1, 12), QPoint(22, 12)})
            QVERIFY2(qAlpha(cross.pixel(edge)) < 32,
                     qPrintable(QStringLiteral("ink at %1,%2").arg(edge.x()).arg(edge.y())));
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!f.find(QStringLiteral("filed-card-offer"))
                    || !f.find(QStringLiteral("filed-card-offer"))->isVisible());
    }

    // The card closed by its cross under the pointer keeps its place while the pointer stays on
    // the list: the rows do not slide up under it; once the pointer leaves, they move up.
    void closedCardKeepsTheListStillUnderThePointer()
    {
        ScreenFixture f(language);
        f.addDocument(QStringLiteral("Nebenkosten"));
        const std::optional<OvraDocument> up =
            stand_in::await(f.app.controller->uploads().import(plainLetter()));
        QVERIFY(up);
        f.app.backend->fileDocument(up->id, QStringLiteral("finance"), QStringLiteral("Rechnung Stadtwerke"));
        QToolButton *close = nullptr;
        for (int i = 0; i < 50 && !(close && close->isVisible()); ++i) {
            f.app.clock.advance(std::chrono::milliseconds(500));
            QTest::qWait(20);
            close = f.find<QToolButton>(QStringLiteral("filed-card-close"));
        }
        QVERIFY(close && close->isVisible());
        QWidget *rows = f.screen->rows();
        QTRY_VERIFY(rows->isVisible());
        QTest::qWait(300); // the card's entrance
        const int before = rows->mapTo(&f.window, QPoint(0, 0)).y();
        QTest::mouseMove(close, close->rect().center());
        QCursor::setPos(close->mapToGlobal(close->rect().center()));
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_VERIFY(!f.find(QStringLiteral("filed-card-offer"))
                    || !f.find(QStringLiteral("filed-card-offer"))->isVisible());
        QTest::qWait(300); // the exit's 180 ms
        QCOMPARE(rows->mapTo(&f.window, QPoint(0, 0)).y(), before);
        QWidget *view = nullptr;
        for (QWidget *w = rows->parentWidget(); w && !view; w = w->parentWidget())
            if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
                view = area->viewport();
        QVERIFY(view);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(view, &leave);
        QTRY_VERIFY(rows->mapTo(&f.window, QPoint(0, 0)).y() < before);
    }

    // A file waiting for its upload has the interface's menu: upload now, then remove marked as
    // destructive, right to left in Arabic; remove takes the file off the list.
    void draftMenuUploadsOrRemoves()
    {
        ScreenFixture f(language);
        f.app.backend->next(QStringLiteral("uploadDocument")).fail(ApiFailure::connectionError());
        QVERIFY(!stand_in::await(f.app.controller->uploads().import(plainLetter())));
        QCOMPARE(f.app.controller->uploads().drafts().size(), 1);
        const QString id = f.app.controller->uploads().drafts().first().id;
        QToolButton *more = nullptr;
        QTRY_VERIFY((more = f.find<QToolButton>(QStringLiteral("draft-menu-") + id)) && more->isVisible());
        QTest::mouseClick(more, Qt::LeftButton);
        auto *menu = qobject_cast<OvraMenu *>(openPopup());
        QVERIFY(menu);
        QCOMPARE(menu->layoutDirection() == Qt::RightToLeft, language == u"ar");
        QCOMPARE(actionNames(menu), (QStringList{"draft-upload", "draft-remove"}));
        QVERIFY(!OvraMenu::isDestructive(menu->findChild<QAction *>(QStringLiteral("draft-upload"))));
        QAction *remove = menu->findChild<QAction *>(QStringLiteral("draft-remove"));
        QCOMPARE(remove->text(), f.texts().removeDraft());
        QVERIFY(OvraMenu::isDestructive(remove));
        remove->trigger();
        menu->hide();
        QTRY_VERIFY(f.app.controller->uploads().drafts().isEmpty());
        QTRY_VERIFY(!f.find(QStringLiteral("draft-") + id)
                    || !f.find(QStringLiteral("draft-") + id)->isVisible());
    }

    // The header's line and the Deadlines tab both lead to the document of a deadline.
    void deadlinesLeadToTheirDocument()
    {
        ScreenFixture f(language);
        const OvraDocument d = f.addDocument(QStringLiteral("Rent"));
        Deadline late =
            makeDeadline(QStringLiteral("late"), d.id, f.app.clock.now().toLocalTime().date().addDays(-2));
        late.label = QStringLiteral("Pay the rent");
        late.documentTitle = d.title;
        f.app.codeBackend->deadlineTable.rows = {late};
        stand_in::await(f.app.controller->deadlines().load());
        QTRY_VERIFY(f.find(QStringLiteral("deadline-line"))
                    && f.find(QStringLiteral("deadline-line"))->isVisible());
        QTest::mouseClick(f.find(QStringLiteral("deadline-line")), Qt::LeftButton);
        QTRY_COMPARE(f.navigator->depth(), 2);
        QCOMPARE(f.navigator->top()->objectName(), QStringLiteral("document-detail"));
        f.navigator->pop();
        QTRY_COMPARE(f.navigator->depth(), 1);

        QTest::mouseClick(f.find<TabTarget>(QStringLiteral("nav-deadlines")), Qt::LeftButton);
        QTRY_VERIFY(f.find(QStringLiteral("deadline-overview-page"))
                    && f.find(QStringLiteral("deadline-overview-page"))->isVisible());
        QVERIFY(!f.find(QStringLiteral("document-list-header"))->isVisible());
        QWidget *row = f.find(QStringLiteral("row-open-late"));
        QVERIFY(row && row->isVisible());
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_COMPARE(f.navigator->depth(), 2);
        QCOMPARE(f.navigator->top()->objectName(), QStringLiteral("document-detail"));
    }

    // Counts that arrive on their own, after the list, reach the tiles.
    void countsArrivingLaterReachTheTiles()
    {
        ScreenFixture f(language);
        f.addDocument(QStringLiteral("Rent"), QStringLiteral("finance"));
        CategoryCounts counts;
        counts.byCategory.insert(QStringLiteral("finance"), 7);
        counts.total = 7;
        FakeGate gate;
        f.app.backend->next(QStringLiteral("categoryCounts")).waitFor(gate).answer(counts);
        stand_in::await(f.app.controller->reload());
        QCoreApplication::processEvents();
        QCOMPARE(f.app.controller->library().countStatus(), CountStatus::known);
        auto *tile = f.find<QAbstractButton>(QStringLiteral("area-finance"));
        QVERIFY(tile);
        const QString label = categoryLabel(f.texts(), QStringLiteral("finance"));
        QVERIFY(tile->accessibleName() != f.texts().areaTileSemantics(label, 7));
        StateSignals parts(*f.app.controller);
        gate.open();
        QTRY_COMPARE(parts.total(), 1);
        QCOMPARE(parts.fired(), QStringList{QStringLiteral("DocumentLibrary::countsChanged")});
        tile = f.find<QAbstractButton>(QStringLiteral("area-finance"));
        QVERIFY(tile);
        QCOMPARE(tile->accessibleName(), f.texts().areaTileSemantics(label, 7));
    }

    // An action that changes several parts of the state at once (a sign-out clears them all, an
    // upload changes the list, the queue and the card) resets the rows once per list it shows,
    // not once per part it announces.
    void oneActionResetsTheRowsOncePerList_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("lists");
        QTest::newRow("reload") << QStringLiteral("reload") << 1;
        QTest::newRow("sample workspace") << QStringLiteral("enterDemo") << 1;
        QTest::newRow("sign-out") << QStringLiteral("signOut") << 1;
        QTest::newRow("upload") << QStringLiteral("upload") << 1;
        // The emptied list while the filtered one loads, then the filtered one.
        QTest::newRow("filter") << QStringLiteral("filter") << 2;
    }
    void oneActionResetsTheRowsOncePerList()
    {
        QFETCH(QString, operation);
        QFETCH(int, lists);
        ScreenFixture f(language);
        f.addDocument(QStringLiteral("Rent"), QStringLiteral("finance"));
        OvraDocument other;
        other.title = QStringLiteral("Insurance");
        other.category = QStringLiteral("insurance");
        other.status = QStringLiteral("ready");
        f.app.backend->addDocument(f.user.id, other);
        QCOMPARE(f.screen->rows()->listModel()->rowCount(), 1);
        QSignalSpy resets(f.screen->rows()->listModel(), &QAbstractItemModel::modelReset);
        StateSignals announced(*f.app.controller);
        if (operation == u"reload")
            stand_in::await(f.app.controller->reload());
        else if (operation == u"enterDemo")
            f.app.controller->enterDemo();
        else if (operation == u"signOut")
            stand_in::await(f.app.controller->signOut());
        else if (operation == u"upload")
            QVERIFY(stand_in::await(f.app.controller->uploads().import(plainLetter())));
        else if (operation == u"filter")
            stand_in::await(f.app.controller->library().setFilters(QStringLiteral("insurance"), QString()));
        QCoreApplication::processEvents();
        QVERIFY2(announced.fired().size() > 1, qPrintable(announced.fired().join(u' ')));
        QCOMPARE(resets.count(), lists);
    }

    // The rows follow the library row by row: the next page, asked for with its button, inserts
    // its rows under the others and the list grows by them; a renamed document changes its own
    // row; neither resets the list.
    void rowsFollowTheLibraryRowByRow()
    {
        ScreenFixture f(language);
        f.app.backend->pageSize = 2;
        for (int i = 1; i <= 3; ++i)
            f.app.backend->addDocument(f.user.id, makeDocument(QString(), QStringLiteral("Letter %1").arg(i),
                                                               QStringLiteral("finance"),
                                                               Instant::fromUtc(QDate(2026, 11, i))));
        stand_in::await(f.app.controller->reload());
        QCoreApplication::processEvents();
        DocumentRowsView *rows = f.screen->rows();
        DocumentListModel *model = rows->listModel();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model->rowCount(), 2);
        const int rowHeight = DocumentRowDelegate::baseHeight(rows->layoutDirection());
        QCOMPARE(rows->height(), 2 * rowHeight);
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

        auto *more = f.find<QPushButton>(QStringLiteral("document-load-more"));
        QVERIFY(more && more->isVisible());
        QTest::mouseClick(more, Qt::LeftButton);
        QTRY_COMPARE(model->rowCount(), 3);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 2);
        QCOMPARE(inserted.at(0).at(2).toInt(), 2);
        QCOMPARE(rows->height(), 3 * rowHeight);
        QCOMPARE(model->data(model->index(2), Qt::DisplayRole).toString(),
                 f.app.controller->library().documents().at(2).title);
        QVERIFY(!rows->rowRect(f.app.controller->library().documents().at(2).id).isEmpty());

        const OvraDocument second = f.app.controller->library().documents().at(1);
        const QString first = model->data(model->index(0), Qt::DisplayRole).toString();
        changed.clear();
        stand_in::await(f.app.controller->update(second, {.title = QStringLiteral("Renamed")}));
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(changed.at(0).at(1).value<QModelIndex>().row(), 1);
        QCOMPARE(model->data(model->index(1), Qt::DisplayRole).toString(), QStringLiteral("Renamed"));
        QCOMPARE(model->data(model->index(0), Qt::DisplayRole).toString(), first);
        QCOMPARE(resets.count(), 0);
    }

    // The sample workspace's search takes rows out and brings them back without resetting the
    // list; the rows it keeps show their hits and grow for their excerpts.
    void sampleSearchTakesRowsOutAndBack()
    {
        ScreenFixture f(language, nullptr, {}, false);
        stand_in::await(f.app.controller->initialize());
        f.app.controller->enterDemo();
        QCoreApplication::processEvents();
        DocumentRowsView *rows = f.screen->rows();
        DocumentListModel *model = rows->listModel();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const int all = model->rowCount();
        QVERIFY(all >= 2);
        const int uniformHeight = rows->height();
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        const OvraDocument last = f.app.controller->library().documents().last();
        const QString title = documentTitle(f.texts(), last);
        auto *field = f.find<QLineEdit>(QStringLiteral("document-search"));
        field->setText(title);
        emit field->textEdited(title);
        QCoreApplication::processEvents();
        QVERIFY(model->rowCount() >= 1 && model->rowCount() < all);
        QVERIFY(removed.count() >= 1);
        const int row = model->rowOf(last.id);
        QVERIFY(row >= 0);
        QCOMPARE(model->matchAt(row), demoMatch(f.texts(), last, title));
        QVERIFY(model->matchAt(row).has_value());
        QVERIFY(!rows->uniformItemSizes());
        QVERIFY(rows->rowRect(last.id).height() > DocumentRowDelegate::baseHeight(rows->layoutDirection()));

        field->clear();
        emit field->textEdited(QString());
        QCoreApplication::processEvents();
        QCOMPARE(model->rowCount(), all);
        QVERIFY(inserted.count() >= 1);
        QStringList ids, libraryIds;
        for (int i = 0; i < all; ++i)
            ids << model->data(model->index(i), DocumentListModel::IdRole).toString();
        for (const OvraDocument &d : f.app.controller->library().documents())
            libraryIds << d.id;
        QCOMPARE(ids, libraryIds);
        QVERIFY(!model->matchAt(row).has_value());
        QVERIFY(rows->uniformItemSizes());
        QTRY_COMPARE(rows->height(), uniformHeight);
        QCOMPARE(resets.count(), 0);
    }

    // The tab alone changes the body of the frame.
    void tabNotificationSwitchesTheBody()
    {
        ScreenFixture f(language);
        auto *documents = f.find<QWidget>(QStringLiteral("document-area"));
        QVERIFY(documents && documents->isVisible());
        f.screen->setTab(2);
        QCoreApplication::processEvents();
        QVERIFY(!documents->isVisible());
        f.screen->setTab(0);
        QCoreApplication::processEvents();
        QVERIFY(documents->isVisible());
    }

    // The deadlines tab is there only where deadlines are: a new session starts on the
    // documents, and the sample workspace has no deadlines tab.
    void deadlinesTabFallsBackWithoutSession()
    {
        ScreenFixture f(language);
        f.screen->setTab(2);
        QCOMPARE(f.screen->selectedTab(), 2);
        f.app.controller->enterDemo();
        QCoreApplication::processEvents();
        QCOMPARE(f.screen->selectedTab(), 0);
        f.screen->setTab(2);
        QCOMPARE(f.screen->selectedTab(), 0);
    }

    // With a tile for every category the row is wider than the column: it scrolls sideways
    // without a bar, Tab brings a tile out of sight into view, and a sideways wheel moves it.
    void tileRowScrollsWithoutABar()
    {
        ScreenFixture f(language);
        for (const char *category :
             {"housing", "finance", "insurance", "health", "work", "authorities", "other"})
            f.addDocument(QStringLiteral("Brief ") + QLatin1String(category), QString::fromLatin1(category));
        QTRY_VERIFY(f.find(QStringLiteral("area-other")) && f.find(QStringLiteral("area-folders"))
                    && f.find(QStringLiteral("area-folders"))->isVisible());
        auto *row = f.find<QScrollArea>(QStringLiteral("area-row"));
        QVERIFY(row);
        QTRY_VERIFY(row->widget()->width() > row->viewport()->width());
        QCOMPARE(row->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!row->horizontalScrollBar()->isVisible());
        // The tiles are as high as the row: nothing is kept for a bar.
        QCOMPARE(row->height(), f.find(QStringLiteral("area-all"))->height());

        QWidget *last = f.find(QStringLiteral("area-folders"));
        const auto inView = [row](QWidget *tile) {
            const QRect r(tile->mapTo(row->viewport(), QPoint(0, 0)), tile->size());
            return row->viewport()->rect().contains(r);
        };
        QVERIFY(!inView(last));
        QList<QWidget *> order;
        for (QWidget *tile : row->widget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            order << tile;
        // From the tile just before it, Tab reaches the folders tile and shows it.
        QWidget *before = order.at(order.indexOf(last) - 1);
        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(last->hasFocus());
        QVERIFY(inView(last));

        // A sideways wheel (or swipe) moves the row; which way is back depends on the direction.
        QScrollBar *bar = row->horizontalScrollBar();
        const int scrolled = bar->value();
        const QPoint at = row->viewport()->rect().center();
        for (int delta : {1200, -1200}) {
            QWheelEvent wheel(at, row->viewport()->mapToGlobal(at), QPoint(), QPoint(delta, 0), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(row->viewport(), &wheel);
            if (bar->value() != scrolled)
                break;
        }
        QVERIFY(bar->value() != scrolled);
        QVERIFY(!inView(last));
    }

    // A finger drawn along the row moves it with the finger, either direction, and is no tap on
    // the tile it started on; a tap of the finger still chooses the tile.
    void tileRowFollowsAFinger()
    {
        ScreenFixture f(language);
        for (const char *category :
             {"housing", "finance", "insurance", "health", "work", "authorities", "other"})
            f.addDocument(QStringLiteral("Brief ") + QLatin1String(category), QString::fromLatin1(category));
        QTRY_VERIFY(f.find(QStringLiteral("area-folders"))
                    && f.find(QStringLiteral("area-folders"))->isVisible());
        auto *row = f.find<QScrollArea>(QStringLiteral("area-row"));
        QVERIFY(row);
        QTRY_VERIFY(row->widget()->width() > row->viewport()->width());
        QScrollBar *bar = row->horizontalScrollBar();
        QCOMPARE(bar->value(), bar->minimum());
        auto *first = f.find<QAbstractButton>(QStringLiteral("area-all"));
        QVERIFY(first);
        int taps = 0;
        connect(first, &QAbstractButton::clicked, this, [&taps] { ++taps; });
        static QPointingDevice *finger = QTest::createTouchDevice();
        QWidget *window = row->window();
        const QPoint start = first->mapTo(window, first->rect().center());
        // Towards the row's start edge: the tiles beyond its far end come into view.
        const int towardsStart = row->isRightToLeft() ? 1 : -1;
        QTest::touchEvent(window, finger).press(0, start, window);
        for (int step = 1; step <= 6; ++step)
            QTest::touchEvent(window, finger).move(0, start + QPoint(towardsStart * 20 * step, 0), window);
        QTest::touchEvent(window, finger).release(0, start + QPoint(towardsStart * 120, 0), window);
        QApplication::processEvents();
        // The row went as far as the finger (less only where it ends).
        QVERIFY2(bar->value() >= std::min(bar->maximum(), bar->minimum() + 100),
                 qPrintable(QStringLiteral("%1 of %2").arg(bar->value()).arg(bar->maximum())));
        QCOMPARE(taps, 0);
        QVERIFY(!first->isDown());

        // A tap on a tile that shows whole now chooses it.
        QAbstractButton *tapped = nullptr;
        for (auto *tile : row->widget()->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
            if (tile != first
                && row->viewport()->rect().contains(
                    QRect(tile->mapTo(row->viewport(), QPoint()), tile->size())))
                tapped = tapped ? tapped : tile;
        QVERIFY(tapped);
        int chosen = 0;
        connect(tapped, &QAbstractButton::clicked, this, [&chosen] { ++chosen; });
        const QPoint on = tapped->mapTo(window, tapped->rect().center());
        QTest::touchEvent(window, finger).press(0, on, window);
        QTest::touchEvent(window, finger).release(0, on, window);
        QTRY_COMPARE(chosen, 1);
    }

    // A tile is as wide as its label on one line needs: no category's name is cut in any language,
    // and a long folder name widens its tile only so far, then is cut.
    void tileLabelsShowWhole_data()
    {
        QTest::addColumn<QString>("lang");
        for (const char *lang : {"de", "en", "ru", "bg", "hu", "pl", "ro", "tr", "ar", "fa"})
            QTest::newRow(lang) << QString::fromLatin1(lang);
    }

    void tileLabelsShowWhole()
    {
        QFETCH(QString, lang);
        const std::unique_ptr<AppLocalizations> l = lookupAppLocalizations(lang);
        QVERIFY(l);
        const QFontMetrics metrics(OvraType::bodyMedium().font());
        for (const char *category :
             {"housing", "finance", "insurance", "health", "work", "authorities", "other"}) {
            AreaTileView tile;
            AreaTile shown;
            shown.kind = AreaKind::category;
            shown.category = QString::fromLatin1(category);
            shown.count = 12;
            tile.setTile(*l, lang, shown);
            tile.resize(tile.sizeHint());
            const QString label = categoryLabel(*l, QString::fromLatin1(category));
            QVERIFY2(metrics.elidedText(label, Qt::ElideRight, tile.width() - 24) == label,
                     qPrintable(label));
        }
        AreaTileView plain;
        AreaTile all;
        plain.setTile(*l, lang, all);
        AreaTileView folder;
        AreaTile named;
        named.kind = AreaKind::folders;
        named.folderName = QString(80, u'W');
        folder.setTile(*l, lang, named);
        QVERIFY(folder.sizeHint().width() > plain.sizeHint().width());
        QVERIFY(folder.sizeHint().width() < 2 * plain.sizeHint().width());
    }

    // An upright wheel over the row moves it until its end and then leaves the page to scroll;
    // the arrow beside the trailing end shows while more tiles follow and moves the row too.
    void tileRowFollowsTheWheelAndShowsMore()
    {
        ScreenFixture f(language);
        for (const char *category :
             {"housing", "finance", "insurance", "health", "work", "authorities", "other"})
            f.addDocument(QStringLiteral("Brief ") + QLatin1String(category), QString::fromLatin1(category));
        QTRY_VERIFY(f.find(QStringLiteral("area-folders"))
                    && f.find(QStringLiteral("area-folders"))->isVisible());
        auto *row = f.find<QScrollArea>(QStringLiteral("area-row"));
        QVERIFY(row);
        QTRY_VERIFY(row->widget()->width() > row->viewport()->width());
        QScrollBar *bar = row->horizontalScrollBar();
        auto *onwards = f.find<QToolButton>(QStringLiteral("area-row-onwards"));
        auto *back = f.find<QToolButton>(QStringLiteral("area-row-back"));
        QVERIFY(onwards && back);
        QCOMPARE(bar->value(), bar->minimum());
        QTRY_VERIFY(onwards->isVisible());
        QVERIFY(!back->isVisible());
        // The arrow stands beside the trailing end of the row, over no tile (and no tile's count).
        const QRect arrowAt(onwards->mapTo(row->window(), QPoint(0, 0)), onwards->size());
        const QRect rowAt(row->viewport()->mapTo(row->window(), QPoint(0, 0)), row->viewport()->size());
        QVERIFY(!arrowAt.intersects(rowAt));
        QVERIFY(arrowAt.top() >= rowAt.top() && arrowAt.bottom() <= rowAt.bottom());
        QCOMPARE(arrowAt.center().x() > rowAt.center().x(), !row->isRightToLeft());
        // It points the way the tiles continue, out of the row: right, or left right to left.
        QCOMPARE(pointsRight(onwards), !row->isRightToLeft());
        // The tiles under the trailing end fade into the page; the leading end, with nothing
        // before it, has no fade.
        QWidget *trailingFade = f.find(row->isRightToLeft() ? QStringLiteral("area-row-fade-left")
                                                            : QStringLiteral("area-row-fade-right"));
        QWidget *leadingFade = f.find(row->isRightToLeft() ? QStringLiteral("area-row-fade-right")
                                                           : QStringLiteral("area-row-fade-left"));
        QVERIFY(trailingFade && leadingFade);
        QVERIFY(trailingFade->isVisible());
        QVERIFY(!leadingFade->isVisible());
        const QRect fadeAt(trailingFade->mapTo(row->window(), QPoint(0, 0)), trailingFade->size());
        QVERIFY(rowAt.contains(fadeAt));
        QCOMPARE(fadeAt.center().x() > rowAt.center().x(), !row->isRightToLeft());

        const QPoint at = row->viewport()->rect().center();
        const auto wheel = [&](int delta) {
            QWheelEvent event(at, row->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            event.setAccepted(false);
            QCoreApplication::sendEvent(row->viewport(), &event);
            return event.isAccepted();
        };
        wheel(-120);
        QVERIFY(bar->value() > bar->minimum());
        QTRY_VERIFY(back->isVisible());
        for (int i = 0; i < 40 && bar->value() < bar->maximum(); ++i)
            wheel(-120);
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(f.find(QStringLiteral("area-folders"))->visibleRegion().boundingRect().width()
                == f.find(QStringLiteral("area-folders"))->width());
        QTRY_VERIFY(!onwards->isVisible());
        QVERIFY(!trailingFade->isVisible());
        QVERIFY(leadingFade->isVisible());
        QCOMPARE(pointsRight(back), row->isRightToLeft());
        // At the end the wheel is the page's again.
        const int end = bar->value();
        wheel(-120);
        QCOMPARE(bar->value(), end);

        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY(bar->value() < end);

        // From the row's start the folders tile is one press of the arrow away, at 800 px too.
        for (const int width : {1280, 800}) {
            f.window.resize(width, 900);
            QCoreApplication::processEvents();
            bar->setValue(bar->minimum());
            QTRY_VERIFY(onwards->isVisible());
            QTest::mouseClick(onwards, Qt::LeftButton);
            QWidget *folders = f.find(QStringLiteral("area-folders"));
            const QRect shown(folders->mapTo(row->viewport(), QPoint(0, 0)), folders->size());
            QVERIFY2(row->viewport()->rect().contains(shown),
                     qPrintable(QStringLiteral("%1: %2 of %3, tile at %4, %5 wide, in %6")
                                    .arg(width)
                                    .arg(bar->value())
                                    .arg(bar->maximum())
                                    .arg(shown.left())
                                    .arg(shown.width())
                                    .arg(row->viewport()->width())));
        }
    }

    // The filed card offers the deadline found in the letter written in the screen's language:
    // the date, the kind and the reminder sentence, and after saving the result.
    void filedCardDeadlineInTheScreensLanguage()
    {
        ScreenFixture f(language);
        QFile file(testDataPath(QStringLiteral("capture/pdf/plain-1.pdf")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<OvraDocument> up = stand_in::await(f.app.controller->uploads().import(
            CapturedFile(file.readAll(), QStringLiteral("Rechnung.pdf"), QStringLiteral("application/pdf"))));
        QVERIFY(up);
        // Four days after the fixture's clock: offered by the injected time, whatever the wall clock says.
        f.app.backend->row(up->id)->document.text =
            QStringLiteral("Bitte zahlen Sie den Betrag bis zum 14.12.2026.");
        f.app.backend->fileDocument(up->id, QStringLiteral("finance"), QStringLiteral("Rechnung Stadtwerke"));
        QWidget *part = nullptr;
        for (int i = 0; i < 50 && !(part && part->isVisible()); ++i) {
            f.app.clock.advance(std::chrono::milliseconds(500));
            QTest::qWait(20);
            part = f.find(QStringLiteral("filed-card-deadline-part"));
        }
        QVERIFY(part && part->isVisible());
        const AppLocalizations &l = f.texts();
        auto *date = f.find<QLabel>(QStringLiteral("suggestion-1-date"));
        QVERIFY(date);
        QCOMPARE(date->text(),
                 language == u"ar" ? QStringLiteral("14 ديسمبر") : QStringLiteral("14. Dezember"));
        QStringList texts;
        for (QLabel *label : part->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.join(u'|').contains(l.deadlineKindPayment()), qPrintable(texts.join(u'|')));
        QVERIFY2(!texts.contains(l.suggestionPast()), qPrintable(texts.join(u'|')));
        QCOMPARE(f.find<QLabel>(QStringLiteral("suggestion-1-hint"))->text(), l.deadlinesWebHint());
        // The title opens onwards: its chevron points the way of the screen.
        auto *title = f.find(QStringLiteral("filed-card-title"));
        QVERIFY(title->findChild<ChevronMark *>());
        QCOMPARE(title->findChild<ChevronMark *>()->pointsLeft(), language == u"ar");

        QTest::mouseClick(f.find(QStringLiteral("suggestion-1-remember")), Qt::LeftButton);
        QTRY_VERIFY(f.find(QStringLiteral("filed-card-result"))
                    && f.find(QStringLiteral("filed-card-result"))->isVisible());
        QStringList result;
        for (QLabel *label : f.find(QStringLiteral("filed-card-result"))->findChildren<QLabel *>())
            result << label->text();
        QVERIFY2(result.contains(l.rememberedWeb()), qPrintable(result.join(u'|')));
    }

private:
    QString language;
};

int main(int argc, char **argv)
{
    return runInLanguages(argc, argv,
                          [](const QString &language) { return new TestWorkspaceScreen(language); });
}

#include "tst_workspace_screen.moc"
