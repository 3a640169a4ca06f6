#include "ui/document_kit/reader_sheet.h"

#include "l10n/app_localizations.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/message_host.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {

// The band at the top of the sheet: a short bar in the middle, a button that closes the sheet.
class SheetHandle : public QPushButton
{
public:
    explicit SheetHandle(QWidget *parent) : QPushButton(parent)
    {
        setObjectName(QStringLiteral("reader-sheet-handle"));
        setFixedHeight(ReaderSheet::handleHeight);
        setFlat(true);
        setCursor(Qt::SizeVerCursor);
        kit::setSurfaceStyle(this, "sheetHandle");
        // A pointer's grip, no Tab stop: Escape closes the sheet from the keyboard, and assistive
        // technology still finds it as the close button it is.
        setFocusPolicy(Qt::NoFocus);
        kit::markInitialFocus(this, false);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OvraColors::line);
        const QRectF bar((width() - 32) / 2.0, (height() - 4) / 2.0, 32, 4);
        painter.drawRoundedRect(bar, 2, 2);
    }
};

// Moving the pointer this far turns a press on the handle into a drag.
constexpr int dragThreshold = 6;

// Let go this far below the smallest size, the sheet closes.
constexpr qreal closeBelow = ReaderSheet::minSize - 0.08;

OvraSheet::Options readerSheetOptions()
{
    OvraSheet::Options options;
    options.maxWidth = ReaderSheet::maxWidth;
    options.scrim = OvraColors::ink;
    options.scrim.setAlphaF(0.32);
    options.heightShare = ReaderSheet::initialSize;
    options.minHeight = ReaderSheet::handleHeight;
    return options;
}

} // namespace

ReaderSheet::ReaderSheet(QWidget *window, Builder contentBuilder, const QString &label,
                         SheetChanges *changeSource, Options sheetOptions)
    : OvraSheet(window, readerSheetOptions()), content(std::move(contentBuilder)),
      options(std::move(sheetOptions)), changes(changeSource)
{
    QWidget *sheet = panel();
    sheet->setObjectName(QStringLiteral("reader-sheet"));
    kit::setSurfaceStyle(sheet, "readerSheet");
    sheet->setAccessibleName(label);
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The handle stands above the scrolled part: it spans the whole panel whatever the scroll
    // bar takes, and stays in view when a message bar pushes the view's content up.
    handle = new SheetHandle(sheet);
    handle->installEventFilter(this);
    connect(static_cast<QPushButton *>(handle), &QPushButton::clicked, this, [this] { finish(); });
    column->addWidget(handle);

    // The page that carries the sheet's own message bars.
    page = new QWidget(sheet);
    page->setAttribute(Qt::WA_TranslucentBackground, true);
    auto *pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);
    column->addWidget(page, 1);

    auto *scroll = new QScrollArea(page);
    setScrollArea(scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kit::setSurfaceStyle(scroll, "transparent");
    scroll->viewport()->setAutoFillBackground(false);
    auto *inside = new QWidget;
    inside->setAutoFillBackground(false);
    auto *insideColumn = new QVBoxLayout(inside);
    insideColumn->setContentsMargins(0, 0, 0, 0);
    insideColumn->setSpacing(0);
    bodySlot = new QVBoxLayout;
    bodySlot->setSpacing(0);
    // The sheet's own side pad; the body pads its content by the row pad, to the side inset.
    // With a footer the body ends 8 px above the divider, else 24 px above the bottom.
    bodySlot->setContentsMargins(OvraSpace::sheetFrame, 0, OvraSpace::sheetFrame, options.footer ? 8 : 24);
    insideColumn->addLayout(bodySlot);
    insideColumn->addStretch();
    scroll->setWidget(inside);
    if (AppLocalizations::maybeOf(window)) {
        // Named anew when the language changes while the sheet is open.
        QWidget *named = handle;
        LocalizationScope::follow(handle, [named](const AppLocalizations &l) {
            named->setAccessibleName(l.close());
            named->setToolTip(l.close());
        });
    }
    pageColumn->addWidget(scroll, 1);

    if (options.footer) {
        divider = new QWidget(page);
        divider->setObjectName(QStringLiteral("reader-sheet-divider"));
        divider->setFixedHeight(1);
        divider->setAttribute(Qt::WA_StyledBackground, true);
        kit::setSurfaceStyle(divider, "divider");
        pageColumn->addWidget(divider);
        footerPad = new QWidget(page);
        footerSlot = new QVBoxLayout(footerPad);
        footerSlot->setContentsMargins(OvraSpace::sheetInset, 8, OvraSpace::sheetInset, 8);
        pageColumn->addWidget(footerPad);
    }
    if (options.ownMessenger) {
        ownHost = MessageHost::install(page);
        ownHost->setKeepsContentClear(true);
        // The room a bar keeps free shrinks the fixed-height sheet's view from below.
        scroll->viewport()->installEventFilter(this);
    }

    rebuild();
    if (changes)
        connect(changes, &SheetChanges::changed, this, &ReaderSheet::rebuild);
}

