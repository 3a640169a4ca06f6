/*
 * Drives a real reader widget in a shown window, with page loads that wait for the test's answer
 * and a clock that moves when the test advances it. It covers loading, failure and retry, the page
 * pill, zooming by keys, wheel, double click and pinch, and which pages keep a decoded image. A
 * test builds a Fixture, answers or fails loads, sends input and reads the reader's state. Two
 * kinds of time are involved: tap, pill and settling delays follow the manual clock, whereas
 * decoding and zoom animation need the real event loop to run.
 */
#include "ui/document/reader/document_reader.h"

#include "fake_page_loader.h"
#include "l10n/app_localizations.h"
#include "support/double_click.h"
#include "ui/kit/localization_scope.h"

#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimeZone>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// A real page image of the given size (the reader reads its header and decodes it).
QByteArray pageImage(QSize size, QColor colour = QColor(200, 210, 230))
{
    // Any size will do as long as its proportions suit the test: 40 by 56 gives pages 1.4 times as
    // high as wide. The buffer must be opened for writing before the image is saved into it.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Page boxes sit on whole pixels: positions agree within one pixel of the zoomed page.
bool near(QPointF a, QPointF b)
{
    return std::abs(a.x() - b.x()) <= 1.0 && std::abs(a.y() - b.y()) <= 1.0;
}

// One reader in its own window, ready for input once constructed. The reader is a child of the
// window, which deletes it.
struct Fixture
{
    Fixture(int pageCount, const QString &language, int initialPage = 1)
    {
        // The language is set on the window before the reader is created as its child. texts()
        // looks it up from the same window, so expected texts follow the test's language.
        LocalizationScope::install(&window, language);
        reader = new DocumentReader(pageCount, loader.loader(), initialPage, QStringLiteral("The letter"),
                                    &clock, &window);
        QObject::connect(reader, &DocumentReader::tapped, [this] { ++taps; });
        // Zoom steps then take effect at once and the pill goes without a fade, so tests can
        // compare straight after the input. keyboardZoomAnimates() switches this off again.
        reader->setReducedMotion(true);
        // The centre of this size is (208, 300), the point around which wheelPansWhenZoomed()
        // zooms.
        window.resize(416, 600);
        reader->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    const AppLocalizations &texts() const { return AppLocalizations::of(&window); }
    QWidget *page(int number) const
    {
        // Gives null for a page whose widget is not built, which in a long document is the case
        // for most pages.
        return reader->findChild<QWidget *>(QStringLiteral("document-page-%1").arg(number));
    }
    template<typename W>
    W *find(const QString &id) const
    {
        return reader->findChild<W *>(id);
    }
    bool decoded(int page)
    {
        // Looks first, because the page may have been decoded before the call. Otherwise the event
        // loop runs for up to three seconds, and false means that time ran out.
        if (reader->decodedPages().contains(page))
            return true;
        QSignalSpy spy(reader, &DocumentReader::pageDecoded);
        return QTest::qWaitFor([&] { return reader->decodedPages().contains(page); }, 3000);
    }
    // The point of the unzoomed page under a point of the viewport, in the page's own pixels.
    QPointF pageLocal(int number, QPoint viewportPoint) const
    {
        // mapFrom() gives a point in the zoomed box, and dividing by the zoom undoes the scaling:
        // 30 px into the box at zoom 2 is 15 px on the page. The page must be built, since the box
        // is used unchecked.
        const QWidget *box = page(number);
        return QPointF(box->mapFrom(reader->viewport(), viewportPoint)) / reader->state().zoom();
    }

    // Members are destroyed in reverse order, so the window and its reader go before the loader
    // and the clock. The loader then fails what is still open when no reader is left to show it.
    // Keep the window declared after both.
    ManualClock clock{QDateTime(QDate(2026, 12, 10), QTime(9, 0), QTimeZone::utc())};
    FakePageLoader loader;
    QWidget window;
    DocumentReader *reader = nullptr;
    int taps = 0;
};

} // namespace

class DocumentReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void pagesLoadingLoadedAndFailed_data();
    void pagesLoadingLoadedAndFailed();
    void onePageHasNoPillAndItsOwnLabel();
    void pillShowsTheCurrentPage_data();
    void pillShowsTheCurrentPage();
    void keyboardZoom();
    void keyboardZoomAnimates();
    void doubleClickTogglesAndSingleClickTaps();
    void ctrlWheelZooms();
    void wheelPansWhenZoomed_data();
    void wheelPansWhenZoomed();
    void zoomKeepsThePageUnderThePointer_data();
    void zoomKeepsThePageUnderThePointer();
    void decodedImagesOnlyForWantedPages();
};

