/*
 * Keeps the model of a vertical page strip: slot geometry, offsets, zoom, image cache and pill
 * flags, and reports each kind of change through changed(). Scroll, resize and zoom calls clamp
 * the offsets first and then run afterScroll(), which finds the visible slots, picks the current
 * page and either waits for a fast scroll to settle or calls request(). From there pump() starts
 * loads up to maxInFlight, and each finished load goes through finishFetch(), which pumps again.
 * Stored images can change slot heights, so store() works inside keepPosition(). Scrolling
 * requests nothing until setViewport() has given a height above 0.
 */
#include "ui/document/reader/document_reader_state.h"

#include "ui/document/reader/image_size.h"
#include "platform/async/for_owner.h"
#include "ui/kit/launch.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

DocumentReaderState::DocumentReaderState(int pageCount, PageLoader loadPage, int initialPage, Clock &clock,
                                         SizeReader sizeReader, QObject *parent)
    : QObject(parent), totalPages(std::max(1, pageCount)), pageLoader(std::move(loadPage)),
      startPage(initialPage), stateClock(clock),
      imageSizeReader(sizeReader ? std::move(sizeReader)
                                 : SizeReader([](const QByteArray &bytes) { return imageSizeOf(bytes); }))
{
    // Nothing can be connected to changed() yet, so a listener has to read the pill's first state
    // itself.
    showPill();
}

DocumentReaderState::~DocumentReaderState()
{
    // Both timer callbacks capture this, so neither may remain pending after destruction.
    stateClock.cancelTimer(pillTimer);
    stateClock.cancelTimer(scrollTimer);
}

// ---- geometry

double DocumentReaderState::baseWidth() const
{
    // A view 400 wide gives 384, one 1000 wide gives 760. The floor of 1 keeps the width positive
    // before the first layout.
    return std::max(std::min(viewWidth - sideMargin, maxPageWidth), 1.0);
}

double DocumentReaderState::aspectOf(int slot) const
{
    // aspects is keyed by page number, hence slot + 1. An unmeasured page borrows the first aspect
    // that was stored, which need not be that of page 1, and before that the default.
    const auto known = aspects.constFind(slot + 1);
    if (known != aspects.constEnd())
        return *known;
    return firstPageAspect.value_or(defaultAspect);
}

double DocumentReaderState::unzoomedExtent(int slot) const
{
    // With a base width of 384 and the default aspect, a middle slot is about 551 high, the first
    // 559 and the last 575. A single page is both first and last and gets both additions.
    double extent = baseWidth() * aspectOf(slot) + band;
    if (slot == 0)
        extent += band;
    if (slot == totalPages - 1)
        extent += lastBand;
    return extent;
}

double DocumentReaderState::total1() const
{
    double total = 0;
    for (int slot = 0; slot < totalPages; ++slot)
        total += unzoomedExtent(slot);
    return total;
}

double DocumentReaderState::startOf(int slot) const
{
    double start = 0;
    for (int i = 0; i < slot && i < totalPages; ++i)
        start += extent(i);
    return start;
}

// A slot covers its start up to but not including its end, so a y exactly on a boundary belongs to
// the next slot. A y past the strip gives the last slot.
int DocumentReaderState::indexAt(double y) const
{
    double end = 0;
    for (int slot = 0; slot < totalPages; ++slot) {
        end += extent(slot);
        if (end > y)
            return slot;
    }
    return std::max(0, totalPages - 1);
}

double DocumentReaderState::maxVertical() const
{
    return std::max(0.0, total1() * zoomFactor - viewHeight);
}

double DocumentReaderState::maxHorizontal() const
{
    return std::max(0.0, viewWidth * (zoomFactor - 1));
}

// Only slot 0 has a band above its page. Every other gap belongs to the end of the slot before it.
double DocumentReaderState::pageTop(int slot) const
{
    return startOf(slot) + (slot == 0 ? band * zoomFactor : 0);
}

// In right-to-left layout at zoom 2 in a view 400 wide, offset 0 gives 400, the strip's right
// half.
double DocumentReaderState::stripLeft() const
{
    return rightToLeft ? maxHorizontal() - offsetX : offsetX;
}

// ---- layout and scrolling

