/*
 * Shows a document's pages as a zoomable strip in a scroll area, while DocumentReaderState holds
 * offsets, zoom, page bytes and pill state. Input handlers turn keys, wheel, mouse, touch and
 * trackpad into calls on that state; its changed signal returns through onStateChanged, which sets
 * the scroll bars, places page boxes, starts decoding and updates the pill. Decoding runs on a
 * worker thread, and its result is kept only if the page is still wanted with the same bytes. The
 * scroll bars mirror the state, and the syncing flag keeps their own updates from being read as
 * user input.
 */
#include "ui/document/reader/document_reader.h"

#include "l10n/app_localizations.h"
#include "platform/async/for_owner.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/launch.h"
#include "ui/kit/live_region.h"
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
    PageBox(DocumentReader &reader, int page, QWidget *parent) : QWidget(parent), reader(reader), page(page)
    {
        identified(QStringLiteral("document-page-%1").arg(page), this);
        // The box does not paint its whole rectangle: outside the rounded corners the shadow and
        // the strip's ground must show through.
        setAttribute(Qt::WA_OpaquePaintEvent, false);

        loading = new QWidget(this);
        auto *loadingLayout = new QVBoxLayout(loading);
        loadingLayout->setAlignment(Qt::AlignCenter);
        loadingRing = new ProgressRing(QString(), 36, loading);
        loadingLayout->addWidget(loadingRing);

        failure = new QWidget(this);
        // Stretches centre the message, not the layout's alignment: an aligned label gets the
        // height of a guessed width, and a longer translation is cut above and below.
        auto *failureLayout = new QVBoxLayout(failure);
        failureLayout->setContentsMargins(16, 16, 16, 16);
        failureLayout->setSpacing(8);
        failureText = identified(QStringLiteral("document-page-error-%1").arg(page), new QLabel(failure));
        failureText->setTextFormat(Qt::PlainText);
        failureText->setWordWrap(true);
        failureText->setAlignment(Qt::AlignCenter);
        retry = identified(QStringLiteral("document-page-retry-%1").arg(page), new QPushButton(failure));
        retry->setProperty("buttonStyle", QStringLiteral("outlined"));
        failureLayout->addStretch();
        failureLayout->addWidget(failureText);
        failureLayout->addWidget(retry, 0, Qt::AlignHCenter);
        failureLayout->addStretch();
        // The click goes to the reader, which holds the page's decode records; the box keeps no
        // loading state of its own.
        QObject::connect(retry, &QPushButton::clicked, this, [this] { this->reader.retryPage(this->page); });
        refreshTexts();
        refresh();
    }

    void refreshTexts()
    {
        // Runs in the constructor too, when localizations may be lacking; the accessible name is
        // set in either case and the other texts wait for a later call.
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
        const QImage image = reader.images.value(page);
        if (!image.isNull())
            shown = image; // the previous image stays while a newer one decodes
        else if (!reader.state().isCached(page))
            shown = QImage();
        // Two kinds of failure end in the same view: the page could not be loaded, or its bytes
        // arrived but gave no image. A page that still shows an image is not counted as failed.
        const bool failed = shown.isNull()
                            && (reader.state().isFailed(page) || reader.undecodable.contains(page));
        // isVisible is false as long as the box itself is hidden, so a box that is built already
        // failed is shown without an announcement, and later refreshes of the same failure stay
        // silent.
        const bool wasFailed = failure->isVisible();
        failure->setVisible(failed);
        loading->setVisible(!failed && shown.isNull());
        if (failed && !wasFailed && isVisible()) {
            // A live region: the failure is announced when it appears.
            kit::announce(failureText);
        }
        update();
    }

    bool showsImage() const { return !shown.isNull(); }
    // Asks isHidden, not isVisible, so the answer holds even while the box or its window is not on
    // screen.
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
        // White is painted before the image, so a page that is loading or failed already looks
        // like paper, and so do the margins an image leaves.
        painter.fillPath(outline, Qt::white);
        if (!shown.isNull()) {
            painter.setClipPath(outline);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // Fits the image without distortion and centres it: 1200 by 1400 pixels in a card of
            // 600 by 800 become 600 by 700, with 50 pixels of white above and below.
            QSizeF fitted = QSizeF(shown.size()).scaled(card.size(), Qt::KeepAspectRatio);
            const QRectF target(card.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
            painter.drawImage(target, shown);
        }
    }