// Arabic and Persian run from right to left, so the layout checks cover both directions.
void DocumentReaderTest::pagesLoadingLoadedAndFailed_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("German") << "de";
    QTest::newRow("Arabic") << "ar";
    QTest::newRow("Persian") << "fa";
}

void DocumentReaderTest::pagesLoadingLoadedAndFailed()
{
    QFETCH(QString, language);
    Fixture f(3, language);
    // The loads are requested in page order, without waiting for an earlier one to be answered.
    QCOMPARE(f.loader.requested, (QList<int>{1, 2, 3}));
    QVERIFY(f.page(1));
    QCOMPARE(f.page(1)->accessibleName(), f.texts().originalPageLabel(1, 3));
    // Loading: an indicator labelled "Loading…".
    const QList<QWidget *> parts = f.page(1)->findChildren<QWidget *>();
    // Searches by accessible name and visibility, so the test does not depend on what kind of
    // widget the indicator is.
    QVERIFY(std::any_of(parts.begin(), parts.end(), [&](QWidget *part) {
        return part->isVisible() && part->accessibleName() == f.texts().loading();
    }));

    f.loader.answer(1, pageImage(QSize(40, 56)));
    QVERIFY(f.decoded(1));
    QVERIFY(!f.find<QLabel>("document-page-error-1")->isVisible());
    // Measured after decoding, when the image's proportions are known. The page leaves 8 px free
    // on either side, and its height follows from its width: 400 px wide would be 560 px high.
    const QRect box = f.page(1)->geometry();
    const int width = f.reader->viewport()->width() - 16;
    QCOMPARE(box.width(), width);
    QCOMPARE(box.height(), qRound(width * 56.0 / 40)); // the image's aspect, on whole pixels
    QCOMPARE(box.top(), 8);
    // Centred in the whole reader, scroll bar and all, in either direction: where the screen's
    // bars, floating button and loading page are centred too.
    const QRect inReader(f.page(1)->mapTo(f.reader, QPoint(0, 0)), box.size());
    QVERIFY2(std::abs(inReader.center().x() - f.reader->rect().center().x()) <= 1,
             qPrintable(QStringLiteral("page %1..%2 in %3")
                            .arg(inReader.left())
                            .arg(inReader.right())
                            .arg(f.reader->width())));

    // Page 3 stays unanswered on purpose; the loader ends that load when the fixture goes.
    f.loader.fail(2);
    QLabel *error = f.find<QLabel>("document-page-error-2");
    QVERIFY(error->isVisible());
    QCOMPARE(error->text(), f.texts().originalUnavailable());
    // The whole message shows, however many lines it wraps to.
    QVERIFY2(error->height() >= error->heightForWidth(error->width()),
             qPrintable(QStringLiteral("%1 px for %2")
                            .arg(error->height())
                            .arg(error->heightForWidth(error->width()))));
    QPushButton *retry = f.find<QPushButton>("document-page-retry-2");
    QVERIFY(retry->isVisible());
    QCOMPARE(retry->text(), f.texts().retry());

    QTest::mouseClick(retry, Qt::LeftButton);
    // Retry asks for the failed page alone, and the message must vanish on the click, before the
    // new answer arrives.
    QCOMPARE(f.loader.requested, (QList<int>{1, 2, 3, 2}));
    QVERIFY(!error->isVisible());
    f.loader.answer(2, pageImage(QSize(40, 56)));
    QVERIFY(f.decoded(2));
    QVERIFY(!error->isVisible());
}

