/*
 * Drives a DocumentReaderState through scrolling, page loading, caching, zooming and page pill
 * timing, with no window, real images or real waiting. Each test builds its own state on a
 * hand-moved clock and a fake page loader, so time passes and loads end only when the test says
 * so. Page requests begin with the first viewport; after that, scrolling decides which pages are
 * wanted, and each load that ends, well or badly, makes room for the next queued one. Pages count
 * from 1, but slots, offsets and aspects are indexed from 0, so page p sits in slot p - 1.
 */
#include "ui/document/reader/document_reader_state.h"

#include "fake_page_loader.h"

#include <QTimeZone>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The page is 16 px narrower than the viewport, so 416 gives round numbers: an image of "400x500"
// is exactly 500 px high at zoom 1.
constexpr double width = 416; // a page width of 400
constexpr double height = 600;

// Member order matters: state is initialised from clock and loader, so both must be declared
// before it. Destruction runs in reverse, so state also goes first, while the other two still
// exist.
struct Reader
{
    explicit Reader(int pageCount, int initialPage = 1)
        : state(pageCount, loader.loader(), initialPage, clock, &FakePageLoader::sizeOf)
    {
    }

    // Tests that need exact offsets store page 1 before calling this. Its shape then stands in for
    // every page whose size is not known, and page 1 is not requested from the loader.
    void layOut(bool rtl = false) { state.setViewport(width, height, rtl); }
    // Scrolls and lets the strip rest, so the visible pages are requested.
    void rest(double y)
    {
        state.scrollTo(y);
        // After a jump of more than a few pixels nothing is requested until this delay has passed
        // without another movement, so a plain scrollTo() would leave the loader untouched.
        clock.advance(DocumentReaderState::settleDelay);
    }
    // The content point (at zoom 1) under a point of the viewport.
    QPointF contentAt(QPointF point) const
    {
        // stripLeft() counts from the left in both reading directions, while horizontalOffset()
        // counts from the right edge in right-to-left layout. Using the latter here would break
        // the right-to-left rows.
        return QPointF((state.stripLeft() + point.x()) / state.zoom(),
                       (state.verticalOffset() + point.y()) / state.zoom());
    }

    ManualClock clock{QDateTime(QDate(2026, 12, 10), QTime(9, 0), QTimeZone::utc())};
    FakePageLoader loader;
    DocumentReaderState state;
};

// For wanted(), whose values come in no fixed order; requested and queue() are compared unsorted
// because their order is part of what is tested.
QList<int> sorted(QList<int> pages)
{
    std::sort(pages.begin(), pages.end());
    return pages;
}

} // namespace

// Test functions share no state. Most use Reader, but slotExtents needs other viewport sizes and
// loadEndingAfterTheReaderIsGone must destroy the state before its loader, so these two build the
// parts by hand.
class DocumentReaderStateTest : public QObject
{
    Q_OBJECT

private slots:
    void slotExtents_data();
    void slotExtents();
    void offsetsAndIndexes_data();
    void offsetsAndIndexes();
    void unknownImageSizes_data();
    void unknownImageSizes();

    void equalHalvesMakeTheUpperPageCurrent();
    void initialPage_data();
    void initialPage();

    void firstRequestsVisiblePagesThenNeighbours();
    void neverMoreThanThreeLoadsAndNeverLoadsAKnownPage();
    void queuedPagesOutOfRangeAreDropped();
    void fastScrollingRequestsNothingUntilTheStripRests();
    void retriedPageLoadsBeforeOtherQueuedPages();
    void loadEndingAfterTheReaderIsGone();

    void eviction_data();
    void eviction();

    void positionKeptWhilePagesArrive_data();
    void positionKeptWhilePagesArrive();

    void zoomSteps();
    void zoomKeepsTheFocalPoint_data();
    void zoomKeepsTheFocalPoint();
    void pinchFollowsTheFingers_data();
    void pinchFollowsTheFingers();
    void trackpadZoomScalesFromItsStart();
    void doubleTapToggles();
    void panAndWheelStayInsideTheStrip();

    void pill_data();
    void pill();
};

