/*
 * Builds the terms and health consent cards and the tickable row they share. A click on the row's
 * label or free area toggles the check box, which holds the value and whose toggled signal the row
 * passes on. Both cards create their labels with empty text and hand refresh to followLanguage, so
 * the wording is set there and not in the constructors. The health card's link goes through
 * openWebsitePage, which reports a failure as a message.
 */
#include "ui/auth/consent_boxes.h"

#include "l10n/app_localizations.h"
#include "services/product_config.h"
#include "ui/kit/auth_parts.h"
#include "ui/kit/controls.h"
#include "ui/kit/legal_links.h"
#include "ui/kit/surface.h"
#include "ui/kit/link_opener.h"
#include "ui/kit/message_host.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

ConsentCheckbox::ConsentCheckbox(const QString &id, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, OvraSpace::xs, 0, OvraSpace::xs);
    layout->setSpacing(OvraSpace::m);
    box = identified(id, kit::checkBox(QString(), this));
    box->setCursor(Qt::PointingHandCursor);
    layout->addWidget(box, 0, Qt::AlignTop);
    text = kit::label(QString(), OvraType::bodyMedium(), OvraColors::ink, this);
    // The filter sees mouse releases on the label before the label does, which makes the text part
    // of the click target.
    text->installEventFilter(this);
    text->setCursor(Qt::PointingHandCursor);
    layout->addWidget(text, 1);
    connect(box, &QCheckBox::toggled, this, &ConsentCheckbox::toggled);
}

void ConsentCheckbox::setLabel(const QString &label)
{
    text->setText(label);
    box->setAccessibleName(label);
}

void ConsentCheckbox::setValue(bool value)
{
    // With the box's signals blocked, a value set by the program does not come out of toggled as
    // if a person had clicked.
    const QSignalBlocker blocker(box);
    box->setChecked(value);
}

bool ConsentCheckbox::value() const
{
    return box->isChecked();
}

// Both click handlers ask box->isEnabled(), so disabling the box is what stops them; the row
// widget itself stays enabled. setValue still works on a disabled row.
void ConsentCheckbox::setChangeable(bool changeable)
{
    box->setEnabled(changeable);
    text->setEnabled(changeable);
}

void ConsentCheckbox::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the row does not toggle, so a person can press, drag away and let go
    // without changing the consent.
    if (event->button() == Qt::LeftButton && box->isEnabled() && rect().contains(event->pos()))
        box->toggle();
    QWidget::mouseReleaseEvent(event);
}

bool ConsentCheckbox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == text && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && box->isEnabled())
            box->toggle();
        // The release ends here: if it went on to the row, mouseReleaseEvent could toggle the box
        // a second time and undo the click.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

ConsentCard::ConsentCard(QWidget *parent)
    : Surface(new QWidget, QMargins(OvraSpace::l, OvraSpace::m, OvraSpace::l, OvraSpace::m), parent)
{
}

TermsConsentBox::TermsConsentBox(const QString &id, bool showExistingAccountNote, QWidget *parent)
    : ConsentCard(parent), showNote(showExistingAccountNote)
{
    QWidget *content = body();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(OvraSpace::s);
    row = new ConsentCheckbox(id, content);
    layout->addWidget(row);
    note = kit::label(QString(), OvraType::bodySmall(), auth_ui::mutedInk, content);
    // Hidden explicitly when not wanted, because Qt shows a child along with its parent unless it
    // was hidden. refresh sets the text in either case.
    note->setVisible(showNote);
    layout->addWidget(note);
    auto *links = new LegalLinks(content);
    // A build without a web site has no links: no empty row (and its gap) at the card's foot.
    links->setVisible(!links->paths().isEmpty());
    layout->addWidget(links);
    auth_ui::followLanguage(this, [this] { refresh(); });
}

void TermsConsentBox::refresh()
{
    // Without localisations in reach the labels keep the text they have.
    AppLocalizations *l = auth_ui::textsOf(this);
    if (!l)
        return;
    row->setLabel(l->acceptCustomerTerms());
    note->setText(l->existingAccountTerms());
}

HealthConsentBox::HealthConsentBox(QWidget *parent) : ConsentCard(parent)
{
    QWidget *content = body();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(OvraSpace::s);
    intro = kit::label(QString(), OvraType::bodyMedium(), OvraColors::ink, content);
    layout->addWidget(intro);
    row = new ConsentCheckbox(QStringLiteral("health-consent"), content);
    layout->addWidget(row);
    auto *moreRow = new QHBoxLayout;
    more = identified(QStringLiteral("health-consent-more"), kit::textButton(QString(), content));
    moreRow->addWidget(more);
    moreRow->addStretch(1);
    layout->addLayout(moreRow);
    connect(more, &QPushButton::clicked, this,
            [this] { openWebsitePage(this, QStringLiteral("datenschutz/kunden/#4-deine-briefe")); });
    auth_ui::followLanguage(this, [this] { refresh(); });
}

void HealthConsentBox::refresh()
{
    AppLocalizations *l = auth_ui::textsOf(this);
    if (!l)
        return;
    intro->setText(l->healthConsentIntro());
    row->setLabel(l->healthConsentCheckbox());
    more->setText(l->healthConsentMore());
}

// A missing address and a failed openLink end in the same message; openLink is not called without
// an address. If the context has no localisations, nothing is shown.
void openWebsitePage(QWidget *context, const QString &path)
{
    const std::optional<QUrl> address = ProductConfig::page(path);
    if (address && openLink(*address))
        return;
    if (AppLocalizations *l = auth_ui::textsOf(context))
        showMessage(context, l->linkOpenFailed());
}
