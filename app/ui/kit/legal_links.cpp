/*
 * Shows one button per legal or help page and opens the page on a click. build runs once and fills
 * linkPaths; refresh then pairs labels with paths by position, and runs again on show and on a
 * language change because the scope may be out of reach at first.
 */
#include "ui/kit/legal_links.h"

#include "l10n/app_localizations.h"
#include "services/product_config.h"
#include "ui/kit/link_opener.h"
#include "ui/kit/message_host.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/kit/wrap_row.h"

#include <QPushButton>
#include <QUrl>

#include <optional>

namespace {

// build names the buttons with this and refresh finds them by it: "datenschutz/kunden/" becomes
// "legal-datenschutzkunden". Paths that differ only in their slashes would share a name.
QString linkId(const QString &path)
{
    QString id = path;
    id.remove(u'/');
    return QStringLiteral("legal-") + id;
}

} // namespace

LegalLinks::LegalLinks(QWidget *parent) : LegalLinks(BuildSettings::compiled(), parent) {}

LegalLinks::LegalLinks(const BuildSettings &settings, QWidget *parent)
    : LocalizedWidget(parent), settings(settings)
{
    retextAlsoOn(RetextOn::scope);
    setObjectName(QStringLiteral("legal-links"));
    build();
}

QStringList LegalLinks::paths() const
{
    return linkPaths;
}

void LegalLinks::build()
{
    // A wrapping row: long link texts go on to a second line instead of running off the window.
    auto *row = new WrapRowLayout(this);
    // linkPaths stays empty here, which makes every later refresh return early.
    if (!ProductConfig::website(settings))
        return; // an empty box
    // The current customer terms of this build.
    const QString terms =
        ProductConfig::accountTermsPath(std::nullopt, settings).value_or(QStringLiteral("agb/"));
    // The order has to match labels in refresh, and the count its check for 4.
    linkPaths = {terms, QStringLiteral("datenschutz/kunden/"), QStringLiteral("impressum/"),
                 QStringLiteral("hilfe/")};
    for (const QString &path : linkPaths) {
        QPushButton *button = kit::textButton(QString(), this);
        button->setObjectName(linkId(path));
        connect(button, &QPushButton::clicked, this, [this, path] { openPath(path); });
        row->addWidget(button);
    }
    refresh();
}

void LegalLinks::refresh()
{
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    if (!l || linkPaths.size() != 4)
        return;
    const QString labels[] = {l->customerTermsLink(), l->privacyLink(), l->imprintLink(), l->helpLink()};
    for (int i = 0; i < 4; ++i) {
        if (auto *button = findChild<QPushButton *>(linkId(linkPaths[i])))
            button->setText(labels[i]);
    }
}

// A page without an address and an opener that declines end in the same message; without a scope
// nothing is shown.
void LegalLinks::openPath(const QString &path)
{
    const std::optional<QUrl> address = ProductConfig::page(path, settings);
    if (address && openLink(*address))
        return;
    if (const AppLocalizations *l = AppLocalizations::maybeOf(this))
        showMessage(this, l->linkOpenFailed());
}

void LegalLinks::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void LegalLinks::retext()
{
    refresh();
}
