/*
 * Puts a title bar with a back button above the account screen and closes the page through the
 * Navigator it stands in. Both constructors end in build(), which makes the widgets without texts;
 * render() then fills in texts and the back icon, and can run again whenever language or direction
 * change. The Escape key and the back button take the same way out.
 */
#include "ui/account/account_page.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "profile_photo_controller.h"
#include "services/product_config.h"
#include "ui/account/account_rules.h"
#include "ui/account/export_progress.h"
#include "ui/consent/ai_consent_tile.h"
#include "ui/kit/forged_by_signature.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/language_sheet.h"
#include "ui/kit/message_host.h"
#include "ui/kit/navigator.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// --- page ---

AccountPage::AccountPage(AppController &app, QWidget *parent)
    : AccountPage(app, BuildSettings::compiled(), parent)
{
}

AccountPage::AccountPage(AppController &app, BuildSettings settings, QWidget *parent)
    : LocalizedView(true, true, parent)
{
    build(app, std::move(settings));
}

void AccountPage::build(AppController &app, BuildSettings settings)
{
    identified(QStringLiteral("account-page"), this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setMinimumHeight(56);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(OvraSpace::s, 0, OvraSpace::l, 0);
    barLayout->setSpacing(OvraSpace::s);
    back = identified(QStringLiteral("account-back"), kit::iconButton(QIcon(), QString(), bar));
    connect(back, &QAbstractButton::clicked, this, [this] {
        // The navigator is looked up at the click, since the page has none while it is being
        // constructed without a parent; without one the click does nothing.
        if (Navigator *navigator = Navigator::of(this))
            navigator->popPage(this);
    });
    barLayout->addWidget(back);
    title = kit::heading(QString(), OvraType::titleLarge(), OvraColors::ink, bar);
    barLayout->addWidget(title, 1);
    column->addWidget(bar);
    accountScreen = new AccountScreen(app, std::move(settings), this);
    column->addWidget(accountScreen, 1);
    MessageHost::install(this);
    // Escape leaves the screen as the back button does; an open sheet keeps Escape for itself.
    kit::screenShortcut(this, {QKeySequence(Qt::Key_Escape)}, [this] {
        // The top check keeps Escape from closing this page while another one lies over it.
        if (Navigator *navigator = Navigator::of(this); navigator && navigator->isOnTop(this))
            navigator->popPage(this);
    });
    kit::keepFocusOrder(this);
    // The widgets were made with empty texts and an empty icon, so a first render has to follow
    // once they exist.
    render();
}

void AccountPage::render()
{
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    back->setIcon(kit::icon(KitIcon::back, OvraColors::ink, 24, rtl));
    // Without localizations the texts stay as they were; the icon above doesn't depend on them and
    // is set either way.
    if (const AppLocalizations *l = AppLocalizations::maybeOf(this)) {
        title->setText(l->account());
        back->setToolTip(l->back());
        back->setAccessibleName(l->back());
    }
}

void openAccountPage(QWidget *context, AppController &app)
{
    // Without a navigator no page is created, so nothing is left without an owner.
    if (Navigator *navigator = Navigator::of(context))
        navigator->pushPage(new AccountPage(app));
}
