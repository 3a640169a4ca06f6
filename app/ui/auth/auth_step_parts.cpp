/*
 * Builds the small widget pieces that sign-in pages share and gives the button, the Back button
 * and the step label their fixed object names. Texts and connections are left to the page that
 * uses them.
 */
#include "ui/auth/auth_step_parts.h"

#include "ui/kit/auth_parts.h"
#include "ui/kit/ovra_brand.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QString>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace auth_ui {

void addBrand(QVBoxLayout *column, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new OvraBrand(OvraColors::ink, parent));
    row->addStretch(1);
    column->addLayout(row);
}

// Both widgets are handed out through the reference parameters; the label starts empty and takes
// the width left beside the button.
QHBoxLayout *backRow(QToolButton *&back, QLabel *&step, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(OvraSpace::s);
    back = identified(QStringLiteral("auth-back"), auth_ui::backButton(parent));
    row->addWidget(back);
    step = identified(QStringLiteral("auth-step"),
                      kit::label(QString(), OvraType::labelLarge(), auth_ui::mutedInk, parent));
    row->addWidget(step, 1);
    return row;
}

auth_ui::BusyButton *mainButton(QWidget *parent)
{
    return identified(QStringLiteral("auth-submit"), new auth_ui::BusyButton(parent));
}

} // namespace auth_ui
