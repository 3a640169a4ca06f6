#pragma once

#include "services/clock.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFlags>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QSizeF>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// What the page reader knows and decides, without a widget: the geometry of the page strip, the
// scroll offsets and zoom, the page cache with its request queue, the current page and the page
// pill. The reader widget draws it and feeds it input; tests drive it directly.
//
// Page numbers are 1-based; slot indexes (0-based) appear only in the geometry functions.
// Offsets are real numbers: position keeping corrects them by fractions of a pixel.
class DocumentReaderState : public QObject
{
    Q_OBJECT

public:
    // Fetches one page image. A thrown error or empty bytes mark the page as failed.
    using PageLoader = std::function<QCoro::Task<QByteArray>(int page)>;
    // Width and height from an image's header bytes, or none.
    using SizeReader = std::function<std::optional<QSizeF>(const QByteArray &bytes)>;

    enum class Change {
        layout = 0x1, // slot extents, zoom or viewport changed
        offsets = 0x2, // a scroll offset moved
        pages = 0x4, // cached, loading or failed pages changed
        currentPage = 0x8,
        pill = 0x10,
        pointers = 0x20, // two or more pointers are down, or no longer
    };
    Q_DECLARE_FLAGS(Changes, Change)
    Q_FLAG(Changes)

    enum class PageStatus { waiting, cached, failed };

    static constexpr int maxInFlight = 3;
    static constexpr int cacheSize = 24;
    static constexpr double minZoom = 1.0;
    static constexpr double maxZoom = 5.0;
    static constexpr double zoomStep = 1.25;
    static constexpr double doubleTapZoom = 2.5;
    static constexpr double defaultAspect = 1.4142;
    static constexpr double maxPageWidth = 760;
    static constexpr double sideMargin = 16;
    static constexpr double band = 8; // empty band above the first page and below every page
    static constexpr double lastBand = 24; // added below the last page
    static constexpr double fastScroll = 36; // px between two notifications: requests wait
    static constexpr std::chrono::milliseconds settleDelay{120};
    static constexpr std::chrono::milliseconds pillDuration{1600};

    // sizeReader empty: the kit's header reader.
    DocumentReaderState(int pageCount, PageLoader loadPage, int initialPage, Clock &clock,
                        SizeReader sizeReader = {}, QObject *parent = nullptr);
    ~DocumentReaderState() override;

    int pageCount() const { return totalPages; }
    int initialPage() const { return startPage; }

    // The area's size and direction, taken on every layout. The first size with both sides
    // above 0 scrolls to the initial page and issues the first requests; a later change of size
    // looks at the visible pages again.
    void setViewport(double width, double height, bool rtl);
    double viewportWidth() const { return viewWidth; }
    double viewportHeight() const { return viewHeight; }
    bool rtl() const { return rightToLeft; }
    bool laidOut() const { return hasLayout; }
    // Animations complete at once; the pill also leaves without a fade.
    void setReducedMotion(bool reduced) { motionReduced = reduced; }
    bool reducedMotion() const { return motionReduced; }

    // Geometry, in logical pixels.
    double baseWidth() const;
    double aspectOf(int slot) const;
    double unzoomedExtent(int slot) const;
    double extent(int slot) const { return unzoomedExtent(slot) * zoomFactor; }
    double total1() const;
    double startOf(int slot) const;
    int indexAt(double y) const;
    double maxVertical() const;
    double maxHorizontal() const;
    // The page box of a slot in content coordinates of the (zoomed) strip.
    double pageTop(int slot) const;
    double pageWidth() const { return baseWidth() * zoomFactor; }
    double pageHeight(int slot) const { return baseWidth() * aspectOf(slot) * zoomFactor; }
    double stripWidth() const { return viewWidth * zoomFactor; }
    // The strip's x shown at the viewport's left edge (the horizontal offset counts from the
    // right in right-to-left layout).
    double stripLeft() const;

