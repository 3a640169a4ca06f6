/*
 * Opens reader sheets over a fixture screen and drives them by tap, drag, key press and message,
 * checking their size, their content and that the awaited call returns. A test that shows a sheet
 * starts the open coroutine, waits until shownSheet finds the sheet, acts on it, and then waits
 * for the flag that open sets once showReaderSheet has finished. The flag, the options and any
 * SheetChanges live on the test's stack, so a test sees its sheet closed before it returns. The
 * snapping test needs no sheet, as the rounding is a static function.
 */
#include "app/ui/workspace/screen_fixture.h"

#include "ui/kit/message_host.h"
#include "ui/document_kit/reader_sheet.h"
#include "ui/document_kit/sheet_changes.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Declared before the task in every test, so it is destroyed after it and the coroutine's pointer
// to it stays valid.
struct Opened
{
    bool done = false;
};

// A QCoro task starts running at the call, so the sheet begins to open without the test awaiting
// anything. The builder and the options are taken by value and live in the coroutine's frame,
// while context, changes and opened are plain pointers the caller has to keep alive.
QCoro::Task<void> open(QWidget *context, ReaderSheet::Builder content, SheetChanges *changes,
                       ReaderSheet::Options options, Opened *opened)
{
    auto showing =
        showReaderSheet(context, std::move(content), QStringLiteral("Details"), changes, std::move(options));
    co_await std::move(showing);
    // Reached only when the sheet has closed, which makes the flag the sign that the caller of
    // showReaderSheet got control back.
    opened->done = true;
}

ReaderSheet *shownSheet(QWidget &window)
{
    // The search covers all descendants of the window. A sheet that exists but is hidden does not
    // count, so null means that none is on show.
    for (ReaderSheet *sheet : window.findChildren<ReaderSheet *>())
        if (sheet->isVisible())
            return sheet;
    return nullptr;
}

// Drags the handle by dy pixels (negative: up).
void dragHandle(QWidget *handle, int dy)
{
    const QPoint from = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    // Reports no changed button but the left one as held, which is what makes the move part of a
    // drag. The position is given both in the handle's coordinates and on the screen.
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, dy)),
                     QPointF(handle->mapToGlobal(from + QPoint(0, dy))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    // Delivered synchronously, so the handle has dealt with the move before the release below.
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, from + QPoint(0, dy));
}

} // namespace

class TestReaderSheet : public QObject
{
    Q_OBJECT
public:
    explicit TestReaderSheet(QString lang) : language(std::move(lang)) {}

private slots:
    // The stops are 0.25, 0.5 and 0.94, so the borders lie halfway, at 0.375 and 0.72. That is why
    // 0.36 still goes down to 0.25 and 0.4 up to 0.5, and why 0.7 and 0.75 part ways. Shares
    // outside the range end at the nearest outer stop.
    void snapsToTheNearestStop_data()
    {
        QTest::addColumn<qreal>("share");
        QTest::addColumn<qreal>("snapped");
        QTest::newRow("below the smallest") << 0.1 << 0.25;
        QTest::newRow("near a quarter") << 0.36 << 0.25;
        QTest::newRow("near a half") << 0.4 << 0.5;
        QTest::newRow("just over a half") << 0.7 << 0.5;
        QTest::newRow("nearer the top") << 0.75 << 0.94;
        QTest::newRow("at the top") << 1.0 << 0.94;
    }

    void snapsToTheNearestStop()
    {
        QFETCH(qreal, share);
        QFETCH(qreal, snapped);
        QCOMPARE(ReaderSheet::snapped(share), snapped);
    }