void DocumentReaderState::setViewport(double width, double height, bool rtl)
{
    const bool sizeChanged = width != viewWidth || height != viewHeight;
    const bool directionChanged = rtl != rightToLeft;
    if (!sizeChanged && !directionChanged)
        return;
    viewWidth = width;
    viewHeight = height;
    rightToLeft = rtl;
    // The old offsets may lie outside the new limits, so they are clamped before listeners hear of
    // the change.
    offsetX = clampX(offsetX);
    offsetY = clampY(offsetY);
    const bool first = !hasLayout && width > 0 && height > 0;
    if (first)
        hasLayout = true;
    emit changed(Change::layout | Change::offsets);
    if (width <= 0 || height <= 0)
        return;
    if (first) {
        const int page = std::clamp(startPage, 1, totalPages);
        if (page > 1) {
            // Stepping back by one band leaves the gap above the page in view.
            offsetY = std::clamp(startOf(page - 1) - band, 0.0, maxVertical());
            // Opening at a page is no scrolling: its pages are requested at once.
            lastOffset = offsetY;
            emit changed(Change::offsets);
        }
        afterScroll();
    } else if (sizeChanged) {
        afterScroll();
    }
}

double DocumentReaderState::clampY(double y) const
{
    return std::clamp(y, 0.0, maxVertical());
}

double DocumentReaderState::clampX(double x) const
{
    return std::clamp(x, 0.0, maxHorizontal());
}

void DocumentReaderState::setOffsets(double x, double y)
{
    // Clamping before the comparison means that pushing against an end of the strip emits nothing.
    x = clampX(x);
    y = clampY(y);
    if (x == offsetX && y == offsetY)
        return;
    const bool vertical = y != offsetY;
    offsetX = x;
    offsetY = y;
    emit changed(Change::offsets);
    // Horizontal movement can't change which slots are visible.
    if (vertical)
        afterScroll();
}

void DocumentReaderState::scrollTo(double y)
{
    setOffsets(offsetX, y);
}

void DocumentReaderState::setHorizontalOffset(double x)
{
    setOffsets(x, offsetY);
}

void DocumentReaderState::scrollBy(double dx, double dy)
{
    setOffsets(offsetX + dx, offsetY + dy);
}

void DocumentReaderState::afterScroll()
{
    if (viewHeight <= 0)
        return;
    const double y = offsetY;
    const double h = viewHeight;
    int first = -1;
    int last = -1;
    int current = -1;
    double best = 0;
    double start = 0;
    for (int slot = 0; slot < totalPages; ++slot) {
        const double end = start + extent(slot);
        // Height of the overlap between the viewport and this slot, 0 or less when they don't
        // meet. The largest overlap makes the current page, and on a tie the earlier slot stays.
        const double visible = std::min(y + h, end) - std::max(y, start);
        if (visible > 0) {
            if (first < 0)
                first = slot;
            last = slot;
            if (visible > best) {
                best = visible;
                current = slot;
            }
        }
        if (start > y + h)
            break;
        start = end;
    }
    if (first < 0)
        return;
    if (current + 1 != pageInView) {
        pageInView = current + 1;
        emit changed(Change::currentPage);
        if (totalPages > 1)
            showPill();
    }
    // A jump from 100 to 150 moves 50, above fastScroll, so requests wait. lastOffset is updated
    // before the timer starts, so when it fires with the offset unchanged the movement is 0 and
    // the requests go out. Each check in between cancels the timer and restarts the wait.
    const double movement = std::abs(y - lastOffset);
    lastOffset = y;
    stateClock.cancelTimer(scrollTimer);
    scrollTimer = 0;
    if (movement > fastScroll) {
        scrollTimer = stateClock.startTimer(settleDelay, this, [this] {
            scrollTimer = 0;
            afterScroll();
        });
        return;
    }
    request(first, last);
}

// ---- requests and cache

DocumentReaderState::PageStatus DocumentReaderState::status(int page) const
{
    if (pages.contains(page))
        return PageStatus::cached;
    if (failed.contains(page))
        return PageStatus::failed;
    return PageStatus::waiting;
}

void DocumentReaderState::request(int firstSlot, int lastSlot)
{
    // Visible pages come first, then the neighbour before, then the one after: slots 3 to 4 give
    // pages 4, 5, 3, 6.
    QList<int> order;
    for (int slot = firstSlot; slot <= lastSlot; ++slot)
        order << slot + 1;
    if (firstSlot > 0)
        order << firstSlot;
    if (lastSlot + 1 < totalPages)
        order << lastSlot + 2;

    QSet<int> wanted;
    for (int slot = std::max(firstSlot - 1, 0); slot <= std::min(totalPages - 1, lastSlot + 1); ++slot)
        wanted.insert(slot + 1);
    if (wanted != wantedPages) {
        wantedPages = std::move(wanted);
        emit changed(Change::pages);
    }

    for (const int page : order) {
        // Failed pages are not requested again by scrolling; only retry() clears that mark without
        // new bytes.
        if (pages.contains(page) || loading.contains(page) || failed.contains(page))
            continue;
        if (std::find(requestQueue.begin(), requestQueue.end(), page) == requestQueue.end())
            requestQueue.push_back(page);
    }
    pump();
}