private:
    // The boxes are children of the viewport and call back into the reader, so they must not be
    // used after it.
    DocumentReader &reader;
    int page;
    // Kept apart from the reader's images, so that the box can go on showing the old picture after
    // the reader has dropped it.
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
        // Lies over the whole viewport, so it must let the mouse through or clicks beside the
        // pages would not reach it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Filled by placeBoxes with the boxes' geometry. The widget covers the viewport from its
    // origin, so the coordinates fit without mapping.
    QList<QRect> cards;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (const QRect &card : cards) {
            // Three rounded rectangles from wide to narrow, with alpha 10, 16 and 22; they
            // overlap, so the shadow is darkest next to the card. Each is moved down by one pixel:
            // the widest reaches 2 pixels above the card and 4 below.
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
    // Runs on a worker thread and so touches nothing but its own copy of the bytes. When loading
    // fails the image stays null, which decode takes as the sign of an undecodable page.
    QImage decoded;
    decoded.loadFromData(bytes);
    return decoded;
}

// Edges rounded to whole pixels, so that neighbouring boxes meet without gaps or overlaps.
QRect pixelRect(const QRectF &rect)
{
    const int left = int(std::lround(rect.left()));
    const int top = int(std::lround(rect.top()));
    // Takes the size from the rounded edges, not from the rounded size. A box from 10.4 to 30.7
    // becomes 10 to 31, height 21, and a neighbour starting at 30.7 also begins at 31; rounding
    // the height of 20.3 to 20 would leave a gap.
    return QRect(left, top, int(std::lround(rect.right())) - left, int(std::lround(rect.bottom())) - top);
}

} // namespace

using document_reader_detail::PageBox;
using document_reader_detail::StripShadows;

