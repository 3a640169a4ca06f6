#include "ui/kit/ovra_sheet.h"

#include "ui/kit/keyboard.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/navigator.h"
#include "ui/kit/tokens.h"
#include <QApplication>

#include <QCoroSignal>
#include <QPointer>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int handleBlockHeight = 4 + 2 * 11;

// Lives in the waiting coroutine, so the sheet's end reaches the coroutine even when the sheet
// dies with its window.
class SheetWaiter : public QObject
{
    Q_OBJECT
signals:
    void done(const QVariant &result);
};

} // namespace

OvraSheet::OvraSheet(QWidget *window, Options sheetOptions)
    : QWidget(window), options(std::move(sheetOptions))
{
    setAttribute(Qt::WA_StyledBackground, false);
    setFocusPolicy(Qt::StrongFocus);

    panelWidget = new QWidget(this);
    panelWidget->setAttribute(Qt::WA_StyledBackground, true);

    window->installEventFilter(this);
    connect(QGuiApplication::inputMethod(), &QInputMethod::keyboardRectangleChanged, this,
            &OvraSheet::relayout);
    // Focus that lands outside (a click cannot: the scrim takes it) comes back into the sheet.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        keepFocus(now);
        // A focused control that goes (a list made anew, a button hidden while busy) leaves the
        // focus in the sheet, not nowhere.
        if (!now && old && isAncestorOf(old))
            QTimer::singleShot(0, this, &OvraSheet::regainFocus);
    });
    relayout();
}

OvraSheet::OvraSheet(QWidget *window, const Builder &builder, const Builder &footer)
    : OvraSheet(window, Options())
{
    buildFrame(builder, footer);
    relayout();
}

