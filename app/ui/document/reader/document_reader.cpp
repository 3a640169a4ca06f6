#include "ui/document/reader/document_reader.h"

#include "l10n/app_localizations.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/launch.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/widgets.h"
#include "ui/kit/theme.h"

#include <QAccessible>
#include <QApplication>
#include <QCoroFuture>
#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QtConcurrent>

#include <cmath>

namespace document_reader_detail {

// One page's box in the strip: the image when it is decoded, else the failure view or a
// loading indicator.
class PageBox : public QWidget
{
public:
    PageBox(DocumentReader &reader, int page, QWidget *parent)
        : QWidget(parent), reader(reader), page(page)
    {
        identified(QStringLiteral("document-page-%1").arg(page), this);
        setAttribute(Qt::WA_OpaquePaintEvent, false);

        loading = new QWidget(this);
        auto *loadingLayout = new QVBoxLayout(loading);
        loadingLayout->setAlignment(Qt::AlignCenter);
        loadingRing = new ProgressRing(QString(), 36, loading);
        loadingLayout->addWidget(loadingRing);

        failure = new QWidget(this);
        auto *failureLayout = new QVBoxLayout(failure);
        failureLayout->setAlignment(Qt::AlignCenter);
        failureLayout->setContentsMargins(16, 16, 16, 16);
        failureLayout->setSpacing(8);
        failureText = identified(QStringLiteral("document-page-error-%1").arg(page), new QLabel(failure));
        failureText->setTextFormat(Qt::PlainText);
        failureText->setWordWrap(true);
        failureText->setAlignment(Qt::AlignCenter);
        retry = identified(QStringLiteral("document-page-retry-%1").arg(page), new QPushButton(failure));
        retry->setProperty("buttonStyle", QStringLiteral("outlined"));
        failureLayout->addWidget(failureText);
        failureLayout->addWidget(retry, 0, Qt::AlignHCenter);
        QObject::connect(retry, &QPushButton::clicked, this, [this] { this->reader.retryPage(this->page); });
        refreshTexts();
        refresh();
    }

    void refreshTexts()
    {
        const AppLocalizations *l = AppLocalizations::maybeOf(this);
        setAccessibleName(reader.pageLabel(page));
        if (!l)
            return;
        loadingRing->setLabel(l->loading());
        failureText->setText(l->originalUnavailable());
        retry->setText(l->retry());
    }

    void refresh()
    {
        const QImage image = reader.m_images.value(page);
        if (!image.isNull())
            shown = image; // the previous image stays while a newer one decodes
        else if (!reader.state().isCached(page))
            shown = QImage();
        const bool failed = shown.isNull()
            && (reader.state().isFailed(page) || reader.m_undecodable.contains(page));
        const bool wasFailed = failure->isVisible();
        failure->setVisible(failed);
        loading->setVisible(!failed && shown.isNull());
        if (failed && !wasFailed && isVisible()) {
            // A live region: the failure is announced when it appears.
            QAccessibleEvent event(failureText, QAccessible::Alert);
            QAccessible::updateAccessibility(&event);
        }
        update();
    }

    bool showsImage() const { return !shown.isNull(); }
    bool showsFailure() const { return !failure->isHidden(); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        loading->setGeometry(rect());
        failure->setGeometry(rect());
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect());
        QPainterPath outline;
        outline.addRoundedRect(card, 2, 2);
        painter.fillPath(outline, Qt::white);
        if (!shown.isNull()) {
            painter.setClipPath(outline);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            QSizeF fitted = QSizeF(shown.size()).scaled(card.size(), Qt::KeepAspectRatio);
            const QRectF target(card.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
            painter.drawImage(target, shown);
        }
    }

private:
    DocumentReader &reader;
    int page;
    QImage shown;
    QWidget *loading;
    ProgressRing *loadingRing;
    QWidget *failure;
    QLabel *failureText;
    QPushButton *retry;
};

// The soft shadow under the page cards (elevation 2), painted on the strip behind them.
class StripShadows : public QWidget
{
public:
    explicit StripShadows(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QList<QRect> cards;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (const QRect &card : cards) {
            for (int spread = 3; spread >= 1; --spread) {
                painter.setBrush(QColor(25, 37, 67, 10 + 6 * (3 - spread)));
                painter.drawRoundedRect(QRectF(card).adjusted(-spread, -spread + 1, spread, spread + 1),
                                        2 + spread, 2 + spread);
            }
        }
    }
};

} // namespace document_reader_detail

