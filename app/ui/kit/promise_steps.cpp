/*
 * Builds three rows, each an icon box beside a label that starts empty, and fills the labels
 * separately from the localizations found for the widget. The constructor, showEvent and retext
 * all go through refresh, which can run any number of times because it only replaces texts and
 * never rebuilds rows.
 */
#include "ui/kit/promise_steps.h"

#include "l10n/app_localizations.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>

// ---------------------------------------------------------------- PromiseSteps

PromiseSteps::PromiseSteps(QWidget *parent) : LocalizedWidget(parent)
{
    retextAlsoOn(RetextOn::scope);
    setObjectName(QStringLiteral("promise-steps"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(OvraSpace::m);
    // The order of the icons fixes the order of texts: refresh pairs them by index, so a change
    // here needs the same change there.
    for (KitIcon icon : {KitIcon::addPhoto, KitIcon::folderOpen, KitIcon::eventAvailable}) {
        auto *row = new QWidget(this);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(OvraSpace::m);
        auto *box = new QLabel(row);
        box->setFixedSize(40, 40);
        box->setAlignment(Qt::AlignCenter);
        box->setPixmap(kit::iconPixmap(icon, OvraColors::brand, 22));
        kit::setSurfaceStyle(box, "iconBox");
        box->setAccessibleName(QString());
        box->setAccessibleDescription(QString());
        rowLayout->addWidget(box, 0, Qt::AlignTop);
        QLabel *text = kit::label(QString(), OvraType::bodyLarge(), OvraColors::ink, row);
        rowLayout->addWidget(text, 1);
        texts.append(text);
        column->addWidget(row);
    }
    // Fills the texts at once if localizations can be reached already; otherwise the labels stay
    // empty until a later refresh, such as the one in showEvent.
    refresh();
}

void PromiseSteps::refresh()
{
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    // Without localizations the labels keep what they show, and the indexing below relies on
    // exactly three labels.
    if (!l || texts.size() != 3)
        return;
    texts[0]->setText(l->welcomeStepPhoto());
    texts[1]->setText(l->welcomeStepFiled());
    texts[2]->setText(l->welcomeStepDeadline());
}

void PromiseSteps::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
}

void PromiseSteps::retext()
{
    refresh();
}