void DocumentReaderStateTest::slotExtents_data()
{
    QTest::addColumn<double>("viewportWidth");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QList<double>>("extents");

    // Nothing is stored in this test, so each page has the default height to width ratio. A slot
    // is the page plus its bands: 8 px above the first page, 8 px after each page but the last,
    // and 32 px after the last.
    const double a = DocumentReaderState::defaultAspect;
    QTest::newRow("first, middle and last slot")
        << 416.0 << 3 << 1.0 << QList<double>{400 * a + 16, 400 * a + 8, 400 * a + 32};
    // A single page is first and last at once: 8 px above and 32 px below make 40.
    QTest::newRow("one page has both bands") << 416.0 << 1 << 1.0 << QList<double>{400 * a + 40};
    // 1200 - 16 = 1184 is cut to 760.
    QTest::newRow("page width at most 760")
        << 1200.0 << 2 << 1.0 << QList<double>{760 * a + 16, 760 * a + 32};
    // 10 - 16 would be negative, so the width is held at 1 and the page height equals the aspect
    // itself.
    QTest::newRow("page width at least 1") << 10.0 << 2 << 1.0 << QList<double>{a + 16, a + 32};
    QTest::newRow("zoom scales the bands too")
        << 416.0 << 3 << 2.0 << QList<double>{2 * (400 * a + 16), 2 * (400 * a + 8), 2 * (400 * a + 32)};
}

void DocumentReaderStateTest::slotExtents()
{
    QFETCH(double, viewportWidth);
    QFETCH(int, pageCount);
    QFETCH(double, zoom);
    QFETCH(QList<double>, extents);

    ManualClock clock(QDateTime(QDate(2026, 12, 10), QTime(9, 0), QTimeZone::utc()));
    FakePageLoader loader;
    DocumentReaderState state(pageCount, loader.loader(), 1, clock, &FakePageLoader::sizeOf);
    state.setViewport(viewportWidth, 600, false);
    // The third argument is the target zoom, not a factor on the current one. It is set after the
    // viewport.
    state.transform(QPointF(), QPointF(), zoom);
    QCOMPARE(state.zoom(), zoom);
    double total = 0;
    for (int slot = 0; slot < pageCount; ++slot) {
        QCOMPARE(state.extent(slot), extents.at(slot));
        // startOf() is in zoomed pixels, so it must equal the running sum of the zoomed extents;
        // total1() is the same sum at zoom 1 and has to be multiplied.
        QCOMPARE(state.startOf(slot), total);
        total += extents.at(slot);
    }
    QCOMPARE(state.total1() * zoom, total);
    // A strip shorter than the viewport has no scroll range, hence the floor at 0.
    QCOMPARE(state.maxVertical(), std::max(0.0, total - 600));
}

void DocumentReaderStateTest::offsetsAndIndexes_data()
{
    // Pages of 400 by 500 (aspect 1.25): slots of 516, 508, 508 and 532.
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("slot");
    QTest::newRow("top") << 0.0 << 0;
    // A slot owns its start but not its end: 515.9 is still slot 0, while 516 already belongs to
    // slot 1. The end of the whole strip has no slot after it, so 2064 and anything beyond fall
    // back to the last one.
    QTest::newRow("just before the first end") << 515.9 << 0;
    QTest::newRow("at the first end") << 516.0 << 1;
    QTest::newRow("inside the third") << 1100.0 << 2;
    QTest::newRow("at the very end") << 2064.0 << 3;
    QTest::newRow("beyond the end") << 9000.0 << 3;
}

void DocumentReaderStateTest::offsetsAndIndexes()
{
    QFETCH(double, y);
    QFETCH(int, slot);
    Reader reader(4);
    reader.state.store(1, "400x500");
    reader.layOut();
    // An index equal to the page count is allowed and gives the end of the strip: 516 + 508 + 508
    // + 532 = 2064.
    QCOMPARE(reader.state.startOf(4), 2064.0);
    QCOMPARE(reader.state.indexAt(y), slot);
    // Only the first page is set down from its slot's start, by the top band. Later slots carry
    // their band below the page, so pageTop(1) equals startOf(1).
    QCOMPARE(reader.state.pageTop(0), 8.0);
    QCOMPARE(reader.state.pageTop(1), 516.0);
    QCOMPARE(reader.state.pageHeight(1), 500.0);
}

