/*
 * Builds both sets of tabs, the band and the add button once, then only shows, hides, sizes and
 * relabels them. setInputs stores a snapshot in current and runs two passes over it: retranslate
 * writes texts, tab states and whether adding is enabled, and relayout picks rail or bar from the
 * width and places the add button. A resize reruns relayout, and retext reruns retranslate. Clicks
 * leave as signals without touching current, so the selected tab moves only when the owner calls
 * setInputs again.
 */
#include "ui/workspace/home_frame.h"

#include "l10n/app_localizations.h"
#include "ui/domain/account_icons.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/ovra_brand.h"
#include "ui/kit/platform_prefs.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/workspace/workspace_rules.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int wideBand = 56;
constexpr int narrowBand = 48;
constexpr int personIconSize = 24;

} // namespace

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
    railWidget->setFixedWidth(sideRailWidth);
    auto *railLayout = new QVBoxLayout(railWidget);
    railLayout->setContentsMargins(8, 8, 8, 8);
    railLayout->setSpacing(4);
    // The rail's and the bar's targets share object names, so a lookup by name from the frame can
    // find two; start from rail() or bottomBar() to get the one meant.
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
    barWidget->setFixedHeight(tabBarHeight());
    auto *barLayout = new QHBoxLayout(barWidget);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    barDocuments = new TabTarget(TabTarget::Shape::bar, QStringLiteral("nav-documents"), barWidget);
    barDeadlines = new TabTarget(TabTarget::Shape::bar, QStringLiteral("nav-deadlines"), barWidget);
    barLayout->addWidget(barDocuments, 1);
    barLayout->addWidget(barDeadlines, 1);
    outer->addWidget(barWidget);

    // Both copies of a tab emit the same index, so listeners need not know which layout is
    // showing. The numbers must match those retranslate compares with selectedTab.
    for (TabTarget *t : {railDocuments, barDocuments})
        connect(t, &QAbstractButton::clicked, this, [this] { emit tabSelected(0); });
    for (TabTarget *t : {railDeadlines, barDeadlines})
        connect(t, &QAbstractButton::clicked, this, [this] { emit tabSelected(2); });

    // Belongs to no layout: placeAddButton sets its geometry by hand, which lets it float over the
    // body.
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
        // Reads wide and bodyWidget at the time of the call, not at construction; bodyWidget is
        // null until setBody has been given a widget.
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
        // The old body is only taken out and hidden, not deleted. It stays a child of the frame,
        // so the caller can set it again or delete it.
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
    // Also catches null when no picture was ever set; showEvent supplies the icon in that case.
    if (avatar == avatarWidget)
        return;
    // The frame owns the picture it was given: replacing it deletes it once control is back in the
    // event loop.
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
    // Centred once, from the size it has now, so the picture needs its final size before the call.
    // A 32 px picture in the 48 px button lands at (48 - 32) / 2 = 8.
    avatar->move((account->width() - avatar->width()) / 2, (account->height() - avatar->height()) / 2);
    avatar->show();
    // Keeps the person from being drawn under the picture, and leaves the icon null so that
    // showPersonIcon can fill it again later.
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
    // With deadlines off, Documents counts as selected whatever the input says: selectedTab 2 then
    // gives 0.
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
    // Must run before setEnabled(false), while the button still has the focus to hand over. Asking
    // the window rather than hasFocus() also works while the window is inactive.
    if (!enabled && add->isEnabled() && window()->focusWidget() == add) {
        addFocusWaiting = true;
        setFocus(Qt::OtherFocusReason);
    }
    add->setEnabled(enabled);
    if (enabled && addFocusWaiting) {
        addFocusWaiting = false;
        // The wait ends either way, but the focus returns only if the frame still holds it;
        // someone who has moved to another control meanwhile is not pulled back.
        if (window()->focusWidget() == this)
            add->setFocus(Qt::OtherFocusReason);
    }
}

void HomeFrame::focusAdd()
{
    if (!add->isVisible())
        return;
    if (add->isEnabled()) {
        add->setFocus(Qt::OtherFocusReason);
        return;
    }
    addFocusWaiting = true;
    setFocus(Qt::OtherFocusReason);
}

void HomeFrame::relayout()
{
    // Set first, because the visibility below and the focus order both depend on it.
    wide = usesSideRail(width());
    band->setFixedHeight(wide ? wideBand : narrowBand);
    railWidget->setVisible(wide);
    railDeadlines->setVisible(current.deadlinesActive);
    // Without deadlines a narrow frame has no tabs at all, while a wide one keeps the rail with
    // Documents alone.
    barWidget->setVisible(!wide && current.deadlinesActive);
    barWidget->setFixedHeight(tabBarHeight());
    kit::refreshFocusOrder(this);
    // Comes last, since the button's place depends on whether the bar is visible now.
    placeAddButton();
}

void HomeFrame::placeAddButton()
{
    const QSize size = add->sizeHint();
    const int margin = OvraSpace::l;
    // Lifts the button above the bar when there is one. For example, a height of 700, a margin of
    // 16 and a bar of 60 give a bottom edge at 624; without the bar it is 684.
    const int bottom = height() - margin - (barWidget->isVisible() ? tabBarHeight() : 0);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int x = rtl ? margin : width() - margin - size.width();
    add->setGeometry(x, bottom - size.height(), size.width(), size.height());
    // A body added later would otherwise be stacked above the button and cover it.
    add->raise();
}

void HomeFrame::showPersonIcon()
{
    // Does nothing once an icon is set, so repeated shows do not draw it again.
    if (account->icon().isNull())
        account->setIcon(accountIcon(AccountIcon::person, Qt::white, personIconSize));
}

void HomeFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // avatarWidget clears itself if the picture is destroyed elsewhere, so the next show brings
    // the person back.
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
    // Layouts mirror themselves, but the hand-placed add button has to be moved to the other side
    // here.
    if (event->type() == QEvent::LayoutDirectionChange)
        placeAddButton();
}
