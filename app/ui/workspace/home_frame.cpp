#include "ui/workspace/home_frame.h"
#include "ui/kit/keyboard.h"

#include "l10n/app_localizations.h"
#include "ui/domain/account_icons.h"
#include "ui/kit/ovra_brand.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/kit/theme.h"
#include "ui/kit/type_tokens.h"
#include "ui/workspace/workspace_rules.h"

#include <QEvent>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int wideBand = 56;
constexpr int narrowBand = 48;
constexpr int railWidth = 208;
constexpr int personIconSize = 24;

int barHeight()
{
    return notchedTabBarHeight(PlatformPrefs::current().textScale());
}

// The bottom bar's label, grown with the user's text scale up to its limit.
QFont barLabelFont()
{
    const OvraTextStyle style = OvraType::labelMedium();
    QFont font = style.font();
    font.setPixelSize(std::max(1, qRound(style.size * tabLabelScale(PlatformPrefs::current().textScale()))));
    return font;
}

void drawIcon(QPainter &p, const QRect &r, bool deadlines, const QColor &color)
{
    p.setPen(QPen(color, 1.6));
    p.setBrush(Qt::NoBrush);
    if (deadlines) {
        p.drawRoundedRect(r.adjusted(2, 4, -2, -2), 2, 2);
        p.drawLine(r.left() + 2, r.top() + 9, r.right() - 2, r.top() + 9);
        p.drawLine(r.left() + 7, r.top() + 2, r.left() + 7, r.top() + 6);
        p.drawLine(r.right() - 7, r.top() + 2, r.right() - 7, r.top() + 6);
    } else {
        p.drawRoundedRect(r.adjusted(4, 2, -4, -2), 2, 2);
        p.drawLine(r.left() + 8, r.top() + 9, r.right() - 8, r.top() + 9);
        p.drawLine(r.left() + 8, r.top() + 14, r.right() - 8, r.top() + 14);
    }
}
} // namespace

