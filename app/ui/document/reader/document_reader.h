#pragma once

#include "ui/document/reader/document_reader_state.h"
#include "ui/kit/localized_view.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QVariantAnimation;

namespace document_reader_detail {
class PageBox;
}

// The pages of one document as a vertical strip of server-rendered page images: loads them on
// demand through loadPage, keeps a bounded cache, zooms (keyboard, double click, pinch, trackpad,
// Ctrl+wheel) and pans, keeps the reading position while pages of unknown size arrive, offers a
// retry on failed pages and shows the current page in a pill for a moment.
//
// Compressed page images live in the state's cache; decoded images only for the visible pages
// and one on each side, decoded on a worker thread.
class DocumentReader : public LocalizedWidget<QAbstractScrollArea>
{
    Q_OBJECT

public:
    using PageLoader = DocumentReaderState::PageLoader;

    static constexpr std::chrono::milliseconds zoomDuration{220};
    static constexpr std::chrono::milliseconds pillFade{160};

    // clock: the reader's timers (none: the system clock).
    DocumentReader(int pageCount, PageLoader loadPage, int initialPage, QString singlePageLabel,
                   Clock *clock = nullptr, QWidget *parent = nullptr);
    ~DocumentReader() override;

    DocumentReaderState &state() { return *viewState; }
    const DocumentReaderState &state() const { return *viewState; }

    // The identifier of the strip: "document-pages-surface".
    QWidget *surface() const { return viewport(); }
    QLabel *pill() const { return pillLabel; }
    // Pages whose decoded image is held.
    QList<int> decodedPages() const { return images.keys(); }
    // Page boxes that exist now (the visible range and one viewport height around it).
    QList<int> builtPages() const { return boxes.keys(); }
    bool zoomAnimating() const;

    // Zooms to target around a point of the viewport, animated unless the platform asks for
    // reduced motion.
    void animateZoom(QPointF focal, double target);
    // Overrides the platform's reduced-motion preference (tests, the gallery).
    void setReducedMotion(bool reduced) { reducedMotionOverride = reduced; }
    // How far up from the reader's bottom edge something floats over it (the screen's Explain
    // button): the page pill stands clear above it.
    void setBottomClearance(int pixels);
    QLabel *pagePill() const { return pillLabel; }
    // The label of a single page, for a change of language.
    void setSinglePageLabel(const QString &label);

signals:
    // A page image finished decoding (tests and the gallery wait for it).
    void pageDecoded(int page);
    // A single click or tap on the pages that is not part of a double click.
    void tapped();

protected:
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void retext() override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void balanceScrollBar();
    friend class document_reader_detail::PageBox;

    void onStateChanged(DocumentReaderState::Changes changes);
    void syncViewport();
    void syncScrollBars();
    void placeBoxes();
    void refreshBoxes();
    void refreshTexts();
    void updatePill();
    void placePill();
    void decodeWanted();
    QCoro::Task<void> decode(int page, QByteArray bytes);
    QString pageLabel(int page) const;
    void retryPage(int page);
    bool reducedMotion() const;
    void stopZoomAnimation();
    void handleWheel(class QWheelEvent *event);
    void handleTouch(class QTouchEvent *event);
    void pan(QPointF delta);
    void fling(QPointF velocity);
    void scheduleTap();

    std::unique_ptr<Clock> ownClock;
    Clock &readerClock;
    std::unique_ptr<DocumentReaderState> viewState;
    QString singlePageText;

    QHash<int, document_reader_detail::PageBox *> boxes;
    QHash<int, QImage> images;
    QHash<int, QByteArray> decodedFrom; // the bytes each held image was decoded from
    QHash<int, QByteArray> decoding; // the bytes each running decode works on
    QSet<int> undecodable;

    QLabel *pillLabel = nullptr;
    int bottomClearance = 0;
    QGraphicsOpacityEffect *pillOpacity = nullptr;
    QPropertyAnimation *pillAnimation = nullptr;
    QVariantAnimation *zoomAnimation = nullptr;
    QVariantAnimation *flingAnimation = nullptr;
    QPointF zoomFocal;
    bool syncing = false;
    std::optional<bool> reducedMotionOverride;

    // Mouse: press position, drag, and a single click waiting to be told from a double click.
    QPointF pressPosition;
    QPointF lastDragPosition;
    qint64 lastDragTime = 0;
    QPointF dragVelocity;
    bool dragging = false;
    bool moved = false;
    bool doubleClicked = false;
    Clock::TimerId tapTimer = 0;
    QPointF doubleClickPosition;
    double nativeScale = 1;
};
