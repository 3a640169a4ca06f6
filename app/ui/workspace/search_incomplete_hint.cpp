#include "ui/workspace/search_incomplete_hint.h"

#include "app_controller.h"
#include "l10n/app_localizations.h"
#include "ui/kit/chevron.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/live_region.h"
#include "ui/kit/widgets.h"

#include <QHBoxLayout>
#include <QLabel>

SearchIncompleteHint::SearchIncompleteHint(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("search-incomplete-hint"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
}

void SearchIncompleteHint::refresh(const AppLocalizations &l)
{
    setAccessibleName(l.searchIncompleteHint());
    // The icon and the text are made when the hint first shows: most searches are complete, and
    // the main screen starts without one.
    if (!text) {
        if (isHidden())
            return;
        auto *row = static_cast<QHBoxLayout *>(layout());
        auto *icon = identified(QStringLiteral("search-incomplete-icon"), new QLabel(this));
        icon->setPixmap(kit::iconPixmap(KitIcon::info, OvraColors::muted, 18));
        row->addWidget(icon, 0, Qt::AlignTop);
        text = identified(QStringLiteral("search-incomplete-text"),
                          kit::label(QString(), OvraType::bodyMedium(), OvraColors::muted, this));
        row->addWidget(text, 1);
        // One live region: the hint is told, by the name its text gives it.
        kit::makeLiveRegion(text, this);
        icon->show();
        text->show();
    }
    text->setText(l.searchIncompleteHint());
}
