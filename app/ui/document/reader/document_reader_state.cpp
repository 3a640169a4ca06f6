#include "ui/document/reader/document_reader_state.h"

#include "ui/document/reader/image_size.h"
#include "ui/kit/launch.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

DocumentReaderState::DocumentReaderState(int pageCount, PageLoader loadPage, int initialPage,
                                         Clock &clock, SizeReader sizeReader, QObject *parent)
    : QObject(parent),
      m_pageCount(std::max(1, pageCount)),
      m_loadPage(std::move(loadPage)),
      m_initialPage(initialPage),
      m_clock(clock),
      m_sizeReader(sizeReader ? std::move(sizeReader)
                              : SizeReader([](const QByteArray &bytes) { return imageSizeOf(bytes); }))
{
    showPill();
}

DocumentReaderState::~DocumentReaderState()
{
    *m_alive = false;
    m_clock.cancelTimer(m_pillTimer);
    m_clock.cancelTimer(m_scrollTimer);
}

// ---- geometry

double DocumentReaderState::baseWidth() const
{
    return std::max(std::min(m_viewportWidth - sideMargin, maxPageWidth), 1.0);
}

double DocumentReaderState::aspectOf(int slot) const
{
    const auto known = m_aspects.constFind(slot + 1);
    if (known != m_aspects.constEnd())
        return *known;
    return m_firstAspect.value_or(defaultAspect);
}

double DocumentReaderState::unzoomedExtent(int slot) const
{
    double extent = baseWidth() * aspectOf(slot) + band;
    if (slot == 0)
        extent += band;
    if (slot == m_pageCount - 1)
        extent += lastBand;
    return extent;
}

double DocumentReaderState::total1() const
{
    double total = 0;
    for (int slot = 0; slot < m_pageCount; ++slot)
        total += unzoomedExtent(slot);
    return total;
}

double DocumentReaderState::startOf(int slot) const
{
    double start = 0;
    for (int i = 0; i < slot && i < m_pageCount; ++i)
        start += extent(i);
    return start;
}

int DocumentReaderState::indexAt(double y) const
{
    double end = 0;
    for (int slot = 0; slot < m_pageCount; ++slot) {
        end += extent(slot);
        if (end > y)
            return slot;
    }
    return std::max(0, m_pageCount - 1);
}

double DocumentReaderState::maxVertical() const
{
    return std::max(0.0, total1() * m_zoom - m_viewportHeight);
}

double DocumentReaderState::maxHorizontal() const
{
    return std::max(0.0, m_viewportWidth * (m_zoom - 1));
}

double DocumentReaderState::pageTop(int slot) const
{
    return startOf(slot) + (slot == 0 ? band * m_zoom : 0);
}

double DocumentReaderState::stripLeft() const
{
    return m_rtl ? maxHorizontal() - m_x : m_x;
}

// ---- layout and scrolling

