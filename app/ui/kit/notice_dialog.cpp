/*
 * Builds a dialog around a wrapped text, sizes it from that text and then waits in a coroutine
 * until it ends. The order matters: the width is fixed first, the text height follows from it, and
 * the dialog's height from both.
 */
#include "ui/kit/notice_dialog.h"

#include "l10n/app_localizations.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/widgets.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <optional>

// ---------------------------------------------------------------- showNotice

QCoro::Task<void> showNotice(QWidget *context, QString text)
{
    if (!context)
        co_return;
    QPointer<QDialog> dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("notice-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // A dialog is a window of its own and does not inherit the direction, so it is copied from the
    // context.
    dialog->setLayoutDirection(context->layoutDirection());
    // Kept between 320 and 560: a window 300 wide still gets a dialog of 320, even though that is
    // wider than the window.
    const int width = qMin(560, qMax(320, context->window()->width() - 2 * OvraSpace::xl));
    dialog->setFixedWidth(width);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(OvraSpace::sheetInset, OvraSpace::sheetInset, OvraSpace::sheetInset,
                               OvraSpace::l);
    layout->setSpacing(OvraSpace::l);
    auto *scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kit::transparentScroll(scroll);
    QLabel *body = kit::label(text, OvraType::bodyLarge(), OvraColors::ink);
    body->setObjectName(QStringLiteral("notice-text"));
    // Applies the style sheet's font now; otherwise the height measured below could belong to
    // another font.
    body->ensurePolished();
    body->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    scroll->setWidget(body);
    // As tall as the text at the dialog's width, so the button follows it at the layout's gap; a
    // text taller than most of the window scrolls.
    const int textHeight = body->heightForWidth(width - 2 * OvraSpace::sheetInset);
    // In a window 900 high the limit is 600: a text of 200 gets 200, one of 1000 gets 600 and
    // scrolls.
    scroll->setFixedHeight(qMin(textHeight, context->window()->height() * 2 / 3));
    layout->addWidget(scroll);
    const AppLocalizations *l = AppLocalizations::maybeOf(context);
    QPushButton *close = kit::textButton(l ? l->close() : QStringLiteral("Schließen"), dialog);
    close->setObjectName(QStringLiteral("notice-close"));
    QObject::connect(close, &QPushButton::clicked, dialog.data(), &QDialog::accept);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
    dialog->resize(width, dialog->sizeHint().height());
    QCoro::Task<std::optional<int>> waiting = awaitDialog(dialog.data());
    co_await std::move(waiting);
}