namespace {

QImage decodePageImage(QByteArray bytes)
{
    QImage decoded;
    decoded.loadFromData(bytes);
    return decoded;
}

// Edges rounded to whole pixels, so that neighbouring boxes meet without gaps or overlaps.
QRect pixelRect(const QRectF &rect)
{
    const int left = int(std::lround(rect.left()));
    const int top = int(std::lround(rect.top()));
    return QRect(left, top, int(std::lround(rect.right())) - left, int(std::lround(rect.bottom())) - top);
}

} // namespace

using document_reader_detail::PageBox;
using document_reader_detail::StripShadows;

DocumentReader::DocumentReader(int pageCount, PageLoader loadPage, int initialPage,
                               QString singlePageLabel, std::function<void()> onTap, Clock *clock,
                               QWidget *parent)
    : QAbstractScrollArea(parent),
      m_ownClock(clock ? nullptr : std::make_unique<SystemClock>()),
      m_clock(clock ? *clock : *m_ownClock),
      m_state(std::make_unique<DocumentReaderState>(pageCount, std::move(loadPage), initialPage,
                                                    m_clock)),
      m_singlePageLabel(std::move(singlePageLabel)),
      m_onTap(std::move(onTap))
{
    identified(QStringLiteral("document-reader"), this);
    identified(QStringLiteral("document-pages-surface"), viewport());
    setFrameShape(QFrame::NoFrame);
    // Clicks give the reader focus; Tab passes it by. Its keys work without that click: wherever
    // the focus is on the screen, they come here as if pressed on the pages.
    setFocusPolicy(Qt::ClickFocus);
    const std::pair<QList<QKeySequence>, QKeyCombination> readingKeys[] = {
        {{QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}, Qt::CTRL | Qt::Key_Plus},
        {{QKeySequence(Qt::CTRL | Qt::Key_Minus)}, Qt::CTRL | Qt::Key_Minus},
        {{QKeySequence(Qt::CTRL | Qt::Key_0)}, Qt::CTRL | Qt::Key_0},
        {{QKeySequence(Qt::Key_PageDown)}, QKeyCombination(Qt::Key_PageDown)},
        {{QKeySequence(Qt::Key_PageUp)}, QKeyCombination(Qt::Key_PageUp)},
    };
    for (const auto &[sequences, combination] : readingKeys)
        kit::screenShortcut(this, sequences, [this, combination] {
            QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
            keyPressEvent(&press);
        });
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    viewport()->setAutoFillBackground(true);
    QPalette strip = viewport()->palette();
    strip.setColor(QPalette::Window, OvraColors::canvas);
    viewport()->setPalette(strip);
    // A scroll area's viewport fills with the Base colour (white) unless told otherwise: the
    // reader's ground is the page colour, alike while loading and loaded.
    viewport()->setBackgroundRole(QPalette::Window);
    // The band kept free opposite the scroll bar is of the same ground.
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, OvraColors::canvas);
    setPalette(ground);
    new StripShadows(viewport());

    m_pill = identified(QStringLiteral("document-page-indicator"), new QLabel(this));
    m_pill->setTextFormat(Qt::PlainText);
    m_pill->setAlignment(Qt::AlignCenter);
    m_pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    kit::setSurfaceStyle(m_pill, "pagePill");
    m_pillOpacity = new QGraphicsOpacityEffect(m_pill);
    m_pillOpacity->setOpacity(0);
    m_pill->setGraphicsEffect(m_pillOpacity);
    m_pill->hide();
    m_pillAnimation = new QPropertyAnimation(m_pillOpacity, "opacity", this);
    m_pillAnimation->setDuration(int(pillFade.count()));
    connect(m_pillAnimation, &QPropertyAnimation::finished, this, [this] {
        if (m_pillOpacity->opacity() <= 0)
            m_state->pillFadeEnded();
    });

    m_zoomAnimation = new QVariantAnimation(this);
    m_zoomAnimation->setDuration(int(zoomDuration.count()));
    m_zoomAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_zoomAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (m_zoomAnimation->state() == QAbstractAnimation::Running)
            m_state->transform(m_zoomFocal, m_zoomFocal, value.toDouble());
    });
    connect(m_zoomAnimation, &QVariantAnimation::finished, this,
            [this] { m_state->transform(m_zoomFocal, m_zoomFocal, m_zoomAnimation->endValue().toDouble()); });

    m_flingAnimation = new QVariantAnimation(this);
    m_flingAnimation->setDuration(400);
    m_flingAnimation->setEasingCurve(QEasingCurve::OutCubic);
    m_flingAnimation->setStartValue(0.0);
    m_flingAnimation->setEndValue(1.0);

    m_state->setReducedMotion(reducedMotion());
    connect(m_state.get(), &DocumentReaderState::changed, this, &DocumentReader::onStateChanged);
    refreshTexts();
    updatePill();
}