void DocumentReaderStateTest::unknownImageSizes_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<double>("aspect");
    QTest::newRow("readable") << QByteArray("400x600") << 1.5;
    // For this and the next rows no usable size can be read. Such a page is still cached, but it
    // neither gets a shape of its own nor sets one for other pages.
    QTest::newRow("no header") << QByteArray("jpeg?") << DocumentReaderState::defaultAspect;
    QTest::newRow("zero width") << QByteArray("0x600") << DocumentReaderState::defaultAspect;
    QTest::newRow("zero height") << QByteArray("400x0") << DocumentReaderState::defaultAspect;
    QTest::newRow("negative width") << QByteArray("-4x600") << DocumentReaderState::defaultAspect;
}

void DocumentReaderStateTest::unknownImageSizes()
{
    QFETCH(QByteArray, image);
    QFETCH(double, aspect);
    Reader reader(3);
    reader.layOut();
    reader.loader.answer(2, image);
    QVERIFY(reader.state.isCached(2));
    QCOMPARE(reader.state.aspectOf(1), aspect);
    // The first sized page sets the shape of every page not known yet.
    QCOMPARE(reader.state.aspectOf(2), aspect);
    // If page 2 had a size, it stays the model for unknown pages, so slot 2 keeps 1.5 and only
    // slot 0 becomes 200 / 400 = 0.5. If it had none, page 1 is the first sized page, and its 0.5
    // also reaches slot 1, although page 2 is already cached.
    reader.loader.answer(1, QSize(400, 200));
    const bool known = aspect == 1.5;
    QCOMPARE(reader.state.aspectOf(0), 0.5);
    QCOMPARE(reader.state.aspectOf(1), known ? 1.5 : 0.5);
    QCOMPARE(reader.state.aspectOf(2), known ? 1.5 : 0.5);
}

void DocumentReaderStateTest::equalHalvesMakeTheUpperPageCurrent()
{
    Reader reader(3);
    reader.state.store(1, "400x500");
    reader.layOut();
    // Slot 0 ends at 516: from 216, 300 px of each page are visible.
    reader.state.scrollTo(216);
    QCOMPARE(reader.state.currentPage(), 1);
    // One pixel further leaves 299 px of page 1 against 301 px of page 2. Returning to 216 gives
    // page 1 again, so the tie does not depend on the direction of scrolling.
    reader.state.scrollTo(217);
    QCOMPARE(reader.state.currentPage(), 2);
    reader.state.scrollTo(216);
    QCOMPARE(reader.state.currentPage(), 1);
}

void DocumentReaderStateTest::initialPage_data()
{
    QTest::addColumn<int>("initialPage");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("atTop");
    QTest::newRow("first page stays at the top") << 1 << 1 << true;
    QTest::newRow("below 1 is the first") << -3 << 1 << true;
    QTest::newRow("third page") << 3 << 3 << false;
    QTest::newRow("beyond the count is the last") << 99 << 10 << false;
}

void DocumentReaderStateTest::initialPage()
{
    QFETCH(int, initialPage);
    QFETCH(int, current);
    QFETCH(bool, atTop);
    Reader reader(10, initialPage);
    reader.layOut();
    QCOMPARE(reader.state.currentPage(), current);
    // A later page opens with the 8 px band before it in view. The last page cannot reach the top
    // of the viewport, so maxVertical() limits its offset.
    const double expected =
        atTop ? 0.0 : std::min(reader.state.startOf(current - 1) - 8, reader.state.maxVertical());
    QCOMPARE(reader.state.verticalOffset(), expected);
    QVERIFY(reader.loader.requested.contains(current));
}

void DocumentReaderStateTest::firstRequestsVisiblePagesThenNeighbours()
{
    Reader reader(10);
    QVERIFY(reader.loader.requested.isEmpty()); // nothing before the first layout
    reader.layOut();
    // Pages 1 and 2 are in view and page 3 is the neighbour below; page 1 has none above.
    QCOMPARE(reader.loader.requested, (QList<int>{1, 2, 3}));
    QCOMPARE(sorted(reader.state.wanted().values()), (QList<int>{1, 2, 3}));
    QCOMPARE(reader.state.inFlight(), 3);
}