void paintFadingLine(QPainter &painter, const QRect &rect, const QString &text, const QFont &font,
                     const QColor &color, Qt::LayoutDirection direction)
{
    const QFontMetrics m(font);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    if (m.horizontalAdvance(text) <= rect.width()) {
        painter.drawText(rect, Qt::AlignCenter, text);
        painter.restore();
        return;
    }
    // Too long: from the start edge, and the end fades out over the width of an ellipsis.
    QImage line(rect.size() * painter.device()->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
    line.setDevicePixelRatio(painter.device()->devicePixelRatio());
    line.fill(Qt::transparent);
    {
        QPainter lp(&line);
        lp.setRenderHints(painter.renderHints());
        lp.setFont(font);
        lp.setPen(color);
        lp.setLayoutDirection(direction);
        const QRect local(QPoint(0, 0), rect.size());
        lp.drawText(local, Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine, text);
        const int fade = std::max(8, m.horizontalAdvance(QChar(0x2026)));
        const bool rtl = direction == Qt::RightToLeft;
        QLinearGradient mask(rtl ? QPointF(fade, 0) : QPointF(local.width() - fade, 0),
                             rtl ? QPointF(0, 0) : QPointF(local.width(), 0));
        mask.setColorAt(0, Qt::black);
        mask.setColorAt(1, Qt::transparent);
        lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        lp.fillRect(rtl ? QRect(0, 0, fade, local.height())
                        : QRect(local.width() - fade, 0, fade, local.height()),
                    mask);
    }
    painter.drawImage(rect.topLeft(), line);
    painter.restore();
}

TabCountBadge::TabCountBadge(QWidget *parent) : LocalizedWidget(parent)
{
    setObjectName(QStringLiteral("tab-count-badge"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    pulse = new QVariantAnimation(this);
    pulse->setDuration(120);
    pulse->setStartValue(0.0);
    pulse->setEndValue(1.0);
    connect(pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const qreal t = v.toReal();
        currentScale = 1.0 + 0.15 * (t < 0.5 ? t * 2 : (1 - t) * 2);
        update();
    });
    setVisible(false);
}

QString TabCountBadge::text() const
{
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    return badgeText(value, l ? l->localeName() : QStringLiteral("en"));
}

void TabCountBadge::retext()
{
    updateGeometry();
    update();
}

void TabCountBadge::setCount(int count, const QString &spoken)
{
    const bool rose = count > 0 && count != value;
    value = count;
    setVisible(count > 0);
    setAccessibleName(spoken);
    if (rose && !PlatformPrefs::current().reducedMotion() && isVisible())
        pulse->start();
    updateGeometry();
    update();
}

QSize TabCountBadge::sizeHint() const
{
    const QFontMetrics m(OvraType::counter().font());
    return {std::max(20, m.horizontalAdvance(text()) + 10), 18};
}

void TabCountBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(currentScale, currentScale);
    p.translate(-width() / 2.0, -height() / 2.0);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(path, OvraColors::amber);
    p.setPen(OvraColors::ink);
    p.setFont(OvraType::counter().font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

TabTarget::TabTarget(Shape targetShape, QString identifier, QWidget *parent)
    : QAbstractButton(parent), shape(targetShape)
{
    setObjectName(identifier);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(OvraSpace::target);
}

void TabTarget::setState(const QString &label, bool selected, int badgeCount, const QString &badgeSpoken)
{
    setText(label);
    setAccessibleName(label);
    if (shape == Shape::bar)
        setToolTip(label);
    isSelected = selected;
    setChecked(selected);
    setProperty("selected", selected);
    // Made with the first count: most tabs never show one.
    if (!countBadge && badgeCount > 0)
        countBadge = new TabCountBadge(this);
    if (countBadge)
        countBadge->setCount(badgeCount, badgeSpoken);
    placeBadge();
    update();
}

QSize TabTarget::sizeHint() const
{
    return shape == Shape::rail ? QSize(railWidth - 16, 48) : QSize(96, barHeight());
}

void TabTarget::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    placeBadge();
}

void TabTarget::placeBadge()
{
    if (!countBadge)
        return;
    const QSize size = countBadge->sizeHint();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (shape == Shape::rail) {
        const int x = rtl ? 12 : width() - 12 - size.width();
        countBadge->setGeometry(x, (height() - size.height()) / 2, size.width(), size.height());
    } else {
        const int iconEnd = rtl ? width() / 2 - 12 : width() / 2 + 12;
        const int x = rtl ? iconEnd - size.width() + 4 : iconEnd - 4;
        countBadge->setGeometry(x, 4, size.width(), size.height());
    }
}

void TabTarget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fg = isSelected ? QColor(Qt::white) : OvraColors::railIdle;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (isSelected && shape == Shape::rail) {
        QPainterPath ground;
        ground.addRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 10, 10);
        p.fillPath(ground, QColor(255, 255, 255, 28));
    }
    if (hasFocus())
        kit::paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), 10);
    const bool deadlines = objectName().endsWith(QLatin1String("deadlines"));
    if (shape == Shape::rail) {
        if (isSelected)
            p.fillRect(QRect(rtl ? width() - 8 : 4, 12, 4, height() - 24), OvraColors::amber);
        const QRect icon(rtl ? width() - 44 : 20, (height() - 24) / 2, 24, 24);
        drawIcon(p, icon, deadlines, fg);
        p.setPen(fg);
        p.setFont(OvraType::labelLarge().font());
        const QRect labelRect = rtl ? QRect(40, 0, width() - 92, height())
                                    : QRect(52, 0, width() - 92, height());
        p.drawText(labelRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text());
    } else {
        const QRect icon(width() / 2 - 12, 8, 24, 24);
        drawIcon(p, icon, deadlines, fg);
        if (isSelected)
            p.fillRect(QRect(width() / 2 - 10, 35, 20, 3), OvraColors::amber);
        const QFont font = barLabelFont();
        const QFontMetrics m(font);
        const QRect labelRect(4, 40, width() - 8, m.height());
        paintFadingLine(p, labelRect, text(), font, fg, rtl ? Qt::RightToLeft : Qt::LeftToRight);
    }
}

AddButton::AddButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("add-document"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    resize(sizeHint());
    scaleAnimation = new QVariantAnimation(this);
    scaleAnimation->setObjectName(QStringLiteral("add-document-scale"));
    scaleAnimation->setDuration(scaleMs);
    connect(scaleAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        currentScale = v.toReal();
        update();
    });
    connect(scaleAnimation, &QVariantAnimation::finished, this, [this] {
        if (!isShown)
            setVisible(false);
    });
}