DocumentReader::~DocumentReader()
{
    *m_alive = false;
    m_clock.cancelTimer(m_tapTimer);
    // The state goes before the clock it uses.
    disconnect(m_state.get(), nullptr, this, nullptr);
    m_state.reset();
}

bool DocumentReader::reducedMotion() const
{
    return m_reducedMotionOverride.value_or(PlatformPrefs::current().reducedMotion());
}

bool DocumentReader::zoomAnimating() const
{
    return m_zoomAnimation->state() == QAbstractAnimation::Running;
}

QString DocumentReader::pageLabel(int page) const
{
    if (m_state->pageCount() < 2)
        return m_singlePageLabel;
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    return l ? l->originalPageLabel(page, m_state->pageCount()) : QString();
}

void DocumentReader::retryPage(int page)
{
    m_undecodable.remove(page);
    m_images.remove(page);
    m_decodedFrom.remove(page);
    m_state->retry(page);
}

// ---- state to widgets

void DocumentReader::onStateChanged(DocumentReaderState::Changes changes)
{
    using Change = DocumentReaderState::Change;
    if (changes & (Change::layout | Change::offsets)) {
        syncScrollBars();
        placeBoxes();
    }
    if (changes & Change::pages) {
        decodeWanted();
        refreshBoxes();
    }
    if (changes & Change::currentPage)
        refreshTexts();
    if (changes & Change::pill)
        updatePill();
    if ((changes & Change::pointers) && m_state->pinching())
        stopZoomAnimation();
}

void DocumentReader::syncViewport()
{
    m_state->setReducedMotion(reducedMotion());
    m_state->setViewport(viewport()->width(), viewport()->height(), isRightToLeft());
    placePill();
}

void DocumentReader::syncScrollBars()
{
    m_syncing = true;
    QScrollBar *vertical = verticalScrollBar();
    vertical->setRange(0, int(std::ceil(m_state->maxVertical())));
    vertical->setPageStep(std::max(1, viewport()->height()));
    vertical->setSingleStep(40);
    vertical->setValue(int(std::lround(m_state->verticalOffset())));
    QScrollBar *horizontal = horizontalScrollBar();
    horizontal->setRange(0, int(std::ceil(m_state->maxHorizontal())));
    horizontal->setPageStep(std::max(1, viewport()->width()));
    horizontal->setSingleStep(40);
    horizontal->setValue(int(std::lround(m_state->horizontalOffset())));
    m_syncing = false;
}

void DocumentReader::scrollContentsBy(int, int)
{
    if (m_syncing)
        return;
    // The scroll bars moved (dragged, clicked or by the keyboard).
    const double y = verticalScrollBar()->value();
    const double x = horizontalScrollBar()->value();
    if (std::abs(x - m_state->horizontalOffset()) >= 1)
        m_state->setHorizontalOffset(x);
    if (std::abs(y - m_state->verticalOffset()) >= 1)
        m_state->scrollTo(y);
}

void DocumentReader::placeBoxes()
{
    auto *shadows = viewport()->findChild<StripShadows *>(QString(), Qt::FindDirectChildrenOnly);
    if (!m_state->laidOut()) {
        shadows->cards.clear();
        return;
    }
    const double y = m_state->verticalOffset();
    const double h = m_state->viewportHeight();
    // One viewport height beyond the visible area on both sides.
    const int first = m_state->indexAt(std::max(0.0, y - h));
    const int last = m_state->indexAt(y + 2 * h);
    for (auto it = m_boxes.begin(); it != m_boxes.end();) {
        const int slot = it.key() - 1;
        if (slot < first || slot > last) {
            delete it.value();
            it = m_boxes.erase(it);
        } else {
            ++it;
        }
    }
    const double left = (m_state->stripWidth() - m_state->pageWidth()) / 2 - m_state->stripLeft();
    shadows->cards.clear();
    shadows->setGeometry(viewport()->rect());
    for (int slot = first; slot <= last; ++slot) {
        const int page = slot + 1;
        PageBox *box = m_boxes.value(page);
        if (!box) {
            box = new PageBox(*this, page, viewport());
            m_boxes.insert(page, box);
            box->show();
        }
        const QRectF geometry(left, m_state->pageTop(slot) - y, m_state->pageWidth(),
                              m_state->pageHeight(slot));
        box->setGeometry(pixelRect(geometry));
        shadows->cards << box->geometry();
    }
    shadows->lower();
    shadows->update();
}

