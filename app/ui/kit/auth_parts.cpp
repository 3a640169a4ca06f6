/*
 * Builds the shared pieces of the sign-in pages: a scrolling column, live text labels, a button
 * with a busy state, a brand picture and a back arrow. The button keeps its texts and busy flag as
 * fields, and its setters pass through one method that brings text, accessible name and ring in
 * line with them. The picture and the arrow keeper are private classes, reached only through the
 * factory functions at the end. The arrow keeper watches its button's events, so callers have
 * nothing to update when the direction changes.
 */
#include "ui/kit/auth_parts.h"

#include "l10n/app_localizations.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/live_region.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QTransform>
#include <QToolButton>
#include <QVBoxLayout>

namespace auth_ui {

QScrollArea *centredColumn(QWidget *parent, QVBoxLayout *&column, int maxWidth, bool centred)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *canvas = new QWidget;
    canvas->setAutoFillBackground(false);
    auto *outer = new QVBoxLayout(canvas);
    outer->setContentsMargins(OvraSpace::xl, OvraSpace::xl, OvraSpace::xl, OvraSpace::xl);
    if (centred)
        outer->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *content = new QWidget(canvas);
    // The maximum caps the column while its stretch of 100 against 1 on either side lets it take
    // nearly all the width below that. With 640 to share and a maximum of 440, about 100 is left
    // on each side.
    content->setMaximumWidth(maxWidth);
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(OvraSpace::l);
    row->addWidget(content, 100);
    row->addStretch(1);
    outer->addLayout(row);
    // Equal stretches above and below centre the column vertically; without the upper one, this
    // stretch takes the spare height and the column stays at the top.
    outer->addStretch(centred ? 1 : 100);
    // The canvas is handed over once its layout is in place, as QScrollArea requires, and the
    // scroll area owns it from here.
    scroll->setWidget(canvas);
    kit::centreBesideScrollBar(scroll, maxWidth);
    return scroll;
}

QLabel *liveLabel(const QColor &color, QWidget *parent)
{
    QLabel *made = kit::label(QString(), OvraType::bodyMedium(), color, parent);
    made->setVisible(false);
    kit::makeLiveRegion(made);
    return made;
}

void setLiveText(QLabel *label, const QString &text)
{
    // The kit's live region tells it as it appears or changes.
    kit::makeLiveRegion(label);
    // An empty text leaves the last accessible name on the label, which is hidden just below.
    if (!text.isEmpty())
        label->setAccessibleName(text);
    // The text is set before the label is shown, so it never appears with its former words.
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

BusyButton::BusyButton(QWidget *parent) : QPushButton(parent)
{
    setMinimumHeight(OvraSpace::target);
    setCursor(Qt::PointingHandCursor);
    OvraType::labelLarge().applyTo(this);
    // The ring is a plain child outside any layout, so this class has to place it itself, on each
    // state change and each resize.
    ring = new ProgressRing(QString(), 20, this);
    ring->setVisible(false);
}

void BusyButton::setLabel(const QString &label)
{
    // A label set while busy is only stored; it shows once the busy state ends.
    labelText = label;
    apply();
}

void BusyButton::setLoadingLabel(const QString &label)
{
    loadingText = label;
    ring->setLabel(label);
    apply();
}

void BusyButton::setBusy(bool busy)
{
    busyNow = busy;
    apply();
}

void BusyButton::apply()
{
    // The text is cleared so that it does not show behind the ring; the accessible name then
    // carries the loading text in its place.
    setText(busyNow ? QString() : labelText);
    setAccessibleName(busyNow ? loadingText : labelText);
    ring->setVisible(busyNow);
    // This only ever disables: setBusy(false) does not enable the button again, so that is left to
    // the code that ends the busy state.
    if (busyNow)
        setEnabled(false);
    // Centres the ring: one 20 wide in a button 120 wide goes to x 50.
    ring->move((width() - ring->width()) / 2, (height() - ring->height()) / 2);
}

void BusyButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    ring->move((width() - ring->width()) / 2, (height() - ring->height()) / 2);
}

AppLocalizations *textsOf(const QWidget *widget)
{
    return AppLocalizations::maybeOf(widget);
}

namespace {

// Paints the picture scaled to its height, centred, clipped to rounded corners.
class BrandPicture : public QWidget
{
public:
    BrandPicture(const QString &fileName, int height, QWidget *parent)
        : QWidget(parent), renderer(new QSvgRenderer(QStringLiteral(":/assets/brand/") + fileName, this))
    {
        // The height must be fixed first, because sizeHint derives the width from height().
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(QString());
        setFocusPolicy(Qt::NoFocus);
    }

    QSize sizeHint() const override
    {
        const QSize natural = renderer->defaultSize();
        // Guards the division below against a picture without a size, as when the file did not
        // load; a square stands in.
        if (natural.isEmpty())
            return {height(), height()};
        // Multiplying before dividing keeps the integer result close: 300 by 200 at height 100
        // gives 30000 / 200 = 150, where 300 / 200 first would give 1 and so 100.
        return {natural.width() * height() / natural.height(), height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!renderer->isValid())
            return;
        const QSize natural = sizeHint();
        // The target is never wider than the widget: a picture 150 wide starts at x 125 in a
        // widget 400 wide, and fills one 120 wide from x 0.
        const int w = qMin(width(), natural.width());
        const QRectF target((width() - w) / 2.0, 0, w, height());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(target, OvraRadius::medium, OvraRadius::medium);
        painter.setClipPath(clip);
        renderer->setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
        renderer->render(&painter, target);
    }

private:
    QSvgRenderer *renderer;
};

// Keeps the arrow pointing back: to the left, or to the right in right-to-left languages.
class BackArrow : public QObject
{
public:
    // Being a child of the button, the keeper is deleted with it and needs no other owner.
    explicit BackArrow(QToolButton *button) : QObject(button), button(button)
    {
        button->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == button
            && (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::Show))
            apply();
        // Returning false lets the button handle the event as usual; the filter only looks on.
        return false;
    }

private:
    void apply()
    {
        // The icon points to the start edge; it is mirrored for right-to-left languages.
        button->setIcon(
            kit::icon(KitIcon::back, OvraColors::ink, 24, button->layoutDirection() == Qt::RightToLeft));
    }
    QToolButton *button;
};

} // namespace

QWidget *brandPicture(const QString &fileName, int height, QWidget *parent)
{
    return new BrandPicture(fileName, height, parent);
}

QToolButton *backButton(QWidget *parent)
{
    QToolButton *button = kit::iconButton(QIcon(), QString(), parent);
    // The button is made with an empty icon; the keeper sets the arrow in its constructor and
    // stays on as the button's child.
    new BackArrow(button);
    return button;
}

} // namespace auth_ui