// A clock is made only when none is given. readerClock may refer to ownClock and the state uses
// readerClock, so the members have to be declared in that order: ownClock, readerClock, viewState.
DocumentReader::DocumentReader(int pageCount, PageLoader loadPage, int initialPage, QString singlePageLabel,
                               Clock *clock, QWidget *parent)
    : LocalizedWidget(parent), ownClock(clock ? nullptr : std::make_unique<SystemClock>()),
      readerClock(clock ? *clock : *ownClock),
      viewState(
          std::make_unique<DocumentReaderState>(pageCount, std::move(loadPage), initialPage, readerClock)),
      singlePageText(std::move(singlePageLabel))
{
    retextAlsoOn(RetextOn::scope);
    identified(QStringLiteral("document-reader"), this);
    identified(QStringLiteral("document-pages-surface"), viewport());
    setFrameShape(QFrame::NoFrame);
    // Clicks give the reader focus; Tab passes it by. Its keys work without that click: wherever
    // the focus is on the screen, they come here as if pressed on the pages.
    setFocusPolicy(Qt::ClickFocus);
    // Pairs the sequences that trigger a key with the one combination passed on. Ctrl with equals
    // counts as Ctrl with plus, for keyboards where plus needs Shift.
    const std::pair<QList<QKeySequence>, QKeyCombination> readingKeys[] = {
        {{QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
         Qt::CTRL | Qt::Key_Plus},
        {{QKeySequence(Qt::CTRL | Qt::Key_Minus)}, Qt::CTRL | Qt::Key_Minus},
        {{QKeySequence(Qt::CTRL | Qt::Key_0)}, Qt::CTRL | Qt::Key_0},
        {{QKeySequence(Qt::Key_PageDown)}, QKeyCombination(Qt::Key_PageDown)},
        {{QKeySequence(Qt::Key_PageUp)}, QKeyCombination(Qt::Key_PageUp)},
    };
    for (const auto &[sequences, combination] : readingKeys)
        kit::screenShortcut(this, sequences, [this, combination] {
            // Handed straight to keyPressEvent and not sent through the event system, so it does
            // not depend on who has the focus.
            QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
            keyPressEvent(&press);
        });
    // Shown even when the pages fit: a bar that came and went would change the viewport's width,
    // and with it the page layout. balanceScrollBar also counts on its room being taken.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without this the viewport would not get the touch events that viewportEvent hands to
    // handleTouch.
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
    // Must be made before the first page box. placeBoxes looks it up with findChild, which tells
    // classes apart by meta-object; StripShadows and PageBox have no Q_OBJECT and pass as plain
    // widgets, so the first child is what is found.
    new StripShadows(viewport());

    // A child of the reader and not of the viewport, so it is placed in the reader's coordinates
    // and is not among the viewport's children when the shadows are looked up.
    pillLabel = identified(QStringLiteral("document-page-indicator"), new QLabel(this));
    pillLabel->setTextFormat(Qt::PlainText);
    pillLabel->setAlignment(Qt::AlignCenter);
    pillLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    kit::setSurfaceStyle(pillLabel, "pagePill");
    pillOpacity = new QGraphicsOpacityEffect(pillLabel);
    pillOpacity->setOpacity(0);
    pillLabel->setGraphicsEffect(pillOpacity);
    pillLabel->hide();
    pillAnimation = new QPropertyAnimation(pillOpacity, "opacity", this);
    pillAnimation->setDuration(int(pillFade.count()));
    // Fading in ends here too, so the opacity tells the cases apart: only a finished fade-out is
    // reported to the state.
    connect(pillAnimation, &QPropertyAnimation::finished, this, [this] {
        if (pillOpacity->opacity() <= 0)
            viewState->pillFadeEnded();
    });

    zoomAnimation = new QVariantAnimation(this);
    zoomAnimation->setDuration(int(zoomDuration.count()));
    zoomAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // Setting the start or end value of a stopped animation can emit valueChanged as well; without
    // the test on Running, preparing a zoom would already move the pages.
    connect(zoomAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (zoomAnimation->state() == QAbstractAnimation::Running)
            viewState->transform(zoomFocal, zoomFocal, value.toDouble());
    });
    connect(zoomAnimation, &QVariantAnimation::finished, this,
            [this] { viewState->transform(zoomFocal, zoomFocal, zoomAnimation->endValue().toDouble()); });

    flingAnimation = new QVariantAnimation(this);
    flingAnimation->setDuration(400);
    flingAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // Runs from 0 to 1 as a share of the way; fling supplies the distance and pans by the
    // difference between two steps.
    flingAnimation->setStartValue(0.0);
    flingAnimation->setEndValue(1.0);

    viewState->setReducedMotion(reducedMotion());
    // Connected after the pill and the animations are made, because onStateChanged uses them.
    connect(viewState.get(), &DocumentReaderState::changed, this, &DocumentReader::onStateChanged);
    refreshTexts();
    updatePill();
}

DocumentReader::~DocumentReader()
{
    // The tap callback uses this object, so it must not fire any more. The state is also
    // disconnected before it is destroyed, so that a last change cannot reach a reader that is
    // being torn down.
    readerClock.cancelTimer(tapTimer);
    // The state goes before the clock it uses.
    disconnect(viewState.get(), nullptr, this, nullptr);
    viewState.reset();
}

bool DocumentReader::reducedMotion() const
{
    // A value set on this reader wins over the platform's setting, which is read anew on each
    // call.
    return reducedMotionOverride.value_or(PlatformPrefs::current().reducedMotion());
}

bool DocumentReader::zoomAnimating() const
{
    return zoomAnimation->state() == QAbstractAnimation::Running;
}

QString DocumentReader::pageLabel(int page) const
{
    // Numbering makes no sense for a single page, so the label given by the caller stands in.
    // Without localizations a longer document answers an empty label.
    if (viewState->pageCount() < 2)
        return singlePageText;
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    return l ? l->originalPageLabel(page, viewState->pageCount()) : QString();
}

void DocumentReader::setSinglePageLabel(const QString &label)
{
    if (label == singlePageText)
        return;
    singlePageText = label;
    refreshTexts();
}

void DocumentReader::retryPage(int page)
{
    // The records go before the state is asked, so that a refresh during retry no longer finds the
    // old failure. Clearing decodedFrom matters too: if the same bytes arrive again, decodeWanted
    // would otherwise take them as already decoded.
    undecodable.remove(page);
    images.remove(page);
    decodedFrom.remove(page);
    viewState->retry(page);
}

// ---- state to widgets