void DocumentReaderStateTest::neverMoreThanThreeLoadsAndNeverLoadsAKnownPage()
{
    Reader reader(10);
    reader.state.store(1, "400x500"); // slots of 516, then 508
    reader.layOut();
    QCOMPARE(reader.loader.requested, (QList<int>{2, 3})); // page 1 is cached

    // Pages 6 and 7 are visible at 2548 (slot 5 starts at 516 + 4 × 508 = 2548).
    reader.rest(2548);
    QCOMPARE(reader.state.currentPage(), 6);
    // Pages 2 and 3 are no longer near the viewport, but their loads keep running and count
    // towards the limit of three, so only page 6 can start.
    QCOMPARE(reader.loader.requested, (QList<int>{2, 3, 6}));
    QCOMPARE(reader.state.inFlight(), 3);
    // The queue holds visible pages first, from top to bottom, then the neighbour above and the
    // neighbour below.
    QCOMPARE(reader.state.queue(), (QList<int>{7, 5, 8}));

    // The answers have the 400 by 500 shape already assumed, so no slot changes and the offset of
    // 2548 still shows pages 6 and 7.
    reader.loader.answer(2, QSize(400, 500));
    QCOMPARE(reader.loader.requested, (QList<int>{2, 3, 6, 7}));
    // A failed load frees its place just as a successful one does, so page 5 starts.
    reader.loader.fail(6);
    QVERIFY(reader.state.isFailed(6));
    QCOMPARE(reader.loader.requested, (QList<int>{2, 3, 6, 7, 5}));
    reader.loader.answer(3, QSize(400, 500));
    QCOMPARE(reader.loader.requested, (QList<int>{2, 3, 6, 7, 5, 8}));
    QCOMPARE(reader.state.inFlight(), 3);

    // Looking again finds every wanted page cached, loading or failed.
    reader.rest(2549);
    reader.rest(2548);
    QCOMPARE(reader.loader.requested, (QList<int>{2, 3, 6, 7, 5, 8}));
    QVERIFY(reader.state.queue().isEmpty());
    for (const int page : {7, 5, 8})
        reader.loader.answer(page, QSize(400, 500));
    QCOMPARE(reader.state.inFlight(), 0);
    reader.rest(2549);
    QCOMPARE(reader.loader.requested, (QList<int>{2, 3, 6, 7, 5, 8}));
}

void DocumentReaderStateTest::queuedPagesOutOfRangeAreDropped()
{
    Reader reader(20);
    reader.layOut(); // 1, 2, 3 loading
    reader.rest(reader.state.startOf(9));
    // All three places are taken by pages 1 to 3, so even the visible pages 10 and 11 have to
    // wait.
    QCOMPARE(reader.state.queue(), (QList<int>{10, 11, 9, 12}));
    reader.rest(0);
    QCOMPARE(sorted(reader.state.wanted().values()), (QList<int>{1, 2, 3}));
    // Two places become free, but pages 9 to 12 are not wanted any more and must not start.
    reader.loader.answer(1, QSize(400, 560));
    reader.loader.answer(2, QSize(400, 560));
    QVERIFY(reader.state.queue().isEmpty());
    QCOMPARE(reader.loader.requested, (QList<int>{1, 2, 3}));
}

void DocumentReaderStateTest::fastScrollingRequestsNothingUntilTheStripRests()
{
    Reader reader(100);
    reader.layOut();
    for (const int page : {1, 2, 3})
        reader.loader.answer(page, "jpeg");
    // A movement of at most 36 px requests at once: here page 4 comes into view.
    const double nearThird = reader.state.startOf(2) - height - 10;
    reader.rest(nearThird);
    QCOMPARE(reader.loader.requested, (QList<int>{1, 2, 3}));
    reader.state.scrollTo(nearThird + 30);
    QCOMPARE(reader.loader.requested, (QList<int>{1, 2, 3, 4}));
    reader.loader.answer(4, "jpeg");

    const qsizetype before = reader.loader.requested.size();
    const double target = reader.state.startOf(49) + 100; // pages 50 and 51 visible
    // Steps of 200 px are too long to request at once, and 100 ms between them is less than the
    // 120 ms rest, so each step starts the wait again. The loop stops short of target - 100, which
    // keeps the final jump above 100 px and thus also a fast one.
    for (double y = 0; y < target - 100; y += 200) {
        reader.state.scrollTo(y);
        reader.clock.advance(100ms);
    }
    reader.state.scrollTo(target);
    QCOMPARE(reader.loader.requested.size(), before);
    reader.clock.advance(119ms);
    QCOMPARE(reader.loader.requested.size(), before);
    // This completes exactly 120 ms since the last movement. No load was open, so three pages
    // start together and page 52 waits.
    reader.clock.advance(1ms);
    QCOMPARE(reader.loader.requested.mid(before), (QList<int>{50, 51, 49}));
    QCOMPARE(reader.state.queue(), (QList<int>{52}));
    reader.loader.answer(50, "jpeg");
    QCOMPARE(reader.loader.requested.mid(before), (QList<int>{50, 51, 49, 52}));
}

