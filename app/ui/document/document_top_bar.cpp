/*
 * Lays out a bar with a back button, a stretching title and a menu button, and turns clicks on the
 * first two into signals. The title button paints itself, so that a long title is shortened
 * instead of widening the bar. The menu is not kept: openMenu builds a new one from the actions
 * and entries last given to setEntries. When there are no entries, an empty widget of the same
 * size takes the menu button's place.
 */
#include "ui/document/document_top_bar.h"

#include "ui/document_kit/document_actions.h"
#include "ui/domain/document_icons.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/menu.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"

#include <QColor>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

bool rightToLeft(const QString &text)
{
    return text.isRightToLeft();
}

// The title button: one line with an ellipsis, in the direction of its own text.
class TitleButton : public QAbstractButton
{
public:
    explicit TitleButton(QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(OvraSpace::target);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        applyTextScale();
        connect(&PlatformPrefsSignals::instance(), &PlatformPrefsSignals::changed, this,
                [this] { applyTextScale(); });
    }
    // The screen's text scale, limited to 1.15.
    void applyTextScale()
    {
        QFont f = OvraType::titleMedium().font();
        // The limit keeps the text within the bar's height: at a text scale of 2 the size is 16 *
        // 1.15 = 18.4, so 18 px.
        f.setPixelSize(int(std::round(16 * std::min(1.15, PlatformPrefs::current().textScale()))));
        // An unchanged size, as after a change to some other preference, causes no new layout or
        // repaint.
        if (font() != f) {
            setFont(f);
            update();
        }
    }
    // The hints do not depend on the text, so a long title cannot push the buttons beside it out
    // of the bar; paintEvent elides it to the width the layout gives.
    QSize sizeHint() const override { return {120, OvraSpace::target}; }
    QSize minimumSizeHint() const override { return {24, OvraSpace::target}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            QColor overlay = OvraColors::tint;
            overlay.setAlphaF(0.5);
            p.setPen(Qt::NoPen);
            p.setBrush(overlay);
            p.drawRoundedRect(rect(), OvraRadius::small, OvraRadius::small);
        }
        if (kit::hasKeyboardFocus(this))
            kit::paintFocusRing(p, QRectF(rect()), OvraRadius::small);
        const QRect inner = rect().adjusted(OvraSpace::s, 0, -OvraSpace::s, 0);
        // Measured with the same font and inner width that the drawing below uses; a different
        // font here would cut too early or too late.
        const QString shown = QFontMetrics(font()).elidedText(text(), Qt::ElideRight, inner.width());
        QTextOption option(Qt::AlignCenter);
        // Taken from the whole title and not from the interface, so an Arabic title in an English
        // interface still has its ellipsis at its left end.
        option.setTextDirection(rightToLeft(text()) ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        p.setPen(OvraColors::ink);
        p.setFont(font());
        p.drawText(QRectF(inner), shown, option);
    }
    // paintEvent asks underMouse() itself, so entering and leaving need only a repaint and no
    // stored flag.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
};

QToolButton *barIconButton(DocumentIcon icon, bool mirrored, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setIcon(documentIcon(icon, OvraColors::ink, 24, mirrored));
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(OvraSpace::target, OvraSpace::target);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

// ---- DocumentTopBar

DocumentTopBar::DocumentTopBar(QWidget *parent) : FramedBand(Edge::bottom, parent)
{
    setMinimumHeight(56);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(OvraSpace::xs, OvraSpace::xs, OvraSpace::xs, OvraSpace::xs + 1);
    layout->setSpacing(0);
    back = identified(QStringLiteral("document-back"), barIconButton(DocumentIcon::back, false, this));
    connect(back, &QToolButton::clicked, this, &DocumentTopBar::backRequested);
    layout->addWidget(back);
    titleButton = identified(QStringLiteral("document-bar-title-button"), new TitleButton(this));
    connect(titleButton, &QAbstractButton::clicked, this, &DocumentTopBar::titleRequested);
    layout->addWidget(titleButton, 1);
    more = identified(QStringLiteral("document-more"), barIconButton(DocumentIcon::more, false, this));
    connect(more, &QToolButton::clicked, this, &DocumentTopBar::openMenu);
    layout->addWidget(more);
    // As large as the menu button, so it balances the back button on the other side.
    moreSpace = new QWidget(this);
    moreSpace->setFixedSize(OvraSpace::target, OvraSpace::target);
    layout->addWidget(moreSpace);
    moreSpace->hide();
    // The arrow must point towards the start edge, so it is mirrored in a right-to-left layout.
    // changeEvent repeats this when the direction changes later.
    back->setIcon(
        documentIcon(DocumentIcon::back, OvraColors::ink, 24, layoutDirection() == Qt::RightToLeft));
}

void DocumentTopBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        back->setIcon(
            documentIcon(DocumentIcon::back, OvraColors::ink, 24, layoutDirection() == Qt::RightToLeft));
    FramedBand::changeEvent(event);
}

void DocumentTopBar::setTitle(const QString &title, const QString &hint)
{
    titleButton->setText(title);
    titleButton->setAccessibleName(title);
    titleButton->setAccessibleDescription(hint);
    // The button may show a shortened title; the tooltip gives it whole.
    titleButton->setToolTip(title);
    titleButton->update();
}

void DocumentTopBar::setEntries(DocumentActions *actions, QList<DocumentAction> entries,
                                const QString &moreLabel)
{
    // Held in a QPointer, which turns null when the actions are destroyed; buildMenu then returns
    // a menu without entries.
    commands = actions;
    menuEntries = std::move(entries);
    more->setToolTip(moreLabel);
    more->setAccessibleName(moreLabel);
    // Exactly one of the button and its placeholder is visible after this: two entries show the
    // button, an empty list the placeholder. Showing both would move the title off centre.
    more->setVisible(!menuEntries.isEmpty());
    // Without a menu the space stays, so the title stays centred.
    moreSpace->setVisible(menuEntries.isEmpty());
}

QMenu *DocumentTopBar::buildMenu(QWidget *parent) const
{
    auto *menu = new OvraMenu(parent);
    menu->setObjectName(QStringLiteral("document-menu"));
    if (commands)
        commands->fill(menu, menuEntries);
    return menu;
}

void DocumentTopBar::openMenu()
{
    QMenu *menu = buildMenu(this);
    // Each opening makes a new menu as a child of the bar. Without this attribute closed menus
    // would pile up until the bar itself is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The button's lower corner on the end side, in screen coordinates: x is 0 in a right-to-left
    // layout, where the button stands at the left, and its full width otherwise.
    const QPoint at =
        more->mapToGlobal(QPoint(layoutDirection() == Qt::RightToLeft ? 0 : more->width(), more->height()));
    // The entries are the screen's actions: the chosen one runs its command itself.
    popupMenu(menu, at);
}
