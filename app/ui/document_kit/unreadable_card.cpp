/*
 * Builds a card with a title, an explanation, a retry button and a close button, and reports
 * presses on the two buttons as signals. The constructor makes the widgets without wording;
 * setDocument fills in the texts and the retry state, so it has to be called before the card is
 * useful and again when the document or language changes.
 */
#include "ui/document_kit/unreadable_card.h"

#include "l10n/app_localizations.h"
#include "ui/document_kit/card_style.h"
#include "ui/document_kit/library_rules.h"
#include "ui/domain/account_icons.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/live_region.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

UnreadableCard::UnreadableCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("unreadable-card"));
    styleCard(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(OvraSpace::l, OvraSpace::l, OvraSpace::s, OvraSpace::l);
    auto *top = new QHBoxLayout;
    title = identified(QStringLiteral("unreadable-card-title"), kit::heading(QString(), OvraType::titleMedium()));
    kit::makeLiveRegion(title);
    top->addWidget(title, 1);
    auto *close = kit::closeButton(QString());
    closeButton = identified(QStringLiteral("reading-card-close"), close);
    // Signal is connected to signal: the card does not hide or delete itself, so its owner decides
    // what a press leads to.
    connect(close, &QToolButton::clicked, this, &UnreadableCard::closeRequested);
    top->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(top);
    body = kit::label(QString());
    layout->addWidget(body);
    retry = identified(QStringLiteral("reading-card-retry"), kit::filledButton(QString()));
    QIcon camera = accountIcon(AccountIcon::camera, Qt::white, 20);
    // Without a pixmap for the disabled mode, QIcon would derive one from the white drawing; this
    // gives the icon the disabled ink colour instead.
    camera.addPixmap(accountPixmap(AccountIcon::camera, OvraColors::disabledInk, 20), QIcon::Disabled);
    retry->setIcon(camera);
    retry->setIconSize(QSize(20, 20));
    connect(retry, &QPushButton::clicked, this, &UnreadableCard::retryRequested);
    layout->addWidget(retry, 0, Qt::AlignLeading);
}

void UnreadableCard::setDocument(const AppLocalizations &l, const OvraDocument &document, bool retryEnabled)
{
    title->setText(l.unreadableTitle());
    body->setText(unreadableBodyText(l, document));
    retry->setText(l.unreadableRetry());
    // Disabling the button blocks retryRequested from a click and switches the icon to its
    // disabled pixmap.
    retry->setEnabled(retryEnabled);
    closeButton->setToolTip(l.close());
    closeButton->setAccessibleName(l.close());
}