void DocumentReader::refreshBoxes()
{
    for (PageBox *box : std::as_const(m_boxes))
        box->refresh();
}

void DocumentReader::refreshTexts()
{
    for (PageBox *box : std::as_const(m_boxes))
        box->refreshTexts();
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    if (l)
        m_pill->setText(l->readerPageIndicator(m_state->currentPage(), m_state->pageCount()));
    placePill();
}

// ---- page pill

void DocumentReader::updatePill()
{
    if (!m_state->pillShown()) {
        m_pillAnimation->stop();
        m_pillOpacity->setOpacity(0);
        m_pill->hide();
        return;
    }
    m_pill->show();
    m_pill->raise();
    placePill();
    const double target = m_state->pillVisible() ? 1.0 : 0.0;
    if (reducedMotion()) {
        m_pillAnimation->stop();
        m_pillOpacity->setOpacity(target);
        if (target == 0)
            m_state->pillFadeEnded();
        return;
    }
    if (m_pillAnimation->state() == QAbstractAnimation::Running
        && m_pillAnimation->endValue().toDouble() == target)
        return;
    m_pillAnimation->stop();
    m_pillAnimation->setStartValue(m_pillOpacity->opacity());
    m_pillAnimation->setEndValue(target);
    m_pillAnimation->start();
}

void DocumentReader::placePill()
{
    if (!m_pill)
        return;
    m_pill->adjustSize();
    const QRect area = viewport()->geometry();
    m_pill->move(area.center().x() - m_pill->width() / 2,
                 area.bottom() + 1 - std::max(0, m_bottomClearance) - 16 - m_pill->height());
}

void DocumentReader::setBottomClearance(int pixels)
{
    if (pixels == m_bottomClearance)
        return;
    m_bottomClearance = pixels;
    placePill();
}

// ---- decoding

void DocumentReader::decodeWanted()
{
    const QSet<int> &wanted = m_state->wanted();
    for (auto it = m_images.begin(); it != m_images.end();) {
        if (!wanted.contains(it.key()) || !m_state->isCached(it.key())) {
            m_decodedFrom.remove(it.key());
            it = m_images.erase(it);
        } else {
            ++it;
        }
    }
    for (const int page : wanted) {
        if (!m_state->isCached(page))
            continue;
        const QByteArray bytes = m_state->bytes(page);
        if (m_decodedFrom.value(page) == bytes || m_decoding.value(page) == bytes)
            continue;
        kit::launch(nullptr, decode(page, bytes)); // a page that fails shows its retry
    }
}

QCoro::Task<void> DocumentReader::decode(int page, QByteArray bytes)
{
    QPointer<DocumentReader> self(this);
    m_decoding.insert(page, bytes);
    QImage image;
    try {
        // Decoding a page image takes long enough to be felt: never on the UI thread.
        QFuture<QImage> work = QtConcurrent::run(&decodePageImage, bytes);
        image = co_await work;
    } catch (...) {
        image = QImage();
    }
    if (!self)
        co_return;
    if (m_decoding.value(page) == bytes)
        m_decoding.remove(page);
    if (!m_state->isCached(page) || m_state->bytes(page) != bytes || !m_state->wanted().contains(page))
        co_return;
    if (image.isNull()) {
        m_undecodable.insert(page);
    } else {
        m_undecodable.remove(page);
        m_images.insert(page, image);
        m_decodedFrom.insert(page, bytes);
    }
    if (PageBox *box = m_boxes.value(page))
        box->refresh();
    emit pageDecoded(page);
}

// ---- zoom