void DocumentReaderStateTest::retriedPageLoadsBeforeOtherQueuedPages()
{
    Reader reader(10);
    reader.layOut();
    reader.loader.fail(2);
    QVERIFY(reader.state.isFailed(2));
    // The failure left one place free, which goes to page 5, the upper visible page.
    reader.rest(reader.state.startOf(4)); // 1 and 3 still loading; 5, 6, 4, 7 wanted
    QCOMPARE(reader.loader.requested, (QList<int>{1, 2, 3, 5}));
    QCOMPARE(reader.state.queue(), (QList<int>{6, 4, 7}));
    // Retrying clears the failed mark and puts the page at the head of the queue. It waits there
    // because pages 1, 3 and 5 hold all three places.
    reader.state.retry(2);
    QVERIFY(!reader.state.isFailed(2));
    QCOMPARE(reader.state.queue(), (QList<int>{2, 6, 4, 7}));
    reader.loader.answer(5, "jpeg");
    // Page 2 is far outside the visible range, but a retried page is not dropped for that, unlike
    // the pages in queuedPagesOutOfRangeAreDropped.
    QCOMPARE(reader.loader.requested.last(), 2);
    reader.loader.answer(2, QSize(400, 500));
    QVERIFY(reader.state.isCached(2));
    QCOMPARE(reader.loader.requested.last(), 6);
}

void DocumentReaderStateTest::loadEndingAfterTheReaderIsGone()
{
    ManualClock clock(QDateTime(QDate(2026, 12, 10), QTime(9, 0), QTimeZone::utc()));
    FakePageLoader loader;
    auto state = std::make_unique<DocumentReaderState>(4, loader.loader(), 1, clock, &FakePageLoader::sizeOf);
    state->setViewport(width, height, false);
    QCOMPARE(loader.openPages(), (QList<int>{1, 2, 3}));
    // Three loads are still open here. Their endings arrive at a destroyed object and must not
    // reach it, and the 10 s go well past both the settle delay and the pill's 1600 ms, so a timer
    // left behind would come due.
    state.reset();
    loader.answer(1, QSize(400, 500));
    loader.fail(2);
    clock.advance(10s);
    QCOMPARE(clock.pendingTimers(), 0);
}

void DocumentReaderStateTest::eviction_data()
{
    QTest::addColumn<QList<int>>("storeOrder");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("evicted");

    QList<int> ascending;
    for (int page = 1; page <= 25; ++page)
        ascending << page;
    // Page 25 is stored first and page 1 last, which turns the age of the two outermost pages
    // around.
    QList<int> lastFirst{25};
    for (int page = 2; page <= 24; ++page)
        lastFirst << page;
    lastFirst << 1;

    // The cache holds 24 pages, and the 25th forces one out: the page farthest from the current
    // one. With page 20 current, page 1 is 19 away and page 25 only 5.
    QTest::newRow("the farthest goes") << ascending << 20 << 1;
    QTest::newRow("the newest goes when it is the farthest") << ascending << 5 << 25;
    // Pages 1 and 25 are both 12 away from page 13, so the one stored first goes.
    QTest::newRow("equally far: the earlier stored") << ascending << 13 << 1;
    QTest::newRow("equally far, other order") << lastFirst << 13 << 25;
}

