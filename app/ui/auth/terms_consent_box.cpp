/*
 * Builds the card with the tick for the terms, a note for existing accounts and the legal links,
 * and sets its texts again on a change of language.
 */
#include "ui/auth/terms_consent_box.h"

#include "l10n/app_localizations.h"
#include "ui/kit/auth_parts.h"
#include "ui/kit/legal_links.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QLabel>
#include <QVBoxLayout>

TermsConsentBox::TermsConsentBox(const QString &id, bool showExistingAccountNote, QWidget *parent)
    : LocalizedWidget(parent), showNote(showExistingAccountNote)
{
    QWidget *content = body();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(OvraSpace::s);
    row = new ConsentCheckbox(id, content);
    layout->addWidget(row);
    note = kit::label(QString(), OvraType::bodySmall(), auth_ui::mutedInk, content);
    // Visibility is decided once, here; refresh sets the note's text even while it is hidden.
    note->setVisible(showNote);
    layout->addWidget(note);
    auto *links = new LegalLinks(content);
    // A build without a web site has no links: no empty row (and its gap) at the card's foot.
    links->setVisible(!links->paths().isEmpty());
    layout->addWidget(links);
    // Stays last, because refresh uses row and note without checking them for null.
    retextInScope();
}

void TermsConsentBox::refresh()
{
    AppLocalizations *l = auth_ui::textsOf(this);
    if (!l)
        return;
    row->setLabel(l->acceptCustomerTerms());
    note->setText(l->existingAccountTerms());
}