void DocumentReader::stopZoomAnimation()
{
    if (m_zoomAnimation->state() == QAbstractAnimation::Running) {
        disconnect(m_zoomAnimation, &QVariantAnimation::finished, this, nullptr);
        m_zoomAnimation->stop();
        connect(m_zoomAnimation, &QVariantAnimation::finished, this, [this] {
            m_state->transform(m_zoomFocal, m_zoomFocal, m_zoomAnimation->endValue().toDouble());
        });
    }
}

void DocumentReader::animateZoom(QPointF focal, double target)
{
    stopZoomAnimation();
    target = std::clamp(target, DocumentReaderState::minZoom, DocumentReaderState::maxZoom);
    if (reducedMotion()) {
        m_state->transform(focal, focal, target);
        return;
    }
    m_zoomFocal = focal;
    m_zoomAnimation->setStartValue(m_state->zoom());
    m_zoomAnimation->setEndValue(target);
    m_zoomAnimation->start();
}

// ---- input

void DocumentReader::keyPressEvent(QKeyEvent *event)
{
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    const QPointF centre(m_state->viewportWidth() / 2, m_state->viewportHeight() / 2);
    if (command) {
        switch (event->key()) {
        case Qt::Key_Equal:
        case Qt::Key_Plus:
            animateZoom(centre, m_state->zoom() * DocumentReaderState::zoomStep);
            event->accept();
            return;
        case Qt::Key_Minus:
            animateZoom(centre, m_state->zoom() / DocumentReaderState::zoomStep);
            event->accept();
            return;
        case Qt::Key_0:
            animateZoom(centre, DocumentReaderState::minZoom);
            event->accept();
            return;
        default:
            break;
        }
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void DocumentReader::pan(QPointF delta)
{
    const double dx = m_state->rtl() ? delta.x() : -delta.x();
    m_state->scrollBy(dx, -delta.y());
}

void DocumentReader::fling(QPointF velocity)
{
    if (reducedMotion() || std::hypot(velocity.x(), velocity.y()) < 50)
        return;
    // The pages go on with the drag's velocity and come to rest.
    const QPointF distance = velocity * 0.3;
    auto done = std::make_shared<double>(0.0);
    m_flingAnimation->stop();
    disconnect(m_flingAnimation, &QVariantAnimation::valueChanged, this, nullptr);
    connect(m_flingAnimation, &QVariantAnimation::valueChanged, this, [this, distance, done](const QVariant &v) {
        const double progress = v.toDouble();
        pan(distance * (progress - *done));
        *done = progress;
    });
    m_flingAnimation->start();
}

void DocumentReader::scheduleTap()
{
    m_clock.cancelTimer(m_tapTimer);
    const std::weak_ptr<bool> alive = m_alive;
    m_tapTimer = m_clock.startTimer(std::chrono::milliseconds(QApplication::doubleClickInterval()),
                                    [this, alive] {
                                        if (const auto flag = alive.lock(); flag && *flag) {
                                            m_tapTimer = 0;
                                            if (m_onTap)
                                                m_onTap();
                                        }
                                    });
}

void DocumentReader::handleWheel(QWheelEvent *event)
{
    const QPointF position = event->position();
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) {
        // Ctrl+wheel: one notch is one zoom step.
        const double notches = event->angleDelta().y() != 0 ? event->angleDelta().y() / 120.0
                                                           : event->pixelDelta().y() / 120.0;
        if (notches != 0) {
            stopZoomAnimation();
            m_state->transform(position, position,
                               m_state->zoom() * std::pow(DocumentReaderState::zoomStep, notches));
        }
        event->accept();
        return;
    }
    QPointF pixels = event->pixelDelta();
    if (pixels.isNull())
        pixels = QPointF(event->angleDelta()) / 120.0 * QApplication::wheelScrollLines() * 20;
    // Wheel deltas point towards the start; offsets grow towards the end.
    const double dx = -pixels.x();
    const double dy = -pixels.y();
    if (m_state->zoomed())
        m_state->scrollBy(m_state->rtl() ? -dx : dx, dy);
    else
        m_state->scrollBy(0, dy);
    event->accept();
}

void DocumentReader::handleTouch(QTouchEvent *event)
{
    const bool single = m_state->pointersDown() <= 1;
    for (const QEventPoint &point : event->points()) {
        switch (point.state()) {
        case QEventPoint::Pressed:
            m_state->pointerDown(point.id(), point.position());
            setFocus(Qt::MouseFocusReason);
            m_pressPosition = point.position();
            m_moved = false;
            m_flingAnimation->stop();
            break;
        case QEventPoint::Updated:
            if (single && m_state->pointersDown() == 1) {
                const QPointF delta = point.position() - point.lastPosition();
                if ((point.position() - m_pressPosition).manhattanLength() > QApplication::startDragDistance())
                    m_moved = true;
                if (m_moved) {
                    if (m_state->zoomed())
                        pan(delta);
                    else
                        m_state->scrollBy(0, -delta.y());
                }
            }
            m_state->pointerMove(point.id(), point.position());
            break;
        case QEventPoint::Released:
            m_state->pointerUp(point.id());
            if (m_state->pointersDown() == 0 && !m_moved) {
                if (m_tapTimer && QLineF(point.position(), m_doubleClickPosition).length() < 40) {
                    m_clock.cancelTimer(m_tapTimer);
                    m_tapTimer = 0;
                    animateZoom(point.position(), m_state->toggledZoom());
                } else {
                    m_doubleClickPosition = point.position();
                    scheduleTap();
                }
            }
            break;
        default:
            break;
        }
    }
    if (event->type() == QEvent::TouchCancel) {
        for (const QEventPoint &point : event->points())
            m_state->pointerUp(point.id());
    }
    event->accept();
}

bool DocumentReader::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        setFocus(Qt::MouseFocusReason);
        m_flingAnimation->stop();
        m_pressPosition = mouse->position();
        m_lastDragPosition = mouse->position();
        m_lastDragTime = QDateTime::currentMSecsSinceEpoch();
        m_dragVelocity = QPointF();
        m_moved = false;
        m_dragging = m_state->zoomed() && !m_state->pinching();
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!(mouse->buttons() & Qt::LeftButton))
            break;
        if ((mouse->position() - m_pressPosition).manhattanLength() > QApplication::startDragDistance())
            m_moved = true;
        if (m_dragging && m_state->zoomed()) {
            const QPointF delta = mouse->position() - m_lastDragPosition;
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            const qint64 elapsed = std::max<qint64>(1, now - m_lastDragTime);
            m_dragVelocity = delta * (1000.0 / double(elapsed));
            m_lastDragPosition = mouse->position();
            m_lastDragTime = now;
            pan(delta);
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        if (m_dragging && m_moved)
            fling(m_dragVelocity);
        m_dragging = false;
        if (m_doubleClicked)
            m_doubleClicked = false;
        else if (!m_moved)
            scheduleTap();
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        m_clock.cancelTimer(m_tapTimer);
        m_tapTimer = 0;
        m_doubleClicked = true;
        animateZoom(mouse->position(), m_state->toggledZoom());
        return true;
    }
    case QEvent::Wheel:
        handleWheel(static_cast<QWheelEvent *>(event));
        return true;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        handleTouch(static_cast<QTouchEvent *>(event));
        return true;
    case QEvent::NativeGesture: {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        const QPointF position = viewport()->mapFromGlobal(gesture->globalPosition());
        if (gesture->gestureType() == Qt::BeginNativeGesture) {
            m_nativeScale = 1;
            m_state->trackpadZoomStart();
        } else if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            m_nativeScale *= 1 + gesture->value();
            stopZoomAnimation();
            m_state->trackpadZoomUpdate(position, m_nativeScale);
        }
        return true;
    }
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void DocumentReader::resizeEvent(QResizeEvent *event)
{
    balanceScrollBar();
    QAbstractScrollArea::resizeEvent(event);
    syncViewport();
}

void DocumentReader::balanceScrollBar()
{
    // The strip's scroll bar takes one side; as much kept free on the other keeps the pages
    // centred under the bars, the floating button and the pill, where the loading page stands.
    const int bar = verticalScrollBar()->sizeHint().width();
    const QMargins opposite = isRightToLeft() ? QMargins(0, 0, bar, 0) : QMargins(bar, 0, 0, 0);
    if (viewportMargins() != opposite)
        setViewportMargins(opposite);
}

void DocumentReader::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    refreshTexts();
}

void DocumentReader::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
}

void DocumentReader::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
    case QEvent::LanguageChange:
    case QEvent::ParentChange:
        refreshTexts();
        break;
    case QEvent::LayoutDirectionChange:
        balanceScrollBar();
        syncViewport();
        break;
    default:
        break;
    }
}