    void opensAtHalfAndClosesFromItsHandle()
    {
        ScreenFixture f(language);
        Opened opened;
        auto task = open(
            f.screen, [](QWidget *) { return new QLabel(QStringLiteral("Body")); }, nullptr, {}, &opened);
        ReaderSheet *sheet = nullptr;
        // The assignment is evaluated again on each try while events are processed, so the pointer
        // is set by the try that succeeds.
        QTRY_VERIFY((sheet = shownSheet(f.window)));
        QWidget *panel = sheet->findChild<QWidget *>(QStringLiteral("reader-sheet"));
        QCOMPARE(panel->accessibleName(), QStringLiteral("Details"));
        // Empty options open the sheet at the middle stop. The height is rounded, not cut: a sheet
        // 601 high gives a panel of 301.
        QCOMPARE(panel->height(), qRound(sheet->height() * 0.5));
        QVERIFY(panel->width() <= ReaderSheet::maxWidth);
        // The divider comes with a footer, and none was given here.
        QVERIFY(!sheet->findChild<QWidget *>(QStringLiteral("reader-sheet-divider")));
        auto *handle = sheet->findChild<QPushButton *>(QStringLiteral("reader-sheet-handle"));
        // A literal, so a change of ReaderSheet::handleHeight also has to be made here.
        QCOMPARE(handle->height(), 24);
        QCOMPARE(handle->accessibleName(), f.texts().close());
        // A press and release in one place is a tap and closes the sheet; the drag test shows that
        // a moved press does not.
        QTest::mouseClick(handle, Qt::LeftButton);
        QTRY_VERIFY(opened.done);
        QVERIFY(!shownSheet(f.window));
    }