void DocumentReader::onStateChanged(DocumentReaderState::Changes changes)
{
    using Change = DocumentReaderState::Change;
    // Layout comes before pages: placeBoxes creates and removes boxes, and the refresh below then
    // reaches those that remain.
    if (changes & (Change::layout | Change::offsets)) {
        syncScrollBars();
        placeBoxes();
    }
    if (changes & Change::pages) {
        // Decoding goes first because it also drops images that are no longer wanted; the boxes
        // then read the images that are left.
        decodeWanted();
        refreshBoxes();
    }
    if (changes & Change::currentPage)
        refreshTexts();
    if (changes & Change::pill)
        updatePill();
    // A pinch takes over from a running zoom animation; otherwise both would set the zoom in turn.
    if ((changes & Change::pointers) && viewState->pinching())
        stopZoomAnimation();
}

void DocumentReader::syncViewport()
{
    viewState->setReducedMotion(reducedMotion());
    // Reads the viewport's size, so balanceScrollBar must have set the margins before. A change of
    // layout then comes back through onStateChanged.
    viewState->setViewport(viewport()->width(), viewport()->height(), isRightToLeft());
    placePill();
}

void DocumentReader::syncScrollBars()
{
    // setRange and setValue call scrollContentsBy at once. Without the flag, bars that are only
    // half updated would be written back to the state as if the user had moved them.
    syncing = true;
    QScrollBar *vertical = verticalScrollBar();
    // Rounded up, so that the rounded offset always fits: with a maximum of 100.7 the value can be
    // 101, which a range cut to 100 would refuse.
    vertical->setRange(0, int(std::ceil(viewState->maxVertical())));
    vertical->setPageStep(std::max(1, viewport()->height()));
    vertical->setSingleStep(40);
    vertical->setValue(int(std::lround(viewState->verticalOffset())));
    QScrollBar *horizontal = horizontalScrollBar();
    horizontal->setRange(0, int(std::ceil(viewState->maxHorizontal())));
    horizontal->setPageStep(std::max(1, viewport()->width()));
    horizontal->setSingleStep(40);
    horizontal->setValue(int(std::lround(viewState->horizontalOffset())));
    syncing = false;
}

void DocumentReader::scrollContentsBy(int, int)
{
    if (syncing)
        return;
    // The scroll bars moved (dragged, clicked or by the keyboard).
    const double y = verticalScrollBar()->value();
    // Both bars are read before either value is applied, since a change of the state can run
    // syncScrollBars and put the other bar back to its old place.
    const double x = horizontalScrollBar()->value();
    // The bars hold whole pixels and the state fractions: an offset of 100.4 shows as 100, and the
    // difference of 0.4 is no movement. Writing it back would lose the fraction.
    if (std::abs(x - viewState->horizontalOffset()) >= 1)
        viewState->setHorizontalOffset(x);
    if (std::abs(y - viewState->verticalOffset()) >= 1)
        viewState->scrollTo(y);
}

void DocumentReader::placeBoxes()
{
    auto *shadows = viewport()->findChild<StripShadows *>(QString(), Qt::FindDirectChildrenOnly);
    // Before the first layout there are no positions to use, so the shadows are cleared and the
    // boxes are left as they are.
    if (!viewState->laidOut()) {
        shadows->cards.clear();
        return;
    }
    const double y = viewState->verticalOffset();
    const double h = viewState->viewportHeight();
    // One viewport height beyond the visible area on both sides.
    const int first = viewState->indexAt(std::max(0.0, y - h));
    // With an offset of 1000 and a height of 800, boxes are kept from 200 to 2600, while 1000 to
    // 1800 is in view.
    const int last = viewState->indexAt(y + 2 * h);
    for (auto it = boxes.begin(); it != boxes.end();) {
        // Slots count from 0 and pages from 1; boxes is keyed by page.
        const int slot = it.key() - 1;
        if (slot < first || slot > last) {
            delete it.value();
            it = boxes.erase(it);
        } else {
            ++it;
        }
    }
    // Centres the page in the strip, then shifts by the strip's position: a strip of 1200 with
    // pages of 1000 and a strip left of 50 puts them at 50.
    const double left = (viewState->stripWidth() - viewState->pageWidth()) / 2 - viewState->stripLeft();
    shadows->cards.clear();
    shadows->setGeometry(viewport()->rect());
    for (int slot = first; slot <= last; ++slot) {
        const int page = slot + 1;
        PageBox *box = boxes.value(page);
        if (!box) {
            box = new PageBox(*this, page, viewport());
            boxes.insert(page, box);
            box->show();
        }
        const QRectF geometry(left, viewState->pageTop(slot) - y, viewState->pageWidth(),
                              viewState->pageHeight(slot));
        box->setGeometry(pixelRect(geometry));
        // Takes the box's rounded geometry, not the fractional one, so that the shadow sits
        // exactly on the card's edges.
        shadows->cards << box->geometry();
    }
    // Keeps the shadows behind boxes added in this pass, and first among the viewport's children,
    // where the lookup above expects them.
    shadows->lower();
    shadows->update();
}

