/*
 * Builds a modal password prompt: heading, explanation, masked field and a Cancel and confirm pair
 * in one column. The buttons only end the dialog with reject or accept; checking the password and
 * deleting the account are left to the caller, which reads typed() for the input. The texts are
 * read once, during construction.
 */
#include "ui/account/delete_with_password_dialog.h"

#include "l10n/app_localizations.h"
#include "ui/kit/controls.h"
#include "ui/kit/keyboard.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DeleteWithPasswordDialog::DeleteWithPasswordDialog(QWidget *parent) : QDialog(parent)
{
    identified(QStringLiteral("account-delete-password-dialog"), this);
    setModal(true);
    // Without localizations every text falls back to an empty string, and the dialog is still
    // built with its fields and buttons.
    const AppLocalizations *l = AppLocalizations::maybeOf(parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(OvraSpace::sheetInset, OvraSpace::xl, OvraSpace::sheetInset, OvraSpace::l);
    column->setSpacing(OvraSpace::l);
    column->addWidget(
        kit::heading(l ? l->deleteAccount() : QString(), OvraType::headlineSmall(), OvraColors::ink, this));
    column->addWidget(
        kit::label(l ? l->deleteAccountBody() : QString(), OvraType::bodyMedium(), OvraColors::ink, this));
    // The field's label stands close over it, in ink as field labels are elsewhere.
    auto *field = new QVBoxLayout;
    field->setSpacing(OvraSpace::xs);
    QLabel *label =
        kit::label(l ? l->deleteConfirmPassword() : QString(), OvraType::labelLarge(), OvraColors::ink, this);
    field->addWidget(label);
    password = identified(QStringLiteral("account-delete-password"), new QLineEdit(this));
    password->setEchoMode(QLineEdit::Password);
    password->setMinimumHeight(OvraSpace::target);
    // Its dots start where the labels do, also in Arabic and Persian.
    kit::leftToRightField(password);
    label->setBuddy(password);
    // Without texts the accessible name stays unset instead of being set to an empty string.
    if (l)
        password->setAccessibleName(l->deleteConfirmPassword());
    field->addWidget(password);
    column->addLayout(field);
    auto *actions = new QHBoxLayout;
    // The stretch takes the spare width, so both buttons sit together at the trailing end.
    actions->addStretch(1);
    QPushButton *cancel = identified(QStringLiteral("account-delete-cancel"),
                                     kit::textButton(l ? l->cancel() : QString(), this));
    QPushButton *confirm = identified(QStringLiteral("account-delete-confirm"),
                                      kit::dangerButton(l ? l->deleteAction() : QString(), this));
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    column->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    kit::submitWith(password, confirm);
    setMinimumWidth(440);
    setMaximumWidth(560);
}

// Returns the text as entered, untrimmed and unmasked: the Password echo mode changes only what
// the field shows.
QString DeleteWithPasswordDialog::typed() const
{
    return password->text();
}