    void dragsBetweenItsStopsAndClosesWhenPulledDown()
    {
        ScreenFixture f(language);
        Opened opened;
        auto task = open(
            f.screen, [](QWidget *) { return new QLabel(QStringLiteral("Body")); }, nullptr, {}, &opened);
        ReaderSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = shownSheet(f.window)));
        auto *handle = sheet->findChild<QPushButton *>(QStringLiteral("reader-sheet-handle"));
        const int h = sheet->height();
        // Each drag starts from the stop the one before it reached, so the order matters: 0.5 +
        // 0.3 = 0.8, then 0.94 - 0.5 = 0.44, then 0.5 - 0.2 = 0.3. The new size is compared
        // without waiting, as it is set by the time the release returns.
        dragHandle(handle, -int(h * 0.3)); // up to 0.8: the top stop
        QCOMPARE(sheet->sheetSize(), 0.94);
        QVERIFY(!opened.done); // a drag is no tap
        dragHandle(handle, int(h * 0.5)); // down to 0.44: a half
        QCOMPARE(sheet->sheetSize(), 0.5);
        dragHandle(handle, int(h * 0.2)); // 0.3: a quarter
        QCOMPARE(sheet->sheetSize(), 0.25);
        // From 0.25 this pulls down to 0.1. On its own, snapped would turn that into 0.25 again,
        // but a drag that ends this low closes the sheet.
        dragHandle(handle, int(h * 0.15)); // below the smallest size
        QTRY_VERIFY(opened.done);
    }

    void changesRebuildTheBodyAndFooterSitsOutsideTheScroll()
    {
        ScreenFixture f(language);
        SheetChanges changes;
        int builds = 0;
        ReaderSheet::Options options;
        options.footer = [](QWidget *) {
            auto *button = new QPushButton(QStringLiteral("Ask"));
            button->setObjectName(QStringLiteral("footer-button"));
            return button;
        };
        Opened opened;
        auto task = open(
            f.screen,
            [&builds](QWidget *) {
                // The running number goes into the label's text, so the text tells which build is
                // on show.
                ++builds;
                auto *label = new QLabel(QStringLiteral("Body %1").arg(builds));
                label->setObjectName(QStringLiteral("body"));
                return label;
            },
            &changes, options, &opened);
        ReaderSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = shownSheet(f.window)));
        QCOMPARE(builds, 1);
        QVERIFY(sheet->findChild<QWidget *>(QStringLiteral("reader-sheet-divider")));
        auto *footer = sheet->findChild<QPushButton *>(QStringLiteral("footer-button"));
        QVERIFY(footer && footer->isVisible());
        // The footer has to stay in reach while the body scrolls, so it may not be a descendant of
        // the scroll area.
        QVERIFY(!sheet->scrollArea()->isAncestorOf(footer));
        changes.notify();
        // The rebuild happens inside notify, before it returns.
        QCOMPARE(builds, 2);
        // The replaced label may remain a child until the event loop removes it, hence the retry
        // before the text is read.
        QTRY_COMPARE(sheet->findChildren<QLabel *>(QStringLiteral("body")).size(), 1);
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("body"))->text(), QStringLiteral("Body 2"));
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(opened.done);
        // Changes after the sheet closed build nothing.
        changes.notify();
        // The SheetChanges and the counter both outlive the sheet, so a builder still listening
        // would raise the count to 3.
        QCOMPARE(builds, 2);
    }

    // The handle spans the whole panel, so its bar sits in the panel's middle whatever room the
    // scroll bar of a long body takes, and it stays at the top while a message bar pushes the
    // body up.
    void handleStaysCentredAndInViewAsAMessageShows()
    {
        ScreenFixture f(language);
        ReaderSheet::Options options;
        Opened opened;
        auto task = open(
            f.screen,
            [](QWidget *) {
                auto *label = new QLabel(QStringLiteral("Body"));
                // Taller than the panel, which forces the vertical scroll bar to appear.
                label->setMinimumHeight(2000);
                return label;
            },
            nullptr, options, &opened);
        ReaderSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = shownSheet(f.window)));
        MessageHost *host = sheet->messages();
        QWidget *panel = sheet->panel();
        auto *handle = sheet->findChild<QPushButton *>(QStringLiteral("reader-sheet-handle"));
        QTRY_VERIFY(sheet->scrollArea()->verticalScrollBar()->isVisible());
        // Mapped to the panel, because the handle's own geometry is relative to its direct parent.
        const QRect around(handle->mapTo(panel, QPoint(0, 0)), handle->size());
        QCOMPARE(around, QRect(0, 0, panel->width(), ReaderSheet::handleHeight));

        host->show(QStringLiteral("Saved"));
        QTRY_VERIFY(host->bar()->isVisible());
        QTest::qWait(50); // the view's scroll after the bar took its room
        // Shows that the message really moved the body; without this the handle check below would
        // prove nothing.
        QVERIFY(sheet->scrollArea()->verticalScrollBar()->value() > 0);
        QCOMPARE(handle->mapTo(panel, QPoint(0, 0)), QPoint(0, 0));
        QVERIFY(handle->isVisible());
        const QRect bar(host->bar()->mapTo(panel, QPoint(0, 0)), host->bar()->size());
        QVERIFY(!bar.intersects(around));
        // Closes the sheet from code, without a gesture.
        sheet->finish();
        QTRY_VERIFY(opened.done);
    }

    void messagesAppearInsideTheSheetWithItsOwnHost()
    {
        ScreenFixture f(language);
        ReaderSheet::Options options;
        Opened opened;
        auto task = open(
            f.screen, [](QWidget *) { return new QLabel(QStringLiteral("Body")); }, nullptr, options,
            &opened);
        ReaderSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = shownSheet(f.window)));
        MessageHost *given = sheet->messages();
        QVERIFY(given);
        given->show(QStringLiteral("Saved"));
        QVERIFY(sheet->panel()->isAncestorOf(given->bar()));
        // A look-up that starts at a label within the sheet has to end at the sheet's host, not at
        // the screen's.
        QCOMPARE(MessageHost::of(sheet->findChild<QLabel *>()), given);
        sheet->finish();
        QTRY_VERIFY(opened.done);

        // Without a host of its own, messages from the body go to the screen's host.
        ReaderSheet::Options shared;
        shared.ownMessenger = false;
        // A fresh flag, as the first one is already true and would end the wait at once.
        Opened second;
        auto other = open(
            f.screen, [](QWidget *) { return new QLabel(QStringLiteral("Body")); }, nullptr, shared, &second);
        QTRY_VERIFY((sheet = shownSheet(f.window)));
        QVERIFY(!sheet->messages());
        // The panel covers the lower half when it opens, so a point 5 pixels from the top lies
        // outside it.
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(sheet->width() / 2, 5)); // the barrier
        QTRY_VERIFY(second.done);
    }

private:
    // Handed to every ScreenFixture, so expected texts such as the handle's close label come from
    // the language under test.
    QString language;
};

int main(int argc, char **argv)
{
    return runInLanguages(argc, argv, [](const QString &language) { return new TestReaderSheet(language); });
}

#include "tst_reader_sheet.moc"