void DocumentReader::refreshBoxes()
{
    for (PageBox *box : std::as_const(boxes))
        box->refresh();
}

void DocumentReader::refreshTexts()
{
    for (PageBox *box : std::as_const(boxes))
        box->refreshTexts();
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    if (l)
        pillLabel->setText(l->readerPageIndicator(viewState->currentPage(), viewState->pageCount()));
    // A new number or language can change the label's width, so the pill is centred again.
    placePill();
}

// ---- page pill

void DocumentReader::updatePill()
{
    // The pill has three states: not shown (hidden at once), shown and visible (fading in or
    // opaque), and shown but no longer visible (fading out until pillFadeEnded is reported).
    if (!viewState->pillShown()) {
        pillAnimation->stop();
        pillOpacity->setOpacity(0);
        pillLabel->hide();
        return;
    }
    pillLabel->show();
    pillLabel->raise();
    placePill();
    const double target = viewState->pillVisible() ? 1.0 : 0.0;
    if (reducedMotion()) {
        pillAnimation->stop();
        pillOpacity->setOpacity(target);
        // No animation runs here, so its finished signal will not come and the end of the fade has
        // to be reported directly.
        if (target == 0)
            viewState->pillFadeEnded();
        return;
    }
    // Repeated updates with the same target let the fade go on; starting it again would stretch it
    // with each scroll step.
    if (pillAnimation->state() == QAbstractAnimation::Running
        && pillAnimation->endValue().toDouble() == target)
        return;
    pillAnimation->stop();
    // Starts from the present opacity, so a fade that is turned round at 0.4 goes back from 0.4
    // without a jump.
    pillAnimation->setStartValue(pillOpacity->opacity());
    pillAnimation->setEndValue(target);
    pillAnimation->start();
}

void DocumentReader::placePill()
{
    // Guards against a call that comes before the constructor has made the label.
    if (!pillLabel)
        return;
    pillLabel->adjustSize();
    const QRect area = viewport()->geometry();
    // QRect's bottom is the last row inside, hence the 1. With a viewport from 0 to 800, a
    // clearance of 60 and a pill 24 high, the top is 800 - 60 - 16 - 24 = 700. A negative
    // clearance counts as 0.
    pillLabel->move(area.center().x() - pillLabel->width() / 2,
                    area.bottom() + 1 - std::max(0, bottomClearance) - 16 - pillLabel->height());
}

void DocumentReader::setBottomClearance(int pixels)
{
    if (pixels == bottomClearance)
        return;
    bottomClearance = pixels;
    placePill();
}

// ---- decoding

void DocumentReader::decodeWanted()
{
    const QSet<int> &wanted = viewState->wanted();
    for (auto it = images.begin(); it != images.end();) {
        // Images are held for wanted pages with bytes in the cache; the record of the source bytes
        // goes with the image, so a page that returns is decoded again.
        if (!wanted.contains(it.key()) || !viewState->isCached(it.key())) {
            decodedFrom.remove(it.key());
            it = images.erase(it);
        } else {
            ++it;
        }
    }
    for (const int page : wanted) {
        if (!viewState->isCached(page))
            continue;
        const QByteArray bytes = viewState->bytes(page);
        // Compares the bytes themselves, so a page that was loaded anew with other content is
        // decoded again, while repeated changes do not start the same work twice.
        if (decodedFrom.value(page) == bytes || decoding.value(page) == bytes)
            continue;
        kit::launch(nullptr, decode(page, bytes)); // a page that fails shows its retry
    }
}