void ReaderSheet::rebuild()
{
    if (isDone())
        return;
    const int at = scrollArea()->verticalScrollBar()->value();
    // The old parts go once the current event is over: a button of theirs may be the sender.
    for (QWidget *old : {body, footerBody}) {
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    body = content ? content(page) : nullptr;
    if (body)
        bodySlot->addWidget(body);
    footerBody = options.footer ? options.footer(page) : nullptr;
    if (footerBody) {
        footerSlot->addWidget(footerBody);
        // A footer that shows nothing for now takes its divider and padding with it: a message
        // bar then sits at the sheet's foot, not under a rule over an empty band.
        footerBody->installEventFilter(this);
        showFooter();
    }
    QPointer<QScrollArea> area(scrollArea());
    QTimer::singleShot(0, this, [area, at] {
        if (area)
            area->verticalScrollBar()->setValue(at);
    });
}

void ReaderSheet::setSheetSize(qreal share)
{
    setHeightShare(std::clamp(share, 0.0, maxSize));
}

qreal ReaderSheet::snapped(qreal share)
{
    const std::array<qreal, 3> stops{minSize, initialSize, maxSize};
    return *std::min_element(stops.begin(), stops.end(),
                             [share](qreal a, qreal b) { return std::abs(a - share) < std::abs(b - share); });
}

void ReaderSheet::showFooter()
{
    const bool shown = footerBody && footerBody->isVisibleTo(page);
    if (divider)
        divider->setVisible(shown);
    if (footerPad)
        footerPad->setVisible(shown);
}

bool ReaderSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == footerBody
        && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        showFooter();
    if (ownHost && watched == scrollArea()->viewport() && event->type() == QEvent::Resize) {
        // While a message shows, what stood above the bar (an Explain button) does not slip
        // under it: the view moves up as far as the lowest button that was in view needs, so
        // the sheet's head stays where the buttons fit; a view without a button in it keeps
        // its lower edge where it was.
        const auto *resize = static_cast<QResizeEvent *>(event);
        const int lost = resize->oldSize().height() - resize->size().height();
        QWidget *content = scrollArea()->widget();
        if (ownHost->isShowing() && lost > 0 && content
            && resize->oldSize().width() == resize->size().width()) {
            const int top = scrollArea()->verticalScrollBar()->value();
            std::optional<int> lowest;
            for (QAbstractButton *button : content->findChildren<QAbstractButton *>()) {
                if (!button->isVisibleTo(content))
                    continue;
                const int y = button->mapTo(content, QPoint(0, 0)).y();
                if (y >= top && y + button->height() <= top + resize->oldSize().height())
                    lowest = std::max(lowest.value_or(0), y + button->height());
            }
            int move =
                lowest ? std::clamp(*lowest + OvraSpace::s - (top + resize->size().height()), 0, lost) : lost;
            // With the focus in the sheet (a row just saved takes it) the view keeps that in sight
            // and moves no further: the sheet's title and the row's top stay where they were
            // whenever the focus still fits above the bar.
            QWidget *focus = QApplication::focusWidget();
            if (focus && content->isAncestorOf(focus) && focus->isVisibleTo(content)) {
                const int y = focus->mapTo(content, QPoint(0, 0)).y();
                const int need = y + focus->height() + OvraSpace::s - (top + resize->size().height());
                move = std::clamp(need, 0, std::max(0, std::min(lost, y - OvraSpace::l - top)));
            }
            // The area sets its new range once the event has passed this filter.
            QPointer<QScrollArea> area(scrollArea());
            if (move > 0)
                QTimer::singleShot(0, this, [area, move] {
                    if (area)
                        area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + move);
                });
        }
    }
    if (watched == handle) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton) {
                pressed = true;
                dragged = false;
                pressY = mouse->globalPosition().toPoint().y();
                pressSize = sheetSize();
            }
            break;
        }
        case QEvent::MouseMove: {
            if (!pressed || height() <= 0)
                break;
            const int moved = static_cast<QMouseEvent *>(event)->globalPosition().toPoint().y() - pressY;
            if (!dragged && std::abs(moved) < dragThreshold)
                break;
            dragged = true;
            setSheetSize(pressSize - qreal(moved) / height());
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (pressed && dragged) {
                pressed = false;
                dragged = false;
                if (sheetSize() < closeBelow)
                    finish();
                else
                    setSheetSize(snapped(sheetSize()));
                return true; // a drag is no tap
            }
            pressed = false;
            break;
        default:
            break;
        }
    }
    return OvraSheet::eventFilter(watched, event);
}

QCoro::Task<void> showReaderSheet(QWidget *context, ReaderSheet::Builder content, QString label,
                                  SheetChanges *changes, ReaderSheet::Options options)
{
    auto *sheet =
        new ReaderSheet(sheetHostFor(context), std::move(content), label, changes, std::move(options));
    QCoro::Task<QVariant> showing = showSheetResult(context, sheet);
    co_await std::move(showing);
}
