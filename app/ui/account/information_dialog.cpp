/*
 * Shows a modal text dialog whose title and body come from callables instead of fixed strings. The
 * constructor builds the widgets empty, and the LocalizationScope callback fills them from the
 * localizations it is given. showInformation is the awaitable way in: it checks its arguments,
 * puts the dialog on the context's window and waits for it through awaitDialog.
 */
#include "ui/account/information_dialog.h"

#include "l10n/app_localizations.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

InformationDialog::InformationDialog(InformationText title, InformationText body, QWidget *parent)
    : QDialog(parent)
{
    identified(QStringLiteral("information-dialog"), this);
    setModal(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(OvraSpace::sheetInset, OvraSpace::xl, OvraSpace::sheetInset, OvraSpace::l);
    column->setSpacing(OvraSpace::l);
    QLabel *heading = kit::heading(QString(), OvraType::headlineSmall(), OvraColors::ink, this);
    column->addWidget(heading);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    QLabel *text = identified(QStringLiteral("information-body"),
                              kit::label(QString(), OvraType::bodyMedium(), OvraColors::ink));
    scroll->setWidget(text);
    column->addWidget(scroll, 1);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton *close = identified(QStringLiteral("information-close"), kit::textButton(QString(), this));
    actions->addWidget(close);
    column->addLayout(actions);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(400);
    setMaximumWidth(560);
    // Captured by value: the callback is used after the constructor has returned, when its
    // parameters title and body are gone.
    LocalizationScope::follow(this, [=, this](const AppLocalizations &l) {
        setWindowTitle(title(l));
        heading->setText(title(l));
        text->setText(body(l));
        close->setText(l.understood());
    });
}

QCoro::Task<void> showInformation(QWidget *context, InformationText title, InformationText body)
{
    // Calling an empty std::function throws, so a missing text ends the task without a dialog, as
    // a null context does.
    if (!context || !title || !body)
        co_return;
    // WA_DeleteOnClose destroys the dialog when it closes; the QPointer then turns null instead of
    // dangling.
    QPointer<InformationDialog> dialog =
        new InformationDialog(std::move(title), std::move(body), context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    co_await awaitDialog(dialog);
}