void AddButton::setShown(bool visible)
{
    if (visible == isShown)
        return;
    isShown = visible;
    // Out of reach at once; only the picture shrinks.
    setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
    setFocusPolicy(visible ? Qt::StrongFocus : Qt::NoFocus);
    if (!visible && hasFocus())
        clearFocus();
    scaleAnimation->stop();
    const qreal target = visible ? 1.0 : 0.0;
    if (PlatformPrefs::current().reducedMotion() || (!visible && !isVisible())) {
        currentScale = target;
        setVisible(visible);
        update();
        return;
    }
    if (visible)
        setVisible(true);
    scaleAnimation->setEasingCurve(visible ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    scaleAnimation->setStartValue(currentScale);
    scaleAnimation->setEndValue(target);
    scaleAnimation->start();
}

void AddButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    update();
}

void AddButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

void AddButton::paintEvent(QPaintEvent *)
{
    if (currentScale <= 0.0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(currentScale, currentScale);
    p.translate(-width() / 2.0, -height() / 2.0);
    const QRectF r = QRectF(rect()).adjusted(6, 6, -6, -6);
    const bool enabled = isEnabled();
    if (hasFocus() && enabled)
        kit::paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), (width() - 2) / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(r.translated(0, 2));
    p.setBrush(!enabled ? OvraColors::disabledFill : isDown() ? OvraColors::brandDeep : OvraColors::brand);
    p.drawEllipse(r);
    p.setPen(QPen(enabled ? QColor(Qt::white) : OvraColors::disabledInk, 3, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = r.center();
    p.drawLine(QPointF(c.x() - 10, c.y()), QPointF(c.x() + 10, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - 10), QPointF(c.x(), c.y() + 10));
}

HomeFrame::HomeFrame(QWidget *parent) : LocalizedWidget(parent)
{
    setObjectName(QStringLiteral("home-frame"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    band = new QWidget(this);
    band->setObjectName(QStringLiteral("nav-band"));
    band->setAttribute(Qt::WA_StyledBackground, true);
    kit::setSurfaceStyle(band, "navInk");
    auto *bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(OvraSpace::l, 0, OvraSpace::s, 0);
    brand = new OvraBrand(Qt::white, band);
    bandLayout->addWidget(brand, 0, Qt::AlignVCenter);
    bandLayout->addStretch();
    account = identified(QStringLiteral("nav-account"), new QToolButton(band));
    account->setFixedSize(48, 48);
    account->setIconSize(QSize(personIconSize, personIconSize));
    // The person icon is set when the frame first shows without a picture: a picture usually
    // covers it by then.
    account->setAutoRaise(true);
    connect(account, &QToolButton::clicked, this, &HomeFrame::accountRequested);
    bandLayout->addWidget(account);
    outer->addWidget(band);

    middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    railWidget = new QWidget(this);
    railWidget->setObjectName(QStringLiteral("side-rail"));
    railWidget->setAttribute(Qt::WA_StyledBackground, true);
    kit::setSurfaceStyle(railWidget, "navInk");
    railWidget->setFixedWidth(railWidth);
    auto *railLayout = new QVBoxLayout(railWidget);
    railLayout->setContentsMargins(8, 8, 8, 8);
    railLayout->setSpacing(4);
    railDocuments = new TabTarget(TabTarget::Shape::rail, QStringLiteral("nav-documents"), railWidget);
    railDeadlines = new TabTarget(TabTarget::Shape::rail, QStringLiteral("nav-deadlines"), railWidget);
    railLayout->addWidget(railDocuments);
    railLayout->addWidget(railDeadlines);
    railLayout->addStretch();
    middle->addWidget(railWidget);
    outer->addLayout(middle, 1);

    barWidget = new QWidget(this);
    barWidget->setObjectName(QStringLiteral("nav-bar"));
    barWidget->setAttribute(Qt::WA_StyledBackground, true);
    kit::setSurfaceStyle(barWidget, "navInk");
    barWidget->setFixedHeight(barHeight());
    auto *barLayout = new QHBoxLayout(barWidget);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    barDocuments = new TabTarget(TabTarget::Shape::bar, QStringLiteral("nav-documents"), barWidget);
    barDeadlines = new TabTarget(TabTarget::Shape::bar, QStringLiteral("nav-deadlines"), barWidget);
    barLayout->addWidget(barDocuments, 1);
    barLayout->addWidget(barDeadlines, 1);
    outer->addWidget(barWidget);

    for (TabTarget *t : {railDocuments, barDocuments})
        connect(t, &QAbstractButton::clicked, this, [this] { emit tabSelected(0); });
    for (TabTarget *t : {railDeadlines, barDeadlines})
        connect(t, &QAbstractButton::clicked, this, [this] { emit tabSelected(2); });

    add = new AddButton(this);
    connect(add, &QAbstractButton::clicked, this, &HomeFrame::addRequested);
    // The bar and its labels grow with a text scale chosen while the frame is open.
    connect(&PlatformPrefsSignals::instance(), &PlatformPrefsSignals::changed, this, [this] {
        relayout();
        barDocuments->update();
        barDeadlines->update();
    });
    // Keyboard order: wide band, rail, body, add; narrow band, body, Documents, add, Deadlines.
    kit::keepFocusOrder(this, [this] {
        if (wide)
            return QList<QWidget *>{band, railWidget, bodyWidget, add};
        return QList<QWidget *>{band, bodyWidget, barDocuments, add, barDeadlines};
    });
    retranslate();
    relayout();
}

void HomeFrame::setBody(QWidget *body)
{
    if (bodyWidget == body)
        return;
    if (bodyWidget) {
        middle->removeWidget(bodyWidget);
        bodyWidget->hide();
    }
    bodyWidget = body;
    if (body) {
        middle->addWidget(body, 1);
        body->show();
    }
    relayout();
}

void HomeFrame::setInputs(const Inputs &inputs)
{
    current = inputs;
    retranslate();
    relayout();
}

void HomeFrame::setAvatar(QWidget *avatar)
{
    if (avatar == avatarWidget)
        return;
    if (avatarWidget)
        avatarWidget->deleteLater();
    avatarWidget = avatar;
    if (!avatar) {
        showPersonIcon();
        return;
    }
    // The picture sits in the button; clicks still reach the button.
    avatar->setParent(account);
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    avatar->move((account->width() - avatar->width()) / 2, (account->height() - avatar->height()) / 2);
    avatar->show();
    account->setIcon(QIcon());
}

void HomeFrame::setKeyboardOpen(bool open)
{
    keyboardOpen = open;
    add->setShown(!open);
}

void HomeFrame::retranslate()
{
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    if (!l)
        return;
    const int tab = current.deadlinesActive ? current.selectedTab : 0;
    const QString spoken = l->deadlinesBadge(current.badgeCount);
    for (TabTarget *t : {railDocuments, barDocuments})
        t->setState(l->documentsTitle(), tab == 0, 0, QString());
    for (TabTarget *t : {railDeadlines, barDeadlines})
        t->setState(l->deadlinesTab(), tab == 2, current.badgeCount, spoken);
    account->setToolTip(l->account());
    account->setAccessibleName(l->account());
    add->setToolTip(l->addDocument());
    add->setAccessibleName(l->addDocument());
    // Disabled while a file goes in: a focused add button would hand the focus on to the next
    // enabled control, which wraps to the window's first. It waits on the frame and comes back.
    const bool enabled = current.canAdd && !current.importing;
    if (!enabled && add->isEnabled() && window()->focusWidget() == add) {
        addFocusWaiting = true;
        setFocus(Qt::OtherFocusReason);
    }
    add->setEnabled(enabled);
    if (enabled && addFocusWaiting) {
        addFocusWaiting = false;
        if (window()->focusWidget() == this)
            add->setFocus(Qt::OtherFocusReason);
    }
}

void HomeFrame::relayout()
{
    wide = usesSideRail(width());
    band->setFixedHeight(wide ? wideBand : narrowBand);
    railWidget->setVisible(wide);
    railDeadlines->setVisible(current.deadlinesActive);
    barWidget->setVisible(!wide && current.deadlinesActive);
    barWidget->setFixedHeight(barHeight());
    kit::refreshFocusOrder(this);
    placeAddButton();
}

void HomeFrame::placeAddButton()
{
    const QSize size = add->sizeHint();
    const int margin = OvraSpace::l;
    const int bottom = height() - margin - (barWidget->isVisible() ? barHeight() : 0);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? margin : width() - margin - size.width();
    add->setGeometry(x, bottom - size.height(), size.width(), size.height());
    add->raise();
}

void HomeFrame::showPersonIcon()
{
    if (account->icon().isNull())
        account->setIcon(accountIcon(AccountIcon::person, Qt::white, personIconSize));
}

void HomeFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!avatarWidget)
        showPersonIcon();
}

void HomeFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void HomeFrame::retext()
{
    retranslate();
}

void HomeFrame::changeEvent(QEvent *event)
{
    LocalizedWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        placeAddButton();
}