namespace {

// Decoding a page image takes long enough to be felt: never on the UI thread. A page that
// cannot be decoded answers a null image.
QCoro::Task<QImage> decodeOffThread(QByteArray bytes)
{
    try {
        // The bytes are passed by value, so the worker has its own share even if the state drops
        // the page meanwhile.
        QFuture<QImage> work = QtConcurrent::run(&decodePageImage, bytes);
        co_return co_await work;
    } catch (...) {
        co_return QImage();
    }
}

} // namespace

QCoro::Task<void> DocumentReader::decode(int page, QByteArray bytes)
{
    // Noted before the first wait, so that a decodeWanted call made in the meantime sees this work
    // and does not start it again.
    decoding.insert(page, bytes);
    QCoro::Task<QImage> decodingImage = forOwner(this, decodeOffThread(bytes));
    const QImage image = co_await std::move(decodingImage);
    // If newer bytes arrived during the wait, the entry belongs to their decoding and must stay.
    if (decoding.value(page) == bytes)
        decoding.remove(page);
    // The page may have been dropped, loaded anew or scrolled away during the wait. A late result
    // is discarded, so an old image cannot replace a newer one.
    if (!viewState->isCached(page) || viewState->bytes(page) != bytes || !viewState->wanted().contains(page))
        co_return;
    if (image.isNull()) {
        undecodable.insert(page);
    } else {
        undecodable.remove(page);
        images.insert(page, image);
        decodedFrom.insert(page, bytes);
    }
    // The box may be gone by now, or not made yet; a new one reads the image when it is built.
    if (PageBox *box = boxes.value(page))
        box->refresh();
    // Also emitted when the bytes gave no image; a discarded result returns earlier and emits
    // nothing.
    emit pageDecoded(page);
}

// ---- zoom

void DocumentReader::stopZoomAnimation()
{
    if (zoomAnimation->state() == QAbstractAnimation::Running) {
        // The finished handler jumps to the end value. It is taken off during the stop, so that
        // the zoom stays where it was interrupted, and put back for the next animation.
        disconnect(zoomAnimation, &QVariantAnimation::finished, this, nullptr);
        zoomAnimation->stop();
        connect(zoomAnimation, &QVariantAnimation::finished, this,
                [this] { viewState->transform(zoomFocal, zoomFocal, zoomAnimation->endValue().toDouble()); });
    }
}

void DocumentReader::animateZoom(QPointF focal, double target)
{
    // Stopped first, so that the new run starts from the zoom reached so far and not from the old
    // target.
    stopZoomAnimation();
    // Clamped before the start, so that the animation ends on a zoom that can be reached and does
    // not spend its last part standing at the limit.
    target = std::clamp(target, DocumentReaderState::minZoom, DocumentReaderState::maxZoom);
    if (reducedMotion()) {
        viewState->transform(focal, focal, target);
        return;
    }
    zoomFocal = focal;
    zoomAnimation->setStartValue(viewState->zoom());
    zoomAnimation->setEndValue(target);
    zoomAnimation->start();
}

// ---- input