// The handle, the scrolling content and the footer under a divider.
void OvraSheet::buildFrame(const Builder &builder, const Builder &footer)
{
    panelWidget->setObjectName(QStringLiteral("ovra-sheet-panel"));
    auto *column = new QVBoxLayout(panelWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *handleRow = new QWidget(panelWidget);
    handleRow->setFixedHeight(handleBlockHeight);
    handle = new QWidget(handleRow);
    handle->setObjectName(QStringLiteral("ovra-sheet-handle"));
    handle->setAttribute(Qt::WA_StyledBackground, true);
    handle->setFixedSize(32, 4);
    auto *handleLayout = new QHBoxLayout(handleRow);
    handleLayout->setContentsMargins(0, 11, 0, 11);
    handleLayout->addWidget(handle, 0, Qt::AlignHCenter);
    column->addWidget(handleRow);

    scroll = new QScrollArea(panelWidget);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    contentPad = new QWidget;
    contentPad->setAutoFillBackground(false);
    auto *contentLayout = new QVBoxLayout(contentPad);
    contentLayout->setSpacing(0);
    if (QWidget *content = builder ? builder(*this) : nullptr)
        contentLayout->addWidget(content);
    contentLayout->addStretch();
    scroll->setWidget(contentPad);
    column->addWidget(scroll, 1);

    if (footer) {
        divider = new QWidget(panelWidget);
        divider->setObjectName(QStringLiteral("ovra-sheet-divider"));
        divider->setAttribute(Qt::WA_StyledBackground, true);
        divider->setFixedHeight(1);
        column->addWidget(divider);
        footerPad = new QWidget(panelWidget);
        auto *footerLayout = new QVBoxLayout(footerPad);
        if (QWidget *footerContent = footer(*this))
            footerLayout->addWidget(footerContent);
        column->addWidget(footerPad);
    }

    contentPad->installEventFilter(this);
    // A message bar inside the panel asks for room below the content (MessageHost).
    panelWidget->installEventFilter(this);
    if (footerPad)
        footerPad->installEventFilter(this);
}

QList<QWidget *> sheetFocusChain(const QWidget *panel)
{
    QList<QWidget *> chain;
    QWidget *w = const_cast<QWidget *>(panel);
    do {
        w = w->nextInFocusChain();
        if (w != panel && panel->isAncestorOf(w) && w->isVisibleTo(panel) && w->isEnabled()
            && (w->focusPolicy() & Qt::TabFocus) && !chain.contains(w))
            chain.append(w);
    } while (w && w != panel && chain.size() < 10000);
    return chain;
}

QWidget *sheetHostFor(QWidget *context)
{
    QWidget *host = context->window();
    if (LocalizationScope *scope = LocalizationScope::nearest(context)) {
        // Only a root inside the context's own window: a sheet opened from a dialog lies in that
        // dialog, not in the window behind it, which the modal dialog keeps out of reach.
        auto *root = qobject_cast<QWidget *>(scope->parent());
        if (root && (root == host || host->isAncestorOf(root)))
            host = root;
    }
    return host;
}

void showSheetOver(QWidget *context, QWidget *sheet)
{
    if (Navigator *navigator = Navigator::of(context))
        navigator->addOverlay(sheet);
    auto *ovraSheet = qobject_cast<OvraSheet *>(sheet);
    if (ovraSheet) {
        // The window's last focused control when it is not active (a menu that just closed).
        QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : sheet->window()->focusWidget();
        if (focus && focus->window() == sheet->window() && !sheet->isAncestorOf(focus))
            ovraSheet->setOpener(focus);
        kit::keepFocusOrder(ovraSheet->panel());
    }
    sheet->show();
    sheet->raise();
    // Its first field or primary control takes the keys, so typing goes where it belongs.
    QWidget *first = ovraSheet ? kit::initialFocusIn(ovraSheet->panel()) : nullptr;
    if (first)
        first->setFocus(Qt::OtherFocusReason);
    else
        sheet->setFocus();
}

bool OvraSheet::focusNextPrevChild(bool next)
{
    const QList<QWidget *> chain = sheetFocusChain(panelWidget);
    if (chain.isEmpty()) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    const int at = int(chain.indexOf(QApplication::focusWidget()));
    int target;
    if (at < 0)
        target = next ? 0 : int(chain.size()) - 1;
    else
        target = int((at + (next ? 1 : chain.size() - 1)) % chain.size());
    chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool OvraSheet::isTopSheet() const
{
    const QWidget *window = parentWidget();
    if (!window)
        return false;
    const QObjectList &siblings = window->children();
    for (qsizetype i = siblings.indexOf(const_cast<OvraSheet *>(this)) + 1; i < siblings.size(); ++i) {
        auto *other = qobject_cast<OvraSheet *>(siblings[i]);
        if (other && !other->done && other->isVisible())
            return false;
    }
    return true;
}

void OvraSheet::keepFocus(QWidget *now)
{
    if (done || !now || !isVisible() || now == this || isAncestorOf(now))
        return;
    // Only the widgets under the scrim: other windows (dialogs, menus) keep what they get.
    if (now->window() != window() || !isTopSheet())
        return;
    const QList<QWidget *> chain = sheetFocusChain(panelWidget);
    if (chain.isEmpty())
        setFocus(Qt::OtherFocusReason);
    else
        chain.first()->setFocus(Qt::OtherFocusReason);
}

void OvraSheet::regainFocus()
{
    if (done || !isVisible() || !isTopSheet() || !window()->isActiveWindow())
        return;
    const QWidget *focus = QApplication::focusWidget();
    if (focus && (focus == this || isAncestorOf(focus)))
        return;
    if (focus && focus->window() != window())
        return;
    QWidget *first = kit::initialFocusIn(panelWidget);
    (first ? first : static_cast<QWidget *>(this))->setFocus(Qt::OtherFocusReason);
}

OvraSheet::~OvraSheet()
{
    // The process-wide senders are cut first: Qt cuts them only after the children are gone, and
    // a child's end (a focused drop-down) moves the focus.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    disconnect(QGuiApplication::inputMethod(), &QInputMethod::keyboardRectangleChanged, this, nullptr);
    if (!done) {
        done = true;
        emit finished(QVariant());
    }
}

void OvraSheet::finish(const QVariant &result)
{
    if (done)
        return;
    done = true;
    // While the window is not active yet (a file dialog opened from the sheet has just closed)
    // its own record of the focus tells where the focus will be.
    QWidget *focused = QApplication::focusWidget();
    if (!focused || focused->window() != window())
        focused = window()->focusWidget();
    const bool hadFocus = focused && (focused == this || isAncestorOf(focused));
    hide();
    // Back to the control that opened it, as a dialog does.
    if (hadFocus && opener && opener->isVisible() && opener->isEnabled() && opener->window() == window())
        opener->setFocus(Qt::OtherFocusReason);
    emit finished(result);
    deleteLater();
}

int OvraSheet::keyboardHeight() const
{
    return qMax(0, qRound(QGuiApplication::inputMethod()->keyboardRectangle().height()));
}

void OvraSheet::setHeightShare(qreal share)
{
    options.heightShare = share;
    relayout();
}

int OvraSheet::panelHeight() const
{
    if (options.heightShare)
        return std::max(options.minHeight, int(std::lround(height() * *options.heightShare)));
    if (!contentPad)
        return std::max(options.minHeight, panelWidget->sizeHint().height());
    // Wrapped texts are as tall as the panel's width makes them: their plain size hint guesses a
    // narrower column and leaves a blank band under the content.
    const int width = qMin(options.maxWidth, this->width());
    auto heightAt = [width](const QWidget *pad) {
        const QLayout *layout = pad->layout();
        return layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                     : pad->sizeHint().height();
    };
    int wanted = handleBlockHeight + heightAt(contentPad);
    if (footerPad)
        wanted += 1 + heightAt(footerPad);
    if (QLayout *column = panelWidget->layout())
        wanted += column->contentsMargins().bottom();
    // Above the tallest sheet a band of the scrim stays, so the window's top bar shows and a tap
    // there closes the sheet.
    return qMax(0, qMin(wanted, height() - topGap));
}

void OvraSheet::relayout()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    setGeometry(window->rect());

    if (contentPad) {
        const int keyboard = keyboardHeight();
        if (footerPad) {
            contentPad->layout()->setContentsMargins(OvraSpace::sheetFrame, 0, OvraSpace::sheetFrame, 0);
            footerPad->layout()->setContentsMargins(OvraSpace::sheetInset, 8, OvraSpace::sheetInset,
                                                    16 + keyboard);
        } else {
            contentPad->layout()->setContentsMargins(OvraSpace::sheetFrame, 0, OvraSpace::sheetFrame,
                                                     16 + keyboard);
        }
    }

    const int panelWidth = qMin(options.maxWidth, width());
    const int height = panelHeight();
    panelWidget->setGeometry((width() - panelWidth) / 2, this->height() - height, panelWidth, height);
}

bool OvraSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        relayout();
    else if (watched == parentWidget() && event->type() == QEvent::ActivationChange)
        QTimer::singleShot(0, this, &OvraSheet::regainFocus); // the window back with no focus

    else if (watched && (watched == contentPad || watched == footerPad || watched == panelWidget)
             && event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void OvraSheet::paintEvent(QPaintEvent *)
{
    // One scrim however many sheets lie over each other: the top one's, over the page and the
    // sheets below alike, so a second sheet dims the window as much as the first did.
    if (!isTopSheet())
        return;
    QPainter painter(this);
    painter.fillRect(rect(), options.scrim);
}

void OvraSheet::mousePressEvent(QMouseEvent *event)
{
    if (!panelWidget->geometry().contains(event->position().toPoint()))
        finish();
}

void OvraSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        finish();
    else
        QWidget::keyPressEvent(event);
}

void OvraSheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

QCoro::Task<QVariant> showSheetResult(QWidget *context, OvraSheet *sheet)
{
    SheetWaiter waiter;
    QObject::connect(sheet, &OvraSheet::finished, &waiter, &SheetWaiter::done);
    showSheetOver(context, sheet);
    const QVariant result = co_await qCoro(&waiter, &SheetWaiter::done);
    co_return result;
}

QCoro::Task<QVariant> showOvraSheetResult(QWidget *context, OvraSheet::Builder builder,
                                          OvraSheet::Builder footer)
{
    QCoro::Task<QVariant> showing =
        showSheetResult(context, new OvraSheet(sheetHostFor(context), builder, footer));
    const QVariant result = co_await std::move(showing);
    co_return result;
}

#include "ovra_sheet.moc"