void DocumentReaderStateTest::eviction()
{
    QFETCH(QList<int>, storeOrder);
    QFETCH(int, current);
    QFETCH(int, evicted);

    Reader reader(30);
    reader.layOut();
    reader.state.scrollTo(reader.state.startOf(current - 1));
    QCOMPARE(reader.state.currentPage(), current);
    // Pages go straight into the cache without the loader. As "jpeg" has no size, no slot moves
    // and the current page stays as set, which the expected eviction depends on.
    for (const int page : storeOrder.mid(0, 24))
        reader.state.store(page, "jpeg");
    QCOMPARE(reader.state.cacheOrder().size(), 24);
    reader.state.store(storeOrder.last(), "jpeg");
    QCOMPARE(reader.state.cacheOrder().size(), 24);
    QVERIFY(!reader.state.isCached(evicted));
    for (const int page : storeOrder) {
        if (page != evicted)
            QVERIFY2(reader.state.isCached(page), qPrintable(QString::number(page)));
    }
}

void DocumentReaderStateTest::positionKeptWhilePagesArrive_data()
{
    // Every page is 400 × 500 until one arrives 400 × 800 (300 px taller); the reader looks at
    // page 4 (slot 3, 508 px high with its band), this far below the slot's start.
    QTest::addColumn<int>("page");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<double>("within");
    QTest::addColumn<double>("shift");
    QTest::newRow("taller page above, upper half") << 2 << QByteArray("400x800") << 100.0 << 300.0;
    QTest::newRow("taller page above, lower half") << 2 << QByteArray("400x800") << 400.0 << 300.0;
    QTest::newRow("own page taller, upper half") << 4 << QByteArray("400x800") << 100.0 << 0.0;
    // Half of the 508 px slot is 254. Above that point the offset stays when the page itself
    // grows; below it, as at 400, the offset moves by the growth, so the distance to the slot's
    // end is kept.
    QTest::newRow("own page taller, lower half") << 4 << QByteArray("400x800") << 400.0 << 300.0;
    QTest::newRow("taller page below") << 5 << QByteArray("400x800") << 100.0 << 0.0;
    QTest::newRow("shorter page above") << 2 << QByteArray("400x300") << 100.0 << -200.0;
    QTest::newRow("size unknown") << 2 << QByteArray("0x800") << 100.0 << 0.0;
}

void DocumentReaderStateTest::positionKeptWhilePagesArrive()
{
    QFETCH(int, page);
    QFETCH(QByteArray, image);
    QFETCH(double, within);
    QFETCH(double, shift);

    Reader reader(6);
    reader.state.store(1, "400x500");
    reader.layOut();
    // Slot 3 starts at 516 + 2 × 508 = 1532, so y is 1632 or 1932, well below the maximum of 2480;
    // the end of the strip never limits the result.
    const double y = reader.state.startOf(3) + within;
    reader.rest(y);
    QCOMPARE(reader.state.verticalOffset(), y);
    // What lies under the eye, measured from the top of page 4's slot.
    reader.state.store(page, image);
    // When a page above changes, slot 3 and the offset move together. When page 4 itself grows,
    // its start stays, so the 300 px show up in the distance from the slot's start.
    QCOMPARE(reader.state.verticalOffset(), y + shift);
    QCOMPARE(reader.state.verticalOffset() - reader.state.startOf(3),
             within + (page == 4 && within > 254 ? 300 : 0));
}

void DocumentReaderStateTest::zoomSteps()
{
    Reader reader(3);
    reader.layOut();
    const QPointF centre(width / 2, height / 2);
    // Powers of 1.25 up to the seventh; the eighth would be about 5.96 and is held at the maximum
    // of 5.
    const QList<double> steps{1.25,         1.5625,         1.953125,         2.44140625,
                              3.0517578125, 3.814697265625, 4.76837158203125, 5.0};
    for (const double expected : steps) {
        reader.state.transform(centre, centre, reader.state.zoom() * DocumentReaderState::zoomStep);
        QCOMPARE(reader.state.zoom(), expected);
    }
    reader.state.transform(centre, centre, reader.state.zoom() * DocumentReaderState::zoomStep);
    QCOMPARE(reader.state.zoom(), 5.0);
    // Zooming around the centre keeps the strip centred: at zoom 5 the range is 416 × 4 = 1664 and
    // the offset 832.
    QCOMPARE(reader.state.horizontalOffset(), reader.state.maxHorizontal() / 2);
    reader.state.transform(centre, centre, 1.0);
    QCOMPARE(reader.state.zoom(), 1.0);
    QCOMPARE(reader.state.horizontalOffset(), 0.0);
    // 1 / 1.25 = 0.8 is below the minimum, so the zoom stays at 1.
    reader.state.transform(centre, centre, reader.state.zoom() / DocumentReaderState::zoomStep);
    QCOMPARE(reader.state.zoom(), 1.0);
}