void DocumentReader::keyPressEvent(QKeyEvent *event)
{
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    // Keys have no pointer position, so they zoom about the middle of the viewport.
    const QPointF centre(viewState->viewportWidth() / 2, viewState->viewportHeight() / 2);
    if (command) {
        switch (event->key()) {
        case Qt::Key_Equal:
        case Qt::Key_Plus:
            animateZoom(centre, viewState->zoom() * DocumentReaderState::zoomStep);
            event->accept();
            return;
        case Qt::Key_Minus:
            animateZoom(centre, viewState->zoom() / DocumentReaderState::zoomStep);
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
    // Page keys and arrows go to the scroll area, which moves its bars; the movement reaches the
    // state through scrollContentsBy.
    QAbstractScrollArea::keyPressEvent(event);
}

void DocumentReader::pan(QPointF delta)
{
    // The pages follow the pointer, so offsets change against it. A drag of 10 to the right and 5
    // down scrolls by -10 and -5; from right to left the horizontal offset grows the other way and
    // the step is +10.
    const double dx = viewState->rtl() ? delta.x() : -delta.x();
    viewState->scrollBy(dx, -delta.y());
}

void DocumentReader::fling(QPointF velocity)
{
    // A drag let go at less than 50 pixels a second just stops, as it does with reduced motion.
    if (reducedMotion() || std::hypot(velocity.x(), velocity.y()) < 50)
        return;
    // The pages go on with the drag's velocity and come to rest.
    const QPointF distance = velocity * 0.3;
    // Holds the share already panned, so that each step adds the difference: for a way of 300
    // pixels, progress 0.5 and then 0.8 pan by 150 and then 90. It is shared because the handler
    // needs to change it between calls.
    auto done = std::make_shared<double>(0.0);
    flingAnimation->stop();
    // Removes the handler of the previous fling, which would otherwise pan along with the new one.
    disconnect(flingAnimation, &QVariantAnimation::valueChanged, this, nullptr);
    connect(flingAnimation, &QVariantAnimation::valueChanged, this,
            [this, distance, done](const QVariant &v) {
                const double progress = v.toDouble();
                pan(distance * (progress - *done));
                *done = progress;
            });
    flingAnimation->start();
}

void DocumentReader::scheduleTap()
{
    // A tap waits for the double-click interval, since a second click turns it into a zoom.
    // Earlier waits are replaced, so at most one tap is pending, and a non-zero tapTimer means
    // just that.
    readerClock.cancelTimer(tapTimer);
    tapTimer =
        readerClock.startTimer(std::chrono::milliseconds(QApplication::doubleClickInterval()), this, [this] {
            // Reset before the signal, so that a slot which handles it finds no tap pending.
            tapTimer = 0;
            emit tapped();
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
            // The exponent allows part steps and several at once: an angle of 240 is two notches
            // and zooms by the square of zoomStep, while 60 gives its square root.
            viewState->transform(position, position,
                                 viewState->zoom() * std::pow(DocumentReaderState::zoomStep, notches));
        }
        event->accept();
        return;
    }
    QPointF pixels = event->pixelDelta();
    // Devices without pixel deltas report angles: one notch of 120 with 3 lines set in the system
    // makes 1 * 3 * 20 = 60 pixels.
    if (pixels.isNull())
        pixels = QPointF(event->angleDelta()) / 120.0 * QApplication::wheelScrollLines() * 20;
    // Wheel deltas point towards the start; offsets grow towards the end.
    const double dx = -pixels.x();
    const double dy = -pixels.y();
    // Sideways movement counts only while zoomed; at the normal zoom it is dropped and the strip
    // moves up and down.
    if (viewState->zoomed())
        viewState->scrollBy(viewState->rtl() ? -dx : dx, dy);
    else
        viewState->scrollBy(0, dy);
    event->accept();
}

void DocumentReader::handleTouch(QTouchEvent *event)
{
    // Read before the event's points are handled, because pointerDown and pointerUp below change
    // the count.
    const bool single = viewState->pointersDown() <= 1;
    for (const QEventPoint &point : event->points()) {
        switch (point.state()) {
        case QEventPoint::Pressed:
            viewState->pointerDown(point.id(), point.position());
            setFocus(Qt::MouseFocusReason);
            pressPosition = point.position();
            moved = false;
            flingAnimation->stop();
            break;
        case QEventPoint::Updated:
            // One finger scrolls here; with more fingers the movement goes to the state alone,
            // through pointerMove.
            if (single && viewState->pointersDown() == 1) {
                const QPointF delta = point.position() - point.lastPosition();
                if ((point.position() - pressPosition).manhattanLength() > QApplication::startDragDistance())
                    moved = true;
                // moved stays set until the next press, so a finger that returns to its start goes
                // on dragging and does not end as a tap.
                if (moved) {
                    if (viewState->zoomed())
                        pan(delta);
                    else
                        viewState->scrollBy(0, -delta.y());
                }
            }
            viewState->pointerMove(point.id(), point.position());
            break;
        case QEventPoint::Released:
            viewState->pointerUp(point.id());
            if (viewState->pointersDown() == 0 && !moved) {
                // A second tap zooms if it comes while the first is pending and lands less than 40
                // pixels away: from (100, 100) to (120, 115) is 25. Farther off it replaces the
                // first, and a single tapped follows.
                if (tapTimer && QLineF(point.position(), doubleClickPosition).length() < 40) {
                    readerClock.cancelTimer(tapTimer);
                    tapTimer = 0;
                    animateZoom(point.position(), viewState->toggledZoom());
                } else {
                    doubleClickPosition = point.position();
                    scheduleTap();
                }
            }
            break;
        default:
            break;
        }
    }
    if (event->type() == QEvent::TouchCancel) {
        // A cancelled touch brings no normal release, so its fingers are lifted here; otherwise
        // they would stay counted as down and block one-finger scrolling.
        for (const QEventPoint &point : event->points())
            viewState->pointerUp(point.id());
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
        flingAnimation->stop();
        pressPosition = mouse->position();
        lastDragPosition = mouse->position();
        lastDragTime = QDateTime::currentMSecsSinceEpoch();
        dragVelocity = QPointF();
        moved = false;
        // Dragging with the mouse moves the pages only when they are zoomed; otherwise the press
        // can still become a tap.
        dragging = viewState->zoomed() && !viewState->pinching();
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!(mouse->buttons() & Qt::LeftButton))
            break;
        if ((mouse->position() - pressPosition).manhattanLength() > QApplication::startDragDistance())
            moved = true;
        if (dragging && viewState->zoomed()) {
            const QPointF delta = mouse->position() - lastDragPosition;
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            // At least 1 ms, since two moves can carry the same time and the division below needs
            // a value above zero. A step of 12 pixels in 8 ms gives 1500 pixels a second.
            const qint64 elapsed = std::max<qint64>(1, now - lastDragTime);
            dragVelocity = delta * (1000.0 / double(elapsed));
            lastDragPosition = mouse->position();
            lastDragTime = now;
            pan(delta);
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        // The fling takes the speed of the last move, not the average of the drag.
        if (dragging && moved)
            fling(dragVelocity);
        dragging = false;
        // Qt sends a release after the double click as well; the flag swallows it, so that a zoom
        // is not followed by a tap.
        if (doubleClicked)
            doubleClicked = false;
        else if (!moved)
            scheduleTap();
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        doubleClicked = true;
        // The first click of the pair was not on the pages: the double click that opened this
        // screen from a row ends here, and is neither a zoom nor a tap.
        if (!tapTimer)
            return true;
        readerClock.cancelTimer(tapTimer);
        tapTimer = 0;
        animateZoom(mouse->position(), viewState->toggledZoom());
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
        // The gesture's position is mapped from the screen, as the state expects viewport
        // coordinates.
        const QPointF position = viewport()->mapFromGlobal(gesture->globalPosition());
        if (gesture->gestureType() == Qt::BeginNativeGesture) {
            nativeScale = 1;
            viewState->trackpadZoomStart();
        } else if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // Each event carries only its own change, so the scale since the gesture began is
            // built up by multiplying: 0.1 and then 0.2 make 1.1 * 1.2 = 1.32.
            nativeScale *= 1 + gesture->value();
            stopZoomAnimation();
            viewState->trackpadZoomUpdate(position, nativeScale);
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
    // Comes first because the margins change the viewport's size, which syncViewport reads at the
    // end.
    balanceScrollBar();
    QAbstractScrollArea::resizeEvent(event);
    syncViewport();
}

void DocumentReader::balanceScrollBar()
{
    // The strip's scroll bar takes one side; as much kept free on the other keeps the pages
    // centred under the bars, the floating button and the pill, where the loading page stands.
    const int bar = verticalScrollBar()->sizeHint().width();
    // From left to right the bar is on the right and the margin goes left; from right to left they
    // swap. A reader 1000 wide with a bar of 14 has a viewport of 972, with 14 on either side.
    const QMargins opposite = isRightToLeft() ? QMargins(0, 0, bar, 0) : QMargins(bar, 0, 0, 0);
    // New margins resize the viewport, which leads back to resizeEvent and here; the comparison
    // ends that round.
    if (viewportMargins() != opposite)
        setViewportMargins(opposite);
}

void DocumentReader::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // The localizations are looked up from this widget, and may be found only once it stands in
    // its window.
    refreshTexts();
}

void DocumentReader::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
}

void DocumentReader::retext()
{
    refreshTexts();
}

void DocumentReader::changeEvent(QEvent *event)
{
    LocalizedWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        // The bar changes sides with the direction, so the free band has to move before the state
        // is given the size and the new direction.
        balanceScrollBar();
        syncViewport();
    }
}