    // Scrolling. Offsets are clamped; a moved vertical offset runs the visible-range check.
    double verticalOffset() const { return offsetY; }
    double horizontalOffset() const { return offsetX; }
    void scrollTo(double y);
    void setHorizontalOffset(double x);
    // Wheel or pan deltas in the content's direction (positive: towards the end).
    void scrollBy(double dx, double dy);

    // Zoom.
    double zoom() const { return zoomFactor; }
    bool zoomed() const { return zoomFactor > 1.01; }
    // Zooms to requested (clamped) keeping the content under focalBefore under focalAfter.
    void transform(QPointF focalBefore, QPointF focalAfter, double requested);
    // The zoom that a double tap goes to.
    double toggledZoom() const { return zoomed() ? minZoom : doubleTapZoom; }

    // Pointers (touch), for the pinch.
    void pointerDown(int id, QPointF position);
    void pointerMove(int id, QPointF position);
    void pointerUp(int id);
    int pointersDown() const { return int(pointers.size()); }
    bool pinching() const { return pointers.size() >= 2; }
    // A trackpad zoom gesture began / reports its total scale since it began.
    void trackpadZoomStart() { trackpadZoom = zoomFactor; }
    void trackpadZoomUpdate(QPointF position, double scale);

    // Pages.
    int currentPage() const { return pageInView; }
    PageStatus status(int page) const;
    bool isCached(int page) const { return pages.contains(page); }
    bool isLoading(int page) const { return loading.contains(page); }
    bool isFailed(int page) const { return failed.contains(page); }
    QByteArray bytes(int page) const { return pages.value(page); }
    // The cached pages, oldest first.
    const QList<int> &cacheOrder() const { return cacheSequence; }
    const QSet<int> &wanted() const { return wantedPages; }
    QList<int> queue() const { return {requestQueue.begin(), requestQueue.end()}; }
    int inFlight() const { return requestsInFlight; }
    std::optional<double> firstAspect() const { return firstPageAspect; }
    // Loads the page again, before any other queued page.
    void retry(int page);

    // The page pill.
    bool pillVisible() const { return pillIsVisible; }
    bool pillShown() const { return pillIsShown; }
    // A fade-out has ended: the pill leaves when it is still invisible.
    void pillFadeEnded();

    // Runs the visible-range check (after scrolling, zoom and layout changes).
    void afterScroll();
    // Stores a page's bytes as a finished load does (the benchmark and tests).
    void store(int page, QByteArray bytes);

signals:
    void changed(DocumentReaderState::Changes changes);

private:
    void request(int firstSlot, int lastSlot);
    void pump();
    QCoro::Task<void> fetch(int page);
    void finishFetch(int page, std::optional<QByteArray> result);
    void evict();
    void keepPosition(const std::function<void()> &change);
    void showPill();
    void hidePill();
    void setOffsets(double x, double y);
    double clampY(double y) const;
    double clampX(double x) const;
    void pinch();

    int totalPages;
    PageLoader pageLoader;
    int startPage;
    Clock &stateClock;
    SizeReader imageSizeReader;

    double zoomFactor = 1.0;
    double offsetX = 0;
    double offsetY = 0;
    double viewWidth = 0;
    double viewHeight = 0;
    bool rightToLeft = false;
    bool hasLayout = false;
    bool motionReduced = false;

    QHash<int, QByteArray> pages;
    QList<int> cacheSequence;
    QHash<int, double> aspects;
    std::optional<double> firstPageAspect;
    QSet<int> loading;
    QSet<int> failed;
    std::deque<int> requestQueue;
    QSet<int> wantedPages;
    int requestsInFlight = 0;
    int pageInView = 1;

    bool pillIsVisible = false;
    bool pillIsShown = false;
    Clock::TimerId pillTimer = 0;
    Clock::TimerId scrollTimer = 0;
    double lastOffset = 0;

    QList<std::pair<int, QPointF>> pointers; // in the order they went down
    double pinchDistance = 0;
    double pinchZoom = 1;
    QPointF pinchFocal;
    double trackpadZoom = 1;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DocumentReaderState::Changes)