void DocumentReaderStateTest::zoomKeepsTheFocalPoint_data()
{
    QTest::addColumn<bool>("rtl");
    QTest::newRow("left to right") << false;
    QTest::newRow("right to left") << true;
}

void DocumentReaderStateTest::zoomKeepsTheFocalPoint()
{
    QFETCH(bool, rtl);
    Reader reader(5);
    reader.layOut(rtl);
    reader.rest(500);
    const QPointF focal(100, 200);
    const QPointF before = reader.contentAt(focal);
    reader.state.transform(focal, focal, 2.0);
    QCOMPARE(reader.state.zoom(), 2.0);
    QCOMPARE(reader.contentAt(focal), before);
    // The left edge lands at 100 × 2 - 100 = 100. Counted from the right, within a range of 416,
    // that is 316.
    QCOMPARE(reader.state.horizontalOffset(), rtl ? 316.0 : 100.0);
    // (500 + 200) × 2 - 200 = 1200.
    QCOMPARE(reader.state.verticalOffset(), 1200.0);

    // At the edges the clamps win: zooming around the top left corner keeps the strip's corner.
    reader.state.transform(QPointF(0, 0), QPointF(0, 0), 1.0);
    reader.state.scrollTo(0);
    reader.state.transform(QPointF(0, 0), QPointF(0, 0), 3.0);
    QCOMPARE(reader.contentAt(QPointF(0, 0)), QPointF(0, 0));
}

void DocumentReaderStateTest::pinchFollowsTheFingers_data()
{
    QTest::addColumn<bool>("rtl");
    QTest::newRow("left to right") << false;
    QTest::newRow("right to left") << true;
}

void DocumentReaderStateTest::pinchFollowsTheFingers()
{
    QFETCH(bool, rtl);
    Reader reader(5);
    reader.layOut(rtl);
    reader.rest(500);
    QSignalSpy changes(&reader.state, &DocumentReaderState::changed);
    reader.state.pointerDown(1, QPointF(150, 300));
    QVERIFY(!reader.state.pinching());
    reader.state.pointerDown(2, QPointF(250, 300));
    QVERIFY(reader.state.pinching());
    // One call may emit changed() more than once, so it is enough that some emission carries the
    // pointers flag.
    QVERIFY(std::any_of(changes.begin(), changes.end(), [](const QList<QVariant> &args) {
        return args.at(0).value<DocumentReaderState::Changes>().testFlag(
            DocumentReaderState::Change::pointers);
    }));
    const QPointF underFinger = reader.contentAt(QPointF(150, 300));
    const QPointF underMidpoint = reader.contentAt(QPointF(200, 300));

    // The fingers spread to twice their distance and the pair moves right by 50.
    reader.state.pointerMove(1, QPointF(150, 300));
    // The distance grows from 100 to 200, which doubles the zoom, and the midpoint moves from 200
    // to 250. The left finger stays over its content too: the strip's left edge is at 200 × 2 -
    // 250 = 150, and (150 + 150) / 2 is again 150.
    reader.state.pointerMove(2, QPointF(350, 300));
    QCOMPARE(reader.state.zoom(), 2.0);
    QCOMPARE(reader.contentAt(QPointF(250, 300)), underMidpoint);
    QCOMPARE(reader.contentAt(QPointF(150, 300)), underFinger);

    // Moving both fingers together pans.
    reader.state.pointerMove(1, QPointF(130, 280));
    reader.state.pointerMove(2, QPointF(330, 280));
    QCOMPARE(reader.state.zoom(), 2.0);
    QCOMPARE(reader.contentAt(QPointF(230, 280)), underMidpoint);

    reader.state.pointerUp(2);
    QVERIFY(!reader.state.pinching());
    // With one finger left, moving it neither zooms nor pans.
    reader.state.pointerMove(1, QPointF(10, 10));
    QCOMPARE(reader.contentAt(QPointF(230, 280)), underMidpoint);
}