void DocumentReaderState::setViewport(double width, double height, bool rtl)
{
    const bool sizeChanged = width != m_viewportWidth || height != m_viewportHeight;
    const bool directionChanged = rtl != m_rtl;
    if (!sizeChanged && !directionChanged)
        return;
    m_viewportWidth = width;
    m_viewportHeight = height;
    m_rtl = rtl;
    m_x = clampX(m_x);
    m_y = clampY(m_y);
    const bool first = !m_laidOut && width > 0 && height > 0;
    if (first)
        m_laidOut = true;
    emit changed(Change::layout | Change::offsets);
    if (width <= 0 || height <= 0)
        return;
    if (first) {
        const int page = std::clamp(m_initialPage, 1, m_pageCount);
        if (page > 1) {
            m_y = std::clamp(startOf(page - 1) - band, 0.0, maxVertical());
            // Opening at a page is no scrolling: its pages are requested at once.
            m_lastOffset = m_y;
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
    x = clampX(x);
    y = clampY(y);
    if (x == m_x && y == m_y)
        return;
    const bool vertical = y != m_y;
    m_x = x;
    m_y = y;
    emit changed(Change::offsets);
    if (vertical)
        afterScroll();
}

void DocumentReaderState::scrollTo(double y)
{
    setOffsets(m_x, y);
}

void DocumentReaderState::setHorizontalOffset(double x)
{
    setOffsets(x, m_y);
}

void DocumentReaderState::scrollBy(double dx, double dy)
{
    setOffsets(m_x + dx, m_y + dy);
}

void DocumentReaderState::afterScroll()
{
    if (m_viewportHeight <= 0)
        return;
    const double y = m_y;
    const double h = m_viewportHeight;
    int first = -1;
    int last = -1;
    int current = -1;
    double best = 0;
    double start = 0;
    for (int slot = 0; slot < m_pageCount; ++slot) {
        const double end = start + extent(slot);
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
    if (current + 1 != m_currentPage) {
        m_currentPage = current + 1;
        emit changed(Change::currentPage);
        if (m_pageCount > 1)
            showPill();
    }
    const double movement = std::abs(y - m_lastOffset);
    m_lastOffset = y;
    m_clock.cancelTimer(m_scrollTimer);
    m_scrollTimer = 0;
    if (movement > fastScroll) {
        const std::weak_ptr<bool> alive = m_alive;
        m_scrollTimer = m_clock.startTimer(settleDelay, [this, alive] {
            if (const auto flag = alive.lock(); flag && *flag) {
                m_scrollTimer = 0;
                afterScroll();
            }
        });
        return;
    }
    request(first, last);
}

// ---- requests and cache

DocumentReaderState::PageStatus DocumentReaderState::status(int page) const
{
    if (m_pages.contains(page))
        return PageStatus::cached;
    if (m_failed.contains(page))
        return PageStatus::failed;
    return PageStatus::waiting;
}

void DocumentReaderState::request(int firstSlot, int lastSlot)
{
    QList<int> order;
    for (int slot = firstSlot; slot <= lastSlot; ++slot)
        order << slot + 1;
    if (firstSlot > 0)
        order << firstSlot;
    if (lastSlot + 1 < m_pageCount)
        order << lastSlot + 2;

    QSet<int> wanted;
    for (int slot = std::max(firstSlot - 1, 0); slot <= std::min(m_pageCount - 1, lastSlot + 1); ++slot)
        wanted.insert(slot + 1);
    if (wanted != m_wanted) {
        m_wanted = std::move(wanted);
        emit changed(Change::pages);
    }

    for (const int page : order) {
        if (m_pages.contains(page) || m_loading.contains(page) || m_failed.contains(page))
            continue;
        if (std::find(m_queue.begin(), m_queue.end(), page) == m_queue.end())
            m_queue.push_back(page);
    }
    pump();
}

void DocumentReaderState::pump()
{
    while (m_inFlight < maxInFlight && !m_queue.empty()) {
        const int page = m_queue.front();
        m_queue.pop_front();
        if (!m_wanted.contains(page))
            continue;
        if (m_pages.contains(page) || m_loading.contains(page))
            continue;
        ++m_inFlight;
        m_loading.insert(page);
        emit changed(Change::pages);
        kit::launch(nullptr, fetch(page));
    }
}

QCoro::Task<void> DocumentReaderState::fetch(int page)
{
    // Kept by value: the reader may be gone when the load ends.
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<QByteArray> result;
    try {
        QByteArray bytes = co_await m_loadPage(page);
        if (!bytes.isEmpty())
            result = std::move(bytes);
    } catch (...) {
        // Any failure of a load counts as no image: the page offers a retry.
    }
    if (!*alive)
        co_return;
    finishFetch(page, std::move(result));
}

void DocumentReaderState::finishFetch(int page, std::optional<QByteArray> result)
{
    --m_inFlight;
    m_loading.remove(page);
    if (!result) {
        m_failed.insert(page);
        emit changed(Change::pages);
    } else {
        store(page, std::move(*result));
    }
    pump();
}

void DocumentReaderState::store(int page, QByteArray bytes)
{
    const std::optional<QSizeF> size = m_sizeReader(bytes);
    std::optional<double> aspect;
    // A side of 0 or less tells nothing about the page's shape.
    if (size && size->width() > 0 && size->height() > 0)
        aspect = double(size->height()) / size->width();
    keepPosition([&] {
        m_failed.remove(page);
        m_cacheOrder.removeOne(page);
        m_pages.insert(page, std::move(bytes));
        m_cacheOrder.append(page);
        if (aspect) {
            m_aspects.insert(page, *aspect);
            if (!m_firstAspect)
                m_firstAspect = aspect;
        }
        while (m_cacheOrder.size() > cacheSize)
            evict();
    });
    emit changed(Change::pages);
}

void DocumentReaderState::evict()
{
    int candidate = m_cacheOrder.first();
    for (int i = 1; i < m_cacheOrder.size(); ++i) {
        const int page = m_cacheOrder.at(i);
        if (std::abs(candidate - m_currentPage) < std::abs(page - m_currentPage))
            candidate = page;
    }
    m_cacheOrder.removeOne(candidate);
    m_pages.remove(candidate);
}

void DocumentReaderState::keepPosition(const std::function<void()> &change)
{
    if (m_viewportHeight <= 0) {
        change();
        emit changed(Change::layout);
        return;
    }
    const double y = m_y;
    const int slot = indexAt(y);
    const double within = y - startOf(slot);
    const double before = extent(slot);
    change();
    emit changed(Change::layout);
    double target = within > before / 2 ? startOf(slot) + extent(slot) - (before - within)
                                        : startOf(slot) + within;
    target = std::clamp(target, 0.0, maxVertical());
    if (std::abs(target - y) > 0.01) {
        // A correction, not a scroll by the reader: the next check sees no movement from it.
        m_lastOffset += target - y;
        m_y = target;
        emit changed(Change::offsets);
    } else if (m_y != clampY(m_y)) {
        m_y = clampY(m_y);
        emit changed(Change::offsets);
    }
}

void DocumentReaderState::retry(int page)
{
    if (page < 1 || page > m_pageCount)
        return;
    m_failed.remove(page);
    if (m_pages.remove(page))
        m_cacheOrder.removeOne(page);
    emit changed(Change::pages);
    m_queue.push_front(page);
    m_wanted.insert(page);
    pump();
}

// ---- zoom and pointers

void DocumentReaderState::transform(QPointF focalBefore, QPointF focalAfter, double requested)
{
    if (m_viewportWidth <= 0)
        return;
    const double z = std::clamp(requested, minZoom, maxZoom);
    const double o = m_zoom;
    if (m_rtl) {
        focalBefore.setX(m_viewportWidth - focalBefore.x());
        focalAfter.setX(m_viewportWidth - focalAfter.x());
    }
    const double x = std::clamp((m_x + focalBefore.x()) * z / o - focalAfter.x(), 0.0,
                                m_viewportWidth * (z - 1));
    const double y = std::clamp((m_y + focalBefore.y()) * z / o - focalAfter.y(), 0.0,
                                std::max(0.0, total1() * z - m_viewportHeight));
    const bool zoomChanged = z != m_zoom;
    m_x = x;
    m_y = y;
    m_zoom = z;
    emit changed(zoomChanged ? (Change::layout | Change::offsets) : Changes(Change::offsets));
    afterScroll();
}

void DocumentReaderState::trackpadZoomUpdate(QPointF position, double scale)
{
    if (scale != 1)
        transform(position, position, m_trackpadZoom * scale);
}

void DocumentReaderState::pointerDown(int id, QPointF position)
{
    const bool wasPinching = pinching();
    m_pointers.removeIf([id](const auto &entry) { return entry.first == id; });
    m_pointers.append({id, position});
    if (m_pointers.size() == 2) {
        m_pinchDistance = QLineF(m_pointers.at(0).second, m_pointers.at(1).second).length();
        m_pinchZoom = m_zoom;
        m_pinchFocal = (m_pointers.at(0).second + m_pointers.at(1).second) / 2;
    }
    if (wasPinching != pinching())
        emit changed(Change::pointers);
}

void DocumentReaderState::pointerMove(int id, QPointF position)
{
    for (auto &entry : m_pointers) {
        if (entry.first == id)
            entry.second = position;
    }
    if (pinching())
        pinch();
}

void DocumentReaderState::pointerUp(int id)
{
    const bool wasPinching = pinching();
    m_pointers.removeIf([id](const auto &entry) { return entry.first == id; });
    if (wasPinching != pinching())
        emit changed(Change::pointers);
}

void DocumentReaderState::pinch()
{
    const QPointF a = m_pointers.at(0).second;
    const QPointF b = m_pointers.at(1).second;
    const QPointF midpoint = (a + b) / 2;
    const double distance = QLineF(a, b).length();
    if (m_pinchDistance >= 1) {
        const QPointF previous = m_pinchFocal;
        m_pinchFocal = midpoint;
        transform(previous, midpoint, m_pinchZoom * distance / m_pinchDistance);
    }
}

// ---- page pill

void DocumentReaderState::showPill()
{
    if (m_pageCount <= 1)
        return;
    m_clock.cancelTimer(m_pillTimer);
    const bool wasShown = m_pillShown && m_pillVisible;
    m_pillShown = true;
    m_pillVisible = true;
    const std::weak_ptr<bool> alive = m_alive;
    m_pillTimer = m_clock.startTimer(pillDuration, [this, alive] {
        if (const auto flag = alive.lock(); flag && *flag) {
            m_pillTimer = 0;
            hidePill();
        }
    });
    if (!wasShown)
        emit changed(Change::pill);
}

void DocumentReaderState::hidePill()
{
    m_pillVisible = false;
    if (m_reducedMotion)
        m_pillShown = false;
    emit changed(Change::pill);
}

void DocumentReaderState::pillFadeEnded()
{
    if (!m_pillVisible && m_pillShown) {
        m_pillShown = false;
        emit changed(Change::pill);
    }
}