void DocumentReaderState::pump()
{
    while (requestsInFlight < maxInFlight && !requestQueue.empty()) {
        const int page = requestQueue.front();
        requestQueue.pop_front();
        // A page that scrolled out of reach while queued is dropped here. request() queues it
        // again when it comes back.
        if (!wantedPages.contains(page))
            continue;
        if (pages.contains(page) || loading.contains(page))
            continue;
        // Counted and marked before the launch, because a load that ends without suspending
        // reaches finishFetch() at once, which undoes both.
        ++requestsInFlight;
        loading.insert(page);
        emit changed(Change::pages);
        kit::launch(nullptr, fetch(page));
    }
}

QCoro::Task<void> DocumentReaderState::fetch(int page)
{
    std::optional<QByteArray> result;
    try {
        QCoro::Task<QByteArray> loading = pageLoader(page);
        // The reader may be gone when the load ends.
        QCoro::Task<QByteArray> owned = forOwner(this, std::move(loading));
        QByteArray bytes = co_await std::move(owned);
        if (!bytes.isEmpty())
            result = std::move(bytes);
    } catch (const OwnerGone &) {
        // The owner no longer exists, so finishFetch() must not run on it.
        throw;
    } catch (...) {
        // Any failure of a load counts as no image: the page offers a retry.
    }
    finishFetch(page, std::move(result));
}

void DocumentReaderState::finishFetch(int page, std::optional<QByteArray> result)
{
    --requestsInFlight;
    loading.remove(page);
    if (!result) {
        failed.insert(page);
        emit changed(Change::pages);
    } else {
        store(page, std::move(*result));
    }
    // Success and failure both free a place, so the next queued page can start.
    pump();
}

void DocumentReaderState::store(int page, QByteArray bytes)
{
    const std::optional<QSizeF> size = imageSizeReader(bytes);
    std::optional<double> aspect;
    // A side of 0 or less tells nothing about the page's shape.
    if (size && size->width() > 0 && size->height() > 0)
        aspect = double(size->height()) / size->width();
    // A new aspect changes this slot's height, and the first one stored also changes every slot
    // still unmeasured, so the reading position has to be restored around it.
    keepPosition([&] {
        failed.remove(page);
        cacheSequence.removeOne(page);
        pages.insert(page, std::move(bytes));
        cacheSequence.append(page);
        if (aspect) {
            aspects.insert(page, *aspect);
            if (!firstPageAspect)
                firstPageAspect = aspect;
        }
        // Eviction removes only the bytes. The aspect stays, so the layout doesn't shift when a
        // page leaves the cache.
        while (cacheSequence.size() > cacheSize)
            evict();
    });
    emit changed(Change::pages);
}

void DocumentReaderState::evict()
{
    // Picks the page farthest from the current one, and the oldest on a tie: at page 10 with 3, 17
    // and 12 cached, 3 goes.
    int candidate = cacheSequence.first();
    for (int i = 1; i < cacheSequence.size(); ++i) {
        const int page = cacheSequence.at(i);
        if (std::abs(candidate - pageInView) < std::abs(page - pageInView))
            candidate = page;
    }
    cacheSequence.removeOne(candidate);
    pages.remove(candidate);
}

void DocumentReaderState::keepPosition(const std::function<void()> &change)
{
    if (viewHeight <= 0) {
        change();
        emit changed(Change::layout);
        return;
    }
    const double y = offsetY;
    const int slot = indexAt(y);
    // The position is held relative to the slot at the viewport's top. If a slot of 500 grows to
    // 700, an offset 100 into it stays at 100, but one at 400 is past the middle and keeps its
    // distance of 100 to the end, becoming 600.
    const double within = y - startOf(slot);
    const double before = extent(slot);
    change();
    emit changed(Change::layout);
    double target = within > before / 2 ? startOf(slot) + extent(slot) - (before - within)
                                        : startOf(slot) + within;
    target = std::clamp(target, 0.0, maxVertical());
    if (std::abs(target - y) > 0.01) {
        // A correction, not a scroll by the reader: the next check sees no movement from it.
        lastOffset += target - y;
        offsetY = target;
        emit changed(Change::offsets);
    } else if (offsetY != clampY(offsetY)) {
        offsetY = clampY(offsetY);
        emit changed(Change::offsets);
    }
}

void DocumentReaderState::retry(int page)
{
    if (page < 1 || page > totalPages)
        return;
    failed.remove(page);
    // Cached bytes are dropped as well, since pump() skips a page that is still cached.
    if (pages.remove(page))
        cacheSequence.removeOne(page);
    emit changed(Change::pages);
    requestQueue.push_front(page);
    // Without this, pump() would discard a page outside the wanted range.
    wantedPages.insert(page);
    pump();
}

