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

    int pageCount() const { return m_pageCount; }
    int initialPage() const { return m_initialPage; }

    // The area's size and direction, taken on every layout. The first size with both sides
    // above 0 scrolls to the initial page and issues the first requests; a later change of size
    // looks at the visible pages again.
    void setViewport(double width, double height, bool rtl);
    double viewportWidth() const { return m_viewportWidth; }
    double viewportHeight() const { return m_viewportHeight; }
    bool rtl() const { return m_rtl; }
    bool laidOut() const { return m_laidOut; }
    // Animations complete at once; the pill also leaves without a fade.
    void setReducedMotion(bool reduced) { m_reducedMotion = reduced; }
    bool reducedMotion() const { return m_reducedMotion; }

    // Geometry, in logical pixels.
    double baseWidth() const;
    double aspectOf(int slot) const;
    double unzoomedExtent(int slot) const;
    double extent(int slot) const { return unzoomedExtent(slot) * m_zoom; }
    double total1() const;
    double startOf(int slot) const;
    int indexAt(double y) const;
    double maxVertical() const;
    double maxHorizontal() const;
    // The page box of a slot in content coordinates of the (zoomed) strip.
    double pageTop(int slot) const;
    double pageWidth() const { return baseWidth() * m_zoom; }
    double pageHeight(int slot) const { return baseWidth() * aspectOf(slot) * m_zoom; }
    double stripWidth() const { return m_viewportWidth * m_zoom; }
    // The strip's x shown at the viewport's left edge (the horizontal offset counts from the
    // right in right-to-left layout).
    double stripLeft() const;

    // Scrolling. Offsets are clamped; a moved vertical offset runs the visible-range check.
    double verticalOffset() const { return m_y; }
    double horizontalOffset() const { return m_x; }
    void scrollTo(double y);
    void setHorizontalOffset(double x);
    // Wheel or pan deltas in the content's direction (positive: towards the end).
    void scrollBy(double dx, double dy);

    // Zoom.
    double zoom() const { return m_zoom; }
    bool zoomed() const { return m_zoom > 1.01; }
    // Zooms to requested (clamped) keeping the content under focalBefore under focalAfter.
    void transform(QPointF focalBefore, QPointF focalAfter, double requested);
    // The zoom that a double tap goes to.
    double toggledZoom() const { return zoomed() ? minZoom : doubleTapZoom; }

    // Pointers (touch), for the pinch.
    void pointerDown(int id, QPointF position);
    void pointerMove(int id, QPointF position);
    void pointerUp(int id);
    int pointersDown() const { return int(m_pointers.size()); }
    bool pinching() const { return m_pointers.size() >= 2; }
    // A trackpad zoom gesture began / reports its total scale since it began.
    void trackpadZoomStart() { m_trackpadZoom = m_zoom; }
    void trackpadZoomUpdate(QPointF position, double scale);

    // Pages.
    int currentPage() const { return m_currentPage; }
    PageStatus status(int page) const;
    bool isCached(int page) const { return m_pages.contains(page); }
    bool isLoading(int page) const { return m_loading.contains(page); }
    bool isFailed(int page) const { return m_failed.contains(page); }
    QByteArray bytes(int page) const { return m_pages.value(page); }
    // The cached pages, oldest first.
    const QList<int> &cacheOrder() const { return m_cacheOrder; }
    const QSet<int> &wanted() const { return m_wanted; }
    QList<int> queue() const { return {m_queue.begin(), m_queue.end()}; }
    int inFlight() const { return m_inFlight; }
    std::optional<double> firstAspect() const { return m_firstAspect; }
    // Loads the page again, before any other queued page.
    void retry(int page);

    // The page pill.
    bool pillVisible() const { return m_pillVisible; }
    bool pillShown() const { return m_pillShown; }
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

    int m_pageCount;
    PageLoader m_loadPage;
    int m_initialPage;
    Clock &m_clock;
    SizeReader m_sizeReader;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    double m_zoom = 1.0;
    double m_x = 0;
    double m_y = 0;
    double m_viewportWidth = 0;
    double m_viewportHeight = 0;
    bool m_rtl = false;
    bool m_laidOut = false;
    bool m_reducedMotion = false;

    QHash<int, QByteArray> m_pages;
    QList<int> m_cacheOrder;
    QHash<int, double> m_aspects;
    std::optional<double> m_firstAspect;
    QSet<int> m_loading;
    QSet<int> m_failed;
    std::deque<int> m_queue;
    QSet<int> m_wanted;
    int m_inFlight = 0;
    int m_currentPage = 1;

    bool m_pillVisible = false;
    bool m_pillShown = false;
    Clock::TimerId m_pillTimer = 0;
    Clock::TimerId m_scrollTimer = 0;
    double m_lastOffset = 0;

    QList<std::pair<int, QPointF>> m_pointers; // in the order they went down
    double m_pinchDistance = 0;
    double m_pinchZoom = 1;
    QPointF m_pinchFocal;
    double m_trackpadZoom = 1;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DocumentReaderState::Changes)