void DocumentReaderTest::onePageHasNoPillAndItsOwnLabel()
{
    Fixture f(1, QStringLiteral("de"));
    // A single page is named by the document's title, which the fixture passes in, and not by a
    // page number.
    QCOMPARE(f.page(1)->accessibleName(), QStringLiteral("The letter"));
    QVERIFY(!f.reader->pill()->isVisible());
    f.loader.answer(1, pageImage(QSize(40, 56)));
    // Longer than the pill stays up in pillShowsTheCurrentPage(), so a pill that appeared late
    // would be noticed as well.
    f.clock.advance(2s);
    QVERIFY(!f.reader->pill()->isVisible());
}

void DocumentReaderTest::pillShowsTheCurrentPage_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("German") << "de";
    QTest::newRow("Arabic") << "ar";
}

void DocumentReaderTest::pillShowsTheCurrentPage()
{
    QFETCH(QString, language);
    Fixture f(3, language);
    QLabel *pill = f.reader->pill();
    QVERIFY(pill->isVisible());
    QCOMPARE(pill->text(), f.texts().readerPageIndicator(1, 3));
    // The pill's time runs on the manual clock, so no real waiting is needed.
    f.clock.advance(1600ms);
    QVERIFY(!pill->isVisible()); // reduced motion: gone without a fade
    // Scrolling brings the hidden pill back, already showing the third page.
    f.reader->state().scrollTo(f.reader->state().startOf(2));
    QVERIFY(pill->isVisible());
    QCOMPARE(pill->text(), f.texts().readerPageIndicator(3, 3));
    // Centred, 16 px above the bottom.
    QCOMPARE(pill->geometry().bottom(), f.reader->viewport()->geometry().bottom() - 16);
    QVERIFY(std::abs(pill->geometry().center().x() - f.reader->viewport()->geometry().center().x()) <= 1);
}