// ---- zoom and pointers

void DocumentReaderState::transform(QPointF focalBefore, QPointF focalAfter, double requested)
{
    if (viewWidth <= 0)
        return;
    const double z = std::clamp(requested, minZoom, maxZoom);
    const double o = zoomFactor;
    // offsetX counts from the right here, so the focal points are mirrored to match.
    if (rightToLeft) {
        focalBefore.setX(viewWidth - focalBefore.x());
        focalAfter.setX(viewWidth - focalAfter.x());
    }
    // The content point under the focal point scales by z / o and is then put back under it. With
    // offset 100, focal point 50 and zoom going from 1 to 2, the result is 150 * 2 - 50 = 250. The
    // limits are computed from z because zoomFactor still holds the old value.
    const double x =
        std::clamp((offsetX + focalBefore.x()) * z / o - focalAfter.x(), 0.0, viewWidth * (z - 1));
    const double y = std::clamp((offsetY + focalBefore.y()) * z / o - focalAfter.y(), 0.0,
                                std::max(0.0, total1() * z - viewHeight));
    const bool zoomChanged = z != zoomFactor;
    offsetX = x;
    offsetY = y;
    zoomFactor = z;
    emit changed(zoomChanged ? (Change::layout | Change::offsets) : Changes(Change::offsets));
    // Runs even when the offsets stay the same, because a new zoom alone changes which slots are
    // visible.
    afterScroll();
}

void DocumentReaderState::trackpadZoomUpdate(QPointF position, double scale)
{
    // scale is the total since the gesture began, so it multiplies the zoom saved at the start:
    // from 2, reports of 1.1 and 1.2 give 2.2 and 2.4.
    if (scale != 1)
        transform(position, position, trackpadZoom * scale);
}

void DocumentReaderState::pointerDown(int id, QPointF position)
{
    const bool wasPinching = pinching();
    // A repeated press with the same id replaces its entry instead of counting as a second
    // pointer.
    pointers.removeIf([id](const auto &entry) { return entry.first == id; });
    pointers.append({id, position});
    if (pointers.size() == 2) {
        pinchDistance = QLineF(pointers.at(0).second, pointers.at(1).second).length();
        pinchZoom = zoomFactor;
        pinchFocal = (pointers.at(0).second + pointers.at(1).second) / 2;
    }
    if (wasPinching != pinching())
        emit changed(Change::pointers);
}

void DocumentReaderState::pointerMove(int id, QPointF position)
{
    for (auto &entry : pointers) {
        if (entry.first == id)
            entry.second = position;
    }
    if (pinching())
        pinch();
}

void DocumentReaderState::pointerUp(int id)
{
    const bool wasPinching = pinching();
    pointers.removeIf([id](const auto &entry) { return entry.first == id; });
    if (wasPinching != pinching())
        emit changed(Change::pointers);
}

void DocumentReaderState::pinch()
{
    const QPointF a = pointers.at(0).second;
    const QPointF b = pointers.at(1).second;
    const QPointF midpoint = (a + b) / 2;
    const double distance = QLineF(a, b).length();
    // Starting distances below one pixel would turn tiny movements into huge ratios. Otherwise the
    // zoom follows from the start of the pinch, 100 apart growing to 150 giving 1.5 times, while
    // the focal point advances with each move so that the content pans along.
    if (pinchDistance >= 1) {
        const QPointF previous = pinchFocal;
        pinchFocal = midpoint;
        transform(previous, midpoint, pinchZoom * distance / pinchDistance);
    }
}

// ---- page pill

void DocumentReaderState::showPill()
{
    if (totalPages <= 1)
        return;
    stateClock.cancelTimer(pillTimer);
    // A pill that is fading out is shown but not visible, so it counts as hidden and listeners are
    // told to bring it back.
    const bool wasShown = pillIsShown && pillIsVisible;
    pillIsShown = true;
    pillIsVisible = true;
    pillTimer = stateClock.startTimer(pillDuration, this, [this] {
        pillTimer = 0;
        hidePill();
    });
    if (!wasShown)
        emit changed(Change::pill);
}

void DocumentReaderState::hidePill()
{
    // Clearing only the visible flag starts the fade; the pill stays shown until pillFadeEnded().
    // With reduced motion both flags drop together.
    pillIsVisible = false;
    if (motionReduced)
        pillIsShown = false;
    emit changed(Change::pill);
}

void DocumentReaderState::pillFadeEnded()
{
    // If showPill() ran during the fade, the pill is visible again and this late end is ignored.
    if (!pillIsVisible && pillIsShown) {
        pillIsShown = false;
        emit changed(Change::pill);
    }
}