void DocumentReaderStateTest::trackpadZoomScalesFromItsStart()
{
    Reader reader(3);
    reader.layOut();
    reader.state.transform(QPointF(), QPointF(), 1.5);
    reader.state.trackpadZoomStart();
    // The scale applies to the zoom remembered at the start, 1.5 × 2 = 3, and not to the zoom
    // after the previous update.
    reader.state.trackpadZoomUpdate(QPointF(200, 200), 2.0);
    QCOMPARE(reader.state.zoom(), 3.0);
    reader.state.trackpadZoomUpdate(QPointF(200, 200), 1.0); // no scale: nothing happens
    QCOMPARE(reader.state.zoom(), 3.0);
    // 1.5 × 0.5 = 0.75 is held at the minimum of 1.
    reader.state.trackpadZoomUpdate(QPointF(200, 200), 0.5);
    QCOMPARE(reader.state.zoom(), 1.0);
}

void DocumentReaderStateTest::doubleTapToggles()
{
    Reader reader(3);
    reader.layOut();
    QCOMPARE(reader.state.toggledZoom(), 2.5);
    reader.state.transform(QPointF(50, 50), QPointF(50, 50), reader.state.toggledZoom());
    QCOMPARE(reader.state.zoom(), 2.5);
    QCOMPARE(reader.state.toggledZoom(), 1.0);
    reader.state.transform(QPointF(), QPointF(), 1.01);
    QCOMPARE(reader.state.toggledZoom(), 2.5); // "zoomed" begins above 1.01
}

void DocumentReaderStateTest::panAndWheelStayInsideTheStrip()
{
    Reader reader(3);
    reader.layOut();
    reader.state.transform(QPointF(), QPointF(), 2.0);
    reader.state.scrollBy(-50, -50);
    QCOMPARE(reader.state.horizontalOffset(), 0.0);
    QCOMPARE(reader.state.verticalOffset(), 0.0);
    reader.state.scrollBy(10000, 100000);
    // At zoom 2 the strip is twice as wide as the viewport, so the horizontal range equals one
    // viewport width.
    QCOMPARE(reader.state.horizontalOffset(), width);
    QCOMPARE(reader.state.verticalOffset(), reader.state.maxVertical());
    QCOMPARE(reader.state.currentPage(), 3);
}

void DocumentReaderStateTest::pill_data()
{
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<bool>("reducedMotion");
    QTest::newRow("one page has no pill") << 1 << false;
    QTest::newRow("fades out") << 4 << false;
    QTest::newRow("leaves at once with reduced motion") << 4 << true;
}

void DocumentReaderStateTest::pill()
{
    QFETCH(int, pageCount);
    QFETCH(bool, reducedMotion);
    Reader reader(pageCount);
    reader.state.setReducedMotion(reducedMotion);
    reader.layOut();
    if (pageCount == 1) {
        reader.state.scrollTo(100);
        QVERIFY(!reader.state.pillShown());
        QCOMPARE(reader.clock.pendingTimers(), 0);
        return;
    }
    QVERIFY(reader.state.pillShown());
    QVERIFY(reader.state.pillVisible());
    reader.clock.advance(1599ms);
    QVERIFY(reader.state.pillVisible());
    // A new current page shows it for another 1600 ms.
    reader.state.scrollTo(reader.state.startOf(1));
    QCOMPARE(reader.state.currentPage(), 2);
    reader.clock.advance(1599ms);
    QVERIFY(reader.state.pillVisible());
    reader.clock.advance(1ms);
    QVERIFY(!reader.state.pillVisible());
    // pillVisible() turns false when the time is up, but pillShown() stays true during the fade
    // until pillFadeEnded() is called. With reduced motion there is no fade to wait for, so both
    // end together.
    QCOMPARE(reader.state.pillShown(), !reducedMotion);
    reader.state.pillFadeEnded();
    QVERIFY(!reader.state.pillShown());
}

// The class with Q_OBJECT lives in a .cpp file, so the generated .moc has to be included after it,
// or its meta-object would be missing at link time.
QTEST_GUILESS_MAIN(DocumentReaderStateTest)
#include "tst_document_reader_state.moc"