void DocumentReaderTest::keyboardZoom()
{
    Fixture f(3, QStringLiteral("de"));
    // The click gives the reader the keyboard focus. The tap it might become never fires, because
    // the clock is not advanced.
    QTest::mouseClick(f.reader->viewport(), Qt::LeftButton, {}, QPoint(200, 200));
    QVERIFY(f.reader->hasFocus());
    // The equals key zooms in as well, since on many keyboards plus shares that key and needs
    // Shift. A step multiplies by 1.25, so two give 1.5625.
    QTest::keyClick(f.reader, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(f.reader->state().zoom(), 1.25);
    QTest::keyClick(f.reader, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    QCOMPARE(f.reader->state().zoom(), 1.5625);
    QTest::keyClick(f.reader, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(f.reader->state().zoom(), 1.25);
    QTest::keyClick(f.reader, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(f.reader->state().zoom(), 1.0);
    // Zooming out from 1.0 changes nothing; that is the lower limit.
    QTest::keyClick(f.reader, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(f.reader->state().zoom(), 1.0);
    // Seven steps reach about 4.77 and the eighth would give 5.96, so the last press runs into the
    // upper limit of 5.
    for (int press = 0; press < 8; ++press)
        QTest::keyClick(f.reader, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(f.reader->state().zoom(), 5.0);
    QVERIFY(f.reader->horizontalScrollBar()->maximum() > 0);
}

void DocumentReaderTest::keyboardZoomAnimates()
{
    Fixture f(3, QStringLiteral("de"));
    // Must come after the fixture, which has switched motion off.
    f.reader->setReducedMotion(false);
    QTest::mouseClick(f.reader->viewport(), Qt::LeftButton, {}, QPoint(200, 200));
    QTest::keyClick(f.reader, Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(f.reader->zoomAnimating());
    // Right after the key the zoom is still on its way from 1.0 to 1.25. The end is awaited in
    // real time, as the manual clock stands still here.
    QVERIFY(f.reader->state().zoom() < 1.25);
    QTRY_VERIFY_WITH_TIMEOUT(!f.reader->zoomAnimating(), 2000);
    QCOMPARE(f.reader->state().zoom(), 1.25);
    // Pressed once the first animation has ended, so this step starts from exactly 1.25.
    QTest::keyClick(f.reader, Qt::Key_Plus, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!f.reader->zoomAnimating(), 2000);
    QCOMPARE(f.reader->state().zoom(), 1.5625);
}

void DocumentReaderTest::doubleClickTogglesAndSingleClickTaps()
{
    Fixture f(3, QStringLiteral("de"));
    QWidget *surface = f.reader->viewport();
    QCOMPARE(surface->objectName(), QStringLiteral("document-pages-surface"));
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(100, 100));
    QCOMPARE(f.taps, 0); // it might still become a double click
    // Once the system's double-click time has passed, no second click can follow and the tap is
    // reported.
    f.clock.advance(std::chrono::milliseconds(QApplication::doubleClickInterval()));
    QCOMPARE(f.taps, 1);

    // Taken before the zoom: the spot of the page under the pointer has to be the same at 2.5.
    const QPointF before = f.pageLocal(1, QPoint(100, 100));
    doubleClick(surface, QPoint(100, 100));
    QCOMPARE(f.reader->state().zoom(), 2.5);
    QVERIFY(near(f.pageLocal(1, QPoint(100, 100)), before));
    doubleClick(surface, QPoint(100, 100));
    QCOMPARE(f.reader->state().zoom(), 1.0);
    // Gives any tap still waiting the time to fire, so an unchanged count proves that none was
    // left over.
    f.clock.advance(1s);
    QCOMPARE(f.taps, 1); // clicks of a double click are no taps

    // The second click of a double click whose first click opened the document elsewhere (a
    // row of the list): neither a zoom nor a tap that would hide the bars.
    secondClick(surface, QPoint(120, 120));
    f.clock.advance(1s);
    QCOMPARE(f.reader->state().zoom(), 1.0);
    QCOMPARE(f.taps, 1);
}

void DocumentReaderTest::ctrlWheelZooms()
{
    Fixture f(3, QStringLiteral("de"));
    QWidget *surface = f.reader->viewport();
    // Sends the event straight to the viewport. An angle of 120 is one notch of an ordinary wheel.
    auto wheel = [&](int angle, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(150, 150), surface->mapToGlobal(QPointF(150, 150)), QPoint(),
                          QPoint(0, angle), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(surface, &event);
    };
    wheel(120, Qt::ControlModifier);
    QCOMPARE(f.reader->state().zoom(), 1.25);
    // Two notches in one event count as two steps: 1.25 times 1.5625 is 1.953125. The three
    // notches back then lead to 1.0 again.
    wheel(240, Qt::ControlModifier);
    QCOMPARE(f.reader->state().zoom(), 1.953125);
    wheel(-360, Qt::ControlModifier);
    QCOMPARE(f.reader->state().zoom(), 1.0);
    // Without Ctrl the wheel scrolls.
    wheel(-120, Qt::NoModifier);
    QCOMPARE(f.reader->state().zoom(), 1.0);
    QVERIFY(f.reader->state().verticalOffset() > 0);
    // The state keeps a fractional offset while the scroll bar holds whole numbers, so they agree
    // after rounding.
    QCOMPARE(f.reader->verticalScrollBar()->value(), int(std::lround(f.reader->state().verticalOffset())));
}

void DocumentReaderTest::wheelPansWhenZoomed_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("left to right") << "de";
    QTest::newRow("right to left") << "ar";
}

void DocumentReaderTest::wheelPansWhenZoomed()
{
    QFETCH(QString, language);
    Fixture f(3, language);
    // At zoom 1 the page fits the width and there is nothing to pan; doubling it around the centre
    // leaves room on both sides.
    f.reader->state().transform(QPointF(208, 300), QPointF(208, 300), 2.0);
    const double x = f.reader->state().horizontalOffset();
    const QPointF before = f.pageLocal(1, QPoint(200, 100));
    // A sideways wheel movement towards the right shows what lies to the right.
    QWheelEvent event(QPointF(200, 100), f.reader->viewport()->mapToGlobal(QPointF(200, 100)), QPoint(-30, 0),
                      QPoint(-120, 0), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f.reader->viewport(), &event);
    // Checks just that the offset moved. Which way the content went is judged on the page itself,
    // so the test need not know how offsets count from right to left.
    QVERIFY(f.reader->state().horizontalOffset() != x);
    const QPointF after = f.pageLocal(1, QPoint(200, 100));
    QVERIFY(std::abs(after.x() - before.x() - 15.0) <= 1.0); // 30 px at zoom 2, the same way in both
}

void DocumentReaderTest::zoomKeepsThePageUnderThePointer_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("left to right") << "de";
    QTest::newRow("right to left") << "ar";
}

void DocumentReaderTest::zoomKeepsThePageUnderThePointer()
{
    QFETCH(QString, language);
    Fixture f(3, language);
    QCOMPARE(f.reader->isRightToLeft(), language == u"ar");
    const QPoint pointer(120, 250);
    // Using the same point as start and end of the transform makes it a pure zoom, so the page
    // must not slide under the pointer.
    const QPointF before = f.pageLocal(1, pointer);
    f.reader->state().transform(pointer, pointer, 3.0);
    QVERIFY(near(f.pageLocal(1, pointer), before));
    // A pinch that moves keeps the content under the moving fingers.
    f.reader->state().pointerDown(1, QPointF(100, 300));
    f.reader->state().pointerDown(2, QPointF(200, 300));
    // Taken with both fingers down and before either moves: they are at 100 and 200, so the
    // midpoint is 150.
    const QPointF underMidpoint = f.pageLocal(1, QPoint(150, 300));
    // The midpoint goes from 150 to 175 and the spread from 100 to 150, a factor of 1.5. From zoom
    // 3 that asks for 4.5, still below the limit of 5, so the limit does not disturb the
    // comparison.
    f.reader->state().pointerMove(2, QPointF(250, 300));
    QVERIFY(near(f.pageLocal(1, QPoint(175, 300)), underMidpoint));
}

void DocumentReaderTest::decodedImagesOnlyForWantedPages()
{
    Fixture f(30, QStringLiteral("de"));
    // Reads on through the document, answering whatever is open, until nothing more is asked for
    // or twelve rounds are over. openPages() returns a copy, so answering may change the loader's
    // map during the loop.
    for (int round = 0; round < 12 && !f.loader.openPages().isEmpty(); ++round) {
        for (const int page : f.loader.openPages())
            f.loader.answer(page, pageImage(QSize(40, 56)));
        const double y = f.reader->state().verticalOffset() + 500;
        f.reader->state().scrollTo(y);
        // The settling delay passes on the manual clock; the short real wait after it lets the
        // event loop deliver decoded images.
        f.clock.advance(DocumentReaderState::settleDelay);
        QTest::qWait(20);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!f.reader->decodedPages().isEmpty(), 3000);
    // Pages scrolled past were decoded on the way, so this fails if their images are not given up
    // once they are no longer wanted.
    const QSet<int> wanted = f.reader->state().wanted();
    for (const int page : f.reader->decodedPages())
        QVERIFY2(wanted.contains(page), qPrintable(QString::number(page)));
    QVERIFY(f.reader->decodedPages().size() <= 4);
    // Of the 30 pages fewer than eight may have a widget, so memory does not grow with the length
    // of the document.
    QVERIFY(f.reader->builtPages().size() < 8);
}

// Creates a full application, which the widgets in these tests need.
QTEST_MAIN(DocumentReaderTest)
#include "tst_document_reader.moc"
